/*
 * Creates an OpenGL context through WGL on a never-shown window and gives it a framebuffer object
 * of the requested size with colour and depth renderbuffers, so the scene renders offscreen.
 * createWglContext registers a window class, chooses a pixel format, makes the new context
 * current, loads the framebuffer entry points and builds the framebuffer, returning null on
 * failure. WglContext owns the window, device context and GL context and releases them in reverse
 * order of creation.
 */
#include <windows.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include "app_context.h"

namespace {

class WglContext : public AppContext {
  public:
    WglContext(HWND window, HDC dc, HGLRC ctx) : window_(window), dc_(dc), ctx_(ctx) {}
    ~WglContext() override {
        // Clears the current context only when it is this one, so another context current on the
        // thread is left alone.
        if (wglGetCurrentContext() == ctx_) wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(ctx_);
        ReleaseDC(window_, dc_);
        DestroyWindow(window_);
    }
    bool isCurrent() const override { return wglGetCurrentContext() == ctx_; }
    const char *name() const override { return "WGL hidden window + framebuffer object"; }

  private:
    HWND window_;
    HDC dc_;
    HGLRC ctx_;
};

// The result of wglGetProcAddress is cast through void * into the typed pointer Fn; a null result
// stays null and is checked by the caller.
template <typename Fn> Fn entry(const char *name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void *>(wglGetProcAddress(name)));
}

} // namespace

std::unique_ptr<AppContext> createWglContext(int width, int height) {
    WNDCLASSA wc{};
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "VXDemoScene";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, wc.lpszClassName, "vx_demo scene", WS_OVERLAPPEDWINDOW, 0, 0,
                                  64, 64, nullptr, nullptr, wc.hInstance, nullptr);
    if (!window) return nullptr;
    HDC dc = GetDC(window);
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 24;
    const int format = ChoosePixelFormat(dc, &pfd);
    // A context is created only when a pixel format was both found and set; otherwise ctx stays
    // null and the cleanup below runs.
    HGLRC ctx = format && SetPixelFormat(dc, format, &pfd) ? wglCreateContext(dc) : nullptr;
    if (!ctx || !wglMakeCurrent(dc, ctx)) {
        if (ctx) wglDeleteContext(ctx);
        ReleaseDC(window, dc);
        DestroyWindow(window);
        return nullptr;
    }
    // From here the object owns window, device context and GL context, so each early return below
    // releases them through its destructor.
    auto context = std::make_unique<WglContext>(window, dc, ctx);
    // The window is never shown: the scene is drawn into a framebuffer object of the frame's
    // size.
    auto genFramebuffers = entry<PFNGLGENFRAMEBUFFERSPROC>("glGenFramebuffers");
    auto bindFramebuffer = entry<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer");
    auto genRenderbuffers = entry<PFNGLGENRENDERBUFFERSPROC>("glGenRenderbuffers");
    auto bindRenderbuffer = entry<PFNGLBINDRENDERBUFFERPROC>("glBindRenderbuffer");
    auto renderbufferStorage = entry<PFNGLRENDERBUFFERSTORAGEPROC>("glRenderbufferStorage");
    auto framebufferRenderbuffer =
        entry<PFNGLFRAMEBUFFERRENDERBUFFERPROC>("glFramebufferRenderbuffer");
    auto checkStatus = entry<PFNGLCHECKFRAMEBUFFERSTATUSPROC>("glCheckFramebufferStatus");
    // These entry points are loaded only after wglMakeCurrent succeeded, since wglGetProcAddress
    // needs a current context.
    if (!genFramebuffers || !bindFramebuffer || !genRenderbuffers || !bindRenderbuffer ||
        !renderbufferStorage || !framebufferRenderbuffer || !checkStatus)
        return nullptr;
    GLuint fbo = 0, rb[2] = {0, 0};
    genFramebuffers(1, &fbo);
    bindFramebuffer(GL_FRAMEBUFFER, fbo);
    // rb[0] takes RGBA8 colour and rb[1] 24-bit depth; the framebuffer stays bound afterwards, so
    // the application's drawing lands in it.
    genRenderbuffers(2, rb);
    bindRenderbuffer(GL_RENDERBUFFER, rb[0]);
    renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb[0]);
    bindRenderbuffer(GL_RENDERBUFFER, rb[1]);
    renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rb[1]);
    if (checkStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return nullptr;
    return context;
}

// The Windows platform: a Win32 window of the class "VXEmulator" with the menu and icon of the
// library's resources, a WGL rendering context made through the entry-point table, message
// boxes, polled key states and the monitor metrics. Offscreen, the same window is never shown
// and the emulator draws into a framebuffer object of 800 x 600 pixels instead.
#include "emulator/platform/win32/win32_platform.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "emulator/emulator.h"
#include "emulator/gl_table.h"
#include "emulator/platform/framebuffer_calls.h"
#include "emulator/window.h"

namespace vx::emu {

namespace {

using CreateContextFn = HGLRC(WINAPI *)(HDC);
using DeleteContextFn = BOOL(WINAPI *)(HGLRC);
using MakeCurrentFn = BOOL(WINAPI *)(HDC, HGLRC);
using GetCurrentContextFn = HGLRC(WINAPI *)();
using GetCurrentDCFn = HDC(WINAPI *)();
using SwapBuffersFn = BOOL(WINAPI *)(HDC);
using GetProcAddressFn = PROC(WINAPI *)(LPCSTR);

// The offscreen drawing area has a fixed size. clientSize, the size message in showWindow, both
// renderbuffers and readPicture all use these two values, so they must agree. One picture at this
// size is 800 * 600 * 3 = 1,440,000 bytes.
constexpr int kOffscreenWidth = 800;
constexpr int kOffscreenHeight = 600;

// Set through setMonitorsForTesting. While the count is above 0, monitorCount and
// primaryScreenWidth return these values instead of the system metrics. A width given with a count
// of 0 is ignored.
int g_testMonitors = 0;
int g_testPrimaryWidth = 0;

// The pixel format the emulator asks for: double-buffered RGBA with 32 colour and 16 depth
// bits in the main plane; every other field 0.
PIXELFORMATDESCRIPTOR pixelFormat() {
    // Value-initialisation zeroes every field not set below, such as the alpha, accumulation and
    // stencil bits.
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof(PIXELFORMATDESCRIPTOR);
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cDepthBits = 16;
    pfd.iLayerType = PFD_MAIN_PLANE;
    return pfd;
}
// nSize above tells the system which layout of the structure it receives, so its size is checked
// when compiling.
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40);

// Maps a camera key to the virtual-key code that keyPressed and forgetKeys poll with
// GetAsyncKeyState.
int virtualKey(CameraKey key) {
    switch (key) {
    case CameraKey::Down:
        return VK_DOWN;
    case CameraKey::Up:
        return VK_UP;
    case CameraKey::Insert:
        return VK_INSERT;
    case CameraKey::Delete:
        return VK_DELETE;
    case CameraKey::Home:
        return VK_HOME;
    case CameraKey::End:
        return VK_END;
    case CameraKey::PageUp:
        return VK_PRIOR;
    case CameraKey::PageDown:
        return VK_NEXT;
    case CameraKey::F:
        return 0x46;
    case CameraKey::R:
        return 0x52;
    case CameraKey::Space:
        return VK_SPACE;
    case CameraKey::LeftShift:
        return VK_LSHIFT;
    case CameraKey::RightShift:
        return VK_RSHIFT;
    }
    // Reached only for a value that matches no case; the caller then polls key code 0.
    return 0;
}

// The system's text for an error code, without the line break it ends with.
std::string systemMessage(DWORD code) {
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text itself and stores its
    // address through the lpBuffer argument. That is why the address of the pointer is cast to
    // LPSTR, and why the buffer is freed with LocalFree below.
    char *text = nullptr;
    const DWORD n = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPSTR>(&text),
        0, nullptr);
    std::string message;
    // n counts the characters without the terminating null, so exactly the message is copied. A
    // count of 0 leaves the message empty even if a buffer came back.
    if (n && text) message.assign(text, n);
    if (text) LocalFree(text);
    // System texts end in a carriage return and line feed. Both are removed one character at a
    // time from the end, so any mix of the two is stripped.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
        message.pop_back();
    // An unknown code still yields a message: code 1234 with no system text becomes "error 1234".
    if (message.empty()) message = "error " + std::to_string(code);
    return message;
}

class Win32Platform;
// The class's window procedure gets no pointer to a platform, so it reads this global on every
// message. It is set before CreateWindowExA, so messages sent during creation already find their
// owner, and finish clears it. While it is null, messages get only the default handling.
Win32Platform *g_windowOwner = nullptr; // the platform whose window receives messages

// Declared ahead so createWindow can register it as the class's procedure.
LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Two instances exist: one shows its window, the other keeps it hidden and draws into a
// framebuffer object. The order of use is createWindow, then createContext, then drawing, then
// destroyWindow. createWindow begins with destroyWindow, so calling it again replaces everything
// made before.
class Win32Platform final : public Platform {
  public:
    explicit Win32Platform(bool hidden) : hidden_(hidden) {}

    bool offscreen() const override { return hidden_; }
    WindowProcedure procedure() const { return procedure_; }
    HWND window() const { return window_; }

    // Returns the first step that failed, with the system's text in error. A class already
    // registered under the same name is accepted as it stands, so its procedure, icon and menu
    // stay those of that earlier registration.
    WindowStep createWindow(const char *title, const char *windowClass,
                            WindowProcedure procedure, std::string &error) override {
        destroyWindow();
        module_ = static_cast<HINSTANCE>(emulatorModule());
        try {
            WNDCLASSA wc{};
            wc.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
            wc.lpfnWndProc = windowProcedure;
            wc.hInstance = module_;
            wc.hIcon = LoadIconA(module_, MAKEINTRESOURCEA(win32::kWindowIcon));
            wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
            wc.hbrBackground = nullptr;
            wc.lpszMenuName = MAKEINTRESOURCEA(win32::kMenuResource);
            wc.lpszClassName = windowClass;
            // Clearing the last error first means a failed registration that sets no code reads as
            // 0, not as a stale code from an earlier call.
            SetLastError(0);
            if (!RegisterClassA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
                error = systemMessage(GetLastError());
                return WindowStep::ClassRegistration;
            }
            // The name is recorded only after registration succeeded or was accepted, so
            // destroyWindow unregisters only a class this platform used.
            className_ = windowClass;
            procedure_ = procedure;
            g_windowOwner = this;
            // There is no WS_VISIBLE flag, so the window stays hidden until showWindow, which the
            // offscreen instance never does.
            window_ = CreateWindowExA(WS_EX_APPWINDOW, windowClass, title, WS_OVERLAPPEDWINDOW,
                                      CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                      nullptr, nullptr, module_, nullptr);
            if (!window_) {
                error = systemMessage(GetLastError());
                return WindowStep::WindowCreation;
            }
        } catch (const std::bad_alloc &) {
            error = "";
            return WindowStep::WindowCreation;
        }
        // Clears the press bits recorded before this window existed, so the first keyPressed
        // reports only new presses.
        forgetKeys();
        return WindowStep::Done;
    }

    // Each step returns its own ContextStep in this order: device context, pixel format, setting
    // it, context, making it current, framebuffer. contextFailureForTesting names one step to fail
    // on purpose. Whatever was made before a failure stays for destroyWindow to release.
    ContextStep createContext() override {
        const ContextStep injected = contextFailureForTesting();
        if (injected == ContextStep::DeviceContext || !window_) return ContextStep::DeviceContext;
        // The class has CS_OWNDC, so the window keeps this one private device context, and the
        // pixel format set below stays with it.
        deviceContext_ = GetDC(window_);
        if (!deviceContext_) return ContextStep::DeviceContext;
        const PIXELFORMATDESCRIPTOR pfd = pixelFormat();
        // ChoosePixelFormat returns the 1-based index of the closest format, or 0 on failure; an
        // injected failure of this step pretends to get that 0.
        const int format = injected == ContextStep::PixelFormat
                               ? 0
                               : ChoosePixelFormat(deviceContext_, &pfd);
        if (!format) return ContextStep::PixelFormat;
        if (injected == ContextStep::SetPixelFormat ||
            !SetPixelFormat(deviceContext_, format, &pfd))
            return ContextStep::SetPixelFormat;
        // The wgl functions come only from the entry-point table; without it no context can be
        // made.
        if (injected == ContextStep::CreateContext || !glTableLoaded())
            return ContextStep::CreateContext;
        context_ = VX_GL_ENTRY(CreateContextFn, wglCreateContext)(deviceContext_);
        if (!context_) return ContextStep::CreateContext;
        // (An injected failure of this step comes once the context is current, the hardest
        // case for the caller's context.)
        if (!VX_GL_ENTRY(MakeCurrentFn, wglMakeCurrent)(deviceContext_, context_) ||
            injected == ContextStep::MakeCurrent)
            return ContextStep::MakeCurrent;
        // The framebuffer object is created while the new context is current, because its
        // functions and objects belong to that context.
        if (hidden_ && !createFramebuffer()) return ContextStep::Framebuffer;
        return ContextStep::Done;
    }

    // The order matters. The framebuffer objects are deleted while their context is current; then
    // the context is released if current and deleted; then the device context is released, the
    // window destroyed and the class unregistered. Every handle is reset, so repeated calls do
    // nothing more.
    void destroyWindow() override {
        if (context_ && glTableLoaded()) {
            auto getCurrent = VX_GL_ENTRY(GetCurrentContextFn, wglGetCurrentContext);
            auto makeCurrent = VX_GL_ENTRY(MakeCurrentFn, wglMakeCurrent);
            if (framebuffer_) {
                // The caller's current context is saved and restored around the deletion, so it is
                // current again afterwards unless it was this very context.
                SavedContext saved;
                saveCurrent(saved);
                if (this->makeCurrent()) {
                    calls_.bindFramebuffer(GL_FRAMEBUFFER, 0);
                    calls_.deleteFramebuffers(1, &framebuffer_);
                    calls_.deleteRenderbuffers(2, renderbuffers_);
                }
                restoreCurrent(saved);
            }
            // A context still current on this thread is released before it is deleted.
            if (getCurrent() == context_) makeCurrent(nullptr, nullptr);
            VX_GL_ENTRY(DeleteContextFn, wglDeleteContext)(context_);
        }
        context_ = nullptr;
        // Reset even when no table was loaded, because the names belonged to the context that is
        // now gone.
        framebuffer_ = 0;
        picture_.clear();
        if (deviceContext_ && window_) ReleaseDC(window_, deviceContext_);
        deviceContext_ = nullptr;
        if (window_) {
            const bool destroyed = DestroyWindow(window_) != 0;
            window_ = nullptr;
            // If the window could not be destroyed, the class is left registered, since a class
            // that still has a window cannot be unregistered. The owner and procedure are still
            // cleared.
            if (!destroyed) return finish();
        }
        // An empty name means no class was ever registered by this platform.
        if (!className_.empty()) UnregisterClassA(className_.c_str(), module_);
        finish();
    }

    bool hasWindow() const override { return window_ != nullptr; }
    bool hasContext() const override {
        // Offscreen, a context without a complete framebuffer object does not count, since drawing
        // would go to the window that is never shown.
        return context_ != nullptr && (!hidden_ || framebuffer_ != 0);
    }

    void moveWindow(int x, int y, int width, int height) override {
        // Offscreen, moving is ignored and the drawing area stays 800 x 600.
        if (window_ && !hidden_) MoveWindow(window_, x, y, width, height, TRUE);
    }

    void showWindow() override {
        if (!window_) return;
        if (hidden_) {
            // Never shown: the drawing area is the framebuffer object.
            if (procedure_) procedure_(WindowMessage::Size, kOffscreenWidth, kOffscreenHeight);
            return;
        }
        ShowWindow(window_, SW_SHOW);
        UpdateWindow(window_);
    }

    void clientSize(int &width, int &height) const override {
        // Both stay 0 for a visible platform without a window.
        width = height = 0;
        if (hidden_) {
            width = kOffscreenWidth;
            height = kOffscreenHeight;
        } else if (window_) {
            RECT r{};
            GetClientRect(window_, &r);
            // The client rectangle excludes the border, title and menu bar, and its left and top
            // are 0, so these are the drawable width and height.
            width = r.right - r.left;
            height = r.bottom - r.top;
        }
    }

    // Stores the thread's current context and its device context as integers. With no current
    // context the device context stays 0, and without the table both stay 0.
    void saveCurrent(SavedContext &saved) override {
        saved = SavedContext{};
        if (!glTableLoaded()) return;
        saved.renderingContext = reinterpret_cast<std::uintptr_t>(
            VX_GL_ENTRY(GetCurrentContextFn, wglGetCurrentContext)());
        if (saved.renderingContext)
            saved.deviceContext =
                reinterpret_cast<std::uintptr_t>(VX_GL_ENTRY(GetCurrentDCFn, wglGetCurrentDC)());
    }

    bool makeCurrent() override {
        if (!context_ || !glTableLoaded()) return false;
        // Already current: the wglMakeCurrent call is skipped.
        if (VX_GL_ENTRY(GetCurrentContextFn, wglGetCurrentContext)() == context_) return true;
        return VX_GL_ENTRY(MakeCurrentFn, wglMakeCurrent)(deviceContext_, context_) != 0;
    }

    // Does nothing when the saved pair is already current. A saved null context releases whatever
    // context is current, through wglMakeCurrent with two nulls.
    void restoreCurrent(const SavedContext &saved) override {
        if (!glTableLoaded()) return;
        const HGLRC rc = reinterpret_cast<HGLRC>(saved.renderingContext);
        const HDC dc = reinterpret_cast<HDC>(saved.deviceContext);
        if (VX_GL_ENTRY(GetCurrentContextFn, wglGetCurrentContext)() == rc &&
            (!rc || VX_GL_ENTRY(GetCurrentDCFn, wglGetCurrentDC)() == dc))
            return;
        VX_GL_ENTRY(MakeCurrentFn, wglMakeCurrent)(rc ? dc : nullptr, rc);
    }

    // The picture is kept before the swap: what the front buffer holds afterwards cannot be
    // read back reliably.
    void swapBuffers() override {
        // Offscreen there is nothing to present. glFinish waits until drawing into the framebuffer
        // object has completed, so a later readPicture sees it.
        if (!hasContext() || !glTableLoaded()) return;
        if (hidden_) {
            glFinish();
            return;
        }
        // Uses the window's size at this moment: a 640 x 480 client area gives 640 * 480 * 3 =
        // 921,600 bytes.
        clientSize(pictureWidth_, pictureHeight_);
        try {
            picture_.resize(std::size_t(pictureWidth_) * pictureHeight_ * 3);
            glReadBuffer(GL_BACK);
            // RGB rows need not be a multiple of 4 bytes (a width of 641 gives 1923 bytes).
            // OpenGL's default pack alignment of 4 would pad each row past the space sized above.
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, pictureWidth_, pictureHeight_, GL_RGB, GL_UNSIGNED_BYTE,
                         picture_.data());
        } catch (const std::bad_alloc &) {
            // readPicture then returns false until a later swap succeeds, instead of returning an
            // older picture.
            picture_.clear(); // no snapshot of this picture
        }
        VX_GL_ENTRY(SwapBuffersFn, wglSwapBuffers)(deviceContext_);
    }

    // Returns rows from top to bottom. Offscreen it reads the framebuffer object at the time of
    // the call; on screen it returns the copy kept by the last swap. OpenGL rows run bottom to
    // top, so output row y is source row height - 1 - y: with a height of 600, row 0 comes from
    // row 599.
    bool readPicture(std::vector<std::uint8_t> &rgb, int &width, int &height) override {
        std::vector<std::uint8_t> rows;
        if (hidden_) {
            if (!hasContext()) return false;
            pictureWidth_ = kOffscreenWidth;
            pictureHeight_ = kOffscreenHeight;
            rows.resize(std::size_t(kOffscreenWidth) * kOffscreenHeight * 3);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, kOffscreenWidth, kOffscreenHeight, GL_RGB, GL_UNSIGNED_BYTE,
                         rows.data());
            // A failed read returns false rather than a buffer whose contents are undefined.
            if (glGetError() != GL_NO_ERROR) return false;
        }
        const std::vector<std::uint8_t> &source = hidden_ ? rows : picture_;
        // On screen this is empty before the first swap and after a failed one.
        if (source.empty()) return false;
        width = pictureWidth_;
        height = pictureHeight_;
        rgb.resize(source.size());
        const std::size_t stride = std::size_t(width) * 3;
        for (int y = 0; y < height; ++y)
            std::memcpy(rgb.data() + std::size_t(y) * stride,
                        source.data() + std::size_t(height - 1 - y) * stride, stride);
        return true;
    }

    // Only the emulator window's messages: the application's own (and WM_QUIT) stay queued.
    void processEvents() override {
        if (!window_) return;
        MSG message;
        while (PeekMessageA(&message, window_, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                // Some systems hand out the quit request whatever the filter: it belongs to
                // the application's loop.
                PostQuitMessage(int(message.wParam));
                break;
            }
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }

    void messageBox(const char *caption, const char *text, MessageIcon icon) override {
        // Offscreen no modal box blocks the program: the text goes to stderr as "caption: text".
        if (hidden_) {
            std::fprintf(stderr, "%s: %s\n", caption, text);
            return;
        }
        const UINT style = icon == MessageIcon::Error         ? MB_ICONERROR
                           : icon == MessageIcon::Exclamation ? MB_ICONEXCLAMATION
                                                              : 0;
        // A null owner leaves the box without an owner window; icons other than Error and
        // Exclamation show none.
        MessageBoxA(nullptr, text, caption, MB_OK | style);
    }

    // Key states are polled from the system; there is nothing to collect.
    void collectKeys() override {}

    bool keyPressed(CameraKey key) override {
        if (hidden_) return false;
        // Bit 0 of GetAsyncKeyState is set when the key was pressed since the previous call, so
        // each press is reported once. Offscreen no key ever counts.
        return (GetAsyncKeyState(virtualKey(key)) & 1) != 0;
    }

    void forgetKeys() override {
        if (hidden_) return;
        // Each call clears the key's bit 0; the returned state is not needed.
        for (int k = 0; k < kCameraKeyCount; ++k)
            GetAsyncKeyState(virtualKey(CameraKey(k)));
    }

    int monitorCount() override {
        return g_testMonitors > 0 ? g_testMonitors : GetSystemMetrics(SM_CMONITORS);
    }

    int primaryScreenWidth() override {
        return g_testMonitors > 0 ? g_testPrimaryWidth : GetSystemMetrics(SM_CXSCREEN);
    }

    void checkMenuItem(int id, bool checked) override {
        // Does nothing without a window or a menu; id is a command id, not a position.
        if (HMENU menu = window_ ? GetMenu(window_) : nullptr)
            CheckMenuItem(menu, UINT(id), MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
    }

    bool menuRow(int id, MenuRow &row) const override {
        HMENU menu = window_ ? GetMenu(window_) : nullptr;
        if (!menu) return false;
        const UINT state = GetMenuState(menu, UINT(id), MF_BYCOMMAND);
        // GetMenuState answers -1 for an unknown id. Submenus are refused, since they are not
        // command rows.
        if (state == UINT(-1) || (state & MF_POPUP)) return false;
        // Starts empty, so a failed GetMenuStringA leaves an empty label; longer labels are cut to
        // 127 characters.
        char text[128] = "";
        GetMenuStringA(menu, UINT(id), text, sizeof text, MF_BYCOMMAND);
        row.label = text;
        row.checked = (state & MF_CHECKED) != 0;
        return true;
    }

    bool chooseMenuItem(int id) override {
        HMENU menu = window_ ? GetMenu(window_) : nullptr;
        if (!menu || GetMenuState(menu, UINT(id), MF_BYCOMMAND) == UINT(-1)) return false;
        // Sent synchronously as a menu command with notification code 0, so windowProcedure
        // forwards it to the emulator's procedure before this returns.
        SendMessageA(window_, WM_COMMAND, MAKEWPARAM(id, 0), 0);
        return true;
    }

    void runDialog(const DialogResource &dialog) override {
        if (!hidden_) {
            win32::runDialog(module_, window_, dialog);
            return;
        }
        sendDialogAsMessage(dialog);
    }

  private:
    // Clears the message routing; destroyWindow ends here on every path.
    void finish() {
        procedure_ = nullptr;
        if (g_windowOwner == this) g_windowOwner = nullptr;
    }

    // Must run with the new context current, because wglGetProcAddress answers for the current
    // context. On success it makes a colour (RGBA8) and a depth (16-bit) renderbuffer of 800 x
    // 600, attaches them and leaves the framebuffer bound. If it is incomplete, everything is
    // deleted and false is returned.
    bool createFramebuffer() {
        if (!calls_.load([](const char *name) {
                return reinterpret_cast<void *>(
                    VX_GL_ENTRY(GetProcAddressFn, wglGetProcAddress)(name));
            }))
            return false;
        calls_.genFramebuffers(1, &framebuffer_);
        calls_.bindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        calls_.genRenderbuffers(2, renderbuffers_);
        calls_.bindRenderbuffer(GL_RENDERBUFFER, renderbuffers_[0]);
        calls_.renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kOffscreenWidth, kOffscreenHeight);
        calls_.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                       renderbuffers_[0]);
        calls_.bindRenderbuffer(GL_RENDERBUFFER, renderbuffers_[1]);
        calls_.renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, kOffscreenWidth,
                                   kOffscreenHeight);
        calls_.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                       renderbuffers_[1]);
        if (calls_.checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            calls_.bindFramebuffer(GL_FRAMEBUFFER, 0);
            calls_.deleteFramebuffers(1, &framebuffer_);
            calls_.deleteRenderbuffers(2, renderbuffers_);
            framebuffer_ = 0;
            return false;
        }
        // All later drawing goes to the colour attachment, and glReadPixels in readPicture reads
        // from it.
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        glDrawBuffer(GL_COLOR_ATTACHMENT0);
        return true;
    }

    const bool hidden_;
    HINSTANCE module_ = nullptr;
    std::string className_;
    HWND window_ = nullptr;
    HDC deviceContext_ = nullptr;
    HGLRC context_ = nullptr;
    // Receives the window messages forwarded by windowProcedure and showWindow; null after
    // destroyWindow.
    WindowProcedure procedure_ = nullptr;
    // Framebuffer function pointers, loaded by createFramebuffer.
    FramebufferCalls calls_;
    GLuint framebuffer_ = 0;
    // [0] is the colour renderbuffer, [1] the depth one.
    GLuint renderbuffers_[2] = {0, 0};
    std::vector<std::uint8_t> picture_; // the last drawn picture, rows bottom to top
    // The size of picture_ on screen; offscreen, readPicture sets them to 800 x 600.
    int pictureWidth_ = 0, pictureHeight_ = 0;
};

// The window procedure of the class: the messages the emulator handles go to its own
// procedure, everything else to the system's default handling.
LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The owner is read on every message, so messages go to whichever platform created the latest
    // window. Without an owner or procedure, messages are dropped but still answered.
    Win32Platform *owner = g_windowOwner;
    const WindowProcedure procedure = owner ? owner->procedure() : nullptr;
    auto send = [&](WindowMessage m, long a, long b) {
        if (procedure) procedure(m, a, b);
    };
    switch (message) {
    case WM_SIZE:
        // Offscreen the drawing area is the framebuffer object, whatever the window's size.
        if (owner && !owner->offscreen()) send(WindowMessage::Size, LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_ACTIVATE:
        // 1 for both ways of activation, 0 for WA_INACTIVE; the high word of wParam is not passed
        // on.
        send(WindowMessage::Activate, LOWORD(wParam) != WA_INACTIVE ? 1 : 0, 0);
        return 0;
    case WM_CLOSE:
        // The window stays; the application's message loop is asked to end.
        send(WindowMessage::Close, 0, 0);
        // Returning without DefWindowProcA keeps the default handling, which would destroy the
        // window.
        PostQuitMessage(0);
        return 0;
    case WM_KEYDOWN:
        // wParam is the virtual-key code, passed on unchanged.
        send(WindowMessage::KeyDown, long(wParam), 0);
        return 0;
    case WM_KEYUP:
        send(WindowMessage::KeyUp, long(wParam), 0);
        return 0;
    case WM_COMMAND:
        // The command id is in the low word, the notification code in the high one.
        send(WindowMessage::Command, LOWORD(wParam), HIWORD(wParam));
        return DefWindowProcA(window, message, wParam, lParam);
    case WM_SYSCOMMAND:
        // No screen saver and no monitor power-down while the window is active. (The low four
        // bits of the command belong to the system.)
        if ((wParam & 0xFFF0) == SC_SCREENSAVE || (wParam & 0xFFF0) == SC_MONITORPOWER) return 0;
        return DefWindowProcA(window, message, wParam, lParam);
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

// Both instances live for the whole program, constructed during static initialisation.
Win32Platform g_screen(false);
Win32Platform g_hidden(true);

} // namespace

// The visible instance; offscreenPlatform below returns the hidden one.
Platform *windowPlatform() {
    return &g_screen;
}

Platform &offscreenPlatform() {
    return g_hidden;
}

namespace win32 {

HWND emulatorWindow() {
    // Null when no platform currently owns a window.
    return g_windowOwner ? g_windowOwner->window() : nullptr;
}

void setMonitorsForTesting(int count, int primaryWidth) {
    // A count of 0 turns the override off again.
    g_testMonitors = count;
    g_testPrimaryWidth = primaryWidth;
}

} // namespace win32

} // namespace vx::emu

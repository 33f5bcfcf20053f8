// An EGL program for the capture tests: it draws a few frames into a pbuffer and swaps them
// with eglSwapBuffers, then ends. The capture does not take EGL frames and must say so.
#include <EGL/egl.h>
#include <GL/gl.h>

#include <unistd.h>

#include <cstdio>

int main() {
    // The default display is the X server's, which may refuse a connection for a moment
    // when it is busy.
    EGLDisplay dpy = EGL_NO_DISPLAY;
    for (int attempt = 0; attempt < 50 && dpy == EGL_NO_DISPLAY; ++attempt) {
        dpy = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        if (dpy != EGL_NO_DISPLAY && !eglInitialize(dpy, nullptr, nullptr)) dpy = EGL_NO_DISPLAY;
        if (dpy == EGL_NO_DISPLAY) usleep(20000);
    }
    if (dpy == EGL_NO_DISPLAY) {
        std::fprintf(stderr, "egl_scene: no EGL display\n");
        return 2;
    }
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                    EGL_OPENGL_BIT,   EGL_DEPTH_SIZE,  16,
                                    EGL_NONE};
    EGLConfig config;
    EGLint count = 0;
    const EGLint pbufferAttribs[] = {EGL_WIDTH, 64, EGL_HEIGHT, 64, EGL_NONE};
    if (!eglChooseConfig(dpy, configAttribs, &config, 1, &count) || count < 1 ||
        !eglBindAPI(EGL_OPENGL_API)) {
        std::fprintf(stderr, "egl_scene: no configuration\n");
        return 2;
    }
    EGLSurface surface = eglCreatePbufferSurface(dpy, config, pbufferAttribs);
    EGLContext ctx = eglCreateContext(dpy, config, EGL_NO_CONTEXT, nullptr);
    if (surface == EGL_NO_SURFACE || ctx == EGL_NO_CONTEXT ||
        !eglMakeCurrent(dpy, surface, surface, ctx)) {
        std::fprintf(stderr, "egl_scene: no context\n");
        return 2;
    }
    for (int i = 0; i < 5; ++i) {
        glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        eglSwapBuffers(dpy, surface);
    }
    std::printf("egl_scene: 5 frames\n");
    eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglTerminate(dpy);
    return 0;
}

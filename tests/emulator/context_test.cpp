// An application that renders with its own OpenGL context on the same thread finds that
// context current after every call of the library, with its state untouched: a GLX context
// (when there is a display), an EGL context, and no context at all.
#include <gtest/gtest.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glx.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "context_test_support.h"
#include "x11_test_support.h"

namespace {

using emutest::AppContext;
using emutest::ApplicationContext;
using emutest::calls;

// The application's GLX context: a 64 by 64 pbuffer and a direct context on the first
// configuration that offers pbuffers and RGBA, made current in the constructor. ok() stays false
// when the display, a configuration or the context is missing.
class GlxApp final : public AppContext {
  public:
    GlxApp() : display_(emutest::openDisplay()) {
        if (!display_) return;
        const int attributes[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
                                  GLX_RED_SIZE, 8, None};
        int count = 0;
        GLXFBConfig *configs = glXChooseFBConfig(display_, DefaultScreen(display_), attributes, &count);
        if (!configs || count == 0) return;
        const int size[] = {GLX_PBUFFER_WIDTH, 64, GLX_PBUFFER_HEIGHT, 64, None};
        pbuffer_ = glXCreatePbuffer(display_, configs[0], size);
        context_ = glXCreateNewContext(display_, configs[0], GLX_RGBA_TYPE, nullptr, True);
        XFree(configs);
        if (context_) glXMakeContextCurrent(display_, pbuffer_, pbuffer_, context_);
    }
    ~GlxApp() override {
        if (!display_) return;
        glXMakeContextCurrent(display_, None, None, nullptr);
        if (context_) glXDestroyContext(display_, context_);
        if (pbuffer_) glXDestroyPbuffer(display_, pbuffer_);
        XCloseDisplay(display_);
    }
    bool ok() const { return context_ != nullptr; }
    // Checks the context, both drawables and the display, and that no EGL context became current
    // in their place.
    bool current() const override {
        return glXGetCurrentContext() == context_ && glXGetCurrentDrawable() == pbuffer_ &&
               glXGetCurrentReadDrawable() == pbuffer_ && glXGetCurrentDisplay() == display_ &&
               eglGetCurrentContext() == EGL_NO_CONTEXT;
    }

  private:
    Display *display_;
    GLXPbuffer pbuffer_ = 0;
    GLXContext context_ = nullptr;
};

// The application's EGL context on Mesa's surfaceless platform, created without a config and made
// current with no surface; ok() stays false if display setup or context creation fails.
class EglApp final : public AppContext {
  public:
    EglApp() {
        display_ = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, nullptr, nullptr)) return;
        eglBindAPI(EGL_OPENGL_API);
        // EGL_NO_CONFIG_KHR asks for a context with no framebuffer config, which the surfaceless
        // platform needs since no surface is made current.
        context_ = eglCreateContext(display_, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, nullptr);
        if (context_ != EGL_NO_CONTEXT)
            eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_);
        // The application leaves the API choice on OpenGL ES; the library must put it back.
        eglBindAPI(EGL_OPENGL_ES_API);
    }
    ~EglApp() override {
        if (context_ == EGL_NO_CONTEXT) return;
        // eglMakeCurrent acts on the bound API, so OpenGL is bound again before the context is
        // released.
        eglBindAPI(EGL_OPENGL_API);
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display_, context_);
    }
    bool ok() const { return context_ != EGL_NO_CONTEXT; }
    bool current() const override {
        // A library call that left the API on OpenGL fails here first.
        if (eglQueryAPI() != EGL_OPENGL_ES_API) return false;
        // eglGetCurrentContext reports the context of the bound API, so OpenGL is bound for the
        // query and OpenGL ES is restored after it.
        eglBindAPI(EGL_OPENGL_API);
        const bool same = eglGetCurrentContext() == context_ &&
                          eglGetCurrentDisplay() == display_ &&
                          eglGetCurrentSurface(EGL_DRAW) == EGL_NO_SURFACE;
        eglBindAPI(EGL_OPENGL_ES_API);
        return same && glXGetCurrentContext() == nullptr;
    }

  private:
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;
};

TEST_F(ApplicationContext, AGlxContextStaysCurrentWithItsState) {
    if (!emutest::haveDisplay()) GTEST_SKIP() << "GLX needs an X display";
    GlxApp app;
    ASSERT_TRUE(app.ok());
    ASSERT_TRUE(app.current());
    expectSurvives(app);
}

// The offscreen emulator's EGL context in place of the application's GLX one and back.
TEST_F(ApplicationContext, AGlxContextStaysCurrentWhenTheEmulatorRunsOffscreen) {
    if (!emutest::haveDisplay()) GTEST_SKIP() << "GLX needs an X display";
    // The offscreen switch is set before the application makes its context and reset after the
    // checks.
    ASSERT_EQ(vxEmuSetOffscreen(1), VX_OK);
    GlxApp app;
    ASSERT_TRUE(app.ok());
    expectSurvives(app);
    ASSERT_EQ(vxEmuSetOffscreen(0), VX_OK);
}

TEST_F(ApplicationContext, AnEglContextStaysCurrentWithItsState) {
    EglApp app;
    ASSERT_TRUE(app.ok());
    ASSERT_TRUE(app.current());
    expectSurvives(app);
}

// A start-up that fails after its context was made current puts the application's back.
TEST_F(ApplicationContext, StaysCurrentThroughAFailedStartUp) {
    EglApp app;
    ASSERT_TRUE(app.ok());
    app.setState();
    const std::string state = app.state();
    // Each step fails once. The failure is turned off with Done before the checks. vxInitialize
    // still returns VX_OK, must report exactly one message, and must leave the application's
    // context current with its state; so must the vxShutdown after it.
    for (auto step : {vx::emu::ContextStep::MakeCurrent, vx::emu::ContextStep::CreateContext}) {
        vx::emu::setContextFailureForTesting(step);
        EXPECT_EQ(vxInitialize(0), VX_OK);
        vx::emu::setContextFailureForTesting(vx::emu::ContextStep::Done);
        EXPECT_EQ(emutest::messages().size(), 1u);
        emutest::messages().clear();
        EXPECT_TRUE(app.current()) << int(step);
        EXPECT_EQ(app.state(), state) << int(step);
        vxShutdown();
        EXPECT_TRUE(app.current()) << int(step);
    }
}

TEST_F(ApplicationContext, NoContextStaysNoContext) {
    // With nothing current, every call must succeed, leave no GLX or EGL context current, and
    // report no message.
    for (const auto &[name, call] : calls()) {
        EXPECT_EQ(call(), VX_OK) << name;
        EXPECT_EQ(glXGetCurrentContext(), nullptr) << "after " << name;
        EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT) << "after " << name;
    }
    EXPECT_TRUE(emutest::messages().empty());
}

} // namespace

// An application that renders with its own WGL context on the same thread finds that context
// current after every call of the library, with its state untouched, whether the emulator has
// a window or runs offscreen; and no context stays no context.
#include <gtest/gtest.h>

#include <windows.h>

#include "context_test_support.h"

namespace {

using emutest::AppContext;
using emutest::ApplicationContext;
using emutest::calls;

// A hidden window of the application's own with a double-buffered RGBA pixel format and a
// rendering context, made current.
class WglApp final : public AppContext {
  public:
    WglApp() {
        WNDCLASSA wc{};
        wc.style = CS_OWNDC;
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "VXTestApplication";
        RegisterClassA(&wc);
        window_ = CreateWindowExA(0, wc.lpszClassName, "application", WS_OVERLAPPEDWINDOW, 0, 0, 64,
                                  64, nullptr, nullptr, wc.hInstance, nullptr);
        if (!window_) return;
        dc_ = GetDC(window_);
        PIXELFORMATDESCRIPTOR pfd{};
        pfd.nSize = sizeof pfd;
        pfd.nVersion = 1;
        pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
        pfd.iPixelType = PFD_TYPE_RGBA;
        pfd.cColorBits = 24;
        const int format = ChoosePixelFormat(dc_, &pfd);
        if (!format || !SetPixelFormat(dc_, format, &pfd)) return;
        context_ = wglCreateContext(dc_);
        if (context_) wglMakeCurrent(dc_, context_);
    }
    ~WglApp() override {
        wglMakeCurrent(nullptr, nullptr);
        if (context_) wglDeleteContext(context_);
        if (window_) {
            ReleaseDC(window_, dc_);
            DestroyWindow(window_);
        }
    }
    bool ok() const { return context_ != nullptr; }
    bool current() const override {
        return wglGetCurrentContext() == context_ && wglGetCurrentDC() == dc_;
    }

  private:
    HWND window_ = nullptr;
    HDC dc_ = nullptr;
    HGLRC context_ = nullptr;
};

TEST_F(ApplicationContext, AWglContextStaysCurrentWithItsState) {
    WglApp app;
    ASSERT_TRUE(app.ok());
    ASSERT_TRUE(app.current());
    expectSurvives(app);
}

// The offscreen emulator's hidden window in place of the one on the screen.
TEST_F(ApplicationContext, AWglContextStaysCurrentWhenTheEmulatorRunsOffscreen) {
    ASSERT_EQ(vxEmuSetOffscreen(1), VX_OK);
    WglApp app;
    ASSERT_TRUE(app.ok());
    expectSurvives(app);
    ASSERT_EQ(vxEmuSetOffscreen(emutest::haveDisplay() ? 0 : 1), VX_OK);
}

// A start-up that fails after its context was made current puts the application's back.
TEST_F(ApplicationContext, StaysCurrentThroughAFailedStartUp) {
    WglApp app;
    ASSERT_TRUE(app.ok());
    app.setState();
    const std::string state = app.state();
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
    for (const auto &[name, call] : calls()) {
        EXPECT_EQ(call(), VX_OK) << name;
        EXPECT_EQ(wglGetCurrentContext(), nullptr) << "after " << name;
    }
    EXPECT_TRUE(emutest::messages().empty());
}

} // namespace

// What the context tests of every window system share: the application's context with a piece
// of its state that the emulator must not touch, every call of the library that reaches the
// emulator, and the fixture that makes them one after the other.
#pragma once

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "emulator_test_support.h"
#include "screen_test_support.h"

namespace emutest {

// The application's context and a piece of its state that the emulator must not touch.
class AppContext {
  public:
    virtual ~AppContext() = default;
    // Tells whether the application's context and drawables are still the current ones; it is
    // checked after every call.
    virtual bool current() const = 0;

    // Every value differs from the OpenGL default, so a call that resets or changes any of them
    // shows up in state().
    void setState() {
        glClearColor(0.125f, 0.25f, 0.5f, 0.75f);
        glMatrixMode(GL_TEXTURE);
        glEnable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glViewport(3, 4, 50, 60);
        glLineWidth(2.0f);
    }
    // Turns the same state into one string, so a single comparison checks all of it and a failure
    // prints both values.
    std::string state() const {
        GLfloat clear[4] = {}, line = 0;
        GLint mode = 0, viewport[4] = {};
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetFloatv(GL_LINE_WIDTH, &line);
        std::string s;
        for (float v : clear) s += std::to_string(v) + " ";
        s += std::to_string(mode) + " " + std::to_string(glIsEnabled(GL_DEPTH_TEST)) + " " +
             std::to_string(glIsEnabled(GL_BLEND)) + " " + std::to_string(line);
        for (int v : viewport) s += " " + std::to_string(v);
        return s;
    }
};

// Every call that reaches the emulator, in the order an application makes them.
inline std::vector<std::pair<const char *, std::function<unsigned()>>> calls() {
    // Static, so the lambdas below reach it without capturing and it outlives each call. Byte 0
    // packs plane 4, fraction 16 as 4*32+16 = 144, and the upper bytes are grey 0x60.
    static std::vector<std::uint32_t> frame(VX_PLANE_PIXELS, 0x60606000u | (4 * 32 + 16));
    // The order follows an application: render calls come after vxInitialize, the perspective
    // command runs twice so it ends where it began, and the last three entries repeat a start,
    // render and shutdown.
    return {
        {"vxInitialize", [] { return vxInitialize(0); }},
        {"vxSetRenderMode", [] { return vxSetRenderMode(VX_RENDER_FULL_PLANE, 0, 0, 0, 0, 0, 0); }},
        {"vxRenderBuffer", [] { return vxRenderBuffer(frame.data(), nullptr); }},
        {"vxSetFlag", [] { return vxSetFlag(VX_FLAG_SWAP_ON_WRITE, 0); }},
        {"vxRender", [] { return vxRender(VX_RENDER_SUB_PLANE, 10, 10, 0, 100, 100, 0, frame.data(), nullptr); }},
        {"vxSwapBuffers", [] { return vxSwapBuffers(); }},
        {"vxClear", [] { return vxClear(); }},
        {"vxEmuUpdateDisplay", [] { return vxEmuUpdateDisplay(); }},
        {"vxEmuProcessMessages", [] { return unsigned(vxEmuProcessMessages() == 1 ? VX_OK : 99); }},
        {"vxEmuSetCamera", [] { return vxEmuSetCamera(4, 10, 20, 30); }},
        {"Perspective off", [] { return vxEmuRunMenuCommand(vx::emu::kMenuPerspective); }},
        {"Perspective on", [] { return vxEmuRunMenuCommand(vx::emu::kMenuPerspective); }},
        {"Look From Right", [] { return vxEmuRunMenuCommand(vx::emu::kMenuLookFromRight); }},
        {"Flat Display", [] { return vxEmuRunMenuCommand(vx::emu::kMenuFlatDisplay); }},
        {"vxEmuSaveSnapshot", [] { return vxEmuSaveSnapshot(emutest::nullDevice()); }},
        {"vxEmuGetSnapshot", [] {
             int width = 0, height = 0;
             // The first call, with no buffer, learns the size; the second passes width*height*3
             // bytes.
             const unsigned status = vxEmuGetSnapshot(nullptr, 0, &width, &height);
             if (status != VX_OK) return status;
             std::vector<unsigned char> rgb(std::size_t(width) * height * 3);
             return vxEmuGetSnapshot(rgb.data(), int(rgb.size()), &width, &height);
         }},
        {"vxGetLastHardwareError", [] { return vxGetLastHardwareError(0, 0); }},
        {"vxShutdown", [] { return vxShutdown(); }},
        {"vxInitialize again", [] { return vxInitialize(0); }},
        {"vxRender again", [] { return vxRender(VX_RENDER_FULL_PLANE, 0, 0, 0, 0, 0, 0, frame.data(), nullptr); }},
        {"vxShutdown again", [] { return vxShutdown(); }},
    };
}

// SetUp routes the library's messages into emutest::messages(); TearDown shuts the library down
// and removes the handler even after a failed test.
class ApplicationContext : public ::testing::Test {
  protected:
    void SetUp() override {
        emutest::messages().clear();
        vxEmuSetMessageHandler(emutest::logMessage);
    }
    void TearDown() override {
        vxShutdown();
        vxEmuSetMessageHandler(nullptr);
    }

    void expectSurvives(AppContext &app) {
        app.setState();
        const std::string state = app.state();
        // The state must be set without error, or every later glGetError check would report an
        // error left from before the calls.
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        // After each call, the context must still be current, its state unchanged and no GL error
        // raised, and the failure names the call.
        for (const auto &[name, call] : calls()) {
            EXPECT_EQ(call(), VX_OK) << name;
            EXPECT_TRUE(app.current()) << "after " << name;
            EXPECT_EQ(app.state(), state) << "after " << name;
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "after " << name;
        }
        // No call may report a message.
        EXPECT_TRUE(emutest::messages().empty());
    }
};

} // namespace emutest

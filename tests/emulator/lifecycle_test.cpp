// Start-up and teardown of the emulator: twice in a row, every start-up failure with its
// message (after which the library runs without drawing), the extensions' statuses, PNG
// snapshots, and "Exit" ending a process of its own with status 0.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "emulator_test_support.h"
#include "png_read.h"
#include "screen_test_support.h"
#include "spawn_support.h"

namespace {

using emutest::messages;
using vx::emu::activePlatform;
using vx::emu::ContextStep;

// A whole plane of one repeated word. After a full-plane render, the tests below expect it to show
// as Rgb{200, 0, 0} at the middle of the picture.
std::vector<std::uint32_t> redFrame() { return std::vector<std::uint32_t>(VX_PLANE_PIXELS, 0xC8000000u); }

// Two complete rounds in one process show that shutdown leaves nothing behind that would block the
// next start-up. After each round the platform pointer is null, the stores are released and the
// window is off the screen.
TEST(Lifecycle, InitialiseAndShutDownTwiceInARow) {
    vxEmuSetMessageHandler(emutest::logMessage);
    // The log starts empty so that the final check can require that neither round reported
    // anything through the handler.
    messages().clear();
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(vxInitialize(0), VX_OK) << round;
        ASSERT_NE(activePlatform(), nullptr);
        // The platform runs offscreen exactly when the test has no display to draw on.
        EXPECT_EQ(activePlatform()->offscreen(), !emutest::haveDisplay());
        EXPECT_TRUE(activePlatform()->hasContext());
        EXPECT_TRUE(vx::emu::volume().hasStores());
        if (emutest::haveDisplay()) {
            EXPECT_TRUE(emutest::emulatorWindowOnScreen()) << round;
        }
        const auto frame = redFrame();
        EXPECT_EQ(vxRender(VX_RENDER_FULL_PLANE, 0, 0, 0, 0, 0, 0, frame.data(), nullptr), VX_OK);
        // The centre of the client area is read back from the platform, and the full-plane frame
        // must cover it.
        EXPECT_EQ(emutest::readPicture().at(vx::emu::camera().clientWidth / 2,
                                            vx::emu::camera().clientHeight / 2),
                  (emutest::Rgb{200, 0, 0}));
        // While the library is open, vxEmuProcessMessages answers 1; the closed-library test
        // expects 0.
        EXPECT_EQ(vxEmuProcessMessages(), 1);
        EXPECT_EQ(vxShutdown(), VX_OK);
        EXPECT_EQ(activePlatform(), nullptr);
        EXPECT_FALSE(vx::emu::volume().hasStores());
        EXPECT_FALSE(emutest::emulatorWindowOnScreen()) << round;
    }
    // With nothing open, shutdown still returns VX_OK.
    EXPECT_EQ(vxShutdown(), VX_OK); // also when not initialised
    EXPECT_TRUE(messages().empty());
    // The handler is removed so that later tests do not log into this list.
    vxEmuSetMessageHandler(nullptr);
}

// Before vxInitialize, each extension that needs a device answers VX_ERR_UNKNOWN and writes
// nothing back.
TEST(Lifecycle, ExtensionsAnswerUnknownWhileTheLibraryIsClosed) {
    vxEmuSetMessageHandler(emutest::logMessage);
    EXPECT_EQ(vxEmuProcessMessages(), 0);
    EXPECT_EQ(vxEmuSaveSnapshot("/tmp/vx-never-written.png"), VX_ERR_UNKNOWN);
    // The sizes start at -1, so any write by the refused call would show.
    int width = -1, height = -1;
    EXPECT_EQ(vxEmuGetSnapshot(nullptr, 0, &width, &height), VX_ERR_UNKNOWN);
    EXPECT_EQ(width, -1);
    EXPECT_EQ(height, -1);
    EXPECT_EQ(vxEmuRunMenuCommand(40030), VX_ERR_UNKNOWN);
    EXPECT_EQ(vxEmuSetCamera(3, 0, 0, 0), VX_ERR_UNKNOWN);
    // The offscreen request is only accepted while the library is closed. Afterwards it returns
    // VX_ERR_ALREADY_INITIALIZED and leaves the requested mode at the 0 set here.
    EXPECT_EQ(vxEmuSetOffscreen(0), VX_OK);
    ASSERT_EQ(vxInitialize(0), VX_OK);
    EXPECT_EQ(vxEmuSetOffscreen(1), VX_ERR_ALREADY_INITIALIZED);
    EXPECT_FALSE(vx::emu::offscreenRequested());
    vxShutdown();
    vxEmuSetMessageHandler(nullptr);
}

// A start-up step that fails: its message (caption "ERROR"), no window, no device; the
// library still initialises and every call works without drawing. The next start-up works.
class StartupFailure : public ::testing::TestWithParam<std::pair<ContextStep, const char *>> {
  protected:
    void SetUp() override {
        messages().clear();
        vxEmuSetMessageHandler(emutest::logMessage);
    }
    // Failure injection is reset to Done before shutting down. A failed ASSERT in the body then
    // cannot leave an injected failure active for the next test.
    void TearDown() override {
        vx::emu::setContextFailureForTesting(ContextStep::Done);
        vxShutdown();
        vxEmuSetMessageHandler(nullptr);
    }
};

TEST_P(StartupFailure, IsReportedAndTheLibraryStillRuns) {
    // The chosen step of context creation fails, yet vxInitialize still returns VX_OK.
    vx::emu::setContextFailureForTesting(GetParam().first);
    ASSERT_EQ(vxInitialize(0), VX_OK);
    // Exactly one message is logged, caption and text joined by "|".
    EXPECT_EQ(messages(), (std::vector<std::string>{std::string("ERROR|") + GetParam().second}));
    EXPECT_FALSE(activePlatform()->hasContext());
    EXPECT_FALSE(activePlatform()->hasWindow());
    EXPECT_FALSE(vx::emu::volume().hasStores());
    EXPECT_FALSE(emutest::emulatorWindowOnScreen());
    const auto frame = redFrame();
    EXPECT_EQ(vxRender(VX_RENDER_FULL_PLANE, 0, 0, 0, 0, 0, 0, frame.data(), nullptr), VX_OK);
    EXPECT_EQ(vxSwapBuffers(), VX_OK);
    // Without a device, the redraw still answers 0.
    EXPECT_EQ(vxEmuUpdateDisplay(), 0u);
    // A menu command still returns VX_OK with no window to show it in.
    EXPECT_EQ(vxEmuRunMenuCommand(40032), VX_OK);
    EXPECT_EQ(vxEmuProcessMessages(), 1);
    // With no device there is never a picture, so both snapshot calls answer as for a closed
    // library.
    EXPECT_EQ(vxEmuSaveSnapshot("/tmp/vx-never-written.png"), VX_ERR_UNKNOWN);
    int width = 0, height = 0;
    EXPECT_EQ(vxEmuGetSnapshot(nullptr, 0, &width, &height), VX_ERR_UNKNOWN);
    vxShutdown();

    // Injection is switched off before the second start-up, which must then succeed silently and
    // with a context.
    vx::emu::setContextFailureForTesting(ContextStep::Done);
    messages().clear();
    ASSERT_EQ(vxInitialize(0), VX_OK);
    EXPECT_TRUE(messages().empty());
    EXPECT_TRUE(activePlatform()->hasContext());
    EXPECT_EQ(vxRender(VX_RENDER_FULL_PLANE, 0, 0, 0, 0, 0, 0, frame.data(), nullptr), VX_OK);
    // emutest::nullDevice() lets the PNG be written without leaving a file.
    EXPECT_EQ(vxEmuSaveSnapshot(emutest::nullDevice()), VX_OK);
}

// Each pair is a step and the text its failure reports. The generator names each case by the
// step's integer value.
INSTANTIATE_TEST_SUITE_P(
    Steps, StartupFailure,
    ::testing::Values(std::make_pair(ContextStep::DeviceContext, "Can't Create A GL Device Context."),
                      std::make_pair(ContextStep::PixelFormat, "Can't Find A Suitable PixelFormat."),
                      std::make_pair(ContextStep::SetPixelFormat, "Can't Set The PixelFormat."),
                      std::make_pair(ContextStep::CreateContext,
                                     "Can't Create A GL Rendering Context."),
                      std::make_pair(ContextStep::MakeCurrent,
                                     "Can't Activate The GL Rendering Context.")),
    [](const auto &info) { return std::to_string(int(info.param.first)); });

class Snapshot : public emutest::Emulator {};

TEST_F(Snapshot, WritesTheLastPictureAsPng) {
    // The library is open, but before the first redraw there is no picture to save.
    EXPECT_EQ(vxEmuSaveSnapshot("/tmp/vx-never-written.png"), VX_ERR_UNKNOWN); // nothing drawn yet
    emutest::showBlocks(emutest::testScene());
    ASSERT_EQ(vxEmuSetCamera(3.5f, 10.0f, -25.0f, 0.0f), VX_OK);
    ASSERT_EQ(vxEmuUpdateDisplay(), 0u);
    // The process id keeps test processes that run in parallel from writing the same file.
    const std::string path = ::testing::TempDir() + "vx-snapshot-" + std::to_string(getpid()) + ".png";
    ASSERT_EQ(vxEmuSaveSnapshot(path.c_str()), VX_OK);
    std::vector<std::uint8_t> rgb;
    int width = 0, height = 0;
    ASSERT_TRUE(emutest::readPng(path.c_str(), rgb, width, height));
    // The file is removed before the checks, so a failing EXPECT does not leave it behind.
    std::remove(path.c_str());
    const emutest::Picture pic = emutest::readPicture();
    EXPECT_EQ(width, pic.width);
    EXPECT_EQ(height, pic.height);
    // Offscreen, the drawing area has a fixed size of 800 x 600.
    if (activePlatform()->offscreen()) {
        EXPECT_EQ(width, 800);
        EXPECT_EQ(height, 600);
    }
    // The file holds the same RGB bytes as the platform's read-back.
    EXPECT_TRUE(rgb == pic.rgb);
    // A later change of the camera shows only at the next redraw.
    ASSERT_EQ(vxEmuSetCamera(9.0f, 0, 0, 0), VX_OK);
    // Setting the camera does not redraw, so the read-back still equals pic.
    EXPECT_TRUE(emutest::readPicture().rgb == pic.rgb);
}

// The picture in memory: sizes first with a null buffer, then the same rows (from the top) as
// the PNG file and the platform's own read-back; a buffer one byte short is refused untouched.
TEST_F(Snapshot, InMemoryIsThePictureOfTheFile) {
    int width = -1, height = -1;
    EXPECT_EQ(vxEmuGetSnapshot(nullptr, 0, &width, &height), VX_ERR_UNKNOWN); // nothing drawn yet
    EXPECT_EQ(width, -1);
    emutest::showBlocks(emutest::testScene());
    ASSERT_EQ(vxEmuSetCamera(3.5f, 10.0f, -25.0f, 0.0f), VX_OK);
    ASSERT_EQ(vxEmuUpdateDisplay(), 0u);

    // Both size pointers are required, even for a query of sizes alone.
    EXPECT_EQ(vxEmuGetSnapshot(nullptr, 0, nullptr, &height), VX_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(vxEmuGetSnapshot(nullptr, 0, &width, nullptr), VX_ERR_INVALID_ARGUMENT);
    ASSERT_EQ(vxEmuGetSnapshot(nullptr, 0, &width, &height), VX_OK);
    const emutest::Picture pic = emutest::readPicture();
    EXPECT_EQ(width, pic.width);
    EXPECT_EQ(height, pic.height);
    // Three bytes per pixel; for example, 800 x 600 gives 1,440,000.
    const int size = width * height * 3;

    // Sixteen extra guard bytes, all 0xA5, reveal any write past size.
    std::vector<std::uint8_t> rgb(std::size_t(size) + 16, 0xA5);
    width = height = 0;
    // One byte short is refused with VX_ERR_OUT_OF_RANGE.
    EXPECT_EQ(vxEmuGetSnapshot(rgb.data(), size - 1, &width, &height), VX_ERR_OUT_OF_RANGE);
    EXPECT_EQ(width, pic.width); // the size is still given
    // A negative length is refused the same way.
    EXPECT_EQ(vxEmuGetSnapshot(rgb.data(), -1, &width, &height), VX_ERR_OUT_OF_RANGE);
    // Neither refused call touched any byte of the buffer.
    EXPECT_TRUE(std::all_of(rgb.begin(), rgb.end(), [](std::uint8_t b) { return b == 0xA5; }));

    ASSERT_EQ(vxEmuGetSnapshot(rgb.data(), size, &width, &height), VX_OK);
    EXPECT_TRUE(std::equal(pic.rgb.begin(), pic.rgb.end(), rgb.begin()));
    // The accepted call wrote exactly size bytes and left the guard bytes as they were.
    EXPECT_TRUE(std::all_of(rgb.begin() + size, rgb.end(), [](std::uint8_t b) { return b == 0xA5; }));

    const std::string path = ::testing::TempDir() + "vx-snapshot-mem-" + std::to_string(getpid()) + ".png";
    ASSERT_EQ(vxEmuSaveSnapshot(path.c_str()), VX_OK);
    std::vector<std::uint8_t> png;
    int pngWidth = 0, pngHeight = 0;
    ASSERT_TRUE(emutest::readPng(path.c_str(), png, pngWidth, pngHeight));
    std::remove(path.c_str());
    EXPECT_EQ(pngWidth, width);
    EXPECT_EQ(pngHeight, height);
    // The file's rows come in the same order as the in-memory copy.
    EXPECT_TRUE(std::equal(png.begin(), png.end(), rgb.begin()));
    EXPECT_TRUE(messages().empty());
}

TEST_F(Snapshot, ReportsBadPathsAndFailedWrites) {
    // One redraw first, so that a picture exists and the failures below can only come from the
    // path or the write.
    ASSERT_EQ(vxEmuUpdateDisplay(), 0u);
    // The error codes separate the three failures: a null path, an open that fails, and an open
    // that succeeds followed by a write that fails.
    EXPECT_EQ(vxEmuSaveSnapshot(nullptr), VX_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(vxEmuSaveSnapshot("/nonexistent-folder/picture.png"), VX_ERR_FILE_OPEN);
#if !defined(_WIN32) // (Windows has no device that is always full)
    EXPECT_EQ(vxEmuSaveSnapshot("/dev/full"), VX_ERR_IMAGE_WRITE);
#endif
    EXPECT_TRUE(messages().empty());
}

// "Exit" ends the whole process through the normal exit path (atexit handlers run) with
// status 0, here in a helper process, through the window's menu and through the handler.
TEST(Exit, EndsTheProcessWithStatusZero) {
    // The argument chooses the route the helper takes to "Exit".
    for (const char *how : {"menu", "command"}) {
        int status = -1;
        const std::string out = emutest::runProcess({emutest::helperProgram(), how}, status);
        // Both lines must appear, in this order, and nothing may follow them.
        EXPECT_EQ(out, "started\nexit handlers ran\n") << how;
        // The exit code is read only once the status shows a normal exit.
        ASSERT_TRUE(emutest::exitedNormally(status)) << how;
        EXPECT_EQ(emutest::exitCode(status), 0) << how;
    }
}

} // namespace

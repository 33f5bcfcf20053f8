// The OpenGL entry-point table: its names and order, resolution once per process, and the
// two failures with their messages, after which the library still starts and runs without
// calling a missing entry. The table never goes back to pending, so each case needs a process
// in which nothing loaded it yet (CTest runs every case in its own).
#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <cstring>
#include <set>
#include <string>

#include "emulator/emulator.h"
#include "emulator/gl_table.h"
#include "emulator_test_support.h"
#include "screen_test_support.h"
#if defined(_WIN32)
#include "spawn_support.h"
#endif

namespace {

using emutest::messages;
using vx::emu::glEntryNames;
using vx::emu::glEntryPoints;
using vx::emu::glTableLoaded;

#if defined(_WIN32)
// The window-system group of this platform: the 24 WGL functions.
constexpr int kEntries = 360;
constexpr const char *kGroupPrefix = "wgl";
constexpr const char *kFirstOfGroup = "wglChoosePixelFormat";
constexpr const char *kLastOfGroup = "wglUseFontOutlinesW";
const char *const kCalledThroughTable[] = {
    "glClear",          "glLoadIdentity",       "glMatrixMode",    "glOrtho",
    "glRotatef",        "glTranslatef",         "glViewport",      "wglCreateContext",
    "wglGetCurrentContext", "wglGetCurrentDC", "wglMakeCurrent", "wglSwapBuffers"};
// A library that does not exist, and one with every OpenGL 1.1 function and no WGL function
// (built for this test, outside the folder of the kit's DLLs).
const std::string kMissingLibrary = "C:\\vx-no-such-folder\\opengl32.dll";
const std::string kPartialLibrary = emutest::besideThisProgram(VX_PARTIAL_OPENGL);
#else
// The window-system group of this platform: the GLX 1.4 core functions.
constexpr int kEntries = 375;
constexpr const char *kGroupPrefix = "glX";
constexpr const char *kFirstOfGroup = "glXChooseFBConfig";
constexpr const char *kLastOfGroup = "glXWaitX";
const char *const kCalledThroughTable[] = {
    "glClear",          "glLoadIdentity",       "glMatrixMode",          "glOrtho",
    "glRotatef",        "glTranslatef",         "glViewport",            "glXCreateContext",
    "glXGetCurrentContext", "glXGetCurrentDisplay", "glXGetCurrentDrawable", "glXMakeCurrent",
    "glXSwapBuffers"};
const std::string kMissingLibrary = "libvx-no-such-opengl.so.1";
// The vendor-neutral OpenGL library has every OpenGL 1.1 function and no GLX.
const std::string kPartialLibrary = "libOpenGL.so.0";
#endif

TEST(EntryTable, HoldsTheOpenGL11FunctionsThenTheWindowSystemFunctionsEachInAsciiOrder) {
    ASSERT_EQ(vx::emu::kEntryCount, kEntries);
    EXPECT_EQ(vx::emu::kGLNameCount, 336);
    EXPECT_STREQ(glEntryNames[0], "glAccum");
    EXPECT_STREQ(glEntryNames[335], "glViewport");
    EXPECT_STREQ(glEntryNames[336], kFirstOfGroup);
    EXPECT_STREQ(glEntryNames[kEntries - 1], kLastOfGroup);
    std::set<std::string> unique;
    for (int i = 0; i < vx::emu::kEntryCount; ++i) {
        const std::string name = glEntryNames[i];
        unique.insert(name);
        const bool group = name.rfind(kGroupPrefix, 0) == 0;
        EXPECT_EQ(group, i >= 336) << name;
        if (i > 0 && i != 336) {
            EXPECT_LT(std::strcmp(glEntryNames[i - 1], glEntryNames[i]), 0) << name;
        }
        // Core functions only: no extension suffixes.
        for (const char *suffix : {"ARB", "EXT", "MESA", "SGI", "NV"})
            EXPECT_EQ(name.find(suffix), std::string::npos) << name;
    }
    EXPECT_EQ(unique.size(), std::size_t(kEntries));
    for (const char *called : kCalledThroughTable)
        EXPECT_GE(vx::emu::glEntryIndex(called), 0) << called;
}

class Loader : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(glTableLoaded()) << "needs a process of its own";
        messages().clear();
        vxEmuSetMessageHandler(emutest::logMessage);
    }
    void TearDown() override {
        vx::emu::setGLLibraryName(nullptr);
        vxShutdown();
        vxEmuSetMessageHandler(nullptr);
    }
};

TEST_F(Loader, ResolvesEveryEntryFromTheSystemLibraryOnceAndThenLooksUpNothing) {
    EXPECT_EQ(vxEmuLoadGL(), 1);
    EXPECT_TRUE(glTableLoaded());
#if defined(_WIN32)
    // The system directory's opengl32.dll, which this program imports too.
    char path[MAX_PATH];
    const UINT n = GetSystemDirectoryA(path, MAX_PATH);
    const std::string system = std::string(path, n) + "\\opengl32.dll";
    HMODULE gl = GetModuleHandleA(system.c_str());
    ASSERT_NE(gl, nullptr);
    for (int i = 0; i < vx::emu::kEntryCount; ++i)
        EXPECT_EQ(glEntryPoints[i], reinterpret_cast<void *>(GetProcAddress(gl, glEntryNames[i])))
            << glEntryNames[i];
#else
    void *gl = dlopen("libGL.so.1", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(gl, nullptr);
    for (int i = 0; i < vx::emu::kEntryCount; ++i)
        EXPECT_EQ(glEntryPoints[i], dlsym(gl, glEntryNames[i])) << glEntryNames[i];
    dlclose(gl);
#endif
    // Loaded is final: a library that does not exist is not even tried.
    vx::emu::setGLLibraryName(kMissingLibrary.c_str());
    EXPECT_EQ(vxEmuLoadGL(), 1);
    EXPECT_TRUE(messages().empty());
}

// After a failed load the start-up reports that it has no rendering context and the library
// runs without drawing; once the library is found, everything works.
void expectStartWithoutContextThenRecovery(const char *loadMessage) {
    messages().clear();
    ASSERT_EQ(vxInitialize(0), VX_OK);
    EXPECT_EQ(messages(), (std::vector<std::string>{
                              loadMessage, "ERROR|Can't Create A GL Rendering Context."}));
    EXPECT_FALSE(emutest::emulatorWindowOnScreen()) << "the failed window is destroyed";
    std::vector<std::uint32_t> frame(VX_PLANE_PIXELS, 0xFF000000u);
    EXPECT_EQ(vxRender(VX_RENDER_FULL_PLANE, 0, 0, 0, 0, 0, 0, frame.data(), nullptr), VX_OK);
    EXPECT_EQ(vxSwapBuffers(), VX_OK);
    EXPECT_EQ(vxEmuUpdateDisplay(), 0u);
    EXPECT_EQ(vxEmuRunMenuCommand(vx::emu::kMenuFlatDisplay), VX_OK);
    EXPECT_EQ(vxEmuSaveSnapshot("/tmp/vx-never-written.png"), VX_ERR_UNKNOWN);
    EXPECT_EQ(vxEmuProcessMessages(), 1);
    vxShutdown();

    vx::emu::setGLLibraryName(nullptr);
    messages().clear();
    EXPECT_EQ(vxEmuLoadGL(), 1);
    ASSERT_EQ(vxInitialize(0), VX_OK);
    EXPECT_TRUE(messages().empty());
    EXPECT_TRUE(vx::emu::activePlatform()->hasContext());
    EXPECT_EQ(vxRender(VX_RENDER_FULL_PLANE, 0, 0, 0, 0, 0, 0, frame.data(), nullptr), VX_OK);
    EXPECT_EQ(vxEmuSaveSnapshot(emutest::nullDevice()), VX_OK);
}

TEST_F(Loader, AMissingLibraryIsReportedAtEveryCall) {
    vx::emu::setGLLibraryName(kMissingLibrary.c_str());
    EXPECT_EQ(vxEmuLoadGL(), 0);
    EXPECT_EQ(vxEmuLoadGL(), 0);
    EXPECT_EQ(messages(), (std::vector<std::string>{"Error|Couldn't find OpenGL driver",
                                                    "Error|Couldn't find OpenGL driver"}));
    EXPECT_FALSE(glTableLoaded());
    EXPECT_EQ(vxGetLastHardwareError(0, 0), VX_OK); // loads too
    EXPECT_EQ(messages().size(), 3u);
    expectStartWithoutContextThenRecovery("Error|Couldn't find OpenGL driver");
}

TEST_F(Loader, AMissingEntryIsNamedAndTheEntriesBeforeItStay) {
    vx::emu::setGLLibraryName(kPartialLibrary.c_str());
    EXPECT_EQ(vxEmuLoadGL(), 0);
    const std::string missing =
        std::string("Error|Couldn't GetProcAddress for ") + kFirstOfGroup + "\n";
    EXPECT_EQ(messages(), (std::vector<std::string>{missing}));
    EXPECT_FALSE(glTableLoaded());
    for (int i = 0; i < vx::emu::kGLNameCount; ++i)
        EXPECT_NE(glEntryPoints[i], nullptr) << glEntryNames[i];
    for (int i = vx::emu::kGLNameCount; i < vx::emu::kEntryCount; ++i)
        EXPECT_EQ(glEntryPoints[i], nullptr) << glEntryNames[i];
    expectStartWithoutContextThenRecovery(missing.c_str());
}

} // namespace

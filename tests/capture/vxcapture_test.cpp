// vxcapture run as a user runs it, in the test X server: on glxgears, a program nobody here
// wrote; on a program of our own with a known scene, whose saved frame is checked pixel by
// pixel; on a GLFW program (captured through dlsym), an EGL program and programs that never
// swap; and its command line.
#include <gtest/gtest.h> // before the X headers, whose macros (None) it would meet

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "tool_test_support.h"
#include "vxUtil.h"

extern char **environ;

namespace {

namespace fs = std::filesystem;
using tooltest::Outcome;
using tooltest::spawn;

constexpr int kWidth = 1024, kHeight = 748;

struct Pixel {
    unsigned r, g, b; // the word's 5-bit colours
    unsigned z;       // packed Z: plane x 32 + fraction
    unsigned plane() const { return z >> 5; }
    unsigned fraction() const { return z & 31; }
    bool lit() const { return r | g | b; }
};

struct Frame {
    int width = 0, height = 0, depth = -1;
    std::string comment;
    std::vector<std::uint32_t> words;
    Pixel at(int x, int y) const {
        const std::uint32_t w = words[std::size_t(y) * kWidth + x];
        return {w >> 27 & 31, w >> 19 & 31, w >> 11 & 31, (w >> 8 & 3) << 8 | (w & 0xFF)};
    }
};

// The saved frame, read with the utility library.
Frame loadFrame(const std::string &path) {
    Frame f;
    VXbuffer buffer;
    vxUtilInitializeVXbuffer(&buffer);
    if (vxUtilLoadMVDFile(path.c_str(), &buffer) != VX_OK) return f;
    f.width = buffer.width;
    f.height = buffer.height;
    f.depth = buffer.depth;
    if (buffer.comment) f.comment = buffer.comment;
    const auto *words = static_cast<const std::uint32_t *>(buffer.data);
    f.words.assign(words, words + std::size_t(f.width) * f.height * std::max(f.depth, 1));
    vxUtilFreeVXbuffer(&buffer);
    return f;
}

// The last line of the error stream: vxcapture's report.
std::string lastLine(const std::string &text) {
    std::string t = text;
    while (!t.empty() && t.back() == '\n')
        t.pop_back();
    const auto nl = t.rfind('\n');
    return nl == std::string::npos ? t : t.substr(nl + 1);
}

bool contains(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

Outcome vxcapture(const std::vector<std::string> &args, const std::vector<std::string> &env = {}) {
    return spawn(VXCAPTURE_PATH, args, env);
}

class Vxcapture : public ::testing::Test {
  protected:
    void SetUp() override {
        char name[] = "/tmp/vxcapture-test-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir_ = name;
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const std::string &name) const { return dir_ + "/" + name; }

    std::string dir_;
};

// The known scene's quads: their rectangles in a 320 x 240 window and their colours.
struct Quad {
    int x0, y0, x1, y1;
    unsigned r, g, b;
};
const Quad kQuads[3] = {
    {20, 30, 120, 110, 31, 0, 0}, {140, 60, 240, 140, 0, 31, 0}, {200, 150, 300, 220, 0, 0, 31}};
// Where the 320 x 240 window lands in the plane.
constexpr int kSceneX = (kWidth - 320) / 2, kSceneY = (kHeight - 240) / 2;

// Checks that each quad fills exactly its rectangle with its colour, nothing else is lit, and
// returns the packed Z of each quad (which must be the same over the quad).
std::vector<unsigned> checkQuads(const Frame &f) {
    std::vector<unsigned> z(3, 0);
    for (int q = 0; q < 3; ++q)
        z[q] = f.at(kSceneX + kQuads[q].x0, kSceneY + kQuads[q].y0).z;
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const Pixel p = f.at(x, y);
            int inside = -1;
            for (int q = 0; q < 3; ++q)
                if (x >= kSceneX + kQuads[q].x0 && x < kSceneX + kQuads[q].x1 &&
                    y >= kSceneY + kQuads[q].y0 && y < kSceneY + kQuads[q].y1)
                    inside = q;
            if (inside < 0) {
                if (p.lit() && wrong++ < 5)
                    ADD_FAILURE() << "lit outside the quads at " << x << "," << y;
                continue;
            }
            const Quad &q = kQuads[inside];
            if ((p.r != q.r || p.g != q.g || p.b != q.b || p.z != z[inside]) && wrong++ < 5)
                ADD_FAILURE() << "quad " << inside << " at " << x << "," << y << ": " << p.r << " "
                              << p.g << " " << p.b << " z " << p.z;
        }
    EXPECT_EQ(wrong, 0);
    return z;
}

TEST_F(Vxcapture, GlxgearsSpreadOverThePlanesInItsColours) {
    const std::string mvd = path("gears.mvd"), snaps = path("snaps");
    // glxgears gives up at once when the busy test server refuses its connection: then
    // once more.
    Outcome run;
    for (int attempt = 0; attempt < 3; ++attempt) {
        run = vxcapture({"--offscreen", "--mvd", mvd, "--snapshots", snaps, "--frames", "30", "--",
                         "glxgears"});
        if (!contains(run.err, "couldn't open display")) break;
    }
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::string report = lastLine(run.err);
    EXPECT_TRUE(contains(report, "vxcapture: glxgears: ")) << report;
    EXPECT_TRUE(contains(report, " 30 converted, ")) << report;
    EXPECT_TRUE(contains(report, "; last frame saved in " + mvd)) << report;

    const Frame f = loadFrame(mvd);
    ASSERT_EQ(f.width, kWidth);
    ASSERT_EQ(f.height, kHeight);
    EXPECT_EQ(f.depth, 0);
    EXPECT_EQ(f.comment, "captured by vxcapture from glxgears, frame 30");
    // glxgears's 300 x 300 window in the middle of the plane; the gears inside it, each
    // gear in its colour over several planes, together over most of the volume.
    std::set<unsigned> planes[3], all;
    int count[3] = {};
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const Pixel p = f.at(x, y);
            if (!p.lit()) continue;
            ASSERT_TRUE(x >= 362 && x < 662 && y >= 224 && y < 524) << x << "," << y;
            all.insert(p.plane());
            const unsigned c[3] = {p.r, p.g, p.b};
            for (int i = 0; i < 3; ++i)
                if (c[i] > c[(i + 1) % 3] && c[i] > c[(i + 2) % 3]) {
                    ++count[i];
                    planes[i].insert(p.plane());
                }
        }
    for (int i = 0; i < 3; ++i) {
        EXPECT_GT(count[i], 1000) << "colour " << i;
        EXPECT_GE(planes[i].size(), 4u) << "colour " << i;
    }
    EXPECT_GE(all.size(), 12u);

    // The emulator's pictures show the gears in their three colours.
    std::vector<std::string> pictures;
    for (const auto &e : fs::directory_iterator(snaps))
        pictures.push_back(e.path().string());
    ASSERT_FALSE(pictures.empty());
    std::sort(pictures.begin(), pictures.end());
    const tooltest::Png png = tooltest::readPng(pictures.back());
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.width, 800);
    EXPECT_EQ(png.height, 600);
    int shown[3] = {};
    for (std::size_t i = 0; i + 2 < png.rgb.size(); i += 3)
        for (int c = 0; c < 3; ++c)
            shown[c] += png.rgb[i + c] > 40 && png.rgb[i + c] > 2 * png.rgb[i + (c + 1) % 3] &&
                        png.rgb[i + c] > 2 * png.rgb[i + (c + 2) % 3];
    EXPECT_GT(shown[1], 100);
    EXPECT_GT(shown[2], 100);
    EXPECT_GT(shown[0], 100); // the red outline of the volume counts too, the gears more
}

TEST_F(Vxcapture, KnownSceneWithGivenPlanesLandsOnItsPlanesRowsAndColumns) {
    // Quads at 1 + p + 1/2 between near 1 and far 20 lie half way between planes p and p + 1
    // with the fixed scan.
    const std::string mvd = path("known.mvd");
    const Outcome run =
        vxcapture({"--offscreen", "--scan", "fixed", "--near", "1", "--far", "20", "--mvd", mvd,
                   "--frames", "3", "--", CAPTURE_SCENE, "--depths", "3.5,10.5,17.5"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_FALSE(contains(run.err, "not found")) << run.err;
    const std::vector<unsigned> z = checkQuads(loadFrame(mvd));
    const unsigned planes[3] = {2, 9, 16};
    for (int q = 0; q < 3; ++q) {
        EXPECT_EQ(z[q] >> 5, planes[q]) << "quad " << q;
        EXPECT_NEAR(double(z[q] & 31), 16.0, 2.0) << "quad " << q;
    }
}

TEST_F(Vxcapture, PlanesReadFromTheProjectionMatrixMakeDepthLinear) {
    // Quads at 2, 6 and 10 (near 1, far 20) spread from the nearest to the farthest: in
    // proportion to their distance once linearised, far back without the planes.
    const std::string mvd = path("matrix.mvd");
    Outcome run = vxcapture({"--offscreen", "--mvd", mvd, "--frames", "3", "--", CAPTURE_SCENE});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_FALSE(contains(run.err, "not found")) << run.err;
    std::vector<unsigned> z = checkQuads(loadFrame(mvd));
    EXPECT_EQ(z[0], 0u);
    EXPECT_NEAR(double(z[1]), 303.5, 4.0);
    EXPECT_NEAR(double(z[2]), 606.0, 3.0);

    const std::string stored = path("stored.mvd");
    run = vxcapture({"--offscreen", "--mvd", stored, "--frames", "3", "--", CAPTURE_SCENE,
                     "--projection", "none"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_TRUE(contains(run.err, "vxcapture: the program's near and far planes were not found"))
        << run.err;
    z = checkQuads(loadFrame(stored));
    EXPECT_EQ(z[0], 0u);
    EXPECT_GT(z[1], 450u);
}

TEST_F(Vxcapture, EachScanMethodSpreadsItsOwnRange) {
    // The quads at 2, 6 and 10 between near 1 and far 20 (from the matrix), linearised:
    // 3449, 17246 and 31043 of 65535, the background at 65535. min-max and blank-far spread
    // 3449 to 65535, fixed 0 to 65535 (the default, skip-farthest, is checked above).
    struct Case {
        const char *scan;
        unsigned nearZ, farZ; // expected packed Z of the nearest and farthest quad
    };
    const Case cases[] = {{"min-max", 0, 269}, {"blank-far", 0, 269}, {"fixed", 31, 287}};
    for (const Case &c : cases) {
        const std::string mvd = path(std::string(c.scan) + ".mvd");
        const Outcome run = vxcapture(
            {"--offscreen", "--scan", c.scan, "--mvd", mvd, "--frames", "2", "--", CAPTURE_SCENE});
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        const std::vector<unsigned> z = checkQuads(loadFrame(mvd));
        EXPECT_NEAR(double(z[0]), c.nearZ, 1.0) << c.scan;
        EXPECT_NEAR(double(z[2]), c.farZ, 2.0) << c.scan;
    }
}

TEST_F(Vxcapture, WithoutDepthBufferTheColourLiesOnOnePlane) {
    const std::string mvd = path("flat.mvd");
    const Outcome run = vxcapture(
        {"--offscreen", "--mvd", mvd, "--frames", "2", "--", CAPTURE_SCENE, "--no-depth"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_TRUE(contains(run.err, "vxcapture: the program's window has no depth buffer: its "
                                  "colour is shown on one plane\n"))
        << run.err;
    EXPECT_TRUE(contains(lastLine(run.err), "; no depth buffer, colour on one plane"));
    for (unsigned z : checkQuads(loadFrame(mvd)))
        EXPECT_EQ(z, 10u * 32u);
}

TEST_F(Vxcapture, ALargerWindowIsScaledDownIntoThePlane) {
    // A grey 1200 x 900 window without depth: the whole drawable is lit, 997 x 748 of it.
    const std::string mvd = path("large.mvd");
    const Outcome run =
        vxcapture({"--offscreen", "--mvd", mvd, "--frames", "1", "--", CAPTURE_SCENE, "--no-depth",
                   "--size", "1200x900", "--clear", "0.5"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const Frame f = loadFrame(mvd);
    ASSERT_EQ(f.width, kWidth);
    int left = kWidth, right = -1, top = kHeight, bottom = -1;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (f.at(x, y).lit()) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_EQ(left, 13);
    EXPECT_EQ(right, 13 + 997 - 1);
    EXPECT_EQ(top, 0);
    EXPECT_EQ(bottom, kHeight - 1);
}

TEST_F(Vxcapture, GlfwProgramIsCapturedThroughItsOwnLookUp) {
    // GLFW loads the OpenGL library itself and finds glXSwapBuffers with dlsym; neither the
    // program nor GLFW imports it.
    const std::string mvd = path("glfw.mvd");
    const Outcome run = vxcapture({"--offscreen", "--near", "1", "--far", "10", "--mvd", mvd,
                                   "--frames", "3", "--", CAPTURE_GLFW_SCENE});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_TRUE(contains(lastLine(run.err), " 3 converted, ")) << run.err;
    const Frame f = loadFrame(mvd);
    ASSERT_EQ(f.width, kWidth);
    // The 200 x 150 window at (412, 299); its red rectangle at columns 40 to 119, rows 50 to 99.
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const bool red = x >= 452 && x < 532 && y >= 349 && y < 399;
            const Pixel p = f.at(x, y);
            wrong += red ? !(p.r == 31 && p.g == 0 && p.b == 0) : p.lit();
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(Vxcapture, ProgramsThatAreNotCapturedRunOnAndTheReportSaysWhy) {
    Outcome run = vxcapture({"--offscreen", "--", CAPTURE_EGL_SCENE});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, "egl_scene: 5 frames\n");
    EXPECT_EQ(run.errorLine(), "vxcapture: capture_egl_scene: draws with EGL, which is not "
                               "captured (only OpenGL through GLX is); nothing captured");

    run = vxcapture({"--", "false"});
    EXPECT_EQ(run.exitStatus, 1); // the program's own status
    EXPECT_EQ(run.errorLine(),
              "vxcapture: false: never swapped buffers through glXSwapBuffers; nothing captured");

    const std::string script = path("run-it");
    std::ofstream(script) << "#!/bin/sh\nexit 0\n";
    chmod(script.c_str(), 0755);
    run = vxcapture({"--", script});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_TRUE(contains(run.errorLine(), "(run-it is a script: only its own process is captured; "
                                          "run the program it starts directly)"))
        << run.err;
}

TEST_F(Vxcapture, TheProgramsChildrenGetNeitherTheLibraryNorItsOptions) {
    const Outcome run =
        vxcapture({"--offscreen", "--frames", "1", "--", CAPTURE_SCENE, "--print-env"},
                  {"LD_PRELOAD=libm.so.6"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, "LD_PRELOAD=libm.so.6\n");
}

TEST_F(Vxcapture, ALookUpOfTheNextDefinitionFindsWhatItWouldWithoutTheCapture) {
    EXPECT_EQ(spawn(CAPTURE_NEXT_PROBE, {}).out, "next value 2\n");
    const Outcome run = vxcapture({"--", CAPTURE_NEXT_PROBE});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, "next value 2\n");
}

TEST_F(Vxcapture, CommandLineErrors) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string line;
    };
    const std::string elf32 = path("old-program");
    {
        unsigned char header[64] = {0x7F, 'E', 'L', 'F', 1, 1, 1};
        std::ofstream(elf32, std::ios::binary)
            .write(reinterpret_cast<char *>(header), sizeof header);
        chmod(elf32.c_str(), 0755);
    }
    const Case cases[] = {
        {{}, 2, "vxcapture: no program given; see vxcapture --help"},
        {{"--near", "1", "--", "true"},
         2,
         "vxcapture: --near and --far go together: give both or neither; see vxcapture --help"},
        {{"--near", "5", "--far", "2", "true"},
         2,
         "vxcapture: --far 2 must lie beyond --near 5; see vxcapture --help"},
        {{"--near=0", "--far=2", "true"},
         2,
         "vxcapture: --near 0: expected a distance above 0; see vxcapture --help"},
        {{"--scan", "diagonal", "true"},
         2,
         "vxcapture: --scan diagonal: expected min-max, skip-farthest, blank-far or fixed; see "
         "vxcapture --help"},
        {{"--every", "0", "true"},
         2,
         "vxcapture: --every 0: expected a count from 1; see vxcapture --help"},
        {{"--frames"}, 2, "vxcapture: --frames needs a value; see vxcapture --help"},
        {{"--offscreen=1", "true"},
         2,
         "vxcapture: --offscreen takes no value; see vxcapture --help"},
        {{"--status-fd", "3", "true"},
         2,
         "vxcapture: --status-fd: unknown option; see vxcapture --help"},
        {{"-x", "true"}, 2, "vxcapture: -x: unknown option; see vxcapture --help"},
        {{"--", "no-such-program-here"}, 127, "vxcapture: no-such-program-here: program not found"},
        {{"--", elf32},
         1,
         "vxcapture: " + elf32 + " is a 32-bit program; vxcapture captures 64-bit programs only"},
    };
    for (const Case &c : cases) {
        const Outcome run = vxcapture(c.args);
        EXPECT_EQ(run.exitStatus, c.status) << c.line;
        EXPECT_EQ(run.errorLine(), c.line);
        EXPECT_EQ(run.out, "");
    }
    const Outcome help = vxcapture({"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_TRUE(contains(help.out, "usage: vxcapture [options] -- PROGRAM [ARGS...]"));
}

// ---- The emulator window --------------------------------------------------------------------

// A process started without waiting, its output streams in files.
class Started {
  public:
    Started(const std::string &program, const std::vector<std::string> &args,
            const std::string &dir)
        : out_(dir + "/out"), err_(dir + "/err") {
        std::vector<char *> argv{const_cast<char *>(program.c_str())};
        for (const auto &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_.c_str(), O_WRONLY | O_CREAT,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_.c_str(), O_WRONLY | O_CREAT,
                                         0644);
        // A process group of its own, so that a failed test ends the captured program too.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        if (posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv.data(), environ) != 0)
            pid_ = 0;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Started() {
        if (pid_ > 0) {
            kill(-pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Outcome finish() {
        Outcome o;
        int status = 0;
        if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_)
            o.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        pid_ = 0;
        std::ifstream out(out_), err(err_);
        o.out.assign(std::istreambuf_iterator<char>(out), {});
        o.err.assign(std::istreambuf_iterator<char>(err), {});
        return o;
    }

  private:
    std::string out_, err_;
    pid_t pid_ = 0;
};

// The emulator window of process `pid`, found by its title and _NET_WM_PID.
Window findEmulator(Display *dpy, Window w, long pid) {
    char *name = nullptr;
    if (XFetchName(dpy, w, &name) && name) {
        const bool titled = std::strcmp(name, "Voxtera Emulator") == 0;
        XFree(name);
        if (titled) {
            Atom type = 0;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char *data = nullptr;
            long owner = -1;
            if (XGetWindowProperty(dpy, w, XInternAtom(dpy, "_NET_WM_PID", False), 0, 1, False,
                                   XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
                data && count == 1)
                owner = long(*reinterpret_cast<unsigned long *>(data));
            if (data) XFree(data);
            if (owner == pid) return w;
        }
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i)
        found = findEmulator(dpy, children[i], pid);
    if (children) XFree(children);
    return found;
}

// Starts a captured capture_scene in the emulator window and returns that window (0 when
// it does not appear); `pid` receives the program's process id.
Window startWindowed(Display *dpy, const std::string &pidFile, long &pid) {
    pid = -1;
    Window emulator = 0;
    for (int i = 0; i < 300 && !emulator; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (pid < 0) std::ifstream(pidFile) >> pid;
        if (pid > 0) emulator = findEmulator(dpy, DefaultRootWindow(dpy), pid);
    }
    return emulator;
}

TEST_F(Vxcapture, TheEmulatorsExitEndsTheProgram) {
    // Unless "Exit" ends it, the program stops by itself after a while, saying so.
    const std::string pidFile = path("pid"), mvd = path("exit.mvd"), stop = path("stop");
    Started run(VXCAPTURE_PATH,
                {"--mvd", mvd, "--", CAPTURE_SCENE, "--frames", "10000000", "--pid-file", pidFile,
                 "--until-file", stop},
                dir_);
    Display *dpy = XOpenDisplay(nullptr);
    ASSERT_NE(dpy, nullptr);
    XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    long pid = -1;
    const Window emulator = startWindowed(dpy, pidFile, pid);
    ASSERT_NE(emulator, Window(0)) << "no emulator window";
    // File > Exit with the pointer: the menu bar's first menu, then its first item. Windows
    // of other tests may come over the emulator's meanwhile: raised first, and again if the
    // program is still running after a while.
    auto click = [dpy](int px, int py) {
        XTestFakeMotionEvent(dpy, -1, px, py, 0);
        XTestFakeButtonEvent(dpy, 1, True, 0);
        XSync(dpy, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        XTestFakeButtonEvent(dpy, 1, False, 0);
        XSync(dpy, False);
    };
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    for (int attempt = 0; attempt < 3 && kill(pid_t(pid), 0) == 0; ++attempt) {
        XRaiseWindow(dpy, emulator);
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(dpy, emulator, DefaultRootWindow(dpy), 0, 0, &x, &y, &child);
        click(x + 18, y + 12);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        click(x + 25, y + 37);
        for (int i = 0; i < 60 && kill(pid_t(pid), 0) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    XCloseDisplay(dpy);
    std::ofstream(stop) << "stop\n";
    const Outcome o = run.finish();
    EXPECT_EQ(o.out, ""); // ended by "Exit", not at its own end
    EXPECT_EQ(o.exitStatus, 0) << o.err;
    EXPECT_TRUE(contains(lastLine(o.err), "; last frame saved in " + mvd)) << o.err;
    EXPECT_EQ(loadFrame(mvd).width, kWidth);
}

TEST_F(Vxcapture, ClosingTheEmulatorWindowStopsCapturingAndTheProgramRunsOn) {
    const std::string pidFile = path("pid"), stop = path("stop");
    Started run(
        VXCAPTURE_PATH,
        {"--", CAPTURE_SCENE, "--frames", "10000000", "--pid-file", pidFile, "--until-file", stop},
        dir_);
    Display *dpy = XOpenDisplay(nullptr);
    ASSERT_NE(dpy, nullptr);
    XSetErrorHandler([](Display *, XErrorEvent *) { return 0; }); // windows of other tests vanish
    long pid = -1;
    const Window emulator = startWindowed(dpy, pidFile, pid);
    ASSERT_NE(emulator, Window(0)) << "no emulator window";
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = emulator;
    e.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    XSendEvent(dpy, emulator, False, NoEventMask, &e);
    XSync(dpy, False);
    // The window goes; the program keeps drawing until told to stop.
    bool gone = false;
    for (int i = 0; i < 200 && !gone; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gone = findEmulator(dpy, DefaultRootWindow(dpy), pid) == 0;
    }
    XCloseDisplay(dpy);
    EXPECT_TRUE(gone);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::ofstream(stop) << "stop\n";
    const Outcome o = run.finish();
    EXPECT_EQ(o.exitStatus, 0) << o.err;
    EXPECT_TRUE(contains(o.out, "capture_scene: ")) << o.out;
    EXPECT_TRUE(contains(o.err, "vxcapture: the emulator window was closed: capture stopped, the "
                                "program runs on\n"))
        << o.err;
    EXPECT_TRUE(contains(lastLine(o.err), "; the emulator window was closed")) << o.err;
}

} // namespace

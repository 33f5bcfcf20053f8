// The capture's parts that need no display: where a drawable lands in the plane and how its
// pixels get there, the near and far planes of a projection matrix, the options and their
// environment variables, the report, and the one-slot mailbox.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "capture_options.h"
#include "frame_layout.h"
#include "frame_mailbox.h"
#include "projection.h"
#include "status_record.h"

namespace vx::capture {
namespace {

// Pixel count of one plane; the placement cases below show the plane as 1024 by 748.
constexpr std::size_t kPixels = std::size_t(kPlaneWidth) * kPlaneHeight;

// The output buffers are prefilled with 0xAA bytes and 0x1234 depths, so any plane pixel that
// layoutFrame leaves unwritten fails the background checks.
struct Plane {
    std::vector<std::uint8_t> rgbx = std::vector<std::uint8_t>(kPixels * 4, 0xAA);
    std::vector<std::uint16_t> depth = std::vector<std::uint16_t>(kPixels, 0x1234);
    // Row-major with 4 bytes per pixel, rows counted from the plane's top; the flipped-row checks
    // rely on this.
    const std::uint8_t *pixel(int x, int y) const {
        return &rgbx[(std::size_t(y) * kPlaneWidth + x) * 4];
    }
    std::uint16_t depthAt(int x, int y) const { return depth[std::size_t(y) * kPlaneWidth + x]; }
};

// Zeroed buffers for width by height pixels; depth is sized even when hasDepth is false.
RawFrame frameOf(int width, int height, bool hasDepth) {
    RawFrame f;
    f.width = width;
    f.height = height;
    f.hasDepth = hasDepth;
    f.rgba.resize(std::size_t(width) * height * 4);
    f.depth.resize(std::size_t(width) * height);
    return f;
}

// Centring rounds down: 300 by 300 lands at ((1024 - 300) / 2, (748 - 300) / 2) = (362, 224), and
// 1 by 1 at (511, 373). Scaling keeps the aspect ratio and the tighter side decides it. 2000 by
// 500 takes 1024 / 2000, giving 1024 by 256 at y 246; 1200 by 900 takes 748 / 900, giving 997 by
// 748 at x 13. A zero or negative size gives an all-zero placement.
TEST(Placement, SmallDrawablesAreCentredLargeOnesScaledDownToFit) {
    struct Case {
        int w, h, x, y, pw, ph;
    };
    const Case cases[] = {
        {300, 300, 362, 224, 300, 300},
        {1024, 748, 0, 0, 1024, 748},
        {1, 1, 511, 373, 1, 1},
        {2048, 1496, 0, 0, 1024, 748},
        {2000, 500, 0, 246, 1024, 256}, // width limits
        {500, 2000, 418, 0, 187, 748},
        {1200, 900, 13, 0, 997, 748}, // height limits
        {1025, 1, 0, 373, 1024, 1},
        {4000, 1, 0, 373, 1024, 1}, // never below a pixel
        {0, 10, 0, 0, 0, 0},
        {10, -1, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        const Placement p = placeDrawable(c.w, c.h);
        EXPECT_EQ(p.x, c.x) << c.w << "x" << c.h;
        EXPECT_EQ(p.y, c.y) << c.w << "x" << c.h;
        EXPECT_EQ(p.width, c.pw) << c.w << "x" << c.h;
        EXPECT_EQ(p.height, c.ph) << c.w << "x" << c.h;
    }
}

// depth16 must round v / 65537 to the nearest integer: for k = 1, 65537 - 32768 = 32769 gives 1
// and 32768 gives 0. No product overflows, since 65535 x 65537 = 0xFFFFFFFF, which also stays at
// 65535.
TEST(Depth16, MatchesOpenGLsRoundingOfNormalisedDepth) {
    // k x 65537 is the 32-bit form of k / 65535; values between round to the nearest k.
    for (std::uint32_t k = 0; k <= 65535; ++k) {
        ASSERT_EQ(depth16(k * 65537u), k);
        if (k == 0) continue;
        ASSERT_EQ(depth16(k * 65537u - 32768u), k);
        ASSERT_EQ(depth16(k * 65537u - 32769u), k - 1);
    }
    EXPECT_EQ(depth16(0xFFFFFFFFu), 65535);
}

TEST(Layout, RowsFlippedCentredWithTheBackgroundDarkAndFar) {
    RawFrame f = frameOf(4, 3, true);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            std::uint8_t *p = &f.rgba[(std::size_t(y) * 4 + x) * 4];
            p[0] = std::uint8_t(10 * x + 1);
            p[1] = std::uint8_t(10 * y + 2);
            p[2] = std::uint8_t(100 + x + y);
            p[3] = 255;
            // Depth k x 65537 must come out as exactly k in the plane, with k = x + 4y + 1
            // different for each pixel.
            f.depth[std::size_t(y) * 4 + x] = std::uint32_t(x + 4 * y + 1) * 65537u;
        }
    f.depth[0] = 0xFFFFFFFFu; // nothing drawn at the bottom left
    Plane out;
    layoutFrame(f, out.rgbx.data(), out.depth.data());
    // Centred at x0 = (1024 - 4) / 2 = 510 and y0 = (748 - 3) / 2 rounded down = 372. Plane row y0
    // + row holds OpenGL row 2 - row, so the rows come out top-down.
    const int x0 = 510, y0 = 372;
    for (int row = 0; row < 3; ++row)
        for (int x = 0; x < 4; ++x) {
            const int glRow = 2 - row;
            const std::uint8_t *p = out.pixel(x0 + x, y0 + row);
            // The one pixel at the far plane, among nearer ones, must come out black at depth
            // 0xFFFF.
            if (glRow == 0 && x == 0) {
                EXPECT_EQ(p[0] | p[1] | p[2] | p[3], 0);
                EXPECT_EQ(out.depthAt(x0, y0 + row), 0xFFFF);
                continue;
            }
            EXPECT_EQ(p[0], 10 * x + 1);
            EXPECT_EQ(p[1], 10 * glRow + 2);
            EXPECT_EQ(p[2], 100 + x + glRow);
            EXPECT_EQ(out.depthAt(x0 + x, y0 + row), x + 4 * glRow + 1);
        }
    // Around the drawable: black and at the far plane, up to the plane's edges.
    for (auto [x, y] :
         {std::pair{0, 0}, {509, 373}, {514, 373}, {512, 371}, {512, 375}, {1023, 747}}) {
        // Checks points just left (509) and right (514) of columns 510 to 513, just above (371)
        // and below (375) rows 372 to 374, and the plane's two corners.
        const std::uint8_t *p = out.pixel(x, y);
        EXPECT_EQ(p[0] | p[1] | p[2] | p[3], 0) << x << "," << y;
        EXPECT_EQ(out.depthAt(x, y), 0xFFFF) << x << "," << y;
    }
}

// Unlike the far pixel above, a frame lying wholly at the far plane keeps its colours. The 2 by 2
// frame covers x 511 to 512 and y 373 to 374. Without depth, every plane depth, the background's
// included, must be kNoDepthPlane.
TEST(Layout, AFrameWithNothingNearerKeepsItsColoursAndOneWithoutDepthLiesOnOnePlane) {
    for (bool hasDepth : {true, false}) {
        RawFrame f = frameOf(2, 2, hasDepth);
        for (std::size_t i = 0; i < 4; ++i) {
            f.rgba[i * 4] = std::uint8_t(50 + i);
            f.depth[i] = 0xFFFFFFFFu;
        }
        Plane out;
        layoutFrame(f, out.rgbx.data(), out.depth.data());
        EXPECT_EQ(out.pixel(511, 374)[0], 50); // GL row 0 is the bottom row
        EXPECT_EQ(out.pixel(512, 373)[0], 53);
        const std::uint16_t expected = hasDepth ? 0xFFFF : kNoDepthPlane;
        EXPECT_EQ(out.depthAt(511, 374), expected);
        EXPECT_EQ(out.depthAt(0, 0), expected);
    }
}

// Each source pixel stores its own x in bytes 0 and 1 and its y in bytes 2 and 3, so every plane
// pixel names its source. Depths of x % 1000 never reach the far plane, so no pixel is blanked.
// For 2000 by 500 to 1024 by 256, plane column 1 takes floor(1.5 x 2000 / 1024) = 2, and plane row
// 0 takes OpenGL row 499 - floor(0.5 x 500 / 256) = 499.
TEST(Layout, ALargerDrawableIsScaledDownByTheNearestPixel) {
    for (auto [w, h] : {std::pair{2000, 500}, {1200, 900}, {2048, 1496}}) {
        RawFrame f = frameOf(w, h, true);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::uint8_t *p = &f.rgba[(std::size_t(y) * w + x) * 4];
                p[0] = std::uint8_t(x);
                p[1] = std::uint8_t(x >> 8);
                p[2] = std::uint8_t(y);
                p[3] = std::uint8_t(y >> 8);
                f.depth[std::size_t(y) * w + x] = std::uint32_t(x % 1000) * 65537u;
            }
        Plane out;
        layoutFrame(f, out.rgbx.data(), out.depth.data());
        const Placement p = placeDrawable(w, h);
        int wrong = 0;
        for (int j = 0; j < p.height; ++j)
            for (int i = 0; i < p.width; ++i) {
                // The source pixel under the centre of the plane pixel, rows counted from the
                // top; OpenGL's rows count from the bottom.
                const int sx = int(std::floor((i + 0.5) * w / p.width));
                const int sy = h - 1 - int(std::floor((j + 0.5) * h / p.height));
                const std::uint8_t *q = out.pixel(p.x + i, p.y + j);
                const int x = q[0] | q[1] << 8, y = q[2] | q[3] << 8;
                wrong += x != sx || y != sy || out.depthAt(p.x + i, p.y + j) != sx % 1000;
            }
        EXPECT_EQ(wrong, 0) << w << "x" << h;
    }
}

// glFrustum's matrix, column-major.
std::vector<double> frustum(double l, double r, double b, double t, double n, double f) {
    std::vector<double> m(16, 0.0);
    m[0] = 2 * n / (r - l);
    m[5] = 2 * n / (t - b);
    m[8] = (r + l) / (r - l);
    m[9] = (t + b) / (t - b);
    m[10] = -(f + n) / (f - n);
    m[11] = -1;
    m[14] = -2 * f * n / (f - n);
    return m;
}

// Scaling all 16 entries by 3 gives the same projection; after that scaling only far is checked.
TEST(Projection, ThePlanesOfAPerspectiveMatrixAndNoneOfOtherMatrices) {
    double n = 0, f = 0;
    for (auto [l, r, b, t, near, far] : {std::tuple{-1.0, 1.0, -0.75, 0.75, 5.0, 60.0},
                                         {-0.2, 0.5, -0.1, 0.3, 0.1, 1000.0},
                                         {-1.0, 1.0, -1.0, 1.0, 1.0, 1.5}}) {
        std::vector<double> m = frustum(l, r, b, t, near, far);
        ASSERT_TRUE(nearFarOfProjection(m.data(), n, f));
        EXPECT_NEAR(n, near, near * 1e-9);
        EXPECT_NEAR(f, far, far * 1e-9);
        for (double &v : m)
            v *= 3.0; // the same projection, scaled
        ASSERT_TRUE(nearFarOfProjection(m.data(), n, f));
        EXPECT_NEAR(f, far, far * 1e-9);
    }
    // Four matrices must be refused: an orthographic one (m[11] 0, m[15] 1), the infinite-far
    // limit of a frustum with near 1 (m[10] -1, m[14] -2), one whose depth row takes in x (m[2]),
    // and one with w = +z. A refusal leaves n and f unwritten, which the 7s show.
    std::vector<double> ortho(16, 0.0);
    ortho[0] = ortho[5] = 1;
    ortho[10] = -0.1;
    ortho[14] = -1.1;
    ortho[15] = 1;
    std::vector<double> infinite = frustum(-1, 1, -1, 1, 1, 10);
    infinite[10] = -1;
    infinite[14] = -2;
    std::vector<double> tilted = frustum(-1, 1, -1, 1, 1, 10);
    tilted[2] = 0.5;
    std::vector<double> behind = frustum(-1, 1, -1, 1, 1, 10);
    behind[11] = 1;
    n = f = 7;
    for (const auto *m : {&ortho, &infinite, &tilted, &behind})
        EXPECT_FALSE(nearFarOfProjection(m->data(), n, f));
    EXPECT_EQ(n, 7);
    EXPECT_EQ(f, 7);
}

// Each case uses fresh options, and a value is accepted exactly when no error text comes back.
// near and far must be positive and finite (1e400 overflows a double), numbers take no trailing
// characters, offscreen accepts only 1 of the values tried, and an unknown name is refused.
TEST(Options, ValuesAreCheckedOneByOneAndTogether) {
    struct Case {
        const char *name, *value;
        bool ok;
    };
    const Case cases[] = {
        {"near", "0.5", true},       {"near", "0", false},     {"far", "-3", false},
        {"far", "1e400", false},     {"near", "2x", false},    {"near", "", false},
        {"scan", "min-max", true},   {"scan", "fixed", true},  {"scan", "skip-farthest", true},
        {"scan", "blank-far", true}, {"scan", "201", false},   {"every", "3", true},
        {"every", "0", false},       {"every", "-1", false},   {"frames", "30", true},
        {"frames", "3.5", false},    {"offscreen", "1", true}, {"offscreen", "yes", false},
        {"mvd", "a.mvd", true},      {"mvd", "", false},       {"snapshots", "dir", true},
        {"colour", "red", false},
    };
    for (const Case &c : cases) {
        Options o;
        std::string error;
        EXPECT_EQ(setOption(o, c.name, c.value, error), c.ok) << c.name << " " << c.value;
        EXPECT_EQ(error.empty(), c.ok) << error;
    }
    // Default options pass, near alone is refused with the message below, near equal to far is
    // refused, and far above near passes.
    Options o;
    std::string error;
    EXPECT_TRUE(checkOptions(o, error));
    o.nearPlane = 1;
    EXPECT_FALSE(checkOptions(o, error));
    EXPECT_EQ(error, "--near and --far go together: give both or neither");
    o.farPlane = 1;
    EXPECT_FALSE(checkOptions(o, error));
    o.farPlane = 1.5;
    EXPECT_TRUE(checkOptions(o, error));
}

// Every option is set away from its default, the snapshot directory with a space. Each goes out
// through environmentOf and setenv and must come back equal, and reading removes every variable.
TEST(Options, TravelThroughTheEnvironmentWhichTheyLeave) {
    Options sent;
    sent.nearPlane = 0.25;
    sent.farPlane = 1000.5;
    sent.scan = ScanMethod::BlankFar;
    sent.every = 4;
    sent.offscreen = true;
    sent.snapshotDir = "/tmp/snaps dir";
    sent.frames = 12;
    sent.mvdPath = "/tmp/last.mvd";
    sent.statusFd = 9;
    for (const auto &[name, value] : environmentOf(sent))
        setenv(name.c_str(), value.c_str(), 1);
    std::vector<std::string> errors;
    const Options got = takeOptionsFromEnvironment(errors);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(got.nearPlane, sent.nearPlane);
    EXPECT_EQ(got.farPlane, sent.farPlane);
    EXPECT_EQ(got.scan, sent.scan);
    EXPECT_EQ(got.every, sent.every);
    EXPECT_EQ(got.offscreen, sent.offscreen);
    EXPECT_EQ(got.snapshotDir, sent.snapshotDir);
    EXPECT_EQ(got.frames, sent.frames);
    EXPECT_EQ(got.mvdPath, sent.mvdPath);
    EXPECT_EQ(got.statusFd, sent.statusFd);
    for (const char *v : {kEnvNear, kEnvFar, kEnvScan, kEnvEvery, kEnvOffscreen, kEnvSnapshots,
                          kEnvFrames, kEnvMvd, kEnvStatusFd})
        EXPECT_EQ(std::getenv(v), nullptr) << v;

    // A bad value is reported and leaves its option at the default; so does a lone plane.
    setenv(kEnvEvery, "0", 1);
    setenv(kEnvNear, "2", 1);
    // errors is still empty from the round trip, so its two entries are the bad every and the lone
    // near; the bad variable is removed all the same.
    const Options bad = takeOptionsFromEnvironment(errors);
    EXPECT_EQ(errors.size(), 2u);
    EXPECT_EQ(bad.every, 1);
    EXPECT_FALSE(bad.planesGiven());
    EXPECT_EQ(std::getenv(kEnvEvery), nullptr);
}

// Entries may be separated by spaces or colons. Any entry whose file name is libvxcapture.so goes,
// from whatever directory, and the rest are joined with colons, losing empty entries and
// surrounding blanks. libvxcapture.so.old is a different file name and stays.
TEST(Options, TheLibraryLeavesThePreloadListWithTheOtherEntries) {
    const std::string lib = "/opt/vx/lib/libvxcapture.so";
    struct Case {
        const char *list, *kept;
    };
    const Case cases[] = {
        {"/opt/vx/lib/libvxcapture.so", ""},
        {"libfoo.so /opt/vx/lib/libvxcapture.so", "libfoo.so"},
        {"libfoo.so:/opt/vx/lib/libvxcapture.so:/x/libbar.so", "libfoo.so:/x/libbar.so"},
        {"/elsewhere/libvxcapture.so libfoo.so", "libfoo.so"},
        {"  libfoo.so::libbar.so ", "libfoo.so:libbar.so"},
        {"libvxcapture.so.old", "libvxcapture.so.old"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(withoutPreload(c.list, lib), c.kept) << c.list;
}

// Each step fills one more field, and the line names the first stage not reached: not loaded, no
// glXSwapBuffers, never current. Only after that does it give counts. The third argument is the
// capture interval, where 2 adds the every 2nd swap clause; a count of 1 takes the singular.
TEST(Summary, SaysWhatWasCapturedOrWhyNothingWas) {
    StatusRecord r;
    EXPECT_EQ(summaryLine(r, "gears", 1, ""),
              "vxcapture: gears: the capture library was not loaded (a statically linked or "
              "set-user-ID program, or one that clears LD_PRELOAD); nothing captured");
    r.loaded = 1;
    EXPECT_EQ(summaryLine(r, "gears", 1, ""),
              "vxcapture: gears: never swapped buffers through glXSwapBuffers; nothing captured");
    r.glxSwaps = 3;
    EXPECT_EQ(summaryLine(r, "gears", 1, ""),
              "vxcapture: gears: swapped 3 times, never with the drawable current on its "
              "thread; nothing captured");
    r.note(kEventUsesEgl);
    EXPECT_NE(summaryLine(r, "gears", 1, "").find("draws with EGL"), std::string::npos);
    r.seen = 1;
    r.converted = 1;
    EXPECT_EQ(summaryLine(r, "gears", 1, ""),
              "vxcapture: gears: 1 frame seen, 1 converted, 0 dropped");
    r.seen = 60;
    r.converted = 20;
    r.dropped = 10;
    r.note(kEventMvdSaved);
    r.note(kEventFrameLimit);
    EXPECT_EQ(summaryLine(r, "gears", 2, "/tmp/g.mvd"),
              "vxcapture: gears: 60 frames seen, 20 converted, 10 dropped (every 2nd swap "
              "captured); program ended after the frames asked for; last frame saved in "
              "/tmp/g.mvd");
}

// One slot only. A post exchanges buffers, so the caller gets the slot's empty ones (a.width 0),
// and a full slot refuses and leaves the frame with its caller. take waits up to its timeout on an
// empty open slot. After close, a pending frame can still be taken, and only then does take report
// Closed.
TEST(Mailbox, OneSlotAFullSlotRefusesAndAClosedOneStillGivesItsFrame) {
    FrameMailbox box;
    RawFrame a = frameOf(1, 1, true), b = frameOf(2, 2, true), taken;
    EXPECT_TRUE(box.free());
    EXPECT_EQ(box.take(taken, std::chrono::milliseconds(1)), FrameMailbox::Taken::Timeout);
    ASSERT_TRUE(box.post(a));
    EXPECT_EQ(a.width, 0); // the caller got the slot's empty buffers back
    EXPECT_FALSE(box.free());
    EXPECT_FALSE(box.post(b));
    EXPECT_EQ(b.width, 2); // refused: the frame stays with the caller
    box.close();
    EXPECT_FALSE(box.post(b));
    ASSERT_EQ(box.take(taken, std::chrono::milliseconds(1)), FrameMailbox::Taken::Frame);
    EXPECT_EQ(taken.width, 1);
    EXPECT_EQ(box.take(taken, std::chrono::milliseconds(1)), FrameMailbox::Taken::Closed);
}

} // namespace
} // namespace vx::capture

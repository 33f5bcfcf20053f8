// Shared pieces of the emulator suites: the message log that every test installs (a modal box
// under a test X server would wait forever), an initialised-library fixture, scenes written
// through the public interface, and an independent model of the picture that the emulator
// should draw for the front store, to compare chosen pixels against.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "emulator/emulated_volume.h"
#include "emulator/presentation.h"
#include "emulator/window.h"
#include "vx.h"

namespace emutest {

// Every message box of the emulator, as "caption|text".
inline std::vector<std::string> &messages() {
    static std::vector<std::string> log;
    return log;
}

inline void logMessage(const char *caption, const char *text) {
    messages().push_back(std::string(caption) + "|" + text);
}

#if defined(_WIN32)
// Windows always has a screen: the second run of a suite asks for the offscreen emulator
// (VX_TEST_OFFSCREEN=1), once, before any case starts it.
inline const bool kOffscreenRun = [] {
    const char *o = std::getenv("VX_TEST_OFFSCREEN");
    const bool on = o && *o && *o != '0';
    vxEmuSetOffscreen(on ? 1 : 0);
    return on;
}();

inline bool haveDisplay() {
    return !kOffscreenRun;
}
#else
inline bool haveDisplay() {
    const char *d = std::getenv("DISPLAY");
    return d && *d;
}
#endif

inline constexpr double kPi = 3.14159265358979323846;

// An initialised library with the message log installed.
class Emulator : public ::testing::Test {
  protected:
    void SetUp() override {
        messages().clear();
        vxEmuSetMessageHandler(logMessage);
        ASSERT_EQ(vxInitialize(0), VX_OK);
        ASSERT_NE(vx::emu::activePlatform(), nullptr);
        ASSERT_EQ(vx::emu::activePlatform()->offscreen(), !haveDisplay());
        ASSERT_TRUE(vx::emu::activePlatform()->hasContext());
    }
    void TearDown() override {
        vxShutdown();
        vxEmuSetMessageHandler(nullptr);
    }
};

// A coloured block on one plane: rows y0..y1 and columns x0..x1 of the application's image.
struct Block {
    int plane;
    int x0, y0, x1, y1;
    unsigned r, g, b;
};

// Writes the blocks into the back store (through the sub-block render mode, one block a
// frame, swap-on-write off) and shows them with one swap.
inline void showBlocks(const std::vector<Block> &blocks) {
    ASSERT_EQ(vxSetFlag(VX_FLAG_SWAP_ON_WRITE, 0), VX_OK);
    ASSERT_EQ(vxSetDataFormat(VX_FORMAT_MVD32), VX_OK);
    for (const Block &k : blocks) {
        const int w = k.x1 - k.x0 + 1, h = k.y1 - k.y0 + 1;
        std::vector<std::uint32_t> words(std::size_t(w) * h, (k.r << 24) | (k.g << 16) | (k.b << 8));
        ASSERT_EQ(vxRender(VX_RENDER_SUB_BLOCK, k.x0, k.y0, k.plane, w, h, 1, words.data(), nullptr),
                  VX_OK);
    }
    ASSERT_EQ(vxSwapBuffers(), VX_OK);
}

// The test scene: planes of different colours, some covering part of the image.
inline std::vector<Block> testScene() {
    return {{0, 0, 0, 1023, 747, 200, 0, 0},
            {5, 0, 0, 511, 747, 0, 150, 0},
            {12, 0, 300, 1023, 747, 0, 0, 180},
            {19, 0, 0, 1023, 747, 60, 60, 60}};
}

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb &) const = default;
};

inline std::ostream &operator<<(std::ostream &os, const Rgb &c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// The emulator's last picture, rows top to bottom.
struct Picture {
    std::vector<std::uint8_t> rgb;
    int width = 0, height = 0;
    // Pixel x of row y counted from the bottom, as OpenGL counts.
    Rgb at(int x, int yFromBottom) const {
        const std::uint8_t *p = rgb.data() + (std::size_t(height - 1 - yFromBottom) * width + x) * 3;
        return {p[0], p[1], p[2]};
    }
};

inline Picture readPicture() {
    Picture pic;
    EXPECT_TRUE(vx::emu::readPicture(pic.rgb, pic.width, pic.height));
    return pic;
}

// A model of the picture for the current camera, projection, display mode and front store:
// each drawn plane is a square at its depth whose texture rows are the plane buffer's rows,
// added up and clamped. The volume is turned about its centre (0, 0, -1) by angleX about x,
// then angleY about y, then angleZ about z (in the volume's own axes); each pixel's ray is
// carried into the volume's axes and met with every square. Pixels too close to a square's
// edge or a texel border to be sure of are reported as unknown.
class PictureModel {
  public:
    PictureModel(int width, int height) : width_(width), height_(height) {}

    // False when the pixel cannot be predicted exactly.
    bool predict(int px, int py, Rgb &out) const {
        const vx::emu::Camera &c = vx::emu::camera();
        const vx::emu::EmulatedVolume &dev = vx::emu::volume();
        // The ray through the pixel's centre, in the camera's axes (which the world's are, but
        // for the eye's position).
        double origin[3], dir[3];
        if (c.perspective) {
            const double t = std::tan(15.0 * kPi / 180.0);
            const double aspect = double(width_) / height_;
            const double nx = (px + 0.5) / width_ * 2 - 1, ny = (py + 0.5) / height_ * 2 - 1;
            origin[0] = c.eyeX, origin[1] = c.eyeY, origin[2] = c.eyeZ;
            dir[0] = nx * aspect * t, dir[1] = ny * t, dir[2] = -1;
        } else {
            origin[0] = c.eyeX + px + 0.5, origin[1] = c.eyeY + py + 0.5, origin[2] = c.eyeZ;
            dir[0] = 0, dir[1] = 0, dir[2] = -1;
        }
        // Into the volume's axes: about the centre, undo the turn about x, then y, then z.
        origin[2] += 1;
        for (const auto &[axis, degrees] : {std::pair{0, c.angleX}, std::pair{1, c.angleY},
                                            std::pair{2, c.angleZ}}) {
            rotate(origin, axis, -degrees);
            rotate(dir, axis, -degrees);
        }
        origin[2] -= 1;

        int sum[3] = {0, 0, 0};
        for (int i = 0; i < 20; ++i) {
            bool drawn = false;
            float z = -0.1f * float(i);
            switch (dev.displayMode()) {
            case VX_EMU_DISPLAY_NORMAL: drawn = true; break;
            case VX_EMU_DISPLAY_FLAT: drawn = true, z = 0; break;
            case VX_EMU_DISPLAY_INDIVIDUAL: drawn = dev.planeChosen(i); break;
            default: break;
            }
            if (!drawn) continue;
            if (std::fabs(dir[2]) < 1e-6) return false; // the ray runs along the square
            const double along = (z - origin[2]) / dir[2];
            if (along <= 0) continue;
            const double x = origin[0] + along * dir[0], y = origin[1] + along * dir[1];
            // Inside the square, and clear of its edges.
            const double edge = c.perspective ? 0.01 : 0.001;
            if (std::fabs(std::fabs(x) - 1) < edge || std::fabs(std::fabs(y) - 1) < edge) return false;
            if (std::fabs(x) > 1 || std::fabs(y) > 1) continue;
            // The texel, which must be the same just either side of the sampling point.
            const double s = (x + 1) / 2 * 1024, t = (1 - y) / 2 * 1024;
            const Rgb a = texel(i, s - 0.02, t - 0.02), b = texel(i, s + 0.02, t + 0.02);
            const Rgb a2 = texel(i, s - 0.02, t + 0.02), b2 = texel(i, s + 0.02, t - 0.02);
            if (!(a == b) || !(a == a2) || !(a == b2)) return false;
            sum[0] += a.r, sum[1] += a.g, sum[2] += a.b;
        }
        out = {std::min(sum[0], 255), std::min(sum[1], 255), std::min(sum[2], 255)};
        return true;
    }

  private:
    // Turns v by `degrees` about the axis (0 x, 1 y, 2 z), counter-clockwise seen from its tip.
    static void rotate(double v[3], int axis, double degrees) {
        const double r = degrees * kPi / 180.0, cs = std::cos(r), sn = std::sin(r);
        const int a = (axis + 1) % 3, b = (axis + 2) % 3;
        const double va = v[a], vb = v[b];
        v[a] = cs * va - sn * vb;
        v[b] = sn * va + cs * vb;
    }

    static Rgb texel(int plane, double s, double t) {
        const int col = int(std::floor(s)), row = int(std::floor(t));
        if (col < 0 || col > 1023 || row < 0 || row >= 768) return {};
        const std::uint8_t *b = vx::emu::volume().planeBuffer(0, plane);
        if (!b) return {};
        const std::uint8_t *p = b + std::size_t(row) * 3072 + std::size_t(col) * 3;
        return {p[0], p[1], p[2]};
    }

    int width_, height_;
};

// Compares the picture with the model on a grid of pixels; returns how many were compared.
inline int expectPictureMatchesModel(const Picture &pic, int step = 23) {
    PictureModel model(pic.width, pic.height);
    int compared = 0, wrong = 0;
    for (int y = 1; y < pic.height; y += step)
        for (int x = 2; x < pic.width; x += step) {
            Rgb want;
            if (!model.predict(x, y, want)) continue;
            ++compared;
            if (!(pic.at(x, y) == want) && ++wrong <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << pic.at(x, y) << " instead of "
                              << want;
        }
    return compared;
}

// The window position of a point of the volume for the current camera (no rotation,
// perspective), or false when the point is behind the eye.
inline bool project(double x, double y, double z, int width, int height, double &px, double &py) {
    const vx::emu::Camera &c = vx::emu::camera();
    const double depth = double(c.eyeZ) - z;
    if (depth <= 0) return false;
    const double f = 1.0 / std::tan(15.0 * kPi / 180.0);
    const double aspect = double(width) / height;
    px = (f / aspect * x / depth + 1) / 2 * width;
    py = (f * (y - 0.25) / depth + 1) / 2 * height;
    return true;
}

} // namespace emutest

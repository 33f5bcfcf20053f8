// The device's store kernels against the straightforward store, bit for bit, on random frames
// in every region mode and reading; sequences of writes, swaps, clears, region and option
// changes against a straightforward model of the whole device; and the row bookkeeping that
// the redraw relies on: rows outside a plane's coloured rows are black, and every row that
// changed is reported. The kernels run at every level this processor has.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "emulator/emulated_volume.h"
#include "emulator/row_composer.h"
#include "emulator/store_reference.h"
#include "vx.h"

namespace {

using vx::emu::EmulatedVolume;
using vx::emu::RowRange;

constexpr int W = 1024, H = 748, PLANES = 20;
constexpr std::size_t kBufferBytes = std::size_t(W) * H * 3 + W * 20 * 4;
constexpr std::size_t kCompared = std::size_t(W) * 768 * 3; // the rows a buffer ever holds

struct Case {
    const char *name;
    int op;
    int x0, y0, z0, x1, y1, z1;
    bool imageOffset, antiAliasing;
    // How the random words look: plane words with any Z (planes 20 to 31 included), or with
    // a colour in few of them.
    bool sparse;
    bool wholeBlockRows = false; // a chunk of a whole block: no row limit through the views
};

std::ostream &operator<<(std::ostream &os, const Case &c) { return os << c.name; }

// The levels of the device's row kernels that this processor runs (AVX2 first, if it has it);
// a level is in use while its RowLevel lives.
std::vector<bool> rowLevels() {
    vx::emu::useAvx2RowKernels(true);
    if (vx::emu::avx2RowKernelsInUse()) return {true, false};
    return {false};
}

struct RowLevel {
    explicit RowLevel(bool avx2) { vx::emu::useAvx2RowKernels(avx2); }
    ~RowLevel() { vx::emu::useAvx2RowKernels(true); }
    static const char *name(bool avx2) { return avx2 ? "AVX2" : "SSE2"; }
};

std::size_t wordCount(const Case &c) {
    switch (c.op) {
    case VX_DEVOP_FULL_PLANE: return std::size_t(W) * H;
    case VX_DEVOP_FULL_BLOCK: return std::size_t(W) * H * PLANES;
    case VX_DEVOP_SUB_PLANE: return std::size_t(c.x1 - c.x0 + 1) * (c.y1 - c.y0 + 1);
    default: return std::size_t(c.x1 - c.x0 + 1) * (c.y1 - c.y0 + 1) * (c.z1 - c.z0 + 1);
    }
}

std::vector<std::uint32_t> randomWords(std::size_t n, bool sparse, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint32_t> words(n);
    for (auto &w : words) {
        w = rng();
        if (sparse && (rng() % 16) != 0) w &= 0x3FF; // black, any Z
    }
    return words;
}

// The plane buffers of a reference copy of the back store, filled like the device's.
struct ReferenceStore {
    std::vector<std::vector<std::uint8_t>> planes;
    std::uint8_t *ptrs[PLANES];
    std::uint8_t *views[PLANES];
    ReferenceStore() : planes(PLANES, std::vector<std::uint8_t>(kBufferBytes)) {
        for (int i = 0; i < PLANES; ++i) {
            ptrs[i] = planes[i].data();
            views[i] = ptrs[i] + std::size_t(20 - i) * 3072;
        }
    }
};

class StoreKernels : public ::testing::TestWithParam<Case> {};

void storeThreeFrames(const Case &c);

// Three frames in a row against the straightforward store: the first over a store that holds
// colour everywhere (a random full block), the second over that store just cleared, the
// third over the second.
TEST_P(StoreKernels, StoreExactlyWhatTheStraightforwardStoreStores) {
    for (bool avx2 : rowLevels()) {
        SCOPED_TRACE(RowLevel::name(avx2));
        RowLevel level(avx2);
        storeThreeFrames(GetParam());
    }
}

void storeThreeFrames(const Case &c) {
    EmulatedVolume dev;
    dev.create();
    dev.setSwapOnWrite(0);
    dev.setImageOffset(c.imageOffset);
    dev.setAntiAliasing(c.antiAliasing);
    dev.setWholeBlockRows(c.wholeBlockRows);
    ReferenceStore ref;
    std::uint8_t *const *refDest = c.imageOffset ? ref.views : ref.ptrs;
    {
        dev.execute(VX_DEVOP_FULL_BLOCK, 0, 0, 0, 0, 0, 0);
        const auto block = randomWords(std::size_t(W) * H * PLANES, false, 5);
        dev.write(block.data());
        vx::emu::reference::Region fill;
        fill.mode = 4;
        vx::emu::reference::store(refDest, fill, block.data());
    }
    dev.execute(c.op, c.x0, c.y0, c.z0, c.x1, c.y1, c.z1);
    vx::emu::reference::Region region{dev.regionMode(), c.x0, c.y0, c.z0, c.x1, c.y1, c.z1,
                                      c.imageOffset, c.antiAliasing, c.wholeBlockRows};
    for (unsigned frame = 0; frame < 3; ++frame) {
        if (frame == 1) {
            dev.clearBack();
            for (auto &plane : ref.planes) std::fill(plane.begin(), plane.begin() + W * H * 3, 0);
        }
        const auto words = randomWords(wordCount(c), c.sparse, 100 + frame);
        dev.write(words.data());
        vx::emu::reference::store(refDest, region, words.data());
        for (int i = 0; i < PLANES; ++i)
            ASSERT_EQ(std::memcmp(dev.planeBuffer(1, i), ref.planes[i].data(), kCompared), 0)
                << "plane " << i << " after frame " << frame;
    }
    dev.destroy();
}

INSTANTIATE_TEST_SUITE_P(
    Modes, StoreKernels,
    ::testing::Values(
        Case{"FullPlaneAntiAliased", VX_DEVOP_FULL_PLANE, 0, 0, 0, 0, 0, 0, false, true, false},
        Case{"FullPlaneAntiAliasedOffset", VX_DEVOP_FULL_PLANE, 0, 0, 0, 0, 0, 0, true, true, false},
        Case{"FullPlaneAntiAliasedSparse", VX_DEVOP_FULL_PLANE, 0, 0, 0, 0, 0, 0, true, true, true},
        Case{"FullPlanePlain", VX_DEVOP_FULL_PLANE, 0, 0, 0, 0, 0, 0, false, false, false},
        Case{"FullPlanePlainOffset", VX_DEVOP_FULL_PLANE, 0, 0, 0, 0, 0, 0, true, false, false},
        Case{"SubPlaneAntiAliased", VX_DEVOP_SUB_PLANE, 17, 30, 0, 900, 700, 0, true, true, false},
        Case{"SubPlanePlain", VX_DEVOP_SUB_PLANE, 0, 0, 0, 1023, 747, 0, false, false, false},
        Case{"SubPlaneClipped", VX_DEVOP_SUB_PLANE, -5, -3, 0, 1030, 750, 0, true, false, false},
        Case{"FullBlock", VX_DEVOP_FULL_BLOCK, 0, 0, 0, 0, 0, 0, false, true, false},
        Case{"FullBlockOffset", VX_DEVOP_FULL_BLOCK, 0, 0, 0, 0, 0, 0, true, true, true},
        Case{"SubBlockOffsetPastRow728", VX_DEVOP_SUB_BLOCK, 3, 650, 2, 500, 747, 6, true, true,
             false},
        Case{"WholeBlockChunkOffset", VX_DEVOP_SUB_BLOCK, 0, 0, 5, 1023, 747, 7, true, true, false,
             true},
        Case{"SubBlockClipped", VX_DEVOP_SUB_BLOCK, 1000, 740, 17, 1040, 760, 24, false, true,
             false}),
    [](const auto &info) { return std::string(info.param.name); });

// The device as it is defined, step by step: two stores of plain buffers exchanged by a swap,
// words stored by the straightforward store, a clear that zeroes rows 0 to 747 of every
// plane of the back store at once.
struct ModelDevice {
    ReferenceStore stores[2];
    int front = 0;
    vx::emu::reference::Region region{0, 0, 0, 0, 0, 0, 0, true, true};
    int swapOnWrite = 1, clearOnSwap = 1;

    ReferenceStore &back() { return stores[front ^ 1]; }
    void swap() { front ^= 1; }
    void clearBack() {
        for (auto &plane : back().planes) std::fill(plane.begin(), plane.begin() + W * H * 3, 0);
    }
    void execute(int op, int a1, int a2, int a3, int a4, int a5, int a6) {
        vx::emu::reference::Region &g = region;
        switch (op) {
        case VX_DEVOP_SUB_PLANE: g.x0 = a1, g.y0 = a2, g.x1 = a4, g.y1 = a5, g.mode = 1; break;
        case VX_DEVOP_FULL_PLANE: g.mode = 2; break;
        case VX_DEVOP_SUB_BLOCK:
            g.x0 = a1, g.y0 = a2, g.z0 = a3, g.x1 = a4, g.y1 = a5, g.z1 = a6, g.mode = 3;
            break;
        case VX_DEVOP_FULL_BLOCK: g.mode = 4; break;
        case VX_DEVOP_SWAP:
            swap();
            if (clearOnSwap) clearBack();
            break;
        case VX_DEVOP_CLEAR_ON_SWAP: clearOnSwap = a1; break;
        case VX_DEVOP_SWAP_ON_WRITE: swapOnWrite = a1; break;
        default: break;
        }
    }
    void write(const std::uint32_t *words) {
        vx::emu::reference::store(region.imageOffset ? back().views : back().ptrs, region, words);
        if (swapOnWrite) {
            swap();
            if (clearOnSwap) clearBack();
        }
    }
};

// Words a write of the model's region consumes (at least one).
std::size_t regionWords(const vx::emu::reference::Region &g) {
    const long long w = (long long)g.x1 - g.x0 + 1, h = (long long)g.y1 - g.y0 + 1,
                    d = (long long)g.z1 - g.z0 + 1;
    switch (g.mode) {
    case 2: return std::size_t(W) * H;
    case 4: return std::size_t(W) * H * PLANES;
    case 1: return std::size_t(std::max(1LL, w * h));
    case 3: return std::size_t(std::max(1LL, w * h * d));
    default: return 1;
    }
}

// Plane words of the kinds that reach the device.
enum class Frame {
    Dense, // random words, planes 20 to 31 included
    Band,  // a band of rows on a few planes, black words elsewhere
    Ramp,  // random colours, the depth rising from the left edge to the right
    Black, // black words naming any plane
};

// A plane word with colour bits from `w` and packed Z z.
std::uint32_t withZ(std::uint32_t w, unsigned z) {
    return (w & 0xFFFFF800u) | ((z >> 8) << 8) | (z & 0xFF);
}

std::vector<std::uint32_t> frameWords(std::size_t n, Frame frame, std::mt19937 &rng) {
    std::vector<std::uint32_t> words(n);
    const std::size_t bandLo = rng() % n, bandHi = bandLo + rng() % (n - bandLo + 1);
    const unsigned plane0 = rng() % 20, planes = 1 + rng() % 4;
    const std::uint32_t blackWord = rng() % 2 ? 0x3FFu & (rng() % 640) : 0x3FFu; // 0x3FF: plane 31
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t w = rng();
        switch (frame) {
        case Frame::Dense: words[i] = w; break;
        case Frame::Band:
            words[i] = i < bandLo || i >= bandHi
                           ? blackWord
                           : withZ(w, ((plane0 + w % planes) % 20) * 32 + (w >> 5) % 32);
            break;
        case Frame::Ramp: words[i] = withZ(w, unsigned(i % W) * 639 / (W - 1)); break;
        case Frame::Black: words[i] = w & 0x3FF; break;
        }
    }
    return words;
}

// Drives a device and the model side by side through named steps. After every step both
// stores must hold the same bytes: the front store's bytes are read directly (the picture is
// drawn from them), the back store's only at "read" steps and through planeBuffer, as
// vxEmuReadPlane reads them; reading zeroes the rows that a clear left to later, so the
// other steps meet such rows.
class SideBySide {
  public:
    explicit SideBySide(unsigned seed) : rng_(seed) {
        dev_.create();
        for (int s = 0; s < 2; ++s)
            for (int i = 0; i < PLANES; ++i) buffers_[s][i] = dev_.planeBuffer(s, i);
    }
    ~SideBySide() { dev_.destroy(); }

    // Steps: "plane", "sub-plane", "block", "sub-block" (region operations, random bounds
    // for the sub regions), "dense", "band", "ramp", "black" (a frame of that kind for the
    // region), "write" (a frame of any kind), "swap" (the operation), "clear",
    // "offset", "aa", "whole-rows" (switch the option), "swap-on-write", "clear-on-swap" (flip
    // the flag), "nop", "read".
    testing::AssertionResult step(const std::string &name) {
        done_ += " " + name;
        const int a1 = int(rng_() % 1100) - 30, a2 = int(rng_() % 800) - 20,
                  a3 = int(rng_() % 24) - 2;
        int a4 = a1 + int(rng_() % 300) - 5, a5 = a2 + int(rng_() % 200) - 5,
            a6 = a3 + int(rng_() % 6) - 1;
        if (rng_() % 2) a4 = a1 + 600, a5 = a2 + 500;
        if (name == "plane") both(VX_DEVOP_FULL_PLANE, 0, 0, 0, 0, 0, 0);
        else if (name == "sub-plane") both(VX_DEVOP_SUB_PLANE, a1, a2, 0, a4, a5, 0);
        else if (name == "block") both(VX_DEVOP_FULL_BLOCK, 0, 0, 0, 0, 0, 0);
        else if (name == "sub-block") both(VX_DEVOP_SUB_BLOCK, a1, a2, a3, a4, a5, a6);
        else if (name == "swap") both(VX_DEVOP_SWAP, 0, 0, 0, 0, 0, 0);
        else if (name == "swap-on-write") both(VX_DEVOP_SWAP_ON_WRITE, !model_.swapOnWrite, 0, 0, 0, 0, 0);
        else if (name == "clear-on-swap") both(VX_DEVOP_CLEAR_ON_SWAP, !model_.clearOnSwap, 0, 0, 0, 0, 0);
        else if (name == "nop") both(VX_DEVOP_NOP, a1, a2, a3, a4, a5, a6);
        else if (name == "clear") {
            dev_.clearBack();
            model_.clearBack();
        } else if (name == "offset") {
            model_.region.imageOffset = !model_.region.imageOffset;
            dev_.setImageOffset(model_.region.imageOffset);
        } else if (name == "aa") {
            model_.region.antiAliasing = !model_.region.antiAliasing;
            dev_.setAntiAliasing(model_.region.antiAliasing);
        } else if (name == "whole-rows") {
            model_.region.wholeBlockRows = !model_.region.wholeBlockRows;
            dev_.setWholeBlockRows(model_.region.wholeBlockRows);
        } else if (const auto kind = frameKind(name)) {
            const auto words = frameWords(regionWords(model_.region), *kind, rng_);
            dev_.write(words.data());
            model_.write(words.data());
        } else if (name != "read") {
            return testing::AssertionFailure() << "unknown step " << name;
        }
        for (int i = 0; i < PLANES; ++i)
            if (std::memcmp(buffers_[model_.front][i], model_.stores[model_.front].ptrs[i],
                            kCompared) != 0)
                return testing::AssertionFailure() << "front plane " << i << " after" << done_;
        if (name == "read")
            for (int i = 0; i < PLANES; ++i) {
                const std::uint8_t *back = dev_.planeBuffer(1, i);
                if (back != buffers_[model_.front ^ 1][i] ||
                    std::memcmp(back, model_.back().ptrs[i], kCompared) != 0)
                    return testing::AssertionFailure() << "back plane " << i << " after" << done_;
            }
        return testing::AssertionSuccess();
    }

    std::mt19937 &rng() { return rng_; }

  private:
    std::optional<Frame> frameKind(const std::string &name) {
        if (name == "write") return Frame(rng_() % 4);
        if (name == "dense") return Frame::Dense;
        if (name == "band") return Frame::Band;
        if (name == "ramp") return Frame::Ramp;
        if (name == "black") return Frame::Black;
        return std::nullopt;
    }

    void both(int op, int a1, int a2, int a3, int a4, int a5, int a6) {
        dev_.execute(op, a1, a2, a3, a4, a5, a6);
        model_.execute(op, a1, a2, a3, a4, a5, a6);
    }

    std::mt19937 rng_;
    EmulatedVolume dev_;
    ModelDevice model_;
    // Model store s is the device's front store while model_.front == s.
    const std::uint8_t *buffers_[2][PLANES];
    std::string done_;
};

testing::AssertionResult runSteps(SideBySide &run, const std::string &script) {
    std::istringstream steps(script);
    for (std::string name; steps >> name;)
        if (auto r = run.step(name); !r) return r;
    return testing::AssertionSuccess();
}

// At each level of the row kernels (AVX2, SSE2).
class DeviceSequences : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        vx::emu::useAvx2RowKernels(GetParam());
        if (vx::emu::avx2RowKernelsInUse() != GetParam()) GTEST_SKIP() << "no AVX2 here";
    }
    void TearDown() override { vx::emu::useAvx2RowKernels(true); }
};

// Where a clear's rows meet the next step. The device starts with image offset,
// anti-aliasing, swap-on-write and clear-on-swap on; the second frame's swap clears the store
// that holds the first frame.
TEST_P(DeviceSequences, ScriptedStepsHoldWhatTheStraightforwardDeviceHolds) {
    const char *scripts[] = {
        // A frame over the cleared rows of the frame before the last, then one that is shown.
        "plane dense dense ramp read swap read",
        "plane ramp band band read swap read",
        // The cleared rows meet a swap, a second clear, a partial write.
        "plane dense dense swap read",
        "plane dense band clear clear black read",
        "plane dense dense sub-plane dense read swap read",
        "plane dense dense sub-block dense swap read",
        // Cleared rows written without the offset, the next frame through the views, which
        // do not reach the rows above their first rows.
        "offset plane dense dense offset ramp read",
        "offset plane dense dense offset band swap",
        "plane dense dense offset dense offset black swap read",
        // Frames accumulating over colour, over cleared rows and over black rows.
        "swap-on-write plane dense band clear ramp aa band read swap read",
        "swap-on-write sub-block dense plane dense clear band read",
        "clear-on-swap plane dense band ramp read swap read",
        "plane dense dense aa ramp band aa dense read",
        "block dense dense plane dense read",
        "plane dense dense whole-rows sub-block dense read swap read",
    };
    for (const char *script : scripts) {
        SideBySide run(1);
        ASSERT_TRUE(runSteps(run, script));
    }
}

TEST_P(DeviceSequences, RandomStepsHoldWhatTheStraightforwardDeviceHolds) {
    // Mostly full-plane frames, clears, swaps and switches between them (full blocks, 61 MB
    // of words each, only in the scripts).
    const char *kinds[] = {"plane", "plane", "plane", "sub-plane", "sub-block",
                           "write", "write", "write", "write", "write", "write",
                           "swap",  "swap",  "clear", "clear", "offset", "offset",
                           "aa",    "whole-rows", "swap-on-write", "clear-on-swap", "nop",
                           "read",  "read"};
    for (unsigned seed : {1u, 2u}) {
        SideBySide run(seed);
        std::string script;
        for (int i = 0; i < 60; ++i) script += std::string(kinds[run.rng()() % std::size(kinds)]) + " ";
        ASSERT_TRUE(runSteps(run, script + "read")) << "seed " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(RowKernels, DeviceSequences, ::testing::Values(true, false),
                         [](const auto &info) { return RowLevel::name(info.param); });

// Rows outside colouredRows are black; rows that differ from the previous content are inside
// changedRows. Checked after writes, clears and swaps of random sparse frames.
TEST(RowBookkeeping, CoversEveryColouredAndEveryChangedRow) {
    EmulatedVolume dev;
    dev.create();
    dev.setSwapOnWrite(0);
    // The content of every buffer before a step, by buffer: a swap moves them between stores.
    std::map<const std::uint8_t *, std::vector<std::uint8_t>> before;
    auto snapshot = [&] {
        for (int s = 0; s < 2; ++s)
            for (int i = 0; i < PLANES; ++i) {
                const std::uint8_t *b = dev.planeBuffer(s, i);
                before[b].assign(b, b + kCompared);
            }
    };
    auto check = [&](const char *step) {
        for (int s = 0; s < 2; ++s)
            for (int i = 0; i < PLANES; ++i) {
                const std::uint8_t *b = dev.planeBuffer(s, i);
                const RowRange coloured = dev.colouredRows(s, i), changed = dev.changedRows(s, i);
                for (int row = 0; row < 768; ++row) {
                    const std::uint8_t *r = b + std::size_t(row) * 3072;
                    const bool black =
                        std::all_of(r, r + 3072, [](std::uint8_t v) { return v == 0; });
                    if (!black) {
                        ASSERT_TRUE(coloured.contains(row))
                            << step << " store " << s << " plane " << i << " row " << row;
                    }
                    const bool same =
                        std::memcmp(r, before[b].data() + std::size_t(row) * 3072, 3072) == 0;
                    if (!same) {
                        ASSERT_TRUE(changed.contains(row))
                            << step << " store " << s << " plane " << i << " row " << row;
                    }
                }
            }
    };
    std::mt19937 rng(3);
    for (int round = 0; round < 6; ++round) {
        snapshot();
        for (int s = 0; s < 2; ++s)
            for (int i = 0; i < PLANES; ++i) dev.clearChangedRows(s, i);
        dev.setImageOffset(round % 2 == 0);
        dev.setAntiAliasing(round % 3 != 1);
        // A band of colour on a few planes, the rest black words.
        const int y0 = int(rng() % 600), y1 = y0 + int(rng() % 140);
        std::vector<std::uint32_t> frame(std::size_t(W) * H, 0);
        for (int y = y0; y <= y1; ++y)
            for (int x = 0; x < W; x += 1 + int(rng() % 5)) frame[std::size_t(y) * W + x] = rng();
        if (round == 4) {
            dev.execute(VX_DEVOP_SUB_BLOCK, 10, y0, 3, 300, y1, 8);
        } else {
            dev.execute(VX_DEVOP_FULL_PLANE, 0, 0, 0, 0, 0, 0);
        }
        dev.write(frame.data());
        check("write");
        snapshot();
        if (round % 2) dev.execute(VX_DEVOP_SWAP, 0, 0, 0, 0, 0, 0); // swaps and clears
        else dev.clearBack();
        check("swap or clear");
    }
    dev.destroy();
}

TEST(RowBookkeeping, BlackFramesOnABlackStoreLeaveNoColouredRows) {
    EmulatedVolume dev;
    dev.create();
    dev.setSwapOnWrite(0);
    dev.execute(VX_DEVOP_FULL_PLANE, 0, 0, 0, 0, 0, 0);
    std::vector<std::uint32_t> frame(std::size_t(W) * H, 0x3FFu & (7 * 32 + 3)); // plane 7
    frame[100 * W + 5] = 0xFF000000u | (9 * 32); // one red pixel on plane 9, row 100
    dev.write(frame.data());
    for (int i = 0; i < PLANES; ++i) {
        const RowRange c = dev.colouredRows(1, i);
        if (i == 9) EXPECT_EQ(c, (RowRange{120 - 9, 121 - 9})) << "row 100 through the view";
        else EXPECT_TRUE(c.empty()) << "plane " << i;
    }
    dev.destroy();
}

} // namespace

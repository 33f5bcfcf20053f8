/*
 * Exercises the emulated volume device directly: the region mode and flags that execute sets, and
 * how write turns words into colour in the 20 plane buffers of a store. It covers anti-aliased
 * splitting between a plane and the next, plain plane selection, blue masking, the image offset
 * and clipping, then the swap, clear and destroy paths and a failed allocation. The Device fixture
 * turns the image offset off and reads raw buffer rows. Writes land in store 1, which becomes
 * store 0 after a swap. Most tests turn swap-on-write off, because a write with it on also swaps
 * the stores.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "emulator/emulated_volume.h"
#include "vx.h"

namespace {

using vx::emu::EmulatedVolume;

// ROW is the byte length of one buffer row, 1024 pixels of 3 bytes each; a buffer holds 768 rows
// (see storeIsBlack), 20 more than the H rows of a frame.
constexpr int W = 1024, H = 748, ROW = 3072;

// A plane word from its parts: plane index and fraction packed into byte 0 and byte 1.
std::uint32_t planeWord(unsigned r, unsigned g, unsigned b, unsigned plane, unsigned fraction) {
    // z holds the plane in its upper five bits and the fraction in its lower five; its top two
    // bits go into the low bits of the blue byte. Example: plane 10, fraction 31 gives z = 351, so
    // byte 1 is blue | 1 and byte 0 is 0x5F.
    const unsigned z = plane * 32 + fraction;
    return (r << 24) | (g << 16) | ((b | (z >> 8)) << 8) | (z & 0xFF);
}

std::uint32_t bytesWord(unsigned b3, unsigned b2, unsigned b1, unsigned b0) {
    return (b3 << 24) | (b2 << 16) | (b1 << 8) | b0;
}

class Device : public ::testing::Test {
  protected:
    void SetUp() override {
        dev.create();
        dev.setImageOffset(false); // most cases read the plain buffer rows
    }
    void TearDown() override { dev.destroy(); }

    // The pixel at buffer row `row` (not through the view), column x, of a plane.
    std::vector<int> px(int store, int plane, int row, int x) const {
        // b[0] to b[2] hold red, green and blue in the order of the word's bytes 3, 2 and 1, as
        // the expectations below show.
        const std::uint8_t *b = dev.planeBuffer(store, plane) + row * ROW + x * 3;
        return {b[0], b[1], b[2]};
    }
    bool storeIsBlack(int store) const {
        for (int p = 0; p < 20; ++p) {
            const std::uint8_t *b = dev.planeBuffer(store, p);
            // W * 768 * 3 spans every row a buffer holds, the 748 frame rows and the 20 rows the
            // image offset adds, so colour shifted by a view is found too.
            for (int i = 0; i < W * 768 * 3; ++i)
                if (b[i]) return false;
        }
        return true;
    }
    // Forwards to execute with zero defaults, so operations that ignore the bounds can be named
    // alone.
    void region(int op, int x0 = 0, int y0 = 0, int z0 = 0, int x1 = 0, int y1 = 0, int z1 = 0) {
        dev.execute(op, x0, y0, z0, x1, y1, z1);
    }

    EmulatedVolume dev;
};

TEST_F(Device, CreateSetsTheDefaults) {
    EmulatedVolume fresh;
    EXPECT_EQ(fresh.displayMode(), VX_EMU_DISPLAY_NONE);
    EXPECT_FALSE(fresh.hasStores());
    fresh.create();
    EXPECT_TRUE(fresh.imageOffset());
    EXPECT_TRUE(fresh.antiAliasing());
    EXPECT_TRUE(fresh.boundingBox());
    // Both flags start at 1, so an unconfigured write also swaps the stores.
    EXPECT_EQ(fresh.swapOnWrite(), 1);
    EXPECT_EQ(fresh.clearOnSwap(), 1);
    EXPECT_EQ(fresh.regionMode(), 0);
    EXPECT_EQ(fresh.displayMode(), VX_EMU_DISPLAY_NORMAL);
    for (int p = 0; p < 20; ++p) EXPECT_FALSE(fresh.planeChosen(p));
    fresh.destroy();
    EXPECT_FALSE(fresh.hasStores());
}

TEST_F(Device, OperationsSetRegionAndFlags) {
    const struct {
        int op, mode;
    } cases[] = {{VX_DEVOP_SUB_PLANE, 1}, {VX_DEVOP_FULL_PLANE, 2}, {VX_DEVOP_SUB_BLOCK, 3},
                 {VX_DEVOP_FULL_BLOCK, 4}, {VX_DEVOP_NOP, 4}, {99, 4}};
    // NOP and the unknown op 99 leave the mode at 4, the value the full block before them set, so
    // neither resets the region mode.
    for (const auto &c : cases) {
        region(c.op, 1, 2, 3, 4, 5, 6);
        EXPECT_EQ(dev.regionMode(), c.mode) << c.op;
    }
    region(VX_DEVOP_CLEAR_ON_SWAP, 0);
    EXPECT_EQ(dev.clearOnSwap(), 0);
    // The flag keeps the value given, 5 here, not just 0 or 1.
    region(VX_DEVOP_SWAP_ON_WRITE, 5);
    EXPECT_EQ(dev.swapOnWrite(), 5);
}

struct AaCase {
    std::uint32_t word;
    // Expected colour in each plane at the word's position; planes not listed stay black.
    std::vector<std::pair<int, std::vector<int>>> planes;
};

class AntiAliased : public Device, public ::testing::WithParamInterface<AaCase> {};

TEST_P(AntiAliased, FullPlaneWordSplitsBetweenItsPlaneAndTheNext) {
    dev.setSwapOnWrite(0);
    // Fill every plane at the position first (a sub block one pixel wide through all 20
    // planes), to see which ones a word overwrites.
    region(VX_DEVOP_SUB_BLOCK, 7, 5, 0, 7, 5, 19);
    // One word for each of the 20 planes of the one-pixel column. Their byte 0 is 0, yet every
    // plane is expected grey, so the block mode takes the plane from the word's position, not from
    // its Z.
    const std::vector<std::uint32_t> grey(20, bytesWord(0x77, 0x77, 0x77, 0));
    dev.write(grey.data());
    region(VX_DEVOP_FULL_PLANE);
    std::vector<std::uint32_t> frame(W * H, 0);
    // Row 5, column 7: the position the grey column was written to.
    frame[5 * W + 7] = GetParam().word;
    dev.write(frame.data());
    for (int p = 0; p < 20; ++p) {
        std::vector<int> want = {0x77, 0x77, 0x77};
        for (const auto &[plane, colour] : GetParam().planes)
            if (plane == p) want = colour;
        // The zero words of the rest of the frame write black into planes 0 and 1 elsewhere.
        EXPECT_EQ(px(1, p, 5, 7), want) << "plane " << p;
    }
}

// The next plane gets about fraction/32 of the colour and the word's own plane gets the rest.
// Fraction 16 halves 200,100,48 into 100,50,24 for both planes, and fraction 31 turns 248 into 8
// and 240. Fraction 0 keeps all of it in the plane but still writes black into the next one. Plane
// 19 has no next plane.
INSTANTIATE_TEST_SUITE_P(
    Words, AntiAliased,
    ::testing::Values(
        AaCase{planeWord(200, 100, 48, 7, 0), {{7, {200, 100, 48}}, {8, {0, 0, 0}}}},
        AaCase{planeWord(200, 100, 48, 3, 16), {{3, {100, 50, 24}}, {4, {100, 50, 24}}}},
        AaCase{planeWord(248, 248, 248, 10, 31), {{10, {8, 8, 8}}, {11, {240, 240, 240}}}},
        AaCase{planeWord(200, 100, 48, 19, 16), {{19, {100, 50, 24}}}},
        // The low bits of blue are Z bits, never colour.
        AaCase{bytesWord(0, 0, 0xF9, 0x40), {{10, {0, 0, 0xF8}}, {11, {0, 0, 0}}}},
        // Planes 20 to 31 do not exist: such a word is dropped.
        AaCase{planeWord(200, 100, 48, 20, 0), {}},
        AaCase{planeWord(200, 100, 48, 31, 31), {}}));

TEST_F(Device, AntiAliasedBlueIsMaskedInBothPlaneModes) {
    dev.setSwapOnWrite(0);
    region(VX_DEVOP_SUB_PLANE, 2, 3, 0, 2, 3, 0);
    // Blue 0xFC with byte 0 = 64 names plane 2, fraction 0. Only the two lowest blue bits belong
    // to Z, yet bit 2 is dropped too, so sub plane mode masks three bits as well.
    const std::uint32_t w = bytesWord(9, 10, 0xF8 | 4 | 0, 2 << 5); // plane 2, fraction 0
    dev.write(&w);
    EXPECT_EQ(px(1, 2, 3, 2), (std::vector<int>{9, 10, 0xF8}));
}

TEST_F(Device, PlainReadingUsesTheLowFiveBitsAsPlaneAndMasksBlueOnlyInFullPlane) {
    dev.setAntiAliasing(false);
    dev.setSwapOnWrite(0);
    region(VX_DEVOP_FULL_PLANE);
    // With anti-aliasing off, the plane is the low five bits of byte 0. Every other word names
    // plane 25, so those positions stay black, and plane 6 stays black because nothing is split.
    std::vector<std::uint32_t> frame(W * H, bytesWord(0, 0, 0, 25)); // plane 25: dropped
    frame[0] = bytesWord(1, 2, 0xFF, 5);
    dev.write(frame.data());
    EXPECT_EQ(px(1, 5, 0, 0), (std::vector<int>{1, 2, 0xF8}));
    EXPECT_EQ(px(1, 6, 0, 0), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(px(1, 5, 0, 1), (std::vector<int>{0, 0, 0}));

    // The same word in a one-pixel sub plane keeps blue 0xFF: without anti-aliasing only the full
    // plane masks blue.
    region(VX_DEVOP_SUB_PLANE, 10, 0, 0, 10, 0, 0);
    const std::uint32_t w = bytesWord(1, 2, 0xFF, 5);
    dev.write(&w);
    EXPECT_EQ(px(1, 5, 0, 10), (std::vector<int>{1, 2, 0xFF}));
}

TEST_F(Device, ImageOffsetShiftsEachPlaneDownByTwentyMinusItsIndex) {
    dev.setSwapOnWrite(0);
    dev.setAntiAliasing(false);
    region(VX_DEVOP_FULL_PLANE);
    std::vector<std::uint32_t> frame(W * H, bytesWord(0, 0, 0, 0));
    // With the offset on, row y of plane p lands in buffer row y + 20 - p. The plane 0 word goes
    // to buffer row 20 and the plane 19 word to buffer row 1, and buffer row 0 of plane 19 stays
    // black.
    frame[3] = bytesWord(50, 0, 0, 19);
    frame[4] = bytesWord(60, 0, 0, 0);
    dev.setImageOffset(true);
    dev.write(frame.data());
    EXPECT_EQ(px(1, 0, 20, 4)[0], 60);
    EXPECT_EQ(px(1, 19, 1, 3)[0], 50);
    EXPECT_EQ(px(1, 19, 0, 3)[0], 0);
    dev.setImageOffset(false);
    // With the offset off, both words land in buffer row 0 of the same back store.
    dev.write(frame.data());
    EXPECT_EQ(px(1, 0, 0, 4)[0], 60);
    EXPECT_EQ(px(1, 19, 0, 3)[0], 50);
}

TEST_F(Device, FullBlockCopiesEveryPlaneUnmasked) {
    dev.setSwapOnWrite(0);
    region(VX_DEVOP_FULL_BLOCK);
    std::vector<std::uint32_t> volume(std::size_t(W) * H * 20, 0);
    // Full block words run plane by plane, W*H per plane, so index p*W*H + W + 2 is row 1, column
    // 2 of plane p. Byte 0 (0x55) is ignored and blue keeps 0xFF, so this mode neither picks
    // planes from Z nor masks blue.
    for (int p = 0; p < 20; ++p) volume[std::size_t(p) * W * H + W + 2] = bytesWord(p, 2 * p, 0xFF, 0x55);
    dev.write(volume.data());
    for (int p = 0; p < 20; ++p) EXPECT_EQ(px(1, p, 1, 2), (std::vector<int>{p, 2 * p, 0xFF}));
}

TEST_F(Device, SubBlockThroughTheViewsStopsAtRow728ButConsumesEveryRow) {
    dev.setSwapOnWrite(0);
    dev.setImageOffset(true);
    region(VX_DEVOP_SUB_BLOCK, 0, 700, 4, 1, 747, 5);
    const int w = 2, h = 48;
    std::vector<std::uint32_t> src(std::size_t(w) * h * 2);
    // i % 251 gives each of the 192 words its own red value, so the word index k tells which word
    // reached each pixel.
    for (std::size_t i = 0; i < src.size(); ++i) src[i] = bytesWord(unsigned(i % 251), 1, 2, 0);
    dev.write(src.data());
    // Row y of plane z sits at buffer row y + 20 - z.
    for (int z : {4, 5})
        for (int y : {700, 728, 729, 747}) {
            // Words run x fastest, then y, then z. Plane 5 only matches if all 48 rows of plane 4
            // were consumed, including the unstored rows 729 to 747.
            const std::size_t k = (std::size_t(z - 4) * h + (y - 700)) * w + 1;
            // Rows past 728 through the views are never stored, so their buffer bytes stay black.
            const int want = y <= 728 ? int(k % 251) : 0;
            EXPECT_EQ(px(1, z, y + 20 - z, 1)[0], want) << "plane " << z << " row " << y;
        }
}

TEST_F(Device, RegionsOutsideThePlanesAreClipped) {
    dev.setSwapOnWrite(0);
    dev.setAntiAliasing(false);
    // A sub plane reaching past every edge: the in-plane part comes from the right words.
    region(VX_DEVOP_SUB_PLANE, -2, -1, 0, 1025, 748, 0);
    // The region is 1028 by 750 words from (-2, -1) on, so source word (x + 2, y + 1) belongs to
    // position (x, y); the words outside the plane are skipped, not packed.
    const int w = 1028, h = 750;
    std::vector<std::uint32_t> src(std::size_t(w) * h, bytesWord(0, 0, 0, 0));
    src[std::size_t(1) * w + 2] = bytesWord(33, 0, 0, 0); // position (0, 0)
    src[std::size_t(748) * w + 1025] = bytesWord(44, 0, 0, 0); // position (1023, 747)
    dev.write(src.data());
    EXPECT_EQ(px(1, 0, 0, 0)[0], 33);
    EXPECT_EQ(px(1, 0, 747, 1023)[0], 44);
    // A sub block past the last plane and with lower bounds above the upper ones.
    region(VX_DEVOP_SUB_BLOCK, 0, 0, 18, 0, 0, 25);
    // Eight words for planes 18 to 25, of which only 18 and 19 exist.
    std::vector<std::uint32_t> col(8, bytesWord(7, 7, 7, 0));
    dev.write(col.data());
    EXPECT_EQ(px(1, 19, 0, 0)[0], 7);
    // The reversed bounds carry no expectation: this write only has to return.
    region(VX_DEVOP_SUB_BLOCK, 5, 5, 5, 1, 1, 1);
    dev.write(col.data());
}

TEST_F(Device, WriteWithDisplayNoneStoresNothingAndDoesNotSwap) {
    dev.setDisplayMode(VX_EMU_DISPLAY_NONE);
    region(VX_DEVOP_FULL_BLOCK);
    std::vector<std::uint32_t> volume(std::size_t(W) * H * 20, 0xFFFFFFFFu);
    // Plane 0 of the back store. If the pointer is unchanged after the write, no swap happened.
    const std::uint8_t *back = dev.planeBuffer(1, 0);
    dev.write(volume.data());
    EXPECT_EQ(dev.planeBuffer(1, 0), back);
    EXPECT_TRUE(storeIsBlack(0));
    EXPECT_TRUE(storeIsBlack(1));
    region(VX_DEVOP_SWAP);
    EXPECT_EQ(dev.planeBuffer(0, 0), back); // the operation still swaps
}

// No store can hold colour before the first region operation, so what the clear does here
// cannot be seen; the swap can.
TEST_F(Device, WriteWithoutRegionStillSwaps) {
    const std::uint8_t *back = dev.planeBuffer(1, 0);
    const std::uint32_t word = 0xFFFFFFFFu;
    // Right after create the region mode is 0, so the word is not stored, but swap-on-write, 1 by
    // default, still swaps the stores.
    dev.write(&word);
    EXPECT_EQ(dev.planeBuffer(0, 0), back);
    EXPECT_TRUE(storeIsBlack(0));
    EXPECT_TRUE(storeIsBlack(1));
}

TEST_F(Device, SwapOnWriteOffAccumulatesUntilTheSwapOperation) {
    region(VX_DEVOP_SWAP_ON_WRITE, 0);
    region(VX_DEVOP_SUB_BLOCK, 0, 0, 0, 0, 0, 0);
    const std::uint32_t a = bytesWord(1, 0, 0, 0);
    dev.write(&a);
    region(VX_DEVOP_SUB_BLOCK, 1, 0, 0, 1, 0, 0);
    const std::uint32_t b = bytesWord(2, 0, 0, 0);
    dev.write(&b);
    region(VX_DEVOP_SWAP);
    // Both writes went to the same back store, which the swap made store 0; clear-on-swap, still
    // 1, blanked the new back store.
    EXPECT_EQ(px(0, 0, 0, 0)[0], 1);
    EXPECT_EQ(px(0, 0, 0, 1)[0], 2);
    EXPECT_TRUE(storeIsBlack(1));
}

TEST_F(Device, TwoSwapsWithClearOnSwapLeaveBothStoresBlack) {
    region(VX_DEVOP_SWAP_ON_WRITE, 0);
    region(VX_DEVOP_FULL_BLOCK);
    std::vector<std::uint32_t> volume(std::size_t(W) * H * 20, 0xFFFFFFFFu);
    dev.write(volume.data());
    region(VX_DEVOP_SWAP);
    dev.write(volume.data());
    region(VX_DEVOP_SWAP);
    // Each swap clears the store it turns into the back one. After the third swap, the store with
    // the second write is cleared as well.
    region(VX_DEVOP_SWAP);
    EXPECT_TRUE(storeIsBlack(0));
    EXPECT_TRUE(storeIsBlack(1));
}

TEST_F(Device, ClearLeavesTheTwentyOffsetRowsAlone) {
    // Rows 727 and 728 of plane 0 through the view: buffer rows 747 and 748.
    dev.setSwapOnWrite(0);
    dev.setImageOffset(true);
    region(VX_DEVOP_SUB_BLOCK, 0, 727, 0, 0, 728, 0);
    const std::uint32_t words[2] = {bytesWord(6, 0, 0, 0), bytesWord(5, 0, 0, 0)};
    dev.write(words);
    ASSERT_EQ(px(1, 0, 747, 0)[0], 6);
    // The clear zeroes only the first 748 buffer rows, so buffer row 748 keeps its 5 while row 747
    // is blanked.
    dev.clearBack();
    EXPECT_EQ(px(1, 0, 748, 0)[0], 5);
    EXPECT_EQ(px(1, 0, 747, 0)[0], 0);
}

TEST_F(Device, NothingIsTouchedAfterDestroy) {
    // After destroy, every call below must do nothing, and plane 0 of store 0 reads as null.
    dev.destroy();
    region(VX_DEVOP_FULL_BLOCK);
    std::vector<std::uint32_t> volume(16, 0xFFFFFFFFu);
    dev.write(volume.data());
    region(VX_DEVOP_SWAP);
    dev.clearBack();
    EXPECT_FALSE(dev.hasStores());
    EXPECT_EQ(dev.planeBuffer(0, 0), nullptr);
}

int g_calls = 0;
// g_calls counts allocations so that only the third one fails; the test resets it before use.
void *failThird(std::size_t n, std::size_t size) {
    // Calls 1 and 2 are the two pointer arrays; call 3 is plane 0 of the back store.
    return ++g_calls == 3 ? nullptr : std::calloc(n, size);
}

TEST(DeviceAllocation, AMissingPlaneBufferIsReportedAndNeverWritten) {
    std::vector<std::string> messages;
    // The handler lambda captures nothing, so it reaches the message list through this static
    // pointer.
    static std::vector<std::string> *sink;
    sink = &messages;
    vxEmuSetMessageHandler([](const char *caption, const char *text) {
        sink->push_back(std::string(caption) + "|" + text);
    });
    g_calls = 0;
    vx::emu::setPlaneAllocator(failThird);
    EmulatedVolume dev;
    dev.create();
    // The allocator and handler are reset before any assertion, so a failing assertion cannot
    // leave them set for later tests.
    vx::emu::setPlaneAllocator(nullptr);
    vxEmuSetMessageHandler(nullptr);
    // One failed allocation gives exactly one message, and create still allocates the later
    // planes.
    ASSERT_EQ(messages, std::vector<std::string>{"Error|Ran out of memory"});
    EXPECT_EQ(dev.planeBuffer(1, 0), nullptr);
    ASSERT_NE(dev.planeBuffer(1, 1), nullptr);

    dev.setSwapOnWrite(0);
    dev.execute(VX_DEVOP_FULL_BLOCK, 0, 0, 0, 0, 0, 0);
    std::vector<std::uint32_t> volume(std::size_t(W) * H * 20, 0xFFFFFFFFu);
    dev.write(volume.data());
    // With the offset on by default, plane 1's view starts at buffer row 19, so row 30 is filled.
    // The other planes are written while plane 0 is skipped.
    EXPECT_EQ(dev.planeBuffer(1, 1)[ROW * 30], 0xFF);
    dev.execute(VX_DEVOP_FULL_PLANE, 0, 0, 0, 0, 0, 0);
    // Each word is plane 0 with fraction 16, so it splits into planes 0 and 1 and the full plane
    // path meets the missing buffer too.
    std::vector<std::uint32_t> frame(std::size_t(W) * H, planeWord(8, 8, 8, 0, 16));
    dev.write(frame.data());
    dev.execute(VX_DEVOP_SWAP, 0, 0, 0, 0, 0, 0);
    dev.clearBack();
    dev.destroy();
}

} // namespace

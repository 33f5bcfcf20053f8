/*
 * Checks the MVD volume writer and both readers byte for byte and by round trip. vxUtilSaveMVDFile
 * gets a plane-word buffer and one of seven packing codes. The file is then either compared with
 * hand-built bytes or read back through vxUtilLoadMVDFile, which allocates into a record, or
 * vxUtilLoadMVDFileNA, which fills a caller's buffer within given capacities. The helpers build
 * the 18-byte header plus comment, repeat or join voxel lists, and work out what each packing
 * keeps of a voxel, so the expected words follow the same bit rules the tests assert. Each test
 * works in a temporary directory through path(), and the load tests rewrite one file per case
 * before reading it.
 */
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "util_test_support.h"

namespace {

using vxtest::Bytes;
using vxtest::cat;
using vxtest::le16;
using vxtest::le32;
using vxtest::OwnedBuffer;
using vxtest::readFile;
using vxtest::writeFile;
using Words = std::vector<std::uint32_t>;

// Plane words whose units are worked out by hand below.
constexpr std::uint32_t ONES = 0xFFFFFFFFu;  // every bit
constexpr std::uint32_t V1 = 0x08102000u;    // red 1, green 2, blue 4, low bits 0
constexpr std::uint32_t GREY = 0xF8F80000u;  // grey (248 + 248 + 0) / 3 = 165
constexpr std::uint32_t WHITE = 0xF8F8F800u; // grey 248: 5-bit grey 31
constexpr std::uint32_t BLACK = 0u;

// Unit size in bytes for packing codes 0 to 6, written as header byte 5. The loader refuses a
// header whose byte 5 disagrees with its code (see "unit size 2 for code 4" in
// LoaderRefusesBadHeaders).
const int kBytesPerUnit[7] = {4, 2, 2, 3, 1, 1, 4};

// Builds the header the saver is expected to write: magic, version 1, the packing code and its
// unit size, then width, height and depth as 16-bit little-endian fields, four zero bytes, a
// 16-bit comment length and the comment. With no comment it is 18 bytes;
// HeaderOfAFullVolumeWithAComment checks the same layout at 21. Packing is expected in 0..6, the
// range kBytesPerUnit covers.
Bytes header(int packing, int width, int height, int depth, const std::string &comment = "") {
    Bytes b = {'M', 'V', 'D', 1, std::uint8_t(packing), std::uint8_t(kBytesPerUnit[packing])};
    le16(b, width);
    le16(b, height);
    le16(b, depth);
    le32(b, 0);
    le16(b, std::uint32_t(comment.size()));
    b.insert(b.end(), comment.begin(), comment.end());
    return b;
}

Words repeat(std::uint32_t v, std::size_t n) { return Words(n, v); }
Words join(std::initializer_list<Words> parts) {
    Words out;
    for (const Words &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// Used for long runs of identical packets, e.g. 516 copies of a 127-voxel gray5 run in
// gray5_run65535, followed by one run of 3 (516 x 127 + 3 = 65535).
Bytes repeatBytes(const Bytes &packet, int times) {
    Bytes out;
    for (int i = 0; i < times; ++i) out.insert(out.end(), packet.begin(), packet.end());
    return out;
}

class MvdTest : public vxtest::TempDirTest {};

// One exact-bytes case: the voxels handed to the saver and the data that must follow the header.
// Depth 0 still means one plane of width x height voxels.
struct BytesCase {
    const char *name;
    int packing, width, height, depth;
    Words voxels;
    Bytes data; // the file's voxel data after the header
};

class MvdBytes : public vxtest::TempDirTest, public ::testing::WithParamInterface<BytesCase> {};

// In the gray5 run-length cases a byte with its high bit set starts a run whose low 7 bits count
// voxels (0x82 is two), followed by one unit; a byte without that bit is one literal unit. So 300
// white voxels become runs of 127, 127 and 46, the last written 0xAE. The 16-bit colour runs use a
// little-endian count with bit 15 set: 40000 becomes 32767 (0xFFFF) plus 7233 (0x9C41).
TEST_P(MvdBytes, FileHoldsExactlyTheseBytes) {
    const BytesCase &c = GetParam();
    const std::string file = path("v.mvd");
    const std::uint32_t none = 0; // an empty volume still needs a voxel pointer
    ASSERT_EQ(vxUtilSaveMVDFile(file.c_str(), c.packing, c.width, c.height, c.depth,
                                c.voxels.empty() ? &none : c.voxels.data(), nullptr),
              VX_OK);
    // The saver gets no comment, so the expected file is the comment-free header plus c.data. For
    // packing 6 each unit is the masked word with its top byte shifted right once: ONES' red 0xF8
    // is stored as 0x7C. Its run counts are 32-bit words with the top bit set, 0x80000002 in
    // word32_rle_run2. Packing 0 writes V1 as 00 20 10 08.
    EXPECT_EQ(readFile(file), cat({header(c.packing, c.width, c.height, c.depth), c.data}));
}

// 16-bit colour units: ONES -> 0x7FFF, V1 -> 0x0444. 32-bit masked words: ONES -> 0x7CF8FFDF,
// V1 -> 0x04102000. 5-bit grey: WHITE -> 0x1F, BLACK -> 0x00.
INSTANTIATE_TEST_SUITE_P(
    Packings, MvdBytes,
    ::testing::Values(
        BytesCase{"word32", 0, 2, 1, 0, {V1, ONES},
                  {0x00, 0x20, 0x10, 0x08, 0xFF, 0xFF, 0xFF, 0xFF}},
        BytesCase{"color15", 1, 2, 1, 0, {V1, ONES}, {0x44, 0x04, 0xFF, 0x7F}},
        BytesCase{"packed24", 3, 2, 1, 1, {V1, ONES}, {0x00, 0x88, 0x08, 0xFF, 0xFF, 0xFF}},
        BytesCase{"gray8", 4, 3, 1, 0, {V1, ONES, GREY}, {0x12, 0xF8, 0xA5}},
        BytesCase{"gray5_literals", 5, 3, 1, 0, {WHITE, BLACK, WHITE}, {0x1F, 0x00, 0x1F}},
        BytesCase{"gray5_grey_unit", 5, 1, 1, 0, {GREY}, {0x14}},
        BytesCase{"gray5_run2", 5, 3, 1, 0, {WHITE, WHITE, BLACK}, {0x82, 0x1F, 0x00}},
        BytesCase{"gray5_run127", 5, 127, 1, 0, repeat(WHITE, 127), {0xFF, 0x1F}},
        BytesCase{"gray5_run128", 5, 128, 1, 0, repeat(WHITE, 128), {0xFF, 0x1F, 0x81, 0x1F}},
        BytesCase{"gray5_run254", 5, 254, 1, 0, repeat(WHITE, 254), {0xFF, 0x1F, 0xFF, 0x1F}},
        BytesCase{"gray5_run300", 5, 300, 1, 0, repeat(WHITE, 300),
                  {0xFF, 0x1F, 0xFF, 0x1F, 0xAE, 0x1F}},
        // The last voxel of row 0 equals the first of row 1: still two packets.
        BytesCase{"gray5_rows", 5, 3, 2, 0, {WHITE, WHITE, BLACK, BLACK, BLACK, WHITE},
                  {0x82, 0x1F, 0x00, 0x82, 0x00, 0x1F}},
        BytesCase{"gray5_planes", 5, 2, 1, 2, {WHITE, WHITE, WHITE, WHITE},
                  {0x82, 0x1F, 0x82, 0x1F}},
        BytesCase{"color15_run2", 2, 3, 1, 0, {ONES, ONES, V1},
                  {0x02, 0x80, 0xFF, 0x7F, 0x44, 0x04}},
        BytesCase{"color15_literals", 2, 3, 1, 0, {V1, ONES, V1},
                  {0x44, 0x04, 0xFF, 0x7F, 0x44, 0x04}},
        BytesCase{"color15_run300", 2, 300, 1, 0, repeat(ONES, 300), {0x2C, 0x81, 0xFF, 0x7F}},
        BytesCase{"color15_run32767", 2, 32767, 1, 0, repeat(ONES, 32767),
                  {0xFF, 0xFF, 0xFF, 0x7F}},
        BytesCase{"color15_run32768", 2, 32768, 1, 0, repeat(ONES, 32768),
                  {0xFF, 0xFF, 0xFF, 0x7F, 0x01, 0x80, 0xFF, 0x7F}},
        BytesCase{"color15_run40000", 2, 40000, 1, 0, repeat(ONES, 40000),
                  {0xFF, 0xFF, 0xFF, 0x7F, 0x41, 0x9C, 0xFF, 0x7F}},
        BytesCase{"color15_rows", 2, 2, 2, 0, {V1, V1, V1, ONES},
                  {0x02, 0x80, 0x44, 0x04, 0x44, 0x04, 0xFF, 0x7F}},
        BytesCase{"word32_rle_run2", 6, 3, 1, 0, {ONES, ONES, V1},
                  {0x02, 0x00, 0x00, 0x80, 0xDF, 0xFF, 0xF8, 0x7C, 0x00, 0x20, 0x10, 0x04}},
        // A run that ends a row: row 1 is two equal voxels.
        BytesCase{"word32_rle_rows", 6, 2, 2, 0, {V1, ONES, ONES, ONES},
                  {0x00, 0x20, 0x10, 0x04, 0xDF, 0xFF, 0xF8, 0x7C, 0x02, 0x00, 0x00, 0x80, 0xDF,
                   0xFF, 0xF8, 0x7C}},
        BytesCase{"word32_rle_run65535", 6, 65535, 1, 0, repeat(V1, 65535),
                  {0xFF, 0xFF, 0x00, 0x80, 0x00, 0x20, 0x10, 0x04}},
        BytesCase{"gray5_run65535", 5, 65535, 1, 0, repeat(BLACK, 65535),
                  cat({repeatBytes({0xFF, 0x00}, 516), {0x83, 0x00}})},
        BytesCase{"empty_rows", 5, 0, 3, 2, {}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// A zero volume of 1024 x 748 x 20 is saved with comment "abc". Only the first 21 bytes, 18 header
// bytes plus the three comment bytes, are compared: 1024 is written 00 04, 748 is EC 02 and 20 is
// 14 00.
TEST_F(MvdTest, HeaderOfAFullVolumeWithAComment) {
    Words volume(VX_VOLUME_PIXELS, 0);
    const std::string file = path("full.mvd");
    ASSERT_EQ(vxUtilSaveMVDFile(file.c_str(), MVD_COLOR15_RLE, 1024, 748, 20, volume.data(),
                                "abc"),
              VX_OK);
    Bytes bytes = readFile(file);
    ASSERT_GE(bytes.size(), 21u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 21),
              (Bytes{0x4D, 0x56, 0x44, 0x01, 0x02, 0x02, 0x00, 0x04, 0xEC, 0x02, 0x14, 0x00, 0, 0,
                     0, 0, 0x03, 0x00, 'a', 'b', 'c'}));
}

// Packing 0 stores each plane word unchanged, so the file past its 18-byte header must equal the
// buffer's memory. The loader must give back the same dimensions and words, and with no comment
// saved the loaded comment stays null.
TEST_F(MvdTest, Word32FullVolumeIsTheBufferItself) {
    Words volume(VX_VOLUME_PIXELS);
    // Index times an odd constant, wrapping at 32 bits, gives varied words over all four bytes.
    for (std::size_t i = 0; i < volume.size(); ++i) volume[i] = std::uint32_t(i * 2654435761u);
    const std::string file = path("full.mvd");
    ASSERT_EQ(vxUtilSaveMVDFile(file.c_str(), MVD_WORD32, 1024, 748, 20, volume.data(), nullptr),
              VX_OK);
    Bytes bytes = readFile(file);
    ASSERT_EQ(bytes.size(), 18u + std::size_t(VX_VOLUME_PIXELS) * 4);
    EXPECT_EQ(std::memcmp(bytes.data() + 18, volume.data(), volume.size() * 4), 0);
    OwnedBuffer loaded;
    ASSERT_EQ(vxUtilLoadMVDFile(file.c_str(), &loaded.b), VX_OK);
    EXPECT_EQ(loaded.b.width, 1024);
    EXPECT_EQ(loaded.b.height, 748);
    EXPECT_EQ(loaded.b.depth, 20);
    EXPECT_EQ(loaded.b.comment, nullptr);
    EXPECT_EQ(std::memcmp(loaded.b.data, volume.data(), volume.size() * 4), 0);
}

// What each packing keeps of a voxel.
struct KeepCase {
    int packing;
    // in is saved as a 1 x 1 single-plane volume; out is the word the loader must return for it.
    std::uint32_t in, out;
};

TEST_F(MvdTest, EachPackingKeepsItsBits) {
    // Worked values: gray8 of GREY averages 248, 248 and 0 to 165 (0xA5) and copies it to red,
    // green and blue. Gray5 then keeps only the top five bits, 165 & 0xF8 = 160 (0xA0).
    const KeepCase cases[] = {
        {0, ONES, ONES},        {1, ONES, 0xF8F8F800u}, {2, ONES, 0xF8F8F800u},
        {3, ONES, 0xF8F8FF9Fu}, {4, ONES, 0xF8F8F800u}, {5, ONES, 0xF8F8F800u},
        {6, ONES, 0xF8F8FFDFu}, {4, GREY, 0xA5A5A500u}, {5, GREY, 0xA0A0A000u},
        {1, V1, V1},            {3, 0x00000760u, 0x00000700u}, // bits 5, 6 are dropped
        {3, 0x0007009Fu, 0x0000009Fu},                          // bits 16..18 are dropped
        {6, 0x07000020u, 0x00000000u},                          // bits 5, 24..26 dropped
        {0, 0x12345678u, 0x12345678u}, {6, 0x12345678u, 0x10305658u},
    };
    // Every case reuses one path, and each save rewrites the file before it is loaded.
    for (const KeepCase &c : cases) {
        const std::string file = path("k.mvd");
        ASSERT_EQ(vxUtilSaveMVDFile(file.c_str(), c.packing, 1, 1, 0, &c.in, nullptr), VX_OK);
        OwnedBuffer loaded;
        ASSERT_EQ(vxUtilLoadMVDFile(file.c_str(), &loaded.b), VX_OK);
        EXPECT_EQ(loaded.words()[0], c.out)
            << "packing " << c.packing << " of " << std::hex << c.in;
    }
}

// The plane word that a packing reads back for v, from the bits each packing keeps.
std::uint32_t kept(int packing, std::uint32_t v) {
    // Averages only the top five bits of red, green and blue. For V1 that is (8 + 16 + 32) / 3 =
    // 18, the 0x12 byte in the gray8 cases.
    std::uint32_t grey = (((v >> 24) & 0xF8) + ((v >> 16) & 0xF8) + ((v >> 8) & 0xF8)) / 3;
    switch (packing) {
    case 0: return v;
    case 1:
    case 2: return v & 0xF8F8F800u;
    case 3: return v & 0xF8F8FF9Fu;
    case 4: return grey << 24 | grey << 16 | grey << 8;
    // Gray5 drops the average's low three bits before copying it to all three colour bytes.
    case 5: grey &= 0xF8; return grey << 24 | grey << 16 | grey << 8;
    // Packing 6, and any code not listed, keeps the bits 0xF8F8FFDF; the tests use only codes
    // 0..6.
    default: return v & 0xF8F8FFDFu;
    }
}

// A volume with runs of many lengths (1 to 700, some across row ends) and noisy stretches.
Words testVolume(int width, int height, int depth) {
    // Depth 0 still holds one plane, so the voxel count multiplies by at least 1.
    Words v(std::size_t(width) * height * std::max(depth, 1));
    std::uint32_t seed = 12345, value = 0;
    std::size_t left = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (left == 0) {
            // A linear congruential step; each new seed picks both the next run's length and its
            // value.
            seed = seed * 1103515245u + 12345u;
            // Odd seeds give runs of 1 to 3 and even seeds runs of 1 to 700. This mixes noisy
            // stretches with runs longer than a 127 count and than the 37-voxel rows.
            left = 1 + (seed >> 8) % ((seed & 1) ? 3 : 700);
            value = seed * 2654435761u;
        }
        v[i] = value;
        --left;
    }
    return v;
}

class MvdRoundTrip : public vxtest::TempDirTest, public ::testing::WithParamInterface<int> {};

// For each packing and four sizes, including the 65535 width limit and a depth-0 single plane, the
// file must load with its dimensions, its comment and each voxel reduced by kept(). The same file
// loaded into a buffer one word larger must fill exactly the volume.
TEST_P(MvdRoundTrip, LoadGivesBackWhatThePackingKeeps) {
    const int packing = GetParam();
    struct Size {
        int w, h, d;
    };
    for (Size s : {Size{37, 5, 3}, Size{1030, 7, 0}, Size{65535, 2, 1}, Size{1, 1, 1}}) {
        const Words volume = testVolume(s.w, s.h, s.d);
        const std::string file = path("r.mvd");
        ASSERT_EQ(vxUtilSaveMVDFile(file.c_str(), packing, s.w, s.h, s.d, volume.data(), "note"),
                  VX_OK);
        OwnedBuffer loaded;
        ASSERT_EQ(vxUtilLoadMVDFile(file.c_str(), &loaded.b), VX_OK);
        EXPECT_EQ(loaded.b.width, s.w);
        EXPECT_EQ(loaded.b.height, s.h);
        EXPECT_EQ(loaded.b.depth, s.d);
        ASSERT_NE(loaded.b.comment, nullptr);
        EXPECT_STREQ(loaded.b.comment, "note");
        Words expected(volume.size());
        for (std::size_t i = 0; i < volume.size(); ++i) expected[i] = kept(packing, volume[i]);
        EXPECT_EQ(Words(loaded.words(), loaded.words() + volume.size()), expected)
            << s.w << "x" << s.h << "x" << s.d;

        // One spare word preset to a marker catches any write past the last voxel.
        std::vector<std::uint32_t> into(volume.size() + 1, 0xDEADBEEFu);
        int w = s.w, h = s.h, d = s.d;
        // Capacities equal to the file's dimensions are accepted; comment size 0 with a null
        // buffer skips the comment.
        ASSERT_EQ(vxUtilLoadMVDFileNA(file.c_str(), &w, &h, &d, into.data(), 0, nullptr), VX_OK);
        EXPECT_EQ(Words(into.begin(), into.end() - 1), expected);
        EXPECT_EQ(into.back(), 0xDEADBEEFu);
    }
}

// Codes 0 through 6, the full range of kBytesPerUnit.
INSTANTIATE_TEST_SUITE_P(AllPackings, MvdRoundTrip, ::testing::Range(0, 7));

// Depth 0 is saved and loaded as 0, not 1, while the data still holds one plane: 3 x 2 words make
// 18 + 24 bytes.
TEST_F(MvdTest, SinglePlaneFileKeepsDepthZero) {
    const Words plane = {1, 2, 3, 4, 5, 6};
    const std::string file = path("p.mvd");
    ASSERT_EQ(vxUtilSaveMVDFile(file.c_str(), MVD_WORD32, 3, 2, 0, plane.data(), nullptr), VX_OK);
    EXPECT_EQ(readFile(file).size(), 18u + 6 * 4);
    OwnedBuffer loaded;
    ASSERT_EQ(vxUtilLoadMVDFile(file.c_str(), &loaded.b), VX_OK);
    EXPECT_EQ(loaded.b.depth, 0);
    EXPECT_EQ(Words(loaded.words(), loaded.words() + 6), plane);
}

// A 70000-character comment is cut to 65535 bytes, the most the 16-bit length field holds, and the
// single gray8 voxel still follows it.
TEST_F(MvdTest, CommentIsStoredUpTo65535Characters) {
    const std::string longText(70000, 'c');
    const std::uint32_t voxel = V1;
    const std::string file = path("c.mvd");
    ASSERT_EQ(vxUtilSaveMVDFile(file.c_str(), MVD_GRAY8, 1, 1, 0, &voxel, longText.c_str()),
              VX_OK);
    Bytes bytes = readFile(file);
    ASSERT_EQ(bytes.size(), 18u + 65535 + 1);
    // Bytes 16 and 17 are the little-endian comment length, here 0xFFFF.
    EXPECT_EQ(bytes[16], 0xFF);
    EXPECT_EQ(bytes[17], 0xFF);
    OwnedBuffer loaded;
    ASSERT_EQ(vxUtilLoadMVDFile(file.c_str(), &loaded.b), VX_OK);
    EXPECT_EQ(std::string(loaded.b.comment), std::string(65535, 'c'));
    EXPECT_EQ(loaded.bytes()[3], 0x12); // the voxel after the comment
}

// The header declares a 5-byte comment with a NUL at index 2, and both loaders give "ab". The
// gray8 byte 0x40 placed after all five comment bytes still loads as 0x40404000, so the reader
// skips the full declared length.
TEST_F(MvdTest, CommentIsCopiedUpToItsFirstNul) {
    const std::string file = path("embedded-nul.mvd");
    writeFile(file, cat({header(MVD_GRAY8, 1, 1, 0, std::string("ab\0cd", 5)), {0x40}}));
    OwnedBuffer loaded;
    ASSERT_EQ(vxUtilLoadMVDFile(file.c_str(), &loaded.b), VX_OK);
    EXPECT_STREQ(loaded.b.comment, "ab");
    EXPECT_EQ(loaded.words()[0], 0x40404000u);
    char comment[16];
    // Filling with '#' makes a missing terminator show up as extra characters.
    std::memset(comment, '#', sizeof comment);
    int w = 1, h = 1, d = 0;
    std::uint32_t voxel = 0;
    ASSERT_EQ(vxUtilLoadMVDFileNA(file.c_str(), &w, &h, &d, &voxel, 16, comment), VX_OK);
    EXPECT_STREQ(comment, "ab");
}

// An empty comment is saved with length 0 and loads as a null pointer, not an empty string.
TEST_F(MvdTest, EmptyCommentGivesANullComment) {
    const std::uint32_t voxel = V1;
    const std::string file = path("e.mvd");
    ASSERT_EQ(vxUtilSaveMVDFile(file.c_str(), MVD_WORD32, 1, 1, 0, &voxel, ""), VX_OK);
    OwnedBuffer loaded;
    loaded.b.comment = nullptr;
    ASSERT_EQ(vxUtilLoadMVDFile(file.c_str(), &loaded.b), VX_OK);
    EXPECT_EQ(loaded.b.comment, nullptr);
}

// Only the declared 2 x 1 voxels are compared; the load still succeeds although more packet bytes
// follow them.
TEST_F(MvdTest, TrailingDataAfterTheLastVoxelIsIgnored) {
    const std::string file = path("t.mvd");
    // Two voxels, then a packet that would make 127 more.
    writeFile(file, cat({header(MVD_GRAY5_RLE, 2, 1, 0), {0x82, 0x1F, 0xFF, 0x01, 0x02}}));
    OwnedBuffer loaded;
    ASSERT_EQ(vxUtilLoadMVDFile(file.c_str(), &loaded.b), VX_OK);
    EXPECT_EQ(Words(loaded.words(), loaded.words() + 2), (Words{WHITE, WHITE}));
}

// Each row is packed on its own: a run from another writer that reaches past the end of its
// row ends there, and the next packet starts the next row. A run of count 0 makes no voxel.
TEST_F(MvdTest, RunsEndAtTheEndOfTheirRow) {
    struct Case {
        int packing;
        Bytes data;
        Words expected;
    };
    // Second case traced: 0x80 is a run of count 0, 0x01 a literal loading as 0x08080800, and 0x85
    // 0x1F a run of five white cut to the two voxels left in row 0; 0x83 0x1F then fills row 1. In
    // the colour case the count 0x7FFF is cut to the three voxels of row 0.
    const Case cases[] = {
        {MVD_GRAY5_RLE, {0xFF, 0x1F, 0x83, 0x00}, join({repeat(WHITE, 3), repeat(BLACK, 3)})},
        {MVD_GRAY5_RLE, {0x80, 0x05, 0x01, 0x85, 0x1F, 0x83, 0x1F},
         join({{0x08080800u}, repeat(WHITE, 5)})},
        {MVD_GRAY5_RLE, {0x7F, 0x00, 0x00, 0x00, 0x00, 0x00}, // a 7-bit literal keeps its byte
         join({{0xF8F8F800u}, repeat(BLACK, 5)})},
        {MVD_COLOR15_RLE, {0xFF, 0xFF, 0xFF, 0x7F, 0x03, 0x80, 0x00, 0x00},
         join({repeat(0xF8F8F800u, 3), repeat(BLACK, 3)})},
        {MVD_WORD32_RLE,
         {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x20, 0x10, 0x04, 0x03, 0x00, 0x00, 0x80, 0, 0, 0, 0},
         join({repeat(V1, 3), repeat(BLACK, 3)})},
    };
    for (const Case &c : cases) {
        const std::string file = path("clamp.mvd");
        // Each case is a 3 x 2 single plane, so every row is three voxels long.
        writeFile(file, cat({header(c.packing, 3, 2, 0), c.data}));
        OwnedBuffer loaded;
        ASSERT_EQ(vxUtilLoadMVDFile(file.c_str(), &loaded.b), VX_OK) << c.packing;
        EXPECT_EQ(Words(loaded.words(), loaded.words() + 6), c.expected) << c.packing;
        // Into the caller's buffer: nothing past the 6th voxel is written.
        Words into(8, 0xDEADBEEFu);
        int w = 3, h = 2, d = 0;
        ASSERT_EQ(vxUtilLoadMVDFileNA(file.c_str(), &w, &h, &d, into.data(), 0, nullptr), VX_OK);
        EXPECT_EQ(Words(into.begin(), into.begin() + 6), c.expected);
        EXPECT_EQ(into[6], 0xDEADBEEFu);
        EXPECT_EQ(into[7], 0xDEADBEEFu);
    }
}

// A file must hold at least one packet a row before the volume is allocated: a 26-byte file
// whose header says 16384 x 16384 (a 1 GiB volume) is refused at once, while the smallest file
// with a packet in every row still loads.
TEST_F(MvdTest, PackedFileNeedsAPacketInEveryRow) {
    const std::string file = path("rows.mvd");
    // Count 0xFFFFFFFF with the run bit set, then V1's unit; the loader cuts the run to its row.
    const Bytes wholeRow = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x20, 0x10, 0x04}; // run of V1
    writeFile(file, cat({header(MVD_WORD32_RLE, 16384, 16384, 0), wholeRow}));
    OwnedBuffer loaded;
    EXPECT_EQ(vxUtilLoadMVDFile(file.c_str(), &loaded.b), VX_ERR_FILE);
    EXPECT_EQ(loaded.b.data, nullptr);

    const struct {
        int packing;
        Bytes row; // one packet for a row of 300 voxels
        std::uint32_t voxel;
    } rows[] = {
        {MVD_WORD32_RLE, wholeRow, V1},
        {MVD_COLOR15_RLE, {0xFF, 0xFF, 0x44, 0x04}, 0x08102000u},
        // 8-bit counts reach 127: a row of 300 needs three runs.
        {MVD_GRAY5_RLE, {0xFF, 0x1F, 0xFF, 0x1F, 0xFF, 0x1F}, WHITE},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.packing);
        // 300 x 4 x 2 is eight rows, so eight whole-row packets is the least that loads.
        writeFile(file, cat({header(r.packing, 300, 4, 2), repeatBytes(r.row, 8)}));
        OwnedBuffer whole;
        ASSERT_EQ(vxUtilLoadMVDFile(file.c_str(), &whole.b), VX_OK);
        EXPECT_EQ(Words(whole.words(), whole.words() + 2400), repeat(r.voxel, 2400));
        // One row short: refused before anything is allocated or written.
        writeFile(file, cat({header(r.packing, 300, 4, 2), repeatBytes(r.row, 7)}));
        OwnedBuffer shortFile;
        EXPECT_EQ(vxUtilLoadMVDFile(file.c_str(), &shortFile.b), VX_ERR_FILE);
        Words into(2400, 0xDEADBEEFu);
        int w = 300, h = 4, d = 2;
        EXPECT_EQ(vxUtilLoadMVDFileNA(file.c_str(), &w, &h, &d, into.data(), 0, nullptr),
                  VX_ERR_FILE);
        // The caller's buffer is untouched, so the packet count is checked before any voxel is
        // decoded.
        EXPECT_EQ(into, repeat(0xDEADBEEFu, 2400));
    }
}

// Dimensions must fit the 16-bit header fields, 0..65535, and sizes outside are refused before a
// file is created. An unknown packing is refused only after the file is opened, which leaves an
// empty file behind.
TEST_F(MvdTest, SaverRefusesBadArguments) {
    const std::uint32_t voxel = 0;
    const std::string file = path("bad.mvd");
    EXPECT_EQ(vxUtilSaveMVDFile(nullptr, 0, 1, 1, 0, &voxel, nullptr), VX_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(vxUtilSaveMVDFile(file.c_str(), 0, 1, 1, 0, nullptr, nullptr),
              VX_ERR_INVALID_ARGUMENT);
    struct Dims {
        int w, h, d;
    };
    for (Dims d : {Dims{65536, 1, 0}, Dims{1, 65536, 0}, Dims{1, 1, 65536}, Dims{-1, 1, 0},
                   Dims{1, -1, 0}, Dims{1, 1, -1}}) {
        EXPECT_EQ(vxUtilSaveMVDFile(file.c_str(), 0, d.w, d.h, d.d, &voxel, nullptr),
                  VX_ERR_INVALID_ARGUMENT);
        EXPECT_FALSE(vxtest::fileExists(file)) << "no file for a size the header cannot hold";
    }
    for (int packing : {7, -1, 255}) {
        EXPECT_EQ(vxUtilSaveMVDFile(file.c_str(), packing, 1, 1, 0, &voxel, nullptr),
                  VX_ERR_INVALID_ARGUMENT);
        ASSERT_TRUE(vxtest::fileExists(file));
        EXPECT_TRUE(readFile(file).empty()) << "an unknown packing leaves an empty file";
    }
    EXPECT_EQ(vxUtilSaveMVDFile(path("no/such/dir.mvd").c_str(), 0, 1, 1, 0, &voxel, nullptr),
              VX_ERR_FILE_OPEN);
}

// Format faults (magic, version, packing code, unit size) give VX_ERR_INVALID_FORMAT. Files too
// short for the header or its comment give VX_ERR_FILE. In every case the record keeps its prior
// width and gets no data or comment.
TEST_F(MvdTest, LoaderRefusesBadHeaders) {
    struct Case {
        const char *what;
        Bytes file;
        unsigned status;
    };
    Bytes good = cat({header(MVD_GRAY8, 2, 1, 0), {1, 2}});
    auto with = [&good](std::size_t at, std::uint8_t value) {
        Bytes b = good;
        b[at] = value;
        return b;
    };
    Bytes shortComment = header(MVD_GRAY8, 2, 1, 0, "hello");
    shortComment.resize(shortComment.size() - 2); // 3 of its 5 comment bytes, no voxels
    const Case cases[] = {
        {"first byte not M", with(0, 'X'), VX_ERR_INVALID_FORMAT},
        {"magic D", with(2, 'X'), VX_ERR_INVALID_FORMAT},
        {"version 2", with(3, 2), VX_ERR_INVALID_FORMAT},
        {"version 0", with(3, 0), VX_ERR_INVALID_FORMAT},
        {"packing 7", with(4, 7), VX_ERR_INVALID_FORMAT},
        {"unit size 2 for code 4", with(5, 2), VX_ERR_INVALID_FORMAT},
        {"10-byte file", Bytes(good.begin(), good.begin() + 10), VX_ERR_FILE},
        {"empty file", Bytes{}, VX_ERR_FILE},
        {"17 bytes", Bytes(good.begin(), good.begin() + 17), VX_ERR_FILE},
        {"comment cut short", shortComment, VX_ERR_FILE},
    };
    for (const Case &c : cases) {
        const std::string file = path("h.mvd");
        writeFile(file, c.file);
        OwnedBuffer loaded;
        // The marker width 77 catches any header field copied into the record before the refusal.
        loaded.b.width = 77;
        const unsigned expected = c.status;
        EXPECT_EQ(vxUtilLoadMVDFile(file.c_str(), &loaded.b), expected) << c.what;
        EXPECT_EQ(loaded.b.data, nullptr) << c.what;
        EXPECT_EQ(loaded.b.comment, nullptr) << c.what;
        EXPECT_EQ(loaded.b.width, 77) << c.what;
        // The capacity loader must report the same status for each bad file.
        int w = 10, h = 10, d = 10;
        std::uint32_t into[4] = {};
        EXPECT_EQ(vxUtilLoadMVDFileNA(file.c_str(), &w, &h, &d, into, 0, nullptr), expected)
            << c.what;
    }
    OwnedBuffer loaded;
    // A missing file is reported as not found; a null name or null record is an argument error.
    EXPECT_EQ(vxUtilLoadMVDFile(path("missing.mvd").c_str(), &loaded.b), VX_ERR_FILE_NOT_FOUND);
    EXPECT_EQ(vxUtilLoadMVDFile(nullptr, &loaded.b), VX_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(vxUtilLoadMVDFile(path("missing.mvd").c_str(), nullptr), VX_ERR_INVALID_ARGUMENT);
}

// Fixture: an 8 x 4 x 2 test volume saved with packing 0 and comment "abcdef", so every successful
// load must return the volume unchanged.
class MvdIntoBuffer : public vxtest::TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        file = path("na.mvd");
        volume = testVolume(8, 4, 2);
        ASSERT_EQ(vxUtilSaveMVDFile(file.c_str(), MVD_WORD32, 8, 4, 2, volume.data(), "abcdef"),
                  VX_OK);
    }
    std::string file;
    Words volume;
};

TEST_F(MvdIntoBuffer, CapacityIsCheckedDimensionByDimension) {
    struct Case {
        int w, h, d;      // capacity on entry
        unsigned status;
        int ow, oh, od;   // the values afterwards
    };
    // Width, height and depth are checked in that order. Each one that fits is overwritten with
    // the file's value before the next is checked, and the first that is too small stops the load,
    // leaving it and the later ones as given. For {9, 3, 5} the width becomes 8, height 3 < 4
    // fails, and depth keeps 5.
    const Case cases[] = {
        {7, 4, 2, VX_ERR_OUT_OF_RANGE, 7, 4, 2},  // too narrow: width left alone
        {8, 3, 2, VX_ERR_OUT_OF_RANGE, 8, 3, 2},  // width stored, then height too small
        {9, 3, 5, VX_ERR_OUT_OF_RANGE, 8, 3, 5},
        {9, 9, 1, VX_ERR_OUT_OF_RANGE, 8, 4, 1},
        {-1, 9, 9, VX_ERR_OUT_OF_RANGE, -1, 9, 9}, // negative capacity always fails
        {8, 4, 2, VX_OK, 8, 4, 2},
        {100, 50, 20, VX_OK, 8, 4, 2},
    };
    for (const Case &c : cases) {
        Words into(8 * 4 * 2, 0);
        int w = c.w, h = c.h, d = c.d;
        EXPECT_EQ(vxUtilLoadMVDFileNA(file.c_str(), &w, &h, &d, into.data(), 0, nullptr), c.status);
        EXPECT_EQ(w, c.ow);
        EXPECT_EQ(h, c.oh);
        EXPECT_EQ(d, c.od);
        if (c.status == VX_OK) {
            EXPECT_EQ(into, volume);
        }
    }
}

// A 20 x 10 x 3 capacity gets the 64 voxels packed with the file's width 8, not 20, and the rest
// of the buffer keeps its marker.
TEST_F(MvdIntoBuffer, VoxelsAreStoredDenselyWithTheFilesWidth) {
    Words into(20 * 10 * 3, 0xDEADBEEFu);
    int w = 20, h = 10, d = 3;
    ASSERT_EQ(vxUtilLoadMVDFileNA(file.c_str(), &w, &h, &d, into.data(), 0, nullptr), VX_OK);
    EXPECT_EQ(Words(into.begin(), into.begin() + 64), volume);
    EXPECT_EQ(Words(into.begin() + 64, into.end()), Words(into.size() - 64, 0xDEADBEEFu));
}

// The comment size counts the terminating NUL: size 4 gives three characters, size 1 only the
// terminator, size 7 all six. Size 0 leaves the buffer untouched.
TEST_F(MvdIntoBuffer, CommentIsCutToItsCapacity) {
    struct Case {
        int size;
        const char *expected;
    };
    for (Case c : {Case{4, "abc"}, Case{1, ""}, Case{6, "abcde"}, Case{7, "abcdef"},
                   Case{100, "abcdef"}}) {
        char comment[100];
        std::memset(comment, '#', sizeof comment);
        Words into(64);
        int w = 8, h = 4, d = 2;
        ASSERT_EQ(vxUtilLoadMVDFileNA(file.c_str(), &w, &h, &d, into.data(), c.size, comment),
                  VX_OK);
        EXPECT_STREQ(comment, c.expected) << c.size;
        EXPECT_EQ(into, volume);
    }
    char untouched[4] = {'x', 'y', 'z', 'w'};
    Words into(64);
    int w = 8, h = 4, d = 2;
    ASSERT_EQ(vxUtilLoadMVDFileNA(file.c_str(), &w, &h, &d, into.data(), 0, untouched), VX_OK);
    EXPECT_EQ(std::string(untouched, 4), "xyzw");
}

TEST_F(MvdIntoBuffer, NullArgumentsAreRefusedBeforeOpening) {
    // The file does not exist: an argument error proves it was not opened.
    const std::string missing = path("missing.mvd");
    Words into(64);
    char comment[8];
    int w = 8, h = 4, d = 2;
    EXPECT_EQ(vxUtilLoadMVDFileNA(missing.c_str(), &w, &h, &d, nullptr, 0, nullptr),
              VX_ERR_INVALID_ARGUMENT);
    // A positive comment size requires a comment buffer.
    EXPECT_EQ(vxUtilLoadMVDFileNA(missing.c_str(), &w, &h, &d, into.data(), 5, nullptr),
              VX_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(vxUtilLoadMVDFileNA(nullptr, &w, &h, &d, into.data(), 0, nullptr),
              VX_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(vxUtilLoadMVDFileNA(missing.c_str(), nullptr, &h, &d, into.data(), 0, nullptr),
              VX_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(vxUtilLoadMVDFileNA(missing.c_str(), &w, nullptr, &d, into.data(), 0, nullptr),
              VX_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(vxUtilLoadMVDFileNA(missing.c_str(), &w, &h, nullptr, into.data(), 0, nullptr),
              VX_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(vxUtilLoadMVDFileNA(missing.c_str(), &w, &h, &d, into.data(), 8, comment),
              VX_ERR_FILE_NOT_FOUND);
    // A negative size with no buffer is not an argument error, so the loader goes on to open the
    // file and reports it missing.
    EXPECT_EQ(vxUtilLoadMVDFileNA(missing.c_str(), &w, &h, &d, into.data(), -3, nullptr),
              VX_ERR_FILE_NOT_FOUND);
}

} // namespace

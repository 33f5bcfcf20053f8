// vxtool's command line: help, usage errors, file errors, and what info says about files.
#include <cstring>

#include "tool_test_support.h"
#include "vxUtil.h"

namespace {

using namespace tooltest;

// ---- Help -----------------------------------------------------------------------------------

TEST(VxtoolHelp, EveryCommandHasHelpOnStandardOutput) {
    // Each subcommand's --help counts as a success: exit status 0, the usage text on standard
    // output and nothing on the error stream.
    for (const char *command : {"info", "convert", "view", "snapshot"}) {
        Outcome r = vxtool({command, "--help"});
        EXPECT_EQ(r.exitStatus, 0) << command;
        // rfind with a start position of 0 can only match at index 0, so this checks that the
        // output begins with "usage: vxtool " followed by the command; a match anywhere else, or
        // npos, fails.
        EXPECT_EQ(r.out.rfind(std::string("usage: vxtool ") + command, 0), 0u) << r.out;
        EXPECT_EQ(r.err, "") << command;
    }
    Outcome top = vxtool({"--help"});
    EXPECT_EQ(top.exitStatus, 0);
    // The top-level help must mention every command followed by the placeholder of its first
    // operand, anywhere in the text.
    for (const char *command : {"info FILE", "convert IN", "view FILE", "snapshot FILE"})
        EXPECT_NE(top.out.find(command), std::string::npos) << command;
}

// ---- Wrong command lines: exit status 2 and one line naming what was wrong ------------------

struct UsageCase {
    // The arguments after the program name, exactly as passed; an empty list means no command at
    // all.
    std::vector<std::string> args;
    // The exact error line expected. It points at the command's own help page, or at the top-level
    // one when no known command was given.
    const char *line;
};

// A usage error exits with status 2, writes exactly one line to the error stream and nothing to
// standard output. The line reads "vxtool: [COMMAND: ][WHAT: ]invalid argument (reason); see ...
// --help". WHAT quotes the offending option in a normalised form: --packing=x is shown as
// --packing x. For a list such as --planes 3,20 or --camera 1,2,x,4, only the bad element is
// quoted. A wrong count of elements quotes the whole list.
TEST(VxtoolUsage, WrongCommandLinesAreRefusedWithOneLine) {
    const UsageCase cases[] = {
        {{}, "vxtool: invalid argument (no command given); see vxtool --help"},
        {{"frobnicate"}, "vxtool: frobnicate: invalid argument (unknown command); see vxtool --help"},
        {{"info"}, "vxtool: info: FILE: invalid argument (give exactly one file); see vxtool info --help"},
        {{"info", "a.mvd", "b.mvd"}, "vxtool: info: FILE: invalid argument (give exactly one file); see vxtool info --help"},
        {{"info", "--bogus", "a.mvd"}, "vxtool: info: --bogus: invalid argument (unknown option); see vxtool info --help"},
        {{"info", "-x", "a.mvd"}, "vxtool: info: -x: invalid argument (unknown option); see vxtool info --help"},
        {{"convert", "a.mvd"}, "vxtool: convert: IN OUT: invalid argument (give an input and an output file); see vxtool convert --help"},
        {{"convert", "--packing", "7", "a.mvd", "b.mvd"}, "vxtool: convert: --packing 7: invalid argument (expected a whole number from 0 to 6); see vxtool convert --help"},
        {{"convert", "--packing=x", "a.mvd", "b.mvd"}, "vxtool: convert: --packing x: invalid argument (expected a whole number from 0 to 6); see vxtool convert --help"},
        {{"convert", "a.mvd", "b.mvd", "--packing"}, "vxtool: convert: --packing: invalid argument (needs a value); see vxtool convert --help"},
        {{"convert", "--packing", "1", "a.mvd", "b.tga"}, "vxtool: convert: --packing: invalid argument (applies to an .mvd output only); see vxtool convert --help"},
        {{"convert", "--plane", "1", "a.mvd", "b.mvd"}, "vxtool: convert: --plane: invalid argument (applies to a .tga output only); see vxtool convert --help"},
        {{"convert", "a.mvd", "b.tga", "c.mvd"}, "vxtool: convert: a.mvd: invalid argument (several inputs must all be TGA frames); see vxtool convert --help"},
        {{"snapshot", "a.mvd"}, "vxtool: snapshot: FILE OUT.png: invalid argument (give a file and a PNG file); see vxtool snapshot --help"},
        {{"snapshot", "--view", "sideways", "a.mvd", "a.png"}, "vxtool: snapshot: --view sideways: invalid argument (expected front, right, left, back, top or bottom); see vxtool snapshot --help"},
        {{"snapshot", "--camera", "1,2,3", "a.mvd", "a.png"}, "vxtool: snapshot: --camera 1,2,3: invalid argument (expected EYEZ,ANGLEX,ANGLEY,ANGLEZ); see vxtool snapshot --help"},
        {{"snapshot", "--camera", "1,2,x,4", "a.mvd", "a.png"}, "vxtool: snapshot: --camera x: invalid argument (expected a number); see vxtool snapshot --help"},
        {{"snapshot", "--display", "wide", "a.mvd", "a.png"}, "vxtool: snapshot: --display wide: invalid argument (expected normal, flat, individual or none); see vxtool snapshot --help"},
        {{"snapshot", "--planes", "3,20", "a.mvd", "a.png"}, "vxtool: snapshot: --planes 20: invalid argument (expected a whole number from 0 to 19); see vxtool snapshot --help"},
        {{"snapshot", "--no-box=1", "a.mvd", "a.png"}, "vxtool: snapshot: --no-box=1: invalid argument (--no-box takes no value); see vxtool snapshot --help"},
        {{"view", "--seconds", "-1", "a.mvd"}, "vxtool: view: --seconds: invalid argument (expected 0 or more); see vxtool view --help"},
    };
    for (const auto &c : cases) {
        Outcome r = vxtool(c.args);
        std::string shown;
        // The arguments joined with trailing spaces. They serve only to label a failing case.
        for (const auto &a : c.args) shown += a + " ";
        EXPECT_EQ(r.exitStatus, 2) << shown;
        // errorLine is empty unless the error stream holds exactly one line, so this also rejects
        // any extra lines. The full stream is printed on failure.
        EXPECT_EQ(r.errorLine(), c.line) << shown << "\n" << r.err;
        EXPECT_EQ(r.out, "") << shown;
    }
}

// ---- Files that cannot be read or written: exit status 1 and the status text ----------------

class VxtoolFiles : public ToolTest {};

// File errors exit with status 1 and write one line, "vxtool: COMMAND: FILE: status text". The
// status text is sometimes followed by a detail in parentheses. Each faulty input is written into
// the test's folder before it is used.
TEST_F(VxtoolFiles, UnreadableFilesAreReportedWithTheirStatusText) {
    // 24 red words, one per voxel of the 4 x 3 x 2 volume written next. It is a readable input for
    // the convert and snapshot cases.
    Words lit(4 * 3 * 2, word(255, 0, 0));
    std::string volume = writeMvd("volume.mvd", 0, 4, 3, 2, lit);
    std::string text = writeBytes("notes.txt", {'h', 'i'});
    // Forty bytes that are long enough for a header but do not start like an MVD file.
    std::string badMagic = writeBytes("magic.mvd", Bytes(40, 'X'));
    // Starts like an MVD header but is only 8 bytes long, so it ends inside the header. That is
    // reported as an unspecified file error, not as a format error.
    std::string shortMvd = writeBytes("short.mvd", {'M', 'V', 'D', 1, 0, 4, 1, 0});
    // A TGA header whose image type byte is 10 (run-length true colour) instead of 2, the
    // uncompressed true-colour type. It describes 2 x 2 at 32 bits and carries no pixel data.
    Bytes rle = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 32, 0x20};
    std::string packedTga = writeBytes("packed.tga", rle);
    // The name promises 4 x 4 x 2 = 32 grey bytes, but the file holds 31.
    std::string shortRaw = writeBytes("scan-4-4-2-GRAY8.raw", Bytes(31, 7));
    std::string rgbRaw = writeBytes("scan-2-2-1-RGB.raw", Bytes(4, 7));
    std::string namelessRaw = writeBytes("scan.raw", Bytes(4, 7));
    // 2000000000 x 2000000000 x 20 is 8e19 bytes, more than a 64-bit count can hold. The expected
    // line still quotes the three sizes as written, against the 16 bytes present.
    std::string hugeRaw = writeBytes("huge-2000000000-2000000000-20-GRAY8.raw", Bytes(16, 7));

    struct Case {
        std::vector<std::string> args;
        std::string line;
    };
    // missing.raw has no size fields in its name, yet it is reported as not found, so a missing
    // file is reported ahead of the RAW name check. Output problems name the output file, except
    // --plane, which names the option and its value. The view case names DISPLAY rather than the
    // missing file, so without a display view is refused before its file is read.
    const Case cases[] = {
        {{"info", path("missing.mvd")}, "vxtool: info: " + path("missing.mvd") + ": file not found"},
        {{"info", path("missing.raw")}, "vxtool: info: " + path("missing.raw") + ": file not found"},
        {{"info", text}, "vxtool: info: " + text + ": invalid file extension (expected .mvd, .tga or .raw)"},
        {{"info", path("")}, "vxtool: info: " + path("") + ": invalid file extension (expected .mvd, .tga or .raw)"},
        {{"info", badMagic}, "vxtool: info: " + badMagic + ": invalid format"},
        {{"info", shortMvd}, "vxtool: info: " + shortMvd + ": unspecified file error"},
        {{"info", packedTga}, "vxtool: info: " + packedTga + ": invalid format (it is not uncompressed true colour)"},
        {{"info", shortRaw}, "vxtool: info: " + shortRaw + ": unspecified file error (the file holds 31 bytes, its name says 4 x 4 x 2)"},
        {{"info", rgbRaw}, "vxtool: info: " + rgbRaw + ": invalid format (the voxel type is not GRAY8)"},
        {{"info", namelessRaw}, "vxtool: info: " + namelessRaw + ": invalid format (no hyphen before the voxel type; names are BASE-WIDTH-HEIGHT-DEPTH-GRAY8.raw)"},
        {{"info", hugeRaw}, "vxtool: info: " + hugeRaw + ": unspecified file error (the file holds 16 bytes, its name says 2000000000 x 2000000000 x 20)"},
        {{"convert", path("missing.tga"), path("out.mvd")}, "vxtool: convert: " + path("missing.tga") + ": file not found"},
        {{"convert", volume, path("out.xyz")}, "vxtool: convert: " + path("out.xyz") + ": invalid file extension (expected .mvd, .tga or .raw)"},
        {{"convert", volume, path("no/such/folder/out.mvd")}, "vxtool: convert: " + path("no/such/folder/out.mvd") + ": could not open the file"},
        {{"convert", "--plane", "2", volume, path("out.tga")}, "vxtool: convert: --plane 2: out of range (the volume has 2 planes)"},
        {{"convert", volume, path("out-9-9-9-GRAY8.raw")}, "vxtool: convert: " + path("out-9-9-9-GRAY8.raw") + ": invalid argument (the name says 9 x 9 x 9, the volume is 4 x 3 x 2)"},
        {{"snapshot", volume, path("out.jpg")}, "vxtool: snapshot: " + path("out.jpg") + ": invalid file extension (expected .png)"},
        {{"snapshot", path("missing.mvd"), path("out.png")}, "vxtool: snapshot: " + path("missing.mvd") + ": file not found"},
        {{"snapshot", badMagic, path("out.png")}, "vxtool: snapshot: " + badMagic + ": invalid format"},
#if !defined(_WIN32) // (Windows always has a screen)
        {{"view", path("missing.mvd")}, "vxtool: view: DISPLAY is not set: invalid argument (no window can open; vxtool snapshot renders without one)"},
#endif
    };
    for (const auto &c : cases) {
        // Every case runs with DISPLAY set but empty, which the view case reports.
        Outcome r = vxtool(c.args, {"DISPLAY="});
        // Status 1 separates file errors from usage errors, which exit with 2.
        EXPECT_EQ(r.exitStatus, 1) << c.line;
        EXPECT_EQ(r.errorLine(), c.line) << r.err;
    }
    // Nothing was written for the failed conversions and snapshots.
    for (const char *name : {"out.mvd", "out.xyz", "out.tga", "out.jpg", "out.png"})
        EXPECT_FALSE(exists(name)) << name;
}

// Several TGA inputs are stacked into one volume only if they all share the first frame's size. A
// 2 x 2 frame takes 2*2*4 = 16 bytes of red, green, blue and depth, and a 3 x 2 frame takes 24.
// The mismatching second frame is the one named, and no volume is left behind.
TEST_F(VxtoolFiles, AConversionOfFramesOfDifferentSizesIsRefused) {
    std::string a = writeTga("a.tga", 2, 2, Bytes(16, 9));
    std::string b = writeTga("b.tga", 3, 2, Bytes(24, 9));
    Outcome r = vxtool({"convert", a, b, path("stack.mvd")});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.errorLine(),
              "vxtool: convert: " + b + ": invalid argument (is 3 x 2, the first frame 2 x 2)");
    EXPECT_FALSE(exists("stack.mvd"));
}

// ---- info -----------------------------------------------------------------------------------

class VxtoolInfo : public ToolTest {};

// Plane words count as non-black by their colour bits. Words 0, 7 and 23 have colour, word 9 has
// bits only below the colour, and the other 20 are zero, giving 3 of 24. The comment's line break
// is shown as a space, and packing 2 is shown with its constant name.
TEST_F(VxtoolInfo, DescribesAnMvdVolume) {
    Words words(4 * 3 * 2, 0);
    words[0] = word(255, 255, 255, 5);
    words[7] = word(0, 8, 0);           // the smallest green the packing keeps
    words[9] = 0x07070007u;             // only bits below the colour: black
    words[23] = word(0, 0, 200, 600);
    std::string file = writeMvd("v.mvd", MVD_COLOR15_RLE, 4, 3, 2, words, "two\nlines");
    Outcome r = vxtool({"info", file});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "file:      " + file + "\n"
                     "kind:      MVD volume\n"
                     "size:      4 x 3 x 2 (24 voxels)\n"
                     "format:    75, plane words\n"
                     "packing:   2 MVD_COLOR15_RLE (2-byte 15-bit colour, run-length packed)\n"
                     "comment:   two lines\n"
                     "non-black: 3 of 24 voxels\n");
}

// A depth of 0 is a single plane of width x height voxels, so 5 x 2 gives 10, shown with "(one
// plane)". A null comment is shown as "(none)", and a colour of 8 per channel still counts as
// non-black.
TEST_F(VxtoolInfo, DescribesAOnePlaneMvdWithoutComment) {
    std::string file = writeMvd("p.mvd", MVD_WORD32, 5, 2, 0, Words(10, word(8, 8, 8)));
    Outcome r = vxtool({"info", file});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(r.out.find("size:      5 x 2 x 0 (one plane) (10 voxels)\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("packing:   0 MVD_WORD32 (4-byte plane words, lossless)\n"), std::string::npos);
    EXPECT_NE(r.out.find("comment:   (none)\n"), std::string::npos);
    EXPECT_NE(r.out.find("non-black: 10 of 10 voxels\n"), std::string::npos);
}

// The depth range covers every pixel, black ones included: the black pixel's 7 is the minimum. The
// third pixel, with only blue 1, still counts as lit, which gives 2 of 3.
TEST_F(VxtoolInfo, DescribesATgaFrame) {
    // Three pixels: lit at depth 40, black at depth 7, lit blue at depth 200.
    Bytes rgbz = {10, 20, 30, 40, 0, 0, 0, 7, 0, 0, 1, 200};
    std::string file = writeTga("f.tga", 3, 1, rgbz, "frame");
    Outcome r = vxtool({"info", file});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "file:      " + file + "\n"
                     "kind:      TGA image\n"
                     "size:      3 x 1 (3 pixels)\n"
                     "format:    32-bit true colour, origin top left; loads as data format 72\n"
                     "depth:     alpha 7 to 200\n"
                     "comment:   frame\n"
                     "non-black: 2 of 3 pixels\n");
}

// The grey values 3, 250 and 9 are the non-zero voxels of the 8. The range runs from the minimum 0
// to 250.
TEST_F(VxtoolInfo, DescribesARawVolumeAndTheBytesAfterIt) {
    Bytes grey = {0, 3, 0, 250, 9, 0, 0, 0};
    std::string file = writeRaw("scan", 2, 2, 2, grey);
    {
        Outcome r = vxtool({"info", file});
        ASSERT_EQ(r.exitStatus, 0) << r.err;
        EXPECT_EQ(r.out, "file:      " + file + "\n"
                         "kind:      RAW volume\n"
                         "size:      2 x 2 x 2 (8 voxels)\n"
                         "format:    81, 8-bit grey\n"
                         "grey:      0 to 250\n"
                         "non-black: 3 of 8 voxels\n");
    }
    // Three bytes past the 2 x 2 x 2 = 8 voxels get their own extra line but change neither the
    // size nor the count. writeBytes rewrites the same file only because that is the name writeRaw
    // gave it, and file is what info reads again.
    grey.insert(grey.end(), {1, 2, 3});
    writeBytes("scan-2-2-2-GRAY8.raw", grey);
    Outcome r = vxtool({"info", file});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(r.out.find("extra:     3 bytes after the last voxel (ignored)\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("non-black: 3 of 8 voxels\n"), std::string::npos);
}

} // namespace

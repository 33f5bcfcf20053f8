// Files that end early, writes that fail, sizes that cannot be honoured, and files that are
// not regular files: every reader and writer reports them instead of succeeding.
#include <sys/stat.h>
#if defined(_WIN32)
#include <windows.h>
#endif

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "util_test_support.h"

namespace {

using vxtest::Bytes;
using vxtest::cat;
using vxtest::le16;
using vxtest::OwnedBuffer;
using vxtest::readFile;
using vxtest::writeFile;
using Words = std::vector<std::uint32_t>;

class FileFaults : public vxtest::TempDirTest {};

// A test volume of n words. Words 0 and 1 of every five hold the same value; the rest are i times
// a constant, wrapped to 32 bits (for example, i = 2 gives 0x3C6EF372). Neighbouring words
// therefore both repeat and differ.
Words someVolume(std::size_t n) {
    Words v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = (i % 5 < 2) ? 0xF8F8F800u : std::uint32_t(i * 0x9E3779B9u);
    return v;
}

// A bare MVD header: the magic and version 1, then the packing and that packing's per-unit byte
// count from unit. Width, height and depth follow through le16, then six zero bytes. packing must
// be 0 to 6, because it indexes unit.
Bytes mvdHeader(int packing, int w, int h, int d) {
    const int unit[7] = {4, 2, 2, 3, 1, 1, 4};
    Bytes b = {'M', 'V', 'D', 1, std::uint8_t(packing), std::uint8_t(unit[packing])};
    le16(b, w);
    le16(b, h);
    le16(b, d);
    b.insert(b.end(), {0, 0, 0, 0, 0, 0});
    return b;
}

// An 18-byte uncompressed true-colour TGA header (image type 2) for 32-bit pixels with descriptor
// 0x20. idLength announces an ID field of that many bytes, which the caller appends before the
// pixels.
Bytes tgaHeader(int w, int h, int idLength = 0) {
    Bytes b = {std::uint8_t(idLength), 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    le16(b, w);
    le16(b, h);
    b.push_back(32);
    b.push_back(0x20);
    return b;
}

// ---- Writes that fail -------------------------------------------------------------------------

TEST_F(FileFaults, SaversReportAFullDisk) {
    struct stat st {};
    // Every write to /dev/full fails. If it is missing or is not a character device, the test is
    // skipped.
    if (stat("/dev/full", &st) != 0 || !S_ISCHR(st.st_mode)) GTEST_SKIP() << "no /dev/full";
    // Small files fail when they are flushed, large ones while they are written.
    for (int width : {3, 300000 / 16}) {
        // width x 4 x 2 words, one per voxel. The TGA savers below take the same count as width x
        // 8 pixels.
        const Words volume = someVolume(std::size_t(width) * 4 * 2);
        for (int packing = 0; packing < 7; ++packing)
            EXPECT_EQ(vxUtilSaveMVDFile("/dev/full", packing, width, 4, 2, volume.data(), "c"),
                      VX_ERR_FILE)
                << "packing " << packing << " width " << width;
        // One depth per word, each 7, for the saver that takes a depth buffer.
        std::vector<unsigned short> depths(volume.size(), 7);
        for (unsigned format : {68u, 70u, 72u, 74u, 75u})
            EXPECT_EQ(vxUtilSaveBufferAsTGA("/dev/full", width, 8, format, volume.data(),
                                            depths.data(), "c"),
                      VX_ERR_IMAGE_WRITE)
                << "format " << format;
        EXPECT_EQ(vxUtilSaveMVD32AsTGA("/dev/full", width, 8, volume.data(), nullptr),
                  VX_ERR_IMAGE_WRITE);
    }
    // RAW adds its suffix to the base name, so its file is reached through a link.
    const std::string base = path("full");
    // The link carries the full name the RAW writer forms for 64 x 64 x 4, so the write lands on
    // /dev/full.
    std::filesystem::create_symlink("/dev/full", base + "-64-64-4-GRAY8.raw");
    const Bytes voxels(64 * 64 * 4, 9);
    char name[512];
    EXPECT_EQ(vxUtilSaveRAW(base.c_str(), 0, 64, 64, 4, voxels.data(), sizeof name, name),
              VX_ERR_FILE);
    // 1 x 1 x 0 forms a different name, a plain file in the folder, so the same call succeeds
    // there.
    EXPECT_EQ(vxUtilSaveRAW(base.c_str(), 0, 1, 1, 0, voxels.data(), sizeof name, name), VX_OK)
        << "another name is an ordinary file";
}

// ---- Reads that end early -------------------------------------------------------------------

TEST_F(FileFaults, EveryTruncatedMvdFileIsRefused) {
    const Words volume = someVolume(6 * 3 * 2);
    for (int packing = 0; packing < 7; ++packing) {
        const std::string full = path("full.mvd");
        ASSERT_EQ(vxUtilSaveMVDFile(full.c_str(), packing, 6, 3, 2, volume.data(), "note"), VX_OK);
        const Bytes bytes = readFile(full);
        // Every prefix of the file: inside the header, the comment, or the voxels.
        for (std::size_t size = 0; size < bytes.size(); ++size) {
            const std::string file = path("cut.mvd");
            writeFile(file, Bytes(bytes.begin(), bytes.begin() + std::ptrdiff_t(size)));
            // OwnedBuffer holds the buffer the loader fills. On failure the data and comment
            // pointers must stay null and the width 0, so nothing is left to release.
            OwnedBuffer loaded;
            ASSERT_EQ(vxUtilLoadMVDFile(file.c_str(), &loaded.b), VX_ERR_FILE)
                << "packing " << packing << " cut to " << size;
            EXPECT_EQ(loaded.b.data, nullptr);
            EXPECT_EQ(loaded.b.comment, nullptr);
            EXPECT_EQ(loaded.b.width, 0);
            Words into(volume.size());
            int w = 6, h = 3, d = 2;
            char comment[8];
            // The loader into the caller's buffer gets the expected 6 x 3 x 2 and an 8-byte
            // comment buffer. It must refuse every cut as well.
            ASSERT_EQ(vxUtilLoadMVDFileNA(file.c_str(), &w, &h, &d, into.data(), 8, comment),
                      VX_ERR_FILE)
                << "packing " << packing << " cut to " << size;
        }
    }
}

TEST_F(FileFaults, TruncatedTgaFilesAreRefused) {
    Bytes pixels(3 * 2 * 4, 0x55);
    // An 18-byte header announcing a 4-byte ID, the ID "abcd", then 3 x 2 pixels of 4 bytes: 46
    // bytes in all. Cuts at 19 and 21 fall inside the ID, and 22 ends right after it with no
    // pixels. 45 lacks one byte, and 33 stops 11 bytes into the 24 bytes of pixels.
    const Bytes full = cat({tgaHeader(3, 2, 4), {'a', 'b', 'c', 'd'}, pixels});
    for (std::size_t size : {std::size_t(19), std::size_t(21), std::size_t(22), full.size() - 1,
                             full.size() - 13}) {
        const std::string file = path("cut.tga");
        writeFile(file, Bytes(full.begin(), full.begin() + std::ptrdiff_t(size)));
        OwnedBuffer loaded;
        EXPECT_EQ(vxUtilLoadTGA(file.c_str(), 72, &loaded.b, nullptr), VX_ERR_FILE) << size;
        EXPECT_EQ(loaded.b.data, nullptr);
        EXPECT_EQ(loaded.b.comment, nullptr);
        Bytes into(24);
        int w = 3, h = 2;
        EXPECT_EQ(vxUtilLoadTGANA(file.c_str(), 72, &w, &h, into.data(), 0, nullptr, nullptr),
                  VX_ERR_FILE)
            << size;
    }
    // The whole file loads.
    const std::string file = path("whole.tga");
    writeFile(file, full);
    OwnedBuffer loaded;
    // The uncut file loads, so in every refused case the cut is the only fault.
    EXPECT_EQ(vxUtilLoadTGA(file.c_str(), 72, &loaded.b, nullptr), VX_OK);
}

// A FIFO has no size to check in advance: the loaders find the early end while reading and
// release what they allocated. On Windows the FIFO is a named pipe.
class FifoFile {
  public:
#if defined(_WIN32)
    FifoFile(const std::string &path, Bytes bytes)
        : path_("\\\\.\\pipe\\vxutil-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::filesystem::path(path).filename().string()) {
        pipe_ = CreateNamedPipeA(path_.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT,
                                 1, 65536, 65536, 0, nullptr);
        EXPECT_NE(pipe_, INVALID_HANDLE_VALUE);
        // The thread waits for the loader to connect, writes all the bytes, flushes, then closes
        // its end, which the reader sees as the end of the data. ERROR_PIPE_CONNECTED means the
        // reader connected before ConnectNamedPipe was called.
        writer_ = std::thread([this, bytes] {
            if (pipe_ == INVALID_HANDLE_VALUE) return;
            if (ConnectNamedPipe(pipe_, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED) {
                DWORD written = 0;
                WriteFile(pipe_, bytes.data(), DWORD(bytes.size()), &written, nullptr);
                FlushFileBuffers(pipe_);
            }
            CloseHandle(pipe_);
        });
    }
#else
    FifoFile(const std::string &path, Bytes bytes) : path_(path) {
        // mkfifo fails if the path already exists, so each FIFO path must be removed before it is
        // used again.
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
        // fopen for writing blocks until a reader opens the FIFO. The thread then writes every
        // byte and closes the FIFO, which gives the reader end-of-file.
        writer_ = std::thread([this, bytes] {
            FILE *f = std::fopen(path_.c_str(), "wb");
            if (!f) return;
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        });
    }
#endif
    // Joining waits for the writer, which on POSIX stays blocked in fopen until something opens
    // the FIFO for reading. A FifoFile must therefore be read before it is destroyed.
    ~FifoFile() { writer_.join(); }
    const char *path() const { return path_.c_str(); }

  private:
    std::string path_;
#if defined(_WIN32)
    HANDLE pipe_ = INVALID_HANDLE_VALUE;
#endif
    std::thread writer_;
};

TEST_F(FileFaults, ShortDataFromAPipeIsFoundWhileReading) {
    const Words volume = someVolume(40 * 3);
    // For each packing, a 40 x 3 single plane is saved. It is first fed whole through a FIFO,
    // which must load. It is then fed with its last byte dropped, which must fail with nothing
    // left allocated.
    for (int packing = 0; packing < 7; ++packing) {
        ASSERT_EQ(vxUtilSaveMVDFile(path("v.mvd").c_str(), packing, 40, 3, 0, volume.data(), "n"),
                  VX_OK);
        Bytes bytes = readFile(path("v.mvd"));
        {
            FifoFile fifo(path("whole"), bytes);
            OwnedBuffer loaded;
            EXPECT_EQ(vxUtilLoadMVDFile(fifo.path(), &loaded.b), VX_OK) << packing;
        }
        // Removed so that the next packing's mkfifo can create the path again.
        std::filesystem::remove(path("whole"));
        bytes.pop_back();
        FifoFile fifo(path("short"), bytes);
        OwnedBuffer loaded;
        EXPECT_EQ(vxUtilLoadMVDFile(fifo.path(), &loaded.b), VX_ERR_FILE) << packing;
        EXPECT_EQ(loaded.b.data, nullptr);
        EXPECT_EQ(loaded.b.comment, nullptr);
        std::filesystem::remove(path("short"));
    }
    // A TGA with a 1-byte ID and pixel data one byte short of 3 x 2 x 4, loaded as format 73.
    Bytes tga = cat({tgaHeader(3, 2, 1), {'x'}, Bytes(3 * 2 * 4 - 1, 1)});
    FifoFile fifo(path("tga"), tga);
    OwnedBuffer loaded;
    EXPECT_EQ(vxUtilLoadTGA(fifo.path(), 73, &loaded.b, nullptr), VX_ERR_FILE);
    EXPECT_EQ(loaded.b.data, nullptr);
    EXPECT_EQ(loaded.b.comment, nullptr);
}

// A file larger than 4 GiB (sparse: its tail is a hole) whose first bytes are a small MVD
// volume: the size check must see the file's whole length, not a 32-bit remainder of it.
TEST_F(FileFaults, FilesBeyondFourGiBAreMeasuredWhole) {
    const Words volume = someVolume(8 * 4 * 2);
    const std::string file = path("huge.mvd");
    ASSERT_EQ(vxUtilSaveMVDFile(file.c_str(), MVD_WORD32, 8, 4, 2, volume.data(), "x"), VX_OK);
    // This size is only printed if the load fails.
    const std::uintmax_t bytes = std::filesystem::file_size(file);
    // Grown so that the length modulo 2^32 is shorter than the volume's data.
    std::filesystem::resize_file(file, (std::uintmax_t(1) << 32) + 20);
    OwnedBuffer loaded;
    ASSERT_EQ(vxUtilLoadMVDFile(file.c_str(), &loaded.b), VX_OK) << bytes << " bytes of volume";
    // The volume's words read back unchanged; the hole after them is ignored.
    EXPECT_EQ(Words(loaded.words(), loaded.words() + volume.size()), volume);
    std::filesystem::remove(file);
}

// ---- Sizes that cannot be honoured -----------------------------------------------------------

TEST_F(FileFaults, OversizedVolumesAreRefusedBeforeAllocating) {
    struct Case {
        const char *what;
        Bytes file;
        unsigned status;
    };
    // 16384 x 16384 plane words are exactly VXUTIL_MAX_BUFFER_BYTES: allowed, but the file
    // cannot hold them, which is found before allocating. One more row is over the limit.
    const Case cases[] = {
        {"65535^3 words", cat({mvdHeader(0, 65535, 65535, 65535), Bytes(64, 0)}), VX_ERR_NO_MEMORY},
        {"65535^3 packed", cat({mvdHeader(6, 65535, 65535, 65535), {0xFF, 0xFF, 0xFF, 0xFF}}),
         VX_ERR_NO_MEMORY},
        {"one row over", cat({mvdHeader(0, 16384, 16385, 0), Bytes(64, 0)}), VX_ERR_NO_MEMORY},
        {"at the limit, unpacked", cat({mvdHeader(4, 16384, 16384, 1), Bytes(64, 0)}),
         VX_ERR_FILE},
        {"at the limit, 8-bit packets", cat({mvdHeader(5, 16384, 16384, 0), Bytes(64, 0xFF)}),
         VX_ERR_FILE},
        {"at the limit, 16-bit packets", cat({mvdHeader(2, 16384, 16384, 0), Bytes(64, 0xFF)}),
         VX_ERR_FILE},
        {"short unpacked data", cat({mvdHeader(3, 10, 10, 10), Bytes(2999, 0)}), VX_ERR_FILE},
    };
    // 65535 cubed voxels and 16384 x 16385 words exceed VXUTIL_MAX_BUFFER_BYTES and are refused
    // with VX_ERR_NO_MEMORY. At 16384 x 16384 the size passes, but the 64 bytes present cannot
    // hold it, which gives VX_ERR_FILE. Packing 3 stores 3 bytes a voxel, so 10 x 10 x 10 needs
    // 3000 bytes, and only 2999 are there. Whatever the status, no data is returned.
    for (const Case &c : cases) {
        const std::string file = path("big.mvd");
        writeFile(file, c.file);
        OwnedBuffer loaded;
        EXPECT_EQ(vxUtilLoadMVDFile(file.c_str(), &loaded.b), c.status) << c.what;
        EXPECT_EQ(loaded.b.data, nullptr);
    }
    // Into the caller's buffer there is no limit, but nothing is written from a file that is
    // too short for its header.
    const std::string file = path("na.mvd");
    // A header claiming 65535 cubed words, with only 64 bytes after it, is loaded into a 16-word
    // buffer. The shortfall must be found before any word is stored, so the buffer keeps its
    // 0xDEADBEEF fill.
    writeFile(file, cat({mvdHeader(0, 65535, 65535, 65535), Bytes(64, 0x11)}));
    Words into(16, 0xDEADBEEFu);
    int w = 65535, h = 65535, d = 65535;
    EXPECT_EQ(vxUtilLoadMVDFileNA(file.c_str(), &w, &h, &d, into.data(), 0, nullptr), VX_ERR_FILE);
    EXPECT_EQ(into, Words(16, 0xDEADBEEFu));

    struct TgaCase {
        int w, h;
        unsigned status;
    };
    // The same limits for TGA frames, each followed by 64 bytes. The two larger sizes are refused
    // for memory, and 16384 x 16384 is refused because the file is short. The loader into a
    // 16-byte buffer is told 65535 x 65535 and must refuse without touching the buffer.
    for (TgaCase c : {TgaCase{65535, 65535, VX_ERR_NO_MEMORY},
                      TgaCase{16384, 16385, VX_ERR_NO_MEMORY},
                      TgaCase{16384, 16384, VX_ERR_FILE}}) {
        const std::string tga = path("big.tga");
        writeFile(tga, cat({tgaHeader(c.w, c.h), Bytes(64, 0)}));
        OwnedBuffer loaded;
        EXPECT_EQ(vxUtilLoadTGA(tga.c_str(), 72, &loaded.b, nullptr), c.status)
            << c.w << "x" << c.h;
        EXPECT_EQ(loaded.b.data, nullptr);
        Bytes small(16, 0xEE);
        int tw = 65535, th = 65535;
        EXPECT_EQ(vxUtilLoadTGANA(tga.c_str(), 72, &tw, &th, small.data(), 0, nullptr, nullptr),
                  VX_ERR_FILE);
        EXPECT_EQ(small, Bytes(16, 0xEE));
    }
}

} // namespace

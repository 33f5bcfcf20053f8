// Checked file access shared by the MVD, TGA and RAW readers and writers.
#include "file_io.h"

#include <sys/stat.h>
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vx::util {

File::File(const char *path, const char *mode) : file_(std::fopen(path, mode)) {}

File::~File() {
    if (file_) std::fclose(file_);
}

// Closes any file already held before reopening, and clears the write-failure flag so a reused
// File reports only its new writes.
bool File::open(const char *path, const char *mode) {
    if (file_) std::fclose(file_);
    file_ = std::fopen(path, mode);
    writeFailed_ = false;
    return file_ != nullptr;
}

bool File::read(void *dst, std::size_t n) {
    return readSome(dst, n) == n;
}

// Returns fewer than n bytes at end of file or on a read error; a request of 0 returns 0 without
// calling fread.
std::size_t File::readSome(void *dst, std::size_t n) {
    if (n == 0) return 0;
    return std::fread(dst, 1, n, file_);
}

// Discards n bytes through a 4096-byte stack chunk; false when the file ends first, with part of
// the span already consumed.
bool File::skip(std::size_t n) {
    unsigned char chunk[4096];
    while (n > 0) {
        std::size_t step = n < sizeof chunk ? n : sizeof chunk;
        if (!read(chunk, step)) return false;
        n -= step;
    }
    return true;
}

// After the first short write, later writes are dropped; the failure only shows in close's result.
void File::write(const void *src, std::size_t n) {
    if (n == 0 || writeFailed_) return;
    if (std::fwrite(src, 1, n, file_) != n) writeFailed_ = true;
}

// Gives nullopt for a pipe or other non-regular file, or when stat or tell fails; 0 when the
// position is at or past the end. Example: size 100 at position 18 gives 82.
std::optional<std::uint64_t> File::remaining() const {
#if defined(_WIN32)
    // The 64-bit forms: off_t and struct stat hold 32-bit sizes there.
    struct _stat64 st {};
    if (_fstat64(_fileno(file_), &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG)
        return std::nullopt;
    const long long pos = _ftelli64(file_);
#else
    struct stat st {};
    if (fstat(fileno(file_), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    const off_t pos = ftello(file_);
#endif
    if (pos < 0) return std::nullopt;
    if (st.st_size <= pos) return 0;
    return static_cast<std::uint64_t>(st.st_size - pos);
}

bool File::close() {
    if (!file_) return false;
    // Flushing first makes a failed buffered write count; fclose still runs, and file_ is nulled
    // so the destructor does not close it again.
    bool ok = !writeFailed_ && std::fflush(file_) == 0 && !std::ferror(file_);
    if (std::fclose(file_) != 0) ok = false;
    file_ = nullptr;
    return ok;
}

void adviseHugePages(void *block, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::size_t kPage = 4096, kHugePage = 2u << 20;
    if (bytes < 2 * kHugePage) return; // too small to hold a whole huge page once aligned
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    // madvise needs a page-aligned range, so the start rounds up and the end rounds down. Example:
    // start 0x1001 with 4 MiB gives 0x2000 to 0x401000.
    const std::uintptr_t first = (start + kPage - 1) & ~std::uintptr_t(kPage - 1);
    const std::uintptr_t end = (start + bytes) & ~std::uintptr_t(kPage - 1);
    madvise(reinterpret_cast<void *>(first), end - first, MADV_HUGEPAGE);
#else
    (void)block;
    (void)bytes;
#endif
}

std::optional<std::uint64_t> checkedProduct(std::uint64_t a, std::uint64_t b, std::uint64_t c,
                                            std::uint64_t d) {
    std::uint64_t r = 0;
    // Multiplies left to right; nullopt as soon as any partial product exceeds 64 bits.
    if (__builtin_mul_overflow(a, b, &r) || __builtin_mul_overflow(r, c, &r) ||
        __builtin_mul_overflow(r, d, &r))
        return std::nullopt;
    return r;
}

} // namespace vx::util

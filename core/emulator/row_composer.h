// Full-plane frames stored a row segment at a time: the words of one segment of a row are
// composed into rows that stay in the cache, which are then written out whole with streaming
// stores, so that no line of a plane buffer is read. SSE2 loops that every x86-64 processor
// runs, and AVX2 ones picked at run time where the processor has them; both give the same
// bytes. Only the streaming stores need aligned addresses (the plane buffers provide them);
// the compose rows and the kernels' own arrays are read and written unaligned, so that a
// device on a stack that is aligned to 16 bytes only works too.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vx::emu {

inline constexpr int kSegmentPixels = 128;
inline constexpr int kSegmentBytes = kSegmentPixels * 3;
// A compose row holds one segment of one plane; 4-byte stores reach one byte past it.
inline constexpr int kComposeStride = kSegmentBytes + 64;
// Rows 0 to 19 for the planes, row 20 for the shares that have no plane.
inline constexpr int kComposeRows = 21;

// Segments of plane rows on their way out: composed[i] is written to dst[i] with streaming
// stores and left zero for a later segment, or, when it is null, dst[i] is zeroed.
struct Outgoing {
    int count = 0;
    std::uint8_t *dst[kComposeRows];
    std::uint8_t *composed[kComposeRows];
    void add(std::uint8_t *to, std::uint8_t *from) {
        dst[count] = to;
        composed[count] = from;
        ++count;
    }
};

struct RowKernels {
    // Stores the kSegmentPixels plane words at src into the compose rows at `rows` (all zero
    // before), as the device's full-plane write stores them into black rows. Returns the
    // planes that received a colour other than black (bit p for plane p).
    std::uint32_t (*composeSegment)(bool antiAliased, std::uint8_t *rows,
                                    const std::uint32_t *src);
    // Writes out all of `outgoing` and empties it; every dst starts on a 32-byte boundary.
    void (*writeOut)(Outgoing &outgoing);
    // Zeroes n bytes at p; p on a 32-byte boundary, n a multiple of 64.
    void (*zeroLines)(std::uint8_t *p, std::size_t n);
};

// The AVX2 level; only valid where the processor has AVX2.
const RowKernels &avx2RowKernels();

// The kernels in use: AVX2 where the processor has it, unless a test turned them off
// (turning them on where they are missing keeps SSE2).
const RowKernels &rowKernels();
bool avx2RowKernelsInUse();
void useAvx2RowKernels(bool on);

// Makes the streaming stores so far visible to everything that reads the buffers next.
void finishStreaming();

} // namespace vx::emu

// The AVX2 level of row_composer.h, compiled for that extension function by function and used
// only where the processor reports it. Eight words at a time, each colour component in a
// 16-bit lane (red and blue sharing a 32-bit lane, green alone); the shares, rows and bits of
// coloured planes as in the SSE2 level, the bits by variable shifts.
#include <immintrin.h>

#include <cstring>

#include "emulator/row_composer.h"

// Applies AVX2 per function instead of to the whole file, so the binary still loads on processors
// without it; these functions are reached only through kAvx2.
#define VX_AVX2 __attribute__((target("avx2")))

namespace vx::emu {

namespace {

constexpr int kPlanes = 20;

// One 32-byte streaming store per step; with p on a 32-byte boundary and n a multiple of 64, each
// store is aligned and none runs past n.
VX_AVX2 void zeroLines(std::uint8_t *p, std::size_t n) {
    const __m256i zero = _mm256_setzero_si256();
    for (std::size_t i = 0; i < n; i += 32)
        _mm256_stream_si256(reinterpret_cast<__m256i *>(p + i), zero);
}

VX_AVX2 void writeOne(const Outgoing &outgoing, int i) {
    std::uint8_t *dst = outgoing.dst[i], *composed = outgoing.composed[i];
    // No composed row: the plane's segment is cleared instead.
    if (!composed) return zeroLines(dst, kSegmentBytes);
    const __m256i zero = _mm256_setzero_si256();
    // kSegmentBytes is 384, so twelve 32-byte steps; each copies composed bytes out and zeroes
    // them, leaving the compose row all zero for the next composeSegment.
    for (int k = 0; k < kSegmentBytes; k += 32) {
        auto *from = reinterpret_cast<__m256i *>(composed + k);
        _mm256_stream_si256(reinterpret_cast<__m256i *>(dst + k), _mm256_loadu_si256(from));
        _mm256_storeu_si256(from, zero);
    }
}

VX_AVX2 void writeOut(Outgoing &outgoing) {
    for (int i = 0; i < outgoing.count; ++i) writeOne(outgoing, i);
    // Emptied so the next segment's add calls start again at index 0.
    outgoing.count = 0;
}

template <bool AntiAliased>
VX_AVX2 std::uint32_t composeSegmentOf(std::uint8_t *rows, const std::uint32_t *src) {
    constexpr int n = kSegmentPixels;
    std::uint32_t own[n], next[n], ownAt[n], nextAt[n];
    const __m256i zero = _mm256_setzero_si256();
    const __m256i low5 = _mm256_set1_epi32(31), byte = _mm256_set1_epi32(0xFF);
    const __m256i blueBits = _mm256_set1_epi32(0xF8);
    const __m256i sinkRow = _mm256_set1_epi32(kPlanes), one = _mm256_set1_epi32(1);
    const __m256i stride = _mm256_set1_epi32(kComposeStride);
    // Byte offsets of the eight pixels of a step within a compose row, 3 bytes apart; advanced by
    // 24 after each step.
    __m256i pos = _mm256_setr_epi32(0, 3, 6, 9, 12, 15, 18, 21);
    __m256i coloured = zero;
    for (int x = 0; x < n; x += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + x));
        // Word layout as the shifts read it: red in bits 24 to 31, green 16 to 23, blue 8 to 15
        // with its low three bits dropped. Red goes to the low 16-bit lane and blue to the high
        // one, so one 16-bit multiply handles both.
        const __m256i red = _mm256_srli_epi32(v, 24);
        const __m256i green = _mm256_and_si256(_mm256_srli_epi32(v, 16), byte);
        const __m256i blue = _mm256_and_si256(_mm256_srli_epi32(v, 8), blueBits);
        const __m256i redBlue = _mm256_or_si256(red, _mm256_slli_epi32(blue, 16));
        __m256i plane, ownPixels, nextPixels = zero;
        if (AntiAliased) {
            // Anti-aliased words carry the plane in bits 5 to 9 and the fraction f, out of 32, in
            // bits 0 to 4.
            plane = _mm256_and_si256(_mm256_srli_epi32(v, 5), low5);
            const __m256i f = _mm256_and_si256(v, low5);
            const __m256i f2 = _mm256_or_si256(f, _mm256_slli_epi32(f, 16));
            // The next plane's share is (C x f) >> 5: red 200 with f 8 gives 1600 >> 5 = 50 to the
            // next plane and leaves 150. C x f is at most 255 x 31 = 7905, so the 16-bit product
            // cannot overflow.
            const __m256i nextRedBlue = _mm256_srli_epi16(_mm256_mullo_epi16(redBlue, f2), 5);
            const __m256i nextGreen = _mm256_srli_epi16(_mm256_mullo_epi16(green, f), 5);
            const __m256i ownRedBlue = _mm256_sub_epi16(redBlue, nextRedBlue);
            const __m256i ownGreen = _mm256_sub_epi16(green, nextGreen);
            // Green moves to byte 1 beside red in byte 0 and blue in byte 2, giving memory bytes
            // R, G, B, 0.
            ownPixels = _mm256_or_si256(ownRedBlue, _mm256_slli_epi32(ownGreen, 8));
            nextPixels = _mm256_or_si256(nextRedBlue, _mm256_slli_epi32(nextGreen, 8));
        } else {
            // Without anti-aliasing the low five bits are the plane.
            plane = _mm256_and_si256(v, low5);
            ownPixels = _mm256_or_si256(redBlue, _mm256_slli_epi32(green, 8));
        }
        // Plane values 20 to 31 go to the sink row 20, as does the share of plane 19.
        const __m256i ownRow = _mm256_min_epu32(plane, sinkRow);
        const __m256i nextRow = _mm256_min_epu32(_mm256_add_epi32(plane, one), sinkRow);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(own + x), ownPixels);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(next + x), nextPixels);
        // Byte offset into the compose rows is row x kComposeStride + pixel offset; plane 3, pixel
        // 5 gives 3 x 448 + 15 = 1359.
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(ownAt + x),
                           _mm256_add_epi32(_mm256_mullo_epi32(ownRow, stride), pos));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(nextAt + x),
                           _mm256_add_epi32(_mm256_mullo_epi32(nextRow, stride), pos));
        pos = _mm256_add_epi32(pos, _mm256_set1_epi32(24));
        // Bit p for plane p; sink-row values 20 to 31 give bits that the final mask drops.
        const __m256i bit = _mm256_sllv_epi32(one, plane);
        coloured = _mm256_or_si256(
            coloured, _mm256_andnot_si256(_mm256_cmpeq_epi32(ownPixels, zero), bit));
        if (AntiAliased)
            coloured = _mm256_or_si256(coloured,
                                       _mm256_andnot_si256(_mm256_cmpeq_epi32(nextPixels, zero),
                                                           _mm256_slli_epi32(bit, 1)));
    }
    // Stored one by one after the vector loop: each 4-byte store's last byte, always 0, lands on
    // the first byte of the next pixel of its row, and that pixel's own store comes later and
    // overwrites it.
    for (int x = 0; x < n; ++x) {
        std::memcpy(rows + ownAt[x], &own[x], 4);
        if (AntiAliased) std::memcpy(rows + nextAt[x], &next[x], 4);
    }
    // Folds eight lanes to four, then to one mask, keeping only the 20 plane bits.
    const __m128i half = _mm_or_si128(_mm256_castsi256_si128(coloured),
                                      _mm256_extracti128_si256(coloured, 1));
    std::uint32_t lanes[4];
    _mm_storeu_si128(reinterpret_cast<__m128i *>(lanes), half);
    return (lanes[0] | lanes[1] | lanes[2] | lanes[3]) & ((1u << kPlanes) - 1);
}

VX_AVX2 std::uint32_t composeSegment(bool antiAliased, std::uint8_t *rows,
                                     const std::uint32_t *src) {
    return antiAliased ? composeSegmentOf<true>(rows, src)
                       : composeSegmentOf<false>(rows, src);
}

const RowKernels kAvx2 = {composeSegment, writeOut, zeroLines};

} // namespace

// Valid only where the processor has AVX2; rowKernels() makes that choice.
const RowKernels &avx2RowKernels() { return kAvx2; }

} // namespace vx::emu

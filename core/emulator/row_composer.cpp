// The SSE2 level of row_composer.h and the choice of level.
#include "emulator/row_composer.h"

#include <emmintrin.h>

#include <cstring>

namespace vx::emu {

namespace {

constexpr int kPlanes = 20;

void zeroLines(std::uint8_t *p, std::size_t n) {
    const __m128i zero = _mm_setzero_si128();
    for (std::size_t i = 0; i < n; i += 64)
        for (int j = 0; j < 4; ++j)
            _mm_stream_si128(reinterpret_cast<__m128i *>(p + i) + j, zero);
}

void writeOne(const Outgoing &outgoing, int i) {
    std::uint8_t *dst = outgoing.dst[i], *composed = outgoing.composed[i];
    if (!composed) return zeroLines(dst, kSegmentBytes);
    const __m128i zero = _mm_setzero_si128();
    for (int k = 0; k < kSegmentBytes; k += 16) {
        auto *from = reinterpret_cast<__m128i *>(composed + k);
        _mm_stream_si128(reinterpret_cast<__m128i *>(dst + k), _mm_loadu_si128(from));
        _mm_storeu_si128(from, zero);
    }
}

void writeOut(Outgoing &outgoing) {
    for (int i = 0; i < outgoing.count; ++i) writeOne(outgoing, i);
    outgoing.count = 0;
}

// Four words at a time, their bytes spread to 16-bit lanes: each word's lanes are reordered to
// red, green, blue, Z and masked to red, green, blue AND 0xF8, 0; a high multiplication by the
// fraction x 2^11 gives (C x f) >> 5, the next plane's share, in every lane at once; packing
// back to bytes gives pixels of 4 bytes, R, G, B, 0. Then each pixel goes to its compose row
// with one 4-byte store: its fourth byte lands on the first byte of the next pixel of that
// row, which is still 0 and, if it is written at all, is written later.
template <bool AntiAliased>
std::uint32_t composeSegmentOf(std::uint8_t *rows, const std::uint32_t *src) {
    constexpr int n = kSegmentPixels;
    std::uint32_t own[n], next[n], ownAt[n], nextAt[n];
    const __m128i zero = _mm_setzero_si128();
    const __m128i low5 = _mm_set1_epi32(31);
    const __m128i colourLanes = _mm_set_epi16(0, 0xF8, 0xFF, 0xFF, 0, 0xF8, 0xFF, 0xFF);
    const __m128i sinkRow = _mm_set1_epi32(kPlanes), one = _mm_set1_epi32(1);
    const __m128i stride = _mm_set1_epi32(kComposeStride);
    __m128i pos = _mm_setr_epi32(0, 3, 6, 9);
    __m128i coloured = zero;
    for (int x = 0; x < n; x += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + x));
        // Bytes to 16-bit lanes, two words a register, in the order R, G, B, Z.
        __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
        lo = _mm_and_si128(_mm_shufflehi_epi16(_mm_shufflelo_epi16(lo, 0x1B), 0x1B), colourLanes);
        hi = _mm_and_si128(_mm_shufflehi_epi16(_mm_shufflelo_epi16(hi, 0x1B), 0x1B), colourLanes);
        __m128i plane, ownPixels, nextPixels = zero;
        if (AntiAliased) {
            plane = _mm_and_si128(_mm_srli_epi32(v, 5), low5);
            // The fraction x 2^11 in all four lanes of its word.
            __m128i f = _mm_slli_epi32(_mm_and_si128(v, low5), 11);
            f = _mm_or_si128(f, _mm_slli_epi32(f, 16));
            const __m128i nextLo = _mm_mulhi_epu16(lo, _mm_unpacklo_epi32(f, f));
            const __m128i nextHi = _mm_mulhi_epu16(hi, _mm_unpackhi_epi32(f, f));
            ownPixels = _mm_packus_epi16(_mm_sub_epi16(lo, nextLo), _mm_sub_epi16(hi, nextHi));
            nextPixels = _mm_packus_epi16(nextLo, nextHi);
        } else {
            plane = _mm_and_si128(v, low5);
            ownPixels = _mm_packus_epi16(lo, hi);
        }
        // Rows: the plane (plane + 1 for the share), the sink row past plane 19. The 32-bit
        // lanes hold values below 2^16, so the 16-bit minimum and product serve.
        const __m128i ownRow = _mm_min_epi16(plane, sinkRow);
        const __m128i nextRow = _mm_min_epi16(_mm_add_epi32(plane, one), sinkRow);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(own + x), ownPixels);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(next + x), nextPixels);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(ownAt + x),
                        _mm_add_epi32(_mm_mullo_epi16(ownRow, stride), pos));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(nextAt + x),
                        _mm_add_epi32(_mm_mullo_epi16(nextRow, stride), pos));
        pos = _mm_add_epi32(pos, _mm_set1_epi32(12));
        // Bit p of a coloured pixel of plane p: 2^p built as a float's exponent.
        const __m128i bit = _mm_cvttps_epi32(
            _mm_castsi128_ps(_mm_slli_epi32(_mm_add_epi32(plane, _mm_set1_epi32(127)), 23)));
        coloured = _mm_or_si128(coloured, _mm_andnot_si128(_mm_cmpeq_epi32(ownPixels, zero), bit));
        if (AntiAliased)
            coloured = _mm_or_si128(coloured, _mm_andnot_si128(_mm_cmpeq_epi32(nextPixels, zero),
                                                               _mm_slli_epi32(bit, 1)));
    }
    for (int x = 0; x < n; ++x) {
        std::memcpy(rows + ownAt[x], &own[x], 4);
        if (AntiAliased) std::memcpy(rows + nextAt[x], &next[x], 4);
    }
    std::uint32_t lanes[4];
    _mm_storeu_si128(reinterpret_cast<__m128i *>(lanes), coloured);
    return (lanes[0] | lanes[1] | lanes[2] | lanes[3]) & ((1u << kPlanes) - 1);
}

std::uint32_t composeSegment(bool antiAliased, std::uint8_t *rows, const std::uint32_t *src) {
    return antiAliased ? composeSegmentOf<true>(rows, src)
                       : composeSegmentOf<false>(rows, src);
}

const RowKernels kSse2 = {composeSegment, writeOut, zeroLines};

bool processorHasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

const bool g_hasAvx2 = processorHasAvx2();
bool g_useAvx2 = g_hasAvx2;

} // namespace

const RowKernels &rowKernels() { return g_useAvx2 ? avx2RowKernels() : kSse2; }

bool avx2RowKernelsInUse() { return g_useAvx2; }

void useAvx2RowKernels(bool on) { g_useAvx2 = on && g_hasAvx2; }

void finishStreaming() { _mm_sfence(); }

} // namespace vx::emu

// The wide kernels: AVX-512 with byte permutes (F, BW, VBMI), compiled for those extensions
// function by function and used only where the processor reports them. A 256-entry byte
// table lives in four registers and is applied to 64 bytes at a time with two two-register
// permutes, so that the intensity and depth lookups cost no memory access per pixel. Each
// kernel handles whole groups of 16 pixels (32 or 64 depths) and leaves the rest of the frame
// to the plain kernel, which computes the same values.
// GCC 12 warns about the deliberately undefined registers inside its own AVX-512 intrinsics.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include <algorithm>
#include <array>

#include "convert/word_kernels.h"

// Marks a kernel to be compiled with AVX-512 F, BW and VBMI enabled for that function alone, so
// the rest of the file needs no such flags; these functions may only run where
// kernelLevelRuns(KernelLevel::Wide) holds.
#define VX_WIDE __attribute__((target("avx512f,avx512bw,avx512vbmi")))
// Helpers carry the same target as the kernels so that GCC allows inlining them into the kernels.
#define VX_WIDE_INLINE __attribute__((target("avx512f,avx512bw,avx512vbmi"), always_inline)) inline

namespace vx::core {

namespace {

// A 256-entry byte table held in registers.
struct ByteTable {
    // q0 holds entries 0 to 63, q1 64 to 127, q2 128 to 191 and q3 192 to 255.
    __m512i q0, q1, q2, q3;
};

// Reads all 256 bytes of the table with unaligned loads, so the table needs no alignment but must
// have 256 readable entries.
VX_WIDE_INLINE ByteTable loadTable(const std::uint8_t *table) {
    return {_mm512_loadu_si512(table), _mm512_loadu_si512(table + 64),
            _mm512_loadu_si512(table + 128), _mm512_loadu_si512(table + 192)};
}

// table[v] for each of the 64 bytes of v.
VX_WIDE_INLINE __m512i lookup(const ByteTable &t, __m512i v) {
    // The two-register byte permute uses only the low 7 bits of each index, so a byte of 200 picks
    // entry 72 here and entry 200 from q2:q3 on the next line.
    const __m512i low = _mm512_permutex2var_epi8(t.q0, v, t.q1);  // entries 0 to 127
    const __m512i high = _mm512_permutex2var_epi8(t.q2, v, t.q3); // entries 128 to 255
    // Bit 7 of each byte chooses between the halves: for v = 200 the bit is set and the lane takes
    // high, giving table[200].
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(v), low, high);
}

// Entries table[d] of 16 depths; the lanes of the last entry are masked off the gather, which
// would read 2 bytes past the table for them, and take that entry directly.
VX_WIDE_INLINE __m512i gatherDepths(const std::uint16_t *table, __m512i d, __m512i lastEntry) {
    // A 32-bit gather at scale 2 reads bytes 2d to 2d + 3, i.e. table[d] and table[d + 1]; only d
    // = 65535 would reach past a 65536-entry table, so only those lanes are excluded.
    const __mmask16 inside = _mm512_cmpneq_epi32_mask(d, _mm512_set1_epi32(65535));
    // Excluded lanes keep lastEntry, which the callers set to table[65535], so every lane ends
    // with its own entry.
    const __m512i m = _mm512_mask_i32gather_epi32(lastEntry, inside, d, table, 2);
    // Keeps the low half, which holds table[d]; the high half is the neighbouring entry pulled in
    // by the 32-bit read.
    return _mm512_and_si512(m, _mm512_set1_epi32(0xFFFF));
}

// Spills both registers and folds the 32 unsigned 16-bit lanes: the smallest lane of vmin and the
// largest lane of vmax.
VX_WIDE_INLINE void reduceU16(__m512i vmin, __m512i vmax, unsigned *lo, unsigned *hi) {
    alignas(64) std::uint16_t mins[32], maxs[32];
    _mm512_store_si512(mins, vmin);
    _mm512_store_si512(maxs, vmax);
    unsigned l = mins[0], h = maxs[0];
    for (int j = 1; j < 32; ++j) {
        l = std::min<unsigned>(l, mins[j]);
        h = std::max<unsigned>(h, maxs[j]);
    }
    *lo = l;
    *hi = h;
}

// Takes whole groups of 32 depths; with fewer than 32 everything goes to the plain kernel. For n =
// 70 the loop runs twice (64 depths) and the plain kernel sees the last 6.
VX_WIDE void minMax16(const std::uint16_t *depth, std::size_t n, unsigned *lo, unsigned *hi) {
    const std::size_t whole = n / 32 * 32;
    if (whole == 0) return baselineKernels().minMax16(depth, n, lo, hi);
    // 65535 and 0 are neutral for unsigned min and max, and since whole is at least 32 every lane
    // sees a real depth.
    __m512i vmin = _mm512_set1_epi16(-1), vmax = _mm512_setzero_si512();
    for (std::size_t i = 0; i < whole; i += 32) {
        const __m512i v = _mm512_loadu_si512(depth + i);
        vmin = _mm512_min_epu16(vmin, v);
        vmax = _mm512_max_epu16(vmax, v);
    }
    reduceU16(vmin, vmax, lo, hi);
    // The tail is passed only when it is non-empty, because the plain minMax16 requires n >= 1.
    if (whole < n) {
        unsigned l, h;
        baselineKernels().minMax16(depth + whole, n - whole, &l, &h);
        *lo = std::min(*lo, l);
        *hi = std::max(*hi, h);
    }
}

VX_WIDE void mapMinMax16(std::uint16_t *depth, std::size_t n, const std::uint16_t *table,
                         unsigned *lo, unsigned *hi) {
    // Groups of 16, because each depth is widened to a 32-bit lane to serve as a gather index.
    const std::size_t whole = n / 16 * 16;
    if (whole == 0) return baselineKernels().mapMinMax16(depth, n, table, lo, hi);
    // The table must hold 65536 entries; its last one is read once here for the lanes the gather
    // skips.
    const __m512i lastEntry = _mm512_set1_epi32(table[65535]);
    __m512i vmin = _mm512_set1_epi32(-1), vmax = _mm512_setzero_si512();
    for (std::size_t i = 0; i < whole; i += 16) {
        const __m512i d = _mm512_cvtepu16_epi32(_mm256_loadu_si256((const __m256i *)(depth + i)));
        const __m512i m = gatherDepths(table, d, lastEntry);
        // Narrowing to 16 bits loses nothing because gatherDepths already cleared the upper
        // halves; the mapped depths replace the originals in place.
        _mm256_storeu_si256((__m256i *)(depth + i), _mm512_cvtepi32_epi16(m));
        vmin = _mm512_min_epu32(vmin, m);
        vmax = _mm512_max_epu32(vmax, m);
    }
    // Reduced in 32-bit lanes; every lane saw a mapped value, so the results never exceed 65535.
    alignas(64) std::uint32_t mins[16], maxs[16];
    _mm512_store_si512(mins, vmin);
    _mm512_store_si512(maxs, vmax);
    *lo = *std::min_element(mins, mins + 16);
    *hi = *std::max_element(maxs, maxs + 16);
    if (whole < n) {
        unsigned l, h;
        baselineKernels().mapMinMax16(depth + whole, n - whole, table, &l, &h);
        *lo = std::min(*lo, l);
        *hi = std::max(*hi, h);
    }
}

// There is no early fallback: with n < 32 the loop does not run, vmax stays 0, and the result is
// the plain kernel's alone.
VX_WIDE unsigned maxBelow16(const std::uint16_t *depth, std::size_t n, unsigned limit) {
    const std::size_t whole = n / 32 * 32;
    // The cast keeps the 16-bit pattern of limit, and the comparison below is unsigned, so a limit
    // of 40000 still compares as 40000.
    const __m512i vlimit = _mm512_set1_epi16(short(limit));
    __m512i vmax = _mm512_setzero_si512();
    for (std::size_t i = 0; i < whole; i += 32) {
        const __m512i v = _mm512_loadu_si512(depth + i);
        const __mmask32 below = _mm512_cmplt_epu16_mask(v, vlimit);
        // Lanes whose depth is not below limit keep their previous maximum; starting from 0 gives
        // the result 0 when no depth qualifies.
        vmax = _mm512_mask_max_epu16(vmax, below, vmax, v);
    }
    unsigned l, best;
    // Only the maximum is wanted, so the same register is passed for both and l is discarded.
    reduceU16(vmax, vmax, &l, &best);
    // The tail of 0 to 31 depths goes to the plain kernel, even when empty.
    return std::max(best, baselineKernels().maxBelow16(depth + whole, n - whole, limit));
}

VX_WIDE void replace16(std::uint16_t *depth, std::size_t n, unsigned from, unsigned to) {
    const std::size_t whole = n / 32 * 32;
    const __m512i vfrom = _mm512_set1_epi16(short(from)), vto = _mm512_set1_epi16(short(to));
    for (std::size_t i = 0; i < whole; i += 32) {
        const __m512i v = _mm512_loadu_si512(depth + i);
        // The masked store writes `to` only where the depth equals `from`; other depths in memory
        // are not touched.
        _mm512_mask_storeu_epi16(depth + i, _mm512_cmpeq_epu16_mask(v, vfrom), vto);
    }
    baselineKernels().replace16(depth + whole, n - whole, from, to);
}

// 0x88 in every byte sets mask bits 3 and 7, i.e. byte 3 of each of the 16 four-byte pixels in a
// 64-byte register.
constexpr __mmask64 kByte3Lanes = 0x8888888888888888ull;

// Each step reads 16 pixels of 4 bytes, 64 bytes in all; a null table stands for the identity.
VX_WIDE void minMaxByte3(const std::uint8_t *frame, std::size_t n, const std::uint8_t *table,
                         unsigned *lo, unsigned *hi) {
    const std::size_t whole = n / 16 * 16;
    if (whole == 0) return baselineKernels().minMaxByte3(frame, n, table, lo, hi);
    // With a null table the registers stay zero and the lookups below are skipped.
    ByteTable t{};
    if (table) t = loadTable(table);
    // The other bytes of each pixel are forced so that only byte 3 can win.
    const __m512i ones = _mm512_set1_epi8(-1);
    __m512i vmin = ones, vmax = _mm512_setzero_si512();
    for (std::size_t i = 0; i < whole; i += 16) {
        __m512i v = _mm512_loadu_si512(frame + i * 4);
        if (table) v = lookup(t, v);
        // Bytes other than byte 3 are forced to 255 here and to 0 on the next line, the neutral
        // values of min and max.
        vmin = _mm512_min_epu8(vmin, _mm512_mask_blend_epi8(kByte3Lanes, ones, v));
        vmax = _mm512_max_epu8(vmax, _mm512_maskz_mov_epi8(kByte3Lanes, v));
    }
    alignas(64) std::uint8_t mins[64], maxs[64];
    _mm512_store_si512(mins, vmin);
    _mm512_store_si512(maxs, vmax);
    unsigned l = 255, h = 0;
    // Only the 16 byte-3 lanes (3, 7, ..., 63) are read; l and h start at neutral values.
    for (int j = 3; j < 64; j += 4) {
        l = std::min<unsigned>(l, mins[j]);
        h = std::max<unsigned>(h, maxs[j]);
    }
    if (whole < n) {
        unsigned tl, th;
        // The frame pointer advances by 4 bytes per pixel already handled.
        baselineKernels().minMaxByte3(frame + whole * 4, n - whole, table, &tl, &th);
        l = std::min(l, tl);
        h = std::max(h, th);
    }
    *lo = l;
    *hi = h;
}

VX_WIDE unsigned maxBelowByte3(const std::uint8_t *frame, std::size_t n,
                               const std::uint8_t *table, unsigned limit) {
    const std::size_t whole = n / 16 * 16;
    ByteTable t{};
    if (table) t = loadTable(table);
    // The cast keeps the low 8 bits of limit; the comparison below is unsigned.
    const __m512i vlimit = _mm512_set1_epi8(char(limit));
    __m512i vmax = _mm512_setzero_si512();
    for (std::size_t i = 0; i < whole; i += 16) {
        __m512i v = _mm512_loadu_si512(frame + i * 4);
        if (table) v = lookup(t, v);
        // Restricting to byte-3 lanes keeps colour bytes below the limit from counting.
        const __mmask64 below = _mm512_cmplt_epu8_mask(v, vlimit) & kByte3Lanes;
        vmax = _mm512_mask_max_epu8(vmax, below, vmax, v);
    }
    alignas(64) std::uint8_t maxs[64];
    _mm512_store_si512(maxs, vmax);
    unsigned best = 0;
    for (int j = 3; j < 64; j += 4) best = std::max<unsigned>(best, maxs[j]);
    return std::max(best,
                    baselineKernels().maxBelowByte3(frame + whole * 4, n - whole, table, limit));
}

// Bytes of one pixel of each layout.
// The byte permute that moves the red, green and blue bytes of 16 loaded pixels into bytes
// 3, 2 and 1 of 16 words, and byte 3 of a 4-byte pixel (depth or plane index) into byte 0.
constexpr std::array<std::uint8_t, 64> arrangement(Layout l) {
    // Pixel j's red byte sits at bpp * j + c.r of the loaded group. For RGB3, idx[63] = 45; the
    // largest index is 47, inside the 48 bytes loaded. For XBGR4 the indices come out as the
    // identity, which is why that layout skips the permute.
    std::array<std::uint8_t, 64> idx{};
    const int bpp = int(bytesPerPixel(l));
    const ChannelBytes c = channelBytes(l);
    for (int j = 0; j < 16; ++j) {
        idx[4 * j + 3] = std::uint8_t(bpp * j + c.r);
        idx[4 * j + 2] = std::uint8_t(bpp * j + c.g);
        idx[4 * j + 1] = std::uint8_t(bpp * j + c.b);
        idx[4 * j + 0] = std::uint8_t(bpp * j + c.z);
    }
    return idx;
}

// Loads exactly the 16 pixels of a group (64, 48, 32 or 16 bytes) and zeroes the rest of the
// register, so nothing past the group is read.
template <Layout L> VX_WIDE_INLINE __m512i loadGroup(const std::uint8_t *src) {
    if constexpr (bytesPerPixel(L) == 4) return _mm512_loadu_si512(src);
    else if constexpr (bytesPerPixel(L) == 3)
        return _mm512_maskz_loadu_epi8(0x0000FFFFFFFFFFFFull, src); // 48 bytes, no more
    else if constexpr (bytesPerPixel(L) == 2)
        return _mm512_zextsi256_si512(_mm256_loadu_si256((const __m256i *)src));
    else return _mm512_zextsi128_si512(_mm_loadu_si128((const __m128i *)src));
}

template <Layout L, ZSource Z, bool MapDepth = false>
VX_WIDE void wordsOf(const std::uint8_t *src, std::size_t n, std::uint32_t *out,
                     const WordParams &p) {
    // With a depth table present, the call switches to the MapDepth instantiation, so the table
    // check is made once per call rather than per group.
    if constexpr (Z == ZSource::Depth16 && !MapDepth)
        if (p.depthTable) return wordsOf<L, Z, true>(src, n, out, p);
    constexpr std::size_t bpp = bytesPerPixel(L);
    static constexpr std::array<std::uint8_t, 64> kArrange = arrangement(L);
    const std::size_t whole = n / 16 * 16;
    const __m512i arrange = _mm512_loadu_si512(kArrange.data());
    // p.intensity must point to 256 entries; it is loaded for every Z source.
    const ByteTable intensity = loadTable(p.intensity);
    // Keeps the looked-up colour bytes 3, 2 and 1 and clears byte 0, which the arrangement filled
    // with the Z byte; Z bits are ORed in later.
    const __m512i colourBytes = _mm512_set1_epi32(int(0xFFFFFF00u));
    const __m512i byte0 = _mm512_set1_epi32(0xFF);
    // Ten bits, the same mask as packedZ in word_kernels.h.
    const __m512i zMask = _mm512_set1_epi32(0x3FF);
    const __m512i lo = _mm512_set1_epi32(p.lo), k = _mm512_set1_epi32(p.k);
    ByteTable prepared{};
    if constexpr (Z == ZSource::Byte3Depth)
        if (!p.preparedIsIdentity) prepared = loadTable(p.prepared);
    const std::uint32_t i0 = p.intensity[0];
    // I[0] in bytes 3, 2 and 1 with byte 0 clear, the colour of a cut pixel.
    const __m512i black = _mm512_set1_epi32(int((i0 << 24) | (i0 << 16) | (i0 << 8)));
    // Depths are masked to 0 to 255 before the comparison, so a cutDepth of -1 never matches and
    // nothing is cut.
    const __m512i cutDepth = _mm512_set1_epi32(p.cutDepth);
    __m512i lastDepth = _mm512_setzero_si512();
    if constexpr (MapDepth) lastDepth = _mm512_set1_epi32(p.depthTable[65535]);
    // Locals, since the stores below may alias anything the parameters point into.
    const std::uint16_t *const depth = p.depth;
    const std::uint16_t *const depthTable = p.depthTable;
    std::uint16_t *const depthOut = p.depthOut;
    const bool preparedIsIdentity = p.preparedIsIdentity;

    for (std::size_t i = 0; i < whole; i += 16) {
        const __m512i raw = loadGroup<L>(src + i * bpp);
        __m512i arranged;
        if constexpr (L == Layout::XBGR4) arranged = raw; // already in word order
        else arranged = _mm512_permutexvar_epi8(arrange, raw);
        // The lookup translates all 64 bytes, including byte 0, which the AND then discards; the Z
        // paths read byte 0 from `arranged`, before the lookup.
        __m512i w = _mm512_and_si512(lookup(intensity, arranged), colourBytes);
        if constexpr (Z == ZSource::Depth16) {
            __m512i d = _mm512_cvtepu16_epi32(_mm256_loadu_si256((const __m256i *)(depth + i)));
            if constexpr (MapDepth) {
                d = gatherDepths(depthTable, d, lastDepth);
                // The mapped depths are stored at the same index they were read from, so each
                // depth is read and mapped once.
                _mm256_storeu_si256((__m256i *)(depthOut + i), _mm512_cvtepi32_epi16(d));
            }
            // The same arithmetic as packedZ: the 32-bit multiply wraps like uint32_t and the
            // shift is logical. With lo 100 and hi 1100, k = 1245, and d = 600 gives 500 x 1245 >>
            // 11 = 303.
            const __m512i t = _mm512_srli_epi32(_mm512_mullo_epi32(_mm512_sub_epi32(d, lo), k), 11);
            w = _mm512_or_si512(w, _mm512_and_si512(t, zMask));
        } else if constexpr (Z == ZSource::Byte3Depth) {
            // The arrangement put byte 3 of each pixel in byte 0 of its word; the prepared lookup
            // translates every byte, and the AND keeps byte 0.
            __m512i d = preparedIsIdentity ? arranged : lookup(prepared, arranged);
            d = _mm512_and_si512(d, byte0);
            // A cut pixel takes the colour black but still gets its packed Z from its prepared
            // depth.
            w = _mm512_mask_blend_epi32(_mm512_cmpeq_epi32_mask(d, cutDepth), w, black);
            const __m512i t = _mm512_srli_epi32(_mm512_mullo_epi32(_mm512_sub_epi32(d, lo), k), 11);
            w = _mm512_or_si512(w, _mm512_and_si512(t, zMask));
        } else if constexpr (Z == ZSource::PlaneIndex) {
            // The plane index lands in bits 5 to 9: a byte 3 of 0x27 keeps 7 and adds 224.
            const __m512i plane = _mm512_and_si512(arranged, _mm512_set1_epi32(0x1F));
            w = _mm512_or_si512(w, _mm512_slli_epi32(plane, 5));
        }
        _mm512_storeu_si512(out + i, w);
    }
    if (whole < n) {
        // Copies the parameters and advances the depth pointers to the tail's first pixel; null
        // pointers stay null, and the depth table carries over so the tail is mapped too.
        WordParams tail = p;
        if (tail.depth) tail.depth += whole;
        if (tail.depthOut) tail.depthOut += whole;
        baselineKernels().buildWords(L, Z, src + whole * bpp, n - whole, out + whole, tail);
    }
}

// This level's builders, as wordsFunction looks them up.
struct Words {
    // Gives wordsFunction this level's builder for each layout and Z source; MapDepth is chosen
    // inside wordsOf.
    template <Layout L, ZSource Z> static constexpr WordsFn fn = &wordsOf<L, Z>;
};

// Looks up the builder for the layout and Z source on every call, then runs it.
void buildWords(Layout layout, ZSource z, const std::uint8_t *src, std::size_t n,
                std::uint32_t *out, const WordParams &p) {
    wordsFunction<Words>(layout, z)(src, n, out, p);
}

// The initializers must follow the field order of KernelTable.
const KernelTable kWide = {minMax16,    mapMinMax16,   maxBelow16, replace16,
                           minMaxByte3, maxBelowByte3, buildWords};

} // namespace

// Returned on any processor; plane_words.cpp reaches it only after runnableKernelLevel has
// confirmed the level runs.
const KernelTable &wideKernels() { return kWide; }

} // namespace vx::core

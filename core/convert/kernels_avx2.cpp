// The AVX2 kernels, for processors with AVX2 but without the AVX-512 byte permutes: compiled
// for AVX2 function by function and used only where the processor reports it. Byte shuffles
// see only 16 table entries at a time, so a 256-entry byte table becomes sixteen 16-entry
// tables that together apply it to 32 bytes at once (see ByteTable). Each kernel handles
// whole groups of 8 pixels (16 or 32 depths) and leaves the rest of the frame to the plain
// kernel, which computes the same values; the word builder converts two groups at a time, so
// that their lookups share the shuffle tables.
#include <immintrin.h>

#include <algorithm>
#include <array>

#include "convert/word_kernels.h"

#define VX_AVX2 __attribute__((target("avx2")))
#define VX_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

namespace vx::core {

namespace {

// A 256-entry byte table as sixteen shuffle tables, eight for entries 0 to 127 and eight for
// 128 to 255, each in both 128-bit lanes. Within a half, shuffle table i holds the XOR of
// rows i and i - 1 of 16 entries (row 0 itself). Shuffling with the indices minus 16 i
// yields 0 wherever that difference has bit 7 set, that is for indices below row i, so the
// XOR of the eight shuffles is the XOR of the differences up to the index's own row: its
// entry. Bit 7 of the index then picks the half.
struct ByteTable {
    __m256i low[8], high[8];
};

VX_AVX2_INLINE ByteTable loadTable(const std::uint8_t *table) {
    ByteTable t;
    for (int i = 0; i < 8; ++i) {
        __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i *>(table + 16 * i));
        __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i *>(table + 128 + 16 * i));
        if (i > 0) {
            low = _mm_xor_si128(
                low, _mm_loadu_si128(reinterpret_cast<const __m128i *>(table + 16 * (i - 1))));
            high = _mm_xor_si128(high, _mm_loadu_si128(reinterpret_cast<const __m128i *>(
                                           table + 128 + 16 * (i - 1))));
        }
        t.low[i] = _mm256_broadcastsi128_si256(low);
        t.high[i] = _mm256_broadcastsi128_si256(high);
    }
    return t;
}

// table[v] for each of the 32 bytes of each of N vectors: each shuffle table, reloaded when
// the registers run out, serves all N.
template <int N>
VX_AVX2_INLINE void lookup(const ByteTable &t, const __m256i (&v)[N], __m256i (&entry)[N]) {
    const __m256i row = _mm256_set1_epi8(16);
    __m256i index[N], low[N], high[N];
    for (int j = 0; j < N; ++j) {
        index[j] = v[j];
        low[j] = _mm256_shuffle_epi8(t.low[0], index[j]);
    }
    for (int i = 1; i < 8; ++i)
        for (int j = 0; j < N; ++j) {
            index[j] = _mm256_sub_epi8(index[j], row);
            low[j] = _mm256_xor_si256(low[j], _mm256_shuffle_epi8(t.low[i], index[j]));
        }
    for (int j = 0; j < N; ++j) {
        index[j] = _mm256_xor_si256(v[j], _mm256_set1_epi8(char(0x80))); // 128 to 255 as 0 to 127
        high[j] = _mm256_shuffle_epi8(t.high[0], index[j]);
    }
    for (int i = 1; i < 8; ++i)
        for (int j = 0; j < N; ++j) {
            index[j] = _mm256_sub_epi8(index[j], row);
            high[j] = _mm256_xor_si256(high[j], _mm256_shuffle_epi8(t.high[i], index[j]));
        }
    for (int j = 0; j < N; ++j) entry[j] = _mm256_blendv_epi8(low[j], high[j], v[j]);
}

VX_AVX2_INLINE __m256i lookup(const ByteTable &t, __m256i v) {
    const __m256i in[1] = {v};
    __m256i entry[1];
    lookup<1>(t, in, entry);
    return entry[0];
}

// to[i] = table[from[i]] (to may be from): a tight scalar loop, four independent table reads
// at a time. Random depths read the 128 KB table from the second-level cache, and this loop
// keeps more of those reads in flight than gathers or reads among other work do.
VX_AVX2 void mapDepths(const std::uint16_t *from, std::uint16_t *to, std::size_t n,
                       const std::uint16_t *table) {
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const std::uint16_t a = table[from[i]], b = table[from[i + 1]];
        const std::uint16_t c = table[from[i + 2]], d = table[from[i + 3]];
        to[i] = a, to[i + 1] = b, to[i + 2] = c, to[i + 3] = d;
    }
    for (; i < n; ++i) to[i] = table[from[i]];
}

// All ones in the lanes of v below `limit` (unsigned comparison, which AVX2 lacks: v is
// below limit when it is its own minimum with limit - 1).
VX_AVX2_INLINE __m256i belowU16(__m256i v, unsigned limit) {
    if (limit == 0) return _mm256_setzero_si256();
    if (limit > 0xFFFF) return _mm256_set1_epi16(-1);
    return _mm256_cmpeq_epi16(_mm256_min_epu16(v, _mm256_set1_epi16(short(limit - 1))), v);
}

VX_AVX2_INLINE __m256i belowU8(__m256i v, unsigned limit) {
    if (limit == 0) return _mm256_setzero_si256();
    if (limit > 0xFF) return _mm256_set1_epi8(-1);
    return _mm256_cmpeq_epi8(_mm256_min_epu8(v, _mm256_set1_epi8(char(limit - 1))), v);
}

template <typename T, int N> VX_AVX2_INLINE void reduce(__m256i vmin, __m256i vmax, unsigned *lo,
                                                         unsigned *hi) {
    T mins[N], maxs[N];
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(mins), vmin);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(maxs), vmax);
    *lo = *std::min_element(mins, mins + N);
    *hi = *std::max_element(maxs, maxs + N);
}

VX_AVX2 void minMax16(const std::uint16_t *depth, std::size_t n, unsigned *lo, unsigned *hi) {
    const std::size_t whole = n / 32 * 32;
    if (whole == 0) return baselineKernels().minMax16(depth, n, lo, hi);
    __m256i min0 = _mm256_set1_epi16(-1), max0 = _mm256_setzero_si256();
    __m256i min1 = min0, max1 = max0;
    for (std::size_t i = 0; i < whole; i += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(depth + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(depth + i + 16));
        min0 = _mm256_min_epu16(min0, a);
        max0 = _mm256_max_epu16(max0, a);
        min1 = _mm256_min_epu16(min1, b);
        max1 = _mm256_max_epu16(max1, b);
    }
    reduce<std::uint16_t, 16>(_mm256_min_epu16(min0, min1), _mm256_max_epu16(max0, max1), lo, hi);
    if (whole < n) {
        unsigned l, h;
        baselineKernels().minMax16(depth + whole, n - whole, &l, &h);
        *lo = std::min(*lo, l);
        *hi = std::max(*hi, h);
    }
}

VX_AVX2 void mapMinMax16(std::uint16_t *depth, std::size_t n, const std::uint16_t *table,
                         unsigned *lo, unsigned *hi) {
    mapDepths(depth, depth, n, table);
    minMax16(depth, n, lo, hi);
}

VX_AVX2 unsigned maxBelow16(const std::uint16_t *depth, std::size_t n, unsigned limit) {
    const std::size_t whole = n / 16 * 16;
    __m256i vmax = _mm256_setzero_si256();
    for (std::size_t i = 0; i < whole; i += 16) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(depth + i));
        vmax = _mm256_max_epu16(vmax, _mm256_and_si256(v, belowU16(v, limit)));
    }
    unsigned unused, best;
    reduce<std::uint16_t, 16>(vmax, vmax, &unused, &best);
    return std::max(best, baselineKernels().maxBelow16(depth + whole, n - whole, limit));
}

VX_AVX2 void replace16(std::uint16_t *depth, std::size_t n, unsigned from, unsigned to) {
    const std::size_t whole = n / 16 * 16;
    const __m256i vfrom = _mm256_set1_epi16(short(from)), vto = _mm256_set1_epi16(short(to));
    for (std::size_t i = 0; i < whole; i += 16) {
        auto *at = reinterpret_cast<__m256i *>(depth + i);
        const __m256i v = _mm256_loadu_si256(at);
        _mm256_storeu_si256(at, _mm256_blendv_epi8(v, vto, _mm256_cmpeq_epi16(v, vfrom)));
    }
    baselineKernels().replace16(depth + whole, n - whole, from, to);
}

template <bool Mapped>
VX_AVX2 void minMaxByte3Of(const std::uint8_t *frame, std::size_t n, const std::uint8_t *table,
                           unsigned *lo, unsigned *hi) {
    const std::size_t whole = n / 8 * 8;
    if (whole == 0) return baselineKernels().minMaxByte3(frame, n, table, lo, hi);
    ByteTable t{};
    if constexpr (Mapped) t = loadTable(table);
    // The other bytes of each pixel are forced so that only byte 3 can win.
    const __m256i byte3 = _mm256_set1_epi32(int(0xFF000000u));
    const __m256i fill = _mm256_set1_epi32(0x00FFFFFF);
    __m256i vmin = _mm256_set1_epi8(-1), vmax = _mm256_setzero_si256();
    for (std::size_t i = 0; i < whole; i += 8) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(frame + i * 4));
        if constexpr (Mapped) v = lookup(t, v);
        vmin = _mm256_min_epu8(vmin, _mm256_or_si256(v, fill));
        vmax = _mm256_max_epu8(vmax, _mm256_and_si256(v, byte3));
    }
    std::uint8_t mins[32], maxs[32];
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(mins), vmin);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(maxs), vmax);
    unsigned l = 255, h = 0;
    for (int j = 3; j < 32; j += 4) {
        l = std::min<unsigned>(l, mins[j]);
        h = std::max<unsigned>(h, maxs[j]);
    }
    if (whole < n) {
        unsigned tl, th;
        baselineKernels().minMaxByte3(frame + whole * 4, n - whole, table, &tl, &th);
        l = std::min(l, tl);
        h = std::max(h, th);
    }
    *lo = l;
    *hi = h;
}

VX_AVX2 void minMaxByte3(const std::uint8_t *frame, std::size_t n, const std::uint8_t *table,
                         unsigned *lo, unsigned *hi) {
    return table ? minMaxByte3Of<true>(frame, n, table, lo, hi)
                 : minMaxByte3Of<false>(frame, n, table, lo, hi);
}

template <bool Mapped>
VX_AVX2 unsigned maxBelowByte3Of(const std::uint8_t *frame, std::size_t n,
                                 const std::uint8_t *table, unsigned limit) {
    const std::size_t whole = n / 8 * 8;
    ByteTable t{};
    if constexpr (Mapped) t = loadTable(table);
    const __m256i byte3 = _mm256_set1_epi32(int(0xFF000000u));
    __m256i vmax = _mm256_setzero_si256();
    for (std::size_t i = 0; i < whole; i += 8) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(frame + i * 4));
        if constexpr (Mapped) v = lookup(t, v);
        const __m256i below = _mm256_and_si256(belowU8(v, limit), byte3);
        vmax = _mm256_max_epu8(vmax, _mm256_and_si256(v, below));
    }
    std::uint8_t maxs[32];
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(maxs), vmax);
    unsigned best = 0;
    for (int j = 3; j < 32; j += 4) best = std::max<unsigned>(best, maxs[j]);
    return std::max(best,
                    baselineKernels().maxBelowByte3(frame + whole * 4, n - whole, table, limit));
}

VX_AVX2 unsigned maxBelowByte3(const std::uint8_t *frame, std::size_t n,
                               const std::uint8_t *table, unsigned limit) {
    return table ? maxBelowByte3Of<true>(frame, n, table, limit)
                 : maxBelowByte3Of<false>(frame, n, table, limit);
}

// Where the second 128-bit lane of a loaded group starts in the frame, relative to the
// group: 4-byte pixels fill both lanes, 3-byte pixels are loaded as bytes 0 to 15 and 8 to
// 23 (no byte past the group is read), the narrower ones are in both lanes whole.
constexpr int secondLaneStart(Layout l) {
    switch (bytesPerPixel(l)) {
    case 4: return 16;
    case 3: return 8;
    default: return 0;
    }
}

// The byte shuffle that moves the red, green and blue bytes of a loaded group of 8 pixels
// into bytes 3, 2 and 1 of 8 words, and byte 3 of a 4-byte pixel (depth or plane index) into
// byte 0; four pixels in each 128-bit lane.
constexpr std::array<std::uint8_t, 32> arrangement(Layout l) {
    std::array<std::uint8_t, 32> idx{};
    const int bpp = int(bytesPerPixel(l));
    const ChannelBytes c = channelBytes(l);
    for (int j = 0; j < 8; ++j) {
        const int base = bpp * j - (j < 4 ? 0 : secondLaneStart(l));
        idx[4 * j + 3] = std::uint8_t(base + c.r);
        idx[4 * j + 2] = std::uint8_t(base + c.g);
        idx[4 * j + 1] = std::uint8_t(base + c.b);
        idx[4 * j + 0] = std::uint8_t(base + c.z);
    }
    return idx;
}

template <Layout L> VX_AVX2_INLINE __m256i loadGroup(const std::uint8_t *src) {
    if constexpr (bytesPerPixel(L) == 4) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src));
    } else if constexpr (bytesPerPixel(L) == 3) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + 8));
        return _mm256_inserti128_si256(_mm256_castsi128_si256(first), second, 1);
    } else if constexpr (bytesPerPixel(L) == 2) {
        return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(src)));
    } else {
        return _mm256_broadcastq_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(src)));
    }
}

// What converting a group of pixels needs, set up once per frame.
struct FrameSetup {
    ByteTable intensity;
    __m256i arrange, colourBytes, byte0, zMask, lo, k, black, cutDepth;
    const std::uint16_t *depth;     // Depth16: the prepared depths
    const std::uint32_t *zOfByte;   // Byte3Depth with MapByte3
};

// The words of N groups of 8 pixels from pixel i on. The intensities of the N groups are
// looked up together.
template <Layout L, ZSource Z, bool MapByte3, int N>
VX_AVX2_INLINE void convertGroups(const FrameSetup &f, const std::uint8_t *src, std::size_t i,
                                  std::uint32_t *out) {
    __m256i arranged[N], colour[N];
    for (int g = 0; g < N; ++g) {
        const __m256i raw = loadGroup<L>(src + (i + 8 * g) * bytesPerPixel(L));
        if constexpr (L == Layout::XBGR4) arranged[g] = raw; // already in word order
        else arranged[g] = _mm256_shuffle_epi8(raw, f.arrange);
    }
    lookup<N>(f.intensity, arranged, colour);
    for (int g = 0; g < N; ++g) {
        __m256i w = _mm256_and_si256(colour[g], f.colourBytes);
        if constexpr (Z == ZSource::Depth16) {
            const __m256i d = _mm256_cvtepu16_epi32(
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(f.depth + i + 8 * g)));
            const __m256i t =
                _mm256_srli_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(d, f.lo), f.k), 11);
            w = _mm256_or_si256(w, _mm256_and_si256(t, f.zMask));
        } else if constexpr (Z == ZSource::Byte3Depth && MapByte3) {
            const __m256i z = _mm256_i32gather_epi32(reinterpret_cast<const int *>(f.zOfByte),
                                                     _mm256_and_si256(arranged[g], f.byte0), 4);
            w = _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(w),
                                                     _mm256_castsi256_ps(f.black),
                                                     _mm256_castsi256_ps(z)));
            w = _mm256_or_si256(w, _mm256_and_si256(z, f.zMask));
        } else if constexpr (Z == ZSource::Byte3Depth) {
            const __m256i d = _mm256_and_si256(arranged[g], f.byte0);
            w = _mm256_blendv_epi8(w, f.black, _mm256_cmpeq_epi32(d, f.cutDepth));
            const __m256i t =
                _mm256_srli_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(d, f.lo), f.k), 11);
            w = _mm256_or_si256(w, _mm256_and_si256(t, f.zMask));
        } else if constexpr (Z == ZSource::PlaneIndex) {
            const __m256i plane = _mm256_and_si256(arranged[g], _mm256_set1_epi32(0x1F));
            w = _mm256_or_si256(w, _mm256_slli_epi32(plane, 5));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i + 8 * g), w);
    }
}

// MapByte3: Byte3Depth with prepared depths other than the byte values themselves (their
// packed Z is gathered from a table of 256), chosen once per frame.
template <Layout L, ZSource Z, bool MapByte3 = false>
VX_AVX2 void wordsOf(const std::uint8_t *src, std::size_t n, std::uint32_t *out,
                     const WordParams &p) {
    if constexpr (Z == ZSource::Depth16)
        if (p.depthTable) {
            // Depths still to be mapped: mapped first, in a pass of their own.
            mapDepths(p.depth, p.depthOut, n, p.depthTable);
            WordParams mapped = p;
            mapped.depth = p.depthOut;
            mapped.depthTable = nullptr;
            mapped.depthOut = nullptr;
            return wordsOf<L, Z>(src, n, out, mapped);
        }
    if constexpr (Z == ZSource::Byte3Depth && !MapByte3)
        if (!p.preparedIsIdentity) return wordsOf<L, Z, true>(src, n, out, p);
    static constexpr std::array<std::uint8_t, 32> kArrange = arrangement(L);
    // The packed Z of every byte-3 value, bit 31 set where the pixel is cut (MapByte3).
    std::uint32_t zOfByte[256];
    if constexpr (MapByte3)
        for (int v = 0; v < 256; ++v)
            zOfByte[v] = packedZ(p.prepared[v], p.lo, p.k) |
                         (int(p.prepared[v]) == p.cutDepth ? 0x80000000u : 0);
    const std::uint32_t i0 = p.intensity[0];
    const FrameSetup f = {
        loadTable(p.intensity),
        _mm256_loadu_si256(reinterpret_cast<const __m256i *>(kArrange.data())),
        _mm256_set1_epi32(int(0xFFFFFF00u)),
        _mm256_set1_epi32(0xFF),
        _mm256_set1_epi32(0x3FF),
        _mm256_set1_epi32(p.lo),
        _mm256_set1_epi32(p.k),
        _mm256_set1_epi32(int((i0 << 24) | (i0 << 16) | (i0 << 8))),
        _mm256_set1_epi32(p.cutDepth),
        p.depth,
        zOfByte,
    };
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) convertGroups<L, Z, MapByte3, 2>(f, src, i, out);
    if (i + 8 <= n) {
        convertGroups<L, Z, MapByte3, 1>(f, src, i, out);
        i += 8;
    }
    if (i < n) {
        WordParams tail = p;
        if (tail.depth) tail.depth += i;
        baselineKernels().buildWords(L, Z, src + i * bytesPerPixel(L), n - i, out + i, tail);
    }
}

// This level's builders, as wordsFunction looks them up.
struct Words {
    template <Layout L, ZSource Z> static constexpr WordsFn fn = &wordsOf<L, Z>;
};

void buildWords(Layout layout, ZSource z, const std::uint8_t *src, std::size_t n,
                std::uint32_t *out, const WordParams &p) {
    wordsFunction<Words>(layout, z)(src, n, out, p);
}

const KernelTable kAvx2 = {minMax16,    mapMinMax16,   maxBelow16, replace16,
                           minMaxByte3, maxBelowByte3, buildWords};

} // namespace

const KernelTable &avx2Kernels() { return kAvx2; }

} // namespace vx::core

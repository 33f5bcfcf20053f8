#include "emulator/emulated_volume.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "emulator/emulator.h"
#include "emulator/row_composer.h"
#include "emulator/store_reference.h"
#include "vx.h"

namespace vx::emu {

namespace {

constexpr int kWidth = EmulatedVolume::kWidth;
constexpr int kHeight = EmulatedVolume::kHeight;
constexpr int kPlanes = EmulatedVolume::kPlanes;
constexpr int kRowBytes = EmulatedVolume::kRowBytes;
constexpr int kPlanePixels = kWidth * kHeight;
constexpr int kPlaneBytes = kPlanePixels * 3;
// 768 rows of 3072 bytes (the image plus 20 rows of room for the image offset), followed by
// width x 20 bytes that are never touched.
constexpr std::size_t kBufferBytes = std::size_t(kPlaneBytes) + kWidth * 20 * 4;
// The stores write a plane row while the same columns two rows further down are fetched:
// a frame's destination rows are rarely in the cache (the store was just cleared).
constexpr std::size_t kPrefetchAhead = 2 * kRowBytes;

EmulatedVolume g_volume;
PlaneAllocator g_allocator = nullptr;

void *allocateZeroed(std::size_t count, std::size_t size) {
    return g_allocator ? g_allocator(count, size) : std::calloc(count, size);
}

// Plane buffers start on a cache line, so that every row (48 lines of 64 bytes) does too and
// can be written whole with streaming stores. The allocation's own address is kept in the
// bytes just before the buffer.
constexpr std::size_t kLine = 64;

std::uint8_t *allocatePlaneBuffer() {
    auto *raw = static_cast<std::uint8_t *>(
        allocateZeroed(1, kBufferBytes + kLine + sizeof(void *)));
    if (!raw) return nullptr;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(raw) + sizeof(void *);
    std::uint8_t *buffer = raw + ((start + kLine - 1) & ~(kLine - 1)) -
                           reinterpret_cast<std::uintptr_t>(raw);
    std::memcpy(buffer - sizeof(void *), &raw, sizeof(void *));
    return buffer;
}

void freePlaneBuffer(std::uint8_t *buffer) {
    if (!buffer) return;
    void *raw;
    std::memcpy(&raw, buffer - sizeof(void *), sizeof(void *));
    std::free(raw);
}

inline void put3(std::uint8_t *q, std::uint64_t lanes) {
    q[0] = std::uint8_t(lanes);
    q[1] = std::uint8_t(lanes >> 16);
    q[2] = std::uint8_t(lanes >> 32);
}

inline void prefetch(const std::uint8_t *p) {
    _mm_prefetch(reinterpret_cast<const char *>(p), _MM_HINT_T0);
}

// Bit p, for plane p: a table load instead of a shift by a variable count.
constexpr auto kPlaneBit = [] {
    std::array<std::uint32_t, 32> bits{};
    for (int p = 0; p < 32; ++p) bits[std::size_t(p)] = 1u << p;
    return bits;
}();

// All ones when v is non-zero, else zero.
inline std::uint32_t maskOf(std::uint64_t v) { return 0u - std::uint32_t(v != 0); }

// One row of plane words at byte offset `pos` of the destination planes. The colour is held
// as three 16-bit lanes (red, green, blue at bits 0, 16, 32) so that one multiplication
// splits all three components by the fraction; the products stay below 2^13 and the shift
// by 5 brings at most five stray bits into a lane's top byte, which the mask removes.
// Returns the planes that received a colour other than black (bit p for plane p); the bits
// are gathered in a register, so that pixels of one plane do not wait for each other.
template <bool AntiAliased, bool MaskPlainBlue>
inline std::uint32_t planeWordRow(std::uint8_t *const *dest, const std::uint32_t *src, int count,
                                  std::size_t pos) {
    std::uint32_t coloured = 0;
    for (int x = 0; x < count; ++x, pos += 3) {
        const std::uint32_t v = src[x];
        if (AntiAliased) {
            const unsigned p = (v >> 5) & 31; // the two low bits of byte 1, then byte 0's top 3
            if (p >= unsigned(kPlanes)) continue;
            const unsigned f = v & 31;
            const std::uint64_t c =
                (v >> 24) | (v & 0xFF0000u) | (std::uint64_t(v & 0xF800u) << 24);
            const std::uint64_t next = ((c * f) >> 5) & 0x000000FF00FF00FFull;
            const std::uint64_t own = c - next;
            const std::uint32_t bit = kPlaneBit[p];
            std::uint8_t *q = dest[p] + pos;
            put3(q, own);
            prefetch(q + kPrefetchAhead);
            coloured |= bit & maskOf(own);
            if (p < unsigned(kPlanes) - 1) {
                std::uint8_t *q2 = dest[p + 1] + pos;
                put3(q2, next);
                prefetch(q2 + kPrefetchAhead);
                coloured |= (bit << 1) & maskOf(next);
            }
        } else {
            const unsigned p = v & 31;
            if (p >= unsigned(kPlanes)) continue;
            const std::uint32_t b = MaskPlainBlue ? (v >> 8) & 0xF8 : (v >> 8) & 0xFF;
            std::uint8_t *q = dest[p] + pos;
            q[0] = std::uint8_t(v >> 24);
            q[1] = std::uint8_t(v >> 16);
            q[2] = std::uint8_t(b);
            prefetch(q + kPrefetchAhead);
            coloured |= kPlaneBit[p] & maskOf((v >> 16) | b);
        }
    }
    return coloured;
}

// One row of block words into one plane; true when any of them has a colour.
inline bool blockWordRow(std::uint8_t *q, const std::uint32_t *src, int count) {
    std::uint32_t any = 0;
    for (int x = 0; x < count; ++x, q += 3) {
        const std::uint32_t v = src[x];
        q[0] = std::uint8_t(v >> 24);
        q[1] = std::uint8_t(v >> 16);
        q[2] = std::uint8_t(v >> 8);
        any |= v;
    }
    return (any >> 8) != 0;
}

} // namespace

void setPlaneAllocator(PlaneAllocator allocator) {
    g_allocator = allocator;
}

EmulatedVolume &volume() {
    return g_volume;
}

void EmulatedVolume::create(bool graphics) {
    // A second create without destroy would leak the old stores: release them first.
    destroy();
    if (graphics) createGraphics(1);
    imageOffset_ = 1;
    boundingBox_ = 1;
    antiAliasing_ = 1;
    swapOnWrite_ = 1;
    clearOnSwap_ = 1;
    regionMode_ = 0;
    wholeBlockRows_ = false;
    width_ = kWidth;
    height_ = kHeight;
    planeCount_ = kPlanes;
    planePixels_ = kPlanePixels;
    planeBytes_ = kPlaneBytes;

    backStore_ = static_cast<std::uint8_t **>(allocateZeroed(kPlanes, sizeof(std::uint8_t *)));
    frontStore_ = static_cast<std::uint8_t **>(allocateZeroed(kPlanes, sizeof(std::uint8_t *)));
    for (std::uint8_t **store : {backStore_, frontStore_}) {
        if (!store) {
            messageBox("Error", "Ran out of memory");
            continue;
        }
        for (int i = 0; i < kPlanes; ++i) {
            store[i] = allocatePlaneBuffer();
            if (!store[i]) messageBox("Error", "Ran out of memory");
        }
    }
    for (auto &slot : rows_)
        for (Rows &r : slot)
            r = Rows{};
    for (auto &slot : ink_)
        for (Ink &ink : slot)
            ink = Ink{};
    frontSlot_ = 0;
    if (graphics) createGraphics(2);
    backView_ = static_cast<std::uint8_t **>(allocateZeroed(kPlanes, sizeof(std::uint8_t *)));
    frontView_ = static_cast<std::uint8_t **>(allocateZeroed(kPlanes, sizeof(std::uint8_t *)));
    for (int i = 0; i < kPlanes; ++i) {
        // A missing buffer has no view either, so that no write can reach it.
        const std::size_t shift = std::size_t(kOffsetRows - i) * kRowBytes;
        if (backView_ && backStore_ && backStore_[i]) backView_[i] = backStore_[i] + shift;
        if (frontView_ && frontStore_ && frontStore_[i]) frontView_[i] = frontStore_[i] + shift;
        blockOffset_[i] = i * kPlanePixels * 4;
    }
    std::memset(chosenPlanes_, 0, sizeof chosenPlanes_);
    displayMode_ = VX_EMU_DISPLAY_NORMAL;
    if (graphics) createGraphics(3);
}

void EmulatedVolume::destroy() {
    for (std::uint8_t **store : {backStore_, frontStore_}) {
        if (!store) continue;
        for (int i = 0; i < kPlanes; ++i)
            freePlaneBuffer(store[i]);
        std::free(store);
    }
    backStore_ = frontStore_ = nullptr;
    std::free(backView_);
    std::free(frontView_);
    backView_ = frontView_ = nullptr;
    width_ = height_ = planeCount_ = planePixels_ = 0;
    texWidth_ = 0;
    for (int i = 0; i < kPlanes; ++i) {
        planeTextureReady_[i] = false;
        planeTextureSource_[i] = nullptr;
        planeTextureColoured_[i] = RowRange{};
    }
}

void EmulatedVolume::setPlaneChosen(int plane, bool on) {
    if (plane >= 0 && plane < kPlanes) chosenPlanes_[plane] = on ? 1 : 0;
}

bool EmulatedVolume::planeChosen(int plane) const {
    return plane >= 0 && plane < kPlanes && chosenPlanes_[plane] != 0;
}

const std::uint8_t *EmulatedVolume::planeBuffer(int store, int plane) const {
    if (plane < 0 || plane >= kPlanes) return nullptr;
    std::uint8_t *const *s = store == 0 ? frontStore_ : store == 1 ? backStore_ : nullptr;
    std::uint8_t *buffer = s ? s[plane] : nullptr;
    if (buffer) {
        zeroStaleRows(buffer, ink_[frontSlot_ ^ store][plane]);
        finishStreaming();
    }
    return buffer;
}

RowRange EmulatedVolume::colouredRows(int store, int plane) const {
    if ((store != 0 && store != 1) || plane < 0 || plane >= kPlanes) return {};
    return rows_[frontSlot_ ^ store][plane].coloured;
}

RowRange EmulatedVolume::changedRows(int store, int plane) const {
    if ((store != 0 && store != 1) || plane < 0 || plane >= kPlanes) return {};
    return rows_[frontSlot_ ^ store][plane].changed;
}

void EmulatedVolume::clearChangedRows(int store, int plane) {
    if ((store != 0 && store != 1) || plane < 0 || plane >= kPlanes) return;
    rows_[frontSlot_ ^ store][plane].changed = RowRange{};
}

void EmulatedVolume::execute(int op, int a1, int a2, int a3, int a4, int a5, int a6) {
    switch (op) {
    case VX_DEVOP_SUB_PLANE:
        x0_ = a1, y0_ = a2, x1_ = a4, y1_ = a5;
        regionMode_ = 1;
        break;
    case VX_DEVOP_FULL_PLANE:
        regionMode_ = 2;
        break;
    case VX_DEVOP_SUB_BLOCK:
        x0_ = a1, y0_ = a2, z0_ = a3, x1_ = a4, y1_ = a5, z1_ = a6;
        regionMode_ = 3;
        break;
    case VX_DEVOP_FULL_BLOCK:
        regionMode_ = 4;
        break;
    case VX_DEVOP_SWAP:
        swap();
        if (clearOnSwap_) clearBack();
        break;
    case VX_DEVOP_CLEAR_ON_SWAP:
        clearOnSwap_ = a1;
        break;
    case VX_DEVOP_SWAP_ON_WRITE:
        swapOnWrite_ = a1;
        break;
    default: // VX_DEVOP_NOP and unknown codes
        break;
    }
}

void EmulatedVolume::swap() {
    // The store about to be shown must hold in its bytes what its rows say.
    zeroStaleBackRows();
    std::swap(frontStore_, backStore_);
    std::swap(frontView_, backView_);
    frontSlot_ ^= 1;
}

void EmulatedVolume::clearBack() {
    if (!backStore_) return;
    for (int i = 0; i < planeCount_; ++i) {
        if (!backStore_[i]) continue;
        // The image rows that held colour change to black; the 20 rows below keep theirs.
        // Their bytes are zeroed later, unless the next frame overwrites them whole first.
        Rows &r = backRows(i);
        const RowRange cleared = r.coloured.clipped(0, kHeight);
        r.changed.add(cleared);
        backInk(i).stale.add(cleared);
        r.coloured = r.coloured.clipped(kHeight, kBufferRows);
    }
}

void EmulatedVolume::zeroStaleRows(std::uint8_t *buffer, Ink &ink) const {
    const RowKernels &kernels = rowKernels();
    for (int row = ink.stale.lo; row < ink.stale.hi; ++row) {
        for (int s = 0; ink.segments[row] >> s; ++s)
            if (ink.segments[row] & (1 << s))
                kernels.zeroLines(buffer + std::size_t(row) * kRowBytes + s * kSegmentBytes,
                                  kSegmentBytes);
        ink.segments[row] = 0;
    }
    ink.stale = RowRange{};
}

void EmulatedVolume::zeroStaleBackRows() {
    if (!backStore_) return;
    for (int i = 0; i < kPlanes; ++i)
        if (backStore_[i]) zeroStaleRows(backStore_[i], backInk(i));
    finishStreaming();
}

void EmulatedVolume::inkColouredBackRows() {
    // After a store that does not keep track of segments: every row that may hold colour.
    for (int i = 0; i < kPlanes; ++i) {
        const RowRange coloured = backRows(i).coloured;
        Ink &ink = backInk(i);
        for (int row = coloured.lo; row < coloured.hi; ++row) ink.segments[row] = kWholeRow;
    }
}

void EmulatedVolume::noteRow(int plane, int row, bool coloured) {
    Rows &r = backRows(plane);
    if (coloured) {
        r.coloured.add(row);
        r.changed.add(row);
    } else if (r.coloured.contains(row)) {
        r.changed.add(row); // black over what may have been a colour
    }
}

void EmulatedVolume::noteColouredPlanes(int y, std::uint32_t coloured) {
    while (coloured) {
        const int p = __builtin_ctz(coloured);
        coloured &= coloured - 1;
        Rows &r = backRows(p);
        const int row = y + (imageOffset_ ? kOffsetRows - p : 0);
        r.coloured.add(row);
        r.changed.add(row);
    }
}

void EmulatedVolume::noteOverwrites(int y0, int y1) {
    // Rows y0..y1 of every plane may have received black over a colour.
    for (int p = 0; p < kPlanes; ++p) {
        Rows &r = backRows(p);
        const int shift = imageOffset_ ? kOffsetRows - p : 0;
        r.changed.add(r.coloured.clipped(y0 + shift, y1 + 1 + shift));
    }
}

void EmulatedVolume::noteEverythingChanged() {
    for (int p = 0; p < kPlanes; ++p) {
        Rows &r = backRows(p);
        r.coloured = r.changed = RowRange{0, kBufferRows};
    }
}

void EmulatedVolume::storeFullPlane(std::uint8_t *const *dest, const std::uint32_t *words) {
    noteOverwrites(0, kHeight - 1);
    // What each buffer row held before the frame: rows outside `coloured` are black, though
    // their bytes may still hold an old colour where the ink says so. Taken before the frame
    // notes its own rows.
    RowRange coloured[kPlanes];
    int shift[kPlanes];
    for (int p = 0; p < kPlanes; ++p) {
        coloured[p] = backRows(p).coloured;
        shift[p] = imageOffset_ ? kOffsetRows - p : 0;
    }
    const RowKernels &kernels = rowKernels();
    Outgoing outgoing;
    std::uint8_t *segment[kPlanes];
    for (int y = 0; y < kHeight; ++y) {
        // A row of a plane that is black before the frame is composed in the cache, segment
        // by segment, and written out whole: no line of it is read. A row that may hold
        // colour keeps it where no word lands, so it is written in place.
        bool composeAll = true;
        for (int p = 0; p < kPlanes; ++p)
            composeAll = composeAll && !coloured[p].contains(y + shift[p]);
        std::uint32_t colouredPlanes = 0;
        for (int x0 = 0; x0 < kWidth; x0 += kSegmentPixels) {
            const std::size_t pos = std::size_t(y) * kRowBytes + std::size_t(x0) * 3;
            const std::uint32_t *src = words + std::size_t(y) * kWidth + x0;
            std::uint32_t segmentColoured;
            if (composeAll) {
                for (int p = 0; p < kPlanes; ++p) segment[p] = compose_[p];
                segmentColoured = kernels.composeSegment(antiAliasing_, compose_[0], src);
            } else {
                for (int p = 0; p < kPlanes; ++p)
                    segment[p] = coloured[p].contains(y + shift[p]) ? dest[p] + pos : compose_[p];
                segmentColoured =
                    antiAliasing_ ? planeWordRow<true, true>(segment, src, kSegmentPixels, 0)
                                  : planeWordRow<false, true>(segment, src, kSegmentPixels, 0);
            }
            // What goes out: the composed planes that got colour, and zeroes where the bytes
            // may still hold an old colour.
            const std::uint8_t segmentBit = std::uint8_t(1 << (x0 / kSegmentPixels));
            for (int p = 0; p < kPlanes; ++p) {
                std::uint8_t &ink = backInk(p).segments[y + shift[p]];
                if (segment[p] != compose_[p]) { // written in place
                    ink = kWholeRow;
                } else if (segmentColoured & kPlaneBit[p]) {
                    outgoing.add(dest[p] + pos, compose_[p]);
                    ink |= segmentBit;
                } else if (ink & segmentBit) {
                    outgoing.add(dest[p] + pos, nullptr);
                    ink &= std::uint8_t(~segmentBit);
                }
                // else: black bytes before, black now (the words that landed were black)
            }
            kernels.writeOut(outgoing);
            colouredPlanes |= segmentColoured;
        }
        noteColouredPlanes(y, colouredPlanes);
    }
    // Every stale row inside the frame's rows now holds what it says; those above them
    // (through the views) stay stale.
    for (int p = 0; p < kPlanes; ++p) {
        RowRange &stale = backInk(p).stale;
        stale = stale.clipped(0, shift[p]);
    }
    finishStreaming();
}

void EmulatedVolume::storeSubPlane(std::uint8_t *const *dest, const std::uint32_t *words) {
    // Rows y0..y1 of columns x0..x1, clipped to the plane; the source keeps its full width.
    const long long w = (long long)x1_ - x0_ + 1;
    if (w <= 0) return;
    const int ya = std::max(y0_, 0), yb = std::min(y1_, kHeight - 1);
    const int xa = std::max(x0_, 0), xb = std::min(x1_, kWidth - 1);
    if (xa > xb || ya > yb) return;
    noteOverwrites(ya, yb);
    const int n = xb - xa + 1;
    for (int y = ya; y <= yb; ++y) {
        const std::uint32_t *src = words + ((long long)y - y0_) * w + (xa - x0_);
        const std::size_t pos = (std::size_t(y) * kWidth + xa) * 3;
        noteColouredPlanes(y, antiAliasing_ ? planeWordRow<true, true>(dest, src, n, pos)
                                            : planeWordRow<false, false>(dest, src, n, pos));
    }
}

void EmulatedVolume::storeFullBlock(std::uint8_t *const *dest, const std::uint32_t *words) {
    for (int i = 0; i < kPlanes; ++i) {
        const std::uint32_t *src = words + blockOffset_[i] / 4;
        const int shift = imageOffset_ ? kOffsetRows - i : 0;
        for (int y = 0; y < kHeight; ++y)
            noteRow(i, y + shift,
                    blockWordRow(dest[i] + std::size_t(y) * kRowBytes,
                                 src + std::size_t(y) * kWidth, kWidth));
    }
}

void EmulatedVolume::storeSubBlock(std::uint8_t *const *dest, const std::uint32_t *words) {
    // Each plane's source spans y1 - y0 + 1 rows; through the views the rows past
    // height - 20 are not written but still consumed (except for chunks of a whole block).
    const long long w = (long long)x1_ - x0_ + 1;
    const long long h = (long long)y1_ - y0_ + 1;
    if (w <= 0 || h <= 0) return;
    const bool limited = imageOffset_ && !wholeBlockRows_ && y1_ > kHeight - 20;
    const int rowLimit = limited ? kHeight - 20 : y1_;
    const int za = std::max(z0_, 0), zb = std::min(z1_, kPlanes - 1);
    const int ya = std::max(y0_, 0), yb = std::min(rowLimit, kHeight - 1);
    const int xa = std::max(x0_, 0), xb = std::min(x1_, kWidth - 1);
    if (xa > xb) return;
    for (int z = za; z <= zb; ++z) {
        const int shift = imageOffset_ ? kOffsetRows - z : 0;
        for (int y = ya; y <= yb; ++y) {
            const std::uint32_t *src =
                words + (((long long)z - z0_) * h + (y - y0_)) * w + (xa - x0_);
            noteRow(z, y + shift,
                    blockWordRow(dest[z] + (std::size_t(y) * kWidth + xa) * 3, src, xb - xa + 1));
        }
    }
}

void EmulatedVolume::write(const std::uint32_t *words) {
    if (displayMode_ == VX_EMU_DISPLAY_NONE) return;
    std::uint8_t *const *dest = imageOffset_ ? backView_ : backStore_;
    if (dest && words && width_ > 0 && regionMode_ >= 1 && regionMode_ <= 4) {
        bool complete = true;
        for (int i = 0; i < kPlanes; ++i)
            complete = complete && dest[i] != nullptr;
        // Only the full-plane store writes over stale rows and keeps the ink of its segments
        // itself; the others store into rows that hold what the device says, and every row
        // that may hold colour afterwards counts as inked whole.
        const bool composed = complete && regionMode_ == 2;
        if (!composed) zeroStaleBackRows();
        if (!complete) {
            // A plane buffer is missing (allocation failure): the straightforward store skips
            // it word by word.
            reference::Region region{regionMode_,       x0_, y0_, z0_, x1_, y1_, z1_,
                                     imageOffset_ != 0, antiAliasing_ != 0, wholeBlockRows_};
            reference::store(dest, region, words);
            noteEverythingChanged();
        } else {
            switch (regionMode_) {
            case 1:
                storeSubPlane(dest, words);
                break;
            case 2:
                storeFullPlane(dest, words);
                break;
            case 3:
                storeSubBlock(dest, words);
                break;
            case 4:
                storeFullBlock(dest, words);
                break;
            }
        }
        if (!composed) inkColouredBackRows();
    }
    if (swapOnWrite_) {
        swap();
        if (clearOnSwap_) clearBack();
    }
}

} // namespace vx::emu

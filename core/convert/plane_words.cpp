// From a frame or a block of voxels to plane words: picks the depth pass, the layout and the
// source of the packed Z of each data format, and the kernel level.
#include <cstring>

#include "convert/depth_pass.h"
#include "convert/plane_kernels.h"
#include "convert/word_kernels.h"
#include "vx.h"

namespace vx::core {

namespace {

// Narrows the requested level to one the processor runs, so a request for Wide on an AVX2-only
// processor gets the AVX2 table.
const KernelTable &kernelsFor(KernelLevel level) {
    switch (runnableKernelLevel(level)) {
    case KernelLevel::Wide: return wideKernels();
    case KernelLevel::Avx2: return avx2Kernels();
    default: return baselineKernels();
    }
}

// True when every entry maps to itself, which lets the word builders skip the prepared-depth
// lookup.
bool isIdentity(const std::uint8_t table[256]) {
    for (int v = 0; v < 256; ++v)
        if (table[v] != v) return false;
    return true;
}

} // namespace

unsigned buildPlaneWords(const PlaneJob &job) {
    const KernelTable &kernels = kernelsFor(job.level);
    const std::size_t n = job.pixels;
    WordParams params;
    params.intensity = job.intensity;

    switch (job.format) {
    case VX_FORMAT_RGB_Z16:
    case VX_FORMAT_BGR_Z16:
    case VX_FORMAT_RGBX_Z16:
    case VX_FORMAT_XBGR_Z16: {
        // The method is checked before the empty-frame shortcut, so an unsupported method is
        // reported even for zero pixels.
        if (!isSupportedScanMethod(job.method)) return VX_ERR_DEPTH_SCAN_METHOD;
        if (n == 0) return VX_OK;
        static constexpr Layout kLayouts[] = {Layout::RGB3, Layout::BGR3, Layout::RGBX4,
                                              Layout::XBGR4};
        // Indexed by format - VX_FORMAT_RGB_Z16, so the four formats must be consecutive in this
        // order.
        const Layout layout = kLayouts[job.format - VX_FORMAT_RGB_Z16];
        // RGB and BGR have 3 bytes per pixel, the others 4; a true result means the depth mapping
        // is left to the word builder.
        const bool mapInWords = depthPass16(job, job.format <= VX_FORMAT_BGR_Z16 ? 3 : 4, kernels);
        // Read only after the depth pass, which may have just filled in the computed bounds.
        const DepthBounds &b = *job.boundsInEffect;
        params.lo = b.lo16;
        params.k = planeScale(b.lo16, b.hi16);
        params.depth = job.depth;
        // The builder maps each depth through the table and writes it back into the caller's depth
        // buffer.
        if (mapInWords) {
            params.depthTable = job.depthTable16;
            params.depthOut = job.depth;
        }
        kernels.buildWords(layout, ZSource::Depth16, job.frame, n, job.words, params);
        return VX_OK;
    }
    case VX_FORMAT_RGBZ:
    case VX_FORMAT_BGRZ: {
        if (!isSupportedScanMethod(job.method)) return VX_ERR_DEPTH_SCAN_METHOD;
        if (n == 0) return VX_OK;
        std::uint8_t prepared[256];
        // Stays -1, meaning nothing is cut, unless the depth pass sets a cut depth.
        int cutDepth = -1;
        depthPass8(job, prepared, &cutDepth, kernels);
        const DepthBounds &b = *job.boundsInEffect;
        params.lo = b.lo8;
        params.k = planeScale(b.lo8, b.hi8);
        params.prepared = prepared;
        // Tested once per frame, so the kernels can skip the table for all pixels.
        params.preparedIsIdentity = isIdentity(prepared);
        params.cutDepth = cutDepth;
        // RGBZ keeps its depth in byte 3 like RGBX4; BGRZ swaps red and blue and has its own
        // layout.
        kernels.buildWords(job.format == VX_FORMAT_RGBZ ? Layout::RGBX4 : Layout::BGRZ4,
                           ZSource::Byte3Depth, job.frame, n, job.words, params);
        return VX_OK;
    }
    case VX_FORMAT_RGBP:
        // No depth pass and no method check: only the intensity table is set, and the Z comes from
        // byte 3.
        kernels.buildWords(Layout::RGBX4, ZSource::PlaneIndex, job.frame, n, job.words, params);
        return VX_OK;
    case VX_FORMAT_MVD32:
        // These words need no conversion and are copied 4 bytes per pixel.
        if (n) std::memcpy(job.words, job.frame, n * 4);
        return VX_OK;
    default: return VX_ERR_INVALID_FORMAT;
    }
}

void buildBlockWords(unsigned format, const std::uint8_t *voxels, std::size_t count,
                     std::uint32_t *words, const std::uint8_t *intensity, KernelLevel level) {
    if (count == 0) return;
    if (format == VX_FORMAT_MVD32) {
        std::memcpy(words, voxels, count * 4);
        return;
    }
    Layout layout;
    switch (format) {
    case VX_FORMAT_RGB: layout = Layout::RGB3; break;
    case VX_FORMAT_BGR: layout = Layout::BGR3; break;
    case VX_FORMAT_RGBX: layout = Layout::RGBX4; break;
    case VX_FORMAT_XBGR: layout = Layout::XBGR4; break;
    case VX_FORMAT_GRAY16: layout = Layout::GRAY16; break;
    case VX_FORMAT_GRAY8: layout = Layout::GRAY8; break;
    // Any other format returns with nothing written.
    default: return;
    }
    WordParams params;
    params.intensity = intensity;
    // Block words take ZSource::None, so byte 0 and the Z bits stay 0.
    kernelsFor(level).buildWords(layout, ZSource::None, voxels, count, words, params);
}

} // namespace vx::core

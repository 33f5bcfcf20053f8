/*
 * Centres a read-back drawable on the 1024 x 748 plane and writes it as the kit's colour and depth
 * frame. placeDrawable works out the rectangle it lands in, shrinking a larger drawable with its
 * aspect kept. layoutFrame first clears both planes, then fills that rectangle row by row from the
 * source pixel under each target pixel's centre, turning OpenGL's bottom-up rows into top-down
 * ones and narrowing depth to 16 bits. A final pass darkens far-plane pixels, but only when
 * something nearer was drawn.
 */
#include "frame_layout.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vx::capture {

Placement placeDrawable(int width, int height) {
    Placement p;
    // A non-positive size gives an all-zero placement, which layoutFrame takes to mean there is
    // nothing to copy.
    if (width <= 0 || height <= 0) return p;
    if (width <= kPlaneWidth && height <= kPlaneHeight) {
        p.width = width;
        p.height = height;
    } else if (std::int64_t(kPlaneWidth) * height <= std::int64_t(kPlaneHeight) * width) {
        // The width is what limits: the scale is 1024 / width.
        p.width = kPlaneWidth;
        // For example, 2048 x 768 gives 1024 x 384 at y = 182; the max keeps a very wide drawable
        // at least one row tall.
        p.height = std::max(1, int(std::int64_t(height) * kPlaneWidth / width));
    } else {
        p.height = kPlaneHeight;
        p.width = std::max(1, int(std::int64_t(width) * kPlaneHeight / height));
    }
    p.x = (kPlaneWidth - p.width) / 2;
    p.y = (kPlaneHeight - p.height) / 2;
    return p;
}

void layoutFrame(const RawFrame &f, std::uint8_t *rgbx, std::uint16_t *depth) {
    constexpr std::size_t kPixels = std::size_t(kPlaneWidth) * kPlaneHeight;
    std::memset(rgbx, 0, kPixels * 4);
    // Cleared first, so the border around the placement stays dark at the far plane, or on the
    // single middle plane when there is no depth.
    std::fill(depth, depth + kPixels, f.hasDepth ? kFarDepth : kNoDepthPlane);
    const Placement p = placeDrawable(f.width, f.height);
    if (p.width == 0) return;

    // The source column of each column of the placement: the pixel under its centre.
    thread_local std::vector<int> columns;
    // thread_local keeps the table's allocation from frame to frame.
    columns.resize(std::size_t(p.width));
    // For example, a 2048-wide source shrunk to 1024 maps column i to source column 2i + 1.
    for (int i = 0; i < p.width; ++i)
        columns[std::size_t(i)] =
            int((2 * std::int64_t(i) + 1) * f.width / (2 * std::int64_t(p.width)));
    const bool unscaled = p.width == f.width && p.height == f.height;

    bool anyNear = false;
    for (int j = 0; j < p.height; ++j) {
        const int fromTop =
            int((2 * std::int64_t(j) + 1) * f.height / (2 * std::int64_t(p.height)));
        // OpenGL stores rows from the bottom, so the fromTop-th row from the top starts at row
        // height - 1 - fromTop.
        const std::size_t src = std::size_t(f.height - 1 - fromTop) * std::size_t(f.width);
        const std::size_t dst = std::size_t(p.y + j) * kPlaneWidth + std::size_t(p.x);
        // Byte 3 of a format 70 pixel is ignored, so alpha may stay there.
        if (unscaled) {
            std::memcpy(rgbx + dst * 4, f.rgba.data() + src * 4, std::size_t(p.width) * 4);
        } else {
            for (int i = 0; i < p.width; ++i)
                std::memcpy(rgbx + (dst + std::size_t(i)) * 4,
                            f.rgba.data() + (src + std::size_t(columns[std::size_t(i)])) * 4, 4);
        }
        if (!f.hasDepth) continue;
        std::uint16_t *out = depth + dst;
        const std::uint32_t *in = f.depth.data() + src;
        std::uint16_t nearest = kFarDepth;
        for (int i = 0; i < p.width; ++i) {
            const std::uint16_t d = depth16(in[unscaled ? i : columns[std::size_t(i)]]);
            out[i] = d;
            nearest = std::min(nearest, d);
        }
        anyNear |= nearest != kFarDepth;
    }
    // If every sampled depth is far, as in a frame that was only cleared, the colours are kept.
    // Otherwise the pass below blacks out the far pixels.
    if (!anyNear) return;
    for (int j = 0; j < p.height; ++j) {
        const std::size_t dst = std::size_t(p.y + j) * kPlaneWidth + std::size_t(p.x);
        for (int i = 0; i < p.width; ++i)
            if (depth[dst + std::size_t(i)] == kFarDepth)
                std::memset(rgbx + (dst + std::size_t(i)) * 4, 0, 4);
    }
}

} // namespace vx::capture

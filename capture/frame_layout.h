// Turns a read-back drawable into a frame of the kit's data format 70 for the whole plane:
// 1024 x 748 pixels of red, green, blue and an unused byte with a 16-bit depth buffer, rows
// top to bottom, the drawable in the middle (scaled down to fit, by the nearest pixel, when it
// is larger) and dark at the far plane around it.
#pragma once

#include <cstdint>

#include "raw_frame.h"

namespace vx::capture {

inline constexpr int kPlaneWidth = 1024;
inline constexpr int kPlaneHeight = 748;
inline constexpr std::uint16_t kFarDepth = 0xFFFF;
// Without a depth buffer every pixel takes this depth, which the capture spreads with fixed
// bounds 0 and 19 (so depth p is plane p): the colour lands on one plane in the middle.
inline constexpr std::uint16_t kNoDepthPlane = 10;

// Where a drawable of width x height lands in the plane.
struct Placement {
    int x = 0, y = 0;          // its top left pixel in the plane
    int width = 0, height = 0; // its size there
};
Placement placeDrawable(int width, int height);

// The 16-bit depth that OpenGL gives for a 32-bit one (both normalised: round(d x 65535)).
inline std::uint16_t depth16(std::uint32_t d) {
    return std::uint16_t((std::uint64_t(d) + 32768u) / 65537u);
}

// Writes the frame: `rgbx` holds 1024 x 748 x 4 bytes and `depth` 1024 x 748 values. Where
// nothing was drawn (depth at the far plane) the colour is dark, unless nothing at all was
// drawn nearer, so that a background colour does not cover the volume; a frame without depth
// keeps every colour.
void layoutFrame(const RawFrame &frame, std::uint8_t *rgbx, std::uint16_t *depth);

} // namespace vx::capture

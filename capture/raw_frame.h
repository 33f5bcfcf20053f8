// One frame as the program's thread reads it back: the drawable's colour and depth buffers in
// OpenGL's order (rows bottom to top), with what the capture thread needs to convert it.
#pragma once

#include <cstdint>
#include <vector>

namespace vx::capture {

struct RawFrame {
    int width = 0;
    int height = 0;
    bool hasDepth = false;
    std::vector<std::uint8_t> rgba;   // width x height pixels: red, green, blue, alpha
    std::vector<std::uint32_t> depth; // width x height window depths, 0 to 2^32 - 1
    double nearPlane = 0.0;           // the projection's clip planes; both 0 when unknown
    double farPlane = 0.0;
};

} // namespace vx::capture

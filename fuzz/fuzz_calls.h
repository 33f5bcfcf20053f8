// Shared by the stateful fuzz targets: the input is read from the front as a sequence of calls,
// one opcode byte and then the call's arguments. Numbers are read through a selector byte so
// that the edges that matter (0, -1, the display's sizes and their neighbours, the limits of
// the type, NaN and the infinities) are one byte away, and any other value four or eight.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

// A property every run must keep; a violation names itself and ends the run as a crash.
#define VXFUZZ_CHECK(condition)                                                                \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "vxfuzz: %s:%d: %s\n", __FILE__, __LINE__, #condition);      \
            std::abort();                                                                      \
        }                                                                                      \
    } while (0)

namespace vxfuzz {

class Calls {
  public:
    Calls(const std::uint8_t *data, std::size_t size) : p_(data), end_(data + size) {}

    bool done() const { return p_ == end_; }

    // The input's bytes run out as zeros, so that every call is complete.
    std::uint8_t byte() { return p_ < end_ ? *p_++ : 0; }

    std::uint32_t raw32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= std::uint32_t(byte()) << (8 * i);
        return v;
    }

    std::uint64_t raw64() {
        const std::uint64_t lo = raw32();
        return lo | std::uint64_t(raw32()) << 32;
    }

    // Selector 0..127: small values -8..119; 128..191: the edge table; 192..223: a 16-bit
    // value; 224..255: any 32-bit value.
    int integer() {
        static constexpr int kEdges[] = {
            0, 1, -1, 2, 19, 20, 21, 747, 748, 749, 1023, 1024, 1025, 765952, 765951, 765953,
            15319040, 15319039, 15319041, 4000000, 7660000, 1 << 20, 1 << 24,
            std::numeric_limits<int>::max(), std::numeric_limits<int>::min(),
            std::numeric_limits<int>::max() - 1023, std::numeric_limits<int>::min() + 1, 65536,
            -1024, -748, -20, 32768, 46341, 2097152, 600, 800, 200, 255, 256, 65535, 40000,
            40036, 113, 114, 57, 58, 60, 64, 0x7fff, -0x8000, 3063808, 2297856, 728, 729,
        };
        constexpr int kEdgeCount = int(sizeof kEdges / sizeof kEdges[0]);
        const std::uint8_t s = byte();
        if (s < 128) return int(s) - 8;
        if (s < 192) return kEdges[(s - 128) % kEdgeCount];
        if (s < 224) return std::int16_t(std::uint16_t(byte() | byte() << 8));
        return int(raw32());
    }

    // Selector 0..191: the edge table; 192..255: any bit pattern.
    float real32() {
        static constexpr float kEdges[] = {
            0.0f, -0.0f, 1.0f, 3.0f, -1.0f, 0.5f, -0.5f, 2.0f, -2.0f, 255.0f, 1e-45f, -1e-45f,
            1e30f, -1e30f, std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
            std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
            std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
            std::numeric_limits<float>::min(), 0.1f, 10.0f, 100.0f, 1000.0f, 90.0f, -90.0f,
            360.0f, 1e-7f, 8.0f,
        };
        constexpr int kEdgeCount = int(sizeof kEdges / sizeof kEdges[0]);
        const std::uint8_t s = byte();
        if (s < 192) return kEdges[s % kEdgeCount];
        const std::uint32_t bits = raw32();
        float v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }

    double real64() {
        static constexpr double kEdges[] = {
            0.0, -0.0, 1.0, 100.0, -1.0, 0.5, 5.0, 10.0, 1e-300, -1e-300, 1e300,
            std::numeric_limits<double>::max(), std::numeric_limits<double>::infinity(),
            -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
            std::numeric_limits<double>::denorm_min(), 65535.0, 1.0000000000000002, 0.1, 1e-9,
        };
        constexpr int kEdgeCount = int(sizeof kEdges / sizeof kEdges[0]);
        const std::uint8_t s = byte();
        if (s < 192) return kEdges[s % kEdgeCount];
        const std::uint64_t bits = raw64();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }

  private:
    const std::uint8_t *p_;
    const std::uint8_t *end_;
};

// A cheap, well-mixed word from a seed and a position: content that can be made again to check
// what arrived.
inline std::uint32_t patternWord(std::uint32_t seed, std::uint64_t i) {
    std::uint64_t x = (std::uint64_t(seed) << 32 | seed) ^ (i * 0x9E3779B97F4A7C15ull);
    x ^= x >> 29;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 32;
    return std::uint32_t(x);
}

} // namespace vxfuzz

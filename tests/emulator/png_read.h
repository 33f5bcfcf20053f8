// Decodes a PNG file into rows of RGB, with libpng (stb_image on Windows, where no libpng is
// built). Include it in one file of a test program.
#pragma once

#include <cstdint>
#include <vector>

#if defined(_WIN32)
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>
#else
#include <png.h>
#endif

namespace emutest {

inline bool readPng(const char *path, std::vector<std::uint8_t> &rgb, int &width, int &height) {
#if defined(_WIN32)
    int channels = 0;
    stbi_uc *pixels = stbi_load(path, &width, &height, &channels, 3);
    if (!pixels) return false;
    rgb.assign(pixels, pixels + std::size_t(width) * height * 3);
    stbi_image_free(pixels);
    return true;
#else
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path)) return false;
    image.format = PNG_FORMAT_RGB;
    width = int(image.width);
    height = int(image.height);
    rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
#endif
}

} // namespace emutest

/*
 * Opens the target file, hands it to encode(), which writes an 8-bit RGB PNG through
 * stb_image_write on Windows and libpng elsewhere, then flushes and closes the file. Each step's
 * outcome is kept before the result is chosen, so the file is closed even when encoding fails, and
 * a failure in encoding, flushing or closing all become VX_ERR_IMAGE_WRITE.
 */
#include "emulator/png_writer.h"

#include <cstdio>

#if defined(_WIN32)
// No libpng is built for Windows here: stb's PNG writer, compiled into this file only.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#else
#include <png.h>

#include <csetjmp>
#endif

#include "vx.h"

namespace vx::emu {

namespace {

#if defined(_WIN32)
// Carries the file and a sticky success flag through stb's callback, whose signature has no way to
// report a short write.
struct Sink {
    std::FILE *file;
    bool ok;
};

void writeToFile(void *context, void *data, int size) {
    Sink *sink = static_cast<Sink *>(context);
    // Once one chunk falls short, later chunks are skipped and ok stays false.
    if (sink->ok && std::fwrite(data, 1, std::size_t(size), sink->file) != std::size_t(size))
        sink->ok = false;
}

bool encode(std::FILE *file, const std::uint8_t *rgb, int width, int height) {
    Sink sink{file, true};
    // Three components per pixel and a stride of width * 3 bytes: rows are packed with no padding
    // between them.
    return stbi_write_png_to_func(writeToFile, &sink, width, height, 3, rgb, width * 3) != 0 &&
           sink.ok;
}
#else

// libpng reports errors by a long jump back into encode(); nothing with a destructor lives
// in that function's frame.
bool encode(std::FILE *file, const std::uint8_t *rgb, int width, int height) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // A libpng error jumps back here with setjmp returning nonzero; both structs are freed and the
    // caller still closes the file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(rgb + std::size_t(y) * std::size_t(width) * 3));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}
#endif

} // namespace

unsigned writePng(const char *path, const std::uint8_t *rgb, int width, int height) {
    std::FILE *file = std::fopen(path, "wb");
    if (!file) return VX_ERR_FILE_OPEN;
    const bool encoded = encode(file, rgb, width, height);
    // Buffered bytes are pushed out before closing so a late write error is seen here; ferror also
    // reports errors from earlier writes on the stream.
    const bool flushed = std::fflush(file) == 0 && !std::ferror(file);
    const bool closed = std::fclose(file) == 0;
    return encoded && flushed && closed ? VX_OK : VX_ERR_IMAGE_WRITE;
}

} // namespace vx::emu

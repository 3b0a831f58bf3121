/*
 * Converts between RGB pictures in memory and PNG data. Encoding appends libpng's output to the
 * caller's vector, and an encoder error jumps back into encodePng with its text already stored.
 * The two readers differ only in where they begin; finishRead then sizes the picture and fetches
 * the pixels. Failures come back as text.
 */
#include "files/png_image.h"

#include <png.h>

#include "files/safe_file.h"

namespace {

// libpng's write callback: the bytes go to the vector behind the io pointer.
void appendBytes(png_structp png, png_bytep data, size_t size) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

// libpng requires that an error handler never return. The text is copied into encodePng's string
// first, then the jump lands at its setjmp.
[[noreturn]] void raiseError(png_structp png, png_const_charp message) {
    *static_cast<std::string*>(png_get_error_ptr(png)) = message;
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

// No filters and zlib's fastest level: the emulated screen's flat areas
// and repeated tiles compress well enough so, in a fraction of the time.
constexpr int kCompressionLevel = 1;

}  // namespace

quelvan::Result encodePng(const RgbImage& image, std::vector<uint8_t>& bytes) {
    std::string why;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &why, raiseError, ignoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return "out of memory";
    }
    // Built before setjmp, so a jump back skips no destructor. Each entry points into the picture:
    // at width 4, row 2 starts at byte 24.
    std::vector<png_bytep> rows(size_t(image.height));
    for (int y = 0; y < image.height; ++y)
        rows[size_t(y)] = const_cast<png_bytep>(image.rgb.data() + size_t(y) * size_t(image.width) * 3);
    bytes.clear();
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_set_write_fn(png, &bytes, appendBytes, nullptr);
        png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        png_set_compression_level(png, kCompressionLevel);
        png_set_rows(png, info, rows.data());
        png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    }
    // Reached after success and after an error jump alike; the text is empty unless raiseError
    // filled it.
    png_destroy_write_struct(&png, &info);
    return why;
}

quelvan::Result writePng(const std::string& path, const RgbImage& image) {
    std::vector<uint8_t> bytes;
    // The whole PNG is made in memory first, so an encoding failure returns before the target is
    // touched.
    if (std::string why = encodePng(image, bytes); !why.empty()) return why;
    return platform::writeFileAtomically(path, bytes);
}

namespace {

// The second half of a read begun from a file or from memory.
std::string finishRead(png_image& png, RgbImage& image) {
    png.format = PNG_FORMAT_RGB;
    image.width = int(png.width);
    image.height = int(png.height);
    // The format must be set before this, as the size depends on it: 4 by 2 pixels in RGB take 24
    // bytes. Where a PNG has alpha, libpng blends onto these zeros, since no background is passed
    // below.
    image.rgb.assign(PNG_IMAGE_SIZE(png), 0);
    if (!png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr)) {
        const std::string message = png.message;
        png_image_free(&png);
        return message;
    }
    return {};
}

}  // namespace

quelvan::Result readPng(const std::string& path, RgbImage& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return std::string(png.message);
    return finishRead(png, image);
}

quelvan::Result decodePng(const std::vector<uint8_t>& bytes, RgbImage& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) return std::string(png.message);
    return finishRead(png, image);
}

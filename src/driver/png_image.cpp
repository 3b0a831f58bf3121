/*
 * Converts 8-bit RGB images to PNG and back through libpng's simplified interface, in memory or by
 * file. Encoding and reading return an empty string on success and libpng's message on failure.
 * Writing a file encodes into memory first; both ways of reading open their own source and then
 * share finishRead, which sizes and fills the image.
 */
#include "driver/png_image.h"

#include <png.h>

#include "platform/safe_file.h"

namespace {

uint8_t level8(unsigned level5) { return uint8_t(level5 << 3 | level5 >> 2); }

png_image describe(const RgbImage& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(image.width);
    png.height = png_uint_32(image.height);
    png.format = PNG_FORMAT_RGB;
    return png;
}

}  // namespace

RgbImage rgbFromRgb15(const uint16_t* pixels, int width, int height) {
    RgbImage image{width, height, std::vector<uint8_t>(size_t(width) * height * 3)};
    uint8_t* out = image.rgb.data();
    for (size_t i = 0; i < size_t(width) * height; ++i) {
        const unsigned p = pixels[i];
        *out++ = level8((p >> 10) & 0x1F);
        *out++ = level8((p >> 5) & 0x1F);
        *out++ = level8(p & 0x1F);
    }
    return image;
}

std::string encodePng(const RgbImage& image, std::vector<uint8_t>& bytes) {
    png_image png = describe(image);
    // Speed over size (a save state's thumbnail is made while the user
    // waits), written once into room for the largest PNG it can become.
    png.flags = PNG_IMAGE_FLAG_FAST;
    // libpng takes the room from `size` and puts the length used back into it, hence the second
    // resize below. After a failure `bytes` stays at the large size.
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(png);
    bytes.resize(size);
    if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, image.rgb.data(), 0, nullptr))
        return std::string(png.message);
    bytes.resize(size);
    return {};
}

std::string writePng(const std::string& path, const RgbImage& image) {
    std::vector<uint8_t> bytes;
    // Nothing touches the file unless encoding worked.
    if (std::string why = encodePng(image, bytes); !why.empty()) return why;
    return platform::writeFileAtomically(path, bytes);
}

namespace {

// The second half of a read begun from a file or from memory.
std::string finishRead(png_image& png, RgbImage& image) {
    // Set before the size is taken: with RGB, whatever the PNG's own form, PNG_IMAGE_SIZE is width
    // * height * 3.
    png.format = PNG_FORMAT_RGB;
    image.width = int(png.width);
    image.height = int(png.height);
    // The zeros matter for pictures with transparency: with no background given, libpng blends
    // them onto what the buffer holds, so they come out on black.
    image.rgb.assign(PNG_IMAGE_SIZE(png), 0);
    if (!png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr)) {
        const std::string message = png.message;
        png_image_free(&png);
        return message;
    }
    return {};
}

}  // namespace

std::string readPng(const std::string& path, RgbImage& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return std::string(png.message);
    return finishRead(png, image);
}

std::string decodePng(const std::vector<uint8_t>& bytes, RgbImage& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) return std::string(png.message);
    return finishRead(png, image);
}

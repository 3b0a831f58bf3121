// The 15-bit picture widened to 8-bit RGB, apart from the PNG encoder so
// that every build has it (the web build encodes PNG in the browser).
#include "files/png_image.h"

namespace {

uint8_t level8(unsigned level5) { return uint8_t(level5 << 3 | level5 >> 2); }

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

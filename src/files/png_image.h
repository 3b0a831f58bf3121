// 8-bit RGB pictures and PNG through libpng (its full interface to write,
// fast; its simplified one to read): the one PNG encoder of the program.
// Save states carry a PNG thumbnail made here; the headless runner's
// screenshots and the golden tests that compare them use the file forms.
// The web build has no libpng and no files: there encodePng alone exists,
// as the browser's canvas encoder (png_encode_web.cpp).
#pragma once

#include "host/result.h"

#include <cstdint>
#include <string>
#include <vector>

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // 3 bytes a pixel, rows top to bottom

    const uint8_t* pixel(int x, int y) const { return rgb.data() + (size_t(y) * width + x) * 3; }
};

// B_RGB15 pixels (bit 15 unused; red 14-10, green 9-5, blue 4-0) with each
// 5-bit level spread over the full 8-bit range (31 becomes 255).
RgbImage rgbFromRgb15(const uint16_t* pixels, int width, int height);

// All return an empty string on success, otherwise why they failed.
quelvan::Result encodePng(const RgbImage& image, std::vector<uint8_t>& bytes);
// Through the safe-write helper: a failure leaves an old file as it was,
// and a target that is no regular file is refused untouched.
quelvan::Result writePng(const std::string& path, const RgbImage& image);
quelvan::Result readPng(const std::string& path, RgbImage& image);
quelvan::Result decodePng(const std::vector<uint8_t>& png, RgbImage& image);

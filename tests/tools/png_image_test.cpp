/*
 * Checks the conversion of 15-bit colours to RGB bytes, a PNG round trip through a file, and the
 * error text of readPng and writePng, which is empty on success.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "files/png_image.h"

namespace {

TEST(PngImage, Rgb15LevelsSpreadOverEightBits) {
    // red 31 green 0 blue 16; white with bit 15 set (no layer drew); black; green 1
    const uint16_t pixels[] = {0x7C10, 0xFFFF, 0x0000, 0x0020};
    const RgbImage image = rgbFromRgb15(pixels, 2, 2);
    // The values fit level * 8 + level / 4: 31 gives 248 + 7 = 255, 16 gives 128 + 4 = 132, and 1
    // gives 8. Bit 15 plays no part.
    const uint8_t expected[] = {255, 0, 132, 255, 255, 255, 0, 0, 0, 0, 8, 0};
    ASSERT_EQ(image.rgb.size(), sizeof expected);
    for (size_t i = 0; i < sizeof expected; ++i) EXPECT_EQ(image.rgb[i], expected[i]) << "byte " << i;
}

TEST(PngImage, WrittenPicturesReadBackUnchanged) {
    std::filesystem::create_directories(TEST_SCRATCH_DIR);
    const std::string path = std::string(TEST_SCRATCH_DIR) + "/round_trip.png";
    RgbImage image{3, 2, {}};
    // 3 x 2 pixels of 3 bytes; the largest value, 17 * 14 = 238, still fits a byte.
    for (int i = 0; i < 18; ++i) image.rgb.push_back(uint8_t(i * 14));
    ASSERT_EQ(writePng(path, image), "");
    RgbImage back;
    ASSERT_EQ(readPng(path, back), "");
    EXPECT_EQ(back.width, 3);
    EXPECT_EQ(back.height, 2);
    EXPECT_EQ(back.rgb, image.rgb);
    // Pixel (2, 1) starts at byte (1 * 3 + 2) * 3 = 15.
    EXPECT_EQ(back.pixel(2, 1)[0], 15 * 14);
}

TEST(PngImage, FailuresSayWhy) {
    RgbImage image;
    EXPECT_NE(readPng(std::string(TEST_SCRATCH_DIR) + "/no such picture.png", image), "");
    EXPECT_NE(writePng(std::string(TEST_SCRATCH_DIR) + "/no such dir/picture.png", RgbImage{1, 1, {0, 0, 0}}), "");
}

}  // namespace

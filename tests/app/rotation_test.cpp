// The quarter turn from the 256x256 image into the 224x256 bitmap picture.
#include <gtest/gtest.h>

#include <vector>

#include "driver/emulation_thread.h"

namespace {
// Runs copyRotated on made-up images and checks that picture column x, row y comes from image row
// 239 - x, column y, so only image rows 16 to 239 are shown. The row's 450 bytes pad to 452, or
// 226 pixels.
constexpr int kRowPixels = 226;  // a 225-pixel B_RGB15 row padded to 4 bytes
}

TEST(Rotation, CornersLandWhereThePictureShowsThem) {
    std::vector<uint16_t> image(65536, 0);
    image[239 * 256 + 0] = 0x1111;
    image[16 * 256 + 0] = 0x2222;
    image[239 * 256 + 255] = 0x3333;
    image[16 * 256 + 255] = 0x4444;
    std::vector<uint16_t> bits(kRowPixels * 257, 0);
    copyRotated(image.data(), bits.data(), kRowPixels * 2);
    EXPECT_EQ(bits[0 * kRowPixels + 0], 0x1111);
    EXPECT_EQ(bits[0 * kRowPixels + 223], 0x2222);
    EXPECT_EQ(bits[255 * kRowPixels + 0], 0x3333);
    EXPECT_EQ(bits[255 * kRowPixels + 223], 0x4444);
}

TEST(Rotation, EveryPixelComesFromItsImagePixelAndNothingElseIsWritten) {
    std::vector<uint16_t> image(65536);
    // Each pixel holds its own index, so a copied value names its source.
    for (int i = 0; i < 65536; ++i) image[size_t(i)] = uint16_t(i);
    std::vector<uint16_t> bits(kRowPixels * 257, 0xABCD);
    copyRotated(image.data(), bits.data(), kRowPixels * 2);
    for (int y = 0; y < 257; ++y)
        for (int x = 0; x < kRowPixels; ++x) {
            // Columns 224 and 225 and row 256 must keep the filler; x = 223, y = 0 expects 16 *
            // 256 = 4096.
            const uint16_t expected = x < 224 && y < 256 ? uint16_t((239 - x) * 256 + y) : uint16_t(0xABCD);
            ASSERT_EQ(bits[size_t(y * kRowPixels + x)], expected) << "at " << x << "," << y;
        }
}

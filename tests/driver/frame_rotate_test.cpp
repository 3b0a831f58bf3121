#include <gtest/gtest.h>

#include <vector>

#include "core/frame_rotate.h"

namespace {

// Every render pixel holds its own position, row * 256 + column.
std::vector<uint16_t> numberedRender() {
    std::vector<uint16_t> image(65536);
    for (int i = 0; i < 65536; ++i) image[i] = uint16_t(i);
    return image;
}

struct Corner {
    int x, y;         // picture pixel
    int row, column;  // render pixel it shows
};

TEST(FrameRotate, PicturePixelsComeFromTheTurnedRender) {
    const auto image = numberedRender();
    std::vector<uint16_t> bits(kPictureWidth * kPictureHeight);
    tn_rotateFrame(image.data(), bits.data(), kPictureWidth);
    const Corner cases[] = {
        {0, 0, 239, 0}, {223, 0, 16, 0}, {0, 255, 239, 255}, {223, 255, 16, 255}, {100, 37, 139, 37},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bits[c.y * kPictureWidth + c.x], c.row * 256 + c.column) << "picture (" << c.x << ", " << c.y << ")";
    for (int y = 0; y < kPictureHeight; ++y)
        for (int x = 0; x < kPictureWidth; ++x)
            ASSERT_EQ(bits[y * kPictureWidth + x], (239 - x) * 256 + y) << "picture (" << x << ", " << y << ")";
}

// The window's bitmap: 225 x 257 pixels, rows padded to 226. Only the
// picture's 224 x 256 is written; the padding and the last row keep theirs.
TEST(FrameRotate, WideRowsKeepTheirPaddingAndRowsBelowThePictureStayUntouched) {
    const auto image = numberedRender();
    constexpr int kStride = 226;
    constexpr int kRows = 257;
    constexpr uint16_t kUntouched = 0xABCD;
    std::vector<uint16_t> bits(kStride * kRows, kUntouched);
    tn_rotateFrame(image.data(), bits.data(), kStride);
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kStride; ++x) {
            const bool inPicture = x < kPictureWidth && y < kPictureHeight;
            const uint16_t expected = inPicture ? uint16_t((239 - x) * 256 + y) : kUntouched;
            ASSERT_EQ(bits[size_t(y) * kStride + x], expected) << "at " << x << "," << y;
        }
}

}  // namespace

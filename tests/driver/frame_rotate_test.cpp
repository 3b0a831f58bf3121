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

// The 32-bit turn: every picture pixel is the 15-bit turn's, widened. Two
// renders between them put every 16-bit value (the key 0xFFFF too) in the
// picture, and rows are padded, so a lane or a row out of place shows.
TEST(FrameRotate, TheXrgb8888TurnIsTheSameTurnWithEveryValueWidened) {
    constexpr int kStride = 227;
    constexpr uint32_t kUntouched = 0xDEADBEEF;
    for (uint16_t offset : {uint16_t(0), uint16_t(0x2000)}) {
        SCOPED_TRACE(offset);
        std::vector<uint16_t> image = numberedRender();
        for (auto& pixel : image) pixel = uint16_t(pixel + offset);
        std::vector<uint16_t> rgb15(kPictureWidth * kPictureHeight);
        tn_rotateFrame(image.data(), rgb15.data(), kPictureWidth);
        std::vector<uint32_t> xrgb(size_t(kStride) * (kPictureHeight + 1), kUntouched);
        quelvan::rotateFrameToXrgb8888(image.data(), xrgb.data(), kStride);
        const auto widen = [](unsigned level) { return level << 3 | level >> 2; };
        for (int y = 0; y <= kPictureHeight; ++y)
            for (int x = 0; x < kStride; ++x) {
                uint32_t want = kUntouched;
                if (x < kPictureWidth && y < kPictureHeight) {
                    const unsigned p = rgb15[size_t(y) * kPictureWidth + x];
                    want = widen(p >> 10 & 31) << 16 | widen(p >> 5 & 31) << 8 | widen(p & 31);
                }
                ASSERT_EQ(xrgb[size_t(y) * kStride + x], want) << "at " << x << "," << y;
            }
    }
    EXPECT_EQ(quelvan::xrgb8888Of(0xFFFF), 0x00FFFFFFu);
    EXPECT_EQ(quelvan::xrgb8888Of(0x2B14), uint32_t(0x52 << 16 | 0xC6 << 8 | 0xA5));
}

}  // namespace

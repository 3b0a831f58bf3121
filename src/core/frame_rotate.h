// The turn from the board's render to the upright picture of its vertical
// screen: the 256x256 image is turned a quarter turn clockwise and its rows
// 16-239 kept, giving a picture 224 pixels wide and 256 high. Picture pixel
// (x, y) is render pixel (column y, row 239 - x).
//
// The emulation thread turns every frame into the window's bitmap with it,
// the headless runner into the pictures it saves; pixels are copied as they
// are (B_RGB15, 0xFFFF where no layer drew), or widened to XRGB8888.
#pragma once

#include <cstdint>

constexpr int kPictureWidth = 224;
constexpr int kPictureHeight = 256;

// image: the 256x256 render (256 pixels a row); bits: the picture's first
// pixel, each of its 256 rows pixelsPerRow pixels after the last (at least
// 224). Only columns 0-223 of each row are written.
void tn_rotateFrame(const uint16_t* image, uint16_t* bits, int pixelsPerRow);

namespace quelvan {

// One 15-bit pixel as 32-bit XRGB8888: each 5-bit level widened to 8 bits
// as the PNG pictures widen them (files/png_image.h), the top bits repeated
// into the bottom; bit 15 (set in the key, 0xFFFF) is ignored.
uint32_t xrgb8888Of(uint16_t pixel);

// The same turn as tn_rotateFrame, each pixel written as xrgb8888Of gives
// it, for the front ends that show 32-bit pixels (the libretro core, the
// web page), in the same pass.
void rotateFrameToXrgb8888(const uint16_t* image, uint32_t* bits, int pixelsPerRow);

}  // namespace quelvan

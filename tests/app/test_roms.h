// A tiny ROM set of our own for tests: the fifteen files the board loads,
// with a program that paints every background tile in one bright colour, so
// that a running board shows a picture that is plainly not black.
//
// The frame-counting program instead counts the frame interrupts and shows
// the count (modulo 4096) as that colour: blue is bits 0-3, red bits 4-7,
// green bits 8-11, each the top four bits of its 8-bit level on screen.
//
// The tiles-on-a-button program shows the bright picture until Button A
// (F801 bit 1) is held at a frame interrupt, and from then on three tiles
// of the upper background in black: the picture's top right corner, its
// middle and its bottom left corner, each one 16x16 square.
#pragma once

#include <string>

enum class TestProgram { Bright, FrameCounting, TilesOnAButton };

// Creates dir/roms/ with the set; returns false if a file cannot be written.
bool writeTestRomSet(const std::string& dir, TestProgram program = TestProgram::Bright);

// The count the frame-counting program shows in a pixel of 8-bit levels.
int shownFrameCount(const unsigned char* rgb);

// A fresh empty directory under the system's temporary directory.
std::string makeTempDir(const char* tag);

// Fixtures of the kit's tests: indexed PNG pictures written with libpng,
// files read whole, and a scratch folder of the test's own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kit {

struct Colour {
    uint8_t red, green, blue;
};

// An indexed (palette) PNG of one index a pixel, rows top to bottom.
void writeIndexedPng(const std::filesystem::path& path, int width, int height, const std::vector<uint8_t>& indices,
                     const std::vector<Colour>& palette);
// An 8-bit RGB PNG of one colour.
void writeRgbPng(const std::filesystem::path& path, int width, int height);

std::vector<uint8_t> bytesOf(const std::filesystem::path& path);
void writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
void writeText(const std::filesystem::path& path, const std::string& text);

// TEST_SCRATCH_DIR/name, emptied.
std::filesystem::path scratchFolder(const std::string& name);

// A palette of n grey levels.
std::vector<Colour> greys(int n);

}  // namespace kit

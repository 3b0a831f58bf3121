/*
 * Puts the pictures and files the tests need on disk and reads whole files back for comparison.
 * Indexed pictures go straight to libpng, while RGB ones go through writePng. Failing to open an
 * indexed picture's file, or to write an RGB one, throws; bytesOf gives an empty vector for a file
 * it cannot open.
 */
#include "kit_fixtures.h"

#include <png.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "files/png_image.h"

namespace kit {

void writeIndexedPng(const std::filesystem::path& path, int width, int height, const std::vector<uint8_t>& indices,
                     const std::vector<Colour>& palette) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) throw std::runtime_error("cannot write " + path.string());
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_color> entries;
    for (const Colour& c : palette) entries.push_back({c.red, c.green, c.blue});
    std::vector<png_bytep> rows;
    // Row y starts y * width bytes in, so indices must hold at least width * height bytes. The
    // cast is for libpng's row type, which is not const.
    for (int y = 0; y < height; ++y) rows.push_back(const_cast<png_bytep>(indices.data()) + size_t(y) * width);
    // On an error libpng jumps back here with a non-zero value, which leads past the writing to
    // the cleanup. The vectors are filled before this point, so the jump skips none of their
    // constructors or destructors.
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_PLTE(png, info, entries.data(), int(entries.size()));
        png_set_rows(png, info, rows.data());
        png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

void writeRgbPng(const std::filesystem::path& path, int width, int height) {
    RgbImage image{width, height, std::vector<uint8_t>(size_t(width) * height * 3, 0x80)};
    if (!writePng(path.string(), image).ok()) throw std::runtime_error("cannot write " + path.string());
}

std::vector<uint8_t> bytesOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void writeText(const std::filesystem::path& path, const std::string& text) { std::ofstream(path) << text; }

std::filesystem::path scratchFolder(const std::string& name) {
    const std::filesystem::path folder = std::filesystem::path(TEST_SCRATCH_DIR) / name;
    // Removed first, so that output of an earlier run cannot pass for this one's. Two tests must
    // not share a name, or one would delete the other's files.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

std::vector<Colour> greys(int n) {
    std::vector<Colour> palette;
    // The levels run evenly from 0 to 255, so greys(4) gives 0, 85, 170 and 255. The divisor is n
    // - 1: a palette of one level cannot be made this way.
    for (int i = 0; i < n; ++i)
        palette.push_back({uint8_t(i * 255 / (n - 1)), uint8_t(i * 255 / (n - 1)), uint8_t(i * 255 / (n - 1))});
    return palette;
}

}  // namespace kit

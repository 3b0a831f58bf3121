// quelvan-tiles: indexed PNG pictures, drawn upright as the viewer sees the
// screen, into the board's characters or tiles and a palette, for
// quelvan-pack and the program (the kit, sdk/).
//
//   quelvan-tiles chars|tiles [--first N] [--palette FILE [--name NAME]]
//                 --out FILE PICTURE...
//
// Each picture is cut into 8x8 cells (chars) or 16x16 tiles, left to right
// and top to bottom, the pictures one after the other, numbered from N
// (default 0). --out receives them packed as the ROMs hold them, from
// number 0 (those below N empty), ready for quelvan-pack's --chars,
// --upper or --lower. A picture's colour index is the pen, so it may use
// colours 0-15 only; colour 0 is transparent on the board. --palette
// writes the first picture's palette as a C header: NAME (default: the
// file's name) as an array of 0x0RGB colours for qv_set_colours.
//
// A picture that is not an indexed PNG, whose sides are no whole number of
// cells, that uses a colour past 15, or whose cells go past the last one
// the board has, is refused naming the file and the reason; nothing is
// written then.
#include <png.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "files/std_streams.h"
#include "rom_images.h"

namespace {

using quelvan::Result;
using namespace quelvan::romkit;

constexpr int kPens = 16;
constexpr long kMaxPixels = 4L * 1024 * 1024;  // far beyond a full tile array: refused before it is read
constexpr int kChannelMax = 255;
constexpr int kLevelMax = 15;

struct Picture {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> indices;  // one a pixel, rows top to bottom
    std::vector<png_color> palette;
};

struct Memory {
    const std::vector<uint8_t>* bytes;
    size_t at = 0;
};

void readFromMemory(png_structp png, png_bytep data, size_t size) {
    auto* in = static_cast<Memory*>(png_get_io_ptr(png));
    if (size > in->bytes->size() - in->at) png_error(png, "the file ends early");
    std::memcpy(data, in->bytes->data() + in->at, size);
    in->at += size;
}

[[noreturn]] void raiseError(png_structp png, png_const_charp message) {
    *static_cast<std::string*>(png_get_error_ptr(png)) = message;
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

const char* colourTypeName(int type) {
    switch (type) {
    case PNG_COLOR_TYPE_GRAY:
        return "a greyscale picture";
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return "a greyscale picture with alpha";
    case PNG_COLOR_TYPE_RGB:
        return "an RGB picture";
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return "an RGBA picture";
    default:
        return "a picture of an unknown colour type";
    }
}

// Reads the header, then the rows as one index a byte. Everything libpng
// touches lives outside the setjmp block's frame.
std::string decode(const std::vector<uint8_t>& bytes, Picture& picture) {
    std::string why;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &why, raiseError, ignoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return "out of memory";
    }
    Memory in{&bytes};
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_set_read_fn(png, &in, readFromMemory);
        png_read_info(png, info);
        const int type = png_get_color_type(png, info);
        picture.width = int(png_get_image_width(png, info));
        picture.height = int(png_get_image_height(png, info));
        if (type != PNG_COLOR_TYPE_PALETTE) {
            why = std::string(colourTypeName(type)) +
                  ", not an indexed one: save it with a palette of at most 16 colours";
        } else if (long(picture.width) * picture.height > kMaxPixels) {
            why =
                std::to_string(picture.width) + "x" + std::to_string(picture.height) + " pixels, too large to be tiles";
        } else {
            png_colorp entries = nullptr;
            int count = 0;
            png_get_PLTE(png, info, &entries, &count);
            picture.palette.assign(entries, entries + count);
            png_set_packing(png);
            png_read_update_info(png, info);
            picture.indices.assign(size_t(picture.width) * picture.height, 0);
            rows.resize(size_t(picture.height));
            for (int y = 0; y < picture.height; ++y)
                rows[size_t(y)] = picture.indices.data() + size_t(y) * picture.width;
            png_read_image(png, rows.data());
            png_read_end(png, nullptr);
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return why;
}

Result readPicture(const std::string& path, Picture& picture) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return path + ": cannot open: " + std::strerror(errno);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    picture.name = path;
    if (const std::string why = decode(bytes, picture); !why.empty()) return path + ": " + why;
    return {};
}

struct Kind {
    const char* cells;  // "characters", "tiles"
    int side;
    int room;
};

constexpr Kind kCharKind{"characters", kCharSide, kChars};
constexpr Kind kTileKind{"tiles", kTileSide, kTilesPerLayer};

Result checkSize(const Picture& picture, const Kind& kind) {
    if (picture.width > 0 && picture.height > 0 && picture.width % kind.side == 0 && picture.height % kind.side == 0)
        return {};
    return picture.name + ": " + std::to_string(picture.width) + "x" + std::to_string(picture.height) +
           " pixels: a picture of " + kind.cells + " must be a whole number of " + std::to_string(kind.side) + "x" +
           std::to_string(kind.side) + " cells across and down";
}

Result checkColours(const Picture& picture) {
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (const int index = picture.indices[size_t(y) * picture.width + x]; index >= kPens)
                return picture.name + ": pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is colour " +
                       std::to_string(index) + ": the board has 16 pens, colours 0-15";
    return {};
}

Square cellAt(const Picture& picture, int side, int column, int row) {
    Square cell(side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            cell.at(x, y) = picture.indices[size_t(row * side + y) * picture.width + column * side + x];
    return cell;
}

// The cells of one picture from `next` on; fails naming the first that is
// past the board's last.
Result storeCells(const Picture& picture, const Kind& kind, int& next, std::vector<uint8_t>& pens) {
    const int columns = picture.width / kind.side;
    const int rows = picture.height / kind.side;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column, ++next) {
            if (next >= kind.room)
                return picture.name + ": the cell at column " + std::to_string(column) + ", row " +
                       std::to_string(row) + " would be number " + std::to_string(next) +
                       ", which does not fit: the board has " + std::to_string(kind.room) + " " + kind.cells + " (0-" +
                       std::to_string(kind.room - 1) + ")";
            const Square cell = cellAt(picture, kind.side, column, row);
            if (kind.side == kCharSide)
                storeChar(pens, next, cell);
            else
                storeTile(pens, next, cell);
        }
    return {};
}

int level(png_byte channel) { return (channel * kLevelMax + kChannelMax / 2) / kChannelMax; }

std::string paletteHeader(const std::string& name, const std::vector<png_color>& palette) {
    std::string text = "/* Written by quelvan-tiles: a picture's colours as 0x0RGB. */\n#include <stdint.h>\n\n";
    const size_t count = std::min(palette.size(), size_t(kPens));
    text += "static const uint16_t " + name + "[" + std::to_string(count) + "] = {";
    for (size_t i = 0; i < count; ++i) {
        char colour[16];
        std::snprintf(colour, sizeof colour, "%s0x%X%X%X", i ? ", " : "", level(palette[i].red),
                      level(palette[i].green), level(palette[i].blue));
        text += colour;
    }
    return text + "};\n";
}

bool isIdentifier(const std::string& name) {
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

// The file's name as a C identifier: what is no letter or digit becomes _.
std::string identifierOf(const std::string& path) {
    std::string name = std::filesystem::path(path).stem().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) name = "_" + name;
    return name;
}

struct Options {
    const Kind* kind = nullptr;
    int first = 0;
    std::string out;
    std::string palette;
    std::string name;
    std::vector<std::string> pictures;
};

[[noreturn]] void usage() {
    std::fprintf(stderr,
                 "usage: quelvan-tiles chars|tiles [--first N] [--palette FILE [--name NAME]] --out FILE PICTURE...\n");
    std::exit(2);
}

[[noreturn]] void fail(const std::string& line) {
    std::fprintf(stderr, "quelvan-tiles: %s\n", line.c_str());
    std::exit(1);
}

int number(const char* text, int limit) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 0);
    if (!*text || *end || value < 0 || value >= limit) usage();
    return int(value);
}

Options parse(int argc, char** argv) {
    Options options;
    if (argc < 2) usage();
    const std::string kind = argv[1];
    options.kind = kind == "chars" ? &kCharKind : kind == "tiles" ? &kTileKind : nullptr;
    if (!options.kind) usage();
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool valued = arg == "--first" || arg == "--out" || arg == "--palette" || arg == "--name";
        if (valued && i + 1 >= argc) usage();
        if (arg == "--first")
            options.first = number(argv[++i], options.kind->room);
        else if (arg == "--out")
            options.out = argv[++i];
        else if (arg == "--palette")
            options.palette = argv[++i];
        else if (arg == "--name")
            options.name = argv[++i];
        else if (!arg.empty() && arg[0] == '-')
            usage();
        else
            options.pictures.push_back(arg);
    }
    if (options.out.empty() || options.pictures.empty()) usage();
    if (!options.name.empty() && (options.palette.empty() || !isIdentifier(options.name))) usage();
    return options;
}

void write(const std::string& path, std::span<const uint8_t> bytes) {
    if (const Result why = writeOutput(path, bytes); !why.ok()) fail(why);
}

}  // namespace

int main(int argc, char** argv) {
    if (!platform::ensureStandardStreams()) return 1;
    platform::ignoreWriteSignals();
    const Options options = parse(argc, argv);
    const Kind& kind = *options.kind;
    const int pensPerCell = kind.side * kind.side;
    std::vector<uint8_t> pens(size_t(kind.room) * pensPerCell, 0);
    std::vector<png_color> firstPalette;
    int next = options.first;
    for (const std::string& path : options.pictures) {
        Picture picture;
        if (const Result why = readPicture(path, picture); !why.ok()) fail(why);
        if (const Result why = checkSize(picture, kind); !why.ok()) fail(why);
        if (const Result why = checkColours(picture); !why.ok()) fail(why);
        if (const Result why = storeCells(picture, kind, next, pens); !why.ok()) fail(why);
        if (&path == &options.pictures.front()) firstPalette = picture.palette;
    }
    const std::vector<uint8_t> bytes = packed(pens.data(), size_t(next) * pensPerCell / 2);
    if (!options.palette.empty()) {
        const std::string name = options.name.empty() ? identifierOf(options.palette) : options.name;
        const std::string header = paletteHeader(name, firstPalette);
        write(options.palette, {reinterpret_cast<const uint8_t*>(header.data()), header.size()});
    }
    write(options.out, bytes);
    return 0;
}

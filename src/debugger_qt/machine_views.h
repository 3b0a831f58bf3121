// The debugger window's views of the machine, each a widget that paints a
// snapshot (debugger_qt/debug_link.h): the disassembly with its margin of
// breakpoints, the memory rows, the palette, and a picture view that shows
// a tile bank or a layer pixel for pixel at a whole scale. Colours are the
// board's 15-bit form widened to 8 bits as the window's picture widens them.
#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "debugger_qt/debug_link.h"

namespace quelvan {

QRgb boardColour(uint16_t pixel);

// The colours the views paint with; the margin's and the breakpoint's are
// looked for by the window tests.
constexpr QRgb kMarginColour = 0xFFD8D8E0;
constexpr QRgb kBreakpointColour = 0xFFD00000;
constexpr QRgb kPcRowColour = 0xFFFFF0A0;
constexpr QRgb kCursorRowColour = 0xFFD0E0FF;
constexpr QRgb kOutlineColour = 0xFFFFFF00;

// What the tile viewer draws: a background layer's tiles or the font.
enum class TileSource { kUpperTiles, kLowerTiles, kFont };
constexpr int kTilesPerBank = 256;
int tileBanks(TileSource source);
// One bank as a 16x16 grid of its tiles (or characters), through one of
// the 16 palettes of their layer (pen 0 included, black where it is the
// layer's transparent one).
QImage tileBankImage(const MachineSnapshot& snapshot, TileSource source, int bank, int palette);
// A layer's cache at full size with the visible window outlined.
QImage layerImage(const MachineSnapshot& snapshot, LayerCache layer);

// Pixel-for-pixel pictures at the largest whole scale up to `maxScale`
// that fits, from the top left.
class PictureView : public QWidget {
public:
    PictureView(int maxScale, QWidget* parent);
    void show(QImage image);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int scale() const;
    int maxScale_;
    QImage image_;
};

// 32x32 swatches of the 1024 colours; tells of the entry under the mouse.
class PaletteView : public QWidget {
public:
    using Hover = std::function<void(int index)>;  // -1 when none
    PaletteView(Hover hover, QWidget* parent);
    void show(const std::array<uint16_t, 1024>& palette);

    static constexpr int kSwatch = 12;
    static constexpr int kColumns = 32;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent*) override;

private:
    Hover hover_;
    std::array<uint16_t, 1024> palette_{};
};

// Rows of text in a fixed font, the first at `top`, scrolled by the wheel
// and the page keys; the disassembly and the memory views.
class RowsView : public QWidget {
public:
    explicit RowsView(QWidget* parent);
    int rowHeight() const;
    int visibleRows() const;

protected:
    // Moves the view by whole rows (negative: up).
    virtual void scrollRows(int rows) = 0;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

class DisassemblyView : public RowsView {
public:
    // Told of a click in the margin (a breakpoint to turn over) and of the
    // row chosen (the cursor).
    using Toggle = std::function<void(uint16_t address)>;
    DisassemblyView(Toggle toggle, QWidget* parent);
    void show(const MachineSnapshot& snapshot, const SymbolTable& symbols);
    // Shows from `address` on, or keeps it in view when `follow` and it is.
    void goTo(uint16_t address, bool follow);
    uint16_t cursor() const { return cursor_; }
    // The breakpoints the margin shows, by address: whether each is enabled.
    // A copy the window reads with the machine held, never the set itself,
    // which the emulation thread may be changing.
    void showBreakpoints(std::map<uint16_t, bool> breakpoints);

    static constexpr int kMarginWidth = 16;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void scrollRows(int rows) override;

private:
    struct Row {
        uint16_t address;
        std::string label, text;
    };
    void layOut();

    Toggle toggle_;
    const MachineSnapshot* snapshot_ = nullptr;
    const SymbolTable* symbols_ = nullptr;
    uint16_t top_ = 0, cursor_ = 0;
    std::vector<Row> rows_;
    std::map<uint16_t, bool> breakpoints_;
};

// What the memory view shows: the address space, the banked ROM or the
// I/O page with its registers named.
enum class MemorySpace { kAddressSpace, kBankedRom, kIoPage };

class MemoryView : public RowsView {
public:
    explicit MemoryView(QWidget* parent);
    void show(const MachineSnapshot& snapshot, MemorySpace space);
    void goTo(uint32_t address);

    static constexpr int kBytesPerRow = 16;

protected:
    void paintEvent(QPaintEvent*) override;
    void scrollRows(int rows) override;

private:
    std::vector<std::string> lines() const;
    std::vector<std::string> ioLines() const;
    uint32_t size() const;

    const MachineSnapshot* snapshot_ = nullptr;
    MemorySpace space_ = MemorySpace::kAddressSpace;
    uint32_t top_ = 0;
};

// The board's registers on the I/O page, by address: "F805 Start, Select, buttons 3-4".
std::string ioRegisterName(uint16_t address);

}  // namespace quelvan

/*
 * Turns a machine snapshot into pictures and rows of text. The free functions build images from
 * the snapshot's pens, palette and layer caches, with boardColour converting the colours for them
 * and for the palette swatches. The widgets take new data through show, store it and ask Qt for a
 * repaint. PictureView and PaletteView hold their own copies, but DisassemblyView and MemoryView
 * keep pointers, so the snapshot and the symbol table must stay alive until replaced by another
 * show. Disassembly rows are laid out before painting and reused for clicks and scrolling, while
 * the memory text is made afresh at each paint.
 */
#include "debugger_qt/machine_views.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>

#include "monitor/dasm.h"

namespace quelvan {

namespace {

// Bit 15 is no part of a colour, so this value stays distinct from opaque white, 0x7FFF.
constexpr uint16_t kTransparentPixel = 0xFFFF;
constexpr int kTileSide = 16;
constexpr int kCharSide = 8;
constexpr int kGridSide = 16;  // tiles a row and a column of a bank's picture
constexpr int kTileBytes = kTileSide * kTileSide;
constexpr int kCharBytes = kCharSide * kCharSide;
constexpr int kTileBanksPerArray = 8;
constexpr int kFontBanks = 4;
constexpr int kPaletteSize = 16;
constexpr int kTextPalettes = 256;
constexpr int kBackgroundPalettes = 512;
constexpr int kCacheWidth = 512;
constexpr int kPlaneSide = 256;
constexpr int kScrollBias = 48;
constexpr int kFirstShownRow = 16, kShownRows = 224;
constexpr uint16_t kBankWindow = 0xF000, kBankWindowEnd = 0xF7FF;
constexpr uint16_t kIoPage = 0xF800;
constexpr int kIoPageSize = 256;
constexpr int kRowPadding = 2;
constexpr int kTextGap = 6;
constexpr int kMaxInstructionBytes = 4;

QColor colour(QRgb rgb) { return QColor::fromRgb(rgb); }

QFont fixedFont() { return QFontDatabase::systemFont(QFontDatabase::FixedFont); }

// The digit count is a least width: hex(5, 2) gives "05", while a larger value is printed in full
// rather than cut.
std::string hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*x", digits, value);
    return text;
}

// The two offsets pick the written I/O values that make a nine-bit position. The mask wraps the
// biased sum because the cache width is a power of two: low 0xF0 with high 1 is 496, plus 48 is
// 544, which wraps to 32.
int scrollOf(const MachineSnapshot& snapshot, int low, int high) {
    const int position = ((snapshot.ioWrites[size_t(high)] & 1) << 8) | snapshot.ioWrites[size_t(low)];
    return (position + kScrollBias) & (kCacheWidth - 1);
}

void outline(QImage& image, int left, int width) {
    QPainter painter(&image);
    painter.setPen(colour(kOutlineColour));
    const int imageWidth = image.width();
    // A window that wraps round the cache's end is drawn in two pieces.
    for (int start : {left, left - imageWidth}) {
        // With left 400 and width 256 on a 512-pixel image the pieces start at 400 and -112, and
        // the painter clips what falls outside. With left 0 the second piece would end before
        // column 0 and is skipped.
        if (start + width <= 0 || start >= imageWidth) continue;
        // A one-pixel pen covers one pixel more than the size given, hence the minus ones; the
        // frame takes rows 16 to 239.
        painter.drawRect(start, kFirstShownRow, width - 1, kShownRows - 1);
    }
}

}  // namespace

QRgb boardColour(uint16_t pixel) {
    // Caught first, since the conversion below would turn it into white.
    if (pixel == kTransparentPixel) return qRgb(0, 0, 0);
    // Repeating the top three bits at the low end stretches the range to both ends: 0 stays 0, 16
    // becomes 132 and 31 becomes 255.
    const auto level8 = [](unsigned level5) { return (level5 << 3) | (level5 >> 2); };
    return qRgb(int(level8((pixel >> 10) & 0x1F)), int(level8((pixel >> 5) & 0x1F)), int(level8(pixel & 0x1F)));
}

int tileBanks(TileSource source) { return source == TileSource::kFont ? kFontBanks : kTileBanksPerArray; }

// The palette has to be 0 to 15 on entry: font palette 16 would already be the first background
// one.
QImage tileBankImage(const MachineSnapshot& snapshot, TileSource source, int bank, int palette) {
    const bool font = source == TileSource::kFont;
    // The comparison serves as the index: 0 for the upper tiles, 1 for the lower.
    const std::vector<uint8_t>& pens = font ? snapshot.font : snapshot.tiles[source == TileSource::kLowerTiles];
    const int side = font ? kCharSide : kTileSide;
    const int bytes = font ? kCharBytes : kTileBytes;
    const uint16_t* colours =
        snapshot.palette.data() + (font ? kTextPalettes : kBackgroundPalettes) + kPaletteSize * palette;
    QImage image(kGridSide * side, kGridSide * side, QImage::Format_RGB32);
    image.fill(Qt::black);
    // A missing or short array leaves the picture black instead of being read past its end. Bank 1
    // of the 16x16 tiles needs 2 * 65536 pens, one byte a pixel.
    if (pens.size() < size_t(bytes) * kTilesPerBank * size_t(bank + 1)) return image;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // For 16-pixel tiles in bank 2, the pixel x 40, y 20 falls in tile 512 + 16 + 2 = 530.
            const int tile = bank * kTilesPerBank + (y / side) * kGridSide + x / side;
            const int tx = x % side, ty = y % side;
            // A tile is four 8x8 quarters, a character one.
            const int quarter = (ty / kCharSide) * 2 + tx / kCharSide;
            // Quarters are stored one after another: top left, top right, bottom left, bottom
            // right, 64 bytes apiece. Pixel tx 9, ty 10 is in quarter 3, at byte 192 + 2 * 8 + 1 =
            // 209 of its tile.
            const size_t at = size_t(tile) * size_t(bytes) + size_t(quarter * kCharBytes) +
                              size_t((ty % kCharSide) * kCharSide + tx % kCharSide);
            image.setPixel(x, y, boardColour(colours[pens[at]]));
        }
    return image;
}

QImage layerImage(const MachineSnapshot& snapshot, LayerCache layer) {
    const std::vector<uint16_t>& pixels = snapshot.layers[size_t(layer)];
    const int width = layer == LayerCache::kText ? kPlaneSide : kCacheWidth;
    QImage image(width, kPlaneSide, QImage::Format_RGB32);
    image.fill(Qt::black);
    // Without a full cache there is no outline either, just black.
    if (pixels.size() < size_t(width) * kPlaneSide) return image;
    for (int y = 0; y < kPlaneSide; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, boardColour(pixels[size_t(y * width + x)]));
    // The text layer does not scroll, so its outline stays at column 0; the backgrounds take
    // theirs from F800/F801 and F803/F804.
    int left = 0;
    if (layer == LayerCache::kUpperBackground) left = scrollOf(snapshot, 0, 1);
    if (layer == LayerCache::kLowerBackground) left = scrollOf(snapshot, 3, 4);
    outline(image, left, kPlaneSide);
    return image;
}

// --- PictureView ----------------------------------------------------------

PictureView::PictureView(int maxScale, QWidget* parent) : QWidget(parent), maxScale_(maxScale) {}

// This overload hides QWidget::show, so making the widget visible through this type takes
// setVisible or a qualified call. The minimum size leaves room for the picture at scale 1.
void PictureView::show(QImage image) {
    image_ = std::move(image);
    setMinimumSize(image_.size());
    update();
}

// The null test also guards the divisions. A 600x520 widget fits a 256x256 picture twice; a widget
// smaller than the picture gives 0, which is raised to 1. The maximum must be at least 1 for the
// clamp to be valid.
int PictureView::scale() const {
    if (image_.isNull()) return 1;
    const int fits = std::min(width() / image_.width(), height() / image_.height());
    return std::clamp(fits, 1, maxScale_);
}

void PictureView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (image_.isNull()) return;
    const int s = scale();
    painter.drawImage(QRect(0, 0, image_.width() * s, image_.height() * s), image_);
}

// --- PaletteView ----------------------------------------------------------

PaletteView::PaletteView(Hover hover, QWidget* parent) : QWidget(parent), hover_(std::move(hover)) {
    // Without tracking, Qt reports moves only while a button is held, and hovering would tell
    // nothing.
    setMouseTracking(true);
    setFixedSize(kColumns * kSwatch, kColumns * kSwatch);
}

void PaletteView::show(const std::array<uint16_t, 1024>& palette) {
    palette_ = palette;
    update();
}

void PaletteView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    for (int index = 0; index < int(palette_.size()); ++index)
        painter.fillRect((index % kColumns) * kSwatch, (index / kColumns) * kSwatch, kSwatch, kSwatch,
                         colour(boardColour(palette_[size_t(index)])));
}

void PaletteView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const int column = at.x() / kSwatch, row = at.y() / kSwatch;
    // The signs are tested on the raw position because division rounds towards zero: x -5 would
    // pass as column 0. Such positions arise when a drag leaves the widget. Inside, x 30, y 15 is
    // column 2, row 1, entry 34.
    const bool inside = at.x() >= 0 && at.y() >= 0 && column < kColumns && row < kColumns;
    hover_(inside ? row * kColumns + column : -1);
}

void PaletteView::leaveEvent(QEvent*) { hover_(-1); }

// --- RowsView -------------------------------------------------------------

RowsView::RowsView(QWidget* parent) : QWidget(parent) {
    // Set before anything is measured: the row height here and the minimum widths in the derived
    // constructors depend on this font.
    setFont(fixedFont());
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(rowHeight() * 8);
}

int RowsView::rowHeight() const { return fontMetrics().height() + kRowPadding; }

// A row cut off at the bottom is not counted, but the result is at least 1, so a very low widget
// still lists something.
int RowsView::visibleRows() const { return std::max(1, height() / rowHeight()); }

void RowsView::wheelEvent(QWheelEvent* event) {
    // Qt gives 120 units for a usual wheel notch, positive when turned away from the user, so the
    // sign is reversed to move up.
    const int notches = event->angleDelta().y() / 120;
    if (notches != 0) scrollRows(-3 * notches);
}

void RowsView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Up:
        scrollRows(-1);
        break;
    case Qt::Key_Down:
        scrollRows(1);
        break;
    case Qt::Key_PageUp:
        scrollRows(-visibleRows());
        break;
    case Qt::Key_PageDown:
        scrollRows(visibleRows());
        break;
    default:
        // The base class ignores the key, which lets it travel on to the parent widget.
        QWidget::keyPressEvent(event);
    }
}

// --- DisassemblyView ------------------------------------------------------

DisassemblyView::DisassemblyView(Toggle toggle, QWidget* parent) : RowsView(parent), toggle_(std::move(toggle)) {
    setMinimumWidth(fontMetrics().horizontalAdvance(QString(44, QChar('0'))));
}

void DisassemblyView::show(const MachineSnapshot& snapshot, const SymbolTable& symbols) {
    snapshot_ = &snapshot;
    symbols_ = &symbols;
    layOut();
}

void DisassemblyView::goTo(uint16_t address, bool follow) {
    const bool inView = std::any_of(rows_.begin(), rows_.end(), [&](const Row& row) { return row.address == address; });
    // When following, an address already listed leaves the top alone, so the marker walks down a
    // still page. Reaching the last row but one makes that address the new top. The size test
    // comes before the index so that size() - 2 cannot wrap.
    if (!follow || !inView || rows_.size() < 2 || rows_[rows_.size() - 2].address == address) top_ = address;
    cursor_ = address;
    layOut();
}

// Each row starts where the previous instruction ended, so the listing depends on top_ being a
// real instruction start. Addresses wrap at 16 bits, carrying the listing from FFFF on to 0000. It
// has to run again after a change of top_ or of the snapshot.
void DisassemblyView::layOut() {
    rows_.clear();
    if (!snapshot_) return;
    uint16_t address = top_;
    for (int i = 0; i < visibleRows(); ++i) {
        const ListedInstruction listed = disassembleWithLabels(address, snapshot_->memory.data(), *symbols_);
        std::string bytes;
        // Short instructions are padded with blanks so that the text after the bytes lines up.
        for (int k = 0; k < kMaxInstructionBytes; ++k)
            bytes += k < listed.length ? hex(snapshot_->memory[uint16_t(address + k)], 2) : "  ";
        const std::string* label = symbols_->labelAt(address);
        rows_.push_back({address, label ? *label + ":" : std::string(), bytes + "  " + listed.text});
        address = uint16_t(address + listed.length);
    }
    update();
}

void DisassemblyView::scrollRows(int rows) {
    if (rows > 0 && size_t(rows) < rows_.size()) top_ = rows_[size_t(rows)].address;
    // Instructions have no fixed length: up goes back a byte a row, and
    // the listing finds its way in from there.
    if (rows < 0) top_ = uint16_t(top_ + rows);
    layOut();
}

void DisassemblyView::showBreakpoints(std::map<uint16_t, bool> breakpoints) {
    breakpoints_ = std::move(breakpoints);
    update();
}

void DisassemblyView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.fillRect(0, 0, kMarginWidth, height(), colour(kMarginColour));
    const uint16_t pc = snapshot_ ? snapshot_->registers.z80pc : 0;
    const int h = rowHeight();
    for (size_t i = 0; i < rows_.size(); ++i) {
        const Row& row = rows_[i];
        const int y = int(i) * h;
        if (row.address == cursor_) painter.fillRect(kMarginWidth, y, width(), h, colour(kCursorRowColour));
        // Painted after the cursor's colour, so PC wins where both are on one row.
        if (row.address == pc) painter.fillRect(kMarginWidth, y, width(), h, colour(kPcRowColour));
        if (const auto found = breakpoints_.find(row.address); found != breakpoints_.end()) {
            // A disabled one is a ring.
            const bool enabled = found->second;
            // Brush and pen are both set in either case, because the painter keeps them from one
            // row to the next.
            painter.setBrush(enabled ? QBrush(colour(kBreakpointColour)) : QBrush(Qt::NoBrush));
            painter.setPen(enabled ? QPen(Qt::NoPen) : QPen(colour(kBreakpointColour), 2));
            painter.drawEllipse(3, y + (h - (kMarginWidth - 6)) / 2, kMarginWidth - 6, kMarginWidth - 6);
        }
        // Needed again on each row, as a breakpoint mark leaves its own pen behind.
        painter.setPen(Qt::black);
        const std::string line = hex(row.address, 4) + (row.address == pc ? " >" : "  ") + " " + row.label;
        // drawText takes the baseline, hence the ascent; the extra 1 is half the row padding.
        painter.drawText(kMarginWidth + kTextGap, y + fontMetrics().ascent() + 1, QString::fromStdString(line));
        // The code column is fixed at 22 characters. Address, marker and blanks take 7, leaving 15
        // for a label with its colon.
        const int code = kMarginWidth + kTextGap + fontMetrics().horizontalAdvance(QString(22, QChar('0')));
        painter.drawText(code, y + fontMetrics().ascent() + 1, QString::fromStdString(row.text));
    }
}

void DisassemblyView::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const size_t row = size_t(at.y() / rowHeight());
    // The sign is tested on the position itself, since a small negative y divides to row 0.
    if (at.y() < 0 || row >= rows_.size()) return;
    if (at.x() < kMarginWidth) {
        // This just reports the address; the mark changes when the owner passes a new map to
        // showBreakpoints.
        toggle_(rows_[row].address);
    } else {
        cursor_ = rows_[row].address;
    }
    update();
}

// --- MemoryView -----------------------------------------------------------

std::string ioRegisterName(uint16_t address) {
    switch (address) {
    case 0xF800:
        return "upper background scroll, low byte (written)";
    case 0xF801:
        return "buttons A, B (read); upper background scroll, bit 8 (written)";
    case 0xF803:
        return "stick (read); lower background scroll, low byte (written)";
    case 0xF804:
        return "lower background scroll, bit 8 (written)";
    case 0xF805:
        return "Start, Select, two more buttons (read)";
    case 0xF808:
        return "bank register: the bank shown at F000-F7FF (written)";
    default:
        return {};
    }
}

MemoryView::MemoryView(QWidget* parent) : RowsView(parent) {
    setMinimumWidth(fontMetrics().horizontalAdvance(QString(84, QChar('0'))));
}

void MemoryView::show(const MachineSnapshot& snapshot, MemorySpace space) {
    snapshot_ = &snapshot;
    // Compared before space_ is overwritten. An offset from one space may lie past the end of
    // another, such as 0xC000 on the 256-byte I/O page; a new snapshot of the same space keeps its
    // place.
    if (space != space_) top_ = 0;
    space_ = space;
    update();
}

uint32_t MemoryView::size() const {
    if (space_ == MemorySpace::kIoPage) return kIoPageSize;
    return space_ == MemorySpace::kBankedRom && snapshot_ ? uint32_t(snapshot_->bankedRom.size()) : 0x10000;
}

void MemoryView::goTo(uint32_t address) {
    // Both forms are taken on the I/O page: F818 and 18 lead to offset 0x18.
    if (space_ == MemorySpace::kIoPage) address = address >= kIoPage ? address - kIoPage : address;
    // Held within the space, then rounded down to a row start: 0x1234 becomes 0x1230, and 0x12345
    // in the address space becomes 0xFFF0.
    top_ = std::min(address, size() - 1) / kBytesPerRow * kBytesPerRow;
    update();
}

void MemoryView::scrollRows(int rows) {
    // Signed 64-bit arithmetic lets a move above the start go negative and be clamped to 0 instead
    // of wrapping.
    const int64_t moved = int64_t(top_) + int64_t(rows) * kBytesPerRow;
    top_ = uint32_t(std::clamp<int64_t>(moved, 0, int64_t(size()) - kBytesPerRow));
    update();
}

std::vector<std::string> MemoryView::lines() const {
    std::vector<std::string> out;
    if (!snapshot_) return out;
    if (space_ == MemorySpace::kIoPage) return ioLines();
    const bool banked = space_ == MemorySpace::kBankedRom;
    for (uint32_t row = top_; row < size() && out.size() < size_t(visibleRows()); row += kBytesPerRow) {
        const uint8_t* bytes = banked ? snapshot_->bankedRom.data() + row : snapshot_->memory.data() + row;
        // Banks are 0x800 bytes, the size of the window at F000-F7FF: ROM offset 0x1810 is shown
        // as "bank 3 010".
        std::string line = banked ? "bank " + std::to_string(row / 0x800) + " " + hex(row & 0x7FF, 3) : hex(row, 4);
        line += "  ";
        std::string chars;
        for (int k = 0; k < kBytesPerRow; ++k) {
            line += hex(bytes[k], 2) + (k == 7 ? "  " : " ");
            chars += bytes[k] >= 0x20 && bytes[k] < 0x7F ? char(bytes[k]) : '.';
        }
        line += " " + chars;
        // Rows in the bank window also say what was mapped there; a negative bank number stands
        // for program ROM.
        if (!banked && row >= kBankWindow && row <= kBankWindowEnd)
            line += snapshot_->bank < 0 ? "  program ROM" : "  bank " + std::to_string(snapshot_->bank);
        out.push_back(line);
    }
    return out;
}

// Relies on lines() having checked the snapshot. The read and written values come from separate
// places because one address can mean different things each way, as F801 does with buttons and
// scroll.
std::vector<std::string> MemoryView::ioLines() const {
    std::vector<std::string> out;
    for (uint32_t i = top_; i < kIoPageSize && out.size() < size_t(visibleRows()); ++i) {
        const uint16_t address = uint16_t(kIoPage + i);
        out.push_back(hex(address, 4) + "  read " + hex(snapshot_->memory[address], 2) + "  written " +
                      hex(snapshot_->ioWrites[i], 2) + "  " + ioRegisterName(address));
    }
    return out;
}

void MemoryView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(Qt::black);
    // Building the text here means show, goTo and scrolling need only set fields and call update,
    // and a resize picks up the new row count.
    const std::vector<std::string> shown = lines();
    for (size_t i = 0; i < shown.size(); ++i)
        painter.drawText(kTextGap, int(i) * rowHeight() + fontMetrics().ascent() + 1, QString::fromStdString(shown[i]));
}

}  // namespace quelvan

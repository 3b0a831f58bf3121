/*
 * Shows the emulated Z80 machine in a tabbed Qt window and turns keys, buttons and edits into
 * debug-session calls made through DebugLink. The views draw from one snapshot, filled by a stop
 * or, while the machine runs, by a timer that collects the newest live one; only the tab in view
 * is drawn. Stops arrive as queued calls, so they touch the widgets on the window's thread.
 * Register and memory edits run inside withStopped and are followed by a new snapshot, while
 * breakpoint and watchpoint changes go through hold, which can also serve a running machine.
 * Closing hides the window and lets a stopped machine go on; a later open shows the same widget
 * again.
 */
#include "debugger_qt/debugger_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <charconv>
#include <optional>
#include <sstream>
#include <string>

#include "app/emulation_control.h"
#include "debug/debug_session.h"
#include "debugger_qt/debug_link.h"
#include "debugger_qt/machine_views.h"

namespace quelvan {

namespace {

const char kTitle[] = "Quelvan debugger";
// Integer division gives 33 ms. A tick that finds no fresh snapshot leaves the views as they are.
constexpr int kRefreshMs = 1000 / 30;
constexpr int kMaxTileScale = 2;
constexpr int kMaxLayerScale = 2;
constexpr int kGap = 8;  // between the main window and this one
constexpr int kMostHits = 1'000'000;
// The first text answers a request that hold or breakNow refused; the second is the status shown
// for as long as the monitor waits.
const char kConsoleHolds[] = "Debug mode's console monitor holds the machine: leave it first";
const char kConsoleWaits[] = "Debug mode's console monitor holds the machine";

// What a row of the list of breakpoints and watchpoints stands for, kept
// in the row: a breakpoint by its address, a watchpoint by range and kind.
enum class SetRow { kBreakpoint, kWatchpoint };
// The positions in these lists are read back by rowTarget: kind of row first, then the address or
// the range's first address, then for a watchpoint the last address and the watch kind. A change
// of order here must be made there too.
QVariant rowData(const Breakpoint& breakpoint) { return QVariantList{int(SetRow::kBreakpoint), breakpoint.address}; }
QVariant rowData(const Watchpoint& watch) {
    return QVariantList{int(SetRow::kWatchpoint), watch.first, watch.last, int(watch.kind)};
}
// The watch kinds in the order the kind box lists them.
const WatchKind kWatchKinds[] = {WatchKind::kWrite, WatchKind::kRead, WatchKind::kAccess};

// A register's field: its name, where it lives in the context, its digits.
struct RegisterField {
    const char* name;
    // Exactly one of the two member pointers is set in each row of the table; the other is null.
    // That choice decides between four and two digits when showing, and between a 16-bit and an
    // 8-bit store when editing.
    uint16_t Z80Context::*wide;
    uint8_t Z80Context::*narrow;
};
// The index in this table is also the index into registers_ and the grid row, so the order here is
// the order on screen.
const RegisterField kRegisters[] = {
    {"AF", &Z80Context::z80af, nullptr},       {"BC", &Z80Context::z80bc, nullptr},
    {"DE", &Z80Context::z80de, nullptr},       {"HL", &Z80Context::z80hl, nullptr},
    {"AF'", &Z80Context::z80afprime, nullptr}, {"BC'", &Z80Context::z80bcprime, nullptr},
    {"DE'", &Z80Context::z80deprime, nullptr}, {"HL'", &Z80Context::z80hlprime, nullptr},
    {"IX", &Z80Context::z80ix, nullptr},       {"IY", &Z80Context::z80iy, nullptr},
    {"SP", &Z80Context::z80sp, nullptr},       {"PC", &Z80Context::z80pc, nullptr},
    {"I", nullptr, &Z80Context::z80i},         {"R", nullptr, &Z80Context::z80r},
};
constexpr int kRegisterCount = int(std::size(kRegisters));

struct Flag {
    const char* name;
    uint8_t bit;
};
// The bits listed add up to D7. The remaining 28 has no check box, so editFlags has to carry it
// over from the old value.
const Flag kFlags[] = {{"S", 0x80}, {"Z", 0x40}, {"H", 0x10}, {"P/V", 0x04}, {"N", 0x02}, {"C", 0x01}};
constexpr int kFlagCount = int(std::size(kFlags));

// Reads the whole text as one hexadecimal number, after dropping a leading 0x, $ or #. "$c000"
// gives C000; "0x" alone, "12g", "12 " with its trailing space and "100000000", which overflows 32
// bits, all give nothing. Limits below 32 bits are the caller's to check.
std::optional<uint32_t> parseHex(std::string text) {
    if (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0) text = text.substr(2);
    if (!text.empty() && (text[0] == '$' || text[0] == '#')) text = text.substr(1);
    uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    // from_chars stops without an error at the first character that is no digit, so the end must
    // be compared too, or "12g" would pass as 12.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// An address typed as hexadecimal or as a label of the program.
std::optional<uint16_t> parseAddress(const QString& typed, const SymbolTable& symbols) {
    const std::string text = typed.trimmed().toStdString();
    // Labels are tried before numbers: if the program has a label "add", typing add goes to that
    // label, and only without one does it mean 0ADD.
    if (std::optional<uint16_t> label = symbols.addressOf(text)) return label;
    std::optional<uint32_t> value = parseHex(text);
    if (!value || *value > 0xFFFF) return std::nullopt;
    return uint16_t(*value);
}

// Pads with zeros to at least `digits` places and never cuts: C5 with four digits gives "00c5".
QString hexText(unsigned value, int digits) { return QString("%1").arg(value, digits, 16, QChar('0')); }

// The window's content, used on the window's thread only. It holds no lock of its own: what it
// shares with the emulation thread is reached through link_, and snapshot_ belongs to it alone
// between two swaps.
class DebuggerWidget : public QWidget {
public:
    explicit DebuggerWidget(EmulationControl& emulation);
    // Drops the link while the other members are still there. Left to the member order it would go
    // after the widgets' pointers, the snapshot and the timer, which are declared later and so
    // destroyed earlier.
    ~DebuggerWidget() override { link_.reset(); }

    void open();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* buildCpuTab();
    QWidget* buildRegisters();
    QWidget* buildMemoryTab();
    QWidget* buildTilesTab();
    QWidget* buildPaletteTab();
    QWidget* buildLayersTab();
    QWidget* buildSetTab();
    QHBoxLayout* buildBreakpointRow(QWidget* tab);
    QHBoxLayout* buildWatchpointRow(QWidget* tab);
    // A line edit in `row` whose Return does `act`.
    QLineEdit* entry(QHBoxLayout* row, QWidget* tab, const char* placeholder, int stretch,
                     void (DebuggerWidget::*act)());
    QHBoxLayout* buildButtons();
    void addShortcuts();
    QPushButton* button(QHBoxLayout* row, const char* label, QKeySequence key, void (DebuggerWidget::*act)());

    // Emulation thread's news: a stop began or ended.
    void stopChanged();
    void refreshLive();
    void showMachine();
    void showRegisters();
    void showCpu();
    void showMemory();
    void showTiles();
    void showPalette();
    void showLayers();
    void setEditable(bool editable);
    void say(const QString& status);

    // The common path of the commands that let a stopped machine go on: `how` tells the debug
    // session how far to run, `what` becomes the status line.
    void goOn(const std::function<void()>& how, const char* what);
    // The free function is named with its namespace because the member of the same name hides it;
    // without that this would name the member itself. The same holds for stepping over and out.
    void continueRun() { goOn(quelvan::continueRun, "Running"); }
    void step() {
        goOn([] { stepInstructions(1); }, "Stepping");
    }
    void stepOver() { goOn(quelvan::stepOver, "Stepping over"); }
    void stepOut() { goOn(quelvan::stepOut, "Stepping out"); }
    void runToCursor();
    void breakNow();
    void toggleBreakpointAt(uint16_t address);
    void toggleAtCursor() { toggleBreakpointAt(disassembly_->cursor()); }
    // The list of what is set, read again when the set has changed (or
    // always, when `force`).
    void refreshSet(bool force);
    void changeSet(const std::function<void()>& change);
    void addBreakpoint();
    void addWatchpoint();
    void removeSelected();
    void enableRow(QListWidgetItem* item);
    void showConsoleHold();

    void editRegister(int index);
    void editFlags();
    void goToCode();
    void goToMemory();
    void writeMemory();
    void hoverPalette(int index);

    EmulationControl& emulation_;
    std::unique_ptr<DebugLink> link_;
    // Never null after construction, and the source of what the CPU, memory, tile, palette and
    // layer views show. Live updates exchange the pointer with the link's, so keep no reference
    // into it across a refresh.
    std::unique_ptr<MachineSnapshot> snapshot_ = std::make_unique<MachineSnapshot>();
    // The window's own copy of the stop state, set in stopChanged only. It can lag behind the
    // link's, so work that touches the machine asks withStopped or resume, which check again under
    // the lock.
    bool stopped_ = false;
    // Set by the first open, so that later ones leave the window where the user put it.
    bool placed_ = false;
    bool followPc_ = true;  // the live listing keeps PC in view

    QLabel* status_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    DisassemblyView* disassembly_ = nullptr;
    QLineEdit* codeAddress_ = nullptr;
    QLineEdit* registers_[kRegisterCount] = {};
    QCheckBox* flags_[kFlagCount] = {};
    QComboBox* memorySpace_ = nullptr;
    MemoryView* memory_ = nullptr;
    QLineEdit* memoryAddress_ = nullptr;
    QLineEdit* memoryWrite_ = nullptr;
    QComboBox* tileSource_ = nullptr;
    QSpinBox* tileBank_ = nullptr;
    QSpinBox* tilePalette_ = nullptr;
    PictureView* tiles_ = nullptr;
    PaletteView* palette_ = nullptr;
    QLabel* paletteEntry_ = nullptr;
    QComboBox* layerChoice_ = nullptr;
    PictureView* layer_ = nullptr;
    QListWidget* setList_ = nullptr;
    QLineEdit* breakAddress_ = nullptr;
    QLineEdit* breakCondition_ = nullptr;
    QSpinBox* breakFromHit_ = nullptr;
    QComboBox* watchKind_ = nullptr;
    QLineEdit* watchFirst_ = nullptr;
    QLineEdit* watchLast_ = nullptr;
    // Starts at the highest value so that the first unforced refreshSet finds a difference and
    // fills the list.
    uint64_t shownChanges_ = ~uint64_t{0};
    bool consoleHolds_ = false;
    QTimer refresh_;
};

DebuggerWidget::DebuggerWidget(EmulationControl& emulation) : emulation_(emulation) {
    setWindowTitle(kTitle);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buildButtons());
    status_ = new QLabel("Running", this);
    layout->addWidget(status_);
    tabs_ = new QTabWidget(this);
    // showMachine picks the view by tab index, so a tab added or moved here needs the same change
    // in its switch. The tabs are in place before currentChanged is connected, since adding the
    // first one emits that signal while link_ is still null.
    tabs_->addTab(buildCpuTab(), "CPU");
    tabs_->addTab(buildMemoryTab(), "Memory");
    tabs_->addTab(buildTilesTab(), "Tiles");
    tabs_->addTab(buildPaletteTab(), "Palette");
    tabs_->addTab(buildLayersTab(), "Layers");
    tabs_->addTab(buildSetTab(), "Breakpoints");
    layout->addWidget(tabs_, 1);
    connect(tabs_, &QTabWidget::currentChanged, this, [this] { showMachine(); });
    // The Breakpoints tab opens on its list, ready for the keys.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int tab) {
        // Finds the tab by the list it contains instead of by its index, so this line keeps
        // working if the tabs are reordered.
        if (tabs_->widget(tab)->isAncestorOf(setList_)) setList_->setFocus();
    });
    addShortcuts();

    QPointer<DebuggerWidget> self(this);
    // The link calls this on the emulation thread, at a stop's start even with stopMutex_ locked.
    // The queued call is therefore needed twice over: widgets may be touched on their own thread
    // only, and stopChanged run directly would lock the same mutex again through withStopped. The
    // QPointer is tested once more on arrival.
    link_ = std::make_unique<DebugLink>(emulation_, [self] {
        QMetaObject::invokeMethod(
            self,
            [self] {
                if (self) self->stopChanged();
            },
            Qt::QueuedConnection);
    });
    // The console monitor is checked on hidden windows as well, so title and status are current
    // when the window opens; the list and the live views are refreshed only while it is visible.
    connect(&refresh_, &QTimer::timeout, this, [this] {
        showConsoleHold();
        if (isVisible()) refreshSet(false);
        refreshLive();
    });
    refresh_.start(kRefreshMs);
    // Fills the vectors for banked ROM, layers, tiles and font, which start out empty, so that the
    // views have a machine to draw before the first stop or live snapshot.
    takeSnapshot(link_->core(), *snapshot_);
    setEditable(false);
}

// Makes a button and a shortcut that both call `act`. The shortcut has the whole window as its
// context, so the key works on every tab, whichever field has the focus.
QPushButton* DebuggerWidget::button(QHBoxLayout* row, const char* label, QKeySequence key,
                                    void (DebuggerWidget::*act)()) {
    auto* pushed = new QPushButton(QString(label) + "  " + key.toString(QKeySequence::NativeText), this);
    // A click must not take the focus from the code listing or from a field being edited; for a
    // register field, losing it would finish the edit.
    pushed->setFocusPolicy(Qt::NoFocus);
    row->addWidget(pushed);
    connect(pushed, &QPushButton::clicked, this, [this, act] { (this->*act)(); });
    auto* shortcut = new QShortcut(key, this);
    connect(shortcut, &QShortcut::activated, this, [this, act] { (this->*act)(); });
    return pushed;
}

QHBoxLayout* DebuggerWidget::buildButtons() {
    auto* row = new QHBoxLayout;
    button(row, "Continue", QKeySequence(Qt::Key_F5), &DebuggerWidget::continueRun);
    button(row, "Break", QKeySequence(Qt::SHIFT | Qt::Key_F5), &DebuggerWidget::breakNow);
    button(row, "Step", QKeySequence(Qt::Key_F11), &DebuggerWidget::step);
    button(row, "Step over", QKeySequence(Qt::Key_F10), &DebuggerWidget::stepOver);
    button(row, "Step out", QKeySequence(Qt::SHIFT | Qt::Key_F11), &DebuggerWidget::stepOut);
    button(row, "Run to cursor", QKeySequence(Qt::Key_F4), &DebuggerWidget::runToCursor);
    button(row, "Breakpoint", QKeySequence(Qt::Key_F9), &DebuggerWidget::toggleAtCursor);
    row->addStretch(1);
    return row;
}

// Ctrl+1 to Ctrl+5 pick the tabs; Ctrl+G goes to an address in the code.
void DebuggerWidget::addShortcuts() {
    auto* goTo = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_G), this);
    connect(goTo, &QShortcut::activated, this, [this] {
        tabs_->setCurrentIndex(0);
        codeAddress_->setFocus();
        codeAddress_->selectAll();
    });
    // Walks the tabs that exist at this point, which is why the constructor calls this after the
    // last addTab. Index 0 gets Ctrl+1, index 2 gets Ctrl+3.
    for (int tab = 0; tab < tabs_->count(); ++tab) {
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + tab)), this);
        connect(shortcut, &QShortcut::activated, this, [this, tab] { tabs_->setCurrentIndex(tab); });
    }
}

QWidget* DebuggerWidget::buildCpuTab() {
    auto* tab = new QWidget;
    auto* layout = new QHBoxLayout(tab);
    auto* code = new QVBoxLayout;
    codeAddress_ = new QLineEdit(tab);
    codeAddress_->setPlaceholderText("Go to address or label");
    connect(codeAddress_, &QLineEdit::returnPressed, this, [this] { goToCode(); });
    code->addWidget(codeAddress_);
    disassembly_ = new DisassemblyView([this](uint16_t address) { toggleBreakpointAt(address); }, tab);
    code->addWidget(disassembly_, 1);
    layout->addLayout(code, 1);
    layout->addWidget(buildRegisters());
    return tab;
}

QWidget* DebuggerWidget::buildRegisters() {
    auto* box = new QWidget;
    auto* grid = new QGridLayout(box);
    for (int i = 0; i < kRegisterCount; ++i) {
        grid->addWidget(new QLabel(kRegisters[i].name, box), i, 0);
        registers_[i] = new QLineEdit(box);
        // The limit keeps the typed value within the register, so the casts in editRegister lose
        // nothing: four characters reach FFFF at most, two reach FF. A prefix such as $ uses up
        // one of them.
        registers_[i]->setMaxLength(kRegisters[i].wide ? 4 : 2);
        registers_[i]->setFixedWidth(registers_[i]->fontMetrics().horizontalAdvance("00000000"));
        // Emitted on Return and also when the field loses the focus, so leaving a field stores
        // what was typed in it.
        connect(registers_[i], &QLineEdit::editingFinished, this, [this, i] { editRegister(i); });
        grid->addWidget(registers_[i], i, 1);
    }
    auto* flags = new QHBoxLayout;
    for (int i = 0; i < kFlagCount; ++i) {
        flags_[i] = new QCheckBox(kFlags[i].name, box);
        // clicked comes from the user only. showRegisters sets the boxes with setChecked, which
        // would emit toggled but not clicked, so showing the flags never writes them back.
        connect(flags_[i], &QCheckBox::clicked, this, [this] { editFlags(); });
        flags->addWidget(flags_[i]);
    }
    // The registers fill grid rows 0 to 13, the flags span both columns of row 14, and the empty
    // row 15 takes the spare height so the fields stay together at the top.
    grid->addLayout(flags, kRegisterCount, 0, 1, 2);
    grid->setRowStretch(kRegisterCount + 1, 1);
    return box;
}

QWidget* DebuggerWidget::buildMemoryTab() {
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    auto* row = new QHBoxLayout;
    memorySpace_ = new QComboBox(tab);
    // showMemory casts the index straight to MemorySpace, so the items must stay in that enum's
    // order. They are added before the signal is connected because the first one changes the index
    // from -1 to 0, and memory_ does not exist yet.
    memorySpace_->addItems({"Address space", "Banked ROM", "I/O page"});
    connect(memorySpace_, &QComboBox::currentIndexChanged, this, [this] { showMemory(); });
    row->addWidget(memorySpace_);
    memoryAddress_ = new QLineEdit(tab);
    memoryAddress_->setPlaceholderText("Go to address or label");
    connect(memoryAddress_, &QLineEdit::returnPressed, this, [this] { goToMemory(); });
    row->addWidget(memoryAddress_);
    memoryWrite_ = new QLineEdit(tab);
    memoryWrite_->setPlaceholderText("Write while stopped: address byte byte ...");
    connect(memoryWrite_, &QLineEdit::returnPressed, this, [this] { writeMemory(); });
    row->addWidget(memoryWrite_, 1);
    layout->addLayout(row);
    memory_ = new MemoryView(tab);
    layout->addWidget(memory_, 1);
    return tab;
}

QWidget* DebuggerWidget::buildTilesTab() {
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    auto* row = new QHBoxLayout;
    tileSource_ = new QComboBox(tab);
    // The index is cast to TileSource in showTiles; keep the items in that enum's order.
    tileSource_->addItems({"Upper background tiles", "Lower background tiles", "Text font"});
    row->addWidget(tileSource_);
    row->addWidget(new QLabel("Bank", tab));
    tileBank_ = new QSpinBox(tab);
    row->addWidget(tileBank_);
    row->addWidget(new QLabel("Palette", tab));
    tilePalette_ = new QSpinBox(tab);
    tilePalette_->setRange(0, 15);
    row->addWidget(tilePalette_);
    row->addStretch(1);
    layout->addLayout(row);
    tiles_ = new PictureView(kMaxTileScale, tab);
    layout->addWidget(tiles_, 1);
    // Connected last, as showTiles uses all three controls and the picture; a signal from filling
    // the box would otherwise meet null pointers.
    const auto changed = [this] { showTiles(); };
    connect(tileSource_, &QComboBox::currentIndexChanged, this, changed);
    connect(tileBank_, &QSpinBox::valueChanged, this, changed);
    connect(tilePalette_, &QSpinBox::valueChanged, this, changed);
    return tab;
}

QWidget* DebuggerWidget::buildPaletteTab() {
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    paletteEntry_ = new QLabel(" ", tab);
    layout->addWidget(paletteEntry_);
    palette_ = new PaletteView([this](int index) { hoverPalette(index); }, tab);
    layout->addWidget(palette_);
    layout->addStretch(1);
    return tab;
}

QWidget* DebuggerWidget::buildLayersTab() {
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    layerChoice_ = new QComboBox(tab);
    // The index is cast to LayerCache in showLayers, so the order here has to follow that enum.
    layerChoice_->addItems({"Lower background", "Upper background", "Text"});
    connect(layerChoice_, &QComboBox::currentIndexChanged, this, [this] { showLayers(); });
    layout->addWidget(layerChoice_, 0, Qt::AlignLeft);
    layer_ = new PictureView(kMaxLayerScale, tab);
    layout->addWidget(layer_, 1);
    return tab;
}

QWidget* DebuggerWidget::buildSetTab() {
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    setList_ = new QListWidget(tab);
    connect(setList_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { enableRow(item); });
    // The widget context limits Delete to the moments when the list itself has the focus. With a
    // wider one, the key would remove a breakpoint while the user edits text in the fields below.
    auto* removeKey = new QShortcut(QKeySequence::Delete, setList_, nullptr, nullptr, Qt::WidgetShortcut);
    connect(removeKey, &QShortcut::activated, this, [this] { removeSelected(); });
    layout->addWidget(setList_, 1);
    layout->addLayout(buildBreakpointRow(tab));
    layout->addLayout(buildWatchpointRow(tab));
    auto* remove = new QPushButton("Remove", tab);
    connect(remove, &QPushButton::clicked, this, [this] { removeSelected(); });
    auto* row = new QHBoxLayout;
    row->addWidget(remove);
    row->addStretch(1);
    layout->addLayout(row);
    return tab;
}

QLineEdit* DebuggerWidget::entry(QHBoxLayout* row, QWidget* tab, const char* placeholder, int stretch,
                                 void (DebuggerWidget::*act)()) {
    auto* field = new QLineEdit(tab);
    field->setPlaceholderText(placeholder);
    row->addWidget(field, stretch);
    connect(field, &QLineEdit::returnPressed, this, [this, act] { (this->*act)(); });
    return field;
}

QHBoxLayout* DebuggerWidget::buildBreakpointRow(QWidget* tab) {
    auto* row = new QHBoxLayout;
    const auto add = &DebuggerWidget::addBreakpoint;
    row->addWidget(new QLabel("Break at", tab));
    breakAddress_ = entry(row, tab, "address or label", 0, add);
    row->addWidget(new QLabel("if", tab));
    breakCondition_ = entry(row, tab, "always, or: a == 5a, hl != c000, (c100) >= 10", 1, add);
    row->addWidget(new QLabel("from hit", tab));
    breakFromHit_ = new QSpinBox(tab);
    breakFromHit_->setRange(1, kMostHits);
    row->addWidget(breakFromHit_);
    auto* button = new QPushButton("Add breakpoint", tab);
    connect(button, &QPushButton::clicked, this, [this] { addBreakpoint(); });
    row->addWidget(button);
    return row;
}

QHBoxLayout* DebuggerWidget::buildWatchpointRow(QWidget* tab) {
    auto* row = new QHBoxLayout;
    const auto add = &DebuggerWidget::addWatchpoint;
    watchKind_ = new QComboBox(tab);
    // addWatchpoint uses the index to look up kWatchKinds, so the two lists must agree item by
    // item.
    watchKind_->addItems({"Write", "Read", "Access"});
    row->addWidget(watchKind_);
    row->addWidget(new QLabel("watch from", tab));
    watchFirst_ = entry(row, tab, "address or label (I/O page: f800-f8ff)", 1, add);
    row->addWidget(new QLabel("to", tab));
    watchLast_ = entry(row, tab, "the same", 0, add);
    auto* button = new QPushButton("Add watchpoint", tab);
    connect(button, &QPushButton::clicked, this, [this] { addWatchpoint(); });
    row->addWidget(button);
    return row;
}

void DebuggerWidget::refreshSet(bool force) {
    // Read before the set itself. A change that slips in between is then either already in the
    // copies or leaves the counter different from shownChanges_, and the next tick reads again;
    // read afterwards, it could be missed.
    const uint64_t changes = setChanges();
    if (!force && changes == shownChanges_) return;
    std::vector<Breakpoint> breaks;
    std::vector<Watchpoint> watches;
    // Only the two copies are made while the machine is held; the slower rebuilding of the widgets
    // comes after. The code below relies on hold returning true only once this work has run.
    if (!link_->hold([&] {
            breaks = breakpoints();
            watches = watchpoints();
        }))
        return;  // read when the console monitor lets go
    shownChanges_ = changes;
    // Setting an item's flags, check state or data emits itemChanged, which is connected to
    // enableRow. Unblocked, every row built here would change the set and start another refresh in
    // the middle of this one.
    const QSignalBlocker quiet(setList_);
    // Clearing the list forgets the chosen row, so its number is kept: after removing row 1 of
    // rows 0 to 3, row 1 is chosen again and now names the following entry.
    const int row = setList_->currentRow();
    setList_->clear();
    const auto addRow = [this](const std::string& text, bool enabled, const QVariant& data) {
        auto* item = new QListWidgetItem(QString::fromStdString(text), setList_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(enabled ? Qt::Checked : Qt::Unchecked);
        item->setData(Qt::UserRole, data);
    };
    for (const Breakpoint& breakpoint : breaks)
        addRow(describeBreakpoint(breakpoint), breakpoint.enabled, rowData(breakpoint));
    for (const Watchpoint& watch : watches) addRow(describeWatchpoint(watch), watch.enabled, rowData(watch));
    setList_->setCurrentRow(std::clamp(row, 0, setList_->count() - 1));
    // The listing gets its own map from address to enabled state, so it can mark lines without
    // asking the debug session. It is handed over with every rebuild, which keeps list and listing
    // in step.
    std::map<uint16_t, bool> shown;
    for (const Breakpoint& breakpoint : breaks) shown[breakpoint.address] = breakpoint.enabled;
    disassembly_->showBreakpoints(std::move(shown));
}

// The one way the window changes the set. The refresh is forced so that list and listing are
// rebuilt from what the session now holds; if the console monitor still has the machine, that read
// is refused as well and the list waits for a later one.
void DebuggerWidget::changeSet(const std::function<void()>& change) {
    if (!link_->hold(change)) say(kConsoleHolds);
    refreshSet(true);
}

// Everything typed is parsed before the machine is held, so a mistake costs a status message and
// leaves the set untouched.
void DebuggerWidget::addBreakpoint() {
    const std::optional<uint16_t> address = parseAddress(breakAddress_->text(), link_->core().symbols());
    if (!address) {
        say("No such address or label: " + breakAddress_->text());
        return;
    }
    const std::optional<BreakCondition> condition = parseBreakCondition(breakCondition_->text().toStdString());
    if (!condition) {
        say("Not a condition: " + breakCondition_->text() + " (write a == 5a, hl != c000, (c100) >= 10)");
        return;
    }
    Breakpoint breakpoint;
    breakpoint.address = *address;
    breakpoint.condition = *condition;
    breakpoint.fromHit = uint32_t(breakFromHit_->value());
    changeSet([breakpoint] { setBreakpoint(breakpoint); });
}

void DebuggerWidget::addWatchpoint() {
    const SymbolTable& symbols = link_->core().symbols();
    const std::optional<uint16_t> first = parseAddress(watchFirst_->text(), symbols);
    // An empty end means a range of one address: "c100" with nothing after it watches c100 to
    // c100.
    const bool toSame = watchLast_->text().trimmed().isEmpty();
    const std::optional<uint16_t> last = toSame ? first : parseAddress(watchLast_->text(), symbols);
    if (!first || !last) {
        say("No such address or label: " + (first ? watchLast_->text() : watchFirst_->text()));
        return;
    }
    const Watchpoint watch{*first, *last, kWatchKinds[watchKind_->currentIndex()]};
    changeSet([watch] { quelvan::addWatchpoint(watch); });
}

// What a row of the list stands for, read back from it.
struct RowTarget {
    bool breakpoint;
    Watchpoint watch;  // a breakpoint's address in `first`
};
// The reverse of rowData. A breakpoint has only two entries in its list, so its kind must be
// tested before entries 2 and 3 are read; the watch kind given for it is a filler that the callers
// do not use.
RowTarget rowTarget(const QListWidgetItem& item) {
    const QVariantList data = item.data(Qt::UserRole).toList();
    const auto first = uint16_t(data[1].toUInt());
    if (SetRow(data[0].toInt()) == SetRow::kBreakpoint) return {true, {first, first, WatchKind::kAccess}};
    return {false, {first, uint16_t(data[2].toUInt()), WatchKind(data[3].toInt())}};
}

void DebuggerWidget::removeSelected() {
    QListWidgetItem* item = setList_->currentItem();
    if (!item) {
        say("Choose a breakpoint or watchpoint in the list first");
        return;
    }
    // Copied out of the row first, because the refresh at the end of changeSet clears the list and
    // deletes the item.
    const RowTarget target = rowTarget(*item);
    changeSet([target] {
        if (target.breakpoint)
            setBreakpoint(target.watch.first, false);
        else
            removeWatchpoint(target.watch);
    });
}

// Runs when the user ticks or unticks a row; refreshSet blocks the signal while it builds the
// rows. State and target are taken by value, since the item does not survive the refresh.
void DebuggerWidget::enableRow(QListWidgetItem* item) {
    const bool enabled = item->checkState() == Qt::Checked;
    const RowTarget target = rowTarget(*item);
    changeSet([target, enabled] {
        if (target.breakpoint)
            enableBreakpoint(target.watch.first, enabled);
        else
            enableWatchpoint(target.watch, enabled);
    });
}

// While the console monitor waits for a command the machine is held there,
// neither running nor stopped here.
void DebuggerWidget::showConsoleHold() {
    const bool holds = EmulationControl::monitorWaits();
    // Acts on a change only, or each tick would overwrite messages such as a refused address.
    // During a stop handled by this window, the title and status belong to the stop's reason.
    if (holds == consoleHolds_ || stopped_) return;
    consoleHolds_ = holds;
    say(holds ? kConsoleWaits : "Running");
    setWindowTitle(QString(kTitle) + (holds ? " - Console monitor" : " - Running"));
}

void DebuggerWidget::open() {
    // The first time beside the window it was opened from.
    QWidget* main = QApplication::activeWindow();
    // The active window has to be asked for before this one is shown and activated. A main window
    // whose frame starts at x 100 and is 640 wide has its right edge at 739, which puts this
    // window at 747.
    if (!isVisible() && !placed_ && main && main != this) move(main->frameGeometry().topRight() + QPoint(kGap, 0));
    placed_ = true;
    link_->setWindowOpen(true);
    show();
    raise();
    activateWindow();
    // A stopped machine is already shown from the snapshot its stop took, so live ones are wanted
    // only while it runs.
    link_->wantSnapshots(!stopped_);
    showMachine();
}

void DebuggerWidget::closeEvent(QCloseEvent* event) {
    // A machine left stopped behind a closed window would look hung.
    link_->setWindowOpen(false);
    // After the flag is cleared, new stops go to the console monitor, and this releases one
    // already waiting here. In the opposite order a stop could begin between the two steps and
    // wait on a window nobody sees. Nothing happens when the machine is not stopped.
    link_->resume(quelvan::continueRun);
    link_->wantSnapshots(false);
    // Accepting the event only hides the widget, so the object, its link and the timer stay for
    // the next open.
    event->accept();
}

// Called for a stop's start and for its end alike, and told neither: it asks for the state as it
// is now. A short stop that is over before the call arrives is therefore shown as running.
void DebuggerWidget::stopChanged() {
    StopReason reason;
    // The link's mutex is locked during this work, so the emulation thread cannot leave its wait
    // while the registers and memory are copied, and the reason and the snapshot belong to the
    // same stop.
    stopped_ = link_->withStopped([&](const StopReason& stop) {
        reason = stop;
        takeSnapshot(link_->core(), *snapshot_);
    });
    link_->wantSnapshots(!stopped_ && isVisible());
    setEditable(stopped_);
    if (!stopped_) {
        setWindowTitle(QString(kTitle) + " - Running");
        return;
    }
    const QString why = QString::fromStdString(describeStop(reason));
    setWindowTitle(QString(kTitle) + " - " + why);
    say(why);
    // A stop takes the listing back to PC, ending the stay at an address chosen with goToCode.
    followPc_ = true;
    disassembly_->goTo(snapshot_->registers.z80pc, true);
    raise();
    activateWindow();
    showMachine();
    refreshSet(true);  // the hits counted
}

void DebuggerWidget::refreshLive() {
    // The order of the tests matters: a live snapshot taken just before a stop may still be
    // waiting, and swapping it in while stopped would replace the newer picture of the stop.
    if (stopped_ || !isVisible() || !link_->takeSnapshotInto(snapshot_)) return;
    if (followPc_) disassembly_->goTo(snapshot_->registers.z80pc, true);
    showMachine();
}

void DebuggerWidget::showMachine() {
    switch (tabs_->currentIndex()) {
    case 0:
        showCpu();
        break;
    case 1:
        showMemory();
        break;
    case 2:
        showTiles();
        break;
    case 3:
        showPalette();
        break;
    case 4:
        showLayers();
        break;
    default:
        // The Breakpoints tab draws nothing from the snapshot. It reads the set again each time,
        // even with the change counter unmoved, to bring the rows up to date.
        refreshSet(true);
    }
}

void DebuggerWidget::showCpu() {
    showRegisters();
    disassembly_->show(*snapshot_, link_->core().symbols());
}

void DebuggerWidget::showRegisters() {
    const Z80Context& context = snapshot_->registers;
    for (int i = 0; i < kRegisterCount; ++i) {
        // While stopped, a field with the focus may hold a half-typed value that a redraw would
        // wipe out. While running the fields are read-only, so they can all be overwritten.
        if (registers_[i]->hasFocus() && stopped_) continue;
        const RegisterField& field = kRegisters[i];
        registers_[i]->setText(field.wide ? hexText(context.*field.wide, 4) : hexText(context.*field.narrow, 2));
    }
    for (int i = 0; i < kFlagCount; ++i) flags_[i]->setChecked((context.z80af & kFlags[i].bit) != 0);
}

void DebuggerWidget::showMemory() { memory_->show(*snapshot_, MemorySpace(memorySpace_->currentIndex())); }

void DebuggerWidget::showTiles() {
    const auto source = TileSource(tileSource_->currentIndex());
    // If the old bank lies beyond the new source's range, the spin box lowers it and emits
    // valueChanged, which runs this method once more from inside. The inner call sets the same
    // range, changes nothing and so ends the chain; the outer one then draws with the corrected
    // bank.
    tileBank_->setRange(0, tileBanks(source) - 1);
    tiles_->show(tileBankImage(*snapshot_, source, tileBank_->value(), tilePalette_->value()));
}

void DebuggerWidget::showPalette() { palette_->show(snapshot_->palette); }

void DebuggerWidget::showLayers() { layer_->show(layerImage(*snapshot_, LayerCache(layerChoice_->currentIndex()))); }

void DebuggerWidget::setEditable(bool editable) {
    // Read-only instead of disabled, so that the live values remain readable and can be selected.
    for (QLineEdit* field : registers_) field->setReadOnly(!editable);
    for (QCheckBox* flag : flags_) flag->setEnabled(editable);
    memoryWrite_->setEnabled(editable);
}

void DebuggerWidget::say(const QString& status) { status_->setText(status); }

void DebuggerWidget::goOn(const std::function<void()>& how, const char* what) {
    // stopped_ is not cleared here; stopChanged does that when the link reports the end of the
    // stop. A second key press before then passes this test, but resume ignores it because the
    // stop has already been released.
    if (!stopped_) return;
    link_->resume(how);
    // Set after resume without a race: a new stop reports through a queued call, which can run
    // only after this method returns, so a quick step still ends with the stop's reason on
    // display.
    say(what);
}

void DebuggerWidget::runToCursor() {
    // Taken at the key press and captured by value, so moving the cursor later does not shift the
    // target.
    const uint16_t target = disassembly_->cursor();
    goOn([target] { runTo(target); }, "Running to the cursor");
}

void DebuggerWidget::breakNow() {
    if (stopped_) return;
    if (!link_->breakNow()) say(kConsoleHolds);
}

void DebuggerWidget::toggleBreakpointAt(uint16_t address) {
    changeSet([address] { toggleBreakpoint(address); });
}

void DebuggerWidget::editRegister(int index) {
    std::optional<uint32_t> value = parseHex(registers_[index]->text().toStdString());
    const RegisterField& field = kRegisters[index];
    // The work runs with the link's mutex locked, so it must not call withStopped, resume or hold
    // again. If the machine has gone on meanwhile, nothing is changed and showCpu puts the
    // snapshot's values back.
    link_->withStopped([&](const StopReason&) {
        // Starts from the core's present registers, not from the snapshot, and replaces one field.
        // When the text is no number, the context goes back unchanged.
        Z80Context context = link_->core().registers();
        if (value && field.wide) context.*field.wide = uint16_t(*value);
        if (value && field.narrow) context.*field.narrow = uint8_t(*value);
        link_->core().setRegisters(context);
        takeSnapshot(link_->core(), *snapshot_);
    });
    showCpu();
}

void DebuggerWidget::editFlags() {
    link_->withStopped([&](const StopReason&) {
        Z80Context context = link_->core().registers();
        // Keeps A in the high byte and builds F anew from the boxes. With AF at 5A2B, clearing C
        // leaves only N ticked, which gives 5A02, and the kept bits 28 make it 5A2A.
        uint16_t af = context.z80af & 0xFF00;
        for (int i = 0; i < kFlagCount; ++i)
            if (flags_[i]->isChecked()) af |= kFlags[i].bit;
        context.z80af = uint16_t(af | (context.z80af & 0x28));  // the two undocumented bits stay
        link_->core().setRegisters(context);
        takeSnapshot(link_->core(), *snapshot_);
    });
    showCpu();
}

void DebuggerWidget::goToCode() {
    std::optional<uint16_t> address = parseAddress(codeAddress_->text(), link_->core().symbols());
    if (!address) {
        say("No such address or label: " + codeAddress_->text());
        return;
    }
    // The listing stays there until the next stop.
    followPc_ = false;
    disassembly_->goTo(*address, false);
    disassembly_->setFocus();
}

void DebuggerWidget::goToMemory() {
    std::optional<uint16_t> address = parseAddress(memoryAddress_->text(), link_->core().symbols());
    if (!address && memorySpace_->currentIndex() == int(MemorySpace::kBankedRom))
        if (std::optional<uint32_t> offset = parseHex(memoryAddress_->text().trimmed().toStdString()))
            address = uint16_t(*offset);
    if (!address) {
        say("No such address or label: " + memoryAddress_->text());
        return;
    }
    memory_->goTo(*address);
}

// "c000 12 34": bytes written from the address on, as the CPU would write
// them (the banked ROM is read-only).
void DebuggerWidget::writeMemory() {
    std::istringstream words(memoryWrite_->text().toStdString());
    std::string word;
    words >> word;
    // Hexadecimal only, unlike the other address fields: a label is not looked up here.
    std::optional<uint32_t> address = parseHex(word);
    std::vector<uint8_t> bytes;
    while (words >> word) {
        std::optional<uint32_t> value = parseHex(word);
        // A bad byte cancels the address, which then serves as the sign of failure below. "c000 12
        // 100" is refused as a whole because 100 is above FF, and the 12 is not written either.
        if (!value || *value > 0xFF) address.reset();
        bytes.push_back(uint8_t(value.value_or(0)));
    }
    if (!address || *address > 0xFFFF || bytes.empty()) {
        say("Write: an address, then bytes, in hexadecimal");
        return;
    }
    const bool written = link_->withStopped([&](const StopReason&) {
        // The address wraps at the end of the 64K space: "ffff 12 34" puts 12 at FFFF and 34 at
        // 0000.
        for (size_t i = 0; i < bytes.size(); ++i) link_->core().writeMemory(uint16_t(*address + i), bytes[i]);
        // Read back from the core, so the view shows what the memory holds after the writes, not
        // what was typed.
        takeSnapshot(link_->core(), *snapshot_);
    });
    say(written ? "Written" : "Memory is written only while the machine is stopped");
    showMachine();
}

// The view reports a negative index when no entry is meant. The single space then blanks the line
// but keeps the label's height, so the palette below does not jump.
void DebuggerWidget::hoverPalette(int index) {
    if (index < 0) {
        paletteEntry_->setText(" ");
        return;
    }
    const uint16_t value = snapshot_->palette[size_t(index)];
    // Each entry takes two bytes from E000 on: entry 16 is at E020 and E021, and the last one,
    // 1023, at E7FE and E7FF. The line shows the palette value beside these two bytes as the CPU
    // reads them.
    const uint16_t address = uint16_t(0xE000 + 2 * index);
    const QString shown = value == 0xFFFF ? QString("transparent (pen 0 of a layer)") : "0x" + hexText(value, 4);
    paletteEntry_->setText(QString("Entry %1 (%2): %3, RAM %4 %5")
                               .arg(index)
                               .arg(hexText(address, 4))
                               .arg(shown)
                               .arg(hexText(snapshot_->memory[address], 2))
                               .arg(hexText(snapshot_->memory[uint16_t(address + 1)], 2)));
}

// Connects the toolkit-free DebuggerWindow interface to the widget. The widget has no parent and
// is owned here; the QPointer turns null if Qt destroys it first, which makes open do nothing and
// the delete harmless.
class QtDebuggerWindow final : public DebuggerWindow {
public:
    explicit QtDebuggerWindow(EmulationControl& emulation) : widget_(new DebuggerWidget(emulation)) {}
    // Deleting the widget destroys its DebugLink, so this must wait until the emulation thread has
    // stopped.
    ~QtDebuggerWindow() override { delete widget_.data(); }
    void open() override {
        if (widget_) widget_->open();
    }

private:
    QPointer<DebuggerWidget> widget_;
};

}  // namespace

// The window keeps a reference to `emulation`, which must outlive it. The widget is built at once
// but stays hidden until open, and until then stops go to the console monitor.
std::unique_ptr<DebuggerWindow> makeQtDebuggerWindow(EmulationControl& emulation) {
    return std::make_unique<QtDebuggerWindow>(emulation);
}

}  // namespace quelvan

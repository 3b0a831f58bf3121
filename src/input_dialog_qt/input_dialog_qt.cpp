/*
 * Shows a non-modal dialog that edits its own copy of the bindings and hands the copy to the
 * caller's callback on Ok. A click or a row's shortcut starts a capture for one slot; the next
 * key, arriving through the application's event filter, or the next pad press, found by a timer,
 * goes through put(), which cleans the binding and redraws everything from the copy. The filter
 * and the timer run from start() until the dialog finishes. QtInputDialog builds the dialog on
 * first use and reuses it afterwards.
 */
#include "input_dialog_qt/input_dialog_qt.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <optional>
#include <string>

#include "host/gamepad.h"
#include "input_dialog_qt/layout_keysym.h"
#include "qt/qt_windows.h"
#include "toolkit/key_names.h"
#include "toolkit/raw_keys.h"
#include "toolkit/window_keys.h"

namespace quelvan {
namespace {

// The rows top to bottom, each with the letter of its mnemonic marked.
struct Row {
    BoardInput input;
    const char* label;
};
// bindingGrid() creates the buttons from this table and refresh() walks it again, so an input
// without a row would get no buttons. Each label needs one '&', and its letter must differ from
// the other rows' and from the f of the reset button, as Qt reports a shared shortcut as ambiguous
// instead of activating it.
constexpr Row kRows[] = {
    {kInputUp, "&Up"},
    {kInputDown, "&Down"},
    {kInputLeft, "&Left"},
    {kInputRight, "&Right"},
    {kInputStart, "S&tart"},
    {kInputSelect, "S&elect"},
    {kInputButtonA, "Button &A"},
    {kInputButtonB, "Button &B"},
    {kInputButton3, "Button &3"},
    {kInputButton4, "Button &4"},
};

// evdev positions the capture treats itself: Esc (kEvdevEscape) gives up,
// Delete empties the binding.
constexpr uint32_t kEvdevDelete = 111;
// About 30 polls a second; a press that begins and ends between two polls goes unnoticed.
constexpr int kPadPollMs = 33;
constexpr const char* kNone = "\u2014";  // an em dash: nothing bound

struct SlotRef {
    int input;
    bool pad;
    int slot;
};

// The layout is asked on each call, so a name follows a change of layout at the next redraw.
QString nameOfKey(uint8_t rawKey) { return QString::fromStdString(keyName(rawKey, layoutKeysym(rawKey))); }

// Which inputs the port values hold, by their names.
QString heldInputs(const PortValues& ports) {
    QStringList names;
    for (const Row& row : kRows)
        if (holds(ports, row.input)) names << QString::fromUtf8(inputLabel(row.input));
    return names.isEmpty() ? QStringLiteral("nothing") : names.join(QStringLiteral(", "));
}

class BindingDialog final : public QDialog {
public:
    explicit BindingDialog(QWidget* parent) : QDialog(parent) {
        setWindowTitle(QStringLiteral("Controller configuration"));
        // The main window stays usable, so start() can be called again while the dialog is open.
        setWindowModality(Qt::NonModal);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(bindingGrid());
        for (QLabel** label : {&hint_, &conflicts_, &pad_, &readout_}) {
            *label = new QLabel(this);
            (*label)->setWordWrap(true);
            layout->addWidget(*label);
        }
        hint_->setObjectName(QStringLiteral("hint"));
        conflicts_->setObjectName(QStringLiteral("conflicts"));
        conflicts_->setStyleSheet(QStringLiteral("color: #c00000"));
        pad_->setObjectName(QStringLiteral("pad"));
        readout_->setObjectName(QStringLiteral("readout"));
        layout->addWidget(buttonBox());
        padTimer_.setInterval(kPadPollMs);
        QObject::connect(&padTimer_, &QTimer::timeout, this, [this] { pollPad(); });
        // QDialog emits finished for Ok, Cancel, Esc and the window's close button alike, so the
        // clean-up needs only this one place.
        QObject::connect(this, &QDialog::finished, this, [this] { closed(); });
    }

    void start(const InputDialogRequest& request) {
        // A dialog already open keeps its edits and any capture under way; only the defaults, the
        // joystick choice and the callback below are renewed.
        if (!isVisible()) {
            edited_ = request.current;
            capturing_.reset();
            held_ = {};
            // Buttons already down count as seen, so the first poll does not take them for new
            // presses.
            padHeld_ = platform::readGamepadNow();
            showUsage();
        }
        defaults_ = request.defaults;
        padChosen_ = request.padChosen;
        taken_ = request.taken;
        refresh();
        // The filter sits on the application because key events go to whichever child has the
        // focus, not to the dialog. closed() removes it.
        if (!isVisible()) qApp->installEventFilter(this);
        padTimer_.start();
        show();
        raise();
        activateWindow();
    }

protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
        auto* widget = qobject_cast<QWidget*>(target);
        // Keys for other windows pass untouched. Qt also offers a key to the native window object,
        // which is not a QWidget and is skipped here.
        if (!key || !widget || widget->window() != this) return false;
        return keyEvent(static_cast<QKeyEvent*>(event));
    }

    // Keys let go elsewhere are never seen released: none counts as held.
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
            held_ = {};
            refreshReadout();
        }
        QDialog::changeEvent(event);
    }

private:
    QGridLayout* bindingGrid() {
        auto* grid = new QGridLayout;
        const char* headings[] = {"Key", "Key", "Pad button", "Pad button"};
        for (int column = 0; column < 4; ++column)
            grid->addWidget(new QLabel(QString::fromUtf8(headings[column]), this), 0, column + 1);
        int line = 1;
        for (const Row& row : kRows) {
            grid->addWidget(rowLabel(row), line, 0);
            for (int column = 0; column < 4; ++column)
                grid->addWidget(slotButton({row.input, column >= 2, column % 2}), line, column + 1);
            ++line;
        }
        return grid;
    }

    // The row's letter with Alt waits for its first key at once: a label's
    // buddy would be clicked a moment later, after the key meant for it.
    QLabel* rowLabel(const Row& row) {
        QString text = QString::fromUtf8(row.label);
        const int mark = int(text.indexOf('&'));
        // Must be read before the '&' is replaced by the underline tags below.
        const QKeySequence keys = QKeySequence::mnemonic(text);
        // For "S&tart" the mark is at 1, which gives "S", the underlined "t" and "art".
        text = text.left(mark) + "<u>" + text.mid(mark + 1, 1) + "</u>" + text.mid(mark + 2);
        auto* shortcut = new QShortcut(keys, this);
        const SlotRef first{row.input, false, 0};
        QObject::connect(shortcut, &QShortcut::activated, this, [this, first] {
            // The button is looked up only when the shortcut fires, since bindingGrid() makes this
            // label before the row's buttons.
            buttons_[first.input][0][0]->setFocus();
            beginCapture(first);
        });
        return new QLabel(text, this);
    }

    QPushButton* slotButton(SlotRef ref) {
        auto* button = new QPushButton(this);
        button->setObjectName(QString::fromStdString(bindingButtonName(ref.input, ref.pad, ref.slot)));
        // Enter in the dialog is Ok, not a click on the focused binding.
        button->setAutoDefault(false);
        QObject::connect(button, &QPushButton::clicked, this, [this, ref] { beginCapture(ref); });
        // `pad` serves as an index here: false is 0 for keys, true is 1 for pad buttons.
        buttons_[ref.input][ref.pad][ref.slot] = button;
        return button;
    }

    QDialogButtonBox* buttonBox() {
        auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        ok_ = box->button(QDialogButtonBox::Ok);
        ok_->setDefault(true);
        QPushButton* reset = box->addButton(QStringLiteral("Reset to de&faults"), QDialogButtonBox::ResetRole);
        reset->setAutoDefault(false);
        QObject::connect(reset, &QPushButton::clicked, this, [this] {
            // Only the edited copy changes; Cancel still leaves the caller's set as it was.
            edited_ = defaults_;
            capturing_.reset();
            refresh();
        });
        QObject::connect(box, &QDialogButtonBox::accepted, this, [this] { take(); });
        QObject::connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
        return box;
    }

    void take() {
        // Keeps a conflicting set from reaching the callback even if this is called while Ok is
        // disabled.
        if (!conflictsOf(edited_).empty()) return;
        // The callback may be empty, and calling an empty std::function throws. It runs before
        // accept(), which sets off closed().
        if (taken_) taken_(edited_);
        accept();
    }

    // The keys go back to the window, also without a window manager to
    // hand them over.
    void closed() {
        // Undoes what start() set going; without this the hidden dialog would go on filtering the
        // whole application's keys and polling the pad.
        qApp->removeEventFilter(this);
        padTimer_.stop();
        capturing_.reset();
        held_ = {};
        if (QWidget* owner = parentWidget()) {
            owner->activateWindow();
            owner->setFocus();
        }
    }

    void showUsage() {
        hint_->setText(QStringLiteral("Click a binding, or press Alt and the row's underlined letter, to change it."));
    }

    // The old binding stays in the edited copy until put() replaces it, so giving up needs no
    // undo. Starting on another slot simply moves the capture there.
    void beginCapture(SlotRef ref) {
        capturing_ = ref;
        hint_->setText(ref.pad ? QStringLiteral("Press a pad button for %1 (Esc gives up, Delete empties it).")
                                     .arg(QString::fromUtf8(inputLabel(ref.input)))
                               : QStringLiteral("Press a key for %1 (Esc gives up, Delete empties it).")
                                     .arg(QString::fromUtf8(inputLabel(ref.input))));
        refresh();
    }

    // `ref` is taken by value because capturing_, from which pollPad() passes it, is reset here.
    // Code 0 empties the slot.
    void put(SlotRef ref, uint16_t code) {
        InputBinding& binding = edited_.inputs[ref.input];
        if (ref.pad)
            binding.pads[ref.slot] = code;
        else
            binding.keys[ref.slot] = uint8_t(code);
        // Entries may move: emptying slot 0 while slot 1 holds 0x12 leaves 0x12 in slot 0, and a
        // key put into slot 1 that slot 0 already has is dropped.
        binding = normalised(binding);
        capturing_.reset();
        showUsage();
        refresh();
    }

    bool keyEvent(QKeyEvent* key) {
        // The key's position is used rather than its symbol, so a binding does not depend on the
        // keyboard layout.
        const uint32_t evdev = evdev_for_x11_keycode(key->nativeScanCode());
        const uint8_t raw = raw_key_for_evdev(evdev);
        const bool press = key->type() == QEvent::KeyPress;
        // An event that a widget ignores can pass the filter again on its way to the parent;
        // setting the same state twice does no harm.
        if (raw != 0 && !key->isAutoRepeat()) {
            setKeyDown(held_, raw, press);
            refreshReadout();
        }
        if (!capturing_) return false;
        // Repeats are left out so that a key still held from the shortcut that began the capture
        // does not bind itself.
        if (press && !key->isAutoRepeat()) capture(evdev, raw);
        return true;  // nothing else acts on keys while one is awaited
    }

    // The order of the tests matters: Esc and Delete come first so that they work for pad slots
    // too, and so can never be bound. The branches that only change the hint leave capturing_ set,
    // and the wait goes on.
    void capture(uint32_t evdev, uint8_t raw) {
        const SlotRef ref = *capturing_;
        if (evdev == kEvdevEscape) {
            capturing_.reset();
            showUsage();
            refresh();
        } else if (evdev == kEvdevDelete) {
            put(ref, 0);
        } else if (ref.pad) {
            // Other keys cannot fill a pad slot; the button arrives through pollPad().
            hint_->setText(QStringLiteral("Press a pad button, or Esc to give up."));
        } else if (isWindowOwnKey(evdev)) {
            hint_->setText(QStringLiteral("%1 is the window's own key; press another.").arg(nameOfKey(raw)));
        } else if (raw == 0) {
            hint_->setText(QStringLiteral("That key cannot be bound; press another."));
        } else {
            put(ref, raw);
        }
    }

    void pollPad() {
        const uint16_t held = platform::readGamepadNow();
        // Only buttons that went down since the last poll: held 0b0110 after 0b0010 gives 0b0100.
        const uint16_t pressed = uint16_t(held & ~padHeld_);
        const bool changed = held != padHeld_;
        // Stored before put() or refreshReadout() runs, since the readout is worked out from
        // padHeld_.
        padHeld_ = held;
        if (capturing_ && capturing_->pad && pressed != 0) {
            // A slot takes exactly one bit: 0b1100 & -0b1100 leaves 0b0100. Without this
            // normalised() would drop the pair as no button.
            put(*capturing_, uint16_t(pressed & -pressed));  // the lowest, should two come at once
        } else if (changed) {
            refreshReadout();
        }
        // Runs on every poll, so that a pad plugged in or pulled out shows without any press.
        refreshPad();
    }

    QString slotText(SlotRef ref) const {
        const InputBinding& binding = edited_.inputs[ref.input];
        if (capturing_ && capturing_->input == ref.input && capturing_->pad == ref.pad && capturing_->slot == ref.slot)
            return QStringLiteral("Press...");
        if (ref.pad) {
            const char* label = padButtonLabel(binding.pads[ref.slot]);
            return QString::fromUtf8(label ? label : kNone);
        }
        // The dash stands for an empty slot here as it does for pads, where padButtonLabel()
        // returns null for 0.
        return binding.keys[ref.slot] != kNoKey ? nameOfKey(binding.keys[ref.slot]) : QString::fromUtf8(kNone);
    }

    QString codeName(const Conflict& conflict) const {
        if (conflict.pad) return QString::fromUtf8(padButtonLabel(conflict.code));
        // Conflict holds both kinds of code in 16 bits; one from the key slots came from a
        // uint8_t, so nothing is lost.
        return nameOfKey(uint8_t(conflict.code));
    }

    // Redraws everything from edited_ and capturing_, so whoever changes either must call this
    // afterwards. It needs the widgets the constructor makes.
    void refresh() {
        for (const Row& row : kRows)
            for (bool pad : {false, true})
                for (int slot = 0; slot < kBindingSlots; ++slot) {
                    QPushButton* button = buttons_[row.input][pad][slot];
                    button->setText(slotText({row.input, pad, slot}));
                    const bool clash = inConflict(edited_, row.input, pad, slot);
                    button->setStyleSheet(clash ? QStringLiteral("background-color: #ffb0b0") : QString());
                }
        QStringList lines;
        // The three names go into one arg() call, which fills the places in a single pass, so a
        // '%' in a key's name is not taken for a place to fill.
        for (const Conflict& conflict : conflictsOf(edited_))
            lines << QStringLiteral("%1 is bound to both %2 and %3: change one of them.")
                         .arg(codeName(conflict), QString::fromUtf8(inputLabel(conflict.first)),
                              QString::fromUtf8(inputLabel(conflict.second)));
        conflicts_->setText(lines.join('\n'));
        conflicts_->setVisible(!lines.isEmpty());
        ok_->setEnabled(lines.isEmpty());
        refreshReadout();
        refreshPad();
    }

    void refreshReadout() {
        // Uses the same mapping as the board's input, so the stick's rule of one way per axis
        // shows here too. While the joystick is not chosen the pad counts as 0, though its buttons
        // can still be bound.
        const PortValues ports = portValuesOf(edited_, held_, padChosen_ ? padHeld_ : 0);
        // Each port is written as at least two hex digits, so 5 appears as 05.
        readout_->setText(QStringLiteral("The board reads: %1 (F801 %2, F803 %3, F805 %4)")
                              .arg(heldInputs(ports))
                              .arg(ports.f801, 2, 16, QLatin1Char('0'))
                              .arg(ports.f803, 2, 16, QLatin1Char('0'))
                              .arg(ports.f805, 2, 16, QLatin1Char('0')));
    }

    void refreshPad() {
        const std::string name = platform::gamepadName();
        QString text;
        if (!name.empty())
            text = QStringLiteral("Pad: %1").arg(QString::fromStdString(name));
        else
            text = QStringLiteral("No pad connected.");
        // With the joystick chosen and a pad connected, neither note is added.
        if (padChosen_ && name.empty())
            text += QStringLiteral(" Controller > Joystick is chosen: connect a pad for its buttons to count.");
        else if (!padChosen_)
            text += QStringLiteral(" The pad's buttons count once Controller > Joystick is chosen.");
        // As this runs at every poll, the label is touched only when its words change.
        if (pad_->text() != text) pad_->setText(text);
    }

    // edited_ is the working copy that every control changes; defaults_ is only read, by the reset
    // button.
    Bindings edited_, defaults_;
    bool padChosen_ = false;
    std::function<void(const Bindings&)> taken_;
    // The slot waiting for a key or button; empty when no capture is under way.
    std::optional<SlotRef> capturing_;
    // Keys seen going down in this dialog and not yet released. Cleared when the dialog loses
    // activation or closes, as later releases would not be seen.
    key_info held_{};
    // Pad bits as of the last poll, both for the readout and for telling new presses from held
    // buttons.
    uint16_t padHeld_ = 0;
    // Indexed by input, pad and slot. The buttons belong to the dialog as its child widgets and
    // are not deleted here.
    QPushButton* buttons_[kBoardInputs][2][kBindingSlots] = {};
    QLabel *hint_ = nullptr, *conflicts_ = nullptr, *pad_ = nullptr, *readout_ = nullptr;
    QPushButton* ok_ = nullptr;
    QTimer padTimer_;
};

class QtInputDialog final : public InputDialog {
public:
    // The QPointer turns null if the parent window has already destroyed the dialog, and deleting
    // null does nothing.
    ~QtInputDialog() override { delete dialog_.data(); }

    void open(const InputDialogRequest& request) override {
        // Closing only hides the dialog, so it is built again only if its parent took it along.
        if (!dialog_) dialog_ = new BindingDialog(platform::qt::alertOwner());
        dialog_->start(request);
    }

private:
    // A plain pointer would dangle, as the parent window may delete the dialog first.
    QPointer<BindingDialog> dialog_;
};

}  // namespace

// Input kInputButtonA with pad true and slot 1 gives "button_a-pad-1". The tests find the buttons
// by this form, so changing it means changing them.
std::string bindingButtonName(int input, bool pad, int slot) {
    return std::string(inputSettingName(input)) + (pad ? "-pad-" : "-key-") + std::to_string(slot);
}

// No widget is created here; that waits for the first open().
std::unique_ptr<InputDialog> makeQtInputDialog() { return std::make_unique<QtInputDialog>(); }

}  // namespace quelvan

// The platform layer's window system on Qt 6 Widgets. The Qt GUI thread is
// both the application's and every window's thread: posted messages become
// queued calls on it, dispatched with the looper locked. A window is a plain
// top-level widget holding a QMenuBar that mirrors the BMenu tree and one
// widget per view, which paints the view's content (the last bitmap drawn).
// Draws from other threads post at most one repaint at a time, so a thread
// drawing faster than the screen refreshes never floods the event queue.
//
// Keys are tracked by position: the native scan code (the X11 key code,
// evdev code + 8) of each press and release in a window goes to
// set_key_state under its raw code; a window losing focus releases them all.
// Alt goes down tentatively, and a shortcut it turns into (a menu's letter,
// Alt-Q) takes it back (host/keyboard.h).
// F11 and Esc are the window's own (full screen) and never reach the board;
// nor do the play-control keys (toolkit/window_keys.h), which go to the
// window as messages instead, and no further: Tab does not move the focus.
// The game controller counts only while a window has focus, as the keys do.
//
// A view set to integer scaling shows its picture at the largest whole
// multiple that fits, counted in device pixels so that it stays crisp at any
// device pixel ratio, each pixel a uniform block, centred on black.
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QRegion>
#include <QScreen>
#include <QShortcut>
#include <QStyleOption>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "host/gamepad.h"
#include "host/keyboard.h"
#include "qt/overlay_qt.h"
#include "qt/qt_windows.h"
#include "toolkit/application.h"
#include "toolkit/backend.h"
#include "toolkit/menu.h"
#include "toolkit/message.h"
#include "toolkit/raw_keys.h"
#include "toolkit/storage.h"
#include "toolkit/view.h"
#include "toolkit/window.h"
#include "toolkit/window_keys.h"

namespace {

// The window's menu bar row sits where the menu bar's own height puts it;
// views placed below this line move down by what the native bar is taller.
constexpr int kModelMenuBarBottom = 18;
constexpr int kMenuBarItemPadding = 10;
// Below two pictures' width the four menus need a smaller font to fit.
constexpr double kNarrowMenuBarFontScale = 0.9;
// A fit within this of a whole multiple is that multiple: no scaling down.
constexpr double kWholeScaleSlack = 1e-6;
constexpr int kNarrowWindowWidth = 2 * 224 + 1;
constexpr uint32_t kEvdevLeftAlt = 56;
constexpr uint32_t kEvdevRightAlt = 100;
// Menus whose items show save-state thumbnails: a quarter of the picture.
constexpr const char* kThumbnailMenu = "quelvanThumbnails";
constexpr int kThumbnailSize = 64;
constexpr int kThumbnailRowMargin = 4;
constexpr const char* kLabelProperty = "quelvanLabel";

// The window whose menu bar the alerts block, and a close request that came
// while one was open.
QWidget* mainWindow = nullptr;
int alertsOpen = 0;
bool closeWhileAlert = false;

uint32_t evdevCode(const QKeyEvent* key) { return evdev_for_x11_keycode(key->nativeScanCode()); }

// Alt: the board's from the frame it goes down, until the letter after it
// opens a menu or a shortcut takes it (host/keyboard.h, tentative keys).
bool altKey(uint32_t code) { return code == kEvdevLeftAlt || code == kEvdevRightAlt; }

// RGB555 to RGB32, each 5-bit level spread over 8 bits as the pictures the
// runner saves are.
uint32_t rgb32(uint16_t pixel) {
    const auto level8 = [](unsigned level5) { return (level5 << 3) | (level5 >> 2); };
    return 0xFF000000u | level8((pixel >> 10) & 0x1F) << 16 | level8((pixel >> 5) & 0x1F) << 8 | level8(pixel & 0x1F);
}

// rgb32 of every 15-bit pixel (bit 15 is unused), worked out once: a look-up
// a pixel is what showing a frame costs.
constexpr uint16_t kRgb555Mask = 0x7FFF;
using Rgb32Table = std::array<uint32_t, kRgb555Mask + 1>;

const Rgb32Table& rgb32Table() {
    static const Rgb32Table table = [] {
        Rgb32Table built;
        for (size_t pixel = 0; pixel < built.size(); ++pixel) built[pixel] = rgb32(uint16_t(pixel));
        return built;
    }();
    return table;
}

// Alt is a board key: it must not open the menu bar.
class QuelvanStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == QStyle::SH_MenuBar_AltKeyNavigation) return 0;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
    // Four menus must fit a 225-pixel window without an overflow arrow.
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_MenuBarHMargin || metric == PM_MenuBarItemSpacing) return 0;
        if (metric == PM_SmallIconSize && widget && widget->property(kThumbnailMenu).toBool()) return kThumbnailSize;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
        if (type == CT_MenuBarItem) result.setWidth(size.width() + kMenuBarItemPadding);
        // A thumbnail's row is as tall as the thumbnail, so that it keeps its shape.
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (type == CT_MenuItem && item && !item->icon.isNull() && widget && widget->property(kThumbnailMenu).toBool())
            result.setHeight(std::max(result.height(), kThumbnailSize + kThumbnailRowMargin));
        return result;
    }
};

void addRef(BMessage& message, const QString& file) {
    const QByteArray path = file.toUtf8();
    const int slash = path.lastIndexOf('/');
    const entry_ref ref(path.left(std::max(0, slash)).constData(), path.mid(slash + 1).constData());
    message.AddRef("refs", &ref);
}

void dispatch(BLooper* looper, BMessage* message) {
    std::unique_ptr<BMessage> owned(message);
    if (!looper->Lock()) return;
    looper->DispatchMessage(owned.get());
    looper->Unlock();
}

class ViewWidget : public QWidget {
public:
    ViewWidget(BView* view, QWidget* parent) : QWidget(parent), view_(view) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::NoFocus);
    }

    // Any thread, window locked: what a draw changed (in the content's
    // pixels) joins what the next repaint covers. At most one repaint
    // request is in flight; it repaints at once, being the frame's own
    // event: a repaint left for later would wake the thread again.
    // Where the scaled picture lies, in the widget's units: what the
    // messages over the picture keep to (in full screen the widget is the
    // whole screen, the picture only its middle).
    QRect pictureArea() const {
        if (!integerScaled()) return rect();
        const Placement place = placement(shownWidth(), shownHeight());
        const auto units = [&](int device) { return int(device / place.ratio); };
        return QRect(units(place.left), units(place.top), units(place.width * place.scale),
                     units(place.height * place.scale));
    }

    void drawn(const std::vector<BRect>& changed) {
        {
            std::lock_guard lock(changedMutex_);
            for (const BRect& rect : changed)
                changed_ += QRect(QPoint(int(rect.left), int(rect.top)), QPoint(int(rect.right), int(rect.bottom)));
        }
        if (repaintPending_.exchange(true)) return;
        QMetaObject::invokeMethod(
            this,
            [this] {
                repaintPending_.store(false);
                QRegion changed;
                {
                    std::lock_guard lock(changedMutex_);
                    changed = std::exchange(changed_, QRegion());
                }
                repaint(onWidget(changed));
            },
            Qt::QueuedConnection);
    }

protected:
    // Only the surround is filled with the view's colour: filling all of it
    // under the picture would write every pixel twice. Only what the event
    // asks for is painted.
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        QRect covered;
        view_->ReadContent([&](const BView::Content& content) {
            if (content.width == 0 || content.space != B_RGB15) return;
            if (!integerScaled()) {
                const QImage image(content.bits.data(), content.width, content.height, content.bytesPerRow,
                                   QImage::Format_RGB555);
                painter.drawImage(0, 0, image);
                covered = image.rect();
                return;
            }
            covered = drawScaled(painter, view_->Turned() ? turnedCopy(content) : content, event->region());
        });
        const rgb_color color = view_->ViewColor();
        for (const QRect& band : event->region().subtracted(covered))
            painter.fillRect(band, QColor(color.red, color.green, color.blue));
    }

private:
    // Where the picture goes in the widget, in device pixels: the part of
    // the content shown (at most the view's scaled size), the scale, and
    // the top left corner of the scaled picture.
    struct Placement {
        int width = 0, height = 0;
        int scale = 1;
        int left = 0, top = 0;
        qreal ratio = 1;
    };

    bool integerScaled() const { return view_->ScaledWidth() > 0 && view_->ScaledHeight() > 0; }

    // The picture's size as shown: turned, its width is the view's height.
    int shownWidth() const { return view_->Turned() ? view_->ScaledHeight() : view_->ScaledWidth(); }
    int shownHeight() const { return view_->Turned() ? view_->ScaledWidth() : view_->ScaledHeight(); }

    // The shown part of the content a quarter turn counter-clockwise: its
    // top row becomes the left column, read from the bottom up.
    const BView::Content& turnedCopy(const BView::Content& content) {
        const int width = std::min(view_->ScaledWidth(), content.width);
        const int height = std::min(view_->ScaledHeight(), content.height);
        turned_.width = height;
        turned_.height = width;
        turned_.bytesPerRow = height * int(sizeof(uint16_t));
        turned_.space = content.space;
        turned_.bits.resize(size_t(width) * size_t(turned_.bytesPerRow));
        auto* to = reinterpret_cast<uint16_t*>(turned_.bits.data());
        for (int y = 0; y < height; ++y) {
            const auto* row = reinterpret_cast<const uint16_t*>(content.bits.data() + size_t(y) * content.bytesPerRow);
            for (int x = 0; x < width; ++x) to[size_t(width - 1 - x) * size_t(height) + size_t(y)] = row[x];
        }
        return turned_;
    }

    // Whole device pixels: the scale and the offset never fall between two.
    Placement placement(int contentWidth, int contentHeight) const {
        Placement place;
        place.width = std::min(shownWidth(), contentWidth);
        place.height = std::min(shownHeight(), contentHeight);
        place.ratio = devicePixelRatioF();
        const int deviceWidth = int(width() * place.ratio);
        const int deviceHeight = int(height() * place.ratio);
        place.scale = std::max(1, std::min(deviceWidth / place.width, deviceHeight / place.height));
        place.left = (deviceWidth - place.width * place.scale) / 2;
        place.top = (deviceHeight - place.height * place.scale) / 2;
        return place;
    }

    // A rectangle in the widget's units as device pixels from the scaled
    // picture's top left, rounded out and kept to the picture.
    static QRect devicePart(const QRect& part, const Placement& place) {
        const auto down = [&](int units) { return int(std::floor(units * place.ratio)); };
        const auto up = [&](int units) { return int(std::ceil(units * place.ratio)); };
        const QRect device(QPoint(down(part.left()), down(part.top())),
                           QPoint(up(part.right() + 1) - 1, up(part.bottom() + 1) - 1));
        return device.translated(-place.left, -place.top) &
               QRect(0, 0, place.width * place.scale, place.height * place.scale);
    }

    // Content pixels changed, as the widget's units they are painted in.
    QRegion onWidget(const QRegion& changed) const {
        if (!integerScaled()) return changed;
        // Turned, a change anywhere is repainted whole: rare enough (a
        // monitor on its side) not to map each rectangle through the turn.
        if (view_->Turned() || view_->SharpFit()) return QRegion(rect());
        int contentWidth = 0, contentHeight = 0;
        view_->ReadContent([&](const BView::Content& content) {
            contentWidth = content.width;
            contentHeight = content.height;
        });
        if (contentWidth == 0) return changed;
        const Placement place = placement(contentWidth, contentHeight);
        const QRect shown(0, 0, place.width, place.height);
        QRegion mapped;
        for (const QRect& rect : changed) {
            const QRect part = rect & shown;
            if (part.isEmpty()) continue;
            const int left = place.left + part.left() * place.scale, top = place.top + part.top() * place.scale;
            const int right = left + part.width() * place.scale, bottom = top + part.height() * place.scale;
            mapped += QRect(QPoint(int(std::floor(left / place.ratio)), int(std::floor(top / place.ratio))),
                            QPoint(int(std::ceil(right / place.ratio)) - 1, int(std::ceil(bottom / place.ratio)) - 1));
        }
        return mapped;
    }

    // One row of emulated pixels, each `scale` RGB32 pixels wide. The scales
    // a window takes are known at compile time, so that the widening is
    // unrolled; any other takes the general loop.
    template <int kScale>
    static void widenRow(const uint16_t* source, int width, uint32_t* row) {
        const Rgb32Table& table = rgb32Table();
        for (int x = 0; x < width; ++x) {
            const uint32_t colour = table[source[x] & kRgb555Mask];
            for (int i = 0; i < kScale; ++i) row[x * kScale + i] = colour;
        }
    }
    static void widenRow(const uint16_t* source, int width, int scale, uint32_t* row) {
        switch (scale) {
        case 1:
            return widenRow<1>(source, width, row);
        case 2:
            return widenRow<2>(source, width, row);
        case 3:
            return widenRow<3>(source, width, row);
        case 4:
            return widenRow<4>(source, width, row);
        case 5:
            return widenRow<5>(source, width, row);
        case 6:
            return widenRow<6>(source, width, row);
        case 7:
            return widenRow<7>(source, width, row);
        case 8:
            return widenRow<8>(source, width, row);
        default:
            for (int x = 0; x < width; ++x) std::fill_n(row + x * scale, scale, rgb32Table()[source[x] & kRgb555Mask]);
        }
    }

    // The device pixels of `part` (from the scaled picture's top left) of
    // the content scaled `scale` times, each emulated pixel a block of
    // RGB32 pixels, written at `origin` (the scaled picture's top left in
    // the target): each emulated row it crosses is widened once, then
    // copied into the rows it covers.
    void scaleInto(const BView::Content& content, int scale, const QRect& part, uchar* origin, qsizetype stride) {
        if (part.isEmpty()) return;
        const int firstColumn = part.left() / scale;
        const int columns = part.right() / scale - firstColumn + 1;
        widened_.resize(size_t(columns) * size_t(scale));
        const uint32_t* from = widened_.data() + (part.left() - firstColumn * scale);
        const size_t rowBytes = size_t(part.width()) * sizeof(uint32_t);
        for (int y = part.top(); y <= part.bottom();) {
            const int sourceRow = y / scale;
            const int end = std::min(part.bottom() + 1, (sourceRow + 1) * scale);
            const auto* source =
                reinterpret_cast<const uint16_t*>(content.bits.data() + size_t(sourceRow) * content.bytesPerRow);
            widenRow(source + firstColumn, columns, scale, widened_.data());
            for (; y < end; ++y)
                std::memcpy(origin + qsizetype(y) * stride + part.left() * qsizetype(sizeof(uint32_t)), from, rowBytes);
        }
    }

    // The image the raster engine paints into (the window's backing store)
    // when it is RGB32 and reached by a plain offset: the scaled picture is
    // then written there once, instead of into a buffer of ours and copied.
    // Anything else (a HiDPI scale, another engine) takes the buffer.
    static QImage* directTarget(QPainter& painter, QPoint& offset) {
        QPaintEngine* engine = painter.paintEngine();
        QPaintDevice* device = engine && engine->type() == QPaintEngine::Raster ? engine->paintDevice() : nullptr;
        if (!device || device->devType() != QInternal::Image) return nullptr;
        auto* image = static_cast<QImage*>(device);
        const QImage::Format format = image->format();
        if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied) return nullptr;
        const QTransform transform = painter.deviceTransform();
        if (transform.type() > QTransform::TxTranslate) return nullptr;
        offset = QPoint(int(transform.dx()), int(transform.dy()));
        return image;
    }

    // The part of the picture within `region` (in the widget's units); the
    // area the picture covers, in the widget's units.
    QRect drawScaled(QPainter& painter, const BView::Content& content, const QRegion& region) {
        if (view_->SharpFit()) return drawFitted(painter, content);
        const Placement place = placement(content.width, content.height);
        const QSize size(place.width * place.scale, place.height * place.scale);
        QPoint offset;
        QImage* target = directTarget(painter, offset);
        const QRect area(offset + QPoint(place.left, place.top), size);
        if (target && target->rect().contains(area)) {
            // The engine's own memory: constScanLine, so that nothing detaches.
            auto* origin = const_cast<uchar*>(target->constScanLine(area.top())) + area.left() * sizeof(uint32_t);
            for (const QRect& part : region)
                scaleInto(content, place.scale, devicePart(part, place), origin, target->bytesPerLine());
        } else {
            // A new buffer holds nothing yet: all of it is scaled.
            const bool fresh = scaled_.size() != size;
            if (fresh) scaled_ = QImage(size, QImage::Format_RGB32);
            for (const QRect& part : fresh ? QRegion(rect()) : region)
                scaleInto(content, place.scale, devicePart(part, place), scaled_.bits(), scaled_.bytesPerLine());
            scaled_.setDevicePixelRatio(place.ratio);
            painter.drawImage(QPointF(place.left / place.ratio, place.top / place.ratio), scaled_);
        }
        // Whole units inside the picture, so that no fill falls on it.
        const int first = int(std::ceil(place.left / place.ratio)), firstRow = int(std::ceil(place.top / place.ratio));
        return QRect(QPoint(first, firstRow), QPoint(int((place.left + size.width()) / place.ratio) - 1,
                                                     int((place.top + size.height()) / place.ratio) - 1));
    }

    // Sharp bilinear: the picture scaled up to the next whole multiple of
    // the size that fits (nearest neighbour, crisp), then smoothly down to
    // it, so that only the blocks' edges blend. Painted whole.
    QRect drawFitted(QPainter& painter, const BView::Content& content) {
        const int width = std::min(shownWidth(), content.width), height = std::min(shownHeight(), content.height);
        const qreal ratio = devicePixelRatioF();
        const qreal factor = std::min(width * ratio > 0 ? this->width() * ratio / width : 1.0,
                                      height * ratio > 0 ? this->height() * ratio / height : 1.0);
        const int scale = std::max(1, int(std::ceil(factor - kWholeScaleSlack)));
        const QSize size(width * scale, height * scale);
        if (scaled_.size() != size) scaled_ = QImage(size, QImage::Format_RGB32);
        scaleInto(content, scale, QRect(QPoint(0, 0), size), scaled_.bits(), scaled_.bytesPerLine());
        // Whole device pixels, as for whole multiples.
        const int deviceWidth = int(std::lround(width * factor)), deviceHeight = int(std::lround(height * factor));
        const int left = (int(this->width() * ratio) - deviceWidth) / 2;
        const int top = (int(this->height() * ratio) - deviceHeight) / 2;
        const QRectF target(left / ratio, top / ratio, deviceWidth / ratio, deviceHeight / ratio);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, scaled_);
        // Whole units inside the picture, so that no fill falls on it.
        return QRect(QPoint(int(std::ceil(target.left())), int(std::ceil(target.top()))),
                     QPoint(int(std::floor(target.right())) - 1, int(std::floor(target.bottom())) - 1));
    }

    BView* view_;
    std::atomic<bool> repaintPending_{false};
    std::mutex changedMutex_;
    QRegion changed_;                // guarded by changedMutex_: drawn since the last repaint request ran
    std::vector<uint32_t> widened_;  // one emulated row widened, kept to be reused
    QImage scaled_;
    BView::Content turned_;  // the content turned, kept to be reused
};

class WindowWidget : public QWidget {
public:
    explicit WindowWidget(BWindow* window)
        : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                               Qt::WindowMinimizeButtonHint),
          window_(window) {
        setWindowTitle(QString::fromUtf8(window->Title()));
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_DeleteOnClose, false);
        setAcceptDrops(true);
        overlay_ = new platform::qt::PictureOverlay(this);

        // Every window has the quit shortcut.
        new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Q), this, [this] { window_->PostMessage(B_QUIT_REQUESTED); });
        QObject::connect(&pulse_, &QTimer::timeout, this, [this] { dispatch(window_, new BMessage(B_PULSE)); });
    }

    BWindow* window() const { return window_; }

    // B_PULSE at the window's rate, dispatched here on the window's thread.
    void applyPulseRate() {
        const bigtime_t rate = window_->PulseRate();
        if (rate <= 0) {
            pulse_.stop();
            return;
        }
        pulse_.start(int(std::max<bigtime_t>(1, rate / 1000)));
    }

    // What the window system says of the window's exposure: hidden while
    // minimised or unmapped (and wherever Qt reports it wholly obscured).
    void reportExposure() {
        const QWindow* handle = windowHandle();
        const bool exposed = handle && handle->isExposed() && !isMinimized();
        if (!window_->Lock()) return;
        window_->exposureReported(exposed);
        window_->Unlock();
    }

    // The widget follows the window's frame; in full screen the views take
    // the whole screen and the menu bar hides.
    void layOut() {
        if (window_->KeyMenuBar() && !menuBar_) buildMenuBar();
        const bool full = window_->IsFullScreen();
        const BRect frame = window_->Frame();
        const int width = frame.IntegerWidth() + 1;
        if (menuBar_) {
            setMenuFont(width < kNarrowWindowWidth);
            menuBar_->setVisible(!full);
        }
        // Measured whether the bar shows or not: the window's frame is
        // converted with it, and a resize that comes in while full screen
        // is left must not be taken as the window grown by the bar.
        const int barHeight = menuBar_ ? menuBar_->sizeHint().height() : 0;
        shift_ = std::max(0, barHeight - kModelMenuBarBottom);
        if (menuBar_) menuBar_->setGeometry(0, 0, width, full ? 0 : barHeight);
        placeViews();
        if (full) return;
        const QSize size(width, frame.IntegerHeight() + 1 + shift_);
        if (window_->Flags() & B_NOT_RESIZABLE) {
            setFixedSize(size);
        } else {
            setMinimumSize(kModelMinimumWidth, kModelMinimumHeight + shift_);
            if (this->size() != size) resize(size);
        }
    }

    void buildMenuBar() {
        delete menuBar_;
        menuBar_ = new QMenuBar(this);
        menuBar_->setNativeMenuBar(false);
        normalFont_ = menuBar_->font();
        narrowFont_ = -1;
        mirror(window_->KeyMenuBar(), menuBar_);
        menuBar_->show();
    }

    // The geometry is set as well as the state: without a window manager
    // (or with one that ignores the state) the state alone changes nothing.
    void applyFullScreen() {
        if (window_->IsFullScreen()) {
            normalGeometry_ = geometry();
            showFullScreen();
            if (const QScreen* shown = screen()) setGeometry(shown->geometry());
        } else {
            showNormal();
            if (normalGeometry_.isValid()) setGeometry(normalGeometry_);
        }
        layOut();
    }

    // Call with the window locked.
    void overlayChanged() { overlay_->update(*window_); }

    static void sync(QAction* action, BMenuItem* item) {
        syncIcon(action, item);
        // A label changed is shown anew with its mnemonic among its menu's.
        const QString label = QString::fromUtf8(item->Label());
        if (!item->Submenu() && action->property(kLabelProperty).toString() != label) {
            if (action->property(kLabelProperty).isValid()) action->setText(shownLabel(item));
            action->setProperty(kLabelProperty, label);
        }
        action->setCheckable(item->IsMarked());
        action->setChecked(item->IsMarked());
        action->setEnabled(item->IsEnabled());
    }

protected:
    // What no view covers shows as the picture's surround.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::black); }

    // The native window exists once shown: its expose events say whether it
    // can be seen.
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        if (QWindow* handle = windowHandle(); handle && !watchingExposure_) {
            handle->installEventFilter(this);
            watchingExposure_ = true;
        }
        reportExposure();
    }

    void hideEvent(QHideEvent* event) override {
        QWidget::hideEvent(event);
        reportExposure();
    }

    void changeEvent(QEvent* event) override {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::WindowStateChange) reportExposure();
    }

    bool eventFilter(QObject* target, QEvent* event) override {
        if (event->type() == QEvent::Expose && target == windowHandle()) reportExposure();
        return QWidget::eventFilter(target, event);
    }

    void closeEvent(QCloseEvent* event) override {
        // The window decides in QuitRequested; it hides itself if it agrees.
        // Asked while an alert is open, it is asked once the alert closes.
        event->ignore();
        if (alertsOpen > 0)
            closeWhileAlert = true;
        else
            window_->PostMessage(B_QUIT_REQUESTED);
    }

    // Files dropped on the window reach it as the toolkit's drop message,
    // one ref each; only local files and folders are taken.
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (!localPaths(event->mimeData()).isEmpty()) event->acceptProposedAction();
    }

    void dropEvent(QDropEvent* event) override {
        const QStringList paths = localPaths(event->mimeData());
        if (paths.isEmpty()) return;
        BMessage message(B_SIMPLE_DATA);
        for (const QString& path : paths) addRef(message, path);
        window_->PostMessage(&message);
        event->acceptProposedAction();
    }

    void keyPressEvent(QKeyEvent* event) override {
        const uint32_t code = evdevCode(event);
        if (code == kEvdevF11 && !event->isAutoRepeat())
            setFullScreen(!window_->IsFullScreen());
        else if (code == kEvdevEscape)
            setFullScreen(false);
        else
            QWidget::keyPressEvent(event);
    }

    // A resize by the user (or the window manager) is the model's new frame.
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (window_->IsFullScreen() || isFullScreen()) {
            placeViews();
            return;
        }
        if (!window_->Lock()) return;
        window_->resizedByUser(float(width() - 1), float(height() - 1 - shift_));
        window_->Unlock();
    }

private:
    // Scale 1: the bar's row and the picture.
    static constexpr int kModelMinimumWidth = 224;
    static constexpr int kModelMinimumHeight = kModelMenuBarBottom + 256;

    void setFullScreen(bool on) {
        if (!window_->Lock()) return;
        window_->SetFullScreen(on);
        window_->Unlock();
    }

    void setMenuFont(bool narrow) {
        if (narrowFont_ == int(narrow)) return;
        narrowFont_ = int(narrow);
        QFont font = normalFont_;
        if (narrow) font.setPointSizeF(font.pointSizeF() * kNarrowMenuBarFontScale);
        menuBar_->setFont(font);
    }

    void placeViews() {
        const bool full = window_->IsFullScreen();
        for (int32_t i = 0; i < window_->CountChildren(); ++i) {
            BView* view = window_->ChildAt(i);
            auto* widget = static_cast<ViewWidget*>(view->backendData);
            if (!widget) {
                widget = new ViewWidget(view, this);
                view->backendData = widget;
                widget->show();
            }
            const BRect f = view->Frame();
            if (full)
                widget->setGeometry(rect());
            else
                widget->setGeometry(int(f.left), int(f.top) + (f.top >= kModelMenuBarBottom ? shift_ : 0),
                                    f.IntegerWidth() + 1, f.IntegerHeight() + 1);
            widget->update();
            if (i == 0) overlay_->place(widget->pictureArea().translated(widget->pos()));
        }
    }

    // A menu holding a picture shows it at thumbnail size (style's metric).
    static void syncIcon(QAction* action, BMenuItem* item) {
        const std::vector<uint8_t>& png = item->Icon();
        QPixmap pixmap;
        if (!png.empty()) pixmap.loadFromData(png.data(), uint(png.size()), "PNG");
        if (!pixmap.isNull())
            for (QObject* holder : action->associatedObjects())
                if (auto* menu = qobject_cast<QMenu*>(holder)) menu->setProperty(kThumbnailMenu, true);
        action->setIcon(pixmap.isNull() ? QIcon() : QIcon(pixmap));
    }

    static QStringList localPaths(const QMimeData* data) {
        QStringList paths;
        if (!data || !data->hasUrls()) return paths;
        for (const QUrl& url : data->urls())
            if (url.isLocalFile()) paths << url.toLocalFile();
        return paths;
    }

    // The label as Qt shows it with its mnemonic (menuMnemonics): an '&'
    // before the key where the label holds it, else the key and a space
    // before the label; an '&' of the label itself stays a plain '&'.
    static QString withMnemonic(const char* label, const Mnemonic& mnemonic) {
        std::string shown;
        if (mnemonic.key != 0 && mnemonic.at < 0) shown = std::string("&") + mnemonic.key + ' ';
        const std::string text(label ? label : "");
        for (size_t i = 0; i < text.size(); ++i) {
            if (int(i) == mnemonic.at) shown += '&';
            shown += text[i];
            if (text[i] == '&') shown += '&';
        }
        return QString::fromUtf8(shown);
    }

    // The item's label with its mnemonic among those of its menu.
    static QString shownLabel(const BMenuItem* item) {
        const BMenu* menu = item->Menu();
        if (!menu) return withMnemonic(item->Label(), {});
        const std::vector<Mnemonic> mnemonics = menuMnemonics(*menu);
        for (int32_t i = 0; i < menu->CountItems(); ++i)
            if (menu->ItemAt(i) == item) return withMnemonic(item->Label(), mnemonics[size_t(i)]);
        return withMnemonic(item->Label(), {});
    }

    // Before one of the bar's menus opens, the window may bring its items
    // up to date (a state slot's file put there by hand).
    void tellMenusBeginning(QMenu* menu) {
        QObject::connect(menu, &QMenu::aboutToShow, menu, [this] {
            if (!window_->Lock()) return;
            window_->MenusBeginning();
            window_->Unlock();
        });
    }

    template <class QtMenu>
    void mirror(BMenu* menu, QtMenu* target) {
        const std::vector<Mnemonic> mnemonics = menuMnemonics(*menu);
        for (int32_t i = 0; i < menu->CountItems(); ++i) {
            BMenuItem* item = menu->ItemAt(i);
            if (item->IsSeparator()) {
                target->addSeparator();
                continue;
            }
            const QString label = withMnemonic(item->Label(), mnemonics[size_t(i)]);
            QAction* action;
            if (BMenu* submenu = item->Submenu()) {
                QMenu* qmenu = target->addMenu(label);
                if constexpr (std::is_same_v<QtMenu, QMenuBar>) tellMenusBeginning(qmenu);
                mirror(submenu, qmenu);
                action = qmenu->menuAction();
            } else {
                action = target->addAction(label);
                QObject::connect(action, &QAction::triggered, action, [this, action, item] {
                    sync(action, item);  // marks change only through the command handlers
                    if (item->Message()) window_->PostMessage(item->Message());
                });
            }
            item->backendData = action;
            sync(action, item);
        }
    }

    BWindow* window_;
    QMenuBar* menuBar_ = nullptr;
    QFont normalFont_;
    int narrowFont_ = -1;   // the font the bar has: -1 none yet, 0 normal, 1 narrow
    int shift_ = 0;         // how much taller the native menu bar is than the model's
    QRect normalGeometry_;  // where the window was before full screen
    platform::qt::PictureOverlay* overlay_ = nullptr;
    QTimer pulse_;
    bool watchingExposure_ = false;
};

class KeyTracker : public QObject {
public:
    // A window going away has no keys down any more.
    void forget(BWindow* window) {
        for (BWindow*& heldIn : heldIn_)
            if (heldIn == window) heldIn = nullptr;
    }

protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->nativeScanCode() < kX11KeycodeOffset) break;
            const uint32_t code = evdevCode(key);
            if (const WindowKey windowKey = windowKeyForEvdev(code); windowKey != kWindowKeys)
                return windowKeyEvent(target, key, windowKey);
            if (key->isAutoRepeat() || isFullScreenKey(code)) break;
            const uint8_t raw = raw_key_for_evdev(code);
            if (raw == 0) break;
            const bool press = event->type() == QEvent::KeyPress;
            // Presses count only in a window; releases wherever they land
            // (an open menu takes the keyboard), so no key stays down.
            if (press && !inWindow(target)) break;
            if (press && altKey(code))
                quelvan::pressKeyTentatively(raw);
            else
                set_key_state(raw, press);
            break;
        }
        case QEvent::Shortcut:
            // Alt and a menu's letter, or a shortcut such as Alt-Q: the Alt
            // held was the window's, and the board never had it.
            quelvan::takeBackTentativeKeys();
            break;
        case QEvent::WindowActivate:
            if (auto* widget = dynamic_cast<WindowWidget*>(target)) {
                platform::setGamepadFocus(true);
                activated(widget->window(), true);
            }
            break;
        case QEvent::WindowDeactivate:
            if (auto* widget = dynamic_cast<WindowWidget*>(target)) {
                release_all_keys();
                releaseWindowKeys(widget->window());
                platform::setGamepadFocus(false);
                activated(widget->window(), false);
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    static BWindow* windowOf(QObject* target) {
        auto* widget = qobject_cast<QWidget*>(target);
        auto* window = widget ? dynamic_cast<WindowWidget*>(widget->window()) : nullptr;
        return window ? window->window() : nullptr;
    }
    static bool inWindow(QObject* target) { return windowOf(target) != nullptr; }

    static void activated(BWindow* window, bool active) {
        if (!window->Lock()) return;
        window->WindowActivated(active);
        window->Unlock();
    }

    // A press in a window tells that window, once however long the key is
    // held; the release tells the same window wherever it lands. Outside
    // the windows (a dialog) the keys are the dialog's.
    bool windowKeyEvent(QObject* target, QKeyEvent* key, WindowKey windowKey) {
        BWindow*& heldIn = heldIn_[windowKey];
        if (key->type() == QEvent::KeyPress) {
            BWindow* window = windowOf(target);
            if (!window) return false;
            if (!heldIn) {
                heldIn = window;
                window->PostMessage(kMsgWindowKeyDown + windowKey);
            }
            return true;
        }
        if (key->isAutoRepeat()) return heldIn != nullptr || inWindow(target);
        if (!heldIn) return inWindow(target);
        std::exchange(heldIn, nullptr)->PostMessage(kMsgWindowKeyUp + windowKey);
        return true;
    }

    void releaseWindowKeys(BWindow* window) {
        for (uint32_t key = 0; key < kWindowKeys; ++key)
            if (heldIn_[key] == window) {
                heldIn_[key] = nullptr;
                window->PostMessage(kMsgWindowKeyUp + key);
            }
    }

    BWindow* heldIn_[kWindowKeys] = {};
};

// Qt tells whether any of the program's windows has the focus: focus
// moving between them (the debugger, a dialog) leaves the program active.
void programActivated(bool active) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* shown = dynamic_cast<WindowWidget*>(widget);
        if (!shown || !shown->window()->Lock()) continue;
        shown->window()->ProgramActivated(active);
        shown->window()->Unlock();
    }
}

// Whether Qt has a display to connect to, or was told to do without one.
bool displayNamed(int argc, char** argv) {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (const char* value = std::getenv(name); value && value[0] != 0) return true;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) return true;
    return false;
}

class QtBackend final : public platform::Backend {
public:
    void applicationCreated(BApplication*) override {
        if (qApp) return;
        // Qt takes its own options from the command line and keeps pointers
        // into it for its life, so the count lives as long.
        static char name[] = "quelvan";
        static char* fallback[] = {name, nullptr};
        static int argc = platform::commandLineCount() > 0 ? platform::commandLineCount() : 1;
        static char** argv = platform::commandLineCount() > 0 ? platform::commandLineArguments() : fallback;
        if (!displayNamed(argc, argv)) {
            // Qt would abort with a page about platform plugins.
            std::fprintf(stderr,
                         "quelvan: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
                         "start it in a desktop session, or with -platform offscreen\n");
            std::exit(1);
        }
        application_ = new QApplication(argc, argv);
        QApplication::setStyle(new QuelvanStyle);
        QApplication::setQuitOnLastWindowClosed(false);
        keys_ = new KeyTracker;
        application_->installEventFilter(keys_);
        QObject::connect(application_, &QGuiApplication::applicationStateChanged, application_,
                         [](Qt::ApplicationState state) { programActivated(state == Qt::ApplicationActive); });
    }

    void applicationDeleted(BApplication*) override {
        delete keys_;
        keys_ = nullptr;
        delete application_;
        application_ = nullptr;
    }

    void runApplication(BApplication* app) override {
        if (!qApp) return;
        QMetaObject::invokeMethod(
            qApp,
            [app] {
                if (!app->Lock()) return;
                app->ReadyToRun();
                app->Unlock();
            },
            Qt::QueuedConnection);
        QApplication::exec();
    }

    void quitApplication(BApplication*) override {
        // exit, not quit: quit would ask the windows again, and they have
        // already had their say in QuitRequested.
        if (qApp)
            QMetaObject::invokeMethod(
                qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    }

    void postToApplication(BApplication* app, BMessage* message) override {
        if (!qApp) {
            delete message;
            return;
        }
        QMetaObject::invokeMethod(
            qApp, [app, message] { dispatch(app, message); }, Qt::QueuedConnection);
    }

    void windowCreated(BWindow* window) override {
        if (qApp) window->backendData = new WindowWidget(window);
    }

    void windowDeleted(BWindow* window) override {
        if (mainWindow == widgetOf(window)) mainWindow = nullptr;
        if (keys_) keys_->forget(window);
        delete widgetOf(window);
        window->backendData = nullptr;
    }

    void windowShown(BWindow* window) override {
        WindowWidget* widget = widgetOf(window);
        if (!widget) return;
        widget->layOut();
        widget->move(int(window->Frame().left), int(window->Frame().top));
        widget->show();
        // After the window is shown, so that leaving full screen goes back
        // to the window's own size and place.
        if (window->IsFullScreen()) widget->applyFullScreen();
        widget->activateWindow();
        widget->setFocus();
        mainWindow = widget;
    }

    void windowHidden(BWindow* window) override {
        if (WindowWidget* widget = widgetOf(window)) widget->hide();
        release_all_keys();
        platform::setGamepadFocus(false);
    }

    void postToWindow(BWindow* window, BMessage* message) override {
        WindowWidget* widget = widgetOf(window);
        if (!widget) {
            delete message;
            return;
        }
        // Queued on the widget: a message still pending when the window goes
        // is dropped with it.
        QMetaObject::invokeMethod(
            widget, [window, message] { dispatch(window, message); }, Qt::QueuedConnection);
    }

    void windowLayoutChanged(BWindow* window) override {
        if (WindowWidget* widget = widgetOf(window)) {
            widget->layOut();
            widget->update();  // a turn changes the picture, not always the size
        }
    }

    void windowTitleChanged(BWindow* window) override {
        if (WindowWidget* widget = widgetOf(window)) widget->setWindowTitle(QString::fromUtf8(window->Title()));
    }

    void windowOverlayChanged(BWindow* window) override {
        if (WindowWidget* widget = widgetOf(window)) widget->overlayChanged();
    }

    void windowFullScreenChanged(BWindow* window) override {
        WindowWidget* widget = widgetOf(window);
        if (widget && widget->isVisible()) widget->applyFullScreen();
    }

    void windowPulseRateChanged(BWindow* window) override {
        if (WindowWidget* widget = widgetOf(window)) widget->applyPulseRate();
    }

    BRect screenFrame() override {
        const QScreen* screen = qApp ? QGuiApplication::primaryScreen() : nullptr;
        if (!screen) return BRect(0, 0, 639, 479);
        const QRect area = screen->availableGeometry();
        return BRect(area.left(), area.top(), area.right(), area.bottom());
    }

    void viewDrawn(BView* view, const std::vector<BRect>& changed) override {
        if (auto* widget = static_cast<ViewWidget*>(view->backendData)) widget->drawn(changed);
    }

    void menuItemChanged(BMenuItem* item) override {
        if (auto* action = static_cast<QAction*>(item->backendData)) WindowWidget::sync(action, item);
    }

    void menuTreeChanged(BMenu* menu) override {
        // Laid out again: a bar made anew spans only its items until then.
        if (WindowWidget* widget = widgetOf(menu->Window())) {
            widget->buildMenuBar();
            widget->layOut();
        }
    }

    void showFilePanel(BFilePanel* panel) override {
        if (!qApp) return;
        const BMessage model = *panel->Message();
        // Qt's own dialog, the same on every desktop (and driven the same way
        // by keys); a folder's path typed or chosen is taken as well as a file.
        auto* dialog = new QFileDialog(mainWindow, QString::fromUtf8(panel->Title()),
                                       QString::fromStdString(panel->PanelDirectory()));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        const bool save = panel->Mode() == B_SAVE_PANEL;
        dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        if (!panel->NameFilters().empty()) dialog->setNameFilter(QString::fromUtf8(panel->NameFilters()));
        if (!panel->SaveText().empty()) dialog->selectFile(QString::fromStdString(panel->SaveText()));
        // A window that goes while the dialog is open gets nothing.
        QPointer<WindowWidget> target = panel->Target() ? widgetOf(panel->Target()) : nullptr;
        const bool toWindow = panel->Target() != nullptr;
        QObject::connect(dialog, &QFileDialog::filesSelected, dialog,
                         [model, target, toWindow](const QStringList& files) {
                             BMessage message(model);
                             for (const QString& file : files) addRef(message, file);
                             if (!toWindow) {
                                 if (be_app) be_app->PostMessage(&message);
                             } else if (target) {
                                 target->window()->PostMessage(&message);
                             }
                         });
        dialog->show();
        // Typing goes to the dialog at once, also without a window manager.
        dialog->raise();
        dialog->activateWindow();
    }

private:
    static WindowWidget* widgetOf(BWindow* window) {
        return window ? static_cast<WindowWidget*>(window->backendData) : nullptr;
    }

    QApplication* application_ = nullptr;
    KeyTracker* keys_ = nullptr;
};

}  // namespace

namespace platform::qt {

QWidget* alertOwner() { return mainWindow; }

void alertOpened() {
    ++alertsOpen;
    if (auto* bar = mainWindow ? mainWindow->findChild<QMenuBar*>() : nullptr) bar->setEnabled(false);
}

void alertClosed() {
    if (--alertsOpen > 0 || !mainWindow) return;
    if (auto* bar = mainWindow->findChild<QMenuBar*>()) bar->setEnabled(true);
    mainWindow->activateWindow();
    mainWindow->setFocus();
    if (closeWhileAlert) {
        closeWhileAlert = false;
        static_cast<WindowWidget*>(mainWindow)->window()->PostMessage(B_QUIT_REQUESTED);
    }
}

}  // namespace platform::qt

namespace platform {
Backend& backend() {
    static auto* backend = new QtBackend;  // outlives every static user
    return *backend;
}
}  // namespace platform

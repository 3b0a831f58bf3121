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
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QShortcut>
#include <QWidget>
#include <atomic>
#include <memory>
#include <vector>

#include "platform/application.h"
#include "platform/backend.h"
#include "platform/keyboard.h"
#include "platform/menu.h"
#include "platform/message.h"
#include "platform/raw_keys.h"
#include "platform/storage.h"
#include "platform/view.h"
#include "platform/window.h"

namespace {

// The window's menu bar row sits where the menu bar's own height puts it;
// views placed below this line move down by what the native bar is taller.
constexpr int kModelMenuBarBottom = 18;
constexpr uint32_t kX11KeycodeOffset = 8;
constexpr int kMenuBarItemPadding = 10;
constexpr double kMenuBarFontScale = 0.9;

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
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
        if (type == CT_MenuBarItem) result.setWidth(size.width() + kMenuBarItemPadding);
        return result;
    }
};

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

    // Any thread, window locked. At most one repaint request is in flight.
    void drawn() {
        if (repaintPending_.exchange(true)) return;
        QMetaObject::invokeMethod(this, [this] {
            repaintPending_.store(false);
            update();
        }, Qt::QueuedConnection);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const rgb_color color = view_->ViewColor();
        painter.fillRect(rect(), QColor(color.red, color.green, color.blue));
        view_->ReadContent([&](const BView::Content& content) {
            if (content.width == 0 || content.space != B_RGB15) return;
            const QImage image(content.bits.data(), content.width, content.height, content.bytesPerRow,
                               QImage::Format_RGB555);
            painter.drawImage(0, 0, image);
        });
    }

private:
    BView* view_;
    std::atomic<bool> repaintPending_{false};
};

class WindowWidget : public QWidget {
public:
    explicit WindowWidget(BWindow* window)
        : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint),
          window_(window) {
        setWindowTitle(QString::fromUtf8(window->Title()));
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_DeleteOnClose, false);

        // Every window has the quit shortcut.
        new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Q), this, [this] { window_->PostMessage(B_QUIT_REQUESTED); });
    }

    BWindow* window() const { return window_; }

    void layOut() {
        if (window_->KeyMenuBar() && !menuBar_) buildMenuBar();
        const int barHeight = menuBar_ ? menuBar_->sizeHint().height() : 0;
        const int shift = std::max(0, barHeight - kModelMenuBarBottom);
        const BRect frame = window_->Frame();
        const int width = frame.IntegerWidth() + 1;
        if (menuBar_) menuBar_->setGeometry(0, 0, width, barHeight);
        for (int32_t i = 0; i < window_->CountChildren(); ++i) {
            BView* view = window_->ChildAt(i);
            auto* widget = static_cast<ViewWidget*>(view->backendData);
            if (!widget) {
                widget = new ViewWidget(view, this);
                view->backendData = widget;
                widget->show();
            }
            const BRect f = view->Frame();
            widget->setGeometry(int(f.left), int(f.top) + (f.top >= kModelMenuBarBottom ? shift : 0),
                                f.IntegerWidth() + 1, f.IntegerHeight() + 1);
            widget->update();
        }
        setFixedSize(width, frame.IntegerHeight() + 1 + shift);
    }

    void buildMenuBar() {
        delete menuBar_;
        menuBar_ = new QMenuBar(this);
        menuBar_->setNativeMenuBar(false);
        QFont font = menuBar_->font();
        font.setPointSizeF(font.pointSizeF() * kMenuBarFontScale);
        menuBar_->setFont(font);
        mirror(window_->KeyMenuBar(), menuBar_);
        menuBar_->show();
    }

    static void sync(QAction* action, BMenuItem* item) {
        action->setText(QString::fromUtf8(item->Label()));
        action->setCheckable(item->IsMarked());
        action->setChecked(item->IsMarked());
        action->setEnabled(item->IsEnabled());
    }

protected:
    // What no view covers shows as the picture's surround.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::black); }

    void closeEvent(QCloseEvent* event) override {
        // The window decides in QuitRequested; it hides itself if it agrees.
        event->ignore();
        window_->PostMessage(B_QUIT_REQUESTED);
    }

private:
    template <class QtMenu>
    void mirror(BMenu* menu, QtMenu* target) {
        for (int32_t i = 0; i < menu->CountItems(); ++i) {
            BMenuItem* item = menu->ItemAt(i);
            if (item->IsSeparator()) {
                target->addSeparator();
                continue;
            }
            QAction* action;
            if (BMenu* submenu = item->Submenu()) {
                QMenu* qmenu = target->addMenu(QString::fromUtf8(item->Label()));
                mirror(submenu, qmenu);
                action = qmenu->menuAction();
            } else {
                action = target->addAction(QString::fromUtf8(item->Label()));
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
};

class KeyTracker : public QObject {
protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->isAutoRepeat() || key->nativeScanCode() < kX11KeycodeOffset) break;
            const uint8_t raw = raw_key_for_evdev(key->nativeScanCode() - kX11KeycodeOffset);
            if (raw == 0) break;
            const bool press = event->type() == QEvent::KeyPress;
            // Presses count only in a window; releases wherever they land
            // (an open menu takes the keyboard), so no key stays down.
            if (press && !inWindow(target)) break;
            set_key_state(raw, press);
            break;
        }
        case QEvent::WindowDeactivate:
            if (dynamic_cast<WindowWidget*>(target)) release_all_keys();
            break;
        default:
            break;
        }
        return false;
    }

private:
    static bool inWindow(QObject* target) {
        auto* widget = qobject_cast<QWidget*>(target);
        return widget && dynamic_cast<WindowWidget*>(widget->window());
    }
};

class QtBackend final : public platform::Backend {
public:
    void applicationCreated(BApplication*) override {
        if (qApp) return;
        static int argc = 1;
        static char name[] = "quelvan";
        static char* argv[] = {name, nullptr};
        application_ = new QApplication(argc, argv);
        QApplication::setStyle(new QuelvanStyle);
        QApplication::setQuitOnLastWindowClosed(false);
        keys_ = new KeyTracker;
        application_->installEventFilter(keys_);
    }

    void applicationDeleted(BApplication*) override {
        delete keys_;
        keys_ = nullptr;
        delete application_;
        application_ = nullptr;
    }

    void runApplication(BApplication* app) override {
        if (!qApp) return;
        QMetaObject::invokeMethod(qApp, [app] {
            if (!app->Lock()) return;
            app->ReadyToRun();
            app->Unlock();
        }, Qt::QueuedConnection);
        QApplication::exec();
    }

    void quitApplication(BApplication*) override {
        // exit, not quit: quit would ask the windows again, and they have
        // already had their say in QuitRequested.
        if (qApp) QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    }

    void postToApplication(BApplication* app, BMessage* message) override {
        if (!qApp) {
            delete message;
            return;
        }
        QMetaObject::invokeMethod(qApp, [app, message] { dispatch(app, message); }, Qt::QueuedConnection);
    }

    void windowCreated(BWindow* window) override {
        if (qApp) window->backendData = new WindowWidget(window);
    }

    void windowDeleted(BWindow* window) override {
        delete widgetOf(window);
        window->backendData = nullptr;
    }

    void windowShown(BWindow* window) override {
        WindowWidget* widget = widgetOf(window);
        if (!widget) return;
        widget->layOut();
        widget->move(int(window->Frame().left), int(window->Frame().top));
        widget->show();
        widget->activateWindow();
        widget->setFocus();
    }

    void windowHidden(BWindow* window) override {
        if (WindowWidget* widget = widgetOf(window)) widget->hide();
        release_all_keys();
    }

    void postToWindow(BWindow* window, BMessage* message) override {
        WindowWidget* widget = widgetOf(window);
        if (!widget) {
            delete message;
            return;
        }
        // Queued on the widget: a message still pending when the window goes
        // is dropped with it.
        QMetaObject::invokeMethod(widget, [window, message] { dispatch(window, message); }, Qt::QueuedConnection);
    }

    void windowLayoutChanged(BWindow* window) override {
        if (WindowWidget* widget = widgetOf(window)) widget->layOut();
    }

    void viewDrawn(BView* view) override {
        if (auto* widget = static_cast<ViewWidget*>(view->backendData)) widget->drawn();
    }

    void menuItemChanged(BMenuItem* item) override {
        if (auto* action = static_cast<QAction*>(item->backendData)) WindowWidget::sync(action, item);
    }

    void menuTreeChanged(BMenu* menu) override {
        if (WindowWidget* widget = widgetOf(menu->Window())) widget->buildMenuBar();
    }

    void showFilePanel(BFilePanel* panel) override {
        if (!qApp) return;
        const BMessage model = *panel->Message();
        auto* dialog = new QFileDialog(nullptr, QString(), QString());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setFileMode(QFileDialog::ExistingFiles);
        QObject::connect(dialog, &QFileDialog::filesSelected, dialog, [model](const QStringList& files) {
            BMessage message(model);
            for (const QString& file : files) {
                const QByteArray path = file.toUtf8();
                const int slash = path.lastIndexOf('/');
                entry_ref ref(path.left(std::max(0, slash)).constData(), path.mid(slash + 1).constData());
                message.AddRef("refs", &ref);
            }
            if (be_app) be_app->PostMessage(&message);
        });
        dialog->show();
    }

private:
    static WindowWidget* widgetOf(BWindow* window) {
        return window ? static_cast<WindowWidget*>(window->backendData) : nullptr;
    }

    QApplication* application_ = nullptr;
    KeyTracker* keys_ = nullptr;
};

}  // namespace

namespace platform {
Backend& backend() {
    static auto* backend = new QtBackend;  // outlives every static user
    return *backend;
}
}  // namespace platform

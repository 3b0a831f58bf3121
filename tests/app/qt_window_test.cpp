// The Qt window on Qt's offscreen platform, driven by Qt's own events: a
// drop of local files reaches the window as the drop message with a ref
// each, other drops are refused; an on-screen message shows over the
// picture in a widget of its own and goes again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "toolkit/application.h"
#include "toolkit/menu.h"
#include "toolkit/message.h"
#include "toolkit/storage.h"
#include "toolkit/view.h"
#include "toolkit/window.h"

namespace {

class DropTarget final : public BWindow {
public:
    DropTarget() : BWindow(BRect(0, 0, 223, 273), "drops", B_TITLED_WINDOW, 0) {}
    void MenusBeginning() override { ++menusBeginning; }
    int menusBeginning = 0;
    void MessageReceived(BMessage* message) override {
        if (message->what != B_SIMPLE_DATA) return BWindow::MessageReceived(message);
        entry_ref ref;
        for (int32_t i = 0; message->FindRef("refs", i, &ref) == B_OK; ++i) dropped.push_back(ref.dir + "/" + ref.name);
    }
    std::vector<std::string> dropped;
};

class QtWindow : public testing::Test {
protected:
    static void SetUpTestSuite() { setenv("QT_QPA_PLATFORM", "offscreen", 1); }
    void SetUp() override {
        window = new DropTarget;
        window->Show();
        widget = static_cast<QWidget*>(window->backendData);
        ASSERT_NE(widget, nullptr);
    }
    void TearDown() override { delete window; }

    // Qt's own enter and drop events, as a drag from a file manager sends them.
    bool drop(const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        const QPoint at(100, 100);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &dropped);
        QCoreApplication::processEvents();  // the window's message
        return true;
    }

    BApplication app{"application/x-vnd.quelvan-test"};
    DropTarget* window = nullptr;
    QWidget* widget = nullptr;
};

TEST_F(QtWindow, ADropOfLocalFilesReachesTheWindowAsTheDropMessage) {
    ASSERT_TRUE(drop({QUrl::fromLocalFile("/sets/one.zip"), QUrl::fromLocalFile("/sets/two")}));
    EXPECT_EQ(window->dropped, (std::vector<std::string>{"/sets/one.zip", "/sets/two"}));
}

TEST_F(QtWindow, ADropOfNoLocalFileIsRefused) {
    EXPECT_FALSE(drop({QUrl("https://example.org/set.zip")}));
    EXPECT_TRUE(window->dropped.empty());
}

TEST_F(QtWindow, AnOnScreenMessageShowsOverThePictureAndFades) {
    window->Lock();
    window->ShowOnScreenMessage("State 3 saved");
    window->Unlock();
    auto* label = widget->findChild<QLabel*>("onScreenMessage");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->text(), "State 3 saved");
    // Fades after a moment: waited for, with a limit only a hang meets.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (label->isVisible() && std::chrono::steady_clock::now() < limit)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_FALSE(label->isVisible()) << "the message stayed";
}

// The window's picture at full screen: a view scaled by whole multiples in
// the middle of the screen, and the texts over it at its own corners, not
// the screen's.
TEST_F(QtWindow, InFullScreenTheTextsSitAtThePicturesCorners) {
    window->Lock();
    auto* view = new BView(BRect(0, 0, 223, 255), nullptr, B_FOLLOW_ALL_SIDES, 0);
    window->AddChild(view);
    view->SetIntegerScaling(224, 256);
    window->SetFullScreen(true);
    window->ShowOnScreenMessage("Paused");
    window->SetOverlayText("60.0 fps  100 %");
    window->Unlock();
    QCoreApplication::processEvents();
    auto* message = widget->findChild<QLabel*>("onScreenMessage");
    auto* overlay = widget->findChild<QLabel*>("overlayText");
    ASSERT_TRUE(message && overlay);
    const QSize screen = widget->size();
    const int scale = std::min(screen.width() / 224, screen.height() / 256);
    ASSERT_GE(scale, 1);
    const QRect picture((screen.width() - 224 * scale) / 2, (screen.height() - 256 * scale) / 2, 224 * scale,
                        256 * scale);
    ASSERT_NE(picture.size(), screen) << "the screen is the picture's size: nothing to tell apart";
    EXPECT_TRUE(picture.contains(message->geometry())) << "the message is outside the picture";
    EXPECT_TRUE(picture.contains(overlay->geometry())) << "the speed is outside the picture";
    EXPECT_LT(message->geometry().left() - picture.left(), 20);
    EXPECT_LT(message->geometry().top() - picture.top(), 20);
    EXPECT_LT(picture.right() - overlay->geometry().right(), 20);
    EXPECT_LT(picture.bottom() - overlay->geometry().bottom(), 20);
}

// A menu changed later (the recent sets after a set is opened) makes the
// bar anew; it spans the window as the first one did.
TEST_F(QtWindow, AMenuBarMadeAnewSpansTheWindow) {
    window->Lock();
    auto* bar = new BMenuBar(BRect(0, 0, 223, 20), "main", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_ITEMS_IN_ROW, true);
    auto* menu = new BMenu("File", B_ITEMS_IN_COLUMN);
    bar->AddItem(menu);
    window->AddChild(bar);
    window->Unlock();
    QCoreApplication::processEvents();
    auto* before = widget->findChild<QMenuBar*>();
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->width(), widget->width());
    window->Lock();
    menu->AddItem(new BMenuItem("Open", new BMessage(1)));
    window->Unlock();
    QCoreApplication::processEvents();
    auto* after = widget->findChild<QMenuBar*>();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->width(), widget->width()) << "the bar right of its items is not the bar's";
}

// The window hears of a menu of its bar about to open, before it shows.
TEST_F(QtWindow, AMenuAboutToOpenTellsTheWindowFirst) {
    window->Lock();
    auto* bar = new BMenuBar(BRect(0, 0, 223, 20), "main", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_ITEMS_IN_ROW, true);
    auto* menu = new BMenu("File", B_ITEMS_IN_COLUMN);
    menu->AddItem(new BMenuItem("Open", new BMessage(1)));
    bar->AddItem(menu);
    window->AddChild(bar);
    window->Unlock();
    QCoreApplication::processEvents();
    auto* qbar = widget->findChild<QMenuBar*>();
    ASSERT_TRUE(qbar && !qbar->actions().isEmpty() && qbar->actions()[0]->menu());
    QMenu* file = qbar->actions()[0]->menu();
    EXPECT_EQ(window->menusBeginning, 0);
    file->popup(QPoint(0, 0));
    EXPECT_EQ(window->menusBeginning, 1);
    file->hide();
}

}  // namespace

// What the Qt window shows over the picture without drawing it into the
// picture: the on-screen message in the top left corner (fading about two
// seconds after it came), the overlay line in the bottom right corner (the
// speed readout, clear of the board's own counter at the top) and the placeholder hint in the middle. They are widgets
// of their own above the picture's, so screenshots and save-state
// thumbnails, taken from the emulated picture, never hold them.
#pragma once

#include <QObject>
#include <QRect>

class BWindow;
class QGraphicsOpacityEffect;
class QLabel;
class QPropertyAnimation;
class QTimer;
class QWidget;

namespace platform::qt {

class PictureOverlay : public QObject {
public:
    explicit PictureOverlay(QWidget* window);
    // Takes the window's texts over; call with the window locked.
    void update(const BWindow& window);
    // Where the picture's view is, in the window's widget.
    void place(const QRect& area);

private:
    void showMessage(const QString& text);
    void fadeOut();

    QLabel* message_;
    QLabel* overlay_;
    QLabel* placeholder_;
    QGraphicsOpacityEffect* opacity_;
    QPropertyAnimation* fade_;
    QTimer* hold_;
    QRect area_;
    unsigned long long messagesShown_ = 0;
};

}  // namespace platform::qt

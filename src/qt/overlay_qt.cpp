/*
 * Keeps three labels above a window's picture and fills them from the texts a BWindow holds.
 * update() ends by calling place() with the remembered area, because label sizes follow their
 * text. A new message runs through a chain: showMessage() shows it opaque and starts the hold
 * timer, the timer starts the fade, and the fade's end hides the label.
 */
#include "qt/overlay_qt.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QTimer>
#include <QWidget>

#include "toolkit/window.h"

namespace platform::qt {
namespace {

constexpr int kMessageHoldMs = 2000;
constexpr int kMessageFadeMs = 400;
constexpr int kMargin = 6;
constexpr const char* kLabelStyle =
    "QLabel { color: white; background: rgba(0, 0, 0, 160); padding: 2px 5px; border-radius: 3px; }";
constexpr const char* kPlaceholderStyle = "QLabel { color: #c8c8c8; background: transparent; }";

QLabel* makeLabel(QWidget* parent, const char* style, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setStyleSheet(style);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setFocusPolicy(Qt::NoFocus);
    label->hide();
    return label;
}

}  // namespace

PictureOverlay::PictureOverlay(QWidget* window)
    : QObject(window),
      message_(makeLabel(window, kLabelStyle, "onScreenMessage")),
      overlay_(makeLabel(window, kLabelStyle, "overlayText")),
      placeholder_(makeLabel(window, kPlaceholderStyle, "placeholderText")),
      opacity_(new QGraphicsOpacityEffect(message_)),
      fade_(new QPropertyAnimation(opacity_, "opacity", this)),
      hold_(new QTimer(this)) {
    message_->setGraphicsEffect(opacity_);
    placeholder_->setAlignment(Qt::AlignCenter);
    placeholder_->setWordWrap(true);
    hold_->setSingleShot(true);
    connect(hold_, &QTimer::timeout, this, [this] { fadeOut(); });
    fade_->setDuration(kMessageFadeMs);
    fade_->setStartValue(1.0);
    fade_->setEndValue(0.0);
    connect(fade_, &QPropertyAnimation::finished, message_, &QWidget::hide);
}

void PictureOverlay::update(const BWindow& window) {
    // Comparing the count, not the text, lets the same message show again when it is repeated.
    if (window.OnScreenMessageCount() != messagesShown_) {
        messagesShown_ = window.OnScreenMessageCount();
        showMessage(QString::fromStdString(window.OnScreenMessage()));
    }
    overlay_->setText(QString::fromStdString(window.OverlayText()));
    overlay_->setVisible(!window.OverlayText().empty());
    placeholder_->setText(QString::fromStdString(window.PlaceholderText()));
    placeholder_->setVisible(!window.PlaceholderText().empty());
    place(area_);
}

void PictureOverlay::place(const QRect& area) {
    area_ = area;
    message_->adjustSize();
    message_->move(area.left() + kMargin, area.top() + kMargin);
    overlay_->adjustSize();
    // QRect::right() is left + width - 1, hence the + 1: in an area 225 wide from 0, a label 40
    // wide goes to 224 + 1 - 6 - 40 = 179 and ends at 218, leaving 6 pixels.
    overlay_->move(area.right() + 1 - kMargin - overlay_->width(), area.bottom() + 1 - kMargin - overlay_->height());
    placeholder_->setGeometry(area.adjusted(kMargin, kMargin, -kMargin, -kMargin));
    // The message is raised last, so it lies on top where labels overlap.
    for (QLabel* label : {placeholder_, overlay_, message_}) label->raise();
}

void PictureOverlay::showMessage(const QString& text) {
    // A fade still running would overwrite the opacity set next. Stopping it early does not emit
    // finished, so the label is not hidden either.
    fade_->stop();
    opacity_->setOpacity(1.0);
    message_->setText(text);
    message_->adjustSize();
    message_->show();
    message_->raise();
    // Starting a running timer restarts it, so a second message gets its full hold time.
    hold_->start(kMessageHoldMs);
}

void PictureOverlay::fadeOut() { fade_->start(); }

}  // namespace platform::qt

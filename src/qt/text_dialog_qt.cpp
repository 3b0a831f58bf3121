// The text dialog as a Qt dialog over the main window: a read-only text
// field in the system's fixed-width font, sized to show every line whole
// where the screen allows, and an Ok button. Like the alerts it is not
// modal to Qt (see alert_qt.cpp) and waits in a local event loop.
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "qt/qt_windows.h"
#include "toolkit/text_dialog.h"

namespace platform {

namespace {

// Room for the frame and the scroll bars around the text; past the most
// height, or the share of the screen's width, the text scrolls.
constexpr int kTextMargin = 32;
constexpr int kMostTextHeight = 600;
constexpr double kMostScreenShare = 0.8;

int mostTextWidth() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? int(screen->availableGeometry().width() * kMostScreenShare) : kMostTextHeight;
}

QPlainTextEdit* textField(const std::vector<std::string>& lines, QWidget* parent) {
    auto* field = new QPlainTextEdit(parent);
    field->setReadOnly(true);
    field->setLineWrapMode(QPlainTextEdit::NoWrap);
    field->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    QString text;
    int widest = 0;
    for (const std::string& line : lines) {
        const QString row = QString::fromUtf8(line.c_str());
        widest = std::max(widest, field->fontMetrics().horizontalAdvance(row));
        text += row + '\n';
    }
    field->setPlainText(text);
    const int height = field->fontMetrics().lineSpacing() * int(lines.size() + 1);
    field->setMinimumSize(std::min(widest + kTextMargin, mostTextWidth()),
                          std::min(height + kTextMargin, kMostTextHeight));
    return field;
}

}  // namespace

void showTextDialog(const std::string& title, const std::vector<std::string>& lines) {
    QDialog dialog(qt::alertOwner());
    dialog.setWindowTitle(QString::fromUtf8(title.c_str()));
    dialog.setWindowModality(Qt::NonModal);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(textField(lines, &dialog));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    QEventLoop wait;
    QObject::connect(&dialog, &QDialog::finished, &wait, &QEventLoop::quit);
    qt::alertOpened();
    dialog.show();
    dialog.activateWindow();
    wait.exec();
    qt::alertClosed();
}

}  // namespace platform

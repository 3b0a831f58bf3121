// Alerts as Qt message boxes over the main window; before the application
// exists they fall back to one line on standard error, as the console ones
// do. The box is not modal to Qt: a modal box would make Qt drop the main
// window's close requests. Instead the main window's menus are closed while
// it is open, and a close request waits until it has closed.
#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>

#include "host/alert.h"
#include "qt/qt_windows.h"

int32_t BAlert::Go() {
    int32_t answer = 0;
    if (!qApp) {
        std::fprintf(stderr, "%s %s\n", title_.c_str(), text_.c_str());
    } else {
        const QMessageBox::Icon icon = type_ == B_WARNING_ALERT ? QMessageBox::Warning : QMessageBox::Information;
        QMessageBox box(icon, QString::fromUtf8(title_.c_str()), QString::fromUtf8(text_.c_str()),
                        QMessageBox::NoButton, platform::qt::alertOwner());
        box.setTextFormat(Qt::PlainText);
        box.setWindowModality(Qt::NonModal);
        QAbstractButton* buttons[3] = {};
        for (int i = 0; i < 3; ++i)
            if (!buttons_[i].empty())
                buttons[i] = box.addButton(QString::fromUtf8(buttons_[i].c_str()), QMessageBox::AcceptRole);
        // The first button is what Return chooses, as it is what an alert
        // without a window answers.
        if (auto* first = qobject_cast<QPushButton*>(buttons[0])) box.setDefaultButton(first);
        QEventLoop wait;
        QObject::connect(&box, &QDialog::finished, &wait, &QEventLoop::quit);
        platform::qt::alertOpened();
        box.show();
        box.activateWindow();
        wait.exec();
        platform::qt::alertClosed();
        for (int i = 0; i < 3; ++i)
            if (buttons[i] && box.clickedButton() == buttons[i]) answer = i;
    }
    delete this;
    return answer;
}

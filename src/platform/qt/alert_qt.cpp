// Alerts as modal Qt message boxes; before the application exists they fall
// back to one line on standard error, as the console ones do.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>

#include "platform/alert.h"

int32_t BAlert::Go() {
    int32_t answer = 0;
    if (!qApp) {
        std::fprintf(stderr, "%s %s\n", title_.c_str(), text_.c_str());
    } else {
        const QMessageBox::Icon icon = type_ == B_WARNING_ALERT ? QMessageBox::Warning : QMessageBox::Information;
        QMessageBox box(icon, QString::fromUtf8(title_.c_str()), QString::fromUtf8(text_.c_str()));
        box.setTextFormat(Qt::PlainText);
        QAbstractButton* buttons[3] = {};
        for (int i = 0; i < 3; ++i)
            if (!buttons_[i].empty())
                buttons[i] = box.addButton(QString::fromUtf8(buttons_[i].c_str()), QMessageBox::AcceptRole);
        box.exec();
        for (int i = 0; i < 3; ++i)
            if (buttons[i] && box.clickedButton() == buttons[i]) answer = i;
    }
    delete this;
    return answer;
}

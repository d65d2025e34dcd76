#pragma once
// Catching what the windows put up while a test drives them: the next
// message box (what it shows, then dismissed) or any popup or modal window.
#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

// One message box as the player saw it.
struct TCaughtBox {
    bool seen = false;
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
};

// Runs `action` once `find` gives a window (the next popup or modal window);
// gives up after five seconds. Call before the step that opens it.
void WhenUp(std::function<QWidget*()> find, std::function<void(QWidget*)> action);

// Notes the next modal message box, runs `whileUp` while it is still up, and
// dismisses it with `key`. Call before the step that opens it.
void CatchBox(TCaughtBox* box, Qt::Key key = Qt::Key_Return, std::function<void()> whileUp = {});

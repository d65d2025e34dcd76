/*
 * Polls from the event loop every 10 ms until a window appears, so the catcher can be armed before
 * a call that blocks in a modal dialog.
 */
#include "BoxCatcher.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <memory>

void WhenUp(std::function<QWidget*()> find, std::function<void(QWidget*)> action)
{
    auto* poll = new QTimer(qApp);  // freed at the end if nothing comes up
    // Shared because the timer's callback holds its own copy and runs after this function has
    // returned.
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(poll, &QTimer::timeout, [=] {
        QWidget* w = find();
        if (!w) {
            if (started->elapsed() > 5000) poll->deleteLater();
            return;
        }
        // Stopped before the action, which may run events itself; another tick would otherwise act
        // twice.
        poll->stop();
        poll->deleteLater();
        action(w);
    });
    poll->start(10);
}

void CatchBox(TCaughtBox* box, Qt::Key key, std::function<void()> whileUp)
{
    WhenUp([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); },
           [box, key, whileUp](QWidget* w) {
               auto* mb = static_cast<QMessageBox*>(w);
               box->seen = true;
               box->title = mb->windowTitle();
               box->text = mb->text();
               box->icon = mb->icon();
               box->buttons = static_cast<int>(mb->buttons().size());
               if (whileUp) whileUp();
               QTest::keyClick(mb, key);
           });
}

/*
 * Stops the text caret blinking once no input has reached the application for blinkForMs_
 * milliseconds. A filter on the application object restarts the timer at each key, mouse press,
 * wheel, input method or focus event; when it runs out, the flash time becomes 0 until the next
 * such event restores it.
 */
#include "CaretRest.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QStyleHints>
#include <QTimerEvent>

TCaretRest::TCaretRest(QObject* parent, int blinkForMs)
    : QObject(parent), blinkForMs_(blinkForMs),
      flashTime_(QGuiApplication::styleHints()->cursorFlashTime())
{
    // The application object must already exist, since the filter sits on it.
    QCoreApplication::instance()->installEventFilter(this);
    rest_.start(blinkForMs_, this);
}

TCaretRest::~TCaretRest()
{
    if (resting_) QGuiApplication::styleHints()->setCursorFlashTime(flashTime_);
}

bool TCaretRest::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::InputMethod:
    case QEvent::FocusIn:
        Wake();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void TCaretRest::Wake()
{
    // Every input starts the blinking time over; a restart of a running
    // timer costs nothing worth counting.
    rest_.start(blinkForMs_, this);
    if (!resting_) return;
    resting_ = false;
    QGuiApplication::styleHints()->setCursorFlashTime(flashTime_);
}

void TCaretRest::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != rest_.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    rest_.stop();
    // With a caret that is steady anyway, resting_ stays false and the style hint is left alone.
    if (resting_ || flashTime_ <= 0) return;
    resting_ = true;
    // A flash time of 0 is a caret that stays on.
    QGuiApplication::styleHints()->setCursorFlashTime(0);
}

/*
 * Runs the characters of each key press through the field's handler and swallows the press once
 * one comes back null.
 */
#include "CountFilter.h"

#include <QKeyEvent>

TCountFilter::TCountFilter(QObject* parent, std::function<void(QChar& key)> keyPress)
    : QObject(parent), keyPress_(std::move(keyPress))
{}

bool TCountFilter::eventFilter(QObject*, QEvent* event)
{
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Delete)
        return false;
    QString text = key->text();
    // Ctrl+Backspace types the DEL character, not a Backspace.
    if (key->key() == Qt::Key_Backspace && (key->modifiers() & Qt::ControlModifier))
        text = QString(QChar(0x7F));
    bool discard = false;
    // The handler works on a copy: nulling one character drops the whole press, while a press
    // without text skips the loop and passes.
    for (QChar c : text) {
        keyPress_(c);
        if (c.isNull()) discard = true;
    }
    return discard;
}

#pragma once
// The records view as assistive technology sees it: an editable multi-line
// text with a caret and one selection, read through the text interface.
#include <QAccessibleInterface>
#include <QString>

class QObject;

// The accessibility factory for TMemo (installed by the first TMemo made).
QAccessibleInterface* MemoAccessible(const QString& className, QObject* object);

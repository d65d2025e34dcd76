#pragma once
// The result label as assistive technology sees it: a label whose text can
// be read through the text interface, so a new verdict is told as a change
// of its text.
#include <QAccessibleInterface>
#include <QString>

class QObject;

// The accessibility factory for the main window's result label (a QLabel
// named "State"); installed by the main window.
QAccessibleInterface* ResultLabelAccessible(const QString& className, QObject* object);

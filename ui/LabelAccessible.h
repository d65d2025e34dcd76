#pragma once
// The result label as assistive technology sees it: a label whose text can
// be read through the text interface, so a new verdict is told as a change
// of its text.
#include <QAccessibleInterface>
#include <QString>

class QLabel;
class QObject;

// The accessibility factory for the main window's result label (a QLabel
// named "State"); installed by the main window.
QAccessibleInterface* ResultLabelAccessible(const QString& className, QObject* object);

// Shows a new verdict on the result label and tells assistive technology:
// its name ("결과: " and the verdict) changed, and its text did, also when
// it reads as the last one did.
void ShowVerdict(QLabel* label, const QString& text);

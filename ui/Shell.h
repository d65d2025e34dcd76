#pragma once
// What the game and its launcher show alike, with nothing of the game behind
// it: the program's font, Qt's own texts in Korean and the message box.
#include <QCoreApplication>
#include <QFont>
#include <QMessageBox>
#include <QString>

class QKeyEvent;
class QTranslator;

// Windows has no NanumGothic of its own: there the copy the program folder
// brings (fonts/NanumGothic.ttf beside the executable) is added to the
// application's fonts. Elsewhere the system's is used and this does nothing.
void AddProgramFont();

// The face of the message boxes, and of anything that names none of its own:
// NanumGothic at 9 points.
QFont DialogFont();

// The face of every window: NanumGothic at 11 pixels (the size of an
// 8-point Windows dialog font), named outright so that Hangul looks the same
// on every machine.
QFont FormFont();

// Qt's own texts in Korean (context menus of text fields, dialog and
// message-box buttons): Qt's Korean translation from `folder`, by default
// where Qt keeps its translations. Without it Qt keeps its default texts.
// LoadQtKorean loads it into `translator`, which the caller installs;
// InstallQtKorean installs it for as long as `application` lives. They
// return whether the translation was found (and, for InstallQtKorean,
// installed).
bool LoadQtKorean(QTranslator& translator);
bool LoadQtKorean(QTranslator& translator, const QString& folder);
bool InstallQtKorean(QCoreApplication& application);
bool InstallQtKorean(QCoreApplication& application, const QString& folder);

// The program's message box: plain text and one OK button, without a
// picture, that Enter and Esc also press. Ctrl+C copies the whole box as
// text, caption, message and button, the way message boxes on Windows do, so
// a player can paste an error into a report.
class TMessageBox : public QMessageBox {
public:
    TMessageBox(Icon icon, const QString& title, const QString& text);

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

#pragma once
// The application object, its title and the program's two message boxes:
// the error box every failure ends in, and the plain message dialog.
#include <QApplication>
#include <QIcon>
#include <QString>

#include <exception>
#include <functional>

// Stands guard while the application object is made. When Qt cannot start
// its window system (no X display, no Wayland compositor, a platform that
// does not exist or does not start), Qt would abort; instead one line that
// names the display goes to standard error and the program ends with exit
// code 0, as every failed start does. Qt's own messages meanwhile are held
// back, and passed on once the application object stands.
class TDisplayGuard {
protected:
    TDisplayGuard();
    // The window system has started: messages go their usual way again.
    void DisplayOpened();
};

// The line the program leaves on standard error when the display cannot be
// opened, naming what was tried: the platforms Qt reported trying (or else
// the one QT_QPA_PLATFORM or the system chooses) with their displays, such
// as `Tonvell: the display could not be opened: ":5" (xcb)`.
QString DisplayFailureLine(const QStringList& triedPlatforms);

// The application's default error reporting: whatever a handler throws is
// shown in the error box and the message loop goes on.
//
// `displayOpened`, when given, runs as soon as the display is known to be
// there, before the rest of the application's set-up (its font, icon and
// accessibility): work that needs the display known but nothing else starts
// there, beside that set-up.
class TApplication : private TDisplayGuard, public QApplication {
public:
    TApplication(int& argc, char** argv, const std::function<void()>& displayOpened = {});
    bool notify(QObject* receiver, QEvent* event) override;
};

// The title of the message boxes, from the executable's file name: the name
// without its directory, cut at its first full stop, every character after
// the first in lower case ("Ear.Trainer.exe" gives "Ear", "MyGame.exe"
// gives "Mygame").
QString TitleFromExecutable(const QString& path);

// The application title: TitleFromExecutable of the running executable.
QString ApplicationTitle();

// The text the error box shows for a message: a full stop is added when the
// message is not empty and its last character's code is above that of the
// full stop (46), so "abc" and "가" get one, "abc.", "a " and "a)" do not.
QString ErrorBoxText(const QString& message);

// The error box: application title, stop icon, one OK button. Modal.
void ShowException(const QString& message);

// Runs a handler body; anything it throws goes to the error box.
void Guarded(const std::function<void()>& body);

// The message of the exception in flight, as UTF-8 text ("" when it carries
// none). Call only inside a catch block.
QString CurrentExceptionMessage();

// The plain message dialog: application title, no icon, one OK button that
// Enter and Esc also press, modal and centred on the screen.
void ShowMessage(const QString& text);

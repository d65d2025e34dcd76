// The program's entry: start-up, the message loop and shutdown.
#include "App.h"
#include "CaretRest.h"
#include "Shell.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit4.h"

#include "NotePlayer.h"
#include "Scale.h"
#include "SdlAudioDevice.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <future>
#include <memory>

namespace {

void DestroyWindows()
{
    // The statistics, About and records windows first; the main window
    // last, which closes the sound device.
    delete Stats;
    delete Maker;
    delete Database;
    delete MainForm;
}

// A sound output stuck in a sound server that does not answer is left to
// the system: the program ends without waiting for its threads.
void EndNow()
{
    if (!SoundOutputAbandoned()) return;
    std::fflush(nullptr);
    std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv)
{
    // Writing out the recording and opening the sound output (a round trip
    // to the sound server) run alongside the making of the main window,
    // which takes the player (or the error of either) before it is ever
    // shown: a failure still ends the start with no window. They start as
    // soon as the display is known to be there: without one the program
    // ends inside TApplication, leaving no file behind.
    std::future<std::unique_ptr<TNotePlayer>> recording;
    TApplication application(argc, argv, [&] {
        recording = std::async(std::launch::async, [] {
            ExtractScale();
            return OpenPlayer();
        });
    });
    InstallQtKorean(application);
    TCaretRest caretRest;

    // Closing the main window ends the program even while the records or the
    // About window is open; closing those only hides them.
    application.setQuitOnLastWindowClosed(false);
    QGuiApplication::setDesktopFileName(QStringLiteral("tonvell"));

    try {
        MainForm = new TMainForm([&] { return recording.get(); });
        Database = new TDatabase();
        Maker = new TMaker();
        // The statistics window is made when it is first shown.
    } catch (...) {
        const QString message = CurrentExceptionMessage();
        DestroyWindows();
        ShowException(message);
        EndNow();
        // A player the main window never took is closed here, before the
        // application object goes (the future was made before it).
        if (recording.valid()) {
            try {
                recording.get();
            } catch (...) {}
        }
        return 0;
    }

    QObject::connect(MainForm, &TMainForm::Closed, &application, [] { QCoreApplication::exit(0); });
    MainForm->show();
    application.exec();

    DestroyWindows();
    EndNow();
    return 0;
}

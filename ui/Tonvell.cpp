// The program's entry: start-up, the message loop and shutdown.
#include "App.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

namespace {

void DestroyWindows()
{
    // The About and records windows first; the main window last, which
    // closes the sound device.
    delete Maker;
    delete Database;
    delete MainForm;
}

}  // namespace

int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    // Closing the main window ends the program even while the records or the
    // About window is open; closing those only hides them.
    application.setQuitOnLastWindowClosed(false);
    QGuiApplication::setDesktopFileName(QStringLiteral("tonvell"));

    try {
        MainForm = new TMainForm();  // writes and opens the recording
        Database = new TDatabase();
        Maker = new TMaker();
    } catch (...) {
        const QString message = CurrentExceptionMessage();
        DestroyWindows();
        ShowException(message);
        return 0;
    }

    QObject::connect(MainForm, &TMainForm::Closed, &application,
                     [] { QCoreApplication::exit(0); });
    MainForm->show();
    application.exec();

    DestroyWindows();
    return 0;
}

// Where Tonvell's start-up time goes, step by step, in one fresh process:
// the application object, Qt's Korean texts, writing out the recording,
// opening its decoder and the sound output, building the main window, and
// showing it. Run in a scratch directory.
// Prints: app_ms=.. qt_ko_ms=.. extract_ms=.. open_ms=.. form_ms=.. show_ms=..
#include "App.h"
#include "NotePlayer.h"
#include "Scale.h"
#include "Shell.h"
#include "Unit1.h"

#include <QWindow>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv)
{
    using Clock = std::chrono::steady_clock;
    auto t = Clock::now();
    const auto lap = [&t] {
        const auto now = Clock::now();
        const double ms = std::chrono::duration<double, std::milli>(now - t).count();
        t = now;
        return ms;
    };

    TApplication app(argc, argv);
    const double appMs = lap();
    InstallQtKorean(app);
    const double qtKoMs = lap();
    ExtractScale();
    const double extractMs = lap();
    std::unique_ptr<TNotePlayer> player = OpenPlayer();
    const double openMs = lap();
    auto* form = new TMainForm([&player] { return std::move(player); });
    const double formMs = lap();
    form->show();
    while (!form->windowHandle() || !form->windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double showMs = lap();
    std::printf(
        "app_ms=%.1f qt_ko_ms=%.1f extract_ms=%.1f open_ms=%.1f form_ms=%.1f show_ms=%.1f\n", appMs,
        qtKoMs, extractMs, openMs, formMs, showMs);
    delete form;
    return 0;
}

// Where Tonvell's start-up time goes, step by step, in one fresh process:
// the application object, Qt's Korean texts, writing out the recording,
// loading SDL, opening the decoder, opening the sound output, building the
// main window, and showing it. Run in a scratch directory.
// Prints: app_ms=.. qt_ko_ms=.. extract_ms=.. sdl_ms=.. decoder_ms=.. output_ms=..
//         form_ms=.. show_ms=..
#include "App.h"
#include "Mp3Decode.h"
#include "NotePlayer.h"
#include "Scale.h"
#include "SdlAudioDevice.h"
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
    // Opening the player, piece by piece: SDL and the libraries it brings,
    // the recording's decoder, then the output (its start-up check).
    (void)Sdl();
    const double sdlMs = lap();
    std::unique_ptr<IPcmSource> recording = OpenMp3Source(ScaleFileName);
    const double decoderMs = lap();
    auto player = std::make_unique<TNotePlayer>(
        std::make_unique<TSdlAudioDevice>(std::move(recording)), OpenVoice);
    const double outputMs = lap();
    auto* form = new TMainForm([&player] { return std::move(player); });
    const double formMs = lap();
    form->show();
    while (!form->windowHandle() || !form->windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double showMs = lap();
    std::printf(
        "app_ms=%.1f qt_ko_ms=%.1f extract_ms=%.1f sdl_ms=%.1f decoder_ms=%.1f output_ms=%.1f "
        "form_ms=%.1f show_ms=%.1f\n",
        appMs, qtKoMs, extractMs, sdlMs, decoderMs, outputMs, formMs, showMs);
    delete form;
    return 0;
}

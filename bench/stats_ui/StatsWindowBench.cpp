// The statistics window on a large history against the records window on
// the same file: the time from the menu's choice to the window shown and
// painted, and the peak resident memory of the game with that window open
// against the game with no window open. Each figure comes from a fresh
// process running the game's windows (the main window shown, the records,
// About and statistics windows made hidden, as at start-up), so that a peak
// is the window's own; runs of the three kinds are interleaved.
//
// Usage: bench_stats_window [RUNS] [LINES...]   (5 runs of 1,000,000 and
//        7,000,000 lines unless given)
//        bench_stats_window measure game|records|stats   (one run, in the
//        current directory; prints ms=.. peak_kib=..)
#include "App.h"
#include "History.h"
#include "Measure.h"
#include "NotePlayer.h"
#include "Records.h"
#include "Scale.h"
#include "Shell.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit4.h"
#include "WindowMeasure.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

int MeasureOne(int argc, char** argv, const std::string& kind)
{
    TApplication app(argc, argv);
    InstallQtKorean(app);
    ExtractScale();
    std::unique_ptr<TNotePlayer> player = OpenPlayer();
    MainForm = new TMainForm([&player] { return std::move(player); });
    Database = new TDatabase();
    Maker = new TMaker();
    const auto made = std::chrono::steady_clock::now();
    Stats = new TStats();
    const double makeMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - made).count();
    MainForm->show();
    Settle(MainForm);

    double ms = 0;
    const auto start = std::chrono::steady_clock::now();
    if (kind == "records") {
        Database->ShowRecords();
        Settle(Database);
    } else if (kind == "stats") {
        Stats->ShowStats();
        Settle(Stats);
    }
    ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("ms=%.1f peak_kib=%ld make_ms=%.2f\n", ms, PeakResidentKiB(), makeMs);
    std::fflush(stdout);
    delete Stats;
    delete Maker;
    delete Database;
    delete MainForm;
    return 0;
}

struct Figures {
    double ms = 0;
    double peakMiB = 0;
    double makeMs = 0;  // making the hidden statistics window at start-up
};

// One fresh process of `kind` in `dir`.
Figures Run(const QString& self, const QString& dir, const char* kind)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(self, {QStringLiteral("measure"), QString::fromLatin1(kind)});
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "the %s run failed\n", kind);
        std::exit(1);
    }
    const std::string out = p.readAllStandardOutput().toStdString();
    Figures f;
    long peak = 0;
    if (std::sscanf(out.c_str(), "ms=%lf peak_kib=%ld make_ms=%lf", &f.ms, &peak, &f.makeMs) != 3) {
        std::fprintf(stderr, "the %s run said: %s\n", kind, out.c_str());
        std::exit(1);
    }
    f.peakMiB = static_cast<double>(peak) / 1024.0;
    return f;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "measure") == 0) return MeasureOne(argc, argv, argv[2]);

    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::vector<int64_t> sizes;
    for (int i = 2; i < argc; ++i) sizes.push_back(std::atoll(argv[i]));
    if (sizes.empty()) sizes = {1000000, 7000000};
    const QString self = QCoreApplication::applicationFilePath();

    std::printf(
        "statistics window against the records window, median of %d runs, platform %s\n", runs,
        qgetenv("QT_QPA_PLATFORM").isEmpty() ? "default" : qgetenv("QT_QPA_PLATFORM").constData());
    std::printf("%10s %12s %12s %7s %10s %10s %10s %7s %7s\n", "lines", "records ms", "stats ms",
                "ratio", "game MiB", "records", "stats", "rec/g", "stats/g");
    for (const int64_t lines : sizes) {
        QTemporaryDir dir;
        QDir::setCurrent(dir.path());
        WriteTypicalHistory(RecordsFileName, lines);
        std::map<std::string, std::vector<double>> ms, peak;
        std::vector<double> make;
        for (int i = 0; i < runs; ++i) {
            for (const char* kind : {"game", "records", "stats"}) {
                const Figures f = Run(self, dir.path(), kind);
                ms[kind].push_back(f.ms);
                peak[kind].push_back(f.peakMiB);
                make.push_back(f.makeMs);
            }
        }
        const double rec = Median(ms["records"]), sta = Median(ms["stats"]);
        const double game = Median(peak["game"]), recPeak = Median(peak["records"]),
                     staPeak = Median(peak["stats"]);
        std::printf("%10lld %12.1f %12.1f %6.2fx %10.1f %10.1f %10.1f %6.2fx %6.2fx\n",
                    static_cast<long long>(lines), rec, sta, sta / rec, game, recPeak, staPeak,
                    recPeak / game, staPeak / game);
        std::printf("%10s making the hidden statistics window at start-up: %.1f ms\n", "",
                    Median(make));
        std::fflush(stdout);
        QDir::setCurrent(QDir::tempPath());
    }
    return 0;
}

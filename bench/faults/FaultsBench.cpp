// Files that cannot hurt the game, measured. Every figure is given against
// a baseline from the same run:
// - how fast a hostile file is answered (a pipe, a device, a 4 GiB sparse
//   file) against an ordinary file of the same role;
// - the records window with one 10 MB line against 10 MB of ordinary lines:
//   time to show, memory held, and CPU taken with the view in focus;
// - the memory the records window takes for a 1M-line and a 7M-line
//   history, at its peak and once shown, against the file's size (each
//   measured in a process of its own).
#include "App.h"
#include "History.h"
#include "Measure.h"
#include "PlatformFiles.h"
#include "Records.h"
#include "RecordsView.h"
#include "Unit2.h"
#include "WindowMeasure.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A line of /proc/self/status in KiB ("VmRSS", "VmHWM").
double StatusMiB(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string name;
    double kib = 0;
    while (in >> name) {
        if (name == std::string(key) + ":") {
            in >> kib;
            return kib / 1024.0;
        }
        in.ignore(1 << 12, '\n');
    }
    return 0;
}

double CpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// A fresh records file holding `data`; the copy an earlier damaged one left
// aside goes, so every reset moves its file to the same free name.
void Write(const std::string& data)
{
    fs::remove(RecordsFileName);
    fs::remove(DamagedRecordsName(1));
    std::ofstream(RecordsFileName, std::ios::binary)
        .write(data.data(), static_cast<std::streamsize>(data.size()));
}

// The records file made a link to `target`.
void LinkRecordsTo(const char* target)
{
    fs::remove(RecordsFileName);
    fs::create_symlink(target, RecordsFileName);
}

// A pipe nobody reads or writes in place of the file `name`.
void PipeInstead(const char* name)
{
    fs::remove(name);
    mkfifo(name, 0644);
}

void View()
{
    try {
        (void)BuildRecordsView();
    } catch (const std::exception&) {}
}

// Runs the event loop for `ms` milliseconds.
void Idle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void Row(const char* what, double ms, double base)
{
    std::printf("  %-44s %10.3f ms %10.3f ms %9.2fx\n", what, ms, base, ms / base);
}

// Child process: the records window opened on the history in the current
// directory. Prints milliseconds, peak and retained MiB beyond what the
// window held before. With `list`, the history's view is turned into a list
// of display lines instead, one string each: the simpler form, measured
// beside it (its peak includes the view it is made from).
int MeasureMemory(bool list)
{
    if (list) {
        const double before = ResidentMiB();
        QElapsedTimer t;
        t.start();
        const std::vector<std::string> view = RecordsViewLines();
        const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
        const double peak = StatusMiB("VmHWM") - before;
        const double retained = ResidentMiB() - before;
        std::printf("%lld %.1f %.1f %.1f\n", static_cast<long long>(view.size()), ms, peak,
                    retained);
        return 0;
    }
    auto* db = new TDatabase;
    db->show();
    Settle(db);
    const double before = ResidentMiB();
    QElapsedTimer t;
    t.start();
    db->ShowRecords();
    Settle(db);
    const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    const double peak = StatusMiB("VmHWM") - before;
    const double retained = ResidentMiB() - before;
    std::printf("%lld %.1f %.1f %.1f\n", static_cast<long long>(db->Memo1->lineCount()), ms, peak,
                retained);
    delete db;
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "memory") return MeasureMemory(argc > 2);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    QTemporaryDir dir;
    const QString old = QDir::currentPath();
    QDir::setCurrent(dir.path());
    const std::string good = "5 4 2 = 5 4 2 : 1\r\n";

    std::printf("hostile files, median of %d runs          %13s %13s %10s\n", runs, "case",
                "baseline", "ratio");
    // Records window: a one-line history is the baseline.
    const auto regular = [&] { Write(good); };
    const double viewBase = TimeMs(runs, regular, View);
    Row("records view: a pipe nobody writes to",
        TimeMs(
            runs, [] { PipeInstead(RecordsFileName); }, View),
        viewBase);
    Row("records view: a link to /dev/zero",
        TimeMs(
            runs, [] { LinkRecordsTo("/dev/zero"); }, View),
        viewBase);
    Row("records view: a link to /dev/urandom",
        TimeMs(
            runs, [] { LinkRecordsTo("/dev/urandom"); }, View),
        viewBase);

    // Appending an attempt: appending to a one-line history is the baseline.
    const auto append = [] { (void)AppendWhole(RecordsFileName, "5 = 5 : 1\r\n", "\r\n"); };
    const double appendBase = TimeMs(runs, regular, append);
    Row("append: a pipe nobody reads",
        TimeMs(
            runs, [] { PipeInstead(RecordsFileName); }, append),
        appendBase);
    Row("append: a link to /dev/zero",
        TimeMs(
            runs, [] { LinkRecordsTo("/dev/zero"); }, append),
        appendBase);

    // The recording: writing over an ordinary scale.mp3 is the baseline.
    const std::string recording(600 * 1024, 'x');
    const auto extract = [&] { (void)ReplaceWhole("scale.mp3", recording); };
    const double extractBase = TimeMs(
        runs, [&] { std::ofstream("scale.mp3") << "old"; }, extract);
    Row("scale.mp3: a pipe",
        TimeMs(
            runs, [] { PipeInstead("scale.mp3"); }, extract),
        extractBase);
    // Every start looks through the folder for new files that killed
    // writers left behind: a folder as full as a home folder, and one with
    // 100 such leftovers to remove.
    for (int i = 0; i < 10000; ++i) std::ofstream("other-" + std::to_string(i));
    Row("scale.mp3: beside 10,000 other files",
        TimeMs(
            runs, [] { std::ofstream("scale.mp3") << "old"; }, extract),
        extractBase);
    for (int i = 0; i < 10000; ++i) fs::remove("other-" + std::to_string(i));
    Row("scale.mp3: beside 100 leftovers",
        TimeMs(
            runs,
            [] {
                for (int i = 0; i < 100; ++i)
                    std::ofstream("scale.mp3.new-99999999-" + std::to_string(i)) << "part";
            },
            extract),
        extractBase);

    // Damage after one good line: a short damaged line is the baseline.
    double peakBefore = StatusMiB("VmHWM");
    const double damagedBase = TimeMs(
        runs, [&] { Write(good + "x\r\n"); }, View);
    bool sparse = true;
    const double sparseMs = TimeMs(
        runs,
        [&] {
            Write(good);
            std::error_code ec;
            fs::resize_file(RecordsFileName, 4ULL << 30, ec);
            sparse = sparse && !ec;
        },
        View);
    if (sparse) {
        Row("records view: 4 GiB of NUL after a good line", sparseMs, damagedBase);
        std::printf("  (peak memory grew %.1f MiB while reading it)\n",
                    StatusMiB("VmHWM") - peakBefore);
    }
    fs::remove(RecordsFileName);

    // One 10 MB line against 10 MB of ordinary lines, in the window.
    std::printf("\nrecords window, 10 MB of history, median of %d runs\n", runs);
    std::string longLine;
    {
        std::string half;
        for (int i = 0; i < 2621440; ++i) half += "1 ";
        longLine = half + "= " + half + ": 1\r\n";
    }
    std::string shortLines;
    while (shortLines.size() < longLine.size())
        shortLines += "1 2 3 4 5 6 7 = 1 2 3 4 5 6 7 : 1\r\n";
    struct Shown {
        double ms, heldMiB, idleCpuMs;
    };
    const auto measure = [&](const std::string& data) {
        Write(data);
        Shown s{};
        std::unique_ptr<TDatabase> db;
        s.ms = TimeNewRecordsWindow(runs, db);
        db.reset();
        const double before = ResidentMiB();
        db = std::make_unique<TDatabase>();
        db->ShowRecords();
        Settle(db.get());
        s.heldMiB = ResidentMiB() - before;
        // Idle with the focus in the view: the caret blinks.
        db->activateWindow();
        db->Memo1->setFocus();
        Idle(200);
        const double cpu = CpuMs();
        Idle(3000);
        s.idleCpuMs = CpuMs() - cpu;
        return s;
    };
    const Shown lines = measure(shortLines);
    const Shown one = measure(longLine);
    std::printf("  %-30s %14s %14s %9s\n", "", "one line", "short lines", "ratio");
    std::printf("  %-30s %11.1f ms %11.1f ms %8.2fx\n", "show and paint", one.ms, lines.ms,
                one.ms / lines.ms);
    std::printf("  %-30s %10.1f MiB %10.1f MiB %8.2fx\n", "memory held", one.heldMiB, lines.heldMiB,
                one.heldMiB / lines.heldMiB);
    std::printf("  %-30s %11.1f ms %11.1f ms\n", "CPU in 3 s idle, view in focus", one.idleCpuMs,
                lines.idleCpuMs);
    fs::remove(RecordsFileName);

    // Large histories, each opened in a process of its own.
    std::printf("\nrecords window on a large history (a fresh process each)\n");
    std::printf("  %-8s %-10s %10s %10s %12s %12s %10s %10s\n", "", "lines", "file MiB", "open ms",
                "peak MiB", "held MiB", "peak/file", "held/file");
    for (const int64_t n : {1000000LL, 7000000LL}) {
        WriteTypicalHistory(RecordsFileName, n);
        const double fileMiB =
            static_cast<double>(fs::file_size(RecordsFileName)) / (1024.0 * 1024.0);
        for (const bool list : {false, true}) {
            const std::string command = "\"" +
                                        QCoreApplication::applicationFilePath().toStdString() +
                                        "\" memory" + (list ? " list" : "");
            std::FILE* child = popen(command.c_str(), "r");
            long long shown = 0;
            double ms = 0, peak = 0, held = 0;
            const char* what = list ? "list" : "window";
            if (!child || std::fscanf(child, "%lld %lf %lf %lf", &shown, &ms, &peak, &held) != 4) {
                std::printf("  %-8s %-10lld (no figures)\n", what, static_cast<long long>(n));
            } else {
                std::printf("  %-8s %-10lld %10.1f %10.1f %12.1f %12.1f %9.2fx %9.2fx\n", what,
                            shown, fileMiB, ms, peak, held, peak / fileMiB, held / fileMiB);
            }
            if (child) pclose(child);
        }
        fs::remove(RecordsFileName);
    }
    std::printf("  (window: the records window as it is; list: the same history read as one string "
                "a line,\n"
                "   the simpler form, measured beside it)\n");
    QDir::setCurrent(old);
    return 0;
}

// Time to open the records window on a large history, from the choice of
// 기록보기 to the first picture of the view: reading and formatting the file,
// filling the view, showing and painting it. The 100,000-line file is the
// baseline (growth should be about linear, so ten times as long). Qt's own
// plain text view, given the same text ready-made and shown the same way, is
// the comparison: what a stock view costs for the text alone.
#include "App.h"
#include "History.h"
#include "Measure.h"
#include "Records.h"
#include "RecordsView.h"
#include "Unit2.h"
#include "WindowMeasure.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The view's text, as the records window builds it: each entry ends in its
// own line feed.
QString JoinText(const std::vector<std::string>& entries)
{
    size_t size = 0;
    for (const std::string& entry : entries) size += entry.size();
    std::string text;
    text.reserve(size);
    for (const std::string& entry : entries) text += entry;
    if (!text.empty()) text.pop_back();
    return QString::fromStdString(text);
}

struct Row {
    double build = 0;   // BuildRecordsView alone
    double open = 0;    // ShowRecords on a new window, shown and painted
    double reopen = 0;  // ShowRecords again on the same window
    double bare = 0;    // a bare text view: setPlainText of the same text, shown and painted
    int lines = 0;
};

Row Measure(int64_t lines, int runs)
{
    WriteTypicalHistory(RecordsFileName, lines);
    Row r;
    r.build = TimeMs(
        runs, [] {}, [] { (void)BuildRecordsView(); });

    std::unique_ptr<TDatabase> db;
    r.open = TimeNewRecordsWindow(runs, db);
    r.lines = static_cast<int>(db->Memo1->lineCount());
    r.reopen = TimeMs(
        runs, [] {},
        [&] {
            db->ShowRecords();
            Settle(db.get());
        });
    db.reset();

    const QString text = JoinText(RecordsViewLines());
    QPlainTextEdit* view = nullptr;
    r.bare = TimeMs(
        runs,
        [&] {
            delete view;
            view = new QPlainTextEdit;
            view->setLineWrapMode(QPlainTextEdit::NoWrap);
            view->resize(505, 307);
        },
        [&] {
            view->setPlainText(text);
            view->show();
            Settle(view);
        });
    delete view;
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    QTemporaryDir dir;
    const QString old = QDir::currentPath();
    QDir::setCurrent(dir.path());

    // Memory held by the window with a million lines, and by a bare
    // QPlainTextEdit with the same text, each measured from a clean start.
    WriteTypicalHistory(RecordsFileName, 1000000);
    double window = 0, bare = 0;
    {
        const double before = ResidentMiB();
        auto* db = new TDatabase;
        db->ShowRecords();
        Settle(db);
        window = ResidentMiB() - before;
        delete db;
    }
    {
        const QString text = JoinText(RecordsViewLines());
        const double before = ResidentMiB();
        auto* view = new QPlainTextEdit;
        view->setPlainText(text);
        view->show();
        Settle(view);
        bare = ResidentMiB() - before;
        delete view;
    }

    const Row base = Measure(100000, runs);
    const Row big = Measure(1000000, runs);
    QDir::setCurrent(old);

    std::printf("records window, median of %d runs, platform %s\n", runs,
                qPrintable(QGuiApplication::platformName()));
    std::printf("%-34s %12s %12s %8s\n", "", "100k lines", "1M lines", "1M/100k");
    const auto line = [](const char* what, double a, double b) {
        std::printf("%-34s %9.1f ms %9.1f ms %7.2fx\n", what, a, b, b / a);
    };
    line("BuildRecordsView", base.build, big.build);
    line("ShowRecords, new window", base.open, big.open);
    line("ShowRecords, same window again", base.reopen, big.reopen);
    line("bare QPlainTextEdit, same text", base.bare, big.bare);
    std::printf("view lines: %d and %d\n", base.lines, big.lines);
    std::printf("ShowRecords / bare QPlainTextEdit: %.2fx (100k), %.2fx (1M)\n",
                base.open / base.bare, big.open / big.bare);
    if (window > 0)
        std::printf(
            "memory held with 1M lines: window %.0f MiB, bare QPlainTextEdit %.0f MiB (%.2fx)\n",
            window, bare, window / bare);
    return 0;
}

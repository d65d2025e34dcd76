// The statistics window on Qt's offscreen screen: what it reads back from
// the records file, the choice of the whole history or the last 100
// attempts, what a screen reader is told of the grid, and that the file is
// never changed.
#include "App.h"
#include "Errors.h"
#include "Fakes.h"
#include "Notes.h"
#include "Pictures.h"
#include "Quiz.h"
#include "Records.h"
#include "RecordsView.h"
#include "Unit4.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray FileBytes(const char* name)
{
    QFile f(QString::fromLatin1(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFile(const char* name, const QByteArray& bytes)
{
    QFile f(QString::fromLatin1(name));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The cells of a view as text, row by row.
QList<QStringList> Cells(const QAbstractItemModel* m, int role = Qt::DisplayRole)
{
    QList<QStringList> rows;
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < m->columnCount(); ++c) row << m->index(r, c).data(role).toString();
        rows << row;
    }
    return rows;
}

QStringList Headers(const QAbstractItemModel* m, Qt::Orientation o)
{
    QStringList h;
    const int n = o == Qt::Horizontal ? m->columnCount() : m->rowCount();
    for (int i = 0; i < n; ++i) h << m->headerData(i, o, Qt::DisplayRole).toString();
    return h;
}

}  // namespace

class StatsWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString oldDir_;
    TFakePlayer player_;
    TFakeDisplay display_;
    TStats* st_ = nullptr;

    QStringList Totals()
    {
        return {st_->Attempts->text(), st_->Successes->text(), st_->SuccessRate->text(),
                st_->Questions->text(), st_->RightAnswers->text()};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        oldDir_ = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir_.path()));
        ConnectQuiz(&player_, &display_);
    }

    void cleanupTestCase()
    {
        ConnectQuiz(nullptr, nullptr);
        QDir::setCurrent(oldDir_);
    }

    void init()
    {
        ResetQuiz();
        ResetNotes();
        QDir().rmdir(QString::fromLatin1(RecordsFileName));
        QFile::remove(QString::fromLatin1(RecordsFileName));
        st_ = new TStats;
        Stats = st_;
    }

    void cleanup()
    {
        delete st_;
        st_ = nullptr;
    }

    // The first quiz after a launch (5 4 2) answered right, then with the
    // last key wrong (0): every figure the window shows, and the file as
    // the engine wrote it.
    void showsAKnownHistory()
    {
        StartQuiz("3");
        for (const int32_t k : {5, 4, 2, 5, 4, 0}) AnswerKey(k);
        const QByteArray file = FileBytes(RecordsFileName);
        QCOMPARE(file, QByteArray("5 4 2 = 5 4 2 : 1\r\n5 4 2 = 5 4 0 : 0\r\n"));

        st_->ShowStats();
        QVERIFY(QTest::qWaitForWindowExposed(st_));
        QVERIFY(!st_->Status->isVisible());
        QCOMPARE(Totals(), (QStringList{"시도 2번", "성공 1번", "성공률 50.0%", "들려준 음 6개",
                                        "제자리에서 맞힌 음 5개 (83.3%)"}));
        QCOMPARE(Headers(st_->Notes->model(), Qt::Horizontal),
                 (QStringList{"음", "나온 횟수", "맞힌 횟수", "정답률", "가장 많이 잘못 누른 음"}));
        QCOMPARE(Cells(st_->Notes->model()),
                 (QList<QStringList>{{"2 1옥미", "2", "1", "50.0%", "0 1옥도 (1번)"},
                                     {"4 1옥솔", "2", "2", "100.0%", "없음"},
                                     {"5 1옥라", "2", "2", "100.0%", "없음"}}));
        // The grid: every slot asked or answered, on both sides.
        const QAbstractItemModel* grid = st_->Grid->model();
        QCOMPARE(Headers(grid, Qt::Vertical),
                 (QStringList{"0 1옥도", "2 1옥미", "4 1옥솔", "5 1옥라"}));
        QCOMPARE(Headers(grid, Qt::Horizontal),
                 (QStringList{"0\n1옥도", "2\n1옥미", "4\n1옥솔", "5\n1옥라"}));
        QCOMPARE(Cells(grid),
                 (QList<QStringList>{
                     {"", "", "", ""}, {"1", "1", "", ""}, {"", "", "2", ""}, {"", "", "", "2"}}));
        QCOMPARE(grid->index(1, 0).data(Qt::AccessibleTextRole).toString(),
                 QString("들려준 음 2 1옥미, 누른 음 0 1옥도, 1번 (50.0%)"));
        QCOMPARE(st_->Chart->Blocks().size(), size_t(2));
        QCOMPARE(st_->ChartTitle->text(), QString("성공률 추이 (1번씩 묶음)"));
        QCOMPARE(FileBytes(RecordsFileName), file);
    }

    // Shading: right answers green, wrong ones red, deeper for a larger
    // share of the row; empty cells unshaded.
    void gridShadesShares()
    {
        WriteFile(RecordsFileName, "3 3 3 3 = 3 3 3 1 : 0\r\n1 = 2 : 0\r\n");
        st_->ShowStats();
        const QAbstractItemModel* grid = st_->Grid->model();
        QCOMPARE(Headers(grid, Qt::Vertical), (QStringList{"1 1옥레", "2 1옥미", "3 1옥파"}));
        const auto shade = [grid](int r, int c) {
            return grid->index(r, c).data(Qt::BackgroundRole).value<QColor>();
        };
        const QColor right = shade(2, 2);     // 3 as 3: 3 of 4
        const QColor wrong = shade(2, 0);     // 3 as 1: 1 of 4
        const QColor allWrong = shade(0, 1);  // 1 as 2: 1 of 1
        QVERIFY(right.green() > right.red());
        QVERIFY(wrong.red() > wrong.green());
        QVERIFY(allWrong.lightness() < wrong.lightness());
        QVERIFY(!grid->index(0, 0).data(Qt::BackgroundRole).isValid());
    }

    // A screen reader walks the grid cell by cell and hears asked,
    // answered and count, the empty cells included.
    void gridCellsNamedForScreenReaders()
    {
        WriteFile(RecordsFileName, "8 15 = 8 14 : 0\r\n");
        st_->ShowStats();
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(st_->Grid);
        QVERIFY(table && table->tableInterface());
        QAccessibleTableInterface* t = table->tableInterface();
        QCOMPARE(t->rowCount(), 3);
        QCOMPARE(t->columnCount(), 3);
        QCOMPARE(t->cellAt(2, 1)->text(QAccessible::Name),
                 QString("들려준 음 15 2옥도 (건반 없음), 누른 음 14 2옥시, 1번 (100.0%)"));
        QCOMPARE(t->cellAt(0, 0)->text(QAccessible::Name),
                 QString("들려준 음 8 2옥도, 누른 음 8 2옥도, 1번 (100.0%)"));
        QCOMPARE(t->cellAt(0, 2)->text(QAccessible::Name),
                 QString("들려준 음 8 2옥도, 누른 음 15 2옥도 (건반 없음), 0번 (0.0%)"));
        QCOMPARE(QAccessible::queryAccessibleInterface(st_->Chart)->text(QAccessible::Description),
                 QString("1–1번째 0.0%"));
    }

    // Slots 8 and 15 stay apart; numbers of no slot ($10 is 16) share the
    // row and column "기타".
    void otherNumbersAndTheUnanswerableSlot()
    {
        WriteFile(RecordsFileName, "8 15 16 = 8 14 $10 : 0\r\n23 = 3 : 0\r\n");
        st_->ShowStats();
        QCOMPARE(Cells(st_->Notes->model()),
                 (QList<QStringList>{{"8 2옥도", "1", "1", "100.0%", "없음"},
                                     {"15 2옥도 (건반 없음)", "1", "0", "0.0%", "14 2옥시 (1번)"},
                                     {"기타", "2", "1", "50.0%", "3 1옥파 (1번)"}}));
        QCOMPARE(Headers(st_->Grid->model(), Qt::Horizontal),
                 (QStringList{"3\n1옥파", "8\n2옥도", "14\n2옥시", "15\n2옥도", "기타"}));
    }

    // What the window says besides the figures; the file is never written,
    // created or removed.
    void missingEmptyAndDamagedFiles_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("attempts");
        const QString nothing("아직 기록이 없습니다. 문제를 풀고 나면 여기에 통계가 나옵니다.");
        QTest::newRow("no file") << false << QByteArray() << nothing << "시도 0번";
        QTest::newRow("empty file") << true << QByteArray() << nothing << "시도 0번";
        QTest::newRow("damaged third line")
            << true << QByteArray("2 = 2 : 1\r\n5 = 4 : 0\r\n2 = 2 : 1 x\r\n2 = 2 : 1\r\n")
            << QString("기록 파일의 3번째 줄이 손상되어 그 뒤는 읽지 못했습니다. 그 앞의 2번까지 "
                       "센 통계입니다. 손상된 기록 파일은 기록보기를 열면 정리됩니다.")
            << "시도 2번";
        QTest::newRow("damaged first line")
            << true << QByteArray("\r\n2 = 2 : 1\r\n")
            << QString("기록 파일의 첫 줄부터 손상되어 읽지 못했습니다. 손상된 기록 파일은 "
                       "기록보기를 열면 정리됩니다.")
            << "시도 0번";
        QByteArray many = "2 = 2 : 1\r\n";
        for (int i = 0; i < 101; ++i) many += "3 ";
        QTest::newRow("101 questions on the second line")
            << true << many + "= 3 : 1\r\n2 = 2 : 1\r\n"
            << QString("기록 파일의 2번째 줄은 문제나 답이 100개가 넘어 그 줄부터는 세지 "
                       "않았습니다. 그 앞의 1번까지 센 통계입니다.")
            << "시도 1번";
    }

    void missingEmptyAndDamagedFiles()
    {
        QFETCH(bool, exists);
        QFETCH(QByteArray, file);
        QFETCH(QString, status);
        QFETCH(QString, attempts);
        if (exists) WriteFile(RecordsFileName, file);

        st_->ShowStats();
        QVERIFY(st_->isVisible());
        QVERIFY(st_->Status->isVisible());
        QCOMPARE(st_->Status->text(), status);
        QCOMPARE(st_->Attempts->text(), attempts);
        QCOMPARE(QFile::exists(QString::fromLatin1(RecordsFileName)), exists);
        QCOMPARE(FileBytes(RecordsFileName), file);
    }

    // A damaged history the records view could neither move aside nor
    // delete (a folder the player may not write; under root, the player is
    // the user nobody): the window says so instead of promising that the
    // records view sets it aside.
    void damagedHistoryThatCannotBeSetAside()
    {
        const QByteArray file("2 = 2 : 1\r\n\r\n");
        WriteFile(RecordsFileName, file);
        const bool root = geteuid() == 0;
        bool ok =
            !root || (chown(".", 65534, 65534) == 0 && chown(RecordsFileName, 65534, 65534) == 0);
        ok = ok && chmod(".", 0555) == 0 && (!root || seteuid(65534) == 0);
        const std::vector<std::string> view = ok ? RecordsViewLines() : std::vector<std::string>{};
        if (ok) st_->ShowStats();
        if (root) QCOMPARE(seteuid(0), 0);
        QCOMPARE(chmod(".", 0755), 0);
        QVERIFY(ok);
        QCOMPARE(view.size(), size_t(3));
        QCOMPARE(st_->Status->text(),
                 QString("기록 파일의 2번째 줄이 손상되어 그 뒤는 읽지 못했습니다. 그 앞의 1번까지 "
                         "센 통계입니다. ") +
                     TamperedLine3);
        QCOMPARE(FileBytes(RecordsFileName), file);
        // Set aside once it can be: the promise is back.
        QCOMPARE(RecordsViewLines().size(), size_t(2));
        QVERIFY(!QFile::exists(QString::fromLatin1(RecordsFileName)));
        WriteFile(RecordsFileName, file);
        st_->ShowStats();
        QVERIFY(st_->Status->text().endsWith("손상된 기록 파일은 기록보기를 열면 정리됩니다."));
    }

    // A records file that is there but cannot be read: the error leaves
    // ShowStats (for the program's error box), and the window stays hidden.
    void unreadableFileLeavesTheWindowAlone()
    {
        QVERIFY(QDir().mkdir(QString::fromLatin1(RecordsFileName)));
        QVERIFY_THROWS_EXCEPTION(EFOpenError, st_->ShowStats());
        QVERIFY(!st_->isVisible());
    }

    // 50 attempts wrong, then 100 right: the whole history and the last
    // hundred, chosen in the window without reading the file again.
    void wholeHistoryOrLastHundred()
    {
        QByteArray file;
        for (int i = 0; i < 50; ++i) file += "0 = 1 : 0\r\n";
        for (int i = 0; i < 100; ++i) file += "0 7 = 0 7 : 1\r\n";
        WriteFile(RecordsFileName, file);
        st_->ShowStats();
        QVERIFY(st_->AllButton->isChecked());
        QCOMPARE(Totals(), (QStringList{"시도 150번", "성공 100번", "성공률 66.7%",
                                        "들려준 음 250개", "제자리에서 맞힌 음 200개 (80.0%)"}));
        QCOMPARE(st_->Notes->model()->index(0, 4).data().toString(), QString("1 1옥레 (50번)"));

        QFile::remove(QString::fromLatin1(RecordsFileName));
        QTest::mouseClick(st_->RecentButton, Qt::LeftButton);
        QVERIFY(st_->RecentButton->isChecked());
        QCOMPARE(Totals(), (QStringList{"시도 100번", "성공 100번", "성공률 100.0%",
                                        "들려준 음 200개", "제자리에서 맞힌 음 200개 (100.0%)"}));
        QCOMPARE(st_->Notes->model()->index(0, 4).data().toString(), QString("없음"));
        QCOMPARE(st_->ChartTitle->text(), QString("최근 100번의 성공률 (10번씩 묶음)"));
        QCOMPARE(st_->Chart->Blocks().size(), size_t(10));
        QCOMPARE(st_->Chart->Blocks().front().First, int64_t(51));

        // The choice stays for the next showing.
        st_->close();
        WriteFile(RecordsFileName, file + "3 = 4 : 0\r\n");
        st_->ShowStats();
        QVERIFY(st_->RecentButton->isChecked());
        QCOMPARE(st_->Attempts->text(), QString("시도 100번"));
        QCOMPARE(st_->Successes->text(), QString("성공 99번"));
        st_->SetRecent(false);
        QCOMPARE(st_->Attempts->text(), QString("시도 151번"));
    }

    // Big numbers are grouped by thousands.
    void largeCountsAreGrouped()
    {
        QByteArray file;
        for (int i = 0; i < 1234; ++i) file += "2 = 2 : 1\r\n";
        WriteFile(RecordsFileName, file);
        st_->ShowStats();
        QCOMPARE(st_->Attempts->text(), QString("시도 1,234번"));
        QVERIFY(st_->Chart->Blocks().size() <= size_t(MaxHistoryBlocks));
        QCOMPARE(st_->ChartTitle->text(), QString("성공률 추이 (32번씩 묶음)"));
    }

    // The attempts a bar covers read the same in its tooltip and to a
    // screen reader, the last block not yet full included.
    void barRangesInTooltipAndDescription()
    {
        QByteArray file;
        for (int i = 0; i < 1233; ++i) file += "2 = 2 : 1\r\n";
        file += "2 = 3 : 0\r\n";
        WriteFile(RecordsFileName, file);
        st_->ShowStats();
        QVERIFY(QTest::qWaitForWindowExposed(st_));
        const QStringList parts = QAccessible::queryAccessibleInterface(st_->Chart)
                                      ->text(QAccessible::Description)
                                      .split(QStringLiteral(", "));
        QCOMPARE(parts.size(), static_cast<qsizetype>(st_->Chart->Blocks().size()));
        QCOMPARE(parts.front(), QString("1–32번째 100.0%"));
        QCOMPARE(parts.back(), QString("1,217–1,234번째 94.4%"));

        const auto tipAt = [&](QPoint p) {
            QHelpEvent help(QEvent::ToolTip, p, st_->Chart->mapToGlobal(p));
            QApplication::sendEvent(st_->Chart, &help);
            return QToolTip::text();
        };
        const int h = st_->Chart->height() / 2;
        const QPoint last(st_->Chart->width() - 10, h);
        QCOMPARE(st_->Chart->BlockAt(last), static_cast<int>(st_->Chart->Blocks().size()) - 1);
        QCOMPARE(tipAt(last), QString("1,217–1,234번째 시도: 성공 17번 / 18번 (94.4%)"));
        const QPoint first(40, h);
        QCOMPARE(st_->Chart->BlockAt(first), 0);
        QCOMPARE(tipAt(first), QString("1–32번째 시도: 성공 32번 / 32번 (100.0%)"));
        QToolTip::hideText();
    }

    // Bars as tall as the block's success rate: a block all right reaches
    // the top line, one all wrong shows no bar.
    void chartDrawsTheRates()
    {
        WriteFile(RecordsFileName, "2 = 2 : 1\r\n2 = 3 : 0\r\n");
        st_->ShowStats();
        QVERIFY(QTest::qWaitForWindowExposed(st_));
        const QImage image = st_->Chart->grab().toImage();
        const int w = st_->Chart->width();
        const int h = st_->Chart->height();
        const auto at = [&](double fx, double fy) {
            const QPoint p(static_cast<int>(w * fx), static_cast<int>(h * fy));
            return QColor(image.pixel(p * image.devicePixelRatio()));
        };
        const QColor base = st_->Chart->palette().color(QPalette::Base);
        QCOMPARE(st_->Chart->BlockAt(QPoint(w / 3, h / 2)), 0);
        QCOMPARE(st_->Chart->BlockAt(QPoint(w * 4 / 5, h / 2)), 1);
        QCOMPARE(st_->Chart->BlockAt(QPoint(1, h / 2)), -1);
        QVERIFY(at(0.3, 0.3).blue() > at(0.3, 0.3).red() + 60);
        QCOMPARE(at(0.8, 0.3), base);
    }

    // Closing only hides; the window keeps its icon, its one instance, and
    // is rebuilt from the file when shown again.
    void closingHidesAndReopeningRebuilds()
    {
        QCOMPARE(st_->windowTitle(), QString("통계"));
        QCOMPARE(st_->windowIcon().pixmap(32).toImage(), ProgramIcon().pixmap(32).toImage());
        QVERIFY(st_->windowFlags() & Qt::WindowMinimizeButtonHint);
        WriteFile(RecordsFileName, "2 = 2 : 1\r\n");
        st_->ShowStats();
        QCOMPARE(st_->Attempts->text(), QString("시도 1번"));

        QPointer<TStats> window(st_);
        QTest::mouseClick(st_->Button1, Qt::LeftButton);
        QVERIFY(!st_->isVisible());
        QApplication::processEvents();
        QVERIFY(!window.isNull());

        WriteFile(RecordsFileName, "2 = 2 : 1\r\n2 = 2 : 1\r\n");
        st_->ShowStats();
        QVERIFY(st_->isVisible());
        QCOMPARE(st_->Attempts->text(), QString("시도 2번"));
        QVERIFY(st_->close());
        QVERIFY(!window.isNull());
    }
};

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    StatsWindowTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "StatsWindowTest.moc"

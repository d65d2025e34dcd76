// The records window and the About window, driven through their window
// handles the way the player drives them: keys and clicks go through Qt's
// own delivery (shortcut override, focus, pointer grab, context menu).
#include "App.h"
#include "BoxCatcher.h"
#include "Errors.h"
#include "Fakes.h"
#include "Notes.h"
#include "Pictures.h"
#include "Quiz.h"
#include "Records.h"
#include "Shell.h"
#include "Unit2.h"
#include "Unit3.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <QWindow>

#include <functional>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A place in the text view as column and line, for comparing.
QPoint Spot(TMemo::Pos p)
{
    return QPoint(static_cast<int>(p.column), static_cast<int>(p.line));
}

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

}  // namespace

class RecordsWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString oldDir_;
    TFakePlayer player_;
    TFakeDisplay display_;
    TDatabase* db_ = nullptr;

    QWindow* Win() { return db_->windowHandle(); }
    QString Text() { return db_->Memo1->toPlainText(); }

    void RemoveRecords()
    {
        QDir().rmdir(QString::fromLatin1(RecordsFileName));
        QFile::remove(QString::fromLatin1(RecordsFileName));
    }

    // Answers the current quiz with these keys, through the quiz engine.
    void Answer(std::initializer_list<int32_t> keys)
    {
        for (int32_t k : keys) AnswerKey(k);
    }

    // Shows the window with the records file and gives the view the focus.
    void ShowFocused()
    {
        db_->ShowRecords();
        QVERIFY(QTest::qWaitForWindowActive(db_));
        db_->Memo1->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(db_->Memo1));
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
        RemoveRecords();
        db_ = new TDatabase;
        Database = db_;
    }

    void cleanup()
    {
        delete db_;
        db_ = nullptr;
    }

    // Two attempts at the first quiz after a launch (5 4 2): one right, one
    // wrong, written by the engine; each is one line of the view.
    void showsTheAttemptsOfAQuiz()
    {
        StartQuiz("3");
        Answer({5, 4, 2});
        Answer({5, 4, 0});
        QCOMPARE(FileBytes(RecordsFileName),
                 QByteArray("5 4 2 = 5 4 2 : 1\r\n5 4 2 = 5 4 0 : 0\r\n"));

        db_->ShowRecords();
        QVERIFY(db_->isVisible());
        QCOMPARE(Text(), QString("1옥라 1옥솔 1옥미 = 1옥라 1옥솔 1옥미 : 성공\n"
                                 "1옥라 1옥솔 1옥미 = 1옥라 1옥솔 1옥도 : 실패"));
        QCOMPARE(db_->Memo1->lineCount(), 2);
    }

    void missingEmptyAndDamagedFiles_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("view");
        QTest::addColumn<bool>("kept");
        QTest::newRow("no file") << false << QByteArray() << QString(NoRecordsLine) << false;
        QTest::newRow("empty file") << true << QByteArray() << QString() << true;
        const QString tampered = QString(TamperedLine1) + "\n" + TamperedLine2;
        QTest::newRow("damaged last line")
            << true << QByteArray("2 = 2 : 1\r\n2 = 2 : 1 x\r\n") << tampered << false;
        QTest::newRow("damaged first line")
            << true << QByteArray("2  = 2 : 1\r\n2 = 2 : 1\r\n") << tampered << false;
        QTest::newRow("empty line between")
            << true << QByteArray("2 = 2 : 1\r\n\r\n2 = 2 : 1\r\n") << tampered << false;
    }

    void missingEmptyAndDamagedFiles()
    {
        QFETCH(bool, exists);
        QFETCH(QByteArray, file);
        QFETCH(QString, view);
        QFETCH(bool, kept);
        if (exists) WriteFile(RecordsFileName, file);

        db_->ShowRecords();
        QVERIFY(db_->isVisible());
        QCOMPARE(Text(), view);
        QCOMPARE(db_->Memo1->lineCount(), view.count('\n') + 1);
        QCOMPARE(QFile::exists(QString::fromLatin1(RecordsFileName)), kept);
    }

    // A damaged history in a folder the player may not write (under root,
    // the player is the user nobody): after the two reset lines, a third
    // says that it could not be set aside, and it stays as it was.
    void damagedHistoryThatCannotBeSetAside()
    {
        const QByteArray file("2 = 2 : 1\r\n\r\n");
        WriteFile(RecordsFileName, file);
        const bool root = geteuid() == 0;
        bool ok = !root || (chown(".", 65534, 65534) == 0 &&
                            chown(RecordsFileName, 65534, 65534) == 0 && seteuid(65534) == 0);
        ok = ok && chmod(".", 0555) == 0;
        if (ok) db_->ShowRecords();
        QCOMPARE(chmod(".", 0755), 0);
        if (root) QCOMPARE(seteuid(0), 0);
        QVERIFY(ok);
        QCOMPARE(Text(), QString(TamperedLine1) + "\n" + TamperedLine2 + "\n" + TamperedLine3);
        QCOMPARE(FileBytes(RecordsFileName), file);
        // Once it can be, it is set aside.
        db_->ShowRecords();
        QCOMPARE(Text(), QString(TamperedLine1) + "\n" + TamperedLine2);
        QVERIFY(!QFile::exists(QString::fromLatin1(RecordsFileName)));
    }

    // A records file that is there but cannot be read: the error leaves
    // ShowRecords (for the program's error box), the window stays hidden and
    // its text as it was.
    void unreadableFileLeavesTheWindowAlone()
    {
        QVERIFY(QDir().mkdir(QString::fromLatin1(RecordsFileName)));
        try {
            db_->ShowRecords();
            QFAIL("no error");
        } catch (const EFOpenError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QString("Cannot open file Database.txt"));
        }
        QVERIFY(!db_->isVisible());
        QCOMPARE(Text(), QString("Memo1"));
    }

    // No key changes the text, moves the caret or the selection, or reaches
    // the clipboard. A selection is made first, so that typing would replace
    // it, Delete remove it, Ctrl+C copy it and an arrow collapse it.
    void keysChangeNothing_data()
    {
        QTest::addColumn<QList<QKeyCombination>>("keys");
        using K = QList<QKeyCombination>;
        const auto ctrl = [](Qt::Key k) { return QKeyCombination(Qt::ControlModifier, k); };
        const auto shift = [](Qt::Key k) { return QKeyCombination(Qt::ShiftModifier, k); };
        QTest::newRow("letters and digits") << K{Qt::Key_A, Qt::Key_B, Qt::Key_1, Qt::Key_Space};
        QTest::newRow("Return") << K{Qt::Key_Return};
        QTest::newRow("Enter") << K{Qt::Key_Enter};
        QTest::newRow("BackSpace") << K{Qt::Key_Backspace};
        QTest::newRow("Delete") << K{Qt::Key_Delete};
        QTest::newRow("arrows") << K{Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down};
        QTest::newRow("Home End") << K{Qt::Key_Home, Qt::Key_End};
        QTest::newRow("pages") << K{Qt::Key_PageDown, Qt::Key_PageUp};
        QTest::newRow("Shift+arrows") << K{shift(Qt::Key_Right), shift(Qt::Key_Down)};
        QTest::newRow("Ctrl+Home End") << K{ctrl(Qt::Key_End), ctrl(Qt::Key_Home)};
        QTest::newRow("Ctrl+V") << K{ctrl(Qt::Key_V)};
        QTest::newRow("Shift+Insert") << K{shift(Qt::Key_Insert)};
        QTest::newRow("Ctrl+X") << K{ctrl(Qt::Key_X)};
        QTest::newRow("Ctrl+C") << K{ctrl(Qt::Key_C)};
        QTest::newRow("Ctrl+A") << K{ctrl(Qt::Key_A)};
    }

    void keysChangeNothing()
    {
        QFETCH(QList<QKeyCombination>, keys);
        WriteFile(RecordsFileName, "5 4 2 = 5 4 2 : 1\r\n10 = 9 : 0\r\n2 = 2 : 1\r\n");
        ShowFocused();
        const QString before = Text();
        db_->Memo1->setSelection({0, 2}, {0, 12});
        QGuiApplication::clipboard()->setText(QStringLiteral("클립보드"));

        for (const QKeyCombination key : keys)
            QTest::keyClick(Win(), key.key(), key.keyboardModifiers());
        QApplication::processEvents();

        QCOMPARE(Text(), before);
        QCOMPARE(Spot(db_->Memo1->anchor()), QPoint(2, 0));
        QCOMPARE(Spot(db_->Memo1->position()), QPoint(12, 0));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("클립보드"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(db_->Memo1));
    }

    // Composed Hangul comes as an input-method commit, not as key presses.
    void inputMethodChangesNothing()
    {
        ShowFocused();
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("가"));
        QApplication::sendEvent(db_->Memo1, &commit);
        QCOMPARE(Text(), QString(NoRecordsLine));
    }

    // Tab reaches the button from the view; there Space, Return and Enter
    // press it.
    void tabMovesToButton1_data()
    {
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<Qt::Key>("press");
        QTest::addColumn<Qt::KeyboardModifiers>("pressModifiers");
        const Qt::KeyboardModifiers none;
        QTest::newRow("Tab, Space") << Qt::Key_Tab << none << Qt::Key_Space << none;
        QTest::newRow("Shift+Tab, Space")
            << Qt::Key_Backtab << Qt::KeyboardModifiers(Qt::ShiftModifier) << Qt::Key_Space << none;
        QTest::newRow("Tab, Return") << Qt::Key_Tab << none << Qt::Key_Return << none;
        QTest::newRow("Tab, Enter")
            << Qt::Key_Tab << none << Qt::Key_Enter << Qt::KeyboardModifiers(Qt::KeypadModifier);
    }

    void tabMovesToButton1()
    {
        QFETCH(Qt::Key, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(Qt::Key, press);
        QFETCH(Qt::KeyboardModifiers, pressModifiers);
        ShowFocused();
        QTest::keyClick(Win(), key, modifiers);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(db_->Button1));
        QCOMPARE(Text(), QString(NoRecordsLine));
        QSignalSpy clicked(db_->Button1, &QPushButton::clicked);
        QTest::keyClick(Win(), press, pressModifiers);
        QCOMPARE(clicked.count(), 1);
        QTRY_VERIFY(!db_->isVisible());
    }

    // The mouse still works on the text: a double click selects a word, and
    // the context menu pastes; the paste is only on screen, and the next
    // ShowRecords rebuilds the text from the file.
    void mouseAndContextMenuStillWork()
    {
        WriteFile(RecordsFileName, "2 = 2 : 1\r\n");
        ShowFocused();
        const QByteArray file = FileBytes(RecordsFileName);
        QCOMPARE(Text(), QString("1옥미 = 1옥미 : 성공"));

        const QPoint onFirstWord = db_->Memo1->viewport()->mapTo(db_, QPoint(10, 8));
        QTest::mouseDClick(Win(), Qt::LeftButton, {}, onFirstWord);
        QTRY_VERIFY(db_->Memo1->hasSelection());
        QCOMPARE(db_->Memo1->selectedText(), QString("1옥미"));

        QGuiApplication::clipboard()->setText(QStringLiteral("붙임"));
        QString offered;
        WhenUp([] { return QApplication::activePopupWidget(); },
               [&offered](QWidget* w) {
                   auto* menu = qobject_cast<QMenu*>(w);
                   if (!menu) return;
                   for (QAction* a : menu->actions())
                       if (!a->isSeparator()) offered += a->objectName() + QLatin1Char(' ');
                   QAction* paste = menu->findChild<QAction*>(QStringLiteral("edit-paste"));
                   if (paste) paste->trigger();
                   menu->close();
               });
        QTest::mouseClick(Win(), Qt::RightButton, {}, onFirstWord);
        QTRY_VERIFY(!offered.isEmpty());
        QVERIFY2(offered.contains("edit-paste") && offered.contains("select-all"),
                 qPrintable(offered));
        QTRY_COMPARE(Text(), QString("붙임 = 1옥미 : 성공"));
        QCOMPARE(FileBytes(RecordsFileName), file);
        // the paste could be undone from the menu, but not with Ctrl+Z
        QTest::keyClick(Win(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Text(), QString("붙임 = 1옥미 : 성공"));

        // Closing keeps the text; reopening rebuilds it from the file.
        db_->Button1->click();
        QVERIFY(!db_->isVisible());
        QCOMPARE(Text(), QString("붙임 = 1옥미 : 성공"));
        db_->ShowRecords();
        QCOMPARE(Text(), QString("1옥미 = 1옥미 : 성공"));
    }

    // "닫기" and the close box only hide the window; the next ShowRecords
    // shows what the file holds then.
    void reopeningRebuildsTheText()
    {
        StartQuiz("3");
        Answer({5, 4, 2});
        db_->ShowRecords();
        const QString first("1옥라 1옥솔 1옥미 = 1옥라 1옥솔 1옥미 : 성공");
        QCOMPARE(Text(), first);

        QTest::mouseClick(db_->Button1, Qt::LeftButton);
        QVERIFY(!db_->isVisible());
        Answer({2, 4, 5});
        QCOMPARE(Text(), first);

        db_->ShowRecords();
        QVERIFY(db_->isVisible());
        QCOMPARE(Text(), first + "\n1옥라 1옥솔 1옥미 = 1옥미 1옥솔 1옥라 : 실패");

        QPointer<TDatabase> window(db_);
        QVERIFY(db_->close());
        QVERIFY(!db_->isVisible());
        QApplication::processEvents();
        QVERIFY(!window.isNull());
        RemoveRecords();
        db_->ShowRecords();
        QCOMPARE(Text(), QString(NoRecordsLine));
    }

    // Placed as designed; the view follows the window's edges, the button
    // keeps its place.
    void viewFollowsTheWindow()
    {
        QCOMPARE(db_->windowTitle(), QString("Database"));
        QCOMPARE(db_->geometry(), QRect(192, 114, 522, 373));
        QVERIFY(db_->windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(!(db_->windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(db_->Memo1->geometry(), QRect(8, 8, 505, 307));
        QCOMPARE(db_->Button1->geometry(), QRect(440, 328, 75, 33));
        QCOMPARE(db_->Button1->text(), QString("닫기"));
        QCOMPARE(Text(), QString("Memo1"));
        QVERIFY(!db_->windowIcon().isNull());
        QCOMPARE(db_->windowIcon().pixmap(32).toImage(), ProgramIcon().pixmap(32).toImage());

        db_->ShowRecords();
        QVERIFY(QTest::qWaitForWindowExposed(db_));
        db_->resize(800, 600);
        QTRY_COMPARE(db_->Memo1->geometry(), QRect(8, 8, 783, 534));
        QCOMPARE(db_->Button1->geometry(), QRect(440, 328, 75, 33));
        db_->resize(300, 200);
        QTRY_COMPARE(db_->Memo1->geometry(), QRect(8, 8, 283, 134));
        QCOMPARE(db_->Button1->geometry(), QRect(440, 328, 75, 33));
    }

    // A long record stays one line of the view and scrolls sideways.
    void longRecordsScrollSideways()
    {
        QByteArray line;
        for (int i = 0; i < 100; ++i) line += "15 ";
        line += "= ";
        for (int i = 0; i < 100; ++i) line += "14 ";
        line += ": 1\r\n";
        WriteFile(RecordsFileName, line + line + line);
        db_->ShowRecords();
        QVERIFY(QTest::qWaitForWindowExposed(db_));
        QCOMPARE(db_->Memo1->lineCount(), 3);
        QTRY_VERIFY(db_->Memo1->horizontalScrollBar()->maximum() > 0);
        QVERIFY(db_->Memo1->horizontalScrollBar()->isVisible());
        QVERIFY(db_->Memo1->verticalScrollBar()->isVisible());
    }

    // A record wider than the sideways scrolling reaches (2^31 pixels; made
    // so here by a font of 4,000 pixels, so that a file of 600 KB does it):
    // the view's error leaves ShowRecords before anything is laid out, the
    // window stays hidden with its text, and the file as it was. The same
    // record in the window's own font is shown.
    void recordTooWideToScrollIsRefused()
    {
        QByteArray notes;
        for (int i = 0; i < 150000; ++i) notes += "1 ";
        const QByteArray file = "2 = 2 : 1\r\n" + notes + "= " + notes + ": 1\r\n";
        WriteFile(RecordsFileName, file);
        const QFont font = db_->Memo1->font();
        QFont huge = font;
        huge.setPixelSize(4000);
        db_->Memo1->setFont(huge);
        try {
            db_->ShowRecords();
            QFAIL("no error");
        } catch (const std::runtime_error& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QString("Text exceeds memo capacity"));
        }
        QVERIFY(!db_->isVisible());
        QCOMPARE(Text(), QString("Memo1"));
        QCOMPARE(FileBytes(RecordsFileName), file);

        db_->Memo1->setFont(font);
        db_->ShowRecords();
        QVERIFY(db_->isVisible());
        QCOMPARE(db_->Memo1->lineCount(), 2);
    }
};

// The text view on its own: the context menu's edits, mouse selection and
// scrolling, and painting, on texts of a few and of many lines.
class MemoTest : public QObject {
    Q_OBJECT

    TMemo* memo_ = nullptr;

    QWindow* Win() { return memo_->window()->windowHandle(); }

    // A point of the view's viewport, in the window's coordinates.
    QPoint On(QPoint viewportPos) { return memo_->viewport()->mapTo(memo_->window(), viewportPos); }

    QAction* Action(QMenu* menu, const char* name)
    {
        return menu->findChild<QAction*>(QLatin1String(name));
    }

private slots:
    void init()
    {
        memo_ = new TMemo;
        memo_->setFont(FormFont());
        memo_->resize(300, 200);
        memo_->show();
        QVERIFY(QTest::qWaitForWindowExposed(memo_));
    }

    void cleanup()
    {
        delete memo_;
        memo_ = nullptr;
    }

    void menuEdits_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("text");       // after the action
        QTest::addColumn<QString>("clipboard");  // after the action
        QTest::addColumn<QPoint>("caret");       // column, line
        // "ab|cd|ef" with "b|c" selected, the clipboard holding "X", CR LF, "Y"
        QTest::newRow("cut") << "edit-cut"
                             << "ad\nef"
                             << "b\nc" << QPoint(1, 0);
        QTest::newRow("copy") << "edit-copy"
                              << "ab\ncd\nef"
                              << "b\nc" << QPoint(1, 1);
        QTest::newRow("paste") << "edit-paste"
                               << "aX\nYd\nef"
                               << "X\r\nY" << QPoint(1, 1);
        QTest::newRow("delete") << "edit-delete"
                                << "ad\nef"
                                << "X\r\nY" << QPoint(1, 0);
        QTest::newRow("select all") << "select-all"
                                    << "ab\ncd\nef"
                                    << "X\r\nY" << QPoint(2, 2);
    }

    void menuEdits()
    {
        QFETCH(QString, action);
        QFETCH(QString, text);
        QFETCH(QString, clipboard);
        QFETCH(QPoint, caret);
        const QString before("ab\ncd\nef");
        memo_->setPlainText("ab\r\ncd\ref");
        QCOMPARE(memo_->toPlainText(), before);
        QCOMPARE(memo_->lineCount(), 3);
        QGuiApplication::clipboard()->setText("X\r\nY");

        // nothing selected: only paste and select all apply
        std::unique_ptr<QMenu> menu(memo_->createStandardContextMenu());
        for (const char* name : {"edit-undo", "edit-cut", "edit-copy", "edit-delete"})
            QVERIFY2(!Action(menu.get(), name)->isEnabled(), name);
        QVERIFY(Action(menu.get(), "edit-paste")->isEnabled());
        QVERIFY(Action(menu.get(), "select-all")->isEnabled());

        memo_->setSelection({0, 1}, {1, 1});
        QCOMPARE(memo_->selectedText(), QString("b\nc"));
        menu.reset(memo_->createStandardContextMenu());
        Action(menu.get(), action.toLatin1().constData())->trigger();
        QCOMPARE(memo_->toPlainText(), text);
        QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
        QCOMPARE(Spot(memo_->position()), caret);
        if (action == "select-all") QCOMPARE(memo_->selectedText(), before);

        // A change is undone from the menu, and undoing again redoes it.
        menu.reset(memo_->createStandardContextMenu());
        QCOMPARE(Action(menu.get(), "edit-undo")->isEnabled(), text != before);
        if (text == before) return;
        Action(menu.get(), "edit-undo")->trigger();
        QCOMPARE(memo_->toPlainText(), before);
        memo_->undo();
        QCOMPARE(memo_->toPlainText(), text);
    }

    // Dragging selects across lines; Shift and a click moves the caret end
    // of the selection; dragging below the view scrolls it.
    void mouseSelects()
    {
        QStringList lines;
        for (int i = 0; i < 200; ++i) lines << QString("%1옥미 = 줄 %2").arg(i % 3 + 1).arg(i);
        memo_->setPlainText(lines.join('\n'));
        const int h = memo_->fontMetrics().lineSpacing();
        const int row = 2 + h / 2;  // middle of the first line

        QTest::mousePress(Win(), Qt::LeftButton, {}, On(QPoint(2, row)));
        QTest::mouseMove(Win(), On(QPoint(250, row + 2 * h)));
        QTest::mouseRelease(Win(), Qt::LeftButton, {}, On(QPoint(250, row + 2 * h)));
        QCOMPARE(Spot(memo_->anchor()), QPoint(0, 0));
        QCOMPARE(memo_->selectedText(), lines.mid(0, 3).join('\n'));

        QTest::mouseClick(Win(), Qt::LeftButton, Qt::ShiftModifier, On(QPoint(2, row + h)));
        QCOMPARE(memo_->selectedText(), lines[0] + '\n');

        QCOMPARE(memo_->firstVisibleLine(), 0);
        QTest::mousePress(Win(), Qt::LeftButton, {}, On(QPoint(2, row)));
        QTest::mouseMove(Win(), On(QPoint(20, memo_->viewport()->height() + 30)));
        QTRY_VERIFY(memo_->firstVisibleLine() > 5);
        QTest::mouseRelease(Win(), Qt::LeftButton, {},
                            On(QPoint(20, memo_->viewport()->height() + 30)));
        const qsizetype top = memo_->firstVisibleLine();
        QTest::qWait(150);
        QCOMPARE(memo_->firstVisibleLine(), top);
        QVERIFY(memo_->position().line > top);
        QCOMPARE(memo_->anchor().line, 0);
    }

    // Many lines: the scroll range is one step a line, the caret brought to
    // the last line scrolls it into sight, and a point of the view finds the
    // line shown there.
    void manyLines()
    {
        std::vector<std::string> entries;
        for (int i = 0; i < 100000; ++i)
            entries.push_back("2옥도 = " + std::to_string(i) + " : 성공\n");
        memo_->setLines(std::move(entries));
        QCOMPARE(memo_->lineCount(), 100000);
        QCOMPARE(memo_->line(99999), QString("2옥도 = 99999 : 성공"));
        const int pages = memo_->verticalScrollBar()->pageStep();
        QVERIFY(pages > 3);
        QCOMPARE(memo_->verticalScrollBar()->maximum(), 100000 - pages);

        memo_->setSelection({99999, 0}, {99999, 3});
        QCOMPARE(memo_->firstVisibleLine(), 100000 - pages);
        const int h = memo_->fontMetrics().lineSpacing();
        QCOMPARE(memo_->posAt(QPoint(1, 2 + h / 2)).line, 100000 - pages);
        QCOMPARE(memo_->posAt(QPoint(1, 2 + h * (pages - 1) + h / 2)).line, 99999);
        QCOMPARE(memo_->selectedText(), QString("2옥도"));

        memo_->setLines(std::vector<std::string>{});
        QCOMPARE(memo_->lineCount(), 1);
        QCOMPARE(memo_->toPlainText(), QString());
        QCOMPARE(memo_->verticalScrollBar()->maximum(), 0);
    }

    // A line far too long to lay out whole (160 KB here; 40 MB happen) is
    // laid out a stretch at a time: scrolled to its end, the end is drawn
    // where laying out the whole line would put it, in sight, and a click
    // there finds it.
    void longLineEnd()
    {
        std::string text;
        for (int i = 0; i < 20000; ++i) text += "1옥레 ";
        text += "1옥미 1옥파 : 성공";
        memo_->setLines(std::vector<std::string>{text + "\n", "2옥도 = 2옥도 : 실패\n"});
        const QString whole = QString::fromStdString(text);
        QCOMPARE(memo_->line(0), whole);
        const qsizetype last = whole.size() - 1;

        QTextLayout layout(whole, memo_->font());
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(1e7);
        layout.endLayout();

        QScrollBar* h = memo_->horizontalScrollBar();
        QVERIFY(std::abs(h->maximum() + memo_->viewport()->width() - 7 - line.naturalTextWidth()) <=
                2);
        h->setValue(h->maximum());
        QApplication::processEvents();
        const QRect end = memo_->characterRect({0, last});
        QVERIFY2(memo_->viewport()->rect().contains(end), "the last character is out of sight");
        QVERIFY(std::abs(end.left() - (3 - h->value() + line.cursorToX(static_cast<int>(last)))) <=
                2);
        QCOMPARE(memo_->posAt(end.center()), (TMemo::Pos{0, last}));
        // Characters side by side, none over another.
        for (qsizetype c = last - 40; c < last; ++c)
            QVERIFY(memo_->characterRect({0, c}).right() <
                    memo_->characterRect({0, c + 1}).left() + 1);

        // The end is drawn: ink where the last character is, none after it.
        const QImage shot = memo_->viewport()->grab().toImage();
        const auto inked = [&](const QRect& r) {
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = std::max(0, r.left()); x <= std::min(shot.width() - 1, r.right()); ++x)
                    if (qGray(shot.pixel(x, y)) < 128) return true;
            return false;
        };
        QVERIFY2(inked(end), "nothing drawn at the end of the line");
        QVERIFY(!inked(QRect(end.right() + 3, end.top(), 30, end.height())));
    }

    // Assistive technology reads the text and moves the selection by
    // offsets into the whole text: UTF-16 units, one for each line end.
    void seenByAssistiveTechnology()
    {
        memo_->setPlainText(QString::fromUtf8("가나 \xF0\x9F\x98\x80x\ncd"));
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(memo_);
        QVERIFY(a);
        QCOMPARE(a->role(), QAccessible::EditableText);
        QCOMPARE(a->text(QAccessible::Value), memo_->toPlainText());
        QAccessibleTextInterface* t = a->textInterface();
        QVERIFY(t);
        QCOMPARE(t->characterCount(), 9);
        QCOMPARE(t->text(0, 9), memo_->toPlainText());
        QCOMPARE(t->text(5, 8), QString("x\nc"));

        t->setSelection(0, 3, 7);
        QCOMPARE(memo_->selectedText(), QString::fromUtf8("\xF0\x9F\x98\x80x\n"));
        QCOMPARE(Spot(memo_->position()), QPoint(0, 1));
        int from = -1, to = -1;
        t->selection(0, &from, &to);
        QCOMPARE(QPoint(from, to), QPoint(3, 7));
        QCOMPARE(t->cursorPosition(), 7);
        t->setCursorPosition(8);
        QCOMPARE(Spot(memo_->position()), QPoint(1, 1));
        QCOMPARE(t->selectionCount(), 0);
    }

    // The selection is painted in the highlight colour, and only it.
    void paintsTheSelection()
    {
        memo_->setPlainText("1옥라 1옥솔 1옥미\n2옥도");
        const QColor highlight = memo_->palette().color(QPalette::Inactive, QPalette::Highlight);
        const QColor active = memo_->palette().color(QPalette::Active, QPalette::Highlight);
        const auto highlighted = [&] {
            const QImage image = memo_->viewport()->grab().toImage();
            int n = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    if (c == highlight || c == active) ++n;
                }
            return n;
        };
        QCOMPARE(highlighted(), 0);
        memo_->setSelection({0, 0}, {0, 3});
        const int word = highlighted();
        QVERIFY(word > 0);
        memo_->selectAll();
        QVERIFY(highlighted() > 3 * word);
    }
};

class MakerWindowTest : public QObject {
    Q_OBJECT

    TMaker* maker_ = nullptr;

    const QString note_ = QStringLiteral(" 사용하시다가 버그가 발견 되시면 연락주세요.\r\n"
                                         "HP : 010-0000-0000\r\n"
                                         "이름 : 홍길동\r\n"
                                         "유용하게 이용해주시길 바랍니다. 감사합니다.");

private slots:
    void init()
    {
        maker_ = new TMaker;
        Maker = maker_;
        maker_->show();
        QVERIFY(QTest::qWaitForWindowExposed(maker_));
    }

    void cleanup()
    {
        delete maker_;
        maker_ = nullptr;
    }

    void laidOutAsDesigned()
    {
        QCOMPARE(maker_->windowTitle(), QString("Maker"));
        QCOMPARE(maker_->pos(), QPoint(572, 291));
        QCOMPARE(maker_->size(), QSize(170, 112));
        QCOMPARE(maker_->minimumSize(), maker_->maximumSize());
        QVERIFY(!(maker_->windowFlags() &
                  (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(maker_->GroupBox1->title(), QString("Make By TonvellDev"));
        QCOMPARE(maker_->GroupBox1->geometry(), QRect(0, 0, 170, 112));
        QCOMPARE(maker_->Image1->geometry(), QRect(8, 16, 153, 83));
        QCOMPARE(maker_->Image1->pixmap().deviceIndependentSize().toSize(), QSize(153, 83));
        // The program's icon in the title bar, as on every window.
        QVERIFY(!maker_->windowIcon().isNull());
        QCOMPARE(maker_->windowIcon().pixmap(32).toImage(), ProgramIcon().pixmap(32).toImage());

        // White inside the box, also where the logo does not reach and next
        // to the caption, while the window around it is not.
        const QImage box = maker_->GroupBox1->grab().toImage();
        for (const QPoint p : {QPoint(165, 60), QPoint(150, 2), QPoint(4, 104)})
            QCOMPARE(QColor(box.pixel(p * box.devicePixelRatio())), QColor(Qt::white));
        QVERIFY(maker_->palette().color(QPalette::Window) != QColor(Qt::white));
    }

    void clickShowsTheNote_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("on the logo") << "logo";
        QTest::newRow("on the frame") << "frame";
    }

    void clickShowsTheNote()
    {
        QFETCH(QString, where);
        QWidget* target =
            where == "logo" ? static_cast<QWidget*>(maker_->Image1) : maker_->GroupBox1;
        const QPoint at = where == "logo" ? maker_->Image1->rect().center() : QPoint(4, 104);
        QCOMPARE(maker_->childAt(target->mapTo(maker_, at)), target);

        TCaughtBox box;
        CatchBox(&box);
        QTest::mouseClick(maker_->windowHandle(), Qt::LeftButton, {}, target->mapTo(maker_, at));
        QTRY_VERIFY(box.seen);
        QCOMPARE(box.text, note_);
        QCOMPARE(box.title, ApplicationTitle());
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        QCOMPARE(box.buttons, 1);
        QVERIFY(maker_->isVisible());
    }

    // Only a left click counts, and only one released over the control.
    void otherPressesShowNothing()
    {
        const QPoint logo = maker_->Image1->mapTo(maker_, maker_->Image1->rect().center());
        TCaughtBox box;
        CatchBox(&box);
        QTest::mouseClick(maker_->windowHandle(), Qt::RightButton, {}, logo);
        QTest::mousePress(maker_->windowHandle(), Qt::LeftButton, {}, logo);
        QTest::mouseRelease(maker_->windowHandle(), Qt::LeftButton, {}, QPoint(300, 300));
        QTest::qWait(200);
        QVERIFY(!box.seen);
    }

    void closingOnlyHides()
    {
        QPointer<TMaker> window(maker_);
        QVERIFY(maker_->close());
        QApplication::processEvents();
        QVERIFY(!window.isNull());
        QVERIFY(!maker_->isVisible());
    }
};

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    int status = 0;
    {
        RecordsWindowTest t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        MemoTest t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        MakerWindowTest t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

#include "RecordsWindowTest.moc"

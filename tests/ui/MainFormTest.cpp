// The main window driven the way a player drives it: mouse events go to the
// window's handle, so Qt's own pointer grab decides which control gets them.
#include "AnswerKeys.h"
#include "App.h"
#include "BoxCatcher.h"
#include "CaretRest.h"
#include "Keys.h"
#include "Notes.h"
#include "Quiz.h"
#include "Records.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit4.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

// What the fake sound device and note player saw.
struct Probe {
    std::vector<int32_t> notes;       // PlayNote calls, in order
    std::vector<std::string> device;  // device calls: "seek 400", "play", "stop", ...
    int32_t position = 0;             // the device's position, ms
    bool playing = false;             // between a play and a stop or seek
    bool closed = false;
    bool realPlay = false;            // play through TNotePlayer (one real second)
    std::function<void()> afterNote;  // run after each note
    // At each cue: the frames the output had taken of the notes cued before.
    std::vector<int64_t> takenAtCue;
    // The voice of each seek and cue, of each note played, and the voices
    // given recordings.
    std::vector<int32_t> voices, noteVoices, voicesAdded;
};

class FakeDevice : public IAudioDevice {
public:
    explicit FakeDevice(Probe* probe) : probe_(probe) {}
    void AddVoice(int32_t voice, std::shared_ptr<IPcmSource>) override
    {
        probe_->voicesAdded.push_back(voice);
    }
    void Seek(int32_t voice, int32_t ms) override
    {
        probe_->position = ms;
        probe_->playing = false;
        end_ = 0;
        probe_->device.push_back("seek " + std::to_string(ms));
        probe_->voices.push_back(voice);
    }
    void Play(int64_t frames) override
    {
        probe_->playing = true;
        end_ = 0;
        probe_->device.push_back("play " + std::to_string(frames));
    }
    // An output that takes the frames in real time from the first cue on.
    void Cue(int32_t voice, int32_t ms, int64_t frames) override
    {
        probe_->voices.push_back(voice);
        probe_->takenAtCue.push_back(std::min(Taken(), end_));
        if (FramesPending() == 0) {
            start_ = Clock::now();
            end_ = 0;
            probe_->position = ms;
        }
        end_ += frames;
        probe_->playing = true;
        probe_->device.push_back("cue " + std::to_string(ms) + " " + std::to_string(frames));
    }
    void Stop() override
    {
        probe_->playing = false;
        end_ = 0;
        probe_->device.push_back("stop");
    }
    int32_t PositionMs() const override { return probe_->position; }
    bool Playing() const override { return probe_->playing; }
    int64_t FramesPending() const override { return std::max<int64_t>(end_ - Taken(), 0); }
    bool Flowing() const override { return true; }
    Clock::time_point HeardBy() const override
    {
        return start_ + std::chrono::microseconds(end_ * 1000000 / AudioRate);
    }
    void Close() override { probe_->closed = true; }

private:
    int64_t Taken() const
    {
        return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start_)
                   .count() *
               AudioRate / 1000000;
    }

    Probe* probe_;
    Clock::time_point start_{};
    int64_t end_ = 0;
};

// Records every note; sounds it through the real player only when asked,
// since a real note takes a second.
class FakePlayer : public TNotePlayer {
public:
    explicit FakePlayer(Probe* probe)
        : TNotePlayer(
              std::make_unique<FakeDevice>(probe),
              [](int32_t) { return std::make_shared<TPcmBuffer>(std::vector<int16_t>(2)); }),
          probe_(probe)
    {}
    void PlayNote(int32_t k) override
    {
        probe_->notes.push_back(k);
        probe_->noteVoices.push_back(Voice());
        if (probe_->realPlay) TNotePlayer::PlayNote(k);
        if (probe_->afterNote) probe_->afterNote();
    }

private:
    Probe* probe_;
};

// The next message box, with the result label as it read while the box was
// up.
struct Box : TCaughtBox {
    QString stateLabel;
};

void CatchBox(Box* box, TMainForm* form, Qt::Key key = Qt::Key_Return)
{
    ::CatchBox(box, key, [box, form] {
        if (form) box->stateLabel = form->State->text();
    });
}

// A key as the window system hands it over: to the window, spontaneous,
// with the physical key's scan code (an XKB key code, as on X11 and
// Wayland: the PC scan code plus 8) and the text the layout types there.
struct KeyStroke {
    int key;
    uint32_t scanCode;
    QString text;
    Qt::KeyboardModifiers modifiers = {};
};

// The keys the tables below type, by name: the arrows, Space, Tab, Return and
// the keypad's Enter; letters as a US layout types them ("a"); the same
// keys typing Hangul jamo ("ㅁ" is the A key's on a two-set Korean
// keyboard), with no Qt key code of their own; "0:a" the A key without a
// scan code; digits 1 to 9; "q:a" the Q key typing "a" (French layout); "ctrl+a".
KeyStroke Stroke(const QString& name)
{
    static const QString letters = QStringLiteral("asdfghjkwertyuiq");
    static const QString jamo = QStringLiteral("ㅁㄴㅇㄹㅎㅗㅓㅏㅈㄷㄱㅅㅛㅕㅑㅂ");
    static const uint32_t scans[] = {0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25,
                                     0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x10};
    if (name == "Left") return {Qt::Key_Left, 113, {}};
    if (name == "Right") return {Qt::Key_Right, 114, {}};
    if (name == "Space") return {Qt::Key_Space, 65, " "};
    if (name == "Tab") return {Qt::Key_Tab, 23, "\t"};
    if (name == "Return") return {Qt::Key_Return, 36, "\r"};
    if (name == "Enter") return {Qt::Key_Enter, 104, "\r", Qt::KeypadModifier};
    if (name == "0:a") return {Qt::Key_A, 0, "a"};
    if (name == "q:a") return {Qt::Key_A, 0x10 + 8, "a"};
    if (name == "ctrl+a") return {Qt::Key_A, 0x1E + 8, "\x01", Qt::ControlModifier};
    if (name.size() == 1 && letters.contains(name)) {
        const qsizetype i = letters.indexOf(name);
        return {Qt::Key_A + (name[0].unicode() - 'a'), scans[i] + 8, name};
    }
    if (name.size() == 1 && name[0] >= '1' && name[0] <= '9')
        return {Qt::Key_0 + (name[0].unicode() - '0'), uint32_t(name[0].unicode() - '0' + 1 + 8),
                name};
    if (name.size() == 1 && jamo.contains(name))
        return {Qt::Key_unknown, scans[jamo.indexOf(name)] + 8, name};
    qFatal("no key named %s", qPrintable(name));
}

}  // namespace

class MainFormTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString oldDir_;
    Probe probe_;
    TMainForm* form_ = nullptr;

    QWindow* Win() { return form_->windowHandle(); }
    QPoint OnKeyboard(int x, int y = 100) { return form_->Keyboard->mapTo(form_, QPoint(x, y)); }
    QPoint On(QWidget* w) { return w->mapTo(form_, w->rect().center()); }

    void ClickKeyboard(int x, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(Win(), button, {}, OnKeyboard(x));
    }

    void RemoveRecords()
    {
        QDir().rmdir(QString::fromLatin1(RecordsFileName));
        QFile::remove(QString::fromLatin1(RecordsFileName));
    }

    QByteArray Records()
    {
        QFile f(QString::fromLatin1(RecordsFileName));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Events of the window system carry the time they were made, in ms.
    quint64 clock_ = 1000;
    void SendKey(QEvent::Type type, const KeyStroke& k, bool autoRepeat = false,
                 bool sameTime = false)
    {
        QKeyEvent e(type, k.key, k.modifiers, k.scanCode, 0, 0, k.text, autoRepeat);
        e.setTimestamp(sameTime ? clock_ : ++clock_);
        QSpontaneKeyEvent::setSpontaneous(&e);
        qApp->notify(Win(), &e);
    }
    // One auto-repeat of a held key: a release and a press, marked as a
    // repeat by Qt, or (`marked` false) as the X server makes them and Qt
    // often leaves them: unmarked, both at one time.
    void Repeat(const KeyStroke& k, bool marked)
    {
        SendKey(QEvent::KeyRelease, k, marked);
        SendKey(QEvent::KeyPress, k, marked, !marked);
    }
    // Each key of a list of names pressed and let go.
    void Type(const QString& names)
    {
        for (const QString& name : names.split(' ', Qt::SkipEmptyParts)) {
            const KeyStroke k = Stroke(name);
            SendKey(QEvent::KeyPress, k);
            SendKey(QEvent::KeyRelease, k);
        }
    }
    // Key `name` held down: pressed, `repeats` auto-repeats, let go.
    void Hold(const QString& name, int repeats, bool marked = true)
    {
        const KeyStroke k = Stroke(name);
        SendKey(QEvent::KeyPress, k);
        for (int i = 0; i < repeats; ++i) Repeat(k, marked);
        SendKey(QEvent::KeyRelease, k);
    }
    // The picture given the focus as Tab gives it.
    void FocusPicture()
    {
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_));
        form_->Keyboard->setFocus(Qt::TabFocusReason);
        QVERIFY(form_->Keyboard->hasFocus());
    }

    // Moves the pointer over the keyboard picture and returns MarkerX.
    int32_t HoverAt(int x)
    {
        QTest::mouseMove(Win(), OnKeyboard(x, 60));
        return MarkerX;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        oldDir_ = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir_.path()));
    }
    void cleanupTestCase() { QDir::setCurrent(oldDir_); }

    void init()
    {
        ResetQuiz();
        ResetNotes();
        MarkerX = 0;
        RemoveRecords();
        probe_ = Probe{};
        form_ = new TMainForm([this] { return std::make_unique<FakePlayer>(&probe_); });
        MainForm = form_;
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_));
    }

    void cleanup()
    {
        delete form_;
        form_ = nullptr;
        MainForm = nullptr;
    }

    void startsAsDesigned()
    {
        QCOMPARE(form_->windowTitle(), QString("Tonvell"));
        QCOMPARE(form_->State->text(), QString("성공"));
        QCOMPARE(form_->Edit_Roop->text(), QString("1"));
        QCOMPARE(form_->Pitch->title(), QString("Tonvell"));
        QCOMPARE(form_->Pitch->geometry(), QRect(0, 0, 217, 201));
        QCOMPARE(form_->Keyboard->geometry(), QRect(4, 71, 205, 120));
        QCOMPARE(form_->Keyboard->Picture.size() / form_->Keyboard->Picture.devicePixelRatio(),
                 QSize(389, 120));
        QCOMPARE(form_->Client->size(), QSize(217, 201));
        QVERIFY(!form_->Image1->isVisible());
        QVERIFY(!form_->Point->isVisible());
        QVERIFY(!form_->Mid_Play->isVisible());
        QVERIFY(form_->StoperEnabled());
        QVERIFY(!form_->Stoper->isActive());  // nothing plays: the guard sleeps
        QCOMPARE(form_->Stoper->interval(), 100);
        QVERIFY(OneOctave);
        QCOMPARE(NoteStart[15], 18400);
        QCOMPARE(form_->font().family(), QString("NanumGothic"));
        QCOMPARE(form_->font().pixelSize(), 11);
        // Every control the player meets is named for a screen reader.
        for (QWidget* w :
             {static_cast<QWidget*>(form_->Edit_Roop), static_cast<QWidget*>(form_->Start),
              static_cast<QWidget*>(form_->Button3), static_cast<QWidget*>(form_->State),
              static_cast<QWidget*>(form_->Keyboard), static_cast<QWidget*>(form_->Label1),
              static_cast<QWidget*>(form_->Pitch)}) {
            QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
            QVERIFY2(!w->accessibleDescription().isEmpty(), qPrintable(w->objectName()));
        }
        // The result label's text is read as text, so a verdict is told as a
        // change of it.
        QAccessibleInterface* state = QAccessible::queryAccessibleInterface(form_->State);
        QVERIFY(state && state->textInterface());
        QCOMPARE(state->textInterface()->text(0, 2), QString("성공"));
        // Dragging the frame cannot change the size.
        QCOMPARE(form_->minimumSize(), form_->maximumSize());
    }

    void menuAsTabled()
    {
        struct Item {
            const char* menu;
            const char* title;
            QStringList items;
        };
        const std::vector<Item> want = {
            {"File1", "File", {"Close1:닫기"}},
            {"Edit1", "Edit", {"N1:일계", "N2:이계", "N5:", "N6:전체듣기", "N8:", "Timbre1:음색"}},
            {"Database1", "Database", {"N3:기록보기", "N7:통계"}},
            {"Help1", "Help", {"N4:Tonvell?"}},
        };
        const QList<QAction*> bar = form_->MainMenu1->actions();
        QCOMPARE(bar.size(), qsizetype(want.size()));
        for (size_t i = 0; i < want.size(); ++i) {
            QMenu* menu = bar[qsizetype(i)]->menu();
            QVERIFY(menu);
            QCOMPARE(menu->objectName(), QString(want[i].menu));
            QCOMPARE(menu->title(), QString(want[i].title));
            QStringList got;
            for (QAction* a : menu->actions()) {
                got << a->objectName() + ":" + (a->isSeparator() ? QString() : a->text());
                QVERIFY(!a->isCheckable());
                QVERIFY(a->shortcut().isEmpty());
            }
            QCOMPARE(got, want[i].items);
        }
    }

    // 음색: five voices and 섞어서 as radio items, the piano checked at the
    // start; a voice's recording is opened when it is chosen, and the
    // questions, the answers and 전체듣기 follow the choice (전체듣기 in the
    // piano under 섞어서).
    void timbreMenu()
    {
        QMenu* timbre = form_->Timbre1;
        QStringList items;
        for (QAction* a : timbre->actions())
            items << (a->isSeparator() ? QString("-") : a->text() + (a->isChecked() ? "*" : ""));
        QCOMPARE(items,
                 (QStringList{"피아노*", "바이올린", "플루트", "목소리", "순음", "-", "섞어서"}));
        for (QAction* a : form_->Timbre) {
            QVERIFY(a->isCheckable());
            QVERIFY(a->actionGroup() && a->actionGroup()->isExclusive());
        }
        QVERIFY(probe_.voicesAdded.empty());

        form_->Timbre[FluteVoice]->trigger();
        QVERIFY(form_->Timbre[FluteVoice]->isChecked());
        QVERIFY(!form_->Timbre[PianoVoice]->isChecked());
        QCOMPARE(probe_.voicesAdded, (std::vector<int32_t>{FluteVoice}));
        form_->Edit_Roop->setText("2");
        form_->Start->click();
        ClickKeyboard(37);
        ClickKeyboard(62);
        form_->N6->trigger();
        QCOMPARE(probe_.noteVoices, (std::vector<int32_t>(4, FluteVoice)));
        QCOMPARE(probe_.voices.back(), FluteVoice);
        QCOMPARE(probe_.device.back(), std::string("play 0"));

        form_->Timbre[VoiceCount]->trigger();
        QCOMPARE(QuizVoice(), MixedVoices);
        QCOMPARE(probe_.voicesAdded,
                 (std::vector<int32_t>{FluteVoice, ViolinVoice, SingingVoice, SineVoice}));
        form_->N6->trigger();
        QCOMPARE(probe_.voices.back(), PianoVoice);
        QCOMPARE(probe_.device.back(), std::string("play 0"));
    }

    // Which key a release answers, as a click, a drag or another button.
    void keyHitTest_data()
    {
        QTest::addColumn<bool>("oneOctave");
        QTest::addColumn<int>("pressX");
        QTest::addColumn<int>("releaseX");
        QTest::addColumn<int>("releaseY");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("key");  // -1: nothing answers, nothing sounds
        const int L = Qt::LeftButton, R = Qt::RightButton, M = Qt::MiddleButton;
        QTest::newRow("x 0") << true << 0 << 0 << 60 << L << 0;
        QTest::newRow("x 25 is key 0") << true << 25 << 25 << 60 << L << 0;
        QTest::newRow("x 26") << true << 26 << 26 << 60 << L << 1;
        QTest::newRow("x 200") << true << 200 << 200 << 60 << L << 7;
        QTest::newRow("sliver 201") << true << 201 << 201 << 60 << L << 8;
        QTest::newRow("sliver 204") << true << 204 << 204 << 60 << L << 8;
        QTest::newRow("drag to 205") << true << 100 << 205 << 60 << L << 8;
        QTest::newRow("drag to 225") << true << 100 << 225 << 60 << L << 8;
        QTest::newRow("drag to 226") << true << 100 << 226 << 60 << L << 9;
        QTest::newRow("drag to 351") << true << 100 << 351 << 60 << L << 14;
        QTest::newRow("drag to 375") << true << 100 << 375 << 60 << L << 14;
        QTest::newRow("drag to 376") << true << 100 << 376 << 60 << L << -1;
        QTest::newRow("drag to -1") << true << 100 << -1 << 60 << L << -1;
        QTest::newRow("drag far below") << true << 100 << 310 << 900 << L << 12;
        QTest::newRow("drag above") << true << 10 << 60 << -200 << L << 2;
        QTest::newRow("two octaves 375") << false << 375 << 375 << 60 << L << 14;
        QTest::newRow("two octaves 376") << false << 376 << 376 << 60 << L << -1;
        QTest::newRow("two octaves 380") << false << 380 << 380 << 60 << L << -1;
        QTest::newRow("two octaves 388") << false << 388 << 388 << 60 << L << -1;
        QTest::newRow("right click") << true << 100 << 100 << 60 << R << 3;
        QTest::newRow("middle click") << true << 30 << 30 << 60 << M << 1;
        QTest::newRow("right released outside") << true << 100 << 300 << 60 << R << -1;
        QTest::newRow("right released above") << true << 100 << 100 << -5 << R << -1;
        QTest::newRow("middle released outside") << true << 100 << 300 << 60 << M << -1;
    }
    void keyHitTest()
    {
        QFETCH(bool, oneOctave);
        QFETCH(int, pressX);
        QFETCH(int, releaseX);
        QFETCH(int, releaseY);
        QFETCH(int, button);
        QFETCH(int, key);
        form_->SetRange(oneOctave);
        const auto b = static_cast<Qt::MouseButton>(button);
        QTest::mousePress(Win(), b, {}, OnKeyboard(pressX, 60));
        QTest::mouseRelease(Win(), b, {}, OnKeyboard(releaseX, releaseY));
        const std::vector<int32_t> sounded =
            key < 0 ? std::vector<int32_t>{} : std::vector<int32_t>{key};
        QCOMPARE(probe_.notes, sounded);
    }

    void keyHitTestFunction()
    {
        const std::vector<std::pair<int32_t, int32_t>> cases = {
            {-1, -1}, {0, 0},   {25, 0},   {26, 1},   {50, 1},   {200, 7},  {201, 8},
            {204, 8}, {205, 8}, {350, 13}, {351, 14}, {375, 14}, {376, -1}, {388, -1}};
        for (auto [x, key] : cases) QCOMPARE(KeyAt(x).value_or(-1), key);
        QCOMPARE(MarkerLeft(0, 25), 9);
        QCOMPARE(MarkerLeft(350, 375), 359);
    }

    // On Windows only the left button holds the pointer for the control it
    // was pressed on.
    void pressOnAnotherControl()
    {
        QTest::mousePress(Win(), Qt::LeftButton, {}, On(form_->Start));
        QTest::mouseRelease(Win(), Qt::LeftButton, {}, OnKeyboard(60));
        QTest::mousePress(Win(), Qt::LeftButton, {}, On(form_->Edit_Roop));
        QTest::mouseRelease(Win(), Qt::LeftButton, {}, OnKeyboard(60));
        QCOMPARE(probe_.notes, std::vector<int32_t>{});
        QCOMPARE(QuizState.QuizCount, 0);  // the start button was not clicked

        QTest::mousePress(Win(), Qt::RightButton, {}, On(form_->Start));
        QTest::mouseMove(Win(), OnKeyboard(60, 50));
        QCOMPARE(MarkerX, 2 * 25 + 9);
        QTest::mouseRelease(Win(), Qt::RightButton, {}, OnKeyboard(60));
        QTest::mousePress(Win(), Qt::MiddleButton, {}, On(form_->Label1));
        QTest::mouseRelease(Win(), Qt::MiddleButton, {}, OnKeyboard(110));
        QTest::mousePress(Win(), Qt::RightButton, {}, On(form_->Start));
        QTest::mouseRelease(Win(), Qt::RightButton, {}, OnKeyboard(260));  // hidden: nothing
        QCOMPARE(probe_.notes, (std::vector<int32_t>{2, 4}));
    }

    // The hand is the marker picture laid on the clean keyboard at
    // (25i + 9, 87), its white ground left out.
    void markerDrawnOnKey()
    {
        const QImage clean = form_->Image1->Picture;
        const QImage hand = form_->Point->Picture;
        QCOMPARE(hand.size(), QSize(12, 18));
        QVERIFY(hand.pixelColor(0, 17).alpha() == 0);  // white ground is transparent
        int opaque = 0;
        for (int y = 0; y < 18; ++y)
            for (int x = 0; x < 12; ++x) opaque += hand.pixelColor(x, y).alpha() == 255;
        QVERIFY(opaque > 30);

        for (int key = 0; key < 15; ++key) {
            const int32_t left = 25 * key + 9;
            form_->MoveMarker(25 * key + 12);
            QCOMPARE(MarkerX, left);
            const QImage shown = form_->Keyboard->Picture;
            for (int y = 0; y < 120; ++y)
                for (int x = 0; x < 389; ++x) {
                    const bool inHand =
                        x >= left && x < left + 12 && y >= MarkerTop && y < MarkerTop + 18;
                    const QColor h = inHand ? hand.pixelColor(x - left, y - MarkerTop) : QColor();
                    const QRgb want = inHand && h.alpha() == 255 ? h.rgb() : clean.pixel(x, y);
                    if (shown.pixel(x, y) != want)
                        QFAIL(qPrintable(QString("key %1: pixel %2,%3").arg(key).arg(x).arg(y)));
                }
        }
    }

    void markerFollowsPointer()
    {
        QCOMPARE(MarkerX, 0);
        QCOMPARE(form_->Keyboard->Picture, form_->Image1->Picture);  // no hand at start
        QCOMPARE(HoverAt(110), 4 * 25 + 9);
        const QImage withHand = form_->Keyboard->grab().toImage();
        // On the sliver of key 8 the hand goes to 209, outside the visible
        // part: the keyboard shows no hand at all.
        QCOMPARE(HoverAt(202), 209);
        const QImage visible = form_->Keyboard->grab().toImage();
        QCOMPARE(visible.size(), QSize(205, 120));
        QCOMPARE(visible.convertToFormat(QImage::Format_RGB32),
                 form_->Image1->Picture.copy(0, 0, 205, 120).convertToFormat(QImage::Format_RGB32));
        QVERIFY(withHand != visible);
        // Outside the picture, without a button held, nothing moves.
        QTest::mouseMove(Win(), OnKeyboard(30, -10));
        QCOMPARE(MarkerX, 209);
        // A left drag carries the hand onto hidden keys.
        QTest::mousePress(Win(), Qt::LeftButton, {}, OnKeyboard(30, 60));
        QTest::mouseMove(Win(), OnKeyboard(30, 60));
        QCOMPARE(MarkerX, 34);
        QTest::mouseMove(Win(), OnKeyboard(310, 400));
        QCOMPARE(MarkerX, 12 * 25 + 9);
        QTest::mouseRelease(Win(), Qt::LeftButton, {}, OnKeyboard(310, 400));
        QCOMPARE(probe_.notes, std::vector<int32_t>{12});
    }

    void markerSharedEdges()
    {
        // x, MarkerX afterwards
        const std::vector<std::pair<int32_t, int32_t>> moves = {
            {30, 34},                // key 1
            {25, 9},                 // shared edge: key 0 first
            {25, 34},                // already on key 0: key 1
            {25, 9},    {50, 34},    // edge of keys 1 and 2, hand on 0: key 1
            {50, 59},                // hand on key 1: key 2
            {12, 9},    {375, 359},  // last key
            {376, 359},              // beyond key 14 the hand stays
            {-1, 359},
        };
        for (auto [x, want] : moves) {
            form_->MoveMarker(x);
            QCOMPARE(MarkerX, want);
        }
        // Moving inside one key draws nothing.
        const qint64 drawn = form_->Keyboard->Picture.cacheKey();
        form_->MoveMarker(360);
        form_->MoveMarker(370);
        QCOMPARE(form_->Keyboard->Picture.cacheKey(), drawn);
    }

    void rangeSwitch()
    {
        QuizState.QuizCount = 3;
        QuizState.AnswerIndex = 1;
        form_->MoveMarker(60);
        const int height = form_->height();
        struct Step {
            QAction* item;
            int pitch, keyboard;
            bool guard;
        };
        for (const Step& s : {Step{form_->N2, 401, 389, false}, Step{form_->N2, 401, 389, false},
                              Step{form_->N1, 217, 205, true}, Step{form_->N1, 217, 205, true}}) {
            s.item->trigger();
            QCOMPARE(form_->Pitch->width(), s.pitch);
            QCOMPARE(form_->Keyboard->width(), s.keyboard);
            QCOMPARE(form_->StoperEnabled(), s.guard);
            QVERIFY(!form_->Stoper->isActive());
            QCOMPARE(OneOctave, s.guard);
            QTRY_COMPARE(form_->width(), s.pitch);  // the window wraps the group box
            QCOMPARE(form_->height(), height);
            QCOMPARE(form_->minimumSize(), form_->maximumSize());
        }
        QCOMPARE(QuizState.QuizCount, 3);
        QCOMPARE(QuizState.AnswerIndex, 1);
        QCOMPARE(MarkerX, 59);
    }

    // What typing does to the count field, which holds "1" with the caret at
    // its end.
    void countFilter_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("field");
        const int none = Qt::NoModifier, ctrl = Qt::ControlModifier;
        QTest::newRow("digit 7") << int(Qt::Key_7) << "7" << none << "17";
        QTest::newRow("digit 0") << int(Qt::Key_0) << "0" << none << "10";
        QTest::newRow("backspace") << int(Qt::Key_Backspace) << "\b" << none << "";
        QTest::newRow("letter") << int(Qt::Key_A) << "a" << none << "1";
        QTest::newRow("plus") << int(Qt::Key_Plus) << "+" << none << "1";
        QTest::newRow("minus") << int(Qt::Key_Minus) << "-" << none << "1";
        QTest::newRow("space") << int(Qt::Key_Space) << " " << none << "1";
        QTest::newRow("dollar") << int(Qt::Key_Dollar) << "$" << none << "1";
        QTest::newRow("enter") << int(Qt::Key_Return) << "\r" << none << "1";
        QTest::newRow("escape") << int(Qt::Key_Escape) << "\x1b" << none << "1";
        QTest::newRow("ctrl+a (select all)") << int(Qt::Key_A) << "\x01" << ctrl << "1";
        QTest::newRow("ctrl+z (undo)") << int(Qt::Key_Z) << "\x1a" << ctrl << "1";
        QTest::newRow("ctrl+x (cut)") << int(Qt::Key_X) << "\x18" << ctrl << "1";
        QTest::newRow("ctrl+backspace") << int(Qt::Key_Backspace) << "\b" << ctrl << "1";
        QTest::newRow("code 128") << int(Qt::Key_unknown) << QString(QChar(0x80)) << none << "1";
        QTest::newRow("e acute") << int(Qt::Key_Eacute) << QString(QChar(0xE9)) << none << "1";
        QTest::newRow("hangul") << int(Qt::Key_unknown) << QString("한") << none << "1";
        QTest::newRow("fullwidth digit")
            << int(Qt::Key_unknown) << QString(QChar(0xFF13)) << none << "1";
    }
    void countFilter()
    {
        QFETCH(int, key);
        QFETCH(QString, text);
        QFETCH(int, modifiers);
        QFETCH(QString, field);
        form_->Edit_Roop->setFocus();
        form_->Edit_Roop->end(false);
        QTest::sendKeyEvent(QTest::Click, form_->Edit_Roop, Qt::Key(key), text,
                            Qt::KeyboardModifiers(modifiers));
        QCOMPARE(form_->Edit_Roop->text(), field);
    }

    void countFieldKeepsEditingKeys()
    {
        form_->Edit_Roop->setText("12");
        form_->Edit_Roop->setFocus();
        form_->Edit_Roop->home(false);
        QTest::keyClick(form_->Edit_Roop, Qt::Key_Delete);
        QCOMPARE(form_->Edit_Roop->text(), QString("2"));
        QTest::keyClick(form_->Edit_Roop, Qt::Key_End);
        QTest::keyClick(form_->Edit_Roop, Qt::Key_5);
        QCOMPARE(form_->Edit_Roop->text(), QString("25"));
        // Paste does not pass through the filter.
        form_->Edit_Roop->selectAll();
        form_->Edit_Roop->insert("-3");
        QCOMPARE(form_->Edit_Roop->text(), QString("-3"));
    }

    // Return and Enter press the focused button, as Space does.
    void enterPressesTheFocusedButton()
    {
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_));
        for (QPushButton* button : {form_->Start, form_->Button3}) {
            QSignalSpy clicked(button, &QPushButton::clicked);
            button->setFocus();
            QTest::keyClick(Win(), Qt::Key_Return);
            QTest::keyClick(Win(), Qt::Key_Enter, Qt::KeypadModifier);
            QTest::keyClick(Win(), Qt::Key_Space);
            QCOMPARE(clicked.count(), 3);
        }
        // Three quizzes of one note, then that note three times again.
        QCOMPARE(probe_.notes, (std::vector<int32_t>{5, 4, 2, 2, 2, 2}));
        // In the count field Enter presses nothing.
        form_->Edit_Roop->setFocus();
        QTest::keyClick(Win(), Qt::Key_Return);
        QCOMPARE(probe_.notes.size(), size_t(6));
    }

    void emptyCountShowsConversionError()
    {
        QuizState.QuizCount = 2;
        form_->Edit_Roop->clear();
        Box box;
        CatchBox(&box, form_);
        QTest::mouseClick(Win(), Qt::LeftButton, {}, On(form_->Start));
        QVERIFY(box.seen);
        QCOMPARE(box.text, QString("'' is not a valid integer value."));
        QCOMPARE(box.title, ApplicationTitle());
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, 1);
        QCOMPARE(QuizState.QuizCount, 2);
        QVERIFY(probe_.notes.empty());
    }

    void countAboveHundredShowsNotice()
    {
        form_->Edit_Roop->setText("101");
        Box box;
        CatchBox(&box, form_, Qt::Key_Escape);
        form_->Start->click();
        QVERIFY(box.seen);
        QCOMPARE(box.text, QString("재생 가능한 최대 노드수는 100 개 입니다."));
        QCOMPARE(box.title, ApplicationTitle());
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        QCOMPARE(box.buttons, 1);
        QCOMPARE(QuizState.QuizCount, 0);
        QVERIFY(probe_.notes.empty());

        form_->Edit_Roop->setText("100");
        form_->Start->click();
        QCOMPARE(probe_.notes.size(), size_t(100));
        QCOMPARE(QuizState.QuizCount, 100);
    }

    // A quiz of three, played, answered and judged through the window.
    void quizRoad()
    {
        QCOMPARE(form_->State->text(), QString("성공"));
        form_->Edit_Roop->setText("3");
        form_->Start->click();
        QCOMPARE(probe_.notes, (std::vector<int32_t>{5, 4, 2}));
        form_->Button3->click();
        QCOMPARE(probe_.notes.size(), size_t(6));

        for (int key : {4, 5, 2}) ClickKeyboard(25 * key + 10);
        QCOMPARE(form_->State->text(), QString("실패"));
        QVERIFY(form_->State->accessibleName().contains("실패"));
        QCOMPARE(Records(), QByteArray("5 4 2 = 4 5 2 : 0\r\n"));

        // A new quiz keeps the last verdict on show.
        form_->Edit_Roop->setText("1");
        form_->Start->click();
        QCOMPARE(form_->State->text(), QString("실패"));
        const int32_t asked = QuizState.QuizNotes[0];
        ClickKeyboard(25 * asked + 10, Qt::RightButton);
        QCOMPARE(form_->State->text(), QString("성공"));
        QCOMPARE(Records(), "5 4 2 = 4 5 2 : 0\r\n" + QByteArray::number(asked) + " = " +
                                QByteArray::number(asked) + " : 1\r\n");
    }

    void recordWriteFailureAfterVerdict()
    {
        QVERIFY(QDir().mkdir(QString::fromLatin1(RecordsFileName)));  // cannot be appended to
        form_->Edit_Roop->setText("1");
        form_->Start->click();
        Box box;
        CatchBox(&box, form_);
        ClickKeyboard(25 * ((QuizState.QuizNotes[0] + 1) % 8) + 10);
        QVERIFY(box.seen);
        QCOMPARE(box.text, QString("Cannot open file Database.txt."));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.stateLabel, QString("실패"));  // the verdict shows first
        QCOMPARE(QuizState.AnswerIndex, 0);
        QCOMPARE(QuizState.AnswerCount, 0);
    }

    // A note takes its second on the window's own loop: the window goes on
    // painting, the stop guard's ticks wait, and they come afterwards.
    void noteWaitHoldsTheGuard()
    {
        probe_.realPlay = true;
        int painted = 0;
        int paintedDuringNote = -1;
        QTimer::singleShot(300, form_->State, [&] { form_->State->setText("..."); });
        struct PaintCounter : QObject {
            int* count;
            explicit PaintCounter(int* c) : count(c) {}
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::Paint) ++*count;
                return false;
            }
        } counter(&painted);
        form_->State->installEventFilter(&counter);
        std::vector<std::string> duringNote;
        probe_.afterNote = [&] {
            paintedDuringNote = painted;
            duringNote = probe_.device;
        };

        QElapsedTimer clock;
        clock.start();
        ClickKeyboard(202);  // key 8 in one octave: seeks to 10000 ms
        const qint64 took = clock.elapsed();
        // The player returns once the output has taken the note but for its
        // last 200 ms.
        QVERIFY2(took >= 790 && took < 3000, qPrintable(QString::number(took)));
        QVERIFY(paintedDuringNote > 0);
        // One second cued, and no tick of the guard stopped the note early.
        QCOMPARE(duringNote, (std::vector<std::string>{"cue 10000 44100"}));
        // Afterwards the guard ticks again: 10000 ms reached and the note
        // taken whole, it stops.
        QTRY_VERIFY_WITH_TIMEOUT(probe_.device.size() > 1, 2000);
        QCOMPARE(probe_.device[1], std::string("stop"));
        // Nothing plays any more: the guard sleeps.
        QTRY_VERIFY_WITH_TIMEOUT(!form_->Stoper->isActive(), 1000);
        form_->State->removeEventFilter(&counter);
    }

    // The whole scale in each range: the guard ticks while it plays, cuts it
    // at 10000 ms in one octave only (also when one octave is chosen while
    // it plays), and sleeps again once nothing plays.
    void guardFollowsThePlay()
    {
        form_->N6->trigger();
        QCOMPARE(probe_.device, (std::vector<std::string>{"seek 0", "play 0"}));
        QVERIFY(form_->Stoper->isActive());
        probe_.position = 9900;
        QTest::qWait(250);
        QCOMPARE(probe_.device.size(), size_t(2));
        QVERIFY(form_->Stoper->isActive());
        probe_.position = 10000;
        QTRY_COMPARE_WITH_TIMEOUT(probe_.device.size(), size_t(3), 1000);
        QCOMPARE(probe_.device[2], std::string("stop"));
        QTRY_VERIFY_WITH_TIMEOUT(!form_->Stoper->isActive(), 1000);

        // In two octaves the guard does not run.
        form_->N2->trigger();
        probe_.device.clear();
        form_->N6->trigger();
        probe_.position = 12000;
        QTest::qWait(300);
        QCOMPARE(probe_.device, (std::vector<std::string>{"seek 0", "play 0"}));
        QVERIFY(!form_->Stoper->isActive());
        // One octave again while the scale plays on past 10000 ms: cut.
        form_->N1->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(probe_.device.size(), size_t(3), 1000);
        QCOMPARE(probe_.device[2], std::string("stop"));
        QTRY_VERIFY_WITH_TIMEOUT(!form_->Stoper->isActive(), 1000);

        // A scale that ended by itself leaves the guard asleep after a tick.
        probe_.device.clear();
        probe_.position = 0;
        form_->N6->trigger();
        probe_.playing = false;
        QTRY_VERIFY_WITH_TIMEOUT(!form_->Stoper->isActive(), 1000);
        QCOMPARE(probe_.device, (std::vector<std::string>{"seek 0", "play 0"}));
    }

    // Tab reaches the picture after 다시듣기, and goes on from it as before;
    // a click answers and leaves the focus where it was. Focused, the
    // picture shows a frame; otherwise it looks as it did.
    void pictureTakesTheFocusByTab()
    {
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_));
        const QImage unfocused = form_->Keyboard->grab().toImage();
        QCOMPARE(unfocused.convertToFormat(QImage::Format_RGB32),
                 form_->Image1->Picture.copy(0, 0, 205, 120).convertToFormat(QImage::Format_RGB32));
        form_->Edit_Roop->setFocus();
        std::vector<QWidget*> chain;
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(Win(), Qt::Key_Tab);
            chain.push_back(QApplication::focusWidget());
        }
        QCOMPARE(chain, (std::vector<QWidget*>{form_->Start, form_->Button3, form_->Keyboard,
                                               form_->Edit_Roop}));
        QTest::keyClick(Win(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), form_->Keyboard);
        const QImage framed = form_->Keyboard->grab().toImage();
        QVERIFY(framed != unfocused);
        // The frame lies along the edges; the keys inside are untouched.
        const int w = TImage::FocusFrameWidth;
        QCOMPARE(framed.copy(w, w, 205 - 2 * w, 120 - 2 * w),
                 unfocused.copy(w, w, 205 - 2 * w, 120 - 2 * w));

        for (QWidget* focused :
             {static_cast<QWidget*>(form_->Start), static_cast<QWidget*>(form_->Edit_Roop)}) {
            focused->setFocus();
            ClickKeyboard(30);
            QCOMPARE(QApplication::focusWidget(), focused);
        }
        QCOMPARE(probe_.notes, (std::vector<int32_t>{1, 1}));
        // Unfocused again, the picture has no frame: its edges are those of
        // the first grab (the hand the clicks drew lies inside).
        const QImage after = form_->Keyboard->grab().toImage();
        const auto edges = [w](const QImage& image) {
            const int width = image.width(), height = image.height();
            return std::vector<QImage>{
                image.copy(0, 0, width, w), image.copy(0, height - w, width, w),
                image.copy(0, 0, w, height), image.copy(width - w, 0, w, height)};
        };
        QVERIFY(edges(framed) != edges(unfocused));
        QCOMPARE(edges(after), edges(unfocused));
    }

    // What keys do on the focused picture: the hand they leave (-1: none)
    // and the keys they answer.
    void pictureKeys_data()
    {
        QTest::addColumn<bool>("oneOctave");
        QTest::addColumn<int>("hoverX");  // the pointer put there first (-1: not)
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("marked");
        QTest::addColumn<std::vector<int32_t>>("answered");
        using V = std::vector<int32_t>;
        QTest::newRow("Right marks key 0") << true << -1 << "Right" << 0 << V{};
        QTest::newRow("Left marks the sliver") << true << -1 << "Left" << 8 << V{};
        QTest::newRow("Left marks key 14") << false << -1 << "Left" << 14 << V{};
        QTest::newRow("Right stays on the sliver") << true << -1 << "Left Right" << 8 << V{};
        QTest::newRow("Right stays on 14") << false << -1 << "Left Right" << 14 << V{};
        QTest::newRow("Left stays on 0") << true << -1 << "Right Left Left" << 0 << V{};
        QTest::newRow("Right onto the sliver") << true << 190 << "Right Right" << 8 << V{};
        QTest::newRow("Left from a hidden key") << true << 310 << "Left" << 8 << V{};
        QTest::newRow("Right on a hidden key stays") << true << 310 << "Right" << 12 << V{};
        QTest::newRow("from the pointer's key") << true << 110 << "Left Space" << 3 << V{3};
        QTest::newRow("Space, Return, Enter")
            << true << -1 << "Right Space Right Return Right Enter" << 2 << V{0, 1, 2};
        QTest::newRow("Space answers the sliver") << true << -1 << "Left Space" << 8 << V{8};
        QTest::newRow("no hand: nothing") << true << -1 << "Space Return Enter" << -1 << V{};
        QTest::newRow("home row") << true << -1 << "a s d f g h j k" << 7
                                  << V{0, 1, 2, 3, 4, 5, 6, 7};
        QTest::newRow("upper row, one octave")
            << true << -1 << "w e r t y u i" << 14 << V{8, 9, 10, 11, 12, 13, 14};
        QTest::newRow("upper row, two octaves") << false << -1 << "i w k a" << 0 << V{14, 8, 7, 0};
        QTest::newRow("Hangul on the same keys")
            << true << -1 << "ㅁ ㄴ ㅇ ㄹ ㅎ ㅗ ㅓ ㅏ ㅈ ㄷ ㄱ ㅅ ㅛ ㅕ ㅑ" << 14
            << V{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
        QTest::newRow("a key answered, then Space") << false << -1 << "g Space" << 4 << V{4, 4};
        QTest::newRow("no scan code: the Qt key") << true << -1 << "0:a" << 0 << V{0};
        QTest::newRow("another key typing a") << true << -1 << "q:a" << -1 << V{};
        QTest::newRow("Hangul on a key that answers nothing") << true << -1 << "ㅂ" << -1 << V{};
        QTest::newRow("ctrl+a") << true << -1 << "ctrl+a" << -1 << V{};
    }
    void pictureKeys()
    {
        QFETCH(bool, oneOctave);
        QFETCH(int, hoverX);
        QFETCH(QString, keys);
        QFETCH(int, marked);
        QFETCH(std::vector<int32_t>, answered);
        form_->SetRange(oneOctave);
        if (hoverX >= 0) form_->MoveMarker(hoverX);
        FocusPicture();
        Type(keys);
        QCOMPARE(form_->MarkedKey().value_or(-1), marked);
        if (marked >= 0) QCOMPARE(MarkerX, 25 * marked + 9);
        QCOMPARE(probe_.notes, answered);
        // A screen reader reads the key under the hand as the picture's name.
        QCOMPARE(form_->Keyboard->accessibleName(),
                 marked < 0 ? QString("건반")
                            : QString::fromStdString(DisplayName(marked)) + " 건반");
    }

    // None of the keys acts unless the picture has the focus; the count
    // field's filter and the buttons keep theirs.
    void pictureKeysOnlyWithTheFocus()
    {
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_));
        form_->Edit_Roop->setFocus();
        form_->Edit_Roop->end(false);
        Type("a Right Space ㅁ 3");
        QCOMPARE(form_->Edit_Roop->text(), QString("13"));
        for (QWidget* button : {form_->Start, form_->Button3}) {
            button->setFocus();
            Type("a w ㅁ");
        }
        QCOMPARE(MarkerX, 0);
        QVERIFY(probe_.notes.empty());
        QCOMPARE(AnswerKeyLabel(0) + AnswerKeyLabel(7) + AnswerKeyLabel(8) + AnswerKeyLabel(14),
                 QString("AKWI"));
        QVERIFY(form_->Keyboard->toolTip().contains("A S D F G H J K"));
        QVERIFY(form_->Keyboard->toolTip().contains("W E R T Y U I"));
    }

    // A quiz of three played from the keyboard alone: the keys made while a
    // note sounds wait and count afterwards, in order; a held answer key
    // answers once, held arrows move on.
    void quizFromTheKeyboard()
    {
        probe_.realPlay = true;
        FocusPicture();
        QCOMPARE(form_->Keyboard->accessibleName(), QString("건반"));
        form_->Edit_Roop->setText("3");
        int answeredDuringNotes = -1;
        QTimer::singleShot(300, form_, [&] {
            Hold("Right", 3);         // Right and three repeats: key 3
            Hold("Right", 1, false);  // and two more: key 5
            Type("Space");            // 5
            Hold("f", 6);             // 3, once
            Hold("f", 6, false);      // 3, once
            Type("Left");             // key 2
            answeredDuringNotes = QuizState.AnswerCount;
        });
        form_->Start->click();
        QCOMPARE(answeredDuringNotes, 0);
        QTRY_COMPARE_WITH_TIMEOUT(probe_.notes, (std::vector<int32_t>{5, 4, 2, 5, 3, 3}), 6000);
        QCOMPARE(Records(), QByteArray("5 4 2 = 5 3 3 : 0\r\n"));
        // The next attempt: Return answers key 2, under the hand.
        Type("Return");
        QTRY_COMPARE_WITH_TIMEOUT(probe_.notes.size(), size_t(7), 3000);
        QCOMPARE(probe_.notes.back(), 2);
        QCOMPARE(form_->State->text(), QString("실패"));
        QCOMPARE(QuizState.AnswerCount, 1);
        QCOMPARE(form_->Keyboard->accessibleName(), QString("1옥미 건반"));
        QCOMPARE(form_->State->accessibleName(), QString("결과: 실패"));
    }

    // Whether a key is held down is told by its own events, not by the
    // focus when they came: Tab Tab and a held A, all made while the quiz
    // sounds with 시작 focused (where A does nothing), answer once on the
    // picture that the Tabs reach first.
    void heldKeyBehindTabsAnswersOnce()
    {
        for (const bool marked : {true, false}) {
            cleanup();
            init();
            probe_.realPlay = true;
            form_->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(form_));
            form_->Edit_Roop->setText("1");
            form_->Start->setFocus();
            QTimer::singleShot(200, form_, [&] {
                Type("Tab Tab");
                Hold("a", 12, marked);
            });
            form_->Start->click();
            QTRY_COMPARE_WITH_TIMEOUT(probe_.notes, (std::vector<int32_t>{5, 0}), 4000);
            QTest::qWait(300);
            QCOMPARE(probe_.notes, (std::vector<int32_t>{5, 0}));
            QCOMPARE(Records(), QByteArray("5 = 0 : 0\r\n"));
            QVERIFY(form_->Keyboard->hasFocus());
        }
    }

    // A key held down presses a button once: its auto-repeats are dropped
    // while the button's quiz sounds and afterwards, and are not held; a
    // separate press made meanwhile is held and presses again.
    void heldKeyPressesAButtonOnce_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("marked");  // repeats marked by Qt, or as X makes them
        for (const char* button : {"Start", "Button3"})
            for (const char* key : {"Return", "Enter", "Space"})
                for (bool marked : {true, false})
                    QTest::newRow(qPrintable(
                        QString("%1 %2%3").arg(button, key, marked ? "" : ", unmarked repeats")))
                        << button << key << marked;
    }
    void heldKeyPressesAButtonOnce()
    {
        QFETCH(QString, button);
        QFETCH(QString, key);
        QFETCH(bool, marked);
        QPushButton* pressed = button == "Start" ? form_->Start : form_->Button3;
        QuizState.QuizCount = 1;  // a quiz to hear again: note 6
        QuizState.QuizNotes[0] = 6;
        probe_.realPlay = true;
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_));
        pressed->setFocus();
        const KeyStroke k = Stroke(key);
        QSignalSpy clicked(pressed, &QPushButton::clicked);
        bool repeatedDuringNote = false;
        QTimer::singleShot(200, form_, [&] {
            repeatedDuringNote = form_->Waiting();
            for (int i = 0; i < 20; ++i) Repeat(k, marked);
        });
        SendKey(QEvent::KeyPress, k);
        // (Space presses when it comes up, below.)
        if (key != "Space") QVERIFY(repeatedDuringNote);
        // The quiet after the note: the key still repeats, then comes up.
        for (int i = 0; i < 20; ++i) Repeat(k, marked);
        SendKey(QEvent::KeyRelease, k);
        QTest::qWait(100);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(probe_.notes, std::vector<int32_t>{button == "Start" ? 5 : 6});

        // A second press while the note sounds is held and presses again.
        QTimer::singleShot(200, form_, [&] {
            SendKey(QEvent::KeyPress, k);
            SendKey(QEvent::KeyRelease, k);
        });
        pressed->click();
        QTRY_COMPARE_WITH_TIMEOUT(clicked.count(), 3, 3000);
        QTRY_COMPARE_WITH_TIMEOUT(probe_.notes.size(), size_t(3), 3000);
    }

    // The same in the records window and in a box: held, Return presses
    // 닫기 once; held on the box, Return and Escape leave it up.
    void heldKeyInTheOtherWindows()
    {
        TDatabase database;
        database.show();
        database.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&database));
        database.Button1->setFocus();
        const KeyStroke ret = Stroke("Return");
        const auto repeatTo = [](QWidget* w, const KeyStroke& k) {
            QKeyEvent e(QEvent::KeyPress, k.key, k.modifiers, k.scanCode, 0, 0, k.text, true);
            QSpontaneKeyEvent::setSpontaneous(&e);
            qApp->notify(w->windowHandle(), &e);
        };
        repeatTo(&database, ret);
        QVERIFY(database.isVisible());
        QTest::keyClick(database.windowHandle(), Qt::Key_Return);
        QVERIFY(!database.isVisible());

        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_));
        form_->Edit_Roop->setText("101");
        form_->Start->setFocus();
        int upAfterRepeats = 0;
        WhenUp([] { return QApplication::activeModalWidget(); },
               [&](QWidget* box) {
                   for (int i = 0; i < 10; ++i) {
                       repeatTo(box, ret);
                       repeatTo(box, {Qt::Key_Escape, 9, "\x1b"});
                   }
                   QApplication::processEvents();
                   upAfterRepeats += box->isVisible();
                   QTest::keyClick(box->windowHandle(), Qt::Key_Return);
               });
        QSignalSpy clicked(form_->Start, &QPushButton::clicked);
        QTest::keyClick(Win(), Qt::Key_Return);
        QCOMPARE(upAfterRepeats, 1);
        QCOMPARE(clicked.count(), 1);
        QVERIFY(!QApplication::activeModalWidget());
    }

    // Clicks and keys made while a note sounds wait for it to end, then
    // count in the order they were made.
    void clicksDuringANoteWaitTheirTurn()
    {
        probe_.realPlay = true;
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_));
        form_->Edit_Roop->setText("1");
        form_->Edit_Roop->setFocus();
        form_->Edit_Roop->end(false);
        int answeredDuringNote = -1;
        QString fieldDuringNote;
        QTimer::singleShot(200, form_, [&] {
            ClickKeyboard(25 * 5 + 10);
            QTest::keyClick(Win(), Qt::Key_7);
            ClickKeyboard(25 * 3 + 10);
            answeredDuringNote = QuizState.AnswerIndex + QuizState.AnswerCount;
            fieldDuringNote = form_->Edit_Roop->text();
        });
        form_->Start->click();
        QCOMPARE(answeredDuringNote, 0);
        QCOMPARE(fieldDuringNote, QString("1"));
        QCOMPARE(probe_.notes, std::vector<int32_t>{5});
        // Key 5 answers the one question, key 3 the next attempt at it.
        QTRY_COMPARE_WITH_TIMEOUT(probe_.notes, (std::vector<int32_t>{5, 5, 3}), 5000);
        QTRY_COMPARE(Records(), QByteArray("5 = 5 : 1\r\n5 = 3 : 0\r\n"));
        QCOMPARE(form_->Edit_Roop->text(), QString("17"));
    }

    // A request to close the window while a note sounds is not held behind
    // the input: the note stops then and there, no further note of the quiz
    // sounds, and the clicks that waited behind the note are judged as
    // answers without sound.
    void closeRequestDuringANote()
    {
        probe_.realPlay = true;
        QSignalSpy closed(form_, &TMainForm::Closed);
        form_->Edit_Roop->setText("100");
        std::vector<std::string> deviceAtClose;
        QTimer::singleShot(200, form_, [&] {
            for (int key : {5, 4, 2}) ClickKeyboard(25 * key + 10);
            deviceAtClose = probe_.device;
            Win()->close();  // as the window system asks it
        });
        QElapsedTimer clock;
        clock.start();
        form_->Start->click();
        // A hundred notes take a hundred seconds.
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(closed.count(), 1);
        QVERIFY(form_->IsClosing());
        QCOMPARE(probe_.notes, std::vector<int32_t>{5});
        QCOMPARE(deviceAtClose, (std::vector<std::string>{"cue 6400 44100"}));
        // Stopped by the close, before the note's own end.
        QCOMPARE(probe_.device, (std::vector<std::string>{"cue 6400 44100", "stop"}));
        QTest::qWait(100);
        QCOMPARE(probe_.notes.size(), size_t(1));
        // The three clicks count as answers, judged without sound; they
        // complete no attempt of a hundred questions.
        QCOMPARE(QuizState.AnswerIndex, 3);
        QCOMPARE(QuizState.AnswerCount, 3);
        QCOMPARE(QuizState.Answers[0], 5);
        QCOMPARE(QuizState.Answers[2], 2);
        QVERIFY(Records().isEmpty());
        // Nothing the handlers are given afterwards counts.
        form_->KeyboardMouseUp(Qt::LeftButton, 30, 50);
        form_->StartClick();
        QCOMPARE(probe_.notes.size(), size_t(1));
        QCOMPARE(QuizState.AnswerIndex, 3);
    }

    // An answer's note, like a question's, is heard to its end before the
    // input held behind it is handled: a click on 다시듣기 made while it
    // sounds cues the questions only once the output has taken all 44,100
    // frames of the answer, and the hand follows the pointer only then.
    void answerHeardBeforeHeldInputMovesOn()
    {
        form_->Edit_Roop->setText("2");
        form_->Start->click();  // questions 5 and 4, without sound
        QCOMPARE(probe_.notes, (std::vector<int32_t>{5, 4}));
        probe_.realPlay = true;
        int32_t handBefore = -1;  // on the key clicked
        int32_t handLate = -1;
        QTimer::singleShot(200, form_, [&] {
            handBefore = MarkerX;
            QTest::mouseMove(Win(), OnKeyboard(25 * 6 + 10, 60));
            QTest::mouseClick(Win(), Qt::LeftButton, {}, On(form_->Button3));
        });
        // Late in the note, past the point where the player takes the next
        // note: the hand has not moved yet.
        QTimer::singleShot(950, form_, [&] { handLate = MarkerX; });
        ClickKeyboard(25 * 5 + 10);  // the first answer of two: not judged yet
        QTRY_COMPARE(probe_.notes, (std::vector<int32_t>{5, 4, 5, 5, 4}));
        QCOMPARE(handBefore, 25 * 5 + 9);
        QCOMPARE(handLate, handBefore);
        QCOMPARE(MarkerX, 25 * 6 + 9);
        // The answer's cue, then the replay's first question cued behind the
        // answer's whole second.
        QCOMPARE(probe_.takenAtCue.size(), size_t(3));
        QVERIFY2(probe_.takenAtCue[1] >= 44100, qPrintable(QString::number(probe_.takenAtCue[1])));
        QCOMPARE(QuizState.AnswerIndex, 1);
    }

    // A close while answers wait behind a note keeps them: the answers given
    // (clicks released on the picture, answer keys pressed while it had the
    // focus) are judged in order without sound, every attempt they complete
    // is recorded, nothing else held runs, and the program ends at once.
    void closeKeepsTheAnswersAlreadyGiven()
    {
        for (const bool byKeys : {false, true}) {
            const QString how = byKeys ? "keys" : "clicks";
            cleanup();
            init();
            form_->Edit_Roop->setText("3");
            form_->Start->click();  // questions 5 4 2, without sound
            QCOMPARE(probe_.notes, (std::vector<int32_t>{5, 4, 2}));
            if (byKeys) FocusPicture();
            probe_.realPlay = true;
            QSignalSpy closed(form_, &TMainForm::Closed);
            QElapsedTimer sinceClose;
            QTimer::singleShot(80, form_, [&] {
                if (byKeys) {
                    Type("g d");  // keys 4 and 2
                } else {
                    ClickKeyboard(25 * 4 + 10);
                    ClickKeyboard(25 * 2 + 10);
                }
                QTest::mouseClick(Win(), Qt::LeftButton, {}, On(form_->Start));  // not run
                ClickKeyboard(25 * 7 + 10);  // the next attempt's first answer
                sinceClose.start();
                Win()->close();  // as the window system asks it
            });
            if (byKeys)
                Type("h");  // key 5
            else
                ClickKeyboard(25 * 5 + 10);
            QCOMPARE(closed.count(), 1);
            QVERIFY2(sinceClose.elapsed() < 1000, qPrintable(how));
            QVERIFY(!form_->isVisible());
            // Only the first answer sounded; the quiz was not started again.
            QCOMPARE(probe_.notes, (std::vector<int32_t>{5, 4, 2, 5}));
            QCOMPARE(Records(), QByteArray("5 4 2 = 5 4 2 : 1\r\n"));
            QCOMPARE(QuizState.AnswerIndex, 1);
            QCOMPARE(QuizState.Answers[0], 7);
            QCOMPARE(form_->State->text(), QString("성공"));
        }
    }

    void shutdownClosesTheDevice()
    {
        QSignalSpy closed(form_, &TMainForm::Closed);
        form_->Close1->trigger();
        QCOMPARE(closed.count(), 1);
        QVERIFY(!form_->isVisible());
        QVERIFY(!probe_.closed);
        delete form_;
        form_ = nullptr;
        QVERIFY(probe_.closed);
    }

    void recordsWindowFromMenu()
    {
        TDatabase database;
        Database = &database;
        form_->N3->trigger();
        QVERIFY(database.isVisible());
        QCOMPARE(database.Memo1->toPlainText(), QString(NoRecordsLine));
        database.Button1->click();
        QVERIFY(!database.isVisible());

        QFile f(QString::fromLatin1(RecordsFileName));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("2 5 = 2 4 : 0\r\n10 = 9 : 0\r\n");
        f.close();
        form_->N3->trigger();
        QVERIFY(database.isVisible());
        QCOMPARE(database.Memo1->toPlainText(),
                 QString("1옥미 1옥라 = 1옥미 1옥솔 : 실패\n2옥미 = 2옥레 : 실패"));
        database.close();

        // A records file that cannot be read: the error box, no window.
        RemoveRecords();
        QVERIFY(QDir().mkdir(QString::fromLatin1(RecordsFileName)));
        Box box;
        CatchBox(&box, form_);
        form_->N3->trigger();
        QVERIFY(box.seen);
        QCOMPARE(box.text, QString("Cannot open file Database.txt."));
        QVERIFY(!database.isVisible());
        Database = nullptr;
    }

    // Database -> 통계 shows the statistics window; a records file that
    // cannot be read gives the error box and no window, as 기록보기 does.
    void statsWindowFromMenu()
    {
        TStats stats;
        Stats = &stats;
        QFile f(QString::fromLatin1(RecordsFileName));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("2 5 = 2 4 : 0\r\n10 = 10 : 1\r\n");
        f.close();
        form_->N7->trigger();
        QVERIFY(stats.isVisible());
        QCOMPARE(stats.Attempts->text(), QString("시도 2번"));
        stats.close();

        RemoveRecords();
        QVERIFY(QDir().mkdir(QString::fromLatin1(RecordsFileName)));
        Box box;
        CatchBox(&box, form_);
        form_->N7->trigger();
        QVERIFY(box.seen);
        QCOMPARE(box.text, QString("Cannot open file Database.txt."));
        QVERIFY(!stats.isVisible());
        Stats = nullptr;
    }

    // The program starts without the statistics window: 통계 makes it the
    // first time, and shows the same one after.
    void statsWindowMadeWhenFirstShown()
    {
        QCOMPARE(Stats, nullptr);
        form_->N7->trigger();
        const QPointer<TStats> made = Stats;
        QVERIFY(made);
        QVERIFY(made->isVisible());
        QCOMPARE(made->Attempts->text(), QString("시도 0번"));
        made->close();
        form_->N7->trigger();
        QCOMPARE(Stats, made.data());
        QVERIFY(made->isVisible());
        delete made.data();
        QCOMPARE(Stats, nullptr);
    }

    // The caret blinks for a while after the last input, then stays on
    // without a redraw, in the count field and in the records view alike;
    // the next key press makes it blink again.
    void caretRestsAfterInput()
    {
        const int flash = QGuiApplication::styleHints()->cursorFlashTime();
        QVERIFY(flash > 0);
        // The distinct looks of a widget over one blink period, and the one
        // with the most dark pixels (the caret drawn).
        const auto looks = [flash](QWidget* w) {
            std::vector<QImage> seen;
            for (int t = 0; t < flash + 200; t += 50) {
                const QImage now = w->grab().toImage();
                if (std::find(seen.begin(), seen.end(), now) == seen.end()) seen.push_back(now);
                QTest::qWait(50);
            }
            return seen;
        };
        const auto darkest = [](const std::vector<QImage>& images) {
            const auto dark = [](const QImage& im) {
                int n = 0;
                for (int y = 0; y < im.height(); ++y)
                    for (int x = 0; x < im.width(); ++x) n += qGray(im.pixel(x, y)) < 96;
                return n;
            };
            return *std::max_element(
                images.begin(), images.end(),
                [&](const QImage& a, const QImage& b) { return dark(a) < dark(b); });
        };

        TDatabase database;
        database.Memo1->setPlainText("1옥도 = 1옥도 : 성공");
        struct Field {
            QWidget* window;
            QWidget* field;
        };
        for (const Field& f : {Field{form_, form_->Edit_Roop}, Field{&database, database.Memo1}}) {
            f.window->show();
            f.window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(f.window));
            TCaretRest rest(nullptr, 1500);
            f.field->setFocus();
            const std::vector<QImage> blinking = looks(f.field);
            QCOMPARE(blinking.size(), size_t(2));
            QTRY_VERIFY_WITH_TIMEOUT(rest.Resting(), 3000);
            QCOMPARE(QGuiApplication::styleHints()->cursorFlashTime(), 0);
            const std::vector<QImage> resting = looks(f.field);
            QCOMPARE(resting.size(), size_t(1));
            QVERIFY(resting[0] == darkest(blinking));  // on, not off

            QTest::keyClick(f.field, Qt::Key_End);
            QVERIFY(!rest.Resting());
            QCOMPARE(QGuiApplication::styleHints()->cursorFlashTime(), flash);
            QCOMPARE(looks(f.field).size(), size_t(2));
            f.window->hide();
        }
        QCOMPARE(QGuiApplication::styleHints()->cursorFlashTime(), flash);
    }
};

QTEST_MAIN(MainFormTest)
#include "MainFormTest.moc"

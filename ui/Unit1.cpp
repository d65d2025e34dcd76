#include "Unit1.h"

#include "AnswerKeys.h"
#include "App.h"
#include "CountFilter.h"
#include "KeyboardHand.h"
#include "Keys.h"
#include "LabelAccessible.h"
#include "NoteWait.h"
#include "Notes.h"
#include "Pictures.h"
#include "Shell.h"
#include "TimbreMenu.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit4.h"

#include <QAccessible>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>

#include <algorithm>
#include <chrono>

TMainForm* MainForm = nullptr;

namespace {

void Describe(QWidget* w, const QString& name, const QString& description)
{
    w->setAccessibleName(name);
    w->setAccessibleDescription(description);
}

}  // namespace

// --- TMainForm ----------------------------------------------------------------

TMainForm::TMainForm(PlayerSource openPlayer) : QMainWindow(nullptr)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Tonvell"));
    setFont(FormFont());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);

    BuildControls();
    BuildMenu();
    LoadPictures();
    DescribeControls();

    // The note player on the recording; a failure here ends the start-up.
    Mid_Play->Open(openPlayer());
    Mid_Play->hide();
    InitNoteStart();

    Image1->hide();
    Point->hide();
    // Qt paints every window through a back buffer, so the keyboard never
    // flickers when the hand moves.

    waits_ = new TNoteWait(
        this, {[this] { return closing_; }, [this] { WakeGuard(); }, [this] { FinishClose(); }});
    Mid_Play->Player()->SetWaiter(
        [this](TNotePlayer::Clock::time_point deadline) { WaitUntil(deadline); });
    ConnectQuiz(Mid_Play->Player(), this);

    // The window wraps the group box and cannot be resized by dragging.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    move(593, 239);
    Edit_Roop->setFocus();
}

TMainForm::~TMainForm()
{
    ConnectQuiz(nullptr, nullptr);
    Stoper->stop();
    Mid_Play->Close();
    if (MainForm == this) MainForm = nullptr;
}

void TMainForm::BuildControls()
{
    Client = new QWidget(this);
    Client->setObjectName(QStringLiteral("Client"));
    setCentralWidget(Client);

    Image1 = new TImage(Client);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(8, 72, 177, 120);

    Mid_Play = new TMediaPlayer(Client);
    Mid_Play->setObjectName(QStringLiteral("Mid_Play"));
    Mid_Play->setGeometry(0, 0, 253, 30);

    Pitch = new QGroupBox(QStringLiteral("Tonvell"), Client);
    Pitch->setObjectName(QStringLiteral("Pitch"));
    Pitch->setGeometry(0, 0, OneOctaveLayout.PitchWidth, 201);
    // The caption sits in the frame's top line, as on a Windows dialog.
    if (QStyle* frameStyle = QStyleFactory::create(QStringLiteral("Windows"))) {
        frameStyle->setParent(this);
        Pitch->setStyle(frameStyle);
    }

    Label1 = new QLabel(QStringLiteral("노드수"), Pitch);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 24, 65, 13);

    Keyboard = new TImage(Pitch);
    Keyboard->setObjectName(QStringLiteral("Keyboard"));
    Keyboard->setGeometry(4, 71, OneOctaveLayout.KeyboardWidth, 120);
    Keyboard->setMouseTracking(true);
    Keyboard->OnMouseMove = [this](int32_t x, int32_t y) { KeyboardMouseMove(x, y); };
    Keyboard->OnMouseUp = [this](Qt::MouseButton b, int32_t x, int32_t y) {
        KeyboardMouseUp(b, x, y);
    };
    // The picture takes the focus by Tab only: a click answers and leaves the
    // focus where it was.
    Keyboard->setFocusPolicy(Qt::TabFocus);
    Keyboard->OnKeyDown = [this](const QKeyEvent& e) { return KeyboardKeyDown(e); };
    Keyboard->PressesOnce = [](const QKeyEvent& e) { return PressesOnPicture(e); };
    Keyboard->setToolTip(KeyboardKeysTip());

    Point = new TImage(Pitch);
    Point->setObjectName(QStringLiteral("Point"));
    Point->setGeometry(8, 160, 12, 18);
    hand_ = std::make_unique<TKeyboardHand>(Keyboard, Image1, Point);

    static const bool labelDescribed = [] {
        QAccessible::installFactory(ResultLabelAccessible);
        return true;
    }();
    (void)labelDescribed;
    // Named before it has a text: the name picks its accessible interface.
    State = new QLabel(Pitch);
    State->setObjectName(QStringLiteral("State"));
    State->setText(QStringLiteral("성공"));
    State->setGeometry(184, 24, 24, 13);

    Edit_Roop = new QLineEdit(QStringLiteral("1"), Pitch);
    Edit_Roop->setObjectName(QStringLiteral("Edit_Roop"));
    Edit_Roop->setGeometry(8, 44, 25, 21);
    Edit_Roop->setTextMargins(0, 0, 0, 0);
    // Only typed digits get in: no input method composing Hangul past the
    // filter, no text dropped in.
    Edit_Roop->setAttribute(Qt::WA_InputMethodEnabled, false);
    Edit_Roop->setAcceptDrops(false);
    Edit_Roop->installEventFilter(
        new TCountFilter(Edit_Roop, [this](QChar& key) { Edit_RoopKeyPress(key); }));
    Label1->setBuddy(Edit_Roop);

    Start = new QPushButton(QStringLiteral("시작"), Pitch);
    Start->setObjectName(QStringLiteral("Start"));
    Start->setGeometry(38, 44, 35, 21);
    connect(Start, &QPushButton::clicked, this, [this] { StartClick(); });

    Button3 = new QPushButton(QStringLiteral("다시듣기"), Pitch);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setGeometry(88, 44, 75, 21);
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });

    setTabOrder(Edit_Roop, Start);
    setTabOrder(Start, Button3);
    setTabOrder(Button3, Keyboard);
    // Enter and Return press the focused button, as Space does.
    Start->setAutoDefault(true);
    Button3->setAutoDefault(true);

    Stoper = new QTimer(this);
    Stoper->setObjectName(QStringLiteral("Stoper"));
    Stoper->setInterval(100);
    connect(Stoper, &QTimer::timeout, this, [this] { StoperTimer(); });

    Client->setFixedSize(Pitch->size());
}

void TMainForm::BuildMenu()
{
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    MainMenu1->setNativeMenuBar(false);

    const auto item = [this](QMenu* menu, const char* name, const QString& caption,
                             void (TMainForm::*handler)()) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        return action;
    };

    File1 = MainMenu1->addMenu(QStringLiteral("File"));
    File1->setObjectName(QStringLiteral("File1"));
    Close1 = item(File1, "Close1", QStringLiteral("닫기"), &TMainForm::Close1Click);

    Edit1 = MainMenu1->addMenu(QStringLiteral("Edit"));
    Edit1->setObjectName(QStringLiteral("Edit1"));
    N1 = item(Edit1, "N1", QStringLiteral("일계"), &TMainForm::N1Click);
    N2 = item(Edit1, "N2", QStringLiteral("이계"), &TMainForm::N2Click);
    N5 = Edit1->addSeparator();
    N5->setObjectName(QStringLiteral("N5"));
    N6 = item(Edit1, "N6", QStringLiteral("전체듣기"), &TMainForm::N6Click);
    N8 = Edit1->addSeparator();
    N8->setObjectName(QStringLiteral("N8"));
    Timbre1 = AddTimbreMenu(Edit1, Timbre, [this](int32_t choice) { TimbreClick(choice); });

    Database1 = MainMenu1->addMenu(QStringLiteral("Database"));
    Database1->setObjectName(QStringLiteral("Database1"));
    N3 = item(Database1, "N3", QStringLiteral("기록보기"), &TMainForm::N3Click);
    N7 = item(Database1, "N7", QStringLiteral("통계"), &TMainForm::N7Click);

    Help1 = MainMenu1->addMenu(QStringLiteral("Help"));
    Help1->setObjectName(QStringLiteral("Help1"));
    N4 = item(Help1, "N4", QStringLiteral("Tonvell?"), &TMainForm::N4Click);
}

void TMainForm::LoadPictures()
{
    const qreal ratio = devicePixelRatioF();
    const QImage keyboard =
        LoadPicture(QStringLiteral("keyboard"), ratio).convertToFormat(QImage::Format_RGB32);
    Image1->Picture = keyboard;
    Keyboard->Picture = keyboard;
    Point->Picture = WithTransparentGround(LoadPicture(QStringLiteral("marker"), ratio));
}

void TMainForm::DescribeControls()
{
    Describe(this, QStringLiteral("Tonvell"), QStringLiteral("절대음감 청음 연습"));
    Describe(Pitch, QStringLiteral("Tonvell"), QStringLiteral("문제 설정과 건반"));
    Describe(Label1, QStringLiteral("노드수"), QStringLiteral("한 번에 들려줄 음의 개수"));
    Describe(Edit_Roop, QStringLiteral("노드수"),
             QStringLiteral("한 번에 들려줄 음의 개수를 숫자로 입력합니다. 최대 100개입니다."));
    Describe(Start, QStringLiteral("시작"),
             QStringLiteral("입력한 개수만큼 새 문제 음을 골라 차례로 들려줍니다."));
    Describe(Button3, QStringLiteral("다시듣기"),
             QStringLiteral("지금 문제의 음을 처음부터 다시 들려줍니다."));
    Describe(State, QStringLiteral("결과: %1").arg(State->text()),
             QStringLiteral("마지막으로 판정된 답의 결과입니다. 성공 또는 실패."));
    Describe(Keyboard, KeyboardName(std::nullopt), KeyboardDescription());
    Describe(Image1, QStringLiteral("건반 그림"), QStringLiteral("보이지 않는 건반 원본"));
    Describe(Point, QStringLiteral("손가락 표시"), QStringLiteral("마우스가 가리키는 건반 표시"));
    Describe(Mid_Play, QStringLiteral("음 재생기"), QStringLiteral("보이지 않는 재생 장치"));
    Describe(MainMenu1, QStringLiteral("메뉴"), QStringLiteral("파일, 편집, 기록, 도움말"));
}

// --- Handlers -------------------------------------------------------------------

void TMainForm::StartClick()
{
    if (closing_) return;
    TNoteWait::Busy busy(waits_);
    Guarded([this] { StartQuiz(Edit_Roop->text().toStdString()); });
    // Input waits until the last question has been heard to its end.
    WaitHeard();
}

void TMainForm::Button3Click()
{
    if (closing_) return;
    TNoteWait::Busy busy(waits_);
    Guarded([] { ReplayQuiz(); });
    WaitHeard();
}

void TMainForm::Edit_RoopKeyPress(QChar& Key)
{
    const char16_t c = Key.unicode();
    if (!((c >= u'0' && c <= u'9') || c == 8)) Key = QChar(0);
}

void TMainForm::KeyboardMouseMove(int32_t X, int32_t)
{
    if (closing_) return;
    MoveMarker(X);
}

void TMainForm::KeyboardMouseUp(Qt::MouseButton, int32_t X, int32_t)
{
    // Once the window closes, only the answers held until then count.
    if (closing_ && !waits_->HandingOn()) return;
    if (const std::optional<int32_t> key = KeyAt(X)) AnswerFromKeyboard(*key);
}

bool TMainForm::KeyboardKeyDown(const QKeyEvent& Key)
{
    const TPictureKey what = PictureKeyOf(Key);
    if (what == TPictureKey::None) return false;
    // Once the window closes, only the answers held until then count.
    if (closing_ && !waits_->HandingOn()) return true;
    if (const std::optional<int32_t> key = hand_->Press(what, Key, OneOctave))
        AnswerFromKeyboard(*key);
    return true;
}

void TMainForm::AnswerFromKeyboard(int32_t key)
{
    TNoteWait::Busy busy(waits_);
    Guarded([this, key] {
        const AnswerOutcome outcome = AnswerKey(key);
        if (!outcome.recordError.empty() && !closing_)
            ShowException(QString::fromStdString(outcome.recordError));
    });
    // The answer's note is heard to its end before the input held behind
    // it, and the hand, move on.
    WaitHeard();
}

void TMainForm::StoperTimer()
{
    // A note holds the guard: its tick comes once the wait is over.
    if (waits_->Waiting()) {
        waits_->AfterWaits([this] {
            if (Stoper->isActive()) StoperTimer();
        });
        return;
    }
    TNotePlayer* player = Mid_Play->Player();
    if (player) player->GuardTick();
    // Nothing plays any more: the guard sleeps until the next play.
    if (!player || !player->Sounding()) Stoper->stop();
}

void TMainForm::WakeGuard()
{
    if (StoperEnabled() && !closing_ && !Stoper->isActive()) Stoper->start();
}

void TMainForm::N1Click()
{
    SetRange(true);
}

void TMainForm::N2Click()
{
    SetRange(false);
}

void TMainForm::N3Click()
{
    if (closing_ || !Database) return;
    Guarded([] { Database->ShowRecords(); });
}

void TMainForm::N4Click()
{
    if (closing_ || !Maker) return;
    Maker->show();
    Maker->raise();
    Maker->activateWindow();
}

void TMainForm::N7Click()
{
    if (closing_) return;
    Guarded([] { StatsWindow()->ShowStats(); });
}

void TMainForm::N6Click()
{
    if (closing_) return;
    if (TNotePlayer* player = Mid_Play->Player()) {
        player->SetVoice(ScaleVoice());
        player->PlayAll();
    }
    WakeGuard();
}

void TMainForm::TimbreClick(int32_t choice)
{
    SetQuizVoice(choice);
    // The voices chosen are opened now, ready for their first note.
    if (TNotePlayer* player = Mid_Play->Player()) {
        for (int32_t voice = 0; voice < VoiceCount; ++voice)
            if (choice == voice || choice == MixedVoices) player->OpenVoice(voice);
    }
}

void TMainForm::Close1Click()
{
    close();
}

// --- Keyboard picture -------------------------------------------------------------

void TMainForm::MoveMarker(int32_t x)
{
    hand_->MoveTo(x);
}

std::optional<int32_t> TMainForm::MarkedKey() const
{
    return hand_->Marked();
}

void TMainForm::SetRange(bool oneOctave)
{
    const TRangeLayout& widths = RangeLayoutOf(oneOctave);
    Pitch->resize(widths.PitchWidth, Pitch->height());
    Keyboard->resize(widths.KeyboardWidth, Keyboard->height());
    OneOctave = oneOctave;
    // A scale already playing in two octaves is cut once one octave is on.
    TNotePlayer* player = Mid_Play->Player();
    if (!StoperEnabled())
        Stoper->stop();
    else if (player && player->Sounding())
        WakeGuard();
    // The window wraps the group box.
    Client->setFixedSize(Pitch->size());
    layout()->activate();
}

// --- Quiz display -------------------------------------------------------------------

void TMainForm::ShowNotice(const std::string& text)
{
    if (closing_) return;
    ShowMessage(QString::fromStdString(text));
}

void TMainForm::ShowResult(const std::string& text)
{
    // The verdict follows the last answer's note, once it has been heard.
    WaitHeard();
    ShowVerdict(State, QString::fromStdString(text));
}

// --- Waiting while a note sounds --------------------------------------------------

void TMainForm::WaitUntil(TNotePlayer::Clock::time_point deadline)
{
    waits_->WaitUntil(deadline);
}

bool TMainForm::Waiting() const
{
    return waits_ && waits_->Waiting();
}

void TMainForm::WaitHeard()
{
    if (TNotePlayer* player = Mid_Play->Player()) player->WaitHeard();
}

void TMainForm::StopSound()
{
    if (TNotePlayer* player = Mid_Play->Player()) player->Stop();
}

// --- Window events ------------------------------------------------------------------

void TMainForm::closeEvent(QCloseEvent* e)
{
    if (closing_) {
        e->setAccepted(!waits_->ClosePending());
        return;
    }
    closing_ = true;
    Stoper->stop();
    // The program ends now: the note that sounds stops and the quiz plays
    // no further note. The answers already given are kept: once the handler
    // that waits for the note has returned, they are judged and recorded.
    ConnectQuiz(nullptr, this);
    StopSound();
    if (waits_->HoldClose()) {
        // The window stays until then, so that the answers reach it as
        // they came.
        e->ignore();
        return;
    }
    e->accept();
    FinishClose();
}

void TMainForm::FinishClose()
{
    // The answers held behind the notes, in order and without sound.
    waits_->DeliverHeldAnswers(this, MainMenu1);
    hide();
    emit Closed();
}

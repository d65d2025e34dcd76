#include "Unit1.h"

#include "App.h"
#include "Notes.h"
#include "Unit2.h"
#include "Unit3.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QWindow>
#include <QtMath>

#include <chrono>
#include <deque>
#include <functional>

int32_t MarkerX = 0;
TMainForm* MainForm = nullptr;

std::optional<int32_t> KeyAt(int32_t x)
{
    for (int32_t i = 0; i < KeyCount; ++i)
        if (KeyWidth * i <= x && x <= KeyWidth * i + KeyWidth) return i;
    return std::nullopt;
}

int32_t MarkerLeft(int32_t left, int32_t right)
{
    return left + (right - left) / 2 - 3;
}

namespace {

QPoint FloorPoint(const QPointF& p)
{
    return QPoint(qFloor(p.x()), qFloor(p.y()));
}

// A picture of the program at the given pixel ratio: the @2x drawing on
// screens that scale by 1.5 or more, else the plain one.
QImage LoadPicture(const QString& name, qreal ratio)
{
    if (ratio >= 1.5) {
        QImage sharp(QStringLiteral(":/pictures/%1@2x.png").arg(name));
        if (!sharp.isNull()) {
            sharp.setDevicePixelRatio(2.0);
            return sharp;
        }
    }
    return QImage(QStringLiteral(":/pictures/%1.png").arg(name));
}

// The hand's ground (the colour of its bottom-left pixel) made see-through.
QImage WithTransparentGround(const QImage& picture)
{
    QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    if (image.isNull()) return image;
    const QRgb ground = image.pixel(0, image.height() - 1) & 0xFFFFFFu;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0xFFFFFFu) == ground) line[x] = 0;
    }
    return image;
}

void Describe(QWidget* w, const QString& name, const QString& description)
{
    w->setAccessibleName(name);
    w->setAccessibleDescription(description);
}

}  // namespace

// --- Input held while a note sounds ---------------------------------------------

// While a note sounds, mouse and key input for any of the program's windows
// waits here and is handed on afterwards, in the order it came. (Qt's own way,
// an event loop that leaves user input aside, would hold the window system's
// close request as well; here a close request goes through at once.) Input
// that comes while held input still waits queues up behind it.
class TInputHold : public QObject {
public:
    explicit TInputHold(TMainForm* form) : QObject(form), form_(form)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

    // Hands the held input on, unless a note sounds again or the window is
    // closing. A window that a modal box blocks gets none of it, as with
    // input that comes while the box is up.
    void Deliver()
    {
        deliveryDue_ = false;
        while (!held_.empty() && !form_->Waiting() && !form_->IsClosing()) {
            Held next = std::move(held_.front());
            held_.pop_front();
            if (next.window && !BlockedByModal(next.window)) {
                const std::unique_ptr<QEvent> event = next.make();
                QCoreApplication::sendEvent(next.window, event.get());
            }
        }
    }

    void ScheduleDelivery()
    {
        if (deliveryDue_ || held_.empty()) return;
        deliveryDue_ = true;
        QMetaObject::invokeMethod(this, [this] { Deliver(); }, Qt::QueuedConnection);
    }

    void Drop() { held_.clear(); }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        // Input from the window system reaches a window first; handed on
        // input is sent again, not spontaneous, and passes.
        if (!event->spontaneous() || !receiver->isWindowType() || !IsInput(event->type()))
            return false;
        if (form_->IsClosing() || (!form_->Waiting() && held_.empty())) return false;
        held_.push_back({static_cast<QWindow*>(receiver), Copy(event)});
        if (!form_->Waiting()) ScheduleDelivery();
        return true;
    }

private:
    struct Held {
        QPointer<QWindow> window;
        std::function<std::unique_ptr<QEvent>()> make;
    };

    // What remakes the event when it is handed on. Pointer events are made
    // anew from their values: Qt keeps a pointer's state with its device and
    // changes it with every later event, which a kept copy would see.
    static std::function<std::unique_ptr<QEvent>()> Copy(const QEvent* event)
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::NonClientAreaMouseMove: {
            const auto* e = static_cast<const QMouseEvent*>(event);
            return [type = e->type(), pos = e->position(), scene = e->scenePosition(),
                    global = e->globalPosition(), button = e->button(), buttons = e->buttons(),
                    modifiers = e->modifiers(), device = e->pointingDevice(),
                    time = e->timestamp()] {
                auto made = std::make_unique<QMouseEvent>(type, pos, scene, global, button, buttons,
                                                          modifiers, device);
                made->setTimestamp(time);
                return std::unique_ptr<QEvent>(std::move(made));
            };
        }
        case QEvent::Enter: {
            const auto* e = static_cast<const QEnterEvent*>(event);
            return [pos = e->position(), scene = e->scenePosition(), global = e->globalPosition(),
                    device = e->pointingDevice()] {
                return std::unique_ptr<QEvent>(std::make_unique<QEnterEvent>(pos, scene, global, device));
            };
        }
        case QEvent::Wheel: {
            const auto* e = static_cast<const QWheelEvent*>(event);
            return [pos = e->position(), global = e->globalPosition(), pixels = e->pixelDelta(),
                    angle = e->angleDelta(), buttons = e->buttons(), modifiers = e->modifiers(),
                    phase = e->phase(), inverted = e->inverted(), device = e->pointingDevice(),
                    time = e->timestamp()] {
                auto made = std::make_unique<QWheelEvent>(pos, global, pixels, angle, buttons,
                                                          modifiers, phase, inverted,
                                                          Qt::MouseEventNotSynthesized, device);
                made->setTimestamp(time);
                return std::unique_ptr<QEvent>(std::move(made));
            };
        }
        default: {
            // Keys, leaving, the context menu key; touch and tablet as Qt
            // copies them.
            std::shared_ptr<QEvent> copy(event->clone());
            return [copy] { return std::unique_ptr<QEvent>(copy->clone()); };
        }
        }
    }

    static bool IsInput(QEvent::Type type)
    {
        switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::NonClientAreaMouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Enter:
        case QEvent::Leave:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::ContextMenu:
        case QEvent::NativeGesture:
            return true;
        default:
            return false;
        }
    }

    static bool BlockedByModal(QWindow* window)
    {
        QWindow* modal = QGuiApplication::modalWindow();
        if (!modal) return false;
        for (QWindow* w = window; w; w = w->transientParent())
            if (w == modal) return false;
        return true;
    }

    TMainForm* form_;
    std::deque<Held> held_;
    bool deliveryDue_ = false;
};

// --- TImage -----------------------------------------------------------------

namespace {

// A picture is a picture to assistive technology too, not an empty filler
// that screen readers pass over.
QAccessibleInterface* ImageAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("TImage") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Graphic);
    return nullptr;
}

}  // namespace

TImage::TImage(QWidget* parent) : QWidget(parent)
{
    static const bool described = [] {
        QAccessible::installFactory(ImageAccessible);
        return true;
    }();
    (void)described;
    setFocusPolicy(Qt::NoFocus);
}

void TImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), Picture);
}

void TImage::mousePressEvent(QMouseEvent* e)
{
    if (e->buttons() == e->button())
        captured_ = e->button() == Qt::LeftButton;  // first button of a new press
    else if (e->button() == Qt::LeftButton)
        captured_ = true;
}

void TImage::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint pos = FloorPoint(e->position());
    if (captured_ || rect().contains(pos)) DeliverMove(pos);
}

void TImage::mouseReleaseEvent(QMouseEvent* e)
{
    const QPoint pos = FloorPoint(e->position());
    const bool deliver = captured_ || rect().contains(pos);
    if (e->button() == Qt::LeftButton) captured_ = false;
    if (deliver) DeliverRelease(e->button(), pos);
}

void TImage::DeliverMove(QPoint pos)
{
    if (OnMouseMove) OnMouseMove(pos.x(), pos.y());
}

void TImage::DeliverRelease(Qt::MouseButton button, QPoint pos)
{
    if (OnMouseUp) OnMouseUp(button, pos.x(), pos.y());
}

// --- TMediaPlayer -------------------------------------------------------------

TMediaPlayer::TMediaPlayer(QWidget* parent) : QWidget(parent) {}

TMediaPlayer::~TMediaPlayer()
{
    Close();
}

void TMediaPlayer::Open(std::unique_ptr<TNotePlayer> player)
{
    player_ = std::move(player);
}

void TMediaPlayer::Close()
{
    if (!player_) return;
    player_->SetWaiter({});
    player_->Close();
    player_.reset();
}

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

    // The recording goes to "scale.mp3" and the device opens on it; a failure
    // here ends the start-up.
    Mid_Play->Open(openPlayer ? openPlayer() : [] {
        ExtractScale();
        return OpenPlayer();
    }());
    Mid_Play->hide();
    InitNoteStart();

    Image1->hide();
    Point->hide();
    // Qt paints every window through a back buffer, so the keyboard never
    // flickers when the hand moves.

    inputHold_ = new TInputHold(this);
    Mid_Play->Player()->SetWaiter([this](TNotePlayer::Clock::time_point deadline) {
        WaitUntil(deadline);
    });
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
    Pitch->setGeometry(0, 0, 217, 201);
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
    Keyboard->setGeometry(4, 71, 205, 120);
    Keyboard->setMouseTracking(true);
    Keyboard->OnMouseMove = [this](int32_t x, int32_t y) { KeyboardMouseMove(x, y); };
    Keyboard->OnMouseUp = [this](Qt::MouseButton b, int32_t x, int32_t y) {
        KeyboardMouseUp(b, x, y);
    };

    Point = new TImage(Pitch);
    Point->setObjectName(QStringLiteral("Point"));
    Point->setGeometry(8, 160, 12, 18);

    State = new QLabel(QStringLiteral("성공"), Pitch);
    State->setObjectName(QStringLiteral("State"));
    State->setGeometry(184, 24, 24, 13);

    Edit_Roop = new QLineEdit(QStringLiteral("1"), Pitch);
    Edit_Roop->setObjectName(QStringLiteral("Edit_Roop"));
    Edit_Roop->setGeometry(8, 44, 25, 21);
    Edit_Roop->setTextMargins(0, 0, 0, 0);
    // Only typed digits get in: no input method composing Hangul past the
    // filter, no text dropped in.
    Edit_Roop->setAttribute(Qt::WA_InputMethodEnabled, false);
    Edit_Roop->setAcceptDrops(false);
    Edit_Roop->installEventFilter(this);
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
    // Enter and Return press the focused button, as Space does.
    Start->setAutoDefault(true);
    Button3->setAutoDefault(true);

    Stoper = new QTimer(this);
    Stoper->setObjectName(QStringLiteral("Stoper"));
    Stoper->setInterval(100);
    connect(Stoper, &QTimer::timeout, this, [this] { StoperTimer(); });
    Stoper->start();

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

    Database1 = MainMenu1->addMenu(QStringLiteral("Database"));
    Database1->setObjectName(QStringLiteral("Database1"));
    N3 = item(Database1, "N3", QStringLiteral("기록보기"), &TMainForm::N3Click);

    Help1 = MainMenu1->addMenu(QStringLiteral("Help"));
    Help1->setObjectName(QStringLiteral("Help1"));
    N4 = item(Help1, "N4", QStringLiteral("Tonvell?"), &TMainForm::N4Click);
}

void TMainForm::LoadPictures()
{
    const qreal ratio = devicePixelRatioF();
    const QImage keyboard = LoadPicture(QStringLiteral("keyboard"), ratio)
                                .convertToFormat(QImage::Format_RGB32);
    Image1->Picture = keyboard;
    Keyboard->Picture = keyboard;
    Point->Picture = WithTransparentGround(LoadPicture(QStringLiteral("marker"), ratio));
    setWindowIcon(ProgramIcon());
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
    Describe(Keyboard, QStringLiteral("건반"),
             QStringLiteral("들은 음을 순서대로 건반을 눌러 답합니다. 누른 음이 소리 납니다."));
    Describe(Image1, QStringLiteral("건반 그림"), QStringLiteral("보이지 않는 건반 원본"));
    Describe(Point, QStringLiteral("손가락 표시"), QStringLiteral("마우스가 가리키는 건반 표시"));
    Describe(Mid_Play, QStringLiteral("음 재생기"), QStringLiteral("보이지 않는 재생 장치"));
    Describe(MainMenu1, QStringLiteral("메뉴"), QStringLiteral("파일, 편집, 기록, 도움말"));
}

// --- Handlers -------------------------------------------------------------------

void TMainForm::StartClick()
{
    if (closing_) return;
    Guarded([this] { StartQuiz(Edit_Roop->text().toStdString()); });
}

void TMainForm::Button3Click()
{
    if (closing_) return;
    Guarded([] { ReplayQuiz(); });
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
    // Clicks still waiting when the window began to close are not answers.
    if (closing_) return;
    Guarded([this, X] {
        const std::optional<int32_t> key = KeyAt(X);
        if (!key) return;
        const AnswerOutcome outcome = AnswerKey(*key);
        if (!outcome.recordError.empty() && !closing_)
            ShowException(QString::fromStdString(outcome.recordError));
    });
}

void TMainForm::StoperTimer()
{
    // A note holds the guard: its tick comes once the wait is over.
    if (waitDepth_ > 0) {
        guardTickHeld_ = true;
        return;
    }
    if (TNotePlayer* player = Mid_Play->Player()) player->GuardTick();
}

void TMainForm::RunHeldGuardTick()
{
    if (!guardTickHeld_ || waitDepth_ > 0) return;
    guardTickHeld_ = false;
    if (Stoper->isActive()) StoperTimer();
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

void TMainForm::N6Click()
{
    if (closing_) return;
    if (TNotePlayer* player = Mid_Play->Player()) player->PlayAll();
}

void TMainForm::Close1Click()
{
    close();
}

// --- Keyboard picture -------------------------------------------------------------

void TMainForm::MoveMarker(int32_t x)
{
    for (int32_t i = 0; i < KeyCount; ++i) {
        const int32_t left = KeyWidth * i;
        const int32_t right = left + KeyWidth;
        if (left <= x && x <= right && MarkerLeft(left, right) != MarkerX) {
            const int32_t markerLeft = MarkerLeft(left, right);
            Keyboard->Picture = Image1->Picture;  // the clean keyboard, no hand
            {
                QPainter painter(&Keyboard->Picture);
                painter.drawImage(QPoint(markerLeft, MarkerTop), Point->Picture);
            }
            MarkerX = markerLeft;
            Keyboard->update();
            return;
        }
    }
}

void TMainForm::SetRange(bool oneOctave)
{
    Pitch->resize(oneOctave ? 217 : 401, Pitch->height());
    Keyboard->resize(oneOctave ? 205 : 389, Keyboard->height());
    if (!oneOctave)
        Stoper->stop();
    else if (!Stoper->isActive())
        Stoper->start();
    OneOctave = oneOctave;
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
    State->setText(QString::fromStdString(text));
    State->setAccessibleName(QStringLiteral("결과: %1").arg(State->text()));
    QAccessibleEvent changed(State, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

// --- Waiting while a note sounds --------------------------------------------------

void TMainForm::WaitUntil(TNotePlayer::Clock::time_point deadline)
{
    if (closing_) return;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
        deadline - TNotePlayer::Clock::now());
    if (left.count() <= 0) return;

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);

    QEventLoop* outer = waitLoop_;
    waitLoop_ = &loop;
    ++waitDepth_;
    timer.start(left);
    loop.exec();
    --waitDepth_;
    waitLoop_ = outer;

    if (waitDepth_ == 0 && guardTickHeld_)
        QTimer::singleShot(0, this, [this] { RunHeldGuardTick(); });
    if (waitDepth_ == 0) inputHold_->ScheduleDelivery();
}

void TMainForm::StopSound()
{
    TNotePlayer* player = Mid_Play->Player();
    IAudioDevice* device = player ? player->Device() : nullptr;
    if (!device) return;
    try {
        device->Stop();
    } catch (...) {
    }
}

// --- Window events ------------------------------------------------------------------

void TMainForm::closeEvent(QCloseEvent* e)
{
    e->accept();
    if (closing_) return;
    closing_ = true;
    Stoper->stop();
    // The program ends now: the note that sounds stops, the quiz plays no
    // further note, and input held behind the note is never answered.
    ConnectQuiz(nullptr, this);
    StopSound();
    if (inputHold_) inputHold_->Drop();
    if (waitLoop_) waitLoop_->quit();
    emit Closed();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Edit_Roop && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Keys that edit or move rather than type pass as they are.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab ||
            key->key() == Qt::Key_Delete)
            return false;
        QString text = key->text();
        // Ctrl+Backspace types the DEL character, not a Backspace.
        if (key->key() == Qt::Key_Backspace && (key->modifiers() & Qt::ControlModifier))
            text = QString(QChar(0x7F));
        bool discard = false;
        for (QChar c : text) {
            Edit_RoopKeyPress(c);
            if (c.isNull()) discard = true;
        }
        return discard;
    }

    if (watched == windowHandle()) {
        // A right or middle press on another control holds the pointer for
        // that control in Qt but not on Windows: there, its moves and release
        // over the keyboard are the keyboard's. (A left press on another
        // control keeps them, as on Windows.)
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
            const auto* me = static_cast<QMouseEvent*>(event);
            if (me->buttons() == me->button()) {
                QWidget* target = childAt(FloorPoint(me->position()));
                otherGrab_ = me->button() != Qt::LeftButton && target != Keyboard;
            } else if (me->button() == Qt::LeftButton) {
                otherGrab_ = false;
            }
        } else if ((type == QEvent::MouseMove || type == QEvent::MouseButtonRelease) &&
                   otherGrab_) {
            const auto* me = static_cast<QMouseEvent*>(event);
            const QPoint pos = Keyboard->mapFrom(this, FloorPoint(me->position()));
            if (Keyboard->isVisible() && Keyboard->rect().contains(pos)) {
                if (type == QEvent::MouseMove)
                    Keyboard->DeliverMove(pos);
                else
                    Keyboard->DeliverRelease(me->button(), pos);
            }
            if (type == QEvent::MouseButtonRelease && me->buttons() == Qt::NoButton)
                otherGrab_ = false;
        }
    }
    return false;
}

void TMainForm::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    if (windowHandle() && !watchingWindow_) {
        windowHandle()->installEventFilter(this);
        watchingWindow_ = true;
    }
}

#pragma once
// The main window: the count field, the start and listen-again buttons, the
// result label, and the keyboard picture that answers clicks and keys and
// shows the pointing hand under the mouse.
#include "Image.h"
#include "KeyboardHand.h"
#include "MediaPlayer.h"
#include "NotePlayer.h"
#include "Notes.h"
#include "Quiz.h"

#include <QImage>
#include <QMainWindow>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class TNoteWait;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QTimer;

class TMainForm : public QMainWindow, public IQuizDisplay {
    Q_OBJECT
public:
    using PlayerSource = std::function<std::unique_ptr<TNotePlayer>()>;

    // Takes the note player from `openPlayer` (the program's entry gives the
    // one opened on the written-out recording); its errors leave the
    // constructor.
    explicit TMainForm(PlayerSource openPlayer);
    ~TMainForm() override;

    // The client area: the panel below the menu bar that holds the controls.
    QWidget* Client;

    TImage* Image1;
    TMediaPlayer* Mid_Play;
    QGroupBox* Pitch;
    QLabel* Label1;
    TImage* Keyboard;
    TImage* Point;
    QLabel* State;
    QLineEdit* Edit_Roop;
    QPushButton* Start;
    QPushButton* Button3;
    // The stop guard's timer. It is enabled by the range (StoperEnabled)
    // but ticks only while something plays and once after: ticks on a
    // quiet device would stop nothing, and an idle game should not wake ten
    // times a second.
    QTimer* Stoper;
    bool StoperEnabled() const { return RangeOf(OneOctave).StopGuard; }

    QMenuBar* MainMenu1;
    QMenu* File1;
    QAction* Close1;
    QMenu* Edit1;
    QAction* N1;
    QAction* N2;
    QAction* N5;
    QAction* N6;
    QAction* N8;
    // 음색: the voice the quiz sounds in, a radio item each (피아노 first,
    // checked at every start), then 섞어서.
    QMenu* Timbre1;
    QAction* Timbre[VoiceCount + 1];  // in the menu's order; the last is 섞어서
    QMenu* Database1;
    QAction* N3;
    QAction* N7;
    QMenu* Help1;
    QAction* N4;

    // Handlers.
    void StartClick();
    void Button3Click();
    void Edit_RoopKeyPress(QChar& Key);
    void KeyboardMouseMove(int32_t X, int32_t Y);
    void KeyboardMouseUp(Qt::MouseButton Button, int32_t X, int32_t Y);
    // A key pressed while the keyboard picture has the focus: Left and Right
    // move the hand a key, Space and Enter answer the key under it, and the
    // keys of AnswerKeyOf answer their piano key. True when the key was used.
    bool KeyboardKeyDown(const QKeyEvent& Key);
    void StoperTimer();
    void N1Click();
    void N2Click();
    void N3Click();
    void N4Click();
    void N7Click();
    void N6Click();
    void Close1Click();
    // An item of 음색: a voice of Voices.h, or MixedVoices.
    void TimbreClick(int32_t choice);

    void MoveMarker(int32_t x);
    void SetRange(bool oneOctave);
    // The key the hand is drawn on (perhaps out of sight), if any.
    std::optional<int32_t> MarkedKey() const;

    // IQuizDisplay
    void ShowNotice(const std::string& text) override;
    void ShowResult(const std::string& text) override;

    // The note player's wait: runs the window's own loop until the deadline,
    // repainting and answering the window system but holding every mouse and
    // key event until afterwards, when they are handled in order (TNoteWait).
    // A request to close the window is not held: it cuts the note short,
    // and only the answers held so far are handed on. Returns at once when
    // the window is closing.
    void WaitUntil(TNotePlayer::Clock::time_point deadline);

    bool Waiting() const;
    bool IsClosing() const { return closing_; }

signals:
    // The window was closed: the program ends.
    void Closed();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void BuildControls();
    void BuildMenu();
    void LoadPictures();
    void DescribeControls();
    // Starts the guard's ticks when the range enables it: something began
    // to play.
    void WakeGuard();

    void StopSound();
    // Waits, holding input, until every note played has been heard.
    void WaitHeard();
    // Answers piano key `key`, as a release on it does.
    void AnswerFromKeyboard(int32_t key);

    // Ends the program once the handlers that wait for notes have returned,
    // after the answers held behind them.
    void FinishClose();

    TNoteWait* waits_ = nullptr;
    std::unique_ptr<TKeyboardHand> hand_;
    bool closing_ = false;
};

extern TMainForm* MainForm;

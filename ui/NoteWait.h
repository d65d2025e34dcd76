#pragma once
// The main window's waits while its notes sound.
#include "NotePlayer.h"

#include <QObject>

#include <functional>

class QEvent;
class QEventLoop;
class QWidget;
class QWindow;
class TInputHold;

// A wait runs the window's own loop until the note's deadline, repainting
// and answering the window system but holding every mouse and key event
// (TInputHold) until the outermost wait is over, when they are handled in
// order.
//
// The handlers that may wait (start, listen again, an answer) run as Busy.
// A close that comes meanwhile cuts the wait short and is finished once the
// outermost of them has returned; then the answers held behind the notes
// are handed on, and nothing else held.
class TNoteWait : public QObject {
public:
    struct Hooks {
        std::function<bool()> closing;      // the window is closing
        std::function<void()> waitBegins;   // a wait starts: a note sounds
        std::function<void()> finishClose;  // a close held for a handler may end
    };
    TNoteWait(QObject* parent, Hooks hooks);

    // Waits until `deadline`, as above. Returns at once while closing.
    void WaitUntil(TNotePlayer::Clock::time_point deadline);
    bool Waiting() const { return depth_ > 0; }
    // Runs `after` now or, while a wait goes on, once the outermost wait is
    // over and the events queued by then have run (the last one asked for).
    void AfterWaits(std::function<void()> after);

    // A handler that may wait while notes sound.
    class Busy {
    public:
        explicit Busy(TNoteWait* wait) : wait_(wait) { ++wait_->busy_; }
        ~Busy() { wait_->Left(); }
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;

    private:
        TNoteWait* wait_;
    };

    // The window is closing: the wait in progress ends now. True when a
    // handler still runs: the close must wait for it, and finishClose is
    // called once it has returned.
    bool HoldClose();
    bool ClosePending() const { return closePending_; }

    // Hands on now, in order, the answers held in `window`: clicks released
    // on it off `menuBar` (there they would open a menu) and keys without
    // Alt, Ctrl or Meta (Tab and the like still move the focus, so that each
    // answer key goes where it went when it was pressed). The rest of the
    // held input is dropped. HandingOn() is true meanwhile.
    void DeliverHeldAnswers(const QWidget* window, const QWidget* menuBar);
    bool HandingOn() const { return handingOn_; }

private:
    void Left();
    void RunAfterWaits();

    Hooks hooks_;
    TInputHold* hold_;
    std::function<void()> after_;
    QEventLoop* loop_ = nullptr;
    int depth_ = 0;
    int busy_ = 0;
    bool closePending_ = false;
    bool handingOn_ = false;
};

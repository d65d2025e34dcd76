#pragma once
// Input held while a note sounds.
#include <QObject>
#include <QPointer>
#include <QWindow>

#include <cstdint>

#include <deque>
#include <functional>
#include <memory>

// While a note sounds, mouse and key input for any of the program's windows
// waits here and is handed on afterwards, in the order it came. (Qt's own way,
// an event loop that leaves user input aside, would hold the window system's
// close request as well; here a close request goes through at once.) Input
// that comes while held input still waits queues up behind it.
//
// A key held down presses once, in every window of the program: the
// auto-repeats of a key that would press the focused button (Return, Enter,
// Space; Escape too in a box), or answer on the focused keyboard picture,
// are dropped here, neither handled nor held. Only the auto-repeats: every
// separate press counts, and is held like any other input. Keys that move
// (Tab, the arrows) and typing repeat as they always do.
//
// An auto-repeat is a press that Qt marks as one, or a press of a keyboard's
// key (one with a scan code) that comes at the very time of its release: the X server repeats a
// held key as a release and a press at one time, and Qt marks only those whose press it has already
// read when it reads the release. Whether a key event is a repeat is told by
// the key's own events, once, as it comes; whether it would press something
// is told when it is handled, by the focus then: a repeat held behind a note
// and behind a Tab that moves the focus to the picture is dropped there.
class TInputHold : public QObject {
public:
    // `waiting`: a note sounds now; `closing`: the program is ending, and
    // nothing is held or handed on any more.
    TInputHold(QObject* parent, std::function<bool()> waiting, std::function<bool()> closing);

    // Hands the held input on, unless a note sounds again or the program is
    // closing. A window that a modal box blocks gets none of it, as with
    // input that comes while the box is up.
    void Deliver();
    // Hands the held input on once the events now queued have run.
    void ScheduleDelivery();
    // Hands on now, whatever sounds and even while closing, the held input
    // that `accept` takes, in order; the rest is dropped.
    void DeliverOnly(const std::function<bool(QWindow*, const QEvent&)>& accept);

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    // Whether a key event is an auto-repeat, by the key's own events; notes
    // each release on the way.
    bool IsRepeat(const QEvent* event);
    // Whether a key event would press something in its window now.
    static bool PressesNow(QWindow* window, const QEvent* event);

    struct Release {
        uint32_t key = 0;  // the native scan code
        quint64 time = 0;
    };
    Release lastRelease_;

    struct Held {
        QPointer<QWindow> window;
        std::function<std::unique_ptr<QEvent>()> make;
        bool repeat = false;  // an auto-repeat of a key
    };

    std::function<bool()> waiting_;
    std::function<bool()> closing_;
    std::deque<Held> held_;
    bool deliveryDue_ = false;
};

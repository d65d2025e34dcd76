/*
 * Pauses a handler in a nested event loop until a deadline, then settles what was put off
 * meanwhile. Waits can nest: depth_ counts them and loop_ points to the innermost. When the depth
 * is back at zero, WaitUntil schedules the stored callback and the held input. Busy handlers are
 * counted apart in busy_, and HoldClose and Left use that count to put off a close until the last
 * of them returns.
 */
#include "NoteWait.h"

#include "InputHold.h"

#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include <chrono>

TNoteWait::TNoteWait(QObject* parent, Hooks hooks)
    : QObject(parent), hooks_(std::move(hooks)),
      hold_(new TInputHold(
          this, [this] { return Waiting(); }, hooks_.closing))
{}

void TNoteWait::WaitUntil(TNotePlayer::Clock::time_point deadline)
{
    if (hooks_.closing()) return;
    // Rounded up so that the wait does not end early: 0.4 ms left becomes 1 ms, where truncation
    // would give 0 and skip the wait.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - TNotePlayer::Clock::now());
    if (left.count() <= 0) return;

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);

    hooks_.waitBegins();
    // An event handled inside this loop may start another wait. Keeping the outer pointer on the
    // stack and restoring it afterwards means loop_ never points to a loop that has gone out of
    // scope.
    QEventLoop* outer = loop_;
    loop_ = &loop;
    ++depth_;
    timer.start(left);
    loop.exec();
    --depth_;
    loop_ = outer;

    if (depth_ == 0) {
        if (after_) QTimer::singleShot(0, this, [this] { RunAfterWaits(); });
        hold_->ScheduleDelivery();
    }
}

void TNoteWait::AfterWaits(std::function<void()> after)
{
    after_ = std::move(after);
    RunAfterWaits();
}

void TNoteWait::RunAfterWaits()
{
    // A new wait may have begun before the zero timer fired; the callback then stays stored until
    // that one is over.
    if (Waiting() || !after_) return;
    // Emptied before the call, so that the callback can itself ask for another through AfterWaits
    // without losing it.
    std::function<void()> after = std::move(after_);
    after_ = nullptr;
    after();
}

bool TNoteWait::HoldClose()
{
    if (loop_) loop_->quit();
    closePending_ = busy_ > 0;
    return closePending_;
}

void TNoteWait::Left()
{
    if (--busy_ == 0 && closePending_) {
        closePending_ = false;
        hooks_.finishClose();
    }
}

namespace {

bool MayHoldAnAnswer(const QWidget* window, const QWidget* menuBar, const QEvent& event)
{
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        const auto& mouse = static_cast<const QMouseEvent&>(event);
        // The deepest child under the click may be null, which means the bare window and counts as
        // an answer. Otherwise the walk up the parents catches the menu bar and anything inside
        // it.
        const QWidget* at = window->childAt(mouse.position().toPoint());
        for (; at; at = at->parentWidget())
            if (at == menuBar) return false;
        return true;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto& key = static_cast<const QKeyEvent&>(event);
        return !(key.modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier));
    }
    default:
        return false;
    }
}

}  // namespace

void TNoteWait::DeliverHeldAnswers(const QWidget* window, const QWidget* menuBar)
{
    QWindow* handle = window->windowHandle();
    handingOn_ = true;
    hold_->DeliverOnly([=](QWindow* to, const QEvent& event) {
        return to == handle && MayHoldAnAnswer(window, menuBar, event);
    });
    handingOn_ = false;
}

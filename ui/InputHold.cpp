#include "InputHold.h"

#include "Image.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

namespace {

// Mouse events of the window's inside and of its frame.
bool IsMouse(QEvent::Type type)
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
        return true;
    default:
        return false;
    }
}

// What remakes the event when it is handed on. Pointer events are made
// anew from their values: Qt keeps a pointer's state with its device and
// changes it with every later event, which a kept copy would see.
std::function<std::unique_ptr<QEvent>()> Copy(const QEvent* event)
{
    if (IsMouse(event->type())) {
        const auto* e = static_cast<const QMouseEvent*>(event);
        return [type = e->type(), pos = e->position(), scene = e->scenePosition(),
                global = e->globalPosition(), button = e->button(), buttons = e->buttons(),
                modifiers = e->modifiers(), device = e->pointingDevice(), time = e->timestamp()] {
            auto made = std::make_unique<QMouseEvent>(type, pos, scene, global, button, buttons,
                                                      modifiers, device);
            made->setTimestamp(time);
            return std::unique_ptr<QEvent>(std::move(made));
        };
    }
    switch (event->type()) {
    case QEvent::Enter: {
        const auto* e = static_cast<const QEnterEvent*>(event);
        return [pos = e->position(), scene = e->scenePosition(), global = e->globalPosition(),
                device = e->pointingDevice()] {
            return std::unique_ptr<QEvent>(
                std::make_unique<QEnterEvent>(pos, scene, global, device));
        };
    }
    case QEvent::Wheel: {
        const auto* e = static_cast<const QWheelEvent*>(event);
        return [pos = e->position(), global = e->globalPosition(), pixels = e->pixelDelta(),
                angle = e->angleDelta(), buttons = e->buttons(), modifiers = e->modifiers(),
                phase = e->phase(), inverted = e->inverted(), device = e->pointingDevice(),
                time = e->timestamp()] {
            auto made =
                std::make_unique<QWheelEvent>(pos, global, pixels, angle, buttons, modifiers, phase,
                                              inverted, Qt::MouseEventNotSynthesized, device);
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

bool IsInput(QEvent::Type type)
{
    if (IsMouse(type)) return true;
    switch (type) {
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

bool BlockedByModal(QWindow* window)
{
    QWindow* modal = QGuiApplication::modalWindow();
    if (!modal) return false;
    for (QWindow* w = window; w; w = w->transientParent())
        if (w == modal) return false;
    return true;
}

// Whether `key` presses something in `target`, the widget that gets the keys
// of a window of the program.
bool Presses(QObject* target, QWidget* window, const QKeyEvent& key)
{
    const int k = key.key();
    const bool enter = k == Qt::Key_Return || k == Qt::Key_Enter;
    if (qobject_cast<QAbstractButton*>(target) &&
        (enter || k == Qt::Key_Space || k == Qt::Key_Select))
        return true;
    if (auto* picture = qobject_cast<TImage*>(target))
        return picture->PressesOnce && picture->PressesOnce(key);
    // A box presses its default button on Enter and its escape button on
    // Escape, wherever its focus is.
    return qobject_cast<QDialog*>(window) && (enter || k == Qt::Key_Escape);
}

}  // namespace

bool TInputHold::IsRepeat(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    // Only keys of a keyboard carry a scan code, and only those the window
    // system repeats; keys made up by programs (with no scan code) are taken
    // as Qt marks them.
    const Release seen{key->nativeScanCode(), key->timestamp()};
    bool repeat = key->isAutoRepeat();
    if (event->type() == QEvent::KeyRelease)
        lastRelease_ = seen;
    else if (seen.key != 0 && seen.time != 0 && seen.key == lastRelease_.key &&
             seen.time == lastRelease_.time)
        repeat = true;
    return repeat;
}

bool TInputHold::PressesNow(QWindow* window, const QEvent* event)
{
    QObject* target = QWidget::keyboardGrabber();
    if (!target) target = window->focusObject();
    QWidget* widget = qobject_cast<QWidget*>(target);
    return Presses(target, widget ? widget->window() : nullptr,
                   *static_cast<const QKeyEvent*>(event));
}

TInputHold::TInputHold(QObject* parent, std::function<bool()> waiting,
                       std::function<bool()> closing)
    : QObject(parent), waiting_(std::move(waiting)), closing_(std::move(closing))
{
    QCoreApplication::instance()->installEventFilter(this);
}

void TInputHold::Deliver()
{
    deliveryDue_ = false;
    while (!held_.empty() && !waiting_() && !closing_()) {
        Held next = std::move(held_.front());
        held_.pop_front();
        if (next.window && !BlockedByModal(next.window)) {
            const std::unique_ptr<QEvent> event = next.make();
            if (next.repeat && PressesNow(next.window, event.get())) continue;
            QCoreApplication::sendEvent(next.window, event.get());
        }
    }
}

void TInputHold::DeliverOnly(const std::function<bool(QWindow*, const QEvent&)>& accept)
{
    std::deque<Held> held;
    held.swap(held_);
    for (Held& next : held) {
        if (!next.window) continue;
        const std::unique_ptr<QEvent> event = next.make();
        if (next.repeat && PressesNow(next.window, event.get())) continue;
        if (accept(next.window, *event)) QCoreApplication::sendEvent(next.window, event.get());
    }
}

void TInputHold::ScheduleDelivery()
{
    if (deliveryDue_ || held_.empty()) return;
    deliveryDue_ = true;
    QMetaObject::invokeMethod(
        this, [this] { Deliver(); }, Qt::QueuedConnection);
}

bool TInputHold::eventFilter(QObject* receiver, QEvent* event)
{
    // Input from the window system reaches a window first; handed on input
    // is sent again, not spontaneous, and passes.
    if (!event->spontaneous() || !receiver->isWindowType() || !IsInput(event->type())) return false;
    auto* window = static_cast<QWindow*>(receiver);
    const bool repeat = IsRepeat(event);
    if (closing_() || (!waiting_() && held_.empty())) return repeat && PressesNow(window, event);
    held_.push_back({window, Copy(event), repeat});
    if (!waiting_()) ScheduleDelivery();
    return true;
}

#include "Image.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>
#include <QtMath>

namespace {

QPoint FloorPoint(const QPointF& p)
{
    return QPoint(qFloor(p.x()), qFloor(p.y()));
}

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
    if (hasFocus()) {
        // The focus frame: two pixels of the selection colour along the
        // visible edges, the keys inside left as they are.
        painter.setPen(QPen(palette().color(QPalette::Highlight), FocusFrameWidth));
        painter.setBrush(Qt::NoBrush);
        const qreal inset = FocusFrameWidth / 2.0;
        painter.drawRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
    }
}

void TImage::keyPressEvent(QKeyEvent* e)
{
    if (OnKeyDown && OnKeyDown(*e)) {
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TImage::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    update();
}

void TImage::focusOutEvent(QFocusEvent* e)
{
    QWidget::focusOutEvent(e);
    update();
}

void TImage::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // The window's own mouse events show where a press began.
    QWindow* handle = window()->windowHandle();
    if (handle && handle != watched_) {
        if (watched_) watched_->removeEventFilter(this);
        handle->installEventFilter(this);
        watched_ = handle;
    }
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

bool TImage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != watched_) return false;
    // A right or middle press on another control holds the pointer for that
    // control in Qt but not on Windows: there, its moves and release over
    // the picture are the picture's. (A left press on another control keeps
    // them, as on Windows.)
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
        const auto* me = static_cast<QMouseEvent*>(event);
        if (me->buttons() == me->button()) {
            QWidget* target = window()->childAt(FloorPoint(me->position()));
            otherGrab_ = me->button() != Qt::LeftButton && target != this;
        } else if (me->button() == Qt::LeftButton) {
            otherGrab_ = false;
        }
    } else if ((type == QEvent::MouseMove || type == QEvent::MouseButtonRelease) && otherGrab_) {
        const auto* me = static_cast<QMouseEvent*>(event);
        const QPoint pos = mapFrom(window(), FloorPoint(me->position()));
        if (isVisible() && rect().contains(pos)) {
            if (type == QEvent::MouseMove)
                DeliverMove(pos);
            else
                DeliverRelease(me->button(), pos);
        }
        if (type == QEvent::MouseButtonRelease && me->buttons() == Qt::NoButton) otherGrab_ = false;
    }
    return false;
}

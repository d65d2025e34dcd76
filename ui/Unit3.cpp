#include "Unit3.h"

#include "App.h"
#include "Desktop.h"
#include "Pictures.h"
#include "Shell.h"

#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

TMaker* Maker = nullptr;

QString MakerNote()
{
    return QStringLiteral(" 사용하시다가 버그가 발견 되시면 연락주세요.") + QStringLiteral("\r\n") +
           QStringLiteral("HP : ") + QString::fromUtf8(MakerPhone) + QStringLiteral("\r\n") +
           QStringLiteral("이름 : ") + QString::fromUtf8(MakerName) + QStringLiteral("\r\n") +
           QStringLiteral("유용하게 이용해주시길 바랍니다. 감사합니다.");
}

namespace {

// A group box drawn the classic way on its own colour, all of it: an etched
// frame whose top line runs through the middle of the caption.
class TGroupBox : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QPalette& pal = palette();
        p.fillRect(rect(), pal.color(QPalette::Window));
        const QFontMetrics fm(font());
        const QRect frame = rect().adjusted(0, fm.height() / 2, -1, -1);
        p.setPen(pal.color(QPalette::Mid));
        p.drawRect(frame.adjusted(0, 0, -1, -1));
        p.setPen(pal.color(QPalette::Light));
        p.drawRect(frame.adjusted(1, 1, 0, 0));
        const QRect caption(8, 0, fm.horizontalAdvance(title()) + 4, fm.height());
        p.fillRect(caption, pal.color(QPalette::Window));
        p.setPen(
            pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        p.drawText(caption, Qt::AlignCenter | Qt::TextSingleLine, title());
    }
};

}  // namespace

TMaker::TMaker(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Maker"));
    setWindowTitle(QStringLiteral("Maker"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(FormFont());

    GroupBox1 = new TGroupBox(QStringLiteral("Make By ") + QString::fromUtf8(MakerHandle), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(0, 0, 170, 112);
    // The box is white of its own, not the window's colour.
    QPalette white = GroupBox1->palette();
    white.setColor(QPalette::Window, Qt::white);
    GroupBox1->setPalette(white);
    GroupBox1->setAutoFillBackground(true);
    GroupBox1->installEventFilter(this);

    Image1 = new QLabel(GroupBox1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(QPixmap::fromImage(LoadPicture(QStringLiteral("logo"), devicePixelRatioF())));
    // Sized to its picture.
    Image1->setGeometry(QRect(QPoint(8, 16), Image1->pixmap().deviceIndependentSize().toSize()));
    Image1->installEventFilter(this);
    Image1->setAccessibleName(QStringLiteral("Tonvell 로고"));
    Image1->setAccessibleDescription(
        QStringLiteral("Tonvell 테스트 ver 1.0.0.0, 누르면 만든 사람의 말"));

    // Sized to what it holds; dragging the frame does not change it.
    const QRect content = childrenRect();
    setFixedSize(content.right() + 1, content.bottom() + 1);
    move(572, 291);
    KeepOffTaskbar(this);
}

TMaker::~TMaker()
{
    if (Maker == this) Maker = nullptr;
}

void TMaker::GroupBox1Click()
{
    ShowMessage(MakerNote());
}

bool TMaker::eventFilter(QObject* watched, QEvent* event)
{
    // A click: the left button let go over the control it went down on
    // (the control holds the pointer while the button is down).
    if ((watched == GroupBox1 || watched == Image1) &&
        event->type() == QEvent::MouseButtonRelease) {
        auto* e = static_cast<QMouseEvent*>(event);
        auto* control = static_cast<QWidget*>(watched);
        if (e->button() == Qt::LeftButton && control->rect().contains(e->position().toPoint())) {
            e->accept();
            GroupBox1Click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

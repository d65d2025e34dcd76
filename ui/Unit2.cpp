#include "Unit2.h"

#include "Desktop.h"
#include "Records.h"
#include "Shell.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QResizeEvent>

#include <new>
#include <stdexcept>

TDatabase* Database = nullptr;

namespace {

// Margins of the view to the window's edges, kept as the window is resized.
constexpr int MemoLeft = 8;
constexpr int MemoTop = 8;
constexpr int MemoRight = 9;    // 522 - (8 + 505)
constexpr int MemoBottom = 58;  // 373 - (8 + 307)

}  // namespace

TDatabase::TDatabase(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Database"));
    setWindowTitle(QStringLiteral("Database"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(FormFont());

    // Not read-only: the mouse still selects, and the context menu still
    // cuts and pastes on screen. Only the keyboard is kept out.
    Memo1 = new TMemo(QStringLiteral("Memo1"), this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(MemoLeft, MemoTop, 505, 307);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Composed Hangul arrives through the input method, not as key presses.
    Memo1->setAttribute(Qt::WA_InputMethodEnabled, false);
    Memo1->installEventFilter(this);
    Memo1->setAccessibleName(QStringLiteral("기록"));
    Memo1->setAccessibleDescription(QStringLiteral("지금까지 판정된 답의 기록, 한 줄에 한 번씩"));

    Button1 = new QPushButton(QStringLiteral("닫기"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(440, 328, 75, 33);
    Button1->setAccessibleName(QStringLiteral("닫기"));
    Button1->setAccessibleDescription(QStringLiteral("기록 창을 닫습니다"));
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    // Enter and Return press it when it has the focus, as Space does.
    Button1->setAutoDefault(true);

    setTabOrder(Memo1, Button1);

    resize(522, 373);
    move(192, 114);
    KeepOffTaskbar(this);
}

TDatabase::~TDatabase()
{
    if (Database == this) Database = nullptr;
}

void TDatabase::ShowRecords()
{
    // Read first: an unreadable file leaves the window as it was.
    try {
        Memo1->setLines(BuildRecordsView());
    } catch (const std::bad_alloc&) {
        // No room for that much text; the records file stays as it is.
        throw std::runtime_error("Text exceeds memo capacity");
    }
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void TDatabase::Memo1KeyDown(int& Key, Qt::KeyboardModifiers)
{
    Key = 0;
}

void TDatabase::Memo1KeyPress(QChar& Key)
{
    Key = QChar();
}

void TDatabase::Memo1KeyUp(int& Key, Qt::KeyboardModifiers)
{
    Key = 0;
}

void TDatabase::Button1Click()
{
    close();
}

bool TDatabase::Memo1Key(QKeyEvent* e)
{
    switch (e->type()) {
    case QEvent::ShortcutOverride:
        // The view claims every key, so no shortcut acts on it either; the
        // key then comes here as a press and is dropped.
        e->accept();
        return true;
    case QEvent::KeyPress: {
        const bool plain =
            !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (plain && (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab)) {
            Button1->setFocus(e->key() == Qt::Key_Tab ? Qt::TabFocusReason
                                                      : Qt::BacktabFocusReason);
            e->accept();
            return true;
        }
        // One press is both a key going down and, when it types something,
        // a character; it reaches the view only if neither handler drops it.
        int key = e->key();
        Memo1KeyDown(key, e->modifiers());
        const bool types = !e->text().isEmpty();
        QChar ch = types ? e->text().front() : QChar();
        if (types) Memo1KeyPress(ch);
        if (key != 0 && (!types || !ch.isNull())) return false;
        e->accept();
        return true;
    }
    case QEvent::KeyRelease: {
        int key = e->key();
        Memo1KeyUp(key, e->modifiers());
        if (key != 0) return false;
        e->accept();
        return true;
    }
    default:
        return false;
    }
}

bool TDatabase::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Memo1) {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return Memo1Key(static_cast<QKeyEvent*>(event));
        case QEvent::InputMethod:
            event->accept();
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TDatabase::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The view follows all four edges; the button keeps its place.
    Memo1->resize(std::max(0, width() - MemoLeft - MemoRight),
                  std::max(0, height() - MemoTop - MemoBottom));
}

#include "Unit2.h"

#include "App.h"
#include "Records.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

TDatabase* Database = nullptr;

namespace {

// Space between the text view's frame and its text.
constexpr int TextLeft = 3;
constexpr int TextTop = 2;

// Margins of the view to the window's edges, kept as the window is resized.
constexpr int MemoLeft = 8;
constexpr int MemoTop = 8;
constexpr int MemoRight = 9;    // 522 - (8 + 505)
constexpr int MemoBottom = 58;  // 373 - (8 + 307)

// Length in UTF-16 units of a UTF-8 text: one for each character, two for
// those beyond the basic plane (lead bytes from F0).
qsizetype Utf16Length(const std::string& utf8)
{
    qsizetype n = 0;
    for (const char ch : utf8) {
        const auto b = static_cast<unsigned char>(ch);
        if ((b & 0xC0) != 0x80) n += b >= 0xF0 ? 2 : 1;
    }
    return n;
}

// The view's face to assistive technology (below).
QAccessibleInterface* MemoAccessible(const QString& className, QObject* object);

// Double click: the run of characters of the same kind as the one clicked.
int CharKind(QChar c)
{
    if (c.isLetterOrNumber() || c.isMark() || c == QLatin1Char('_')) return 0;
    if (c.isSpace()) return 1;
    return 2;
}

// The text split at its line ends (CR LF, CR or LF), each line in UTF-8.
std::vector<std::string> SplitLines(const QString& text)
{
    std::vector<std::string> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != QLatin1Char('\r') && text[i] != QLatin1Char('\n')) continue;
        lines.push_back(text.mid(start, i - start).toStdString());
        if (i + 1 < text.size() && text[i] == QLatin1Char('\r') && text[i + 1] == QLatin1Char('\n')) ++i;
        start = i + 1;
    }
    return lines;
}

// Where the caret ends after typing `text` from the start of a line.
TMemo::Pos EndOf(const QString& text)
{
    TMemo::Pos end;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\r') || text[i] == QLatin1Char('\n')) {
            if (text[i] == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
            ++end.line;
            end.column = 0;
        } else {
            ++end.column;
        }
    }
    return end;
}

}  // namespace

TMemo::TMemo(const QString& text, QWidget* parent) : QAbstractScrollArea(parent)
{
    static const bool described = [] {
        QAccessible::installFactory(MemoAccessible);
        return true;
    }();
    (void)described;
    viewport()->setCursor(Qt::IBeamCursor);
    setFocusPolicy(Qt::StrongFocus);
    setPlainText(text);
}

TMemo::~TMemo() = default;

QString TMemo::toPlainText() const
{
    return textBetween(Pos{}, Pos{lineCount() - 1, line(lineCount() - 1).size()});
}

void TMemo::setPlainText(const QString& text)
{
    lines_ = SplitLines(text);
    Reset();
}

void TMemo::setLines(std::vector<std::string>&& lines)
{
    lines_ = std::move(lines);
    for (std::string& l : lines_) {
        if (!l.empty() && l.back() == '\n') l.pop_back();
        if (!l.empty() && l.back() == '\r') l.pop_back();
    }
    if (lines_.empty()) lines_.emplace_back();
    Reset();
}

void TMemo::Reset()
{
    anchor_ = caret_ = Pos{};
    hasUndo_ = false;
    undoText_.clear();
    offsets_.clear();
    MeasureLongest();
    UpdateScrollBars();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    ShowCaret(true);
}

QString TMemo::line(qsizetype i) const
{
    if (i < 0 || i >= lineCount()) return QString();
    return QString::fromStdString(lines_[static_cast<size_t>(i)]);
}

TMemo::Pos TMemo::Clamped(Pos p) const
{
    p.line = std::clamp<qsizetype>(p.line, 0, lineCount() - 1);
    p.column = std::clamp<qsizetype>(p.column, 0, line(p.line).size());
    return p;
}

void TMemo::setSelection(Pos anchor, Pos position)
{
    anchor_ = Clamped(anchor);
    caret_ = Clamped(position);
    Moved();
}

QString TMemo::textBetween(Pos from, Pos to) const
{
    if (from.line == to.line) return line(from.line).mid(from.column, to.column - from.column);
    std::string middle;
    for (qsizetype i = from.line + 1; i < to.line; ++i) {
        middle += lines_[static_cast<size_t>(i)];
        middle += '\n';
    }
    return line(from.line).mid(from.column) + QLatin1Char('\n') + QString::fromStdString(middle) +
           line(to.line).left(to.column);
}

QString TMemo::selectedText() const
{
    return textBetween(std::min(anchor_, caret_), std::max(anchor_, caret_));
}

qsizetype TMemo::firstVisibleLine() const
{
    return verticalScrollBar()->value();
}

int TMemo::LineHeight() const
{
    return std::max(1, fontMetrics().lineSpacing());
}

int TMemo::PageLines() const
{
    return std::max(1, (viewport()->height() - TextTop) / LineHeight());
}

void TMemo::LayOut(QTextLayout& layout, const QString& text) const
{
    layout.setText(text);
    layout.setFont(font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setLineWidth(1e6);
        line.setPosition(QPointF(0, 0));
    }
    layout.endLayout();
}

double TMemo::XOf(Pos p) const
{
    QTextLayout layout;
    LayOut(layout, line(p.line));
    return layout.lineAt(0).cursorToX(static_cast<int>(p.column));
}

TMemo::Pos TMemo::posAt(QPoint viewportPos) const
{
    const int h = LineHeight();
    const int y = viewportPos.y() - TextTop;
    const qsizetype row = y >= 0 ? y / h : -((-y + h - 1) / h);
    Pos p;
    p.line = std::clamp<qsizetype>(firstVisibleLine() + row, 0, lineCount() - 1);
    QTextLayout layout;
    LayOut(layout, line(p.line));
    p.column = layout.lineAt(0).xToCursor(viewportPos.x() - TextLeft + horizontalScrollBar()->value());
    return p;
}

// The line with the most bytes is where the widest usually is; lines
// painted later widen the sideways scrolling when they turn out wider.
void TMemo::MeasureLongest()
{
    size_t longest = 0;
    for (size_t i = 1; i < lines_.size(); ++i)
        if (lines_[i].size() > lines_[longest].size()) longest = i;
    QTextLayout layout;
    LayOut(layout, line(static_cast<qsizetype>(longest)));
    widest_ = layout.lineAt(0).naturalTextWidth();
}

void TMemo::UpdateScrollBars()
{
    const int pages = PageLines();
    QScrollBar* v = verticalScrollBar();
    v->setRange(0, static_cast<int>(std::clamp<qsizetype>(lineCount() - pages, 0, INT_MAX)));
    v->setPageStep(pages);
    v->setSingleStep(1);
    QScrollBar* h = horizontalScrollBar();
    const int content = qCeil(widest_) + 2 * TextLeft + 1;
    h->setRange(0, std::max(0, content - viewport()->width()));
    h->setPageStep(std::max(1, viewport()->width()));
    h->setSingleStep(std::max(1, fontMetrics().averageCharWidth() * 2));
}

// After the caret moved: brought into sight, shown, and told about.
void TMemo::Moved()
{
    ensureVisible(caret_);
    ShowCaret(true);
    Announce();
}

void TMemo::ensureVisible(Pos p)
{
    p = Clamped(p);
    const qsizetype first = firstVisibleLine();
    const int pages = PageLines();
    if (p.line < first)
        verticalScrollBar()->setValue(static_cast<int>(p.line));
    else if (p.line >= first + pages)
        verticalScrollBar()->setValue(static_cast<int>(p.line - pages + 1));

    const double x = XOf(p);
    if (x > widest_) {
        widest_ = x;
        UpdateScrollBars();
    }
    QScrollBar* h = horizontalScrollBar();
    const int room = std::max(1, viewport()->width() - 2 * TextLeft - 1);
    if (x < h->value())
        h->setValue(qFloor(x));
    else if (x > h->value() + room)
        h->setValue(qCeil(x) - room);
}

// Replaces the text from `from` to `to` (in that order) and puts the caret
// after the new text; the change that undoes it is kept.
void TMemo::Replace(Pos from, Pos to, const QString& with)
{
    const QString removed = textBetween(from, to);
    const qsizetype offset = QAccessible::isActive() ? offsetOf(from) : 0;
    offsets_.clear();
    const QString head = line(from.line).left(from.column);
    std::vector<std::string> pieces = SplitLines(head + with + line(to.line).mid(to.column));
    const auto at = lines_.begin() + from.line;
    lines_.erase(at, lines_.begin() + to.line + 1);
    lines_.insert(lines_.begin() + from.line, std::make_move_iterator(pieces.begin()),
                  std::make_move_iterator(pieces.end()));

    const Pos end = EndOf(head + with);
    caret_ = anchor_ = Pos{from.line + end.line, end.column};
    hasUndo_ = true;
    undoFrom_ = from;
    undoTo_ = caret_;
    undoText_ = removed;
    MeasureLongest();
    UpdateScrollBars();
    if (QAccessible::isActive()) {
        QAccessibleTextUpdateEvent changed(this, static_cast<int>(offset), removed, textBetween(from, caret_));
        QAccessible::updateAccessibility(&changed);
    }
    Moved();
}

void TMemo::undo()
{
    if (hasUndo_) Replace(undoFrom_, undoTo_, QString(undoText_));
}

void TMemo::cut()
{
    if (!hasSelection()) return;
    copy();
    deleteSelection();
}

void TMemo::copy() const
{
    if (hasSelection()) QGuiApplication::clipboard()->setText(selectedText());
}

void TMemo::paste()
{
    const QString text = QGuiApplication::clipboard()->text();
    if (!text.isEmpty()) Replace(std::min(anchor_, caret_), std::max(anchor_, caret_), text);
}

void TMemo::deleteSelection()
{
    if (hasSelection()) Replace(std::min(anchor_, caret_), std::max(anchor_, caret_), QString());
}

void TMemo::selectAll()
{
    anchor_ = Pos{};
    caret_ = Pos{lineCount() - 1, line(lineCount() - 1).size()};
    OfferSelection();
    Announce();
    viewport()->update();
}

// Tells assistive technology where the caret and the selection are.
void TMemo::Announce()
{
    if (!QAccessible::isActive()) return;
    if (hasSelection()) {
        QAccessibleTextSelectionEvent selection(this, static_cast<int>(offsetOf(std::min(anchor_, caret_))),
                                                static_cast<int>(offsetOf(std::max(anchor_, caret_))));
        selection.setCursorPosition(static_cast<int>(offsetOf(caret_)));
        QAccessible::updateAccessibility(&selection);
    } else {
        QAccessibleTextCursorEvent cursor(this, static_cast<int>(offsetOf(caret_)));
        QAccessible::updateAccessibility(&cursor);
    }
}

qsizetype TMemo::offsetOf(Pos p) const
{
    p = Clamped(p);
    if (offsets_.empty()) {
        offsets_.reserve(lines_.size());
        qsizetype at = 0;
        for (const std::string& l : lines_) {
            offsets_.push_back(at);
            at += Utf16Length(l) + 1;
        }
    }
    return offsets_[static_cast<size_t>(p.line)] + p.column;
}

TMemo::Pos TMemo::posOf(qsizetype offset) const
{
    offsetOf(Pos{});  // makes the table
    const auto it = std::upper_bound(offsets_.begin(), offsets_.end(), std::max<qsizetype>(0, offset));
    const qsizetype i = static_cast<qsizetype>(it - offsets_.begin()) - 1;
    return Clamped(Pos{i, offset - offsets_[static_cast<size_t>(i)]});
}

qsizetype TMemo::characterCount() const
{
    return offsetOf(Pos{lineCount() - 1, 0}) + Utf16Length(lines_.back());
}

QRect TMemo::characterRect(Pos p) const
{
    p = Clamped(p);
    QTextLayout layout;
    const QString text = line(p.line);
    LayOut(layout, text);
    const double x = layout.lineAt(0).cursorToX(static_cast<int>(p.column));
    const double next = p.column < text.size() ? layout.lineAt(0).cursorToX(static_cast<int>(p.column + 1))
                                               : x + fontMetrics().horizontalAdvance(QLatin1Char(' '));
    const int left = TextLeft - horizontalScrollBar()->value();
    const int top = TextTop + static_cast<int>((p.line - firstVisibleLine()) * LineHeight());
    return QRect(left + qFloor(std::min(x, next)), top, std::max(1, qCeil(std::abs(next - x))), LineHeight());
}

// On X11 a selection is also offered to middle-click pasting elsewhere.
void TMemo::OfferSelection() const
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (hasSelection() && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

QMenu* TMemo::createStandardContextMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    const QPointer<TMemo> self(this);
    const auto item = [&](const char* name, const QString& caption, bool enabled,
                          const std::function<void(TMemo*)>& act) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QLatin1String(name));
        a->setEnabled(enabled);
        connect(a, &QAction::triggered, this, [self, act] {
            if (self) act(self.data());
        });
    };
    const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
    const bool selected = hasSelection();
    item("edit-undo", QStringLiteral("실행 취소(&U)"), hasUndo_, &TMemo::undo);
    menu->addSeparator();
    item("edit-cut", QStringLiteral("잘라내기(&T)"), selected, &TMemo::cut);
    item("edit-copy", QStringLiteral("복사(&C)"), selected, &TMemo::copy);
    item("edit-paste", QStringLiteral("붙여넣기(&P)"), clip && clip->hasText(), &TMemo::paste);
    item("edit-delete", QStringLiteral("삭제(&D)"), selected, &TMemo::deleteSelection);
    menu->addSeparator();
    item("select-all", QStringLiteral("모두 선택(&A)"), lineCount() > 1 || !lines_.front().empty(),
         &TMemo::selectAll);
    return menu;
}

void TMemo::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    const int h = LineHeight();
    const qsizetype first = firstVisibleLine();
    const qsizetype last = std::min(lineCount(), first + (viewport()->height() - TextTop) / h + 2);
    const double left = TextLeft - horizontalScrollBar()->value();
    const Pos selFrom = std::min(anchor_, caret_);
    const Pos selTo = std::max(anchor_, caret_);
    const bool caret = caretShown_ && hasFocus();

    QTextCharFormat selected;
    selected.setBackground(palette().brush(group, QPalette::Highlight));
    selected.setForeground(palette().brush(group, QPalette::HighlightedText));
    const double breakWidth = fontMetrics().horizontalAdvance(QLatin1Char(' '));
    p.setPen(palette().color(group, QPalette::Text));

    bool wider = false;
    for (qsizetype i = first; i < last; ++i) {
        const QPointF at(left, TextTop + static_cast<double>((i - first) * h));
        const QString text = line(i);
        QTextLayout layout;
        LayOut(layout, text);
        QList<QTextLayout::FormatRange> ranges;
        if (selFrom.line <= i && i <= selTo.line) {
            const qsizetype from = selFrom.line == i ? selFrom.column : 0;
            const qsizetype to = selTo.line == i ? selTo.column : text.size();
            if (to > from) ranges.append({static_cast<int>(from), static_cast<int>(to - from), selected});
        }
        layout.draw(&p, at, ranges);
        const double width = layout.lineAt(0).naturalTextWidth();
        // A selected line end shows as a narrow block after the text.
        if (selFrom.line <= i && i < selTo.line)
            p.fillRect(QRectF(at.x() + width, at.y(), breakWidth, h), selected.background());
        if (width > widest_) {
            widest_ = width;
            wider = true;
        }
        if (caret && i == caret_.line) layout.drawCursor(&p, at, static_cast<int>(caret_.column), 1);
    }
    if (wider) QMetaObject::invokeMethod(this, &TMemo::UpdateScrollBars, Qt::QueuedConnection);
}

void TMemo::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    UpdateScrollBars();
}

void TMemo::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    const Pos at = posAt(e->position().toPoint());
    if (!(e->modifiers() & Qt::ShiftModifier)) anchor_ = at;
    caret_ = at;
    dragging_ = true;
    dragPos_ = e->position().toPoint();
    Moved();
}

void TMemo::mouseMoveEvent(QMouseEvent* e)
{
    if (!dragging_ || !(e->buttons() & Qt::LeftButton)) return;
    dragPos_ = e->position().toPoint();
    DragTo(dragPos_);
    if (viewport()->rect().contains(dragPos_))
        dragTimer_.stop();
    else if (!dragTimer_.isActive())
        dragTimer_.start(50, this);
}

void TMemo::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !dragging_) return;
    dragging_ = false;
    dragTimer_.stop();
    OfferSelection();
}

void TMemo::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) return;
    dragging_ = false;
    dragTimer_.stop();
    const Pos at = posAt(e->position().toPoint());
    const QString text = line(at.line);
    if (text.isEmpty()) return;
    const qsizetype col = std::min<qsizetype>(at.column, text.size() - 1);
    const int kind = CharKind(text[col]);
    qsizetype from = col, to = col;
    while (from > 0 && CharKind(text[from - 1]) == kind) --from;
    while (to < text.size() && CharKind(text[to]) == kind) ++to;
    anchor_ = Pos{at.line, from};
    caret_ = Pos{at.line, to};
    Moved();
    OfferSelection();
}

void TMemo::DragTo(QPoint viewportPos)
{
    caret_ = posAt(viewportPos);
    Moved();
}

void TMemo::contextMenuEvent(QContextMenuEvent* e)
{
    QMenu* menu = createStandardContextMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(e->globalPos());
}

void TMemo::focusInEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusInEvent(e);
    ShowCaret(true);
}

void TMemo::focusOutEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusOutEvent(e);
    blinkTimer_.stop();
    caretShown_ = false;
    viewport()->update();
}

// Shows the caret and starts its blinking over, as after every move.
void TMemo::ShowCaret(bool on)
{
    caretShown_ = on;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (on && hasFocus() && flash > 0)
        blinkTimer_.start(flash / 2, this);
    else
        blinkTimer_.stop();
    viewport()->update();
}

void TMemo::timerEvent(QTimerEvent* e)
{
    if (e->timerId() == blinkTimer_.timerId()) {
        caretShown_ = !caretShown_;
        viewport()->update();
    } else if (e->timerId() == dragTimer_.timerId()) {
        if (dragging_) DragTo(dragPos_);
    } else {
        QAbstractScrollArea::timerEvent(e);
    }
}

void TMemo::changeEvent(QEvent* e)
{
    QAbstractScrollArea::changeEvent(e);
    if (e->type() == QEvent::FontChange) {
        MeasureLongest();
        UpdateScrollBars();
    }
}

void TMemo::scrollContentsBy(int, int)
{
    viewport()->update();
}

// ---- TMemo for assistive technology ------------------------------------------

namespace {

// The view as assistive technology sees it: an editable multi-line text
// with a caret and one selection.
class TMemoAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit TMemoAccessible(TMemo* memo) : QAccessibleWidget(memo, QAccessible::EditableText) {}

    TMemo* Memo() const { return static_cast<TMemo*>(widget()); }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = true;
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value) return Memo()->toPlainText();
        return QAccessibleWidget::text(t);
    }

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex != 0 || !Memo()->hasSelection()) return;
        *startOffset = Offset(std::min(Memo()->anchor(), Memo()->position()));
        *endOffset = Offset(std::max(Memo()->anchor(), Memo()->position()));
    }
    int selectionCount() const override { return Memo()->hasSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int) override { Memo()->setSelection(Memo()->position(), Memo()->position()); }
    void setSelection(int, int startOffset, int endOffset) override
    {
        Memo()->setSelection(Memo()->posOf(startOffset), Memo()->posOf(endOffset));
    }

    int cursorPosition() const override { return Offset(Memo()->position()); }
    void setCursorPosition(int position) override
    {
        const TMemo::Pos p = Memo()->posOf(position);
        Memo()->setSelection(p, p);
    }

    QString text(int startOffset, int endOffset) const override
    {
        return Memo()->textBetween(Memo()->posOf(startOffset), Memo()->posOf(endOffset));
    }
    int characterCount() const override { return static_cast<int>(Memo()->characterCount()); }

    QRect characterRect(int offset) const override
    {
        const QRect r = Memo()->characterRect(Memo()->posOf(offset));
        return QRect(Memo()->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        return Offset(Memo()->posAt(Memo()->viewport()->mapFromGlobal(point)));
    }
    void scrollToSubstring(int startIndex, int) override { Memo()->ensureVisible(Memo()->posOf(startIndex)); }

    QString attributes(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return QString();
    }

private:
    int Offset(TMemo::Pos p) const { return static_cast<int>(Memo()->offsetOf(p)); }
};

QAccessibleInterface* MemoAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("TMemo") && object && object->isWidgetType())
        return new TMemoAccessible(static_cast<TMemo*>(object));
    return nullptr;
}

}  // namespace

// ---- TDatabase -----------------------------------------------------------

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
    Memo1->setLines(BuildRecordsView());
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
        const bool plain = !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (plain && (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab)) {
            Button1->setFocus(e->key() == Qt::Key_Tab ? Qt::TabFocusReason : Qt::BacktabFocusReason);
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

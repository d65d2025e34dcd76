/*
 * Keeps a text as UTF-8 lines and paints the ones in sight, handling mouse selection, the context
 * menu, scrolling and the caret. Places are a line and a UTF-16 column; XOf and posAt turn them
 * into pixels and back, through marks for lines over LongLineBytes and through a text layout for
 * shorter ones. Undo, cut, paste and delete all end in Replace, which swaps whole lines, keeps the
 * inverse change and moves the caret. Marks, character widths and line offsets are filled on
 * demand, even from const methods, so whatever changes the lines or the font has to clear them
 * before measuring again.
 */
#include "Memo.h"

#include "MemoAccessible.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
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

namespace {

// Space between the text view's frame and its text.
constexpr int TextLeft = 3;
constexpr int TextTop = 2;

// Lines with more bytes than this are laid out a stretch at a time, and
// every so many characters of them are marked.
constexpr size_t LongLineBytes = 4096;
// Reaching a place means walking on from the mark before it, about 256 columns at most, while a
// line of a million characters needs some 3900 marks.
constexpr qsizetype MarkEvery = 256;

// Length in UTF-16 units of a UTF-8 text: one for each character, two for
// those beyond the basic plane (lead bytes from F0).
qsizetype Utf16Length(std::string_view utf8)
{
    qsizetype n = 0;
    for (const char ch : utf8) {
        const auto b = static_cast<unsigned char>(ch);
        // Continuation bytes (10xxxxxx) add nothing: an ASCII letter, a Hangul syllable and an
        // emoji, 1 + 3 + 4 bytes, count 1 + 1 + 2 = 4.
        if ((b & 0xC0) != 0x80) n += b >= 0xF0 ? 2 : 1;
    }
    return n;
}

// The character at `at` of a UTF-8 text, stepping past it; `units` is its
// length in UTF-16 units. Counted the way Utf16Length counts.
char32_t NextChar(std::string_view utf8, size_t& at, int& units)
{
    // Reads a byte without checking, so `at` must be inside the text; callers test that before
    // each step.
    const auto lead = static_cast<unsigned char>(utf8[at++]);
    int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    char32_t c = more == 3 ? lead & 0x07 : more == 2 ? lead & 0x0F : more == 1 ? lead & 0x1F : lead;
    // Stops at the end of the text or at a byte that continues nothing, so a cut-off sequence does
    // not swallow the next character. E2 82 AC goes 2, then 2 * 64 + 2 = 130, then 130 * 64 + 44 =
    // 8364, which is U+20AC.
    for (; more > 0 && at < utf8.size() && (static_cast<unsigned char>(utf8[at]) & 0xC0) == 0x80;
         --more)
        c = (c << 6) | (static_cast<unsigned char>(utf8[at++]) & 0x3F);
    units = lead >= 0xF0 ? 2 : 1;
    return c;
}

TTextLines ToLines(const std::vector<std::string>& lines)
{
    TTextLines t;
    for (const std::string& l : lines) t.push_back(l);
    return t;
}

// Double click: the run of characters of the same kind as the one clicked.
int CharKind(QChar c)
{
    // Combining marks count with letters, so a double click does not cut a word at an accent
    // stored as its own character.
    if (c.isLetterOrNumber() || c.isMark() || c == QLatin1Char('_')) return 0;
    if (c.isSpace()) return 1;
    return 2;
}

// The text split at its line ends (CR LF, CR or LF), each line in UTF-8.
std::vector<std::string> SplitLines(const QString& text)
{
    std::vector<std::string> lines;
    qsizetype start = 0;
    // Runs one step past the last character so that the last line is pushed without a line end
    // after it. An empty text therefore gives one empty line, and a text ending in a line end
    // gives an empty last line; the result is never empty.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != QLatin1Char('\r') && text[i] != QLatin1Char('\n'))
            continue;
        lines.push_back(text.mid(start, i - start).toStdString());
        // Steps over the LF of a CR LF pair, which would otherwise add an empty line.
        if (i + 1 < text.size() && text[i] == QLatin1Char('\r') && text[i + 1] == QLatin1Char('\n'))
            ++i;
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
            if (text[i] == QLatin1Char('\r') && i + 1 < text.size() &&
                text[i + 1] == QLatin1Char('\n'))
                ++i;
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
    // A static's initializer runs once, so the factory is installed with the first view and not
    // again for later ones.
    static const bool described = [] {
        QAccessible::installFactory(MemoAccessible);
        return true;
    }();
    (void)described;
    viewport()->setCursor(Qt::IBeamCursor);
    setFocusPolicy(Qt::StrongFocus);
    setPlainText(text);
    // The blinking follows the desktop's setting as it changes (a flash
    // time of 0 is a caret that stays on).
    connect(QGuiApplication::styleHints(), &QStyleHints::cursorFlashTimeChanged, this, [this] {
        // A view without focus shows no caret, so it has no blinking to restart.
        if (hasFocus()) ShowCaret(true);
    });
}

TMemo::~TMemo() = default;

QString TMemo::toPlainText() const
{
    return textBetween(Pos{}, Pos{lineCount() - 1, line(lineCount() - 1).size()});
}

void TMemo::setPlainText(const QString& text)
{
    lines_ = ToLines(SplitLines(text));
    Reset();
}

void TMemo::setLines(std::vector<std::string>&& lines)
{
    TTextLines t;
    for (std::string& l : lines) {
        std::string_view v = l;
        // Takes off one LF and then one CR, in that order, so "abc" with CR LF, with LF or with CR
        // alone becomes "abc".
        if (!v.empty() && v.back() == '\n') v.remove_suffix(1);
        if (!v.empty() && v.back() == '\r') v.remove_suffix(1);
        t.push_back(v);
        // Swapping with an empty string gives the entry's memory back at once, which clear() need
        // not do, so the old lines shrink away while the new list grows.
        std::string().swap(l);
    }
    setLines(std::move(t));
}

void TMemo::setLines(TTextLines&& lines)
{
    // Goes through all lines before the first member changes, so a throw leaves text, caret and
    // undo untouched.
    for (size_t i = 0; i < lines.size(); ++i)
        if (!Fits(lines[i])) throw ECapacity();
    lines_ = std::move(lines);
    // Keeps at least one line in the list; Clamped and the uses of lineCount() - 1 would otherwise
    // work with line -1.
    if (lines_.empty()) lines_.push_back({});
    Reset();
}

void TMemo::Reset()
{
    // Marks are kept by line number, so the old ones must go before MeasureLongest asks for widths
    // by the same numbers. The undo record goes too, as its places lie in the old text.
    Forget();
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
    // A line number out of range gives an empty text, just as LineLength gives 0 for it.
    if (i < 0 || i >= lineCount()) return QString();
    const std::string_view text = lines_[static_cast<size_t>(i)];
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

qsizetype TMemo::LineLength(qsizetype i) const
{
    if (i < 0 || i >= lineCount()) return 0;
    // Counts from the bytes without building a QString, since offsetOf asks this of every line; a
    // long line answers from its marks.
    return IsLong(i) ? Long(i).length : Utf16Length(lines_[static_cast<size_t>(i)]);
}

bool TMemo::IsLong(qsizetype i) const
{
    // Counts bytes, not characters: a line of 1366 Hangul syllables (4098 bytes) is long already.
    // The line must exist, as nothing is checked here.
    return lines_[static_cast<size_t>(i)].size() > LongLineBytes;
}

double TMemo::Advance(char32_t c) const
{
    if (c < 0x10000) {
        // The table takes 65536 doubles, 512 KB, and is made once for a font. Later calls fill
        // entries in place and do not resize it, which Long relies on when it holds a pointer to
        // it.
        if (planeAdvances_.empty()) planeAdvances_.assign(0x10000, -1.0);
        double& w = planeAdvances_[c];
        if (w < 0) w = QFontMetricsF(font()).horizontalAdvance(QString::fromUcs4(&c, 1));
        return w;
    }
    // Characters beyond the basic plane go into a map, as a table for all 17 planes would be 17
    // times as big.
    const auto found = advances_.find(c);
    if (found != advances_.end()) return found->second;
    const double w = QFontMetricsF(font()).horizontalAdvance(QString::fromUcs4(&c, 1));
    advances_.emplace(c, w);
    return w;
}

// Whether a line is narrow enough for the sideways scroll bar, whose range
// is an int of pixels, to reach its end. Only long lines can be too wide;
// they are measured character by character, no further than the limit.
bool TMemo::Fits(std::string_view text) const
{
    // To be too wide, a line of 4096 characters would need each to be over 500,000 pixels wide, so
    // short lines pass unmeasured.
    if (text.size() <= LongLineBytes) return true;
    // This is 2147483639; UpdateScrollBars adds 2 * 3 + 1 = 7 to the width, and 2147483646 still
    // fits an int.
    const double most = double(INT_MAX) - 2 * TextLeft - 2;
    double x = 0;
    size_t at = 0;
    int units = 0;
    while (at < text.size()) {
        x += Advance(NextChar(text, at, units));
        if (x > most) return false;
    }
    return true;
}

// The marks of a long line, made when first asked for and kept (they take
// a tenth of a byte for each character).
const TMemo::LongLine& TMemo::Long(qsizetype i) const
{
    const auto found = longs_.find(i);
    if (found != longs_.end()) return found->second;
    LongLine made;
    const std::string_view text = lines_[static_cast<size_t>(i)];
    made.marks.reserve(text.size() / static_cast<size_t>(MarkEvery) + 1);
    // The mark at the line's start must be there: the searches by column and by pixel step back
    // one from the first mark beyond, and for the first stretch this is where they land.
    made.marks.push_back(Mark{0, 0, 0});
    size_t at = 0;
    qsizetype column = 0;
    double x = 0;
    int units = 0;
    Advance(u' ');  // makes the table of the basic plane
    const double* plane = planeAdvances_.data();
    while (at < text.size()) {
        // Plain ASCII and three-byte characters (Hangul among them) are
        // looked up at once; anything else the long way.
        const auto b = static_cast<unsigned char>(text[at]);
        // Stays below 0 when the character is of another kind or was not measured yet. `at` has
        // not moved then, so the call to Advance below decodes the same character and stores its
        // width for the quick way next time.
        double w = -1;
        if (b < 0x80) {
            w = plane[b];
            if (w >= 0) {
                units = 1;
                ++at;
            }
        } else if ((b & 0xF0) == 0xE0 && at + 2 < text.size()) {
            const char32_t c = (char32_t(b & 0x0F) << 12) |
                               (char32_t(static_cast<unsigned char>(text[at + 1]) & 0x3F) << 6) |
                               (static_cast<unsigned char>(text[at + 2]) & 0x3F);
            w = plane[c];
            if (w >= 0) {
                units = 1;
                at += 3;
            }
        }
        if (w < 0) w = Advance(NextChar(text, at, units));
        x += w;
        column += units;
        // No mark is put at the very end; length and width keep that place. A character of two
        // units can make a step 257 columns instead of 256.
        if (column - made.marks.back().column >= MarkEvery && at < text.size())
            made.marks.push_back(Mark{at, column, x});
    }
    made.length = column;
    made.width = x;
    // The reference stays good while other lines are added, since an unordered_map does not move
    // its elements; it ends with Forget.
    return longs_.emplace(i, std::move(made)).first->second;
}

// Columns `from` (a mark) to `to` of long line i.
QString TMemo::Stretch(qsizetype i, const Mark& from, qsizetype to) const
{
    const std::string_view text = lines_[static_cast<size_t>(i)];
    // Starts at a mark and steps by whole characters, so the cut never splits a UTF-8 sequence; if
    // `to` falls inside a surrogate pair, the whole character is taken.
    size_t at = from.byte;
    int units = 0;
    for (qsizetype column = from.column; column < to && at < text.size(); column += units)
        NextChar(text, at, units);
    return QString::fromUtf8(text.data() + from.byte, static_cast<qsizetype>(at - from.byte));
}

double TMemo::LineWidth(qsizetype i) const
{
    if (IsLong(i)) return Long(i).width;
    QTextLayout layout;
    LayOut(layout, line(i));
    return layout.lineAt(0).naturalTextWidth();
}

// The long line's marks no longer hold once the text or the font changed.
void TMemo::Forget()
{
    longs_.clear();
}

TMemo::Pos TMemo::Clamped(Pos p) const
{
    p.line = std::clamp<qsizetype>(p.line, 0, lineCount() - 1);
    p.column = std::clamp<qsizetype>(p.column, 0, LineLength(p.line));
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
        middle.append(lines_[static_cast<size_t>(i)]);
        middle += '\n';
    }
    return line(from.line).mid(from.column) + QLatin1Char('\n') + QString::fromStdString(middle) +
           line(to.line).left(to.column);
}

QString TMemo::selectedText() const
{
    // The anchor lies after the caret when the selection was made backwards; places compare by
    // line first, then by column.
    return textBetween(std::min(anchor_, caret_), std::max(anchor_, caret_));
}

qsizetype TMemo::firstVisibleLine() const
{
    // The vertical scroll bar counts in lines, not pixels, so its value is the line number itself.
    return verticalScrollBar()->value();
}

int TMemo::LineHeight() const
{
    // Never below 1, because PageLines, posAt and paintEvent divide by it.
    return std::max(1, fontMetrics().lineSpacing());
}

int TMemo::PageLines() const
{
    // Counts whole lines: a viewport 100 pixels high with lines of 16 gives (100 - 2) / 16 = 6. At
    // least 1, so that a tiny view still has a page to scroll by.
    return std::max(1, (viewport()->height() - TextTop) / LineHeight());
}

void TMemo::LayOut(QTextLayout& layout, const QString& text) const
{
    layout.setText(text);
    layout.setFont(font());
    QTextOption option;
    // Without wrapping the text stays in the one line made below, which callers read back with
    // lineAt(0). It is placed at the origin, as callers add margins and scrolling themselves.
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
    if (IsLong(p.line)) {
        const LongLine& l = Long(p.line);
        // The last mark at or before the column: with marks at 0, 256 and 512, column 300 starts
        // from 256 and walks 44 columns. The line must exist and the column must not be negative.
        const auto mark =
            std::upper_bound(l.marks.begin(), l.marks.end(), p.column,
                             [](qsizetype c, const Mark& m) { return c < m.column; }) -
            1;
        const std::string_view text = lines_[static_cast<size_t>(p.line)];
        double x = mark->x;
        size_t at = mark->byte;
        int units = 0;
        for (qsizetype column = mark->column; column < p.column && at < text.size();
             column += units)
            x += Advance(NextChar(text, at, units));
        return x;
    }
    QTextLayout layout;
    LayOut(layout, line(p.line));
    return layout.lineAt(0).cursorToX(static_cast<int>(p.column));
}

TMemo::Pos TMemo::posAt(QPoint viewportPos) const
{
    const int h = LineHeight();
    const int y = viewportPos.y() - TextTop;
    // Above the text the division rounds away from zero: with lines of 16, y = -1 and y = -16 give
    // row -1, and y = -17 gives -2. Plain division would give 0 for -1, and a drag just above the
    // view would not scroll up.
    const qsizetype row = y >= 0 ? y / h : -((-y + h - 1) / h);
    Pos p;
    p.line = std::clamp<qsizetype>(firstVisibleLine() + row, 0, lineCount() - 1);
    const double x = viewportPos.x() - TextLeft + horizontalScrollBar()->value();
    if (IsLong(p.line)) {
        const LongLine& l = Long(p.line);
        const auto mark = std::max(
            l.marks.begin(), std::upper_bound(l.marks.begin(), l.marks.end(), x,
                                              [](double v, const Mark& m) { return v < m.x; }) -
                                 1);
        const std::string_view text = lines_[static_cast<size_t>(p.line)];
        double left = mark->x;
        size_t at = mark->byte;
        int units = 0;
        p.column = mark->column;
        while (at < text.size()) {
            const double w = Advance(NextChar(text, at, units));
            // The nearer edge wins: for a character from 10 to 18, x = 13 puts the caret before it
            // and x = 15 after it. Past the last character the loop runs out and leaves the line's
            // end.
            if (x < left + w / 2) break;
            left += w;
            p.column += units;
        }
        return p;
    }
    QTextLayout layout;
    LayOut(layout, line(p.line));
    p.column =
        layout.lineAt(0).xToCursor(viewportPos.x() - TextLeft + horizontalScrollBar()->value());
    return p;
}

// The line with the most bytes is where the widest usually is; lines
// painted later widen the sideways scrolling when they turn out wider.
void TMemo::MeasureLongest()
{
    // Compares sizes and measures one line, so it stays quick for many lines. It sets widest_ anew
    // rather than raising it, which lets the sideways range shrink after a deletion.
    size_t longest = 0;
    for (size_t i = 1; i < lines_.size(); ++i)
        if (lines_[i].size() > lines_[longest].size()) longest = i;
    widest_ = LineWidth(static_cast<qsizetype>(longest));
}

void TMemo::UpdateScrollBars()
{
    const int pages = PageLines();
    QScrollBar* v = verticalScrollBar();
    // The last value puts the last line at the bottom of the page: 1000 lines at 30 a page scroll
    // from 0 to 970.
    v->setRange(0, static_cast<int>(std::clamp<qsizetype>(lineCount() - pages, 0, INT_MAX)));
    v->setPageStep(pages);
    v->setSingleStep(1);
    QScrollBar* h = horizontalScrollBar();
    // Margins and one extra pixel match the room that ensureVisible leaves. With widest_ 1000 and
    // a viewport of 400 the range ends at 607, and ensureVisible asks for 1000 - 393 = 607 to show
    // that line's end.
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
    // This line may not have been measured yet. The range has to grow first, or the scroll bar
    // would cut the value set below to its old maximum.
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
    // The removed text is read and the offset worked out while the old lines are still there. The
    // offset is skipped when no assistive technology listens, as its table walks through all
    // lines.
    const QString removed = textBetween(from, to);
    const qsizetype offset = QAccessible::isActive() ? offsetOf(from) : 0;
    offsets_.clear();
    const QString head = line(from.line).left(from.column);
    const std::vector<std::string> pieces = SplitLines(head + with + line(to.line).mid(to.column));
    lines_.Replace(static_cast<size_t>(from.line), static_cast<size_t>(to.line) + 1,
                   std::vector<std::string_view>(pieces.begin(), pieces.end()));
    // All marks go, not just those of the changed lines, since lines further down may have new
    // numbers.
    Forget();

    const Pos end = EndOf(head + with);
    caret_ = anchor_ = Pos{from.line + end.line, end.column};
    // The new text's span and the removed text together are the inverse change. undo runs it
    // through here again, which records the change the other way round.
    hasUndo_ = true;
    undoFrom_ = from;
    undoTo_ = caret_;
    undoText_ = removed;
    MeasureLongest();
    UpdateScrollBars();
    if (QAccessible::isActive()) {
        // Sent once the lines are replaced. The inserted text is read back from them, so its line
        // ends are single line feeds, as the offsets count them.
        QAccessibleTextUpdateEvent changed(this, static_cast<int>(offset), removed,
                                           textBetween(from, caret_));
        QAccessible::updateAccessibility(&changed);
    }
    Moved();
}

void TMemo::undo()
{
    // Hands over a copy, since Replace takes its text by reference and writes undoText_ itself.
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
    // An empty clipboard, or one without text, leaves the selection as it is instead of deleting
    // it.
    if (!text.isEmpty()) Replace(std::min(anchor_, caret_), std::max(anchor_, caret_), text);
}

void TMemo::deleteSelection()
{
    if (hasSelection()) Replace(std::min(anchor_, caret_), std::max(anchor_, caret_), QString());
}

void TMemo::selectAll()
{
    // Does not go through Moved, so the view stays where it is instead of scrolling to the end of
    // the text.
    anchor_ = Pos{};
    caret_ = Pos{lineCount() - 1, LineLength(lineCount() - 1)};
    OfferSelection();
    Announce();
    viewport()->update();
}

// Tells assistive technology where the caret and the selection are.
void TMemo::Announce()
{
    // Asked first because the offsets below may need the table of all lines.
    if (!QAccessible::isActive()) return;
    if (hasSelection()) {
        QAccessibleTextSelectionEvent selection(
            this, static_cast<int>(offsetOf(std::min(anchor_, caret_))),
            static_cast<int>(offsetOf(std::max(anchor_, caret_))));
        // The caret can be at either end of the selection, so its place is told separately.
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
        for (size_t i = 0; i < lines_.size(); ++i) {
            offsets_.push_back(at);
            at += LineLength(static_cast<qsizetype>(i)) + 1;
        }
    }
    return offsets_[static_cast<size_t>(p.line)] + p.column;
}

TMemo::Pos TMemo::posOf(qsizetype offset) const
{
    offsetOf(Pos{});  // makes the table
    const auto it =
        std::upper_bound(offsets_.begin(), offsets_.end(), std::max<qsizetype>(0, offset));
    const qsizetype i = static_cast<qsizetype>(it - offsets_.begin()) - 1;
    return Clamped(Pos{i, offset - offsets_[static_cast<size_t>(i)]});
}

qsizetype TMemo::characterCount() const
{
    return offsetOf(Pos{lineCount() - 1, 0}) + LineLength(lineCount() - 1);
}

QRect TMemo::characterRect(Pos p) const
{
    p = Clamped(p);
    double x = 0, next = 0;
    const qsizetype length = LineLength(p.line);
    if (IsLong(p.line)) {
        x = XOf(p);
        // At the end of a line there is no character to measure, so the width of a space is used.
        next = p.column < length ? XOf(Pos{p.line, p.column + 1})
                                 : x + fontMetrics().horizontalAdvance(QLatin1Char(' '));
    } else {
        QTextLayout layout;
        LayOut(layout, line(p.line));
        x = layout.lineAt(0).cursorToX(static_cast<int>(p.column));
        next = p.column < length ? layout.lineAt(0).cursorToX(static_cast<int>(p.column + 1))
                                 : x + fontMetrics().horizontalAdvance(QLatin1Char(' '));
    }
    const int left = TextLeft - horizontalScrollBar()->value();
    const int top = TextTop + static_cast<int>((p.line - firstVisibleLine()) * LineHeight());
    // In right-to-left text the next place lies to the left, hence the smaller x and the absolute
    // width. The rectangle may lie outside the viewport when the place is scrolled away.
    return QRect(left + qFloor(std::min(x, next)), top, std::max(1, qCeil(std::abs(next - x))),
                 LineHeight());
}

QRect TMemo::CaretRect() const
{
    const Pos p = Clamped(caret_);
    const double x = TextLeft - horizontalScrollBar()->value() + XOf(p);
    const int top = TextTop + static_cast<int>((p.line - firstVisibleLine()) * LineHeight());
    // Five pixels around a caret one pixel wide, so that rounding leaves no trace of it when just
    // this part is drawn again.
    return QRect(qFloor(x) - 2, top, 5, LineHeight());
}

// On X11 a selection is also offered to middle-click pasting elsewhere.
void TMemo::OfferSelection() const
{
    // Called when a selection is finished, not at each step of a drag, as it copies the whole
    // selected text.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (hasSelection() && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

QMenu* TMemo::createStandardContextMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    // The menu can belong to another parent and outlast this view; its actions then do nothing.
    const QPointer<TMemo> self(this);
    const auto item = [&](const char* name, const QString& caption, bool enabled,
                          const std::function<void(TMemo*)>& act) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QLatin1String(name));
        a->setEnabled(enabled);
        // The slot runs after this function has returned, so it takes self and act by value,
        // unlike the outer lambda.
        connect(a, &QAction::triggered, this, [self, act] {
            if (self) act(self.data());
        });
    };
    const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
    const bool selected = hasSelection();
    // Qt's own captions, in Qt's translation when one is installed.
    const auto qt = [](const char* text) {
        return QCoreApplication::translate("QWidgetTextControl", text);
    };
    item("edit-undo", qt("&Undo"), hasUndo_, &TMemo::undo);
    menu->addSeparator();
    item("edit-cut", qt("Cu&t"), selected, &TMemo::cut);
    item("edit-copy", qt("&Copy"), selected, &TMemo::copy);
    item("edit-paste", qt("&Paste"), clip && clip->hasText(), &TMemo::paste);
    item("edit-delete", qt("Delete"), selected, &TMemo::deleteSelection);
    menu->addSeparator();
    // One empty line is how an empty text is kept, and then there is nothing to select.
    item("select-all", qt("Select All"), lineCount() > 1 || !lines_.front().empty(),
         &TMemo::selectAll);
    return menu;
}

void TMemo::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    const int h = LineHeight();
    const qsizetype first = firstVisibleLine();
    // The division drops the line cut off by the bottom edge; the 2 added brings it in, and
    // lineCount() keeps the end within the text.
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
        // Of a long line only the stretch in sight is laid out, placed where
        // its first character falls; a short one is laid out whole.
        qsizetype shown = 0;  // the column the laid-out text starts at
        QString text;
        double width = 0;
        QPointF place = at;
        if (IsLong(i)) {
            const LongLine& l = Long(i);
            const double from = -left, to = -left + viewport()->width();
            const auto a = std::max(
                l.marks.begin(), std::upper_bound(l.marks.begin(), l.marks.end(), from,
                                                  [](double v, const Mark& m) { return v < m.x; }) -
                                     1);
            // The first mark at or beyond the right edge closes the stretch, or the line's end
            // when there is none, so at most about one step between marks is laid out beyond each
            // side.
            const auto b = std::lower_bound(l.marks.begin(), l.marks.end(), to,
                                            [](const Mark& m, double v) { return m.x < v; });
            text = Stretch(i, *a, b == l.marks.end() ? l.length : b->column);
            shown = a->column;
            place.rx() += a->x;
            width = l.width;
        } else {
            text = line(i);
        }
        QTextLayout layout;
        LayOut(layout, text);
        QList<QTextLayout::FormatRange> ranges;
        if (selFrom.line <= i && i <= selTo.line) {
            // Selection columns count from the line's start, layout columns from `shown`. With a
            // stretch starting at 512, a selection from 500 to 600 becomes 0 to 88.
            const qsizetype from =
                std::max<qsizetype>(0, (selFrom.line == i ? selFrom.column : 0) - shown);
            const qsizetype to = std::min<qsizetype>(
                text.size(), selTo.line == i ? selTo.column - shown : text.size());
            if (to > from)
                ranges.append({static_cast<int>(from), static_cast<int>(to - from), selected});
        }
        layout.draw(&p, place, ranges);
        if (!IsLong(i)) width = layout.lineAt(0).naturalTextWidth();
        // A selected line end shows as a narrow block after the text.
        if (selFrom.line <= i && i < selTo.line)
            p.fillRect(QRectF(at.x() + width, at.y(), breakWidth, h), selected.background());
        if (width > widest_) {
            widest_ = width;
            wider = true;
        }
        if (caret && i == caret_.line && caret_.column >= shown &&
            caret_.column - shown <= text.size())
            layout.drawCursor(&p, place, static_cast<int>(caret_.column - shown), 1);
    }
    // Put off until painting is over, because a new scroll range can move the view and ask for
    // another repaint.
    if (wider) QMetaObject::invokeMethod(this, &TMemo::UpdateScrollBars, Qt::QueuedConnection);
}

void TMemo::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    UpdateScrollBars();
}

void TMemo::mousePressEvent(QMouseEvent* e)
{
    // Other buttons change nothing here, so a right click keeps the selection for the context menu
    // to act on.
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    const Pos at = posAt(e->position().toPoint());
    // With Shift the old anchor stays, and the selection stretches to the point clicked.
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
    // A mouse held still outside the view sends no more moves, so a timer repeats the last point
    // every 50 ms, and each DragTo scrolls on. It is not started again while running, or steady
    // movement would keep putting it off.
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
    // No drag follows a double click, so moving the mouse before letting go does not change the
    // selected word.
    dragging_ = false;
    dragTimer_.stop();
    const Pos at = posAt(e->position().toPoint());
    const QString text = line(at.line);
    if (text.isEmpty()) return;
    // A click past the last character gives the column after it; stepping back one picks the last
    // word. In "ab cd", columns 3, 4 and 5 all select 3 to 5.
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
    // Moves the caret alone; the anchor stays where the button went down.
    caret_ = posAt(viewportPos);
    Moved();
}

void TMemo::contextMenuEvent(QContextMenuEvent* e)
{
    QMenu* menu = createStandardContextMenu(this);
    // popup returns at once while the menu is still open, so the menu lives on the heap and
    // deletes itself when closed.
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
    // Repaints the whole viewport, since the selection's colours depend on the focus too.
    viewport()->update();
}

// Shows the caret and starts its blinking over, as after every move.
void TMemo::ShowCaret(bool on)
{
    caretShown_ = on;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    // The flash time covers one showing and one hiding, so 1000 ms switches the caret every 500
    // ms. At 0 no timer runs and the caret stays on.
    if (on && hasFocus() && flash > 0)
        blinkTimer_.start(flash / 2, this);
    else
        blinkTimer_.stop();
    viewport()->update();
}

void TMemo::timerEvent(QTimerEvent* e)
{
    if (e->timerId() == blinkTimer_.timerId()) {
        // Only the caret's place is drawn again.
        caretShown_ = !caretShown_;
        viewport()->update(CaretRect());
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
        // The character widths have to go before the marks are made anew, as the marks add them
        // up. The line offsets stay, because they count characters and not pixels.
        advances_.clear();
        planeAdvances_.clear();
        Forget();
        MeasureLongest();
        UpdateScrollBars();
    }
}

void TMemo::scrollContentsBy(int, int)
{
    // Painting works out each line's place from the scroll bars, so a full repaint takes the place
    // of shifting pixels.
    viewport()->update();
}

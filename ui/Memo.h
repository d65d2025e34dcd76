#pragma once
// The records window's text view.
#include "TextLines.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QPoint>
#include <QRect>
#include <QString>

#include <compare>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

class QMenu;
class QTextLayout;

// A multi-line text view made for long texts. It keeps its text as a list of
// lines (UTF-8, without their line ends), and only the lines in sight are
// laid out and painted, so a million lines fill it in a moment. Lines never
// wrap: every line of the text is one line of the view, and long ones scroll
// sideways; of a very long line only the stretch in sight is laid out. The mouse places the caret
// and selects (double click: a word); the context menu undoes, cuts, copies, pastes, deletes and
// selects all. Text given to it or pasted has its CR LF, CR and LF all taken as line ends.
class TMemo : public QAbstractScrollArea {
    Q_OBJECT
public:
    // A text the view cannot take: a line wider than its sideways scrolling
    // reaches (2^31 pixels).
    class ECapacity : public std::runtime_error {
    public:
        ECapacity() : std::runtime_error("Text exceeds memo capacity") {}
    };

    // A place in the text: a line, and a column in UTF-16 units of it.
    struct Pos {
        qsizetype line = 0;
        qsizetype column = 0;
        friend auto operator<=>(const Pos&, const Pos&) = default;
    };

    explicit TMemo(const QString& text = QString(), QWidget* parent = nullptr);
    ~TMemo() override;

    // The whole text, its lines joined by line feeds.
    QString toPlainText() const;
    void setPlainText(const QString& text);
    // Takes the lines over as they are, without copying them; an entry's
    // closing line end is dropped, so each entry is one line of the view.
    // Throws ECapacity, before anything is laid out and with the text as it
    // was, when a line is too wide to be scrolled to its end.
    void setLines(std::vector<std::string>&& lines);
    void setLines(TTextLines&& lines);

    qsizetype lineCount() const { return static_cast<qsizetype>(lines_.size()); }
    QString line(qsizetype i) const;

    // The selection runs from the anchor to the caret; it is empty when
    // both are at the same place.
    Pos anchor() const { return anchor_; }
    Pos position() const { return caret_; }
    void setSelection(Pos anchor, Pos position);
    bool hasSelection() const { return anchor_ != caret_; }
    QString selectedText() const;
    // The text between two places, `from` first.
    QString textBetween(Pos from, Pos to) const;

    // Places as offsets into the whole text (UTF-16 units, each line end
    // counting one), as assistive technology sees the text.
    qsizetype offsetOf(Pos p) const;
    Pos posOf(qsizetype offset) const;
    qsizetype characterCount() const;
    // Where a character is shown, in viewport coordinates.
    QRect characterRect(Pos p) const;
    // Scrolls so that the place is in sight.
    void ensureVisible(Pos p);

    // Where a point of the viewport falls in the text.
    Pos posAt(QPoint viewportPos) const;
    // The line shown at the top of the view.
    qsizetype firstVisibleLine() const;

    // The actions of the context menu. Undo takes back the last change, and
    // undoing again puts it back.
    void undo();
    void cut();
    void copy() const;
    void paste();
    void deleteSelection();
    void selectAll();

    // The context menu, with its actions enabled as they apply now.
    QMenu* createStandardContextMenu(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void timerEvent(QTimerEvent* e) override;
    void changeEvent(QEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    Pos Clamped(Pos p) const;
    int LineHeight() const;
    int PageLines() const;
    void LayOut(QTextLayout& layout, const QString& text) const;
    double XOf(Pos p) const;
    void Reset();
    void MeasureLongest();
    void Replace(Pos from, Pos to, const QString& with);
    void UpdateScrollBars();
    void Moved();
    void Announce();
    void DragTo(QPoint viewportPos);
    void ShowCaret(bool on);
    void OfferSelection() const;
    QRect CaretRect() const;

    // A line too long to lay out whole. Every so many characters a mark
    // keeps where it is in the UTF-8 text and how far right it is drawn, so
    // any stretch of the line can be laid out and placed on its own.
    struct Mark {
        size_t byte;
        qsizetype column;
        double x;
    };
    struct LongLine {
        std::vector<Mark> marks;  // the first at the start of the line
        qsizetype length = 0;     // in UTF-16 units
        double width = 0;
    };
    bool IsLong(qsizetype i) const;
    const LongLine& Long(qsizetype i) const;
    double Advance(char32_t c) const;
    QString Stretch(qsizetype i, const Mark& from, qsizetype to) const;
    qsizetype LineLength(qsizetype i) const;
    double LineWidth(qsizetype i) const;
    bool Fits(std::string_view text) const;
    void Forget();

    TTextLines lines_;  // never empty: no text is one empty line
    mutable std::unordered_map<qsizetype, LongLine> longs_;  // by line
    // Widths of the characters met so far: those of the basic plane in a
    // table (a width below 0 not yet measured), the others by code.
    mutable std::vector<double> planeAdvances_;
    mutable std::unordered_map<char32_t, double> advances_;
    // Offset of each line in the whole text, made when first asked for.
    mutable std::vector<qsizetype> offsets_;
    Pos anchor_;
    Pos caret_;
    double widest_ = 0;  // widest line measured so far, in pixels

    // The one change that can be undone, as the change that undoes it:
    // the text from undoFrom_ to undoTo_ becomes undoText_.
    bool hasUndo_ = false;
    Pos undoFrom_;
    Pos undoTo_;
    QString undoText_;

    bool dragging_ = false;
    QPoint dragPos_;
    QBasicTimer dragTimer_;  // scrolls while a drag is outside the view
    QBasicTimer blinkTimer_;
    bool caretShown_ = false;
};

/*
 * Adapts the TMemo widget to Qt's accessibility text interface. Assistive technology counts in
 * flat character offsets while the memo works in TMemo::Pos, so requests go in through posOf and
 * positions come back through Offset. The adapter keeps no copy of the text or the selection: each
 * answer is read from the widget at the time of the call. The factory at the end makes the adapter
 * for objects offered to it under the class name TMemo.
 */
#include "MemoAccessible.h"

#include "Memo.h"

#include <QAccessibleWidget>

#include <algorithm>

namespace {

// The view as assistive technology sees it: an editable multi-line text
// with a caret and one selection.
class TMemoAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit TMemoAccessible(TMemo* memo) : QAccessibleWidget(memo, QAccessible::EditableText) {}

    TMemo* Memo() const { return static_cast<TMemo*>(widget()); }

    // QAccessibleWidget does not know of the text part, so without this override Qt would find no
    // text interface and the methods below would go unused. The explicit cast matters: with two
    // bases the text part has its own address, and the caller receives it as a bare void pointer.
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
        // Index 0 is the one selection there can be; anything else reports the empty range 0 to 0.
        // The anchor may lie after the caret, so the ends are sorted: anchor 9 and caret 4 give 4
        // to 9.
        if (selectionIndex != 0 || !Memo()->hasSelection()) return;
        *startOffset = Offset(std::min(Memo()->anchor(), Memo()->position()));
        *endOffset = Offset(std::max(Memo()->anchor(), Memo()->position()));
    }
    int selectionCount() const override { return Memo()->hasSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override
    {
        // With a single selection, adding one replaces whatever was selected.
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int) override
    {
        // Collapses the selection onto the caret, which stays where it is.
        Memo()->setSelection(Memo()->position(), Memo()->position());
    }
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
        // The memo answers in viewport coordinates, but the interface speaks in screen
        // coordinates; offsetAtPoint converts the other way.
        return QRect(Memo()->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        return Offset(Memo()->posAt(Memo()->viewport()->mapFromGlobal(point)));
    }
    void scrollToSubstring(int startIndex, int) override
    {
        Memo()->ensureVisible(Memo()->posOf(startIndex));
    }

    QString attributes(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        // The whole text is reported as one run without attributes, so a reader stepping from run
        // to run reaches the end in one step.
        return QString();
    }

private:
    int Offset(TMemo::Pos p) const { return static_cast<int>(Memo()->offsetOf(p)); }
};

}  // namespace

QAccessibleInterface* MemoAccessible(const QString& className, QObject* object)
{
    // Qt tries an object's class name and then those of its bases, so a class derived from TMemo
    // can match too. Null lets Qt go on looking; the name check is what makes the downcast valid.
    if (className == QLatin1String("TMemo") && object && object->isWidgetType())
        return new TMemoAccessible(static_cast<TMemo*>(object));
    return nullptr;
}

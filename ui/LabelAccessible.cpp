/*
 * Presents the label named State to assistive technology as readable static text and reports each
 * new verdict shown in it. ResultLabelAccessible is a factory for Qt's accessibility layer, and
 * its null for any other object leaves that object to Qt's other factories. ShowVerdict changes
 * the label first and then sends the events, so a screen reader that asks on hearing them gets the
 * new text.
 */
#include "LabelAccessible.h"

#include <QAccessibleWidget>
#include <QLabel>

#include <algorithm>

namespace {

// A label read as static text: its name, and its text through the text
// interface, with no caret and no selection.
class TLabelAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit TLabelAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString Text() const { return static_cast<QLabel*>(widget())->text(); }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters: the result is a void pointer, and the text interface is a second base
        // at its own address within the object.
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    void selection(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override
    {
        const QString all = Text();
        startOffset = std::clamp(startOffset, 0, int(all.size()));
        // The end is held at or after the start, so out-of-range requests shrink instead of
        // failing: with five characters, (3, 99) gives the last two and (4, 1) gives an empty
        // string.
        endOffset = std::clamp(endOffset, startOffset, int(all.size()));
        return all.mid(startOffset, endOffset - startOffset);
    }
    using QAccessibleWidget::text;
    int characterCount() const override { return int(Text().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        (void)offset;
        return {};
    }
};

}  // namespace

QAccessibleInterface* ResultLabelAccessible(const QString& className, QObject* object)
{
    // The object name has to be set before Qt first asks for the interface, because Qt keeps the
    // one it gets.
    if (className == QLatin1String("QLabel") && object &&
        object->objectName() == QLatin1String("State"))
        return new TLabelAccessible(static_cast<QLabel*>(object));
    return nullptr;
}

void ShowVerdict(QLabel* label, const QString& text)
{
    // Read before setText, as the text event carries both the old and the new text.
    const QString before = label->text();
    label->setText(text);
    label->setAccessibleName(QStringLiteral("결과: %1").arg(label->text()));
    QAccessibleEvent changed(label, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
    QAccessibleTextUpdateEvent verdict(label, 0, before, label->text());
    QAccessible::updateAccessibility(&verdict);
}

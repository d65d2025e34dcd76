/*
 * Offers one set of figures as two table models: a list of the notes asked, and a grid of notes
 * asked against notes answered. Each SetFigures first gathers the slots worth showing, so a row or
 * column number is an index into that list, not a slot number, and is translated before the
 * figures are read. The models keep just the pointer, so the figures must live as long as they are
 * shown. After a change in them SetFigures has to run again to choose the rows anew.
 */
#include "StatsModels.h"

#include "StatsText.h"

#include <QColor>

void TNotesModel::SetFigures(const TStatsFigures* figures)
{
    // The reset makes views drop their old indexes, which could point past the end of a shorter
    // list. The figures are read right away, so the pointer must not be null.
    beginResetModel();
    figures_ = figures;
    rows_.clear();
    for (int slot = 0; slot < StatsSlots; ++slot)
        if (figures_->Asked(slot) > 0) rows_.push_back(slot);
    endResetModel();
}

int TNotesModel::rowCount(const QModelIndex& parent) const
{
    // Cells have no children; answering 0 for a valid parent keeps this a flat table.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TNotesModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 5;
}

QVariant TNotesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const titles[] = {"음", "나온 횟수", "맞힌 횟수", "정답률",
                                         "가장 많이 잘못 누른 음"};
    // There is one title for each of the five columns, and section is used as the index unchecked,
    // so it must be 0 to 4.
    return QString::fromUtf8(titles[section]);
}

QVariant TNotesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !figures_) return {};
    const int slot = rows_[static_cast<size_t>(index.row())];
    const TStatsFigures& f = *figures_;
    if (role == Qt::TextAlignmentRole) {
        const bool number = index.column() >= 1 && index.column() <= 3;
        // Flags go into the variant as a plain int, the form views read. The three figure columns
        // are set to the right so that their digits line up.
        return int((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    if (role == Qt::ToolTipRole && slot == UnanswerableSlot && index.column() == 0)
        return QStringLiteral("두 옥타브의 맨 위 도: 이 음을 답하는 건반은 없습니다");
    if (role != Qt::DisplayRole) return {};
    const int64_t asked = f.Asked(slot);
    const int64_t right = f.RightAt[static_cast<size_t>(slot)];
    switch (index.column()) {
    case 0:
        return SlotName(slot);
    case 1:
        return CountText(asked);
    case 2:
        return CountText(right);
    case 3:
        return RateText(right, asked);
    default: {
        // A negative slot means that no wrong note was recorded for this one.
        const int taken = f.MostTakenFor(slot);
        if (taken < 0) return QStringLiteral("없음");
        return QString::fromStdString(StatsSlotLabel(taken)) +
               QStringLiteral(" (%1번)").arg(CountText(f.TakenFor(slot, taken)));
    }
    }
}

void TGridModel::SetFigures(const TStatsFigures* figures)
{
    beginResetModel();
    figures_ = figures;
    slots_.clear();
    for (int slot = 0; slot < StatsSlots; ++slot) {
        // A slot earns its place by being asked or by being given as an answer to any note, so a
        // wrong key that was never asked still shows. Rows and columns share the one list, which
        // keeps the grid square and puts matching notes on its diagonal.
        bool used = figures_->Asked(slot) > 0;
        for (int asked = 0; asked < StatsSlots && !used; ++asked)
            used = figures_->Confusion[static_cast<size_t>(asked)][static_cast<size_t>(slot)] > 0;
        if (used) slots_.push_back(slot);
    }
    endResetModel();
}

int TGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(slots_.size());
}

int TGridModel::columnCount(const QModelIndex& parent) const
{
    return rowCount(parent);
}

QVariant TGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Also covers the time before the first SetFigures, when the list is empty.
    if (section < 0 || section >= static_cast<int>(slots_.size())) return {};
    const int slot = slots_[static_cast<size_t>(section)];
    if (role == Qt::DisplayRole) {
        if (orientation == Qt::Vertical) return SlotName(slot);
        if (slot == StatsOther) return QStringLiteral("기타");
        // Number and name go on two lines, which keeps the columns narrow.
        return QString::number(slot) + QLatin1Char('\n') +
               QString::fromStdString(DisplayName(slot));
    }
    if (role == Qt::ToolTipRole) {
        return (orientation == Qt::Vertical ? QStringLiteral("들려준 음 ")
                                            : QStringLiteral("누른 음 ")) +
               SlotName(slot);
    }
    return {};
}

QVariant TGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !figures_) return {};
    const int asked = slots_[static_cast<size_t>(index.row())];
    const int answered = slots_[static_cast<size_t>(index.column())];
    const int64_t n =
        figures_->Confusion[static_cast<size_t>(asked)][static_cast<size_t>(answered)];
    const int64_t row = figures_->Asked(asked);
    // Equal slots mean a right answer, except for StatsOther: meeting itself there is no match, so
    // that cell gets the red of a mistake.
    const bool diagonal = asked == answered && asked != StatsOther;
    switch (role) {
    case Qt::DisplayRole:
        // Zero cells stay blank so that the filled ones stand out; the tooltip and the accessible
        // text still give the count.
        return n > 0 ? CountText(n) : QString();
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::AccessibleTextRole:
    case Qt::ToolTipRole:
        return QStringLiteral("들려준 음 %1, 누른 음 %2, %3번")
                   .arg(SlotName(asked), SlotName(answered), CountText(n)) +
               (row > 0 ? QStringLiteral(" (%1)").arg(RateText(n, row)) : QString());
    case Qt::BackgroundRole: {
        // Leaves empty cells uncoloured and keeps the division below from dividing by zero.
        if (n == 0 || row == 0) return {};
        const double share = static_cast<double>(n) / static_cast<double>(row);
        const QColor hue = diagonal ? QColor(46, 160, 67) : QColor(215, 58, 73);
        // The tint runs from 0.12 to 0.80 of the full hue, so even a rare answer is visible and
        // dark text stays readable. For 5 of 10 right answers t is 0.46, and the green becomes
        // 158, 211, 168.
        const double t = 0.12 + 0.68 * share;
        const auto mix = [t](int c) { return static_cast<int>(255 + (c - 255) * t); };
        return QColor(mix(hue.red()), mix(hue.green()), mix(hue.blue()));
    }
    default:
        return {};
    }
}

/*
 * Formats the statistics figures as display strings and holds no state; block ranges take their
 * digit grouping from CountText.
 */
#include "StatsText.h"

#include <QLocale>

QString CountText(int64_t n)
{
    return QLocale(QLocale::Korean).toString(static_cast<qlonglong>(n));
}

QString RateText(int64_t part, int64_t whole)
{
    if (whole <= 0) return QStringLiteral("—");
    return QString::number(100.0 * static_cast<double>(part) / static_cast<double>(whole), 'f', 1) +
           QLatin1Char('%');
}

QString SlotName(int slot)
{
    QString name = QString::fromStdString(StatsSlotLabel(slot));
    if (slot == UnanswerableSlot) name += QStringLiteral(" (건반 없음)");
    return name;
}

QString BlockRange(const TStatsBlock& block)
{
    // Both ends are inclusive, hence the minus one: First 11 with 10 Attempts gives 11–20.
    return QStringLiteral("%1–%2번째")
        .arg(CountText(block.First), CountText(block.First + block.Attempts - 1));
}

/*
 * Paints the success rate of successive blocks of attempts as bars and explains a bar when the
 * mouse rests on it. SetBlocks brings in the data and also puts the rates into the accessible
 * description, since painted bars mean nothing to a screen reader. Plot works out the drawing area
 * afresh from the font and the widget's size; painting and hit testing both build on it, so they
 * stay in step after a resize. Bar divides by the number of blocks and must not be called without
 * any.
 */
#include "StatsChart.h"

#include "StatsText.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

TStatsChart::TStatsChart(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Chart"));
    setMinimumHeight(90);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("성공률 추이"));
}

QSize TStatsChart::sizeHint() const
{
    return {400, 96};
}

void TStatsChart::SetBlocks(std::vector<TStatsBlock> blocks)
{
    blocks_ = std::move(blocks);
    QStringList parts;
    for (const TStatsBlock& b : blocks_) {
        parts << BlockRange(b) + QLatin1Char(' ') + RateText(b.Successes, b.Attempts);
    }
    setAccessibleDescription(parts.isEmpty() ? QStringLiteral("기록 없음")
                                             : parts.join(QStringLiteral(", ")));
    update();
}

QRect TStatsChart::Plot() const
{
    const QFontMetrics fm(font());
    const int left = fm.horizontalAdvance(QStringLiteral("100%")) + 8;
    // Half a text line is left above for the 100% label, which is centred on its guide, and a full
    // line below for the attempt numbers. With a font 14 high and a widget 96 high, the plot
    // starts at 8 and is 69 high.
    return QRect(left, fm.height() / 2 + 1, width() - left - 8,
                 height() - fm.height() / 2 - fm.height() - 6);
}

QRect TStatsChart::Bar(int i) const
{
    const QRect plot = Plot();
    const int n = static_cast<int>(blocks_.size());
    // Both edges come from the running product, not from a fixed bar width, so rounding leaves no
    // unused strip at the right: 3 blocks in 100 pixels get edges at 0, 33, 66 and 100.
    const int x0 = plot.left() + plot.width() * i / n;
    const int x1 = plot.left() + plot.width() * (i + 1) / n;
    const TStatsBlock& b = blocks_[static_cast<size_t>(i)];
    // The divisor is at least 1, so a block without attempts gives height 0 instead of a division
    // by zero. In a plot 69 high, 3 successes out of 4 give 51.
    const int h = static_cast<int>(plot.height() * static_cast<double>(b.Successes) /
                                   static_cast<double>(std::max<int64_t>(1, b.Attempts)));
    // The gap shrinks with the bar: 2 pixels for slots wider than 6, 1 for slots of 3 to 6, none
    // below that. The width is still kept to at least 1, so crowded bars do not vanish.
    const int gap = x1 - x0 > 6 ? 2 : x1 - x0 > 2 ? 1 : 0;
    return QRect(x0 + gap / 2 + 1, plot.bottom() - h + 1, std::max(1, x1 - x0 - gap), h);
}

int TStatsChart::BlockAt(QPoint p) const
{
    const QRect plot = Plot();
    if (blocks_.empty() || p.x() < plot.left() || p.x() > plot.right() || p.y() < plot.top() ||
        p.y() > plot.bottom())
        return -1;
    const int n = static_cast<int>(blocks_.size());
    // The whole column counts, so pointing above a short bar finds it too. With 3 blocks in 100
    // pixels, an offset of 50 gives 150 / 100, which is block 1.
    return std::min(n - 1, (p.x() - plot.left()) * n / std::max(1, plot.width()));
}

void TStatsChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect plot = Plot();
    const QPalette& pal = palette();
    p.fillRect(plot, pal.color(QPalette::Base));
    // Guides at 0, 50 and 100 %.
    p.setPen(pal.color(QPalette::WindowText));
    const QFontMetrics fm(font());
    for (const int percent : {0, 50, 100}) {
        // Measured up from the bottom row: with a height of 69, the 50 % guide lies 34 pixels
        // above it.
        const int y = plot.bottom() - plot.height() * percent / 100;
        p.setPen(QPen(pal.color(QPalette::Mid), 1, percent == 50 ? Qt::DashLine : Qt::SolidLine));
        p.drawLine(plot.left(), y, plot.right(), y);
        p.setPen(pal.color(QPalette::WindowText));
        const QString label = QString::number(percent) + QLatin1Char('%');
        p.drawText(QRect(0, y - fm.height() / 2, plot.left() - 4, fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, label);
    }
    // Must come before the code below, which takes the first and the last block; an empty vector
    // has neither.
    if (blocks_.empty()) {
        p.drawText(plot, Qt::AlignCenter, QStringLiteral("기록 없음"));
        return;
    }
    // Full blocks in a solid blue; a last block not yet full in a paler one.
    const int64_t size = blocks_.front().Attempts;
    for (int i = 0; i < static_cast<int>(blocks_.size()); ++i) {
        // The first block sets the full size, so a lone block is solid however few attempts it
        // has. Sizes 50, 50 and 20 paint the third one pale.
        const bool full = blocks_[static_cast<size_t>(i)].Attempts == size || i == 0;
        p.fillRect(Bar(i), full ? QColor(52, 101, 164) : QColor(144, 176, 216));
    }
    // The numbers of the first and the last attempt under the ends.
    const TStatsBlock& last = blocks_.back();
    const QRect under(plot.left(), plot.bottom() + 3, plot.width(), fm.height());
    p.setPen(pal.color(QPalette::WindowText));
    p.drawText(under, Qt::AlignLeft | Qt::AlignTop, CountText(blocks_.front().First) + "번째");
    // First is the number of the block's first attempt, hence the minus 1: a block starting at 101
    // with 20 attempts ends at 120.
    p.drawText(under, Qt::AlignRight | Qt::AlignTop,
               CountText(last.First + last.Attempts - 1) + "번째");
}

bool TStatsChart::event(QEvent* e)
{
    // The text depends on the point, so a fixed widget tooltip would not do. Returning true keeps
    // QWidget from handling the same event again.
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const int i = BlockAt(help->pos());
        if (i < 0) {
            QToolTip::hideText();
        } else {
            const TStatsBlock& b = blocks_[static_cast<size_t>(i)];
            QToolTip::showText(help->globalPos(),
                               BlockRange(b) + QStringLiteral(" 시도: 성공 %1번 / %2번 (%3)")
                                                   .arg(CountText(b.Successes),
                                                        CountText(b.Attempts),
                                                        RateText(b.Successes, b.Attempts)),
                               this);
        }
        return true;
    }
    return QWidget::event(e);
}

#pragma once
// The statistics window's chart.
#include "Stats.h"

#include <QWidget>

#include <vector>

// The success rate in blocks of attempts, as bars from 0 to 100 %.
class TStatsChart : public QWidget {
    Q_OBJECT
public:
    explicit TStatsChart(QWidget* parent = nullptr);

    void SetBlocks(std::vector<TStatsBlock> blocks);
    const std::vector<TStatsBlock>& Blocks() const { return blocks_; }
    // The bar under a point of the widget, or -1.
    int BlockAt(QPoint p) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    bool event(QEvent* e) override;

private:
    QRect Plot() const;
    QRect Bar(int i) const;

    std::vector<TStatsBlock> blocks_;
};

#pragma once
// The statistics window's two tables, over the figures of the history shown.
#include "Stats.h"

#include <QAbstractTableModel>

#include <vector>

// One row per note ever asked: how often, how often right, and what it was
// most often taken for.
class TNotesModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    void SetFigures(const TStatsFigures* figures);

    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex& parent) const override;

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    QVariant data(const QModelIndex& index, int role) const override;

private:
    const TStatsFigures* figures_ = nullptr;
    std::vector<int> rows_;
};

// The notes asked (rows) against the keys pressed (columns), over every
// slot that was asked or answered. Each cell holds its count, shaded by its
// share of the row: green on the diagonal (right), red elsewhere.
class TGridModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    void SetFigures(const TStatsFigures* figures);

    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex& parent) const override;

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    QVariant data(const QModelIndex& index, int role) const override;

private:
    const TStatsFigures* figures_ = nullptr;
    std::vector<int> slots_;
};

#include "Unit4.h"

#include "Desktop.h"
#include "Shell.h"

#include <QAbstractTableModel>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

TStats* Stats = nullptr;

namespace {

QString Count(int64_t n)
{
    return QLocale(QLocale::Korean).toString(static_cast<qlonglong>(n));
}

QString Rate(int64_t part, int64_t whole)
{
    if (whole <= 0) return QStringLiteral("—");
    return QString::number(100.0 * static_cast<double>(part) / static_cast<double>(whole), 'f', 1) +
           QLatin1Char('%');
}

// "5 1옥라"; slot 15, which no key answers, says so.
QString SlotName(int slot)
{
    QString name = QString::fromStdString(StatsSlotLabel(slot));
    if (slot == UnanswerableSlot) name += QStringLiteral(" (건반 없음)");
    return name;
}

// One row per note ever asked: how often, how often right, and what it was
// most often taken for.
class TNotesModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    void SetFigures(const TStatsFigures* figures)
    {
        beginResetModel();
        figures_ = figures;
        rows_.clear();
        for (int slot = 0; slot < StatsSlots; ++slot)
            if (figures_->Asked(slot) > 0) rows_.push_back(slot);
        endResetModel();
    }

    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 5; }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
        static const char* const titles[] = {"음", "나온 횟수", "맞힌 횟수", "정답률",
                                             "가장 많이 잘못 누른 음"};
        return QString::fromUtf8(titles[section]);
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || !figures_) return {};
        const int slot = rows_[static_cast<size_t>(index.row())];
        const TStatsFigures& f = *figures_;
        if (role == Qt::TextAlignmentRole) {
            const bool number = index.column() >= 1 && index.column() <= 3;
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
            return Count(asked);
        case 2:
            return Count(right);
        case 3:
            return Rate(right, asked);
        default: {
            const int taken = f.MostTakenFor(slot);
            if (taken < 0) return QStringLiteral("없음");
            return QString::fromStdString(StatsSlotLabel(taken)) +
                   QStringLiteral(" (%1번)").arg(Count(f.TakenFor(slot, taken)));
        }
        }
    }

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

    void SetFigures(const TStatsFigures* figures)
    {
        beginResetModel();
        figures_ = figures;
        slots_.clear();
        for (int slot = 0; slot < StatsSlots; ++slot) {
            bool used = figures_->Asked(slot) > 0;
            for (int asked = 0; asked < StatsSlots && !used; ++asked)
                used =
                    figures_->Confusion[static_cast<size_t>(asked)][static_cast<size_t>(slot)] > 0;
            if (used) slots_.push_back(slot);
        }
        endResetModel();
    }

    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(slots_.size());
    }
    int columnCount(const QModelIndex& parent) const override { return rowCount(parent); }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (section < 0 || section >= static_cast<int>(slots_.size())) return {};
        const int slot = slots_[static_cast<size_t>(section)];
        if (role == Qt::DisplayRole) {
            if (orientation == Qt::Vertical) return SlotName(slot);
            if (slot == StatsOther) return QStringLiteral("기타");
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

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || !figures_) return {};
        const int asked = slots_[static_cast<size_t>(index.row())];
        const int answered = slots_[static_cast<size_t>(index.column())];
        const int64_t n =
            figures_->Confusion[static_cast<size_t>(asked)][static_cast<size_t>(answered)];
        const int64_t row = figures_->Asked(asked);
        const bool diagonal = asked == answered && asked != StatsOther;
        switch (role) {
        case Qt::DisplayRole:
            return n > 0 ? Count(n) : QString();
        case Qt::TextAlignmentRole:
            return int(Qt::AlignCenter);
        case Qt::AccessibleTextRole:
        case Qt::ToolTipRole:
            return QStringLiteral("들려준 음 %1, 누른 음 %2, %3번")
                       .arg(SlotName(asked), SlotName(answered), Count(n)) +
                   (row > 0 ? QStringLiteral(" (%1)").arg(Rate(n, row)) : QString());
        case Qt::BackgroundRole: {
            if (n == 0 || row == 0) return {};
            const double share = static_cast<double>(n) / static_cast<double>(row);
            const QColor hue = diagonal ? QColor(46, 160, 67) : QColor(215, 58, 73);
            const double t = 0.12 + 0.68 * share;
            const auto mix = [t](int c) { return static_cast<int>(255 + (c - 255) * t); };
            return QColor(mix(hue.red()), mix(hue.green()), mix(hue.blue()));
        }
        default:
            return {};
        }
    }

private:
    const TStatsFigures* figures_ = nullptr;
    std::vector<int> slots_;
};

QTableView* NewTable(QWidget* parent, const char* name, QAbstractTableModel* model)
{
    auto* view = new QTableView(parent);
    view->setObjectName(QLatin1String(name));
    view->setModel(model);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setWordWrap(false);
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(QFontMetrics(FormFont()).height() + 6);
    return view;
}

QLabel* NewFigure(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

// --- the chart ------------------------------------------------------------------------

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
        parts << QStringLiteral("%1–%2번째 %3")
                     .arg(Count(b.First), Count(b.First + b.Attempts - 1),
                          Rate(b.Successes, b.Attempts));
    }
    setAccessibleDescription(parts.isEmpty() ? QStringLiteral("기록 없음")
                                             : parts.join(QStringLiteral(", ")));
    update();
}

QRect TStatsChart::Plot() const
{
    const QFontMetrics fm(font());
    const int left = fm.horizontalAdvance(QStringLiteral("100%")) + 8;
    return QRect(left, fm.height() / 2 + 1, width() - left - 8,
                 height() - fm.height() / 2 - fm.height() - 6);
}

QRect TStatsChart::Bar(int i) const
{
    const QRect plot = Plot();
    const int n = static_cast<int>(blocks_.size());
    const int x0 = plot.left() + plot.width() * i / n;
    const int x1 = plot.left() + plot.width() * (i + 1) / n;
    const TStatsBlock& b = blocks_[static_cast<size_t>(i)];
    const int h = static_cast<int>(plot.height() * static_cast<double>(b.Successes) /
                                   static_cast<double>(std::max<int64_t>(1, b.Attempts)));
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
        const int y = plot.bottom() - plot.height() * percent / 100;
        p.setPen(QPen(pal.color(QPalette::Mid), 1, percent == 50 ? Qt::DashLine : Qt::SolidLine));
        p.drawLine(plot.left(), y, plot.right(), y);
        p.setPen(pal.color(QPalette::WindowText));
        const QString label = QString::number(percent) + QLatin1Char('%');
        p.drawText(QRect(0, y - fm.height() / 2, plot.left() - 4, fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, label);
    }
    if (blocks_.empty()) {
        p.drawText(plot, Qt::AlignCenter, QStringLiteral("기록 없음"));
        return;
    }
    // Full blocks in a solid blue; a last block not yet full in a paler one.
    const int64_t size = blocks_.front().Attempts;
    for (int i = 0; i < static_cast<int>(blocks_.size()); ++i) {
        const bool full = blocks_[static_cast<size_t>(i)].Attempts == size || i == 0;
        p.fillRect(Bar(i), full ? QColor(52, 101, 164) : QColor(144, 176, 216));
    }
    // The numbers of the first and the last attempt under the ends.
    const TStatsBlock& last = blocks_.back();
    const QRect under(plot.left(), plot.bottom() + 3, plot.width(), fm.height());
    p.setPen(pal.color(QPalette::WindowText));
    p.drawText(under, Qt::AlignLeft | Qt::AlignTop, Count(blocks_.front().First) + "번째");
    p.drawText(under, Qt::AlignRight | Qt::AlignTop,
               Count(last.First + last.Attempts - 1) + "번째");
}

bool TStatsChart::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const int i = BlockAt(help->pos());
        if (i < 0) {
            QToolTip::hideText();
        } else {
            const TStatsBlock& b = blocks_[static_cast<size_t>(i)];
            QToolTip::showText(help->globalPos(),
                               QStringLiteral("%1–%2번째 시도: 성공 %3번 / %4번 (%5)")
                                   .arg(Count(b.First), Count(b.First + b.Attempts - 1),
                                        Count(b.Successes), Count(b.Attempts),
                                        Rate(b.Successes, b.Attempts)),
                               this);
        }
        return true;
    }
    return QWidget::event(e);
}

// --- the window -----------------------------------------------------------------------

TStats::TStats(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Stats"));
    setWindowTitle(QStringLiteral("통계"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(FormFont());

    auto* scope = new QHBoxLayout;
    auto* scopeLabel = new QLabel(QStringLiteral("범위:"), this);
    AllButton = new QRadioButton(QStringLiteral("전체 기록"), this);
    AllButton->setObjectName(QStringLiteral("AllButton"));
    RecentButton = new QRadioButton(QStringLiteral("최근 100번"), this);
    RecentButton->setObjectName(QStringLiteral("RecentButton"));
    RecentButton->setAccessibleDescription(QStringLiteral("마지막 100번의 시도만 셉니다"));
    AllButton->setChecked(true);
    auto* group = new QButtonGroup(this);
    group->addButton(AllButton);
    group->addButton(RecentButton);
    connect(RecentButton, &QRadioButton::toggled, this, [this](bool on) { SetRecent(on); });
    scope->addWidget(scopeLabel);
    scope->addWidget(AllButton);
    scope->addWidget(RecentButton);
    scope->addStretch();

    Status = new QLabel(this);
    Status->setObjectName(QStringLiteral("Status"));
    Status->setWordWrap(true);
    Status->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* totals = new QHBoxLayout;
    totals->setSpacing(18);
    Attempts = NewFigure(this, "Attempts");
    Successes = NewFigure(this, "Successes");
    SuccessRate = NewFigure(this, "SuccessRate");
    Questions = NewFigure(this, "Questions");
    RightAnswers = NewFigure(this, "RightAnswers");
    for (QLabel* l : {Attempts, Successes, SuccessRate, Questions, RightAnswers})
        totals->addWidget(l);
    totals->addStretch();

    notesModel_ = new TNotesModel(this);
    gridModel_ = new TGridModel(this);

    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    Notes = NewTable(Pages, "Notes", notesModel_);
    Notes->verticalHeader()->hide();
    Notes->setAlternatingRowColors(true);
    Notes->setSelectionBehavior(QAbstractItemView::SelectRows);
    Notes->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    Notes->horizontalHeader()->setStretchLastSection(true);
    Notes->setAccessibleName(QStringLiteral("음별 정답률"));
    Notes->setAccessibleDescription(
        QStringLiteral("들려준 음마다 나온 횟수, 제자리에서 맞힌 횟수, 정답률과 가장 많이 잘못 "
                       "누른 음"));
    Pages->addTab(Notes, QStringLiteral("음별 정답률"));

    auto* gridPage = new QWidget(Pages);
    auto* gridLayout = new QVBoxLayout(gridPage);
    gridLayout->setContentsMargins(4, 4, 4, 4);
    GridNote = new QLabel(
        QStringLiteral("세로는 들려준 음, 가로는 누른 음입니다. 칸의 수는 횟수, 색의 진하기는 그 "
                       "음이 나온 횟수 가운데 비율입니다 (초록: 맞힘, 빨강: 틀림)."),
        gridPage);
    GridNote->setObjectName(QStringLiteral("GridNote"));
    GridNote->setWordWrap(true);
    Grid = NewTable(gridPage, "Grid", gridModel_);
    Grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Grid->horizontalHeader()->setDefaultSectionSize(34);
    Grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    Grid->setAccessibleName(QStringLiteral("헷갈린 음"));
    Grid->setAccessibleDescription(
        QStringLiteral("행은 들려준 음, 열은 누른 음, 칸마다 그렇게 답한 횟수"));
    gridLayout->addWidget(GridNote);
    gridLayout->addWidget(Grid, 1);
    Pages->addTab(gridPage, QStringLiteral("헷갈린 음"));

    ChartTitle = new QLabel(this);
    ChartTitle->setObjectName(QStringLiteral("ChartTitle"));
    Chart = new TStatsChart(this);

    Button1 = new QPushButton(QStringLiteral("닫기"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAccessibleDescription(QStringLiteral("통계 창을 닫습니다"));
    Button1->setAutoDefault(true);
    Button1->setMinimumSize(75, 27);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(scope);
    layout->addWidget(Status);
    layout->addLayout(totals);
    layout->addWidget(Pages, 1);
    layout->addWidget(ChartTitle);
    layout->addWidget(Chart);
    layout->addLayout(buttons);

    setTabOrder(AllButton, RecentButton);
    setTabOrder(RecentButton, Pages);
    setTabOrder(Pages, Notes);
    setTabOrder(Notes, Grid);
    setTabOrder(Grid, Button1);

    Fill();
    // 760 x 660, or less where the screen's free area is smaller (a
    // 1366 x 768 screen at 150 % has 910 x 512, less the taskbar), with room
    // for the frame; the tables scroll.
    const QRect free = screen()->availableGeometry();
    const QSize room(free.width() - 16, free.height() - 48);
    resize(QSize(760, 660).boundedTo(room).expandedTo(minimumSizeHint()));
    move(free.left() + std::clamp(room.width() - width(), 0, 200),
         free.top() + std::clamp(room.height() - height(), 0, 40));
    KeepOffTaskbar(this);
}

TStats::~TStats()
{
    if (Stats == this) Stats = nullptr;
}

void TStats::ShowStats()
{
    // Read first: an unreadable file leaves the window as it was.
    report_ = ReadStats();
    Fill();
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void TStats::SetRecent(bool recent)
{
    if (RecentButton->isChecked() != recent) {
        (recent ? RecentButton : AllButton)->setChecked(true);
        return;  // toggled: filled from there
    }
    Fill();
}

void TStats::Button1Click()
{
    close();
}

void TStats::Fill()
{
    const bool recent = RecentButton->isChecked();
    const TStatsFigures& f = recent ? report_.Recent : report_.All;

    QString status;
    if (report_.End == RecordsEnd::Damaged) {
        status = report_.DamagedLine <= 1
                     ? QStringLiteral("기록 파일의 첫 줄부터 손상되어 읽지 못했습니다.")
                     : QStringLiteral("기록 파일의 %1번째 줄이 손상되어 그 뒤는 읽지 못했습니다. "
                                      "그 앞의 %2번까지 센 통계입니다.")
                           .arg(Count(report_.DamagedLine), Count(report_.DamagedLine - 1));
        status += report_.Stuck ? QStringLiteral(" ") + QString::fromUtf8(TamperedLine3)
                                : QStringLiteral(" 손상된 기록 파일은 기록보기를 열면 정리됩니다.");
    } else if (report_.End == RecordsEnd::Stopped) {
        status = QStringLiteral("기록 파일의 %1번째 줄은 문제나 답이 %2개가 넘어 그 줄부터는 세지 "
                                "않았습니다. 그 앞의 %3번까지 센 통계입니다.")
                     .arg(Count(report_.DamagedLine), Count(StatsMostNotes),
                          Count(report_.DamagedLine - 1));
    } else if (report_.All.Attempts == 0) {
        status = QStringLiteral("아직 기록이 없습니다. 문제를 풀고 나면 여기에 통계가 나옵니다.");
    }
    Status->setText(status);
    Status->setVisible(!status.isEmpty());

    Attempts->setText(QStringLiteral("시도 %1번").arg(Count(f.Attempts)));
    Successes->setText(QStringLiteral("성공 %1번").arg(Count(f.Successes)));
    SuccessRate->setText(QStringLiteral("성공률 %1").arg(Rate(f.Successes, f.Attempts)));
    Questions->setText(QStringLiteral("들려준 음 %1개").arg(Count(f.Questions)));
    RightAnswers->setText(QStringLiteral("제자리에서 맞힌 음 %1개 (%2)")
                              .arg(Count(f.Right), Rate(f.Right, f.Questions)));

    static_cast<TNotesModel*>(notesModel_)->SetFigures(&f);
    static_cast<TGridModel*>(gridModel_)->SetFigures(&f);
    Chart->SetBlocks(f.Blocks);
    const int64_t size = f.Blocks.empty() ? (recent ? RecentBlockSize : 1) : f.Blocks[0].Attempts;
    ChartTitle->setText(
        (recent ? QStringLiteral("최근 100번의 성공률") : QStringLiteral("성공률 추이")) +
        QStringLiteral(" (%1번씩 묶음)").arg(Count(size)));
}

/*
 * Builds the statistics window and fills it from one report held in report_. The constructor makes
 * the widgets and both table models and lays them out, and ShowStats replaces the report with a
 * fresh reading before showing the window. Fill carries the report to the screen: it picks the
 * whole or the recent figures by the state of RecentButton, then sets the status line, the totals,
 * both models and the chart. A change of scope goes through SetRecent to Fill without reading the
 * file again.
 */
#include "Unit4.h"

#include "Desktop.h"
#include "Shell.h"
#include "StatsChart.h"
#include "StatsModels.h"
#include "StatsText.h"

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

// Stats is set here, not in the constructor, and the destructor clears it, so a call after the
// window was deleted makes a new one. The window gets no parent, so no other widget deletes it.
TStats* StatsWindow()
{
    if (!Stats) Stats = new TStats();
    return Stats;
}

namespace {

// The view does not own the model it is given; the caller keeps it alive through a parent of its
// own.
QTableView* NewTable(QWidget* parent, const char* name, QAbstractTableModel* model)
{
    auto* view = new QTableView(parent);
    view->setObjectName(QLatin1String(name));
    view->setModel(model);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setWordWrap(false);
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Row height follows the form's font plus 6 pixels: a font 15 high gives rows of 21. Rows are
    // fixed, so none is measured by its contents.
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

// --- the window -----------------------------------------------------------------------

TStats::TStats(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Stats"));
    setWindowTitle(QStringLiteral("통계"));
    // CustomizeWindowHint drops the default title bar buttons, so only the hints named here apply;
    // there is no maximize button.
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
    // Only RecentButton is connected. The group is exclusive, so a switch in either direction
    // toggles this button once and the window is filled once; connecting AllButton too would fill
    // it twice.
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

    // Owned by the window, and made before the views because NewTable needs them.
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
    // Outside a dialog a push button is not auto-default by itself; with this set, Enter presses
    // it when it has the focus, as Space does.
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
    // The only row with a stretch factor, so extra height goes to the tables.
    layout->addWidget(Pages, 1);
    layout->addWidget(ChartTitle);
    layout->addWidget(Chart);
    layout->addLayout(buttons);

    setTabOrder(AllButton, RecentButton);
    setTabOrder(RecentButton, Pages);
    setTabOrder(Pages, Notes);
    setTabOrder(Notes, Grid);
    setTabOrder(Grid, Button1);

    // Needs every widget and both models, so it comes after they are made, and before the sizing
    // below, since the texts it sets count in minimumSizeHint().
    Fill();
    // 760 x 660, or less where the screen's free area is smaller (a
    // 1366 x 768 screen at 150 % has 910 x 512, less the taskbar), with room
    // for the frame; the tables scroll.
    const QRect free = screen()->availableGeometry();
    // With 1920 x 1040 free, room is 1904 x 992: the window gets 760 x 660 and is offset by 200
    // and 40, the upper limits. If the minimum size exceeds the room, the minimum wins and the
    // negative remainder is clamped to 0, keeping the top left corner on the screen.
    const QSize room(free.width() - 16, free.height() - 48);
    resize(QSize(760, 660).boundedTo(room).expandedTo(minimumSizeHint()));
    move(free.left() + std::clamp(room.width() - width(), 0, 200),
         free.top() + std::clamp(room.height() - height(), 0, 40));
    KeepOffTaskbar(this);
}

// The test keeps the end of another TStats from clearing the pointer to the shared one.
TStats::~TStats()
{
    if (Stats == this) Stats = nullptr;
}

void TStats::ShowStats()
{
    // Read first: an unreadable file leaves the window as it was.
    report_ = ReadStats();
    // The scope last chosen is kept, as Fill takes it from the button.
    Fill();
    // Clears only the minimized bit, leaving other window states alone.
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

// When the scope differs, checking the button emits toggled, which calls this method again with
// the button already matching; that inner call does the filling. Called with the scope already
// set, it just fills again.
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

    // Stays empty when the file was read to its end and holds attempts. The text is about the
    // whole file, whichever scope is chosen.
    QString status;
    if (report_.End == RecordsEnd::Damaged) {
        status = report_.DamagedLine <= 1
                     ? QStringLiteral("기록 파일의 첫 줄부터 손상되어 읽지 못했습니다.")
                     : QStringLiteral("기록 파일의 %1번째 줄이 손상되어 그 뒤는 읽지 못했습니다. "
                                      "그 앞의 %2번까지 센 통계입니다.")
                           .arg(CountText(report_.DamagedLine), CountText(report_.DamagedLine - 1));
        status += report_.Stuck ? QStringLiteral(" ") + QString::fromUtf8(TamperedLine3)
                                : QStringLiteral(" 손상된 기록 파일은 기록보기를 열면 정리됩니다.");
    } else if (report_.End == RecordsEnd::Stopped) {
        // DamagedLine here is the line where counting stopped: 12 reports 11 attempts counted.
        status = QStringLiteral("기록 파일의 %1번째 줄은 문제나 답이 %2개가 넘어 그 줄부터는 세지 "
                                "않았습니다. 그 앞의 %3번까지 센 통계입니다.")
                     .arg(CountText(report_.DamagedLine), CountText(StatsMostNotes),
                          CountText(report_.DamagedLine - 1));
    } else if (report_.All.Attempts == 0) {
        status = QStringLiteral("아직 기록이 없습니다. 문제를 풀고 나면 여기에 통계가 나옵니다.");
    }
    Status->setText(status);
    // A hidden label takes no room in the layout.
    Status->setVisible(!status.isEmpty());

    Attempts->setText(QStringLiteral("시도 %1번").arg(CountText(f.Attempts)));
    Successes->setText(QStringLiteral("성공 %1번").arg(CountText(f.Successes)));
    SuccessRate->setText(QStringLiteral("성공률 %1").arg(RateText(f.Successes, f.Attempts)));
    Questions->setText(QStringLiteral("들려준 음 %1개").arg(CountText(f.Questions)));
    RightAnswers->setText(QStringLiteral("제자리에서 맞힌 음 %1개 (%2)")
                              .arg(CountText(f.Right), RateText(f.Right, f.Questions)));

    // Both models get the address of a member of report_, not of a copy. ShowStats overwrites that
    // member in place, so each new reading must be followed by Fill.
    notesModel_->SetFigures(&f);
    gridModel_->SetFigures(&f);
    Chart->SetBlocks(f.Blocks);
    // The title names the size of the first block: one of 10 attempts gives "10번씩". With no blocks
    // it falls back to RecentBlockSize or 1, so blocks[0] is never read from an empty list.
    const int64_t size = f.Blocks.empty() ? (recent ? RecentBlockSize : 1) : f.Blocks[0].Attempts;
    ChartTitle->setText(
        (recent ? QStringLiteral("최근 100번의 성공률") : QStringLiteral("성공률 추이")) +
        QStringLiteral(" (%1번씩 묶음)").arg(CountText(size)));
}

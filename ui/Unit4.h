#pragma once
// The statistics window: from the records file, how often each note was
// heard right, what it was taken for (a grid of the notes asked against the
// keys pressed), and how the success rate went, for the whole history or
// its last 100 attempts. It only reads the file.
#include "Stats.h"
#include "StatsChart.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;
class TGridModel;
class TNotesModel;

class TStats : public QWidget {
    Q_OBJECT
public:
    explicit TStats(QWidget* parent = nullptr);
    ~TStats() override;

    QRadioButton* AllButton;     // "전체 기록"
    QRadioButton* RecentButton;  // "최근 100번"
    QLabel* Status;              // nothing yet, or where reading stopped
    QLabel* Attempts;
    QLabel* Successes;
    QLabel* SuccessRate;
    QLabel* Questions;
    QLabel* RightAnswers;
    QTabWidget* Pages;
    QTableView* Notes;  // one row per note ever asked
    QLabel* GridNote;
    QTableView* Grid;  // asked x answered
    QLabel* ChartTitle;
    TStatsChart* Chart;
    QPushButton* Button1;  // "닫기"

    // Reads the records file again and shows the window (or brings it to
    // the front). When the file is there but cannot be read the error
    // leaves here, and the window stays as it was.
    void ShowStats();
    // Whole history (false) or the last 100 attempts (true).
    void SetRecent(bool recent);

    const TStatsReport& Report() const { return report_; }

    void Button1Click();

private:
    void Fill();

    TStatsReport report_;
    TNotesModel* notesModel_;
    TGridModel* gridModel_;
};

extern TStats* Stats;

// The statistics window, made when it is first asked for: the program
// starts without it.
TStats* StatsWindow();

#pragma once
// What the window benchmarks measure: a window shown and painted, and the
// records window opened on the history in the current directory.
#include <memory>

class QWidget;
class TDatabase;

// Lets the window system show and paint what was asked of the window.
void Settle(QWidget* w);

// Milliseconds of ShowRecords on a new records window until it is shown
// and painted, median of `runs` runs (making the window is not timed). The
// window of the last run is left in `db`.
double TimeNewRecordsWindow(int runs, std::unique_ptr<TDatabase>& db);

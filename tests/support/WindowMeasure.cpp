/*
 * Times the opening of the records window with TimeMs; the clock covers ShowRecords and the
 * painting that Settle forces.
 */
#include "WindowMeasure.h"

#include "Measure.h"
#include "Unit2.h"

#include <QApplication>

void Settle(QWidget* w)
{
    QApplication::processEvents();
    w->repaint();
    QApplication::processEvents();
}

double TimeNewRecordsWindow(int runs, std::unique_ptr<TDatabase>& db)
{
    return TimeMs(
        runs,
        [&] {
            // Assignment alone would build the new window before destroying the old.
            db.reset();  // one window at a time
            db = std::make_unique<TDatabase>();
        },
        [&] {
            db->ShowRecords();
            Settle(db.get());
        });
}

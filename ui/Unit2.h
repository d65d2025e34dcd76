#pragma once
// The records window: the records file in readable form, one attempt a line,
// in a view that takes no keyboard input.
#include "Memo.h"

#include <QWidget>

class QKeyEvent;
class QPushButton;

class TDatabase : public QWidget {
    Q_OBJECT
public:
    explicit TDatabase(QWidget* parent = nullptr);
    ~TDatabase() override;

    TMemo* Memo1;
    QPushButton* Button1;

    // Rebuilds the text from the records file, one record on each line of
    // the view, and shows the window (or brings it to the front). When the
    // records file cannot be read, or the view cannot take its text (a line
    // too wide to scroll to its end, or too much for memory: "Text exceeds
    // memo capacity"), the error leaves here, the text and the window stay
    // as they were.
    void ShowRecords();

    // Handlers. The key handlers of the view clear the key they are given,
    // so nothing typed ever reaches it.
    void Memo1KeyDown(int& Key, Qt::KeyboardModifiers Shift);
    void Memo1KeyPress(QChar& Key);
    void Memo1KeyUp(int& Key, Qt::KeyboardModifiers Shift);
    void Button1Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    bool Memo1Key(QKeyEvent* e);
};

extern TDatabase* Database;

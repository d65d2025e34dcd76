#pragma once
// The records window: the records file in readable form, one attempt a line.
#include <QWidget>

class QPlainTextEdit;
class QPushButton;

class TDatabase : public QWidget {
    Q_OBJECT
public:
    explicit TDatabase(QWidget* parent = nullptr);
    ~TDatabase() override;

    QPlainTextEdit* Memo1;
    QPushButton* Button1;

    // Rebuilds the text from the records file and shows the window (or
    // brings it to the front). Errors of the records reader leave it
    // unshown and go to the caller.
    void ShowRecords();

    void Button1Click();

protected:
    void resizeEvent(QResizeEvent* e) override;
};

extern TDatabase* Database;

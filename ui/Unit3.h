#pragma once
// The About window: the program's logo.
#include <QWidget>

class QGroupBox;
class QLabel;

class TMaker : public QWidget {
    Q_OBJECT
public:
    explicit TMaker(QWidget* parent = nullptr);
    ~TMaker() override;

    QGroupBox* GroupBox1;
    QLabel* Image1;
};

extern TMaker* Maker;

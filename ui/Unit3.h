#pragma once
// The About window: the program's logo in a white group box; a click on
// either shows the maker's note.
#include <QString>
#include <QWidget>

class QGroupBox;
class QLabel;

// Who made the program, as the About window names them.
inline constexpr const char* MakerHandle = "TonvellDev";
inline constexpr const char* MakerPhone = "010-0000-0000";
inline constexpr const char* MakerName = "홍길동";

// The maker's note: four lines joined by CR LF.
QString MakerNote();

class TMaker : public QWidget {
    Q_OBJECT
public:
    explicit TMaker(QWidget* parent = nullptr);
    ~TMaker() override;

    QGroupBox* GroupBox1;
    QLabel* Image1;

    // Handler of a click on the group box or on the logo.
    void GroupBox1Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

extern TMaker* Maker;

#pragma once
// The text caret stops blinking a few seconds after the last key press or
// click, as on Windows and GNOME, and blinks again at the next one. A caret
// that blinks on forever redraws its field twice a second and keeps the
// program and the display server awake while the player is away.
#include <QBasicTimer>
#include <QObject>

class TCaretRest : public QObject {
public:
    // How long the caret blinks after the last input.
    static constexpr int BlinkForMs = 5000;

    // Watches the application's input from now on; blinkForMs is for tests.
    explicit TCaretRest(QObject* parent = nullptr, int blinkForMs = BlinkForMs);
    ~TCaretRest() override;

    bool Resting() const { return resting_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void Wake();

    QBasicTimer rest_;
    const int blinkForMs_;
    int flashTime_;  // the desktop's own blink period
    bool resting_ = false;
};

#pragma once
// The picture control of the windows.
#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>

class QWindow;

// A picture control: shows its picture unscaled from the top-left corner,
// clipped to the control. Mouse events follow the Windows rule: a left press
// on the picture captures the pointer until the left button is released, so
// moves and releases meanwhile arrive wherever they happen; other buttons do
// not capture, so their events count only over the picture, wherever the
// press began (Qt would leave them with the control that was pressed).
// A picture that is given the focus (by Tab only: a click leaves the focus
// where it was) shows a focus frame around its visible part and hands its
// key presses to OnKeyDown.
class TImage : public QWidget {
    Q_OBJECT
public:
    explicit TImage(QWidget* parent);

    QImage Picture;  // at the screen's pixel ratio; sizes are logical pixels
    static constexpr int FocusFrameWidth = 2;

    std::function<void(int32_t x, int32_t y)> OnMouseMove;
    std::function<void(Qt::MouseButton button, int32_t x, int32_t y)> OnMouseUp;
    // A key pressed while the picture has the focus; true when it was used.
    std::function<bool(const QKeyEvent& e)> OnKeyDown;
    // Whether a key presses something on the picture, so that holding it
    // down presses once (its auto-repeats are dropped, see TInputHold).
    std::function<bool(const QKeyEvent& e)> PressesOnce;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void DeliverMove(QPoint pos);
    void DeliverRelease(Qt::MouseButton button, QPoint pos);

    bool captured_ = false;   // a left press on the picture holds the pointer
    bool otherGrab_ = false;  // a right or middle press began on another control
    QWindow* watched_ = nullptr;
};

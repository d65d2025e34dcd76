#pragma once
// The pointing hand on the keyboard picture: drawn where the pointer or the
// picture's keys put it, and what the picture tells of it and of its keys.
#include "AnswerKeys.h"

#include <QString>

#include <cstdint>
#include <optional>

class QKeyEvent;
class TImage;

// The left edge of the hand currently drawn on the keyboard; 0 while none is.
extern int32_t MarkerX;

class TKeyboardHand {
public:
    // `keyboard` shows the picture of `clean` (the keyboard with no hand)
    // with the picture of `hand` drawn over one key.
    TKeyboardHand(TImage* keyboard, const TImage* clean, const TImage* hand);

    // Draws the hand over the key under x, unless it is there already
    // (MarkerX tells where it is).
    void MoveTo(int32_t x);
    // The key the hand is on (perhaps out of sight), if any.
    std::optional<int32_t> Marked() const;
    // The hand on key `key`, as a pointer move onto it draws it.
    void Mark(int32_t key);

    // A key press that the focused picture takes (`what` is not None), on
    // the keys that the range shows: Left and Right move the hand a key;
    // the others give the piano key to answer (a piano key is marked first).
    std::optional<int32_t> Press(TPictureKey what, const QKeyEvent& key, bool oneOctave);

private:
    TImage* keyboard_;
    const TImage* clean_;
    const TImage* hand_;
};

// The keyboard picture's name for assistive technology: the key under the
// hand, then what the control is.
QString KeyboardName(std::optional<int32_t> marked);
// The computer keys that play the picture, as its tooltip lists them, and
// as its description for assistive technology tells them.
QString KeyboardKeysTip();
QString KeyboardDescription();

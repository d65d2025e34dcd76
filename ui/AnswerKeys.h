#pragma once
// The computer keys that play the keyboard picture: one physical key for
// each piano key, the same whatever the keyboard layout or input mode.
#include <QString>

#include <cstdint>
#include <optional>

class QKeyEvent;

// The piano key that a computer key answers: A S D F G H J K (the home row)
// for keys 0 to 7, W E R T Y U I (the row above) for keys 8 to 14, so each
// key of the upper row sits over the key of the home row an octave below
// it. The key is the physical one: its scan code where the event carries
// one (a Korean layout or Hangul input types other text on the same keys),
// else its Qt key code, as on a US layout. None with Ctrl, Alt or Meta held:
// those are shortcuts, not notes.
std::optional<int32_t> AnswerKeyOf(const QKeyEvent& e);

// The same from an event's parts: the platform's native scan code (0 for
// none) and the Qt key code.
std::optional<int32_t> AnswerKeyOf(uint32_t nativeScanCode, int qtKey);

// The letter printed on the computer key that answers piano key `key`, as
// on a US keyboard ("A" for key 0); empty for a key that has none.
QString AnswerKeyLabel(int32_t key);

// What the keyboard picture does with a key press while it has the focus.
enum class TPictureKey {
    None,    // nothing: the key goes on to the window
    Left,    // the hand one key to the left
    Right,   // the hand one key to the right
    Marked,  // answer the key under the hand (Space, Return, Enter)
    Piano,   // answer the piano key AnswerKeyOf gives
};
TPictureKey PictureKeyOf(const QKeyEvent& e);
// Whether a key press answers on the picture (Marked or Piano), so that
// holding the key down answers once.
bool PressesOnPicture(const QKeyEvent& e);

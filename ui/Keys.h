#pragma once
// The keyboard picture's geometry: where the keys are, where the hand goes,
// and how wide each range shows the picture and its group box.
#include <cstdint>
#include <optional>

// Width of a key in the keyboard picture's geometry.
inline constexpr int32_t KeyWidth = 25;
// Keys that answer: 0 to 14.
inline constexpr int32_t KeyCount = 15;
// Row at which the hand is drawn.
inline constexpr int32_t MarkerTop = 87;

// The key under x: the smallest i in 0..14 with 25i <= x <= 25i + 25. Keys
// share their edges, so x = 25 is key 0. Nothing below 0 or above 375.
std::optional<int32_t> KeyAt(int32_t x);

// Where the hand goes over a key: left + (right - left) / 2 - 3.
int32_t MarkerLeft(int32_t left, int32_t right);

// How wide a range shows the group box and the keyboard picture in it.
struct TRangeLayout {
    int32_t PitchWidth;
    int32_t KeyboardWidth;
};
inline constexpr TRangeLayout OneOctaveLayout{217, 205};
inline constexpr TRangeLayout TwoOctaveLayout{401, 389};
constexpr const TRangeLayout& RangeLayoutOf(bool oneOctave)
{
    return oneOctave ? OneOctaveLayout : TwoOctaveLayout;
}

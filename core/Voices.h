#pragma once
// The voices the quiz sounds in: the piano, whose recording is the one
// written out to "scale.mp3", and four more built-in recordings laid out as
// the piano's is (slot k from 400 + 1200k ms, one second each).
#include <cstdint>

inline constexpr int32_t PianoVoice = 0;
inline constexpr int32_t ViolinVoice = 1;
inline constexpr int32_t FluteVoice = 2;
inline constexpr int32_t SingingVoice = 3;  // a choir's "아"
inline constexpr int32_t SineVoice = 4;     // a pure tone
inline constexpr int32_t VoiceCount = 5;

// The choice "섞어서": each question in a voice of its own.
inline constexpr int32_t MixedVoices = -1;

#pragma once
// What a note is: the sixteen slots of the scale recording, where each one
// begins, how it is named, and the draw of quiz questions.
#include <array>
#include <cstdint>
#include <string>

// Number of note slots in the recording, and of entries in NoteStart.
inline constexpr int32_t NoteSlots = 16;

// Offsets in milliseconds where the note slots begin: 400 + 1200*k.
// Zero until InitNoteStart fills it at start-up.
extern std::array<int32_t, NoteSlots> NoteStart;

// Solfege names shown in the records view; index 7 is the octave's upper 도.
extern const std::array<const char*, 8> NoteName;

// True: questions come from the one-octave range (0..7); false: 0..15.
extern bool OneOctave;

// What a range asks, and whether the stop guard cuts the whole scale after
// its first octave.
struct TRange {
    int32_t DrawnNotes;  // questions are drawn from 0..DrawnNotes-1
    bool StopGuard;      // the guard's timer runs in this range
};
inline constexpr TRange OneOctaveRange{8, true};
inline constexpr TRange TwoOctaveRange{NoteSlots, false};
constexpr const TRange& RangeOf(bool oneOctave)
{
    return oneOctave ? OneOctaveRange : TwoOctaveRange;
}

// State of the question draw. It starts from the same value at every launch,
// so every launch asks the same questions in the same order.
inline constexpr uint64_t NoteGeneratorStart = 22695478u;
extern uint64_t NoteGenerator;

void InitNoteStart();

// A note index in 0..n-1; 0 (without stepping the draw) when n <= 0.
int32_t RandomNote(int32_t n);

// "2옥" for k >= 8, "1옥" otherwise.
const char* OctaveLabel(int32_t k);

// OctaveLabel(k) followed by NoteName[k mod 8]; empty for k < 0.
std::string DisplayName(int32_t k);

// Puts the range, the draw and NoteStart back to how the program starts.
void ResetNotes();

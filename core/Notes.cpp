/*
 * Holds the shared note tables, range flag and draw state, and turns a slot index into a label.
 * After ResetNotes the offsets are zero until InitNoteStart runs again.
 */
#include "Notes.h"

std::array<int32_t, NoteSlots> NoteStart{};

const std::array<const char*, 8> NoteName = {
    "도", "레", "미", "파", "솔", "라", "시", "도",
};

bool OneOctave = true;
uint64_t NoteGenerator = NoteGeneratorStart;

void InitNoteStart()
{
    for (int32_t k = 0; k < NoteSlots; ++k) NoteStart[k] = 400 + 1200 * k;
}

int32_t RandomNote(int32_t n)
{
    if (n <= 0) return 0;
    constexpr uint64_t Multiplier = 0x0000015A00004E35ull;
    NoteGenerator = NoteGenerator * Multiplier + 1;
    // The upper half of the state without its top bit; the remainder below then lies in 0..n-1.
    const uint32_t v = static_cast<uint32_t>(NoteGenerator >> 32) & 0x7FFFFFFFu;
    return static_cast<int32_t>(v % static_cast<uint32_t>(n));
}

const char* OctaveLabel(int32_t k)
{
    return k >= 8 ? "2옥" : "1옥";
}

std::string DisplayName(int32_t k)
{
    // No slot has a negative index (a hand-edited records file could hold
    // one): such a note has no name.
    if (k < 0) return std::string();
    std::string s = OctaveLabel(k);
    // Slot 9 gives 9 % 8 = 1, so the result is "2옥레".
    s += NoteName[static_cast<size_t>(k % 8)];
    return s;
}

void ResetNotes()
{
    OneOctave = true;
    NoteGenerator = NoteGeneratorStart;
    NoteStart.fill(0);
}

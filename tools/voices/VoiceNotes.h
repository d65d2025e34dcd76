// The notes the voices are built from: which General MIDI programs play
// them, and how they are stored (render_notes writes them, make_voice reads
// them).
#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace voices {

inline constexpr int NoteRate = 44100;
inline constexpr int NoteFrames = NoteRate * 8 / 10;  // 0.8 s
inline constexpr int NoteVelocity = 100;

// C major from C4 to C6.
inline constexpr std::array<int, 15> Keys = {60, 62, 64, 65, 67, 69, 71, 72,
                                             74, 76, 77, 79, 81, 83, 84};
inline constexpr std::array<const char*, 15> KeyNames = {
    "C4", "D4", "E4", "F4", "G4", "A4", "B4", "C5", "D5", "E5", "F5", "G5", "A5", "B5", "C6"};

struct TSampledVoice {
    const char* name;  // as on the command line and in the file names
    int program;       // General MIDI program, counted from 0, bank 0
};
inline constexpr std::array<TSampledVoice, 3> SampledVoices = {{
    {"violin", 40},  // Violin
    {"flute", 73},   // Flute
    {"voice", 52},   // Choir Aahs
}};

inline std::string NoteFileName(const TSampledVoice& voice, std::size_t k)
{
    return std::string(voice.name) + "-" + KeyNames[k];
}

}  // namespace voices

#pragma once
// Second, independent readings of the records file rules, written from the
// rules themselves and sharing no code with core/. The fuzz targets compare
// the program against them on arbitrary bytes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ref {

// The integer text rule: leading spaces, then [+|-]decimal or
// ($|x|X|0x|0X)hex, nothing after. Range checks are done by comparing the
// canonical digit strings with the limits, not by arithmetic.
std::optional<int32_t> ParseInt(std::string_view text);

// The message of the conversion error for `text`.
std::string ConvertMessage(std::string_view text);

// "1옥도" ... for a note number >= 0.
std::string NoteWord(int32_t note);

// The display text of a stored line, or nothing when the line is damaged
// (a negative note number counts as damaged).
std::optional<std::string> FormatRecord(std::string_view line);

// How the statistics read one stored line: its numbers, or where they stop
// it: a line that does not read (damaged), or one whose 101st question or
// answer is met before anything in it fails to read (too many).
struct Attempt {
    enum class Kind {
        Good,
        Damaged,
        TooMany
    };
    Kind kind = Kind::Good;
    std::vector<int32_t> questions;
    std::vector<int32_t> answers;
    int32_t verdict = 0;
};
Attempt ReadAttempt(std::string_view line);

// The lines of a records file: a line ends at CR LF, CR or LF; a final line
// end adds no empty line.
std::vector<std::string_view> SplitLines(std::string_view data);

// The note numbers 0..maxNote that one display word names. The name table
// repeats 도 at 0 and 7, so a word can name two notes; empty when the word
// names none.
std::vector<int32_t> NotesOfWord(std::string_view word, int32_t maxNote);

}  // namespace ref

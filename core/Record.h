#pragma once
// One judged attempt as a value, and its two texts: the stored line of the
// records file ("5 4 2 = 5 4 2 : 1" and CR LF) and the readable line of the
// records view ("1옥라 1옥솔 1옥미 = 1옥라 1옥솔 1옥미 : 성공" and LF).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TQuizState;

struct TRecord {
    std::vector<int32_t> Questions;  // note indices, in the order asked
    std::vector<int32_t> Answers;    // key indices, in the order clicked
    int32_t Verdict = 0;             // non-zero for a success
};

// The current attempt of a quiz state, judged `success`.
TRecord RecordOf(const TQuizState& state, bool success);

// Reads one stored line (without its line end). Throws EConvertError where
// the line does not parse: a token that is not an integer (the empty token
// included), a note number below 0, or anything after the verdict number.
TRecord ParseRecord(std::string_view line);
// The same into `record`, reusing its storage (for reading many lines).
void ParseRecord(std::string_view line, TRecord& record);

// The stored line of a record, ending in CR LF.
std::string StoredLine(const TRecord& record);

// The readable line of a record, ending in one line feed.
std::string DisplayLine(const TRecord& record);
// The same appended to `out`.
void AppendDisplayLine(const TRecord& record, std::string& out);

// The readable line of one stored line: DisplayLine(ParseRecord(line)).
std::string FormatRecord(std::string_view line);

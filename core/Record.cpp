#include "Record.h"

#include "Errors.h"
#include "Notes.h"
#include "ParseInt.h"
#include "QuizState.h"

#include <array>
#include <cstdio>

namespace {

void AppendNumber(std::string& out, int32_t value)
{
    char buf[16];
    const int n = std::snprintf(buf, sizeof buf, "%d ", value);
    out.append(buf, static_cast<size_t>(n));
}

// Takes the next token off the front of `rest`: everything before the first
// space, removing that space too. Without a space the token is empty and
// nothing is removed, which can only end in a conversion error.
std::string_view NextToken(std::string_view& rest)
{
    const size_t space = rest.find(' ');
    if (space == std::string_view::npos) return {};
    std::string_view token = rest.substr(0, space);
    rest.remove_prefix(space + 1);
    return token;
}

// A token of one or two decimal digits, the notes the program writes, read
// at once; anything else as ParseInt reads it.
int32_t ParseNote(std::string_view token)
{
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (token.size() == 1 && digit(token[0])) return token[0] - '0';
    if (token.size() == 2 && digit(token[0]) && digit(token[1]))
        return (token[0] - '0') * 10 + (token[1] - '0');
    return ParseInt(token);
}

// Reads the note numbers up to the token made of the one character `end`.
void ParseNotes(std::string_view& rest, char end, std::vector<int32_t>& out)
{
    for (;;) {
        const std::string_view token = NextToken(rest);
        if (token.size() == 1 && token[0] == end) return;
        const int32_t note = ParseNote(token);
        if (note < 0) {
            throw EConvertError("'" + std::string(token) + "' is not a note");
        }
        out.push_back(note);
    }
}

// "1옥도 " ... "2옥도 ": the display name and its space for every octave
// label and note name, made once.
const std::array<std::string, 16>& NoteWords()
{
    static const std::array<std::string, 16> words = [] {
        std::array<std::string, 16> w;
        for (int32_t k = 0; k < 16; ++k) w[static_cast<size_t>(k)] = DisplayName(k) + ' ';
        return w;
    }();
    return words;
}

void AppendNoteWords(const std::vector<int32_t>& notes, std::string& out)
{
    for (const int32_t note : notes) out += NoteWords()[(note >= 8 ? 8 : 0) + note % 8];
}

}  // namespace

TRecord RecordOf(const TQuizState& state, bool success)
{
    TRecord record;
    record.Questions.assign(state.QuizNotes, state.QuizNotes + state.QuizCount);
    record.Answers.assign(state.Answers, state.Answers + state.AnswerCount);
    record.Verdict = success ? 1 : 0;
    return record;
}

void ParseRecord(std::string_view line, TRecord& record)
{
    record.Questions.clear();
    record.Answers.clear();
    std::string_view rest = line;
    ParseNotes(rest, '=', record.Questions);
    ParseNotes(rest, ':', record.Answers);
    record.Verdict = ParseInt(rest);
}

TRecord ParseRecord(std::string_view line)
{
    TRecord record;
    ParseRecord(line, record);
    return record;
}

std::string StoredLine(const TRecord& record)
{
    std::string line;
    for (const int32_t note : record.Questions) AppendNumber(line, note);
    line += "= ";
    for (const int32_t key : record.Answers) AppendNumber(line, key);
    line += ": ";
    line += std::to_string(record.Verdict);
    line += "\r\n";
    return line;
}

void AppendDisplayLine(const TRecord& record, std::string& out)
{
    AppendNoteWords(record.Questions, out);
    out += "= ";
    AppendNoteWords(record.Answers, out);
    out += ": ";
    out += record.Verdict != 0 ? "성공\n" : "실패\n";
}

std::string DisplayLine(const TRecord& record)
{
    std::string out;
    out.reserve((record.Questions.size() + record.Answers.size()) * 11 + 16);
    AppendDisplayLine(record, out);
    return out;
}

std::string FormatRecord(std::string_view line)
{
    return DisplayLine(ParseRecord(line));
}

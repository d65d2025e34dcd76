#include "Records.h"

#include "Errors.h"
#include "FileAppend.h"
#include "Notes.h"
#include "ParseInt.h"
#include "Quiz.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>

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

// Appends the display names of the tokens up to `end`, each followed by a space.
void FormatNotes(std::string_view& rest, std::string_view end, std::string& out)
{
    for (;;) {
        const std::string_view token = NextToken(rest);
        if (token == end) return;
        const int32_t note = ParseInt(token);
        if (note < 0) {
            throw EConvertError("'" + std::string(token) + "' is not a note");
        }
        out += NoteWords()[(note >= 8 ? 8 : 0) + note % 8];
    }
}

// What each byte can be in a stored line: a byte no good line can hold
// (none of digits, hexadecimal letters, "x", "X", "$", "+", "-", space, "="
// and ":") makes its line damaged whatever follows, so reading stops there;
// a NUL, above all, is never part of a good line.
enum ByteKind : unsigned char { Good, LineEnd, Damage };

const std::array<ByteKind, 256>& ByteKinds()
{
    static const std::array<ByteKind, 256> kinds = [] {
        std::array<ByteKind, 256> k;
        k.fill(Damage);
        for (const char c : std::string_view("0123456789abcdefABCDEFxX$+-=: ")) k[static_cast<unsigned char>(c)] = Good;
        k['\r'] = k['\n'] = LineEnd;
        return k;
    }();
    return kinds;
}

// The display text of `line` appended to `out`; throws EConvertError when
// the line does not parse.
void FormatRecordInto(std::string_view line, std::string& out)
{
    std::string_view rest = line;
    FormatNotes(rest, "=", out);
    out += "= ";
    FormatNotes(rest, ":", out);
    out += ": ";
    out += ParseInt(rest) != 0 ? "성공\n" : "실패\n";
}

enum class ReadOutcome { NoFile, Whole, Damaged };

// Reads the records file a piece at a time and hands the display text of
// each line, in order, to `take`; stops at the first damaged line. A line
// ends at CR LF, CR or LF, and a final line end adds no empty line.
template <class Take>
ReadOutcome ReadRecords(Take take)
{
    TReadFile file(RecordsFileName);
    if (file.state() == TReadFile::State::Missing) return ReadOutcome::NoFile;
    if (file.state() != TReadFile::State::Open) throw EFOpenError(RecordsFileName);

    const std::array<ByteKind, 256>& kinds = ByteKinds();
    std::vector<char> buffer(size_t(1) << 16);
    std::string line;     // the line read so far
    std::string display;  // its display text
    bool afterCr = false;
    bool started = false;  // something of the current line has been read
    const auto finishLine = [&]() -> bool {
        display.clear();
        display.reserve(line.size() * 4 + 16);
        try {
            FormatRecordInto(line, display);
        } catch (const EConvertError&) {
            return false;
        }
        take(display);
        line.clear();
        started = false;
        return true;
    };
    for (;;) {
        const long long n = file.Read(buffer.data(), buffer.size());
        if (n < 0) throw EFOpenError(RecordsFileName);
        if (n == 0) break;
        const char* p = buffer.data();
        const char* const end = p + n;
        while (p < end) {
            if (afterCr) {
                afterCr = false;
                if (*p == '\n') {
                    ++p;
                    continue;
                }
            }
            const char* q = p;
            while (q < end && kinds[static_cast<unsigned char>(*q)] == Good) ++q;
            line.append(p, q);
            if (q > p) started = true;
            if (q == end) break;
            if (kinds[static_cast<unsigned char>(*q)] == Damage) return ReadOutcome::Damaged;
            afterCr = *q == '\r';
            p = q + 1;
            if (!finishLine()) return ReadOutcome::Damaged;
        }
    }
    if (started && !finishLine()) return ReadOutcome::Damaged;
    return ReadOutcome::Whole;
}

// A damaged file is deleted (a failed delete is ignored); it is closed by now.
void Reset()
{
    std::error_code ec;
    std::filesystem::remove(RecordsFileName, ec);
}

}  // namespace

std::string RecordLine(bool success)
{
    const TQuizState& q = QuizState;
    std::string line;
    for (int32_t i = 0; i < q.QuizCount; ++i) AppendNumber(line, q.QuizNotes[i]);
    line += "= ";
    for (int32_t j = 0; j < q.AnswerCount; ++j) AppendNumber(line, q.Answers[j]);
    line += success ? ": 1\r\n" : ": 0\r\n";
    return line;
}

std::string WriteRecord(bool success)
{
    // A last line left without its line end is ended first: run together,
    // the two lines would read as damaged and the whole file be reset.
    switch (AppendWhole(RecordsFileName, RecordLine(success), "\r\n")) {
    case AppendResult::Written:
        return {};
    case AppendResult::CannotOpen:
        return std::string("Cannot open file ") + RecordsFileName;
    case AppendResult::NotWritten:
        break;
    }
    return std::string("Cannot write file ") + RecordsFileName;
}

std::string FormatRecord(std::string_view line)
{
    std::string out;
    out.reserve(line.size() * 4 + 16);
    FormatRecordInto(line, out);
    return out;
}

std::vector<std::string> BuildRecordsView()
{
    std::vector<std::string> view;
    const ReadOutcome outcome = ReadRecords([&](const std::string& text) { view.push_back(text); });
    switch (outcome) {
    case ReadOutcome::NoFile:
        return {NoRecordsLine};
    case ReadOutcome::Damaged:
        view = {};
        Reset();
        return {TamperedLine1, TamperedLine2};
    case ReadOutcome::Whole:
        break;
    }
    return view;
}

TTextLines BuildRecordsText()
{
    TTextLines view;
    const ReadOutcome outcome = ReadRecords([&](const std::string& text) {
        view.push_back(std::string_view(text).substr(0, text.size() - 1));
    });
    if (outcome == ReadOutcome::Whole) return view;
    view.clear();
    if (outcome == ReadOutcome::Damaged) {
        Reset();
        view.push_back(TamperedLine1);
        view.push_back(TamperedLine2);
    } else {
        view.push_back(NoRecordsLine);
    }
    return view;
}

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

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The whole records file; throws EFOpenError when it cannot be read.
std::string ReadRecordsFile()
{
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(RecordsFileName, "rb"));
    if (!f) throw EFOpenError(RecordsFileName);
    std::string data;
    std::error_code ec;
    const auto size = std::filesystem::file_size(RecordsFileName, ec);
    if (!ec) data.reserve(static_cast<size_t>(size));
    char buf[1 << 16];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) data.append(buf, n);
    if (std::ferror(f.get())) throw EFOpenError(RecordsFileName);
    return data;
}

// True when the file has something in it and its last byte ends no line,
// as when an editor saved it without a final line end.
bool EndsInsideALine(const char* name)
{
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(name, "rb"));
    if (!f || std::fseek(f.get(), -1, SEEK_END) != 0) return false;
    const int last = std::fgetc(f.get());
    return last != EOF && last != '\r' && last != '\n';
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
    std::string line = RecordLine(success);
    // A last line left without its line end is ended first: run together,
    // the two lines would read as damaged and the whole file be reset.
    if (EndsInsideALine(RecordsFileName)) line.insert(0, "\r\n");
    switch (AppendWhole(RecordsFileName, line)) {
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
    std::string_view rest = line;
    std::string out;
    out.reserve(line.size() * 4 + 16);
    FormatNotes(rest, "=", out);
    out += "= ";
    FormatNotes(rest, ":", out);
    out += ": ";
    out += ParseInt(rest) != 0 ? "성공\n" : "실패\n";
    return out;
}

std::vector<std::string> BuildRecordsView()
{
    std::error_code ec;
    if (!std::filesystem::exists(RecordsFileName, ec)) return {NoRecordsLine};

    const std::string data = ReadRecordsFile();
    std::vector<std::string> view;
    view.reserve(static_cast<size_t>(std::count(data.begin(), data.end(), '\n')) + 1);
    size_t pos = 0;
    try {
        while (pos < data.size()) {
            size_t end = data.find_first_of("\r\n", pos);
            if (end == std::string::npos) end = data.size();
            view.push_back(FormatRecord(std::string_view(data).substr(pos, end - pos)));
            pos = end;
            if (pos < data.size()) {
                pos += (data[pos] == '\r' && pos + 1 < data.size() && data[pos + 1] == '\n') ? 2 : 1;
            }
        }
    } catch (const std::exception&) {
        std::filesystem::remove(RecordsFileName, ec);
        return {TamperedLine1, TamperedLine2};
    }
    return view;
}

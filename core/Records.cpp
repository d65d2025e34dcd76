#include "Records.h"

#include "Errors.h"
#include "FileAppend.h"
#include "QuizState.h"
#include "Record.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace {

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
    return StoredLine(RecordOf(QuizState, success));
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

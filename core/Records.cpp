#include "Records.h"

#include "Errors.h"
#include "PlatformFiles.h"
#include "QuizState.h"
#include "Record.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace {

// What each byte can be in a stored line: a byte no good line can hold
// (none of digits, hexadecimal letters, "x", "X", "$", "+", "-", space, "="
// and ":") makes its line damaged whatever follows, so reading stops there;
// a NUL, above all, is never part of a good line.
enum ByteKind : unsigned char {
    Good,
    LineEnd,
    Damage
};

const std::array<ByteKind, 256>& ByteKinds()
{
    static const std::array<ByteKind, 256> kinds = [] {
        std::array<ByteKind, 256> k;
        k.fill(Damage);
        for (const char c : std::string_view("0123456789abcdefABCDEFxX$+-=: "))
            k[static_cast<unsigned char>(c)] = Good;
        k['\r'] = k['\n'] = LineEnd;
        return k;
    }();
    return kinds;
}

using ReadOutcome = RecordsEnd;

// Reads the records file a piece at a time and hands each line's record, in
// order, to `take`; stops at the first damaged line. A line ends at CR LF,
// CR or LF, and a final line end adds no empty line.
template <class Take>
ReadOutcome ReadRecordValues(Take take)
{
    TReadFile file(RecordsFileName);
    if (file.state() == TReadFile::State::Missing) return ReadOutcome::NoFile;
    if (file.state() != TReadFile::State::Open) throw EFOpenError(RecordsFileName);

    const std::array<ByteKind, 256>& kinds = ByteKinds();
    std::vector<char> buffer(size_t(1) << 16);
    std::string line;  // the line read so far
    TRecord record;    // its value, its storage reused from line to line
    bool afterCr = false;
    bool started = false;  // something of the current line has been read
    const auto finishLine = [&]() -> bool {
        try {
            ParseRecord(line, record);
        } catch (const EConvertError&) {
            return false;
        }
        take(static_cast<const TRecord&>(record));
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

// The same with the display text of each line.
template <class Take>
ReadOutcome ReadRecords(Take take)
{
    std::string display;
    return ReadRecordValues([&](const TRecord& record) {
        display.clear();
        AppendDisplayLine(record, display);
        take(display);
    });
}

// A damaged file leaves the records file's name, so the next attempt starts
// a new one; it is closed by now. Its bytes are kept beside it under the
// first free name of DamagedRecordsName(1), (2), ...: no copy kept earlier
// is ever replaced. Only when it cannot be moved is it deleted (a failed
// delete is ignored).
void Reset()
{
    for (int n = 1; n <= MostDamagedRecords; ++n) {
        const MoveResult moved = MoveNoReplace(RecordsFileName, DamagedRecordsName(n).c_str());
        if (moved == MoveResult::Moved) return;
        if (moved == MoveResult::Failed) break;
    }
    std::error_code ec;
    std::filesystem::remove(RecordsFileName, ec);
}

}  // namespace

std::string DamagedRecordsName(int n)
{
    std::string name = std::string(RecordsFileName) + ".damaged";
    if (n > 1) name += '-' + std::to_string(n);
    return name;
}

std::string RecordLine(bool success)
{
    return StoredLine(RecordOf(QuizState, success));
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

RecordsEnd ForEachRecord(const std::function<void(const TRecord&)>& take)
{
    return ReadRecordValues(take);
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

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
#include <vector>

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
using Step = TRecordsSink::Step;

// The records file's lines into `sink`, piece by piece. Reading stops where
// the sink says or at a byte no good line holds.
RecordsEnd ReadLines(TReadFile& file, TRecordsSink& sink)
{
    const std::array<ByteKind, 256>& kinds = ByteKinds();
    std::vector<char> buffer(size_t(1) << 16);
    bool afterCr = false;
    bool started = false;  // something of the current line has been read
    // Held only to read again the end of an unfinished last line.
    struct WritersLock {
        TReadFile& file;
        bool held = false;
        ~WritersLock()
        {
            if (held) file.UnlockWriters();
        }
    } lock{file};
    const auto ended = [](Step step) {
        return step == Step::Damaged ? RecordsEnd::Damaged : RecordsEnd::Stopped;
    };
    for (;;) {
        const long long n = file.Read(buffer.data(), buffer.size());
        if (n < 0) throw EFOpenError(RecordsFileName);
        if (n == 0) {
            // A last line without its line end that would not read may be
            // another copy's line being appended: its turn at the file is
            // waited out, then the rest of it read.
            if (!started || lock.held || sink.WouldEnd()) break;
            lock.held = file.LockWriters();
            if (!lock.held) break;
            continue;
        }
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
            if (q > p) {
                started = true;
                const Step step = sink.Bytes(std::string_view(p, static_cast<size_t>(q - p)));
                if (step != Step::Go) return ended(step);
            }
            if (q == end) break;
            if (kinds[static_cast<unsigned char>(*q)] == Damage) return RecordsEnd::Damaged;
            afterCr = *q == '\r';
            p = q + 1;
            if (!started) return RecordsEnd::Damaged;  // an empty line
            started = false;
            const Step step = sink.EndLine();
            if (step != Step::Go) return ended(step);
        }
    }
    if (started) {
        const Step step = sink.EndLine();
        if (step != Step::Go) return ended(step);
    }
    return RecordsEnd::Whole;
}

// Gathers each line whole and hands its record to `take`.
template <class Take>
class TRecordSink : public TRecordsSink {
public:
    explicit TRecordSink(Take take) : take_(std::move(take)) {}
    Step Bytes(std::string_view bytes) override
    {
        line_.append(bytes);
        return Step::Go;
    }
    Step EndLine() override
    {
        try {
            ParseRecord(line_, record_);
        } catch (const EConvertError&) {
            return Step::Damaged;
        }
        take_(static_cast<const TRecord&>(record_));
        line_.clear();
        return Step::Go;
    }
    bool WouldEnd() const override
    {
        try {
            (void)ParseRecord(line_);
        } catch (const EConvertError&) {
            return false;
        }
        return true;
    }

private:
    Take take_;
    std::string line_;  // the line read so far
    TRecord record_;    // its value, its storage reused from line to line
};

// The damaged history found in this run that could be neither moved aside
// nor deleted, while it stays under the records file's name.
TFileId Stuck;

// Opens the records file and reads it into `sink`; `then` is given the
// file, still open, and how the reading ended.
template <class Then>
RecordsEnd ReadFile(TRecordsSink& sink, Then then)
{
    TReadFile file(RecordsFileName);
    if (file.state() == TReadFile::State::Missing) return ReadOutcome::NoFile;
    if (file.state() != TReadFile::State::Open) throw EFOpenError(RecordsFileName);
    const RecordsEnd end = ReadLines(file, sink);
    then(file, end);
    return end;
}

// Reads the records file and hands each line's record, in order, to `take`;
// stops at the first damaged line. `then` as for ReadFile.
template <class Take, class Then>
ReadOutcome ReadRecordValues(Take take, Then then)
{
    TRecordSink<Take> sink(std::move(take));
    return ReadFile(sink, then);
}

// The same with the display text of each line.
template <class Take, class Then>
ReadOutcome ReadRecords(Take take, Then then)
{
    std::string display;
    return ReadRecordValues(
        [&](const TRecord& record) {
            display.clear();
            AppendDisplayLine(record, display);
            take(display);
        },
        then);
}

// A damaged file leaves the records file's name, so the next attempt starts
// a new one. Its bytes are kept beside it under the first free name of
// DamagedRecordsName(1), (2), ...: no copy kept earlier is ever replaced.
// Only when it cannot be moved is it deleted. Only the file that was read
// and found damaged (still open here) is moved, checked under the writers'
// lock: when another copy has moved it aside already and a new history
// stands under the name, that one stays. True when the damaged file no
// longer has the name, false when it could be neither moved nor deleted.
bool Reset(TReadFile& file)
{
    const bool locked = file.LockWriters();
    const TFileId read = file.Id();
    bool gone = true;
    if (!read.known || FileIdOf(RecordsFileName) == read) {
        bool moved = false;
        for (int n = 1; n <= MostDamagedRecords && !moved; ++n) {
            const MoveResult result = MoveNoReplace(RecordsFileName, DamagedRecordsName(n).c_str());
            if (result == MoveResult::Failed) break;
            moved = result == MoveResult::Moved;
        }
        if (!moved) {
            // (Deleted while open here, a file on Windows keeps its name
            // until it is closed.)
            std::error_code ec;
            const bool removed = std::filesystem::remove(RecordsFileName, ec);
            gone = removed || !read.known || !(FileIdOf(RecordsFileName) == read);
        }
    }
    if (locked) file.UnlockWriters();
    Stuck = gone ? TFileId{} : read;
    return gone;
}

// What a reading that found the file damaged does with it; the lines the
// view then shows.
template <class Push>
void AfterReading(TReadFile& file, RecordsEnd end, Push push)
{
    if (end != RecordsEnd::Damaged) {
        if (file.Id() == Stuck) Stuck = {};
        return;
    }
    const bool gone = Reset(file);
    push(TamperedLine1);
    push(TamperedLine2);
    if (!gone) push(TamperedLine3);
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
    const std::string notWritten = std::string("Cannot write file ") + RecordsFileName;
    // A damaged history that could not be set aside is never read past its
    // damage: a line added behind it would be lost.
    if (Stuck.known && FileIdOf(RecordsFileName) == Stuck) {
        TRecordSink sink([](const TRecord&) {});
        bool damaged = true;
        try {
            ReadFile(sink, [&](TReadFile& file, RecordsEnd end) {
                damaged = end == RecordsEnd::Damaged && file.Id() == Stuck;
            });
        } catch (const EFOpenError&) {}
        if (damaged) return notWritten;
        Stuck = {};
    }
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
    return notWritten;
}

TRecordsRead ReadRecordsFile(TRecordsSink& sink)
{
    TRecordsRead read;
    read.End = ReadFile(sink, [&](TReadFile& file, RecordsEnd end) {
        read.Stuck = end == RecordsEnd::Damaged && Stuck.known && file.Id() == Stuck;
    });
    return read;
}

RecordsEnd ForEachRecord(const std::function<void(const TRecord&)>& take)
{
    return ReadRecordValues(take, [](TReadFile&, RecordsEnd) {});
}

TTextLines BuildRecordsView()
{
    TTextLines view;
    std::vector<std::string_view> reset;
    const ReadOutcome outcome = ReadRecords(
        [&](const std::string& text) {
            view.push_back(std::string_view(text).substr(0, text.size() - 1));
        },
        [&](TReadFile& file, RecordsEnd end) {
            AfterReading(file, end, [&](const char* line) { reset.push_back(line); });
        });
    if (outcome == ReadOutcome::Whole) return view;
    view.clear();
    if (outcome == ReadOutcome::NoFile) {
        view.push_back(NoRecordsLine);
    } else {
        for (const std::string_view line : reset) view.push_back(line);
    }
    return view;
}

#pragma once
// The records file: one line per judged attempt, appended to "Database.txt"
// in the current directory, and its readable view.
#include "Record.h"
#include "TextLines.h"

#include <functional>
#include <string>
#include <string_view>

inline constexpr const char* RecordsFileName = "Database.txt";
inline constexpr const char* NoRecordsLine = "기록된 데이터베이스가 없습니다.";
inline constexpr const char* TamperedLine1 = "데이터베이스가 사용자에 의해 강제 수정되었습니다.";
inline constexpr const char* TamperedLine2 = "데이터베이스 파일을 새로 만듭니다.";
// After the two when the damaged file could be neither moved aside nor
// deleted (a folder the player may not write): the name stays taken by it.
inline constexpr const char* TamperedLine3 =
    "손상된 데이터베이스 파일을 따로 옮겨 두지 못해 새 기록을 저장할 수 없습니다.";

// Where a records file that no longer parses is kept when it is reset:
// "Database.txt.damaged", then "Database.txt.damaged-2", "-3", ... for the
// ones after it, up to MostDamagedRecords of them.
inline constexpr int MostDamagedRecords = 999;
std::string DamagedRecordsName(int n);

// The stored line of the current attempt, "5 4 2 = 5 4 2 : 1" and CR LF.
std::string RecordLine(bool success);

// Appends the current attempt of QuizState to the records file, all of the
// line or none of it; a last line found without its line end is ended first.
// Never throws: returns the error message when the line is not in the file
// ("Cannot open file Database.txt" when the file cannot be opened for
// appending, "Cannot write file Database.txt" when the line could not be
// written whole, or when the file is a damaged history that could not be
// set aside: a line behind the damage would never be read), and an empty
// text when it is.
std::string WriteRecord(bool success);

// The lines of the records view (the records window's text), one per stored
// line: its display text without the line feed that ends it. Without a
// records file: the no-records line. The file is read line by line and
// reading stops at the first damaged line: such a file is moved aside
// (DamagedRecordsName; deleted only when it cannot be) and the view is the
// two tampered lines, and TamperedLine3 after them when it could be neither.
// Only the very file that was read is moved: one that another copy put under
// the name since (after moving the damaged one aside itself) stays. Throws
// EFOpenError when the file exists but cannot be read, or is not a regular
// file (a pipe, a device); std::bad_alloc when the view does not fit in
// memory, the file left as it is.
TTextLines BuildRecordsView();

// How a reading of the records file ended: there was none, every line was
// read, reading stopped at the first damaged line, or the reader stopped it
// (a line it will not count).
enum class RecordsEnd {
    NoFile,
    Whole,
    Damaged,
    Stopped
};

// A reader of the records file that keeps no whole line: it is given the
// bytes of each line as they stream past and the end of each line.
class TRecordsSink {
public:
    enum class Step {
        Go,
        Damaged,  // the line is damaged: reading stops
        Stop,     // reading stops here, the line not counted
    };
    virtual ~TRecordsSink() = default;
    // More of the current line: only bytes a good line may hold (digits,
    // the letters of numbers, signs, spaces, "=" and ":"), no line end.
    virtual Step Bytes(std::string_view bytes) = 0;
    // The current line ends (it had at least one byte).
    virtual Step EndLine() = 0;
    // Whether the line read so far would be a good line if it ended here.
    virtual bool WouldEnd() const = 0;
};

struct TRecordsRead {
    RecordsEnd End = RecordsEnd::NoFile;
    // Damaged, and the file is the one the records view found damaged and
    // could not set aside (TamperedLine3).
    bool Stuck = false;
};

// Reads the records file by the records view's rules (lines end at CR LF,
// CR or LF; a final line end adds no empty line; a byte no good line holds
// is damage) into `sink`, never changing the file. A last line without its
// line end that would not read may be another copy's append in progress:
// it is read again once the writers' lock is had. Throws EFOpenError as
// BuildRecordsView does.
TRecordsRead ReadRecordsFile(TRecordsSink& sink);

// Hands the record of every stored line, first to last, to `take`, keeping
// none of them, and stops at the first damaged line. Reads by the same rules
// as BuildRecordsView but never changes the file, not even a damaged one.
// Throws EFOpenError as BuildRecordsView does.
RecordsEnd ForEachRecord(const std::function<void(const TRecord&)>& take);

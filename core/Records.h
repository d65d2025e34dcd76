#pragma once
// The records file: one line per judged attempt, appended to "Database.txt"
// in the current directory, and its readable view.
#include "Record.h"
#include "TextLines.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* RecordsFileName = "Database.txt";
inline constexpr const char* NoRecordsLine = "기록된 데이터베이스가 없습니다.";
inline constexpr const char* TamperedLine1 = "데이터베이스가 사용자에 의해 강제 수정되었습니다.";
inline constexpr const char* TamperedLine2 = "데이터베이스 파일을 새로 만듭니다.";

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
// written whole), and an empty text when it is.
std::string WriteRecord(bool success);

// The lines of the records view, one per stored line. Without a records file:
// the no-records line. The file is read line by line and reading stops at
// the first damaged line: such a file is moved aside (DamagedRecordsName;
// deleted only when it cannot be) and the view is the two tampered lines. Throws EFOpenError when
// the file exists but cannot be read, or is not a regular file (a pipe, a device); std::bad_alloc
// when the view does not fit in memory, the file left as it is.
std::vector<std::string> BuildRecordsView();

// The same lines for the records window, held compactly and without the
// line feed that ends each record's display text.
TTextLines BuildRecordsText();

// How a reading of the records file ended: there was none, every line was
// read, or reading stopped at the first damaged line.
enum class RecordsEnd {
    NoFile,
    Whole,
    Damaged
};

// Hands the record of every stored line, first to last, to `take`, keeping
// none of them, and stops at the first damaged line. Reads by the same rules
// as BuildRecordsView but never changes the file, not even a damaged one.
// Throws EFOpenError as BuildRecordsView does.
RecordsEnd ForEachRecord(const std::function<void(const TRecord&)>& take);

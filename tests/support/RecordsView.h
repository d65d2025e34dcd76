#pragma once
// The records view as a list of strings, for the tests and benchmarks that
// check it line by line: each record's line as its display text, ending in
// its line feed (DisplayLine); the view's own lines (no records, the
// tampered lines) as they are. Header only: the fuzz targets use it too.
#include "Records.h"
#include "TextLines.h"

#include <string>
#include <string_view>
#include <vector>

// The lines of `view` as strings, a record's display text with its line
// feed again. No record's line reads as one of the view's own lines.
inline std::vector<std::string> RecordsViewLines(const TTextLines& view)
{
    const auto own = [](std::string_view line) {
        for (const char* text : {NoRecordsLine, TamperedLine1, TamperedLine2, TamperedLine3})
            if (line == text) return true;
        return false;
    };
    std::vector<std::string> lines;
    lines.reserve(view.size());
    for (size_t i = 0; i < view.size(); ++i) {
        std::string line(view[i]);
        if (!own(line)) line += '\n';
        lines.push_back(std::move(line));
    }
    return lines;
}

// BuildRecordsView, its file read and a damaged one reset as it does.
inline std::vector<std::string> RecordsViewLines()
{
    return RecordsViewLines(BuildRecordsView());
}

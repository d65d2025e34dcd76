#pragma once
// A records file of typical attempts for tests and benchmarks: 1 to 8 notes
// of either range, judged, the same file for the same count every time.
#include "Record.h"

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

// Appends the stored lines of `lines` typical attempts to `out`, calling
// `flush` whenever more than a MiB has gathered (and once at the end).
template <class Flush>
void MakeTypicalHistory(int64_t lines, std::string& out, Flush flush)
{
    std::mt19937 rng(12345);
    TRecord record;
    for (int64_t i = 0; i < lines; ++i) {
        record.Questions.clear();
        record.Answers.clear();
        const int n = 1 + static_cast<int>(rng() % 8);
        for (int j = 0; j < n; ++j) {
            record.Questions.push_back(static_cast<int32_t>(rng() % 16));
            record.Answers.push_back(static_cast<int32_t>(rng() % 15));
        }
        record.Verdict = static_cast<int32_t>(rng() % 2);
        out += StoredLine(record);
        if (out.size() > (1 << 20)) flush();
    }
    flush();
}

inline std::string TypicalHistory(int64_t lines)
{
    std::string data;
    MakeTypicalHistory(lines, data, [] {});
    return data;
}

// Writes the history to `path` a piece at a time, so that even millions of
// lines take little memory.
inline void WriteTypicalHistory(const char* path, int64_t lines)
{
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return;
    std::string chunk;
    MakeTypicalHistory(lines, chunk, [&] {
        std::fwrite(chunk.data(), 1, chunk.size(), f);
        chunk.clear();
    });
    std::fclose(f);
}

#pragma once
// A records file of typical attempts for tests and benchmarks: 1 to 8 notes
// of either range, judged, the same file for the same count every time.
#include "Record.h"

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

inline std::string TypicalHistory(int64_t lines)
{
    std::mt19937 rng(12345);
    std::string data;
    for (int64_t i = 0; i < lines; ++i) {
        TRecord record;
        const int n = 1 + static_cast<int>(rng() % 8);
        for (int j = 0; j < n; ++j) {
            record.Questions.push_back(static_cast<int32_t>(rng() % 16));
            record.Answers.push_back(static_cast<int32_t>(rng() % 15));
        }
        record.Verdict = static_cast<int32_t>(rng() % 2);
        data += StoredLine(record);
    }
    return data;
}

inline void WriteTypicalHistory(const char* path, int64_t lines)
{
    const std::string data = TypicalHistory(lines);
    if (std::FILE* f = std::fopen(path, "wb")) {
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    }
}

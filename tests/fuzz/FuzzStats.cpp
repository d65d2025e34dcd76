// ReadStats on a records file of arbitrary bytes against a plain count made
// from the reference reading of every line: the same attempts, successes,
// questions, right answers and grid of what was asked against what was
// answered, for the whole history and for its last 100 attempts; the same
// line where the count stopped, and why; the file never changed.
#include "FuzzCheck.h"
#include "Records.h"
#include "Reference.h"
#include "Stats.h"

#include <array>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path WorkDir;

void RemoveWorkDir()
{
    std::error_code ec;
    fs::current_path(fs::temp_directory_path(), ec);
    fs::remove_all(WorkDir, ec);
}

std::string FileContents()
{
    std::string data;
    if (std::FILE* f = std::fopen(RecordsFileName, "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
        std::fclose(f);
    }
    return data;
}

// The plain count: a 17 x 17 grid, the slots 0..15 and "other".
struct Count {
    int64_t attempts = 0, successes = 0, questions = 0, right = 0;
    std::array<std::array<int64_t, 17>, 17> grid{};
};

void Add(Count& c, const ref::Attempt& a)
{
    ++c.attempts;
    if (a.verdict != 0) ++c.successes;
    const auto slot = [](int32_t n) { return n < 16 ? n : 16; };
    for (size_t i = 0; i < a.questions.size() && i < a.answers.size(); ++i) {
        ++c.questions;
        if (a.questions[i] == a.answers[i]) ++c.right;
        ++c.grid[static_cast<size_t>(slot(a.questions[i]))]
                [static_cast<size_t>(slot(a.answers[i]))];
    }
}

void Compare(const Count& want, const TStatsFigures& got, const std::string& what)
{
    FUZZ_CHECK(got.Attempts == want.attempts, what + ": attempts");
    FUZZ_CHECK(got.Successes == want.successes, what + ": successes");
    FUZZ_CHECK(got.Questions == want.questions, what + ": questions");
    FUZZ_CHECK(got.Right == want.right, what + ": right answers");
    for (size_t q = 0; q < 17; ++q)
        for (size_t k = 0; k < 17; ++k)
            FUZZ_CHECK(got.Confusion[q][k] == want.grid[q][k],
                       what + ": cell " + std::to_string(q) + ", " + std::to_string(k));
    int64_t inBlocks = 0;
    for (const TStatsBlock& b : got.Blocks) inBlocks += b.Attempts;
    FUZZ_CHECK(inBlocks == want.attempts, what + ": attempts in the chart");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The records file lives in the current directory: work in a fresh one
    // (in memory where the system offers it), removed at the end.
    const fs::path base =
        fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::random_device rd;
    do {
        WorkDir = base / ("tonvell-fuzz-" + std::to_string(rd()));
    } while (!fs::create_directory(WorkDir));
    fs::current_path(WorkDir);
    std::atexit(RemoveWorkDir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes = AsText(data, size);
    if (std::FILE* f = std::fopen(RecordsFileName, "wb")) {
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    FUZZ_CHECK(FileContents() == bytes, "could not write the records file");

    std::vector<ref::Attempt> counted;
    RecordsEnd end = RecordsEnd::Whole;
    for (const std::string_view line : ref::SplitLines(bytes)) {
        ref::Attempt a = ref::ReadAttempt(line);
        if (a.kind != ref::Attempt::Kind::Good) {
            end = a.kind == ref::Attempt::Kind::Damaged ? RecordsEnd::Damaged : RecordsEnd::Stopped;
            break;
        }
        counted.push_back(std::move(a));
    }
    Count all, recent;
    for (size_t i = 0; i < counted.size(); ++i) {
        Add(all, counted[i]);
        if (i + 100 >= counted.size()) Add(recent, counted[i]);
    }

    TStatsReport s;
    try {
        s = ReadStats();
    } catch (const std::exception& e) {
        FUZZ_CHECK(false, std::string("ReadStats threw: ") + e.what());
    }
    const std::string what = "'" + std::string(bytes) + "'";
    FUZZ_CHECK(s.End == end, what + ": ended otherwise");
    FUZZ_CHECK(s.DamagedLine == (end == RecordsEnd::Whole ? 0 : all.attempts + 1),
               what + ": stopped at another line");
    FUZZ_CHECK(!s.Stuck, what + ": stuck");
    Compare(all, s.All, what + " (all)");
    Compare(recent, s.Recent, what + " (recent)");
    FUZZ_CHECK(FileContents() == bytes, "the records file changed");
    std::remove(RecordsFileName);
    return 0;
}

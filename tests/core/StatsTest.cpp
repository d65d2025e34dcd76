#include "Stats.h"
#include "Errors.h"
#include "Record.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// The statistics of stored lines, read as the records file reads them.
TStatsReport Count(const Lines& lines)
{
    TStatsCounter counter;
    for (const std::string& line : lines) counter.Add(ParseRecord(line));
    return counter.Result();
}

// One asked row as the window lists it.
struct Row {
    int slot;
    int64_t asked;
    int64_t right;
    int takenFor;  // -1: never answered wrongly
};

void ExpectRows(const TStatsFigures& f, const std::vector<Row>& rows)
{
    std::vector<Row> got;
    for (int slot = 0; slot < StatsSlots; ++slot)
        if (f.Asked(slot) > 0)
            got.push_back({slot, f.Asked(slot), f.RightAt[size_t(slot)], f.MostTakenFor(slot)});
    ASSERT_EQ(got.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(rows[i].slot));
        EXPECT_EQ(got[i].slot, rows[i].slot);
        EXPECT_EQ(got[i].asked, rows[i].asked);
        EXPECT_EQ(got[i].right, rows[i].right);
        EXPECT_EQ(got[i].takenFor, rows[i].takenFor);
    }
}

TEST(StatsTest, SlotLabelsKeepSlotsApart)
{
    EXPECT_EQ(StatsSlotLabel(0), "0 1옥도");
    EXPECT_EQ(StatsSlotLabel(8), "8 2옥도");
    EXPECT_EQ(StatsSlotLabel(15), "15 2옥도");
    EXPECT_EQ(StatsSlotLabel(StatsOther), "기타");
    EXPECT_EQ(StatsSlotOf(15), 15);
    EXPECT_EQ(StatsSlotOf(16), StatsOther);
    EXPECT_EQ(StatsSlotOf(-1), StatsOther);
}

// The totals and per-note rows of small histories.
TEST(StatsTest, TotalsAndRowsOfHistories)
{
    struct Case {
        const char* name;
        Lines lines;
        int64_t attempts, successes, questions, right;
        std::vector<Row> rows;
    };
    const Case cases[] = {
        {"nothing", {}, 0, 0, 0, 0, {}},
        {"a quiz right and wrong",
         {"5 4 2 = 5 4 2 : 1", "5 4 2 = 5 4 0 : 0"},
         2,
         1,
         6,
         5,
         {{2, 2, 1, 0}, {4, 2, 2, -1}, {5, 2, 2, -1}}},
        // 8 and 15 share the name 2옥도 but not a row; no key answers 15.
        {"two octaves",
         {"8 15 = 8 14 : 0", "15 8 = 14 9 : 0", "10 = 9 : 0"},
         3,
         0,
         5,
         1,
         {{8, 2, 1, 9}, {10, 1, 0, 9}, {15, 2, 0, 14}}},
        // Numbers of no slot share one row and column; $A is 10, $10 is 16;
        // 16 answered 16 is right, 23 answered 40 is not.
        {"other numbers",
         {"16 23 = 16 40 : 0", "$A = 10 : 1", "$10 = 0 : 0"},
         3,
         1,
         4,
         2,
         {{10, 1, 1, -1}, {StatsOther, 3, 1, 0}}},
        // Answers fewer or more than questions: position by position, as
        // far as both go; the verdict counts as stored.
        {"uneven lines",
         {"1 2 3 = 1 : 0", "4 = 4 5 6 : 1", "= : 7", "3 = : 0"},
         4,
         2,
         2,
         2,
         {{1, 1, 1, -1}, {4, 1, 1, -1}}},
        // Equal confusions: the lower column is named.
        {"ties", {"3 3 3 = 5 2 3 : 0"}, 1, 0, 3, 1, {{3, 3, 1, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TStatsReport s = Count(c.lines);
        EXPECT_EQ(s.All.Attempts, c.attempts);
        EXPECT_EQ(s.All.Successes, c.successes);
        EXPECT_EQ(s.All.Questions, c.questions);
        EXPECT_EQ(s.All.Right, c.right);
        ExpectRows(s.All, c.rows);
        // Under a hundred attempts the recent figures are the same.
        EXPECT_EQ(s.Recent.Attempts, c.attempts);
        EXPECT_EQ(s.Recent.Confusion, s.All.Confusion);
        EXPECT_EQ(s.Recent.RightAt, s.All.RightAt);
    }
}

TEST(StatsTest, ConfusionCells)
{
    const TStatsReport s = Count({"5 4 2 = 5 4 0 : 0", "5 4 2 = 4 4 2 : 0", "15 9 = 14 9 : 0"});
    std::array<std::array<int64_t, StatsSlots>, StatsSlots> want{};
    want[5][5] = 1;
    want[5][4] = 1;
    want[4][4] = 2;
    want[2][0] = 1;
    want[2][2] = 1;
    want[15][14] = 1;
    want[9][9] = 1;
    EXPECT_EQ(s.All.Confusion, want);
    EXPECT_EQ(s.All.TakenFor(5, 4), 1);
    EXPECT_EQ(s.All.TakenFor(5, 5), 0);
}

// The last hundred attempts: 50 wrong, then 100 right; then 30 more wrong.
TEST(StatsTest, RecentAttempts)
{
    Lines lines(50, "0 = 1 : 0");
    lines.insert(lines.end(), 100, "0 7 = 0 7 : 1");
    TStatsReport s = Count(lines);
    EXPECT_EQ(s.All.Attempts, 150);
    EXPECT_EQ(s.All.Successes, 100);
    EXPECT_EQ(s.All.Confusion[0][1], 50);
    EXPECT_EQ(s.Recent.Attempts, 100);
    EXPECT_EQ(s.Recent.Successes, 100);
    EXPECT_EQ(s.Recent.Questions, 200);
    EXPECT_EQ(s.Recent.Right, 200);
    EXPECT_EQ(s.Recent.Confusion[0][1], 0);
    ASSERT_EQ(s.Recent.Blocks.size(), 10u);
    EXPECT_EQ(s.Recent.Blocks.front().First, 51);
    EXPECT_EQ(s.Recent.Blocks.back().First, 141);
    for (const TStatsBlock& b : s.Recent.Blocks) EXPECT_EQ(b.Successes, 10);

    lines.insert(lines.end(), 35, "0 = 1 : 0");
    s = Count(lines);
    EXPECT_EQ(s.Recent.Attempts, 100);
    EXPECT_EQ(s.Recent.Successes, 65);
    EXPECT_EQ(s.Recent.Confusion[0][1], 35);
    EXPECT_EQ(s.Recent.Confusion[7][7], 65);
    ASSERT_EQ(s.Recent.Blocks.size(), 10u);
    EXPECT_EQ(s.Recent.Blocks.front().First, 86);
    EXPECT_EQ(s.Recent.Blocks[6].Successes, 5);  // attempts 146 to 155
    EXPECT_EQ(s.Recent.Blocks[7].Successes, 0);
}

// Fewer than a hundred: blocks of ten from the first, the last one short.
TEST(StatsTest, RecentBlocksOfAShortHistory)
{
    Lines lines(23, "2 = 2 : 1");
    const TStatsReport s = Count(lines);
    ASSERT_EQ(s.Recent.Blocks.size(), 3u);
    EXPECT_EQ(s.Recent.Blocks[2].First, 21);
    EXPECT_EQ(s.Recent.Blocks[2].Attempts, 3);
}

// The history's chart: a bounded number of equal blocks (a power of two
// each) that cover every attempt in order, whatever the length.
TEST(StatsTest, HistoryBlocksStayFewAndEqual)
{
    for (const int64_t n : {1, 2, 39, 40, 41, 79, 80, 81, 1000, 4097, 100000}) {
        SCOPED_TRACE(n);
        TStatsCounter counter;
        TRecord right{{3}, {3}, 1}, wrong{{3}, {4}, 0};
        for (int64_t i = 0; i < n; ++i) counter.Add(i % 3 == 0 ? right : wrong);
        const std::vector<TStatsBlock> blocks = counter.Result().All.Blocks;
        ASSERT_FALSE(blocks.empty());
        EXPECT_LE(blocks.size(), size_t(MaxHistoryBlocks));
        if (n >= MaxHistoryBlocks) {
            EXPECT_GE(blocks.size(), size_t(MaxHistoryBlocks / 2));
        }
        const int64_t size = blocks.front().Attempts;
        EXPECT_EQ(size & (size - 1), 0);
        int64_t next = 1;
        for (size_t i = 0; i < blocks.size(); ++i) {
            EXPECT_EQ(blocks[i].First, next);
            if (i + 1 < blocks.size()) {
                EXPECT_EQ(blocks[i].Attempts, size);
            }
            EXPECT_GE(blocks[i].Attempts, 1);
            EXPECT_LE(blocks[i].Attempts, size);
            // Every third attempt, from the first, was right.
            const int64_t last = next + blocks[i].Attempts - 1;
            EXPECT_EQ(blocks[i].Successes, (last + 2) / 3 - (next + 1) / 3);
            next = last + 1;
        }
        EXPECT_EQ(next, n + 1);
    }
}

class StatsFileTest : public ::testing::Test {
protected:
    TempDir dir;
};

TEST_F(StatsFileTest, MissingEmptyAndWholeFiles)
{
    TStatsReport s = ReadStats();
    EXPECT_EQ(s.End, RecordsEnd::NoFile);
    EXPECT_EQ(s.All.Attempts, 0);
    EXPECT_FALSE(std::filesystem::exists(RecordsFileName));

    WriteFile(RecordsFileName, "");
    s = ReadStats();
    EXPECT_EQ(s.End, RecordsEnd::Whole);
    EXPECT_EQ(s.All.Attempts, 0);

    // Line ends of any kind, the last one left out.
    WriteFile(RecordsFileName, "5 4 2 = 5 4 2 : 1\r\n10 = 9 : 0\n2 = 2 :  1\r3 = 3 : 0");
    s = ReadStats();
    EXPECT_EQ(s.End, RecordsEnd::Whole);
    EXPECT_EQ(s.All.Attempts, 4);
    EXPECT_EQ(s.All.Successes, 2);
    EXPECT_EQ(s.All.Right, 5);
    EXPECT_EQ(s.All.Confusion[10][9], 1);
}

// A damaged line: what came before it is counted, the file stays as it was.
TEST_F(StatsFileTest, DamagedFileIsCountedUpToTheDamageAndKept)
{
    using namespace std::string_literals;
    struct Case {
        std::string file;
        int64_t attempts;  // counted before the damage
    };
    const Case cases[] = {
        {"2 = 2 : 1\r\n5 = 4 : 0\r\n2 = 2 : 1 x\r\n2 = 2 : 1\r\n", 2},
        {"2  = 2 : 1\r\n2 = 2 : 1\r\n", 0},
        {"2 = 2 : 1\r\n\r\n2 = 2 : 1\r\n", 1},
        {"2 = 2 : 1\r\n-1 = 2 : 0\r\n", 1},  // negative notes are damage to the reader
        {"2 = 2 : 1\r\n2 = 2 : 1\0\r\n"s, 1},
    };
    for (const Case& c : cases) {
        const std::string& bytes = c.file;
        SCOPED_TRACE(bytes);
        WriteFile(RecordsFileName, bytes);
        const TStatsReport s = ReadStats();
        EXPECT_EQ(s.End, RecordsEnd::Damaged);
        EXPECT_EQ(s.All.Attempts, c.attempts);
        EXPECT_EQ(s.DamagedLine, c.attempts + 1);
        EXPECT_EQ(ReadFile(RecordsFileName), bytes);
    }
}

// Each line is counted as it streams past: numbers written with any number
// of leading zeros count as their value, and a line of more than 100
// questions or answers (more than the game asks) ends the count there,
// whatever follows, with the line's number.
TEST_F(StatsFileTest, LineIsCountedAsItStreams)
{
    const auto notes = [](int n, const std::string& word) {
        std::string s;
        for (int i = 0; i < n; ++i) s += word + ' ';
        return s;
    };
    const std::string zeros(1 << 20, '0');
    struct Case {
        const char* what;
        std::string file;
        RecordsEnd end;
        int64_t attempts;
        int64_t questions;  // counted, with an answer at their position
        int64_t right;
    };
    const Case cases[] = {
        {"100 questions and 100 answers",
         "1 = 1 : 1\r\n" + notes(100, "3") + "= " + notes(100, "3") + ": 1\r\n", RecordsEnd::Whole,
         2, 101, 101},
        {"101 questions", "1 = 1 : 1\r\n" + notes(101, "3") + "= 3 : 1\r\n1 = 1 : 1\r\n",
         RecordsEnd::Stopped, 1, 1, 1},
        {"101 answers", "1 = 1 : 1\r\n3 = " + notes(101, "3") + ": 0\r\n", RecordsEnd::Stopped, 1,
         1, 1},
        {"a megabyte of leading zeros in each number",
         zeros + "5 " + zeros + "12 = $" + zeros + "5 0x" + zeros + "C :  " + zeros + "1\r\n",
         RecordsEnd::Whole, 1, 2, 2},
        {"leading zeros before a number too large", "1 = 1 : 1\r\n" + zeros + "12147483648 = 1 : 1",
         RecordsEnd::Damaged, 1, 1, 1},
        {"leading zeros before a prefix", "1 = 1 : 1\r\n000x5 = 5 : 1", RecordsEnd::Damaged, 1, 1,
         1},
        {"a megabyte of spaces", "1 = 1 : 1\r\n" + std::string(1 << 20, ' '), RecordsEnd::Damaged,
         1, 1, 1},
        {"a space after the verdict", "1 = 1 : 1\r\n1 = 1 : 1 \r\n", RecordsEnd::Damaged, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(RecordsFileName, c.file);
        const TStatsReport s = ReadStats();
        EXPECT_EQ(s.End, c.end);
        EXPECT_EQ(s.All.Attempts, c.attempts);
        EXPECT_EQ(s.All.Questions, c.questions);
        EXPECT_EQ(s.All.Right, c.right);
        EXPECT_EQ(s.DamagedLine, c.end == RecordsEnd::Whole ? 0 : c.attempts + 1);
        // The records view keeps its own rule: every line that reads.
        if (c.end == RecordsEnd::Stopped) {
            EXPECT_EQ(ForEachRecord([](const TRecord&) {}), RecordsEnd::Whole);
        }
    }
}

TEST_F(StatsFileTest, UnreadableFileThrows)
{
    std::filesystem::create_directory(RecordsFileName);
    EXPECT_THROW(ReadStats(), EFOpenError);
    EXPECT_TRUE(std::filesystem::is_directory(RecordsFileName));
}

}  // namespace

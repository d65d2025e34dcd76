/*
 * Checks the conversions between a record in memory, its stored text line and its display line.
 * Parsing is tested on fixed lines first, then against what StoredLine writes, and finally records
 * are built from a quiz state.
 */
#include "Record.h"
#include "Quiz.h"

#include <gtest/gtest.h>

namespace {

bool Same(const TRecord& a, const TRecord& b)
{
    return a.Questions == b.Questions && a.Answers == b.Answers && a.Verdict == b.Verdict;
}

TEST(RecordTest, ParsesStoredLinesIntoValues)
{
    // Either side of the equals sign may be empty, and the verdict is kept as a plain number, so 7
    // and -1 come back unchanged.
    const std::pair<const char*, TRecord> cases[] = {
        {"5 4 2 = 5 4 2 : 1", {{5, 4, 2}, {5, 4, 2}, 1}},
        {"2 5 = 2 4 : 0", {{2, 5}, {2, 4}, 0}},
        {"$A = 0x0B :  7", {{10}, {11}, 7}},  // hexadecimal tokens, spaces before the verdict
        {"= : 1", {{}, {}, 1}},
        {"1 = : 0", {{1}, {}, 0}},
        {"23 = 2147483647 : -1", {{23}, {2147483647}, -1}},
    };
    for (const auto& [line, value] : cases) {
        const TRecord got = ParseRecord(line);
        EXPECT_TRUE(Same(got, value)) << line;
    }
}

TEST(RecordTest, StoredLineReadsBackAsTheSameRecord)
{
    const TRecord records[] = {
        {{5, 4, 2}, {5, 4, 2}, 1},
        {{15, 0}, {14, 0}, 0},
        {{}, {}, 1},
    };
    for (const TRecord& r : records) {
        const std::string stored = StoredLine(r);
        // Stops here on a shorter string, because size() - 2 is unsigned and would wrap, making
        // substr throw.
        ASSERT_GE(stored.size(), 2u);
        EXPECT_EQ(stored.substr(stored.size() - 2), "\r\n");
        EXPECT_TRUE(Same(ParseRecord(std::string_view(stored).substr(0, stored.size() - 2)), r))
            << stored;
    }
    EXPECT_EQ(StoredLine({{2, 5}, {2, 4}, 0}), "2 5 = 2 4 : 0\r\n");
    // Verdict 3 still reads as 성공, and this form ends in a bare \n.
    EXPECT_EQ(DisplayLine({{8, 14}, {7}, 3}), "2옥도 2옥시 = 1옥도 : 성공\n");
}

TEST(RecordTest, RecordOfTakesTheCurrentAttempt)
{
    TQuizState state;
    state.QuizCount = 3;
    state.QuizNotes[0] = 5;
    state.QuizNotes[1] = 4;
    state.QuizNotes[2] = 2;
    state.QuizNotes[3] = 9;  // beyond the count: not part of the quiz
    state.AnswerCount = 2;
    state.Answers[0] = 5;
    state.Answers[1] = 1;
    // The verdict follows the bool argument alone: one unchanged state yields both 0 and 1.
    EXPECT_EQ(StoredLine(RecordOf(state, false)), "5 4 2 = 5 1 : 0\r\n");
    EXPECT_EQ(StoredLine(RecordOf(state, true)), "5 4 2 = 5 1 : 1\r\n");
}

}  // namespace

// Records files that were touched from outside the program, played through
// the real engine and the real records file.
#include "Notes.h"
#include "Quiz.h"
#include "Records.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

class RecordsFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetNotes();
        InitNoteStart();
        ResetQuiz();
    }
    void TearDown() override { ResetQuiz(); }

    // One right attempt at the first question of a fresh start (note 5).
    static AnswerOutcome PlayOneRightAttempt()
    {
        ResetNotes();
        StartQuiz("1");
        return AnswerKey(5);
    }

    TempDir dir;
};

// A file whose last line has no line end, as an editor may save it: the next
// attempt must not be glued to that line, or the whole history reads as
// damaged and is deleted at the next look.
TEST_F(RecordsFaults, AttemptAfterALastLineWithoutLineEndGoesOnALineOfItsOwn)
{
    const std::pair<const char*, const char*> cases[] = {
        {"1 = 1 : 1\n2 = 2 : 0", "1 = 1 : 1\n2 = 2 : 0\r\n5 = 5 : 1\r\n"},
        {"1 = 1 : 1\r\n2 = 2 : 0", "1 = 1 : 1\r\n2 = 2 : 0\r\n5 = 5 : 1\r\n"},
        {"2 = 2 : 0", "2 = 2 : 0\r\n5 = 5 : 1\r\n"},
        // Line ends already there (CR only, LF only, CR LF): appended as is.
        {"1 = 1 : 1\r2 = 2 : 0\r", "1 = 1 : 1\r2 = 2 : 0\r5 = 5 : 1\r\n"},
        {"1 = 1 : 1\n2 = 2 : 0\n", "1 = 1 : 1\n2 = 2 : 0\n5 = 5 : 1\r\n"},
        {"2 = 2 : 0\r\n", "2 = 2 : 0\r\n5 = 5 : 1\r\n"},
        {"", "5 = 5 : 1\r\n"},
    };
    for (const auto& [before, after] : cases) {
        SCOPED_TRACE(before);
        WriteFile(RecordsFileName, before);
        EXPECT_EQ(PlayOneRightAttempt().recordError, "");
        EXPECT_EQ(ReadFile(RecordsFileName), after);
        const Lines view = BuildRecordsView();
        ASSERT_FALSE(view.empty());
        EXPECT_EQ(view.back(), "1옥라 = 1옥라 : 성공\n");
        EXPECT_TRUE(std::filesystem::exists(RecordsFileName));
    }
}

// A damaged last line without a line end stays damaged: the new attempt
// neither repairs it nor is lost with it when the file is reset.
TEST_F(RecordsFaults, AttemptAfterADamagedUnfinishedLineIsLostOnlyWithTheReset)
{
    WriteFile(RecordsFileName, "1 = 1 : 1\r\n2 = 2 :");
    EXPECT_EQ(PlayOneRightAttempt().recordError, "");
    EXPECT_EQ(ReadFile(RecordsFileName), "1 = 1 : 1\r\n2 = 2 :\r\n5 = 5 : 1\r\n");
    EXPECT_EQ(BuildRecordsView().size(), 2u);  // the two tampered lines
    EXPECT_FALSE(std::filesystem::exists(RecordsFileName));
    EXPECT_EQ(PlayOneRightAttempt().recordError, "");
    EXPECT_EQ(BuildRecordsView(), (Lines{"1옥라 = 1옥라 : 성공\n"}));
}

// One valid line of 10 MB: read back as one entry naming every note.
TEST_F(RecordsFaults, TenMegabyteLineReadsBackAsOneEntry)
{
    const size_t notes = 2'621'440;  // "1 " each: 5 MiB of questions, 5 of answers
    std::string half;
    half.reserve(2 * notes);
    for (size_t i = 0; i < notes; ++i) half += "1 ";
    WriteFile(RecordsFileName, half + "= " + half + ": 1\r\n");
    const Lines view = BuildRecordsView();
    ASSERT_EQ(view.size(), 1u);
    const std::string word = "1옥레 ";
    EXPECT_EQ(view[0].size(), 2 * notes * word.size() + std::string("= : 성공\n").size());
    EXPECT_EQ(view[0].substr(0, 2 * word.size()), word + word);
    const std::string end = "1옥레 : 성공\n";
    EXPECT_EQ(view[0].substr(view[0].size() - end.size()), end);
}

}  // namespace

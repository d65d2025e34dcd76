/*
 * Checks the path of a quiz record from the global QuizState through the writer into the records
 * file, and back through the parser and formatter into the lines of the view. One damaged line
 * makes the view drop every record, show two fixed messages and move the file aside, so many tests
 * check the file on disk as well as the text. The file name is relative, and each test works
 * through its own TempDir.
 */
#include "Records.h"
#include "Errors.h"
#include "Notes.h"
#include "Quiz.h"
#include "RecordsView.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <vector>

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#endif

namespace {

using Lines = std::vector<std::string>;

class RecordsTest : public ::testing::Test {
protected:
    // QuizState is global, so what one test puts in it would otherwise carry over into the next.
    void TearDown() override { ResetQuiz(); }
    TempDir dir;
};

const Lines Tampered = {"데이터베이스가 사용자에 의해 강제 수정되었습니다.",
                        "데이터베이스 파일을 새로 만듭니다."};

TEST_F(RecordsTest, WriterAppendsTheExactLine)
{
    QuizState.QuizCount = 2;
    QuizState.QuizNotes[0] = 2;
    QuizState.QuizNotes[1] = 5;
    QuizState.AnswerCount = 2;
    QuizState.Answers[0] = 2;
    QuizState.Answers[1] = 4;
    EXPECT_EQ(WriteRecord(false), "");
    // Only the second question and answer change, so the counts and first notes carry over and the
    // file must hold both lines in order.
    QuizState.QuizNotes[1] = 15;
    QuizState.Answers[1] = 14;
    EXPECT_EQ(WriteRecord(true), "");
    EXPECT_EQ(ReadFile(RecordsFileName), "2 5 = 2 4 : 0\r\n2 15 = 2 14 : 1\r\n");
    EXPECT_EQ(RecordsViewLines(),
              (Lines{"1옥미 1옥라 = 1옥미 1옥솔 : 실패\n", "1옥미 2옥도 = 1옥미 2옥시 : 성공\n"}));
}

TEST_F(RecordsTest, MissingAndEmptyFile)
{
    EXPECT_EQ(RecordsViewLines(), (Lines{"기록된 데이터베이스가 없습니다."}));
    WriteFile(RecordsFileName, "");
    EXPECT_EQ(RecordsViewLines(), Lines{});
    // An empty file is a history of no records, not damage, so it is not moved aside.
    EXPECT_TRUE(std::filesystem::exists(RecordsFileName));
}

TEST_F(RecordsTest, FormatsStoredLines)
{
    // Any verdict other than 0 reads as success, and large notes such as 23 still get a name.
    const std::pair<const char*, const char*> cases[] = {
        {"2 5 = 2 4 : 0", "1옥미 1옥라 = 1옥미 1옥솔 : 실패\n"},
        {"5 4 2 = 5 4 2 : 1", "1옥라 1옥솔 1옥미 = 1옥라 1옥솔 1옥미 : 성공\n"},
        {"10 = 9 : 0", "2옥미 = 2옥레 : 실패\n"},
        {"2 = 2 :  1", "1옥미 = 1옥미 : 성공\n"},  // extra spaces before the verdict
        {"7 8 = 7 8 : 7", "1옥도 2옥도 = 1옥도 2옥도 : 성공\n"},
        {"23 = 2147483647 : 0", "2옥도 = 2옥도 : 실패\n"},
        {"$A = 0x0A : $0", "2옥미 = 2옥미 : 실패\n"},  // hexadecimal tokens
        {"= : 1", "= : 성공\n"},                       // a quiz of no notes
        {"1 = : 0", "1옥레 = : 실패\n"},               // fewer answers than questions
    };
    for (const auto& [line, text] : cases) EXPECT_EQ(FormatRecord(line), text) << line;
}

TEST_F(RecordsTest, EveryLineEndReadsAndNoneAddsAnEmptyLine)
{
    // CR LF counts as one line end, but in LF CR each byte ends a line, which leaves an empty,
    // damaged line between them.
    const std::pair<const char*, Lines> cases[] = {
        {"1 = 1 : 1\r\n2 = 2 : 0\r\n", {"1옥레 = 1옥레 : 성공\n", "1옥미 = 1옥미 : 실패\n"}},
        {"1 = 1 : 1\n2 = 2 : 0\n", {"1옥레 = 1옥레 : 성공\n", "1옥미 = 1옥미 : 실패\n"}},
        {"1 = 1 : 1\r2 = 2 : 0\r", {"1옥레 = 1옥레 : 성공\n", "1옥미 = 1옥미 : 실패\n"}},
        {"1 = 1 : 1\r\n2 = 2 : 0", {"1옥레 = 1옥레 : 성공\n", "1옥미 = 1옥미 : 실패\n"}},
        {"1 = 1 : 1\n\r2 = 2 : 0", Tampered},  // LF then CR: an empty line between
    };
    for (const auto& [data, view] : cases) {
        WriteFile(RecordsFileName, data);
        EXPECT_EQ(RecordsViewLines(), view) << data;
    }
}

TEST_F(RecordsTest, DamagedLineAnywhereResetsTheFile)
{
    // The entry with a NUL byte gives its length, 9 characters plus the NUL, because a plain
    // literal would stop before it.
    const std::string damaged[] = {
        "",                // an empty line
        "2  5 = 2 4 : 0",  // two spaces among the questions
        "2 = 2  4 : 0",    // two spaces among the answers
        "2 x = 2 : 1",     // a token that is not a number
        "2 = 2 : 1 ",      // anything after the verdict
        "2 = 2 : 1x",
        "2 = 2 :",  // no verdict
        "2 = 2 : ",
        "2 = 2",  // no verdict part at all
        "2 5",
        "2",
        "-1 = 2 : 1",  // a negative note
        "$FFFFFFFF = 1 : 1",
        "2 = -3 : 0",
        "99999999999 = 1 : 1",
        "2\t= 2 : 1",
        " 2 = 2 : 1",  // a leading space is an empty token
        std::string("2 = 2 : 1\0", 10),
        "\xff\xfe garbage",
    };
    for (const std::string& bad : damaged) {
        SCOPED_TRACE("line: '" + bad + "'");
        EXPECT_THROW(ParseRecord(bad), std::exception);
        EXPECT_THROW(FormatRecord(bad), std::exception);
        // The bad line goes before, between and after two good ones.
        for (int where = 0; where < 3; ++where) {
            std::string data = "5 4 2 = 5 4 2 : 1\r\n1 = 1 : 0\r\n";
            if (where == 0) data = bad + "\r\n" + data;
            if (where == 1) data = "5 4 2 = 5 4 2 : 1\r\n" + bad + "\r\n1 = 1 : 0\r\n";
            if (where == 2) data += bad + "\r\n";
            WriteFile(RecordsFileName, data);
            EXPECT_EQ(RecordsViewLines(), Tampered) << where;
            EXPECT_FALSE(std::filesystem::exists(RecordsFileName)) << where;
            // Its bytes are kept aside, the good lines before it included.
            EXPECT_EQ(ReadFile(DamagedRecordsName(1)), data) << where;
            // The next round looks for its own bytes under number 1 again.
            std::filesystem::remove(DamagedRecordsName(1));
        }
    }
}

TEST_F(RecordsTest, NulByteAndBinaryGarbageInTheFile)
{
    WriteFile(RecordsFileName, std::string("1 = 1 : 1\0\r\n", 12));
    EXPECT_EQ(RecordsViewLines(), Tampered);
    EXPECT_FALSE(std::filesystem::exists(RecordsFileName));
    std::string garbage;
    // 7919 is odd, so each run of 256 steps yields every byte value once, the same on every run.
    for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 7919) & 0xff);
    WriteFile(RecordsFileName, garbage);
    EXPECT_EQ(RecordsViewLines(), Tampered);
}

TEST_F(RecordsTest, FileThatCannotBeReadRaisesTheOpenErrorAndStays)
{
    // A directory under the file's name exists but cannot be read as a file, whatever rights the
    // user running the test has.
    std::filesystem::create_directory(RecordsFileName);
    try {
        BuildRecordsView();
        ADD_FAILURE() << "no error";
    } catch (const EFOpenError& e) {
        EXPECT_STREQ(e.what(), "Cannot open file Database.txt");
    }
    EXPECT_TRUE(std::filesystem::is_directory(RecordsFileName));
}

TEST_F(RecordsTest, FileWrittenAfterAResetStartsAnew)
{
    WriteFile(RecordsFileName, "bad\r\n");
    EXPECT_EQ(RecordsViewLines(), Tampered);
    // The notes stay at 0, which is shown as 1옥도.
    QuizState.QuizCount = 1;
    QuizState.AnswerCount = 1;
    EXPECT_EQ(WriteRecord(true), "");
    EXPECT_EQ(RecordsViewLines(), (Lines{"1옥도 = 1옥도 : 성공\n"}));
}

#ifndef _WIN32
TEST_F(RecordsTest, FullDiskLeavesNoHalfLine)
{
    const std::string earlier = "5 4 2 = 5 4 2 : 1\r\n";
    WriteFile(RecordsFileName, earlier);
    QuizState.QuizCount = 40;
    QuizState.AnswerCount = 40;
    // Two-digit notes make a line of 247 bytes, far more than the 30 the limit below leaves free.
    for (int i = 0; i < 40; ++i) QuizState.QuizNotes[i] = QuizState.Answers[i] = 10 + i % 6;

    // A file-size limit stands in for a full disk: the write stops part way.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit drops, so the process may raise it again. With SIGXFSZ ignored, a write
    // past it fails instead of ending the process.
    small.rlim_cur = earlier.size() + 30;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string error = WriteRecord(true);
    // Restored before the checks, so that neither their output nor later tests run under the
    // limit.
    setrlimit(RLIMIT_FSIZE, &old);

    EXPECT_EQ(error, "Cannot write file Database.txt");
    EXPECT_EQ(ReadFile(RecordsFileName), earlier);
    // A leftover half line would count as damage and give the two messages instead of one record.
    EXPECT_EQ(RecordsViewLines().size(), 1u);
}
#endif

}  // namespace

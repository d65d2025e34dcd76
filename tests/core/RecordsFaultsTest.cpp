// Records files that were touched from outside the program, played through
// the real engine and the real records file.
#include "Errors.h"
#include "Notes.h"
#include "PlatformFiles.h"
#include "Quiz.h"
#include "Records.h"
#include "RecordsView.h"
#include "Sanitizer.h"
#include "Stats.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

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
        const Lines view = RecordsViewLines();
        ASSERT_FALSE(view.empty());
        EXPECT_EQ(view.back(), "1옥라 = 1옥라 : 성공\n");
        EXPECT_TRUE(std::filesystem::exists(RecordsFileName));
    }
}

// A damaged last line without a line end stays damaged: the new attempt
// neither repairs it nor is run into it; the reset keeps both aside.
TEST_F(RecordsFaults, AttemptAfterADamagedUnfinishedLineIsKeptAsideWithIt)
{
    WriteFile(RecordsFileName, "1 = 1 : 1\r\n2 = 2 :");
    EXPECT_EQ(PlayOneRightAttempt().recordError, "");
    EXPECT_EQ(ReadFile(RecordsFileName), "1 = 1 : 1\r\n2 = 2 :\r\n5 = 5 : 1\r\n");
    EXPECT_EQ(RecordsViewLines().size(), 2u);  // the two tampered lines
    EXPECT_FALSE(std::filesystem::exists(RecordsFileName));
    EXPECT_EQ(ReadFile(DamagedRecordsName(1)), "1 = 1 : 1\r\n2 = 2 :\r\n5 = 5 : 1\r\n");
    EXPECT_EQ(PlayOneRightAttempt().recordError, "");
    EXPECT_EQ(RecordsViewLines(), (Lines{"1옥라 = 1옥라 : 성공\n"}));
}

// One valid line of 10 MB: read back as one entry naming every note.
TEST_F(RecordsFaults, TenMegabyteLineReadsBackAsOneEntry)
{
    const size_t notes = 2'621'440;  // "1 " each: 5 MiB of questions, 5 of answers
    std::string half;
    half.reserve(2 * notes);
    for (size_t i = 0; i < notes; ++i) half += "1 ";
    WriteFile(RecordsFileName, half + "= " + half + ": 1\r\n");
    const Lines view = RecordsViewLines();
    ASSERT_EQ(view.size(), 1u);
    const std::string word = "1옥레 ";
    EXPECT_EQ(view[0].size(), 2 * notes * word.size() + std::string("= : 성공\n").size());
    EXPECT_EQ(view[0].substr(0, 2 * word.size()), word + word);
    const std::string end = "1옥레 : 성공\n";
    EXPECT_EQ(view[0].substr(view[0].size() - end.size()), end);
}

// A damaged history is reset (the two lines; the name is free and the next
// attempt starts a new file), and its bytes are kept beside it, each reset
// under a name of its own. The ways a history edited or converted elsewhere
// stops parsing, one after another, each after an attempt was added.
TEST_F(RecordsFaults, DamagedHistoryIsKeptAsideUnderANameOfItsOwn)
{
    const std::pair<const char*, std::string> cases[] = {
        {"a trailing blank line", "1 = 1 : 1\r\n2 = 2 : 0\r\n\r\n"},
        {"CR CR LF line ends", "1 = 1 : 1\r\r\n2 = 2 : 0\r\r\n"},
        {"a byte-order mark", "\xEF\xBB\xBF"
                              "1 = 1 : 1\r\n"},
        {"a trailing space", "1 = 1 : 1\r\n2 = 2 : 0 \r\n"},
    };
    int n = 0;
    for (const auto& [what, history] : cases) {
        SCOPED_TRACE(what);
        ++n;
        WriteFile(RecordsFileName, history);
        EXPECT_EQ(PlayOneRightAttempt().recordError, "");
        // The records window's text and the list of lines reset alike.
        if (n % 2 == 0) {
            EXPECT_EQ(RecordsViewLines(), (Lines{TamperedLine1, TamperedLine2}));
        } else {
            const TTextLines text = BuildRecordsView();
            ASSERT_EQ(text.size(), 2u);
            EXPECT_EQ(text[0], TamperedLine1);
            EXPECT_EQ(text[1], TamperedLine2);
        }
        EXPECT_FALSE(std::filesystem::exists(RecordsFileName));
        EXPECT_EQ(ReadFile(DamagedRecordsName(n)), history + "5 = 5 : 1\r\n");
        EXPECT_EQ(PlayOneRightAttempt().recordError, "");
        EXPECT_EQ(RecordsViewLines(), (Lines{"1옥라 = 1옥라 : 성공\n"}));
        std::filesystem::remove(RecordsFileName);
    }
    EXPECT_EQ(DamagedRecordsName(1), "Database.txt.damaged");
    EXPECT_EQ(DamagedRecordsName(4), "Database.txt.damaged-4");
    // Every copy is still there as it was, and nothing else was made.
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(ReadFile(DamagedRecordsName(i + 1)), cases[i].second + "5 = 5 : 1\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."),
                            std::filesystem::directory_iterator()),
              n);
}

// Every name a damaged history could be kept under is taken: it is deleted
// as it always was, and the copies kept earlier stay as they are.
TEST_F(RecordsFaults, DamagedHistoryWithEveryNameTakenIsDeleted)
{
    for (int n = 1; n <= MostDamagedRecords; ++n)
        WriteFile(DamagedRecordsName(n), std::to_string(n));
    WriteFile(RecordsFileName, "bad\r\n");
    EXPECT_EQ(RecordsViewLines(), (Lines{TamperedLine1, TamperedLine2}));
    EXPECT_FALSE(std::filesystem::exists(RecordsFileName));
    EXPECT_FALSE(std::filesystem::exists(DamagedRecordsName(MostDamagedRecords + 1)));
    for (const int n : {1, 2, MostDamagedRecords})
        EXPECT_EQ(ReadFile(DamagedRecordsName(n)), std::to_string(n));
}

std::string ViewError()
{
    try {
        BuildRecordsView();
    } catch (const EFOpenError& e) {
        return e.what();
    }
    return "no error";
}

#ifdef _WIN32

// Another program holds the records file open and shares it with nobody
// (as an editor or a backup tool may): it can be neither read nor appended
// to, as any other unusable file. Once it is let go, play goes on with the
// history as it was.
TEST_F(RecordsFaults, FileHeldWithoutSharingIsUnusableUntilLetGo)
{
    WriteFile(RecordsFileName, "2 = 2 : 0\r\n");
    const HANDLE held = CreateFileW(L"Database.txt", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ViewError(), "Cannot open file Database.txt");
    EXPECT_EQ(PlayOneRightAttempt().recordError, "Cannot open file Database.txt");
    CloseHandle(held);
    EXPECT_EQ(ReadFile(RecordsFileName), "2 = 2 : 0\r\n");
    EXPECT_EQ(PlayOneRightAttempt().recordError, "");
    EXPECT_EQ(RecordsViewLines(), (Lines{"1옥미 = 1옥미 : 실패\n", "1옥라 = 1옥라 : 성공\n"}));
}

// A records file given the read-only attribute is still read, and an
// attempt reports that it could not be written, leaving the file alone.
TEST_F(RecordsFaults, ReadOnlyAttributeKeepsTheHistoryAsItIs)
{
    WriteFile(RecordsFileName, "2 = 2 : 0\r\n");
    ASSERT_TRUE(SetFileAttributesW(L"Database.txt", FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(RecordsViewLines(), (Lines{"1옥미 = 1옥미 : 실패\n"}));
    EXPECT_EQ(PlayOneRightAttempt().recordError, "Cannot open file Database.txt");
    EXPECT_EQ(ReadFile(RecordsFileName), "2 = 2 : 0\r\n");
    ASSERT_TRUE(SetFileAttributesW(L"Database.txt", FILE_ATTRIBUTE_NORMAL));
}

// The data folder below a user name in Korean (C:\Users\플레이어\...): the
// records file is named relative to it, so appending, reading and moving a
// damaged history aside all work there.
TEST_F(RecordsFaults, FolderWithKoreanLettersIsUsedLikeAnyOther)
{
    const std::filesystem::path korean =
        dir.path() / std::filesystem::path(u8"플레이어") / "Tonvell";
    std::filesystem::create_directories(korean);
    std::filesystem::current_path(korean);
    EXPECT_EQ(PlayOneRightAttempt().recordError, "");
    // (The file names are relative: the folder's narrow name would need the
    // Korean code page.)
    EXPECT_EQ(ReadFile(RecordsFileName), "5 = 5 : 1\r\n");
    EXPECT_EQ(RecordsViewLines(), (Lines{"1옥라 = 1옥라 : 성공\n"}));
    WriteFile(RecordsFileName, "5 = 5 : 1\r\n\r\n");
    EXPECT_EQ(RecordsViewLines(), (Lines{TamperedLine1, TamperedLine2}));
    EXPECT_FALSE(std::filesystem::exists(korean / "Database.txt"));
    EXPECT_EQ(ReadFile(DamagedRecordsName(1)), "5 = 5 : 1\r\n\r\n");
    std::filesystem::current_path(dir.path());
}

#else

// A hang guard for the cases that can wait forever (a pipe, an endless
// device, a disk that fills): a generous limit, far above what any of them
// needs.
class HangGuard {
public:
    HangGuard() { alarm(120); }
    ~HangGuard() { alarm(0); }
};

// What is there under the records file's name but is no regular file: it is
// neither read nor written, nothing waits for it, and it is left as it was.
TEST_F(RecordsFaults, OnlyARegularFileIsReadOrAppendedTo)
{
    struct Case {
        const char* what;
        std::function<void()> make;
        std::function<bool()> unchanged;
    };
    const auto isFifo = [] {
        struct stat st {};
        return lstat(RecordsFileName, &st) == 0 && S_ISFIFO(st.st_mode);
    };
    const auto linksTo = [](const char* target) {
        return [target] {
            std::error_code ec;
            return std::filesystem::is_symlink(RecordsFileName, ec) &&
                   std::filesystem::read_symlink(RecordsFileName, ec) == target;
        };
    };
    const Case cases[] = {
        {"a pipe nobody writes to", [] { ASSERT_EQ(mkfifo(RecordsFileName, 0644), 0); }, isFifo},
        {"a link to /dev/zero",
         [] { std::filesystem::create_symlink("/dev/zero", RecordsFileName); },
         linksTo("/dev/zero")},
        {"a link to /dev/urandom",
         [] { std::filesystem::create_symlink("/dev/urandom", RecordsFileName); },
         linksTo("/dev/urandom")},
        {"a link to /dev/null",
         [] { std::filesystem::create_symlink("/dev/null", RecordsFileName); },
         linksTo("/dev/null")},
    };
    HangGuard guard;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(RecordsFileName);
        c.make();
        EXPECT_EQ(ViewError(), "Cannot open file Database.txt");
        EXPECT_EQ(PlayOneRightAttempt().recordError, "Cannot open file Database.txt");
        // A pipe with a reader waiting at the other end is no records file
        // either: nothing is written into it.
        EXPECT_TRUE(c.unchanged());
    }

    std::filesystem::remove(RecordsFileName);
    ASSERT_EQ(mkfifo(RecordsFileName, 0644), 0);
    const int reader = open(RecordsFileName, O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(PlayOneRightAttempt().recordError, "Cannot open file Database.txt");
    char byte;
    EXPECT_LE(read(reader, &byte, 1), 0);
    close(reader);
}

// A link to a regular file elsewhere is the player's choice of where the
// history lives: followed for reading and appending alike.
TEST_F(RecordsFaults, LinkToARegularFileIsFollowed)
{
    const std::filesystem::path elsewhere = dir.path() / "elsewhere";
    std::filesystem::create_directory(elsewhere);
    WriteFile((elsewhere / "history.txt").string(), "2 = 2 : 0\r\n");
    std::filesystem::create_symlink(elsewhere / "history.txt", RecordsFileName);
    EXPECT_EQ(PlayOneRightAttempt().recordError, "");
    EXPECT_EQ(ReadFile((elsewhere / "history.txt").string()), "2 = 2 : 0\r\n5 = 5 : 1\r\n");
    EXPECT_EQ(RecordsViewLines(), (Lines{"1옥미 = 1옥미 : 실패\n", "1옥라 = 1옥라 : 성공\n"}));
    EXPECT_TRUE(std::filesystem::is_symlink(RecordsFileName));
}

// A link to nothing under the records file's name: no file is made at its
// other end, wherever that is; the attempt finds the file unusable and the
// view finds no history. Once the file it leads to is there, it is used.
TEST_F(RecordsFaults, NothingIsMadeThroughALinkToNothing)
{
    namespace fs = std::filesystem;
    fs::create_directory("elsewhere");
    const fs::path history = dir.path() / "elsewhere" / "history.txt";
    const std::pair<const char*, fs::path> cases[] = {
        {"absolute", history},
        {"relative", "elsewhere/history.txt"},
        {"into a folder that is not there", "missing/history.txt"},
    };
    for (const auto& [what, target] : cases) {
        SCOPED_TRACE(what);
        fs::remove(RecordsFileName);
        fs::create_symlink(target, RecordsFileName);
        EXPECT_EQ(PlayOneRightAttempt().recordError, "Cannot open file Database.txt");
        EXPECT_EQ(PlayOneRightAttempt().recordError, "Cannot open file Database.txt");
        EXPECT_FALSE(fs::exists(history));
        EXPECT_FALSE(fs::exists("missing"));
        EXPECT_EQ(RecordsViewLines(), (Lines{NoRecordsLine}));
        std::error_code ec;
        EXPECT_EQ(fs::read_symlink(RecordsFileName, ec), target);
    }
    fs::remove(RecordsFileName);
    fs::create_symlink("elsewhere/history.txt", RecordsFileName);
    WriteFile(history.string(), "");
    EXPECT_EQ(PlayOneRightAttempt().recordError, "");
    EXPECT_EQ(ReadFile(history.string()), "5 = 5 : 1\r\n");
}

// Moving a damaged history aside replaces nothing under the names it tries
// and follows no link there; a records file that is itself a link moves
// aside as the link, the file it leads to untouched.
TEST_F(RecordsFaults, MovingAsideReplacesNothingAndFollowsNoLink)
{
    namespace fs = std::filesystem;
    fs::create_directory("elsewhere");
    const fs::path elsewhere = dir.path() / "elsewhere";
    WriteFile((elsewhere / "kept.txt").string(), "mine");
    WriteFile(DamagedRecordsName(1), "older\r\n");
    fs::create_symlink(elsewhere / "nothing.txt", DamagedRecordsName(2));
    fs::create_symlink(elsewhere / "kept.txt", DamagedRecordsName(3));
    fs::create_directory(DamagedRecordsName(4));
    WriteFile(RecordsFileName, "bad\r\n");
    EXPECT_EQ(RecordsViewLines(), (Lines{TamperedLine1, TamperedLine2}));
    EXPECT_EQ(ReadFile(DamagedRecordsName(5)), "bad\r\n");
    EXPECT_EQ(ReadFile(DamagedRecordsName(1)), "older\r\n");
    EXPECT_FALSE(fs::exists(elsewhere / "nothing.txt"));
    EXPECT_TRUE(fs::is_symlink(DamagedRecordsName(2)));
    EXPECT_EQ(ReadFile((elsewhere / "kept.txt").string()), "mine");
    EXPECT_TRUE(fs::is_directory(DamagedRecordsName(4)));
    EXPECT_TRUE(fs::is_empty(DamagedRecordsName(4)));

    WriteFile((elsewhere / "history.txt").string(), "1 = 1 : 1\r\nbad\r\n");
    fs::create_symlink(elsewhere / "history.txt", RecordsFileName);
    EXPECT_EQ(RecordsViewLines(), (Lines{TamperedLine1, TamperedLine2}));
    EXPECT_FALSE(fs::exists(fs::symlink_status(RecordsFileName)));
    EXPECT_EQ(fs::read_symlink(DamagedRecordsName(6)), elsewhere / "history.txt");
    EXPECT_EQ(ReadFile((elsewhere / "history.txt").string()), "1 = 1 : 1\r\nbad\r\n");
}

// Peak memory of this process so far, in KiB.
long PeakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Reading stops at the first damaged line: a byte no good line can hold ends
// the reading there, however much follows, and the memory used does not
// grow with the file.
TEST_F(RecordsFaults, ReadingStopsAtTheFirstDamagedLine)
{
    constexpr long long FourGiB = 4LL << 30;
    struct Case {
        const char* what;
        std::string head;  // written first
        long long sparse;  // then the file made this long with NUL bytes
    };
    const Case cases[] = {
        {"4 GiB of NUL bytes", "", FourGiB},
        {"good lines, then 4 GiB of NUL bytes", "1 = 1 : 1\r\n2 = 2 : 0\r\n", FourGiB},
        {"a NUL inside the first line of a long file", "1 = 1 : 1", FourGiB},
        {"a letter no number has", "1 = 1 : 1\r\n1 g", 0},
    };
    HangGuard guard;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(RecordsFileName, c.head);
        if (c.sparse > 0) {
            std::error_code ec;
            std::filesystem::resize_file(RecordsFileName, static_cast<uintmax_t>(c.sparse), ec);
            if (ec) GTEST_SKIP() << "no sparse file of 4 GiB here: " << ec.message();
        }
        const long before = PeakKiB();
        EXPECT_EQ(RecordsViewLines(), (Lines{TamperedLine1, TamperedLine2}));
        EXPECT_FALSE(std::filesystem::exists(RecordsFileName));
        EXPECT_LT(PeakKiB() - before, 64 * 1024) << "KiB more at the peak";
    }
}

// The view has no room in memory: that is no damage, the file stays as it
// is, and the error says so. Run in a child process whose address space is
// held a little above what it uses already.
TEST_F(RecordsFaults, NoMemoryForTheViewLeavesTheFileAlone)
{
#ifdef TONVELL_ASAN
    GTEST_SKIP() << "AddressSanitizer's allocator ends the process when memory runs out, where the "
                    "ordinary one "
                    "reports it";
#endif
    // 23 MB of valid history, about four times that as readable text.
    std::string data;
    for (int i = 0; data.size() < 23'000'000; ++i) data += "1 2 3 4 5 6 7 = 1 2 3 4 5 6 7 : 1\r\n";
    WriteFile(RecordsFileName, data);

    enum : int {
        ReportedNoMemory = 0,
        Built = 1,
        OtherError = 2,
        Reset = 3
    };
    for (const bool compact : {false, true}) {
        SCOPED_TRACE(compact ? "records window text" : "list of lines");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            long pages = 0;
            std::ifstream("/proc/self/statm") >> pages;
            const rlim_t room =
                static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) +
                (24 << 20);
            const rlimit limit{room, room};
            setrlimit(RLIMIT_AS, &limit);
            int result = OtherError;
            try {
                if (compact)
                    (void)BuildRecordsView();
                else
                    (void)RecordsViewLines();
                result = std::filesystem::exists(RecordsFileName) ? Built : Reset;
            } catch (const std::bad_alloc&) {
                result = ReportedNoMemory;
            } catch (...) {}
            _exit(result);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), ReportedNoMemory);
        EXPECT_EQ(ReadFile(RecordsFileName), data);
    }
}

// Copies of the program take turns at the file: while another holds it,
// an attempt waits, then goes on its own line after the other's.
TEST_F(RecordsFaults, AppendsWaitForAnotherCopysTurn)
{
    WriteFile(RecordsFileName, "1 = 1 : 1\r\n");
    const int other = open(RecordsFileName, O_RDWR | O_APPEND);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX), 0);
    auto attempt = std::async(std::launch::async, [] { return PlayOneRightAttempt().recordError; });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(ReadFile(RecordsFileName), "1 = 1 : 1\r\n") << "written during the other copy's turn";
    // The other copy's line, ended or not, then its turn is over.
    ASSERT_EQ(write(other, "2 = 2 : 0", 9), 9);
    flock(other, LOCK_UN);
    close(other);
    EXPECT_EQ(attempt.get(), "");
    EXPECT_EQ(ReadFile(RecordsFileName), "1 = 1 : 1\r\n2 = 2 : 0\r\n5 = 5 : 1\r\n");
}

// The records file held by another copy, as a writer holds it for its turn.
class OtherCopysTurn {
public:
    OtherCopysTurn()
    {
        fd_ = open(RecordsFileName, O_RDWR | O_APPEND);
        EXPECT_GE(fd_, 0);
        EXPECT_EQ(flock(fd_, LOCK_EX), 0);
    }
    ~OtherCopysTurn() { End(); }
    void Write(const std::string& bytes)
    {
        EXPECT_EQ(write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void End()
    {
        if (fd_ < 0) return;
        flock(fd_, LOCK_UN);
        close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// Two copies look at the same damaged history. While the slower one waits
// to set it aside, the other has moved it aside itself and played a new
// attempt: the new history keeps its name, and the damaged one is kept
// once, not twice.
TEST_F(RecordsFaults, ResetMovesOnlyTheFileItRead)
{
    WriteFile(RecordsFileName, "1 = 1 : 1\r\n2 = 2 : 0 x\r\n");
    OtherCopysTurn other;
    auto slower = std::async(std::launch::async, [] { return RecordsViewLines(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The other copy's reset, then its attempt in a new file.
    ASSERT_EQ(MoveNoReplace(RecordsFileName, DamagedRecordsName(1).c_str()), MoveResult::Moved);
    EXPECT_EQ(PlayOneRightAttempt().recordError, "");
    other.End();
    EXPECT_EQ(slower.get(), (Lines{TamperedLine1, TamperedLine2}));
    EXPECT_EQ(ReadFile(RecordsFileName), "5 = 5 : 1\r\n");
    EXPECT_EQ(ReadFile(DamagedRecordsName(1)), "1 = 1 : 1\r\n2 = 2 : 0 x\r\n");
    EXPECT_FALSE(std::filesystem::exists(DamagedRecordsName(2)));
}

// An attempt whose copy had the file open before another copy moved it
// aside goes into the file under the name, not into the damaged one.
TEST_F(RecordsFaults, AttemptWaitingForItsTurnGoesWhereTheNameLeads)
{
    WriteFile(RecordsFileName, "bad\r\n");
    OtherCopysTurn other;
    auto attempt = std::async(std::launch::async, [] { return PlayOneRightAttempt().recordError; });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(MoveNoReplace(RecordsFileName, DamagedRecordsName(1).c_str()), MoveResult::Moved);
    other.End();
    EXPECT_EQ(attempt.get(), "");
    EXPECT_EQ(ReadFile(RecordsFileName), "5 = 5 : 1\r\n");
    EXPECT_EQ(ReadFile(DamagedRecordsName(1)), "bad\r\n");
}

// A last line without its line end is read as it stands, a line like any
// other, unless another copy is appending it: then the reading waits for
// that copy's turn to end and reads the line whole. The records view and
// the statistics alike.
TEST_F(RecordsFaults, UnfinishedLastLineOfAnAppendInProgressIsNoDamage)
{
    const std::string head = "1 = 1 : 1\r\n";
    for (const bool view : {true, false}) {
        SCOPED_TRACE(view ? "records view" : "statistics");
        const auto read = [view]() -> Lines {
            if (view) return RecordsViewLines();
            const TStatsReport s = ReadStats();
            return {std::to_string(static_cast<int>(s.End)), std::to_string(s.All.Attempts)};
        };
        const Lines whole = view ? Lines{"1옥레 = 1옥레 : 성공\n", "1옥라 = 1옥라 : 성공\n"}
                                 : Lines{std::to_string(static_cast<int>(RecordsEnd::Whole)), "2"};

        // Being appended: "5 = 5" now, " : 1" and the line end once the
        // reader waits.
        WriteFile(RecordsFileName, head + "5 = 5");
        {
            OtherCopysTurn other;
            auto reading = std::async(std::launch::async, read);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            other.Write(" : 1\r\n");
            other.End();
            EXPECT_EQ(reading.get(), whole);
        }
        EXPECT_EQ(ReadFile(RecordsFileName), head + "5 = 5 : 1\r\n");

        // Nobody appending: a last line without its line end is a line.
        WriteFile(RecordsFileName, head + "5 = 5 : 1");
        EXPECT_EQ(read(), whole);
        // And damaged when it does not read.
        WriteFile(RecordsFileName, head + "5 = 5");
        if (view) {
            EXPECT_EQ(read(), (Lines{TamperedLine1, TamperedLine2}));
            EXPECT_EQ(ReadFile(DamagedRecordsName(1)), head + "5 = 5");
            std::filesystem::remove(DamagedRecordsName(1));
        } else {
            EXPECT_EQ(read(), (Lines{std::to_string(static_cast<int>(RecordsEnd::Damaged)), "1"}));
        }
    }
}

// Runs `act` as the player: as itself, or, under root (who may write
// anything), as the ordinary user nobody, who owns the folder and its files.
void AsPlayer(const std::function<void()>& act)
{
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(seteuid(65534), 0);
    }
    act();
    if (root) {
        ASSERT_EQ(seteuid(0), 0);
    }
}

// A damaged history in a folder the player may not write: it can be
// neither moved aside nor deleted. The view says so after the two reset
// lines; an attempt is not written behind the damage, where no window would
// ever show it, but reported not kept; the statistics say the same. Once
// the folder may be written, the history is set aside and play goes on.
TEST_F(RecordsFaults, DamagedHistoryThatCannotBeSetAsideIsToldAndNotWrittenBehind)
{
    const std::string damaged = "1 = 1 : 1\r\n2 = 2 : 0\r\n\r\n";
    WriteFile(RecordsFileName, damaged);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(".", 65534, 65534), 0);
        ASSERT_EQ(chown(RecordsFileName, 65534, 65534), 0);
    }
    ASSERT_EQ(chmod(".", 0555), 0);
    AsPlayer([&] {
        EXPECT_EQ(RecordsViewLines(), (Lines{TamperedLine1, TamperedLine2, TamperedLine3}));
        const TTextLines text = BuildRecordsView();
        ASSERT_EQ(text.size(), 3u);
        EXPECT_EQ(text[2], TamperedLine3);
        EXPECT_EQ(PlayOneRightAttempt().recordError, "Cannot write file Database.txt");
        const TStatsReport s = ReadStats();
        EXPECT_EQ(s.End, RecordsEnd::Damaged);
        EXPECT_TRUE(s.Stuck);
        EXPECT_EQ(s.DamagedLine, 3);
    });
    EXPECT_EQ(ReadFile(RecordsFileName), damaged);
    ASSERT_EQ(chmod(".", 0755), 0);
    AsPlayer([&] {
        // Mended by hand in place: attempts are kept again.
        WriteFile(RecordsFileName, "1 = 1 : 1\r\n");
        EXPECT_EQ(PlayOneRightAttempt().recordError, "");
        EXPECT_EQ(ReadFile(RecordsFileName), "1 = 1 : 1\r\n5 = 5 : 1\r\n");
        // Damaged again, and set aside now.
        WriteFile(RecordsFileName, damaged);
        EXPECT_EQ(RecordsViewLines(), (Lines{TamperedLine1, TamperedLine2}));
        EXPECT_FALSE(ReadStats().Stuck);
        EXPECT_EQ(PlayOneRightAttempt().recordError, "");
    });
    EXPECT_EQ(ReadFile(DamagedRecordsName(1)), damaged);
    EXPECT_EQ(ReadFile(RecordsFileName), "5 = 5 : 1\r\n");
}

// A disk that fills while two copies answer: the copy whose line falls
// short takes back only its own bytes; every line of the other copy stays.
// The copy on the "full disk" has its file-size limit set five bytes past
// the end of the file before each try, so its lines are cut short there.
// (A short run here; bench/faults/two_writers.sh runs it long.)
TEST_F(RecordsFaults, ShortWriteTakesBackOnlyItsOwnBytes)
{
    HangGuard guard;
    const std::string line = "1 2 3 4 5 6 7 8 = 1 2 3 4 5 6 7 8 : 1\r\n";
    const std::string cut = "9 = 9 : 0\r\n";
    constexpr int Lines = 300;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        WriteFile(RecordsFileName, "");
        const pid_t full = fork();
        ASSERT_GE(full, 0);
        if (full == 0) {
            signal(SIGXFSZ, SIG_IGN);
            int written = 0;
            for (int i = 0; i < 3000; ++i) {
                std::error_code ec;
                const auto size = std::filesystem::file_size(RecordsFileName, ec);
                const rlimit limit{static_cast<rlim_t>(size) + 5, RLIM_INFINITY};
                setrlimit(RLIMIT_FSIZE, &limit);
                if (AppendWhole(RecordsFileName, cut) == AppendResult::Written) ++written;
            }
            _exit(written > 0 ? 1 : 0);
        }
        int failed = 0;
        for (int i = 0; i < Lines; ++i)
            if (AppendWhole(RecordsFileName, line) != AppendResult::Written) ++failed;
        int status = 0;
        ASSERT_EQ(waitpid(full, &status, 0), full);
        EXPECT_EQ(failed, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "a cut line was reported written";
        // Exactly the good lines, whole, and nothing else.
        std::string expected;
        for (int i = 0; i < Lines; ++i) expected += line;
        EXPECT_EQ(ReadFile(RecordsFileName), expected);
    }
}

#endif  // _WIN32

}  // namespace

/*
 * Runs the quiz from the drawing of its questions to the verdict and the line in the records file,
 * with a fake player and display that collect what they are given. Quiz state, note generator and
 * connections are global, so the fixture sets them up afresh for each test. That makes the draws
 * predictable: the first five in one octave are 5 4 2 0 0, and many expectations rest on them. A
 * test that starts a second quiz continues that sequence rather than beginning it again.
 */
#include "Quiz.h"
#include "Errors.h"
#include "Fakes.h"
#include "Notes.h"
#include "Records.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

class QuizTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetNotes();
        InitNoteStart();
        ResetQuiz();
        // The quiz goes on using these two pointers in later calls, so TearDown disconnects them
        // before the fixture's members are destroyed.
        ConnectQuiz(&player, &display);
    }
    void TearDown() override
    {
        ConnectQuiz(nullptr, nullptr);
        ResetQuiz();
        ResetNotes();
    }

    // Clicks the keys in order and returns one outcome per click, so with three questions
    // outcomes[2] belongs to the click that completes the attempt.
    std::vector<AnswerOutcome> Answer(std::initializer_list<int32_t> keys)
    {
        std::vector<AnswerOutcome> out;
        for (int32_t k : keys) out.push_back(AnswerKey(k));
        return out;
    }

    // Compares the whole struct, so that a change to an array entry beyond the current counts is
    // noticed as well.
    static bool SameState(const TQuizState& a, const TQuizState& b)
    {
        return std::memcmp(&a, &b, sizeof a) == 0;
    }

    TempDir dir;
    TFakePlayer player;
    TFakeDisplay display;
};

TEST_F(QuizTest, RoadOfOneQuiz)
{
    StartQuiz("3");
    EXPECT_EQ(player.Played, (std::vector<int32_t>{5, 4, 2}));
    player.Played.clear();

    const auto outcomes = Answer({5, 4, 2});
    EXPECT_FALSE(outcomes[0].judged);
    EXPECT_FALSE(outcomes[1].judged);
    EXPECT_TRUE(outcomes[2].judged);
    EXPECT_EQ(outcomes[2].recordError, "");
    EXPECT_EQ(player.Played, (std::vector<int32_t>{5, 4, 2}));  // every click sounds
    EXPECT_EQ(display.Results, (std::vector<std::string>{"성공"}));
    EXPECT_EQ(ReadFile(RecordsFileName), "5 4 2 = 5 4 2 : 1\r\n");
    // Judging clears the progress of the attempt but leaves QuizCount and the questions, which is
    // what lets the next click start over on the same quiz.
    EXPECT_EQ(QuizState.AnswerIndex, 0);
    EXPECT_EQ(QuizState.CorrectCount, 0);
    EXPECT_EQ(QuizState.AnswerCount, 0);
    EXPECT_EQ(QuizState.QuizCount, 3);

    // The fourth click begins a new attempt at the same questions.
    Answer({5, 1, 2});
    EXPECT_EQ(display.Results, (std::vector<std::string>{"성공", "실패"}));
    EXPECT_EQ(ReadFile(RecordsFileName), "5 4 2 = 5 4 2 : 1\r\n5 4 2 = 5 1 2 : 0\r\n");
}

TEST_F(QuizTest, RightNotesInTheWrongOrderFail)
{
    StartQuiz("3");
    Answer({2, 4, 5});
    EXPECT_EQ(display.Results, (std::vector<std::string>{"실패"}));
    EXPECT_EQ(ReadFile(RecordsFileName), "5 4 2 = 2 4 5 : 0\r\n");
}

TEST_F(QuizTest, CountAbove100IsRefusedAndChangesNothing)
{
    StartQuiz("2");
    AnswerKey(5);
    // Taken after one of two answers, so the comparison also shows that a refused count leaves a
    // half-finished attempt alone.
    const TQuizState before = QuizState;
    const uint64_t generator = NoteGenerator;
    player.Played.clear();

    StartQuiz("101");
    EXPECT_EQ(display.Notices,
              (std::vector<std::string>{"재생 가능한 최대 노드수는 100 개 입니다."}));
    EXPECT_TRUE(SameState(QuizState, before));
    EXPECT_EQ(NoteGenerator, generator);
    EXPECT_TRUE(player.Played.empty());

    // Text that is no 32-bit integer ends in an exception, unlike 101, which parses and is turned
    // down with a notice.
    EXPECT_THROW(StartQuiz("2147483648"), EConvertError);
    EXPECT_THROW(StartQuiz(""), EConvertError);
    EXPECT_THROW(StartQuiz("3a"), EConvertError);
    EXPECT_TRUE(SameState(QuizState, before));
}

TEST_F(QuizTest, HundredNotesAreAcceptedAndJudged)
{
    StartQuiz("100");
    ASSERT_EQ(player.Played.size(), 100u);
    EXPECT_EQ(QuizState.QuizCount, 100);
    for (int32_t i = 0; i < 100; ++i) AnswerKey(QuizState.QuizNotes[i]);
    EXPECT_EQ(display.Results, (std::vector<std::string>{"성공"}));
    const std::string line = ReadFile(RecordsFileName);
    // The ending \" : 1\\r\\n\" is six characters long: space, colon, space, verdict digit,
    // carriage return and line feed.
    EXPECT_EQ(line.substr(line.size() - 6), " : 1\r\n");
}

TEST_F(QuizTest, RestartMidAttemptDiscardsEarlierAnswers)
{
    StartQuiz("3");
    Answer({5, 4});
    // These are the fourth and fifth draws. Had the answers 5 4 survived the restart, the record
    // would not read 0 0 = 0 0.
    StartQuiz("2");  // draws 0 0
    EXPECT_EQ(QuizState.AnswerCount, 0);
    Answer({0, 0});
    EXPECT_EQ(ReadFile(RecordsFileName), "0 0 = 0 0 : 1\r\n");
}

TEST_F(QuizTest, ReplayPlaysTheSameQuestionsAndKeepsTheAttempt)
{
    ReplayQuiz();
    EXPECT_TRUE(player.Played.empty());
    StartQuiz("3");
    AnswerKey(5);
    player.Played.clear();
    ReplayQuiz();
    EXPECT_EQ(player.Played, (std::vector<int32_t>{5, 4, 2}));
    EXPECT_EQ(QuizState.AnswerIndex, 1);
}

TEST_F(QuizTest, ClicksWithNoQuestionOutstandingSoundButAreNotJudged)
{
    // The empty string stands for no StartQuiz call at all, since passing it on would throw; the
    // other two start a quiz without questions.
    for (const char* count : {"", "0", "-3"}) {
        SCOPED_TRACE(count);
        if (*count) StartQuiz(count);
        EXPECT_EQ(QuizState.QuizCount, 0);
        player.Played.clear();
        // 250 clicks go well past the limit of 100 notes, so an answer stored or counted by
        // mistake would show in the state checked below.
        for (int i = 0; i < 250; ++i) EXPECT_FALSE(AnswerKey(i % 15).judged);
        EXPECT_EQ(player.Played.size(), 250u);
        EXPECT_EQ(QuizState.AnswerCount, 0);
        EXPECT_EQ(QuizState.AnswerIndex, 0);
    }
    EXPECT_TRUE(display.Results.empty());
    EXPECT_FALSE(std::filesystem::exists(RecordsFileName));
}

TEST_F(QuizTest, NegativeCountAfterAQuizEmptiesIt)
{
    StartQuiz("3");
    AnswerKey(5);
    player.Played.clear();
    StartQuiz("-1");
    EXPECT_TRUE(player.Played.empty());
    EXPECT_EQ(QuizState.QuizCount, 0);
    EXPECT_EQ(QuizState.AnswerCount, 0);
    ReplayQuiz();
    EXPECT_TRUE(player.Played.empty());
}

TEST_F(QuizTest, TwoOctaveQuestionFifteenCanNeverBeAnswered)
{
    OneOctave = false;
    // Draw until a 15 comes up, then make that note the only question.
    int32_t k = -1;
    // A quiz of one note draws once per start, so each round looks at the next value of the
    // sixteen-slot range; the bound ends the loop if 15 never comes.
    for (int i = 0; i < 1000 && k != 15; ++i) {
        StartQuiz("1");
        k = QuizState.QuizNotes[0];
    }
    ASSERT_EQ(k, 15);
    for (int32_t key = 0; key <= 14; ++key) AnswerKey(key);
    // With a single question each click is a complete attempt, so the fifteen keys 0 to 14 give
    // fifteen failures.
    EXPECT_EQ(display.Results, std::vector<std::string>(15, "실패"));
}

TEST_F(QuizTest, RangeSwitchMidAttemptOnlyAffectsLaterDraws)
{
    StartQuiz("3");
    AnswerKey(5);
    OneOctave = false;
    Answer({4, 2});
    EXPECT_EQ(display.Results, (std::vector<std::string>{"성공"}));
    // Draws four to six: 8 8 3 over sixteen slots, where one octave would have given 0 0 3.
    StartQuiz("3");  // the next draws of the sixteen-slot table
    EXPECT_EQ(std::vector<int32_t>(QuizState.QuizNotes, QuizState.QuizNotes + 3),
              (std::vector<int32_t>{8, 8, 3}));
}

TEST_F(QuizTest, UnwritableRecordsFileIsReportedAndTheQuizGoesOn)
{
    std::filesystem::create_directory(RecordsFileName);  // cannot be opened for appending
    StartQuiz("1");
    const AnswerOutcome out = AnswerKey(5);
    EXPECT_TRUE(out.judged);
    // The failure to write comes back in the outcome instead of as an exception, and the verdict
    // is still shown and the attempt cleared.
    EXPECT_EQ(out.recordError, "Cannot open file Database.txt");
    EXPECT_EQ(display.Results, (std::vector<std::string>{"성공"}));
    EXPECT_EQ(QuizState.AnswerIndex, 0);
    EXPECT_EQ(QuizState.AnswerCount, 0);
}

#ifndef _WIN32
TEST_F(QuizTest, ReadOnlyRecordsFileIsReported)
{
    WriteFile(RecordsFileName, "5 = 5 : 1\r\n");
    std::filesystem::permissions(RecordsFileName, std::filesystem::perms::owner_read |
                                                      std::filesystem::perms::group_read |
                                                      std::filesystem::perms::others_read);
    // The user switched to below does not own the directory, so it is opened to everyone; only the
    // file's own mode should stand in the way of writing.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    // Root may write to any file: play the attempt as an ordinary user.
    const uid_t uid = geteuid();
    if (uid == 0) {
        ASSERT_EQ(seteuid(65534), 0);
    }
    StartQuiz("1");
    const AnswerOutcome out = AnswerKey(5);
    if (uid == 0) {
        // Root's identity is taken back before the checks, so that the rest of the test and the
        // cleanup run with the rights they began with.
        ASSERT_EQ(seteuid(0), 0);
    }
    EXPECT_EQ(out.recordError, "Cannot open file Database.txt");
    EXPECT_EQ(ReadFile(RecordsFileName), "5 = 5 : 1\r\n");
}
#endif

// The voice chosen sounds the questions, listening again and the answers;
// the next choice holds from then on, and a new start is the piano's.
TEST_F(QuizTest, TheChosenVoiceSoundsEveryNote)
{
    using V = std::vector<int32_t>;
    StartQuiz("2");
    EXPECT_EQ(player.Voices, (V{PianoVoice, PianoVoice}));
    SetQuizVoice(FluteVoice);
    ReplayQuiz();
    Answer({5, 4});
    AnswerKey(3);  // no question outstanding
    // The five flute entries are two replayed questions, two answers and one further click.
    EXPECT_EQ(player.Voices, (V{PianoVoice, PianoVoice, FluteVoice, FluteVoice, FluteVoice,
                                FluteVoice, FluteVoice}));
    EXPECT_EQ(ScaleVoice(), FluteVoice);
    ResetQuiz();
    EXPECT_EQ(QuizVoice(), PianoVoice);
}

// Mixed: the questions are those the piano would have asked; each sounds in
// a voice of its own, listening again repeats the voices, and each answer
// sounds in the voice of the question it answers. The whole recording and
// a key with nothing to answer play in the piano's.
TEST_F(QuizTest, MixedVoicesKeepTheQuestionsAndFollowEachQuestion)
{
    // The generator state is kept so that the mixed quiz can start from the same point as the
    // piano quiz; equal questions then show that choosing voices does not disturb the note draws.
    const uint64_t draw = NoteGenerator;
    StartQuiz("100");
    const std::vector<int32_t> pianoQuestions = player.Played;
    player.Played.clear();
    player.Voices.clear();

    NoteGenerator = draw;
    SetQuizVoice(MixedVoices);
    EXPECT_EQ(QuizVoice(), MixedVoices);
    StartQuiz("100");
    EXPECT_EQ(player.Played, pianoQuestions);
    const std::vector<int32_t> voices = player.Voices;
    // A hundred questions are enough here for each voice to turn up at least once.
    for (int32_t voice = 0; voice < VoiceCount; ++voice)
        EXPECT_NE(std::count(voices.begin(), voices.end(), voice), 0) << voice;

    player.Voices.clear();
    ReplayQuiz();
    EXPECT_EQ(player.Voices, voices);

    player.Voices.clear();
    for (int32_t i = 0; i < 100; ++i) AnswerKey(pianoQuestions[static_cast<size_t>(i)]);
    EXPECT_EQ(player.Voices, voices);
    EXPECT_EQ(display.Results.back(), VerdictSuccess);

    player.Voices.clear();
    // Leaves no questions, so the key has no question whose voice it could take.
    StartQuiz("0");
    AnswerKey(2);
    EXPECT_EQ(player.Voices, (std::vector<int32_t>{PianoVoice}));
    EXPECT_EQ(ScaleVoice(), PianoVoice);
}

// A quiz started in one voice and replayed after 섞어서 is chosen gets its
// voices drawn then, and keeps them.
TEST_F(QuizTest, MixedChosenMidQuizDrawsItsVoicesOnce)
{
    StartQuiz("100");
    SetQuizVoice(MixedVoices);
    player.Voices.clear();
    ReplayQuiz();
    const std::vector<int32_t> voices = player.Voices;
    // If no voices were drawn at the replay, all 100 questions would still sound in the piano's
    // voice they were started in.
    EXPECT_NE(std::count(voices.begin(), voices.end(), PianoVoice), 100);
    player.Voices.clear();
    ReplayQuiz();
    EXPECT_EQ(player.Voices, voices);
}

}  // namespace

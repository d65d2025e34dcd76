#include "Quiz.h"

#include "Notes.h"
#include "ParseInt.h"
#include "Records.h"

TQuizState QuizState;

namespace {
INotePlayer* Player = nullptr;
IQuizDisplay* Display = nullptr;

void Play(int32_t k)
{
    if (Player) Player->PlayNote(k);
}
}  // namespace

void ConnectQuiz(INotePlayer* player, IQuizDisplay* display)
{
    Player = player;
    Display = display;
}

void StartQuiz(std::string_view countText)
{
    const int32_t count = ParseInt(countText);
    if (count > MaxQuizNotes) {
        if (Display) Display->ShowNotice(TooManyNotesNotice);
        return;
    }
    QuizState.QuizCount = count > 0 ? count : 0;
    QuizState.AnswerIndex = 0;
    QuizState.CorrectCount = 0;
    QuizState.AnswerCount = 0;
    for (int32_t i = 0; i < QuizState.QuizCount; ++i) {
        QuizState.QuizNotes[i] = RandomNote(RangeOf(OneOctave).DrawnNotes);
        Play(QuizState.QuizNotes[i]);
    }
}

void ReplayQuiz()
{
    // The count is read on every turn: nothing here changes it.
    for (int32_t i = 0; i < QuizState.QuizCount; ++i) Play(QuizState.QuizNotes[i]);
}

AnswerOutcome AnswerKey(int32_t key)
{
    TQuizState& q = QuizState;
    if (q.QuizCount <= 0 || q.AnswerIndex >= q.QuizCount) {
        // No question is outstanding: the key sounds, nothing is judged.
        Play(key);
        return {};
    }

    const int32_t asked = q.QuizNotes[q.AnswerIndex];
    ++q.AnswerIndex;
    if (asked == key) ++q.CorrectCount;
    q.Answers[q.AnswerCount++] = key;

    Play(key);

    if (q.AnswerIndex != q.QuizCount) return {};

    const bool success = q.CorrectCount == q.QuizCount;
    if (Display) Display->ShowResult(success ? VerdictSuccess : VerdictFailure);
    AnswerOutcome outcome{true, WriteRecord(success)};
    q.AnswerCount = 0;
    q.CorrectCount = 0;
    q.AnswerIndex = 0;
    return outcome;
}

void ResetQuiz()
{
    QuizState = TQuizState{};
}

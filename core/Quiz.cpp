/*
 * Runs the single quiz held in QuizState: StartQuiz draws and sounds the questions, ReplayQuiz
 * sounds them again, and AnswerKey matches clicks to them in order. The click that answers the
 * last question shows the verdict, writes the record and rewinds the attempt, so the same
 * questions can be answered again. A null player or display is skipped, and judging goes on
 * without it.
 */
#include "Quiz.h"

#include "Notes.h"
#include "ParseInt.h"
#include "Records.h"

#include <random>

TQuizState QuizState;

namespace {
INotePlayer* Player = nullptr;
IQuizDisplay* Display = nullptr;

int32_t Choice = PianoVoice;
// The voices drawn for the questions of the current quiz under MixedVoices,
// once needed; their own generator leaves the questions' draw alone.
int32_t QuestionVoices[MaxQuizNotes] = {};
bool VoicesDrawn = false;
std::minstd_rand& VoiceDraw()
{
    static std::minstd_rand draw(std::random_device{}());
    return draw;
}

// The voice question i sounds in.
int32_t VoiceOf(int32_t i)
{
    if (Choice != MixedVoices) return Choice;
    // All voices are drawn together and kept until the next StartQuiz or ResetQuiz, so switching
    // to one voice and back repeats the same mix.
    if (!VoicesDrawn) {
        std::uniform_int_distribution<int32_t> voice(0, VoiceCount - 1);
        for (int32_t q = 0; q < MaxQuizNotes; ++q) QuestionVoices[q] = voice(VoiceDraw());
        VoicesDrawn = true;
    }
    return QuestionVoices[i];
}

void Play(int32_t k, int32_t voice)
{
    if (!Player) return;
    Player->SetVoice(voice);
    Player->PlayNote(k);
}
}  // namespace

void SetQuizVoice(int32_t choice)
{
    Choice = choice >= 0 && choice < VoiceCount ? choice : MixedVoices;
}

int32_t QuizVoice()
{
    return Choice;
}

int32_t ScaleVoice()
{
    return Choice == MixedVoices ? PianoVoice : Choice;
}

void ConnectQuiz(INotePlayer* player, IQuizDisplay* display)
{
    Player = player;
    Display = display;
}

void StartQuiz(std::string_view countText)
{
    // A throw here, or the refusal below, leaves the previous quiz and its attempt untouched.
    const int32_t count = ParseInt(countText);
    if (count > MaxQuizNotes) {
        if (Display) Display->ShowNotice(TooManyNotesNotice);
        return;
    }
    QuizState.QuizCount = count > 0 ? count : 0;
    QuizState.AnswerIndex = 0;
    QuizState.CorrectCount = 0;
    QuizState.AnswerCount = 0;
    VoicesDrawn = false;
    for (int32_t i = 0; i < QuizState.QuizCount; ++i) {
        QuizState.QuizNotes[i] = RandomNote(RangeOf(OneOctave).DrawnNotes);
        Play(QuizState.QuizNotes[i], VoiceOf(i));
    }
}

// Leaves the attempt's counters alone, so answers already given still count.
void ReplayQuiz()
{
    // The count is read on every turn: nothing here changes it.
    for (int32_t i = 0; i < QuizState.QuizCount; ++i) Play(QuizState.QuizNotes[i], VoiceOf(i));
}

AnswerOutcome AnswerKey(int32_t key)
{
    TQuizState& q = QuizState;
    if (q.QuizCount <= 0 || q.AnswerIndex >= q.QuizCount) {
        // No question is outstanding: the key sounds, nothing is judged.
        Play(key, ScaleVoice());
        return {};
    }

    const int32_t asked = q.QuizNotes[q.AnswerIndex];
    // Taken before the index moves on, or the answer would sound in the next question's voice.
    const int32_t voice = VoiceOf(q.AnswerIndex);
    ++q.AnswerIndex;
    if (asked == key) ++q.CorrectCount;
    q.Answers[q.AnswerCount++] = key;

    Play(key, voice);

    if (q.AnswerIndex != q.QuizCount) return {};

    const bool success = q.CorrectCount == q.QuizCount;
    if (Display) Display->ShowResult(success ? VerdictSuccess : VerdictFailure);
    // WriteRecord reads the answers from QuizState, so the counters are cleared only afterwards.
    AnswerOutcome outcome{true, WriteRecord(success)};
    q.AnswerCount = 0;
    q.CorrectCount = 0;
    q.AnswerIndex = 0;
    return outcome;
}

void ResetQuiz()
{
    // The connected player and display stay.
    QuizState = TQuizState{};
    Choice = PianoVoice;
    VoicesDrawn = false;
}

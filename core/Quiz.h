#pragma once
// The one quiz of the program: the questions asked, the answers of the
// current attempt, and its judgement.
#include "QuizState.h"
#include "Voices.h"

#include <cstdint>
#include <string>
#include <string_view>

// Sounds notes for the quiz. PlayNote sounds note index k for one second and
// returns when the note has stopped; SetVoice picks the voice (Voices.h) of
// the notes played after it.
class INotePlayer {
public:
    virtual ~INotePlayer() = default;
    virtual void PlayNote(int32_t k) = 0;
    virtual void SetVoice(int32_t voice) { (void)voice; }
};

// Shows the quiz to the player. ShowNotice returns when the player has
// dismissed the message; ShowResult puts a verdict into the result label.
class IQuizDisplay {
public:
    virtual ~IQuizDisplay() = default;
    virtual void ShowNotice(const std::string& text) = 0;
    virtual void ShowResult(const std::string& text) = 0;
};

inline constexpr const char* VerdictSuccess = "성공";
inline constexpr const char* VerdictFailure = "실패";
inline constexpr const char* TooManyNotesNotice = "재생 가능한 최대 노드수는 100 개 입니다.";

// Gives the engine its note player and display (either may be null).
void ConnectQuiz(INotePlayer* player, IQuizDisplay* display);

// Starts a new quiz from the text of the count field. Throws EConvertError
// when the text is not an integer; a count above 100 is refused with a notice.
// A count of 0 or below asks nothing.
void StartQuiz(std::string_view countText);

// Plays the questions of the current quiz again.
void ReplayQuiz();

struct AnswerOutcome {
    bool judged = false;      // this click completed an attempt
    std::string recordError;  // why the attempt is not in the records file;
                              // empty when it was recorded (or not judged)
};

// One click on key `key` (0..14). The key always sounds. When it completes
// the attempt, the verdict is shown and the attempt is recorded; a record
// that could not be written is reported back, never thrown.
AnswerOutcome AnswerKey(int32_t key);

// The voice the quiz sounds in: a voice of Voices.h, or MixedVoices. The
// questions, listening again and the answers follow it; under MixedVoices
// each question of a quiz sounds in a voice drawn for it (by a draw of its
// own: the questions are those the one voice would have had), listening
// again repeats those voices, and an answer sounds in the voice of the
// question it answers (in the piano's when no question is outstanding). The
// program starts with the piano.
void SetQuizVoice(int32_t choice);
int32_t QuizVoice();
// The voice the whole recording plays in (전체듣기): the one chosen, the
// piano's under MixedVoices.
int32_t ScaleVoice();

// Empties the quiz, as at program start (the piano chosen again).
void ResetQuiz();

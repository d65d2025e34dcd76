#pragma once
// The program-wide state of the one quiz: the questions asked and the answers
// of the current attempt. The quiz engine keeps it; the records file reads it.
#include <cstdint>

inline constexpr int32_t MaxQuizNotes = 100;

struct TQuizState {
    int32_t QuizCount = 0;                 // questions of the current quiz
    int32_t QuizNotes[MaxQuizNotes] = {};  // the questions, in the order played
    int32_t AnswerIndex = 0;               // next question to be answered
    int32_t CorrectCount = 0;              // answers of this attempt that matched
    int32_t Answers[MaxQuizNotes] = {};    // keys clicked in this attempt
    int32_t AnswerCount = 0;               // entries used in Answers
};
extern TQuizState QuizState;

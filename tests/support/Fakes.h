#pragma once
// Stand-ins for the note player and the quiz display that only note what
// the quiz engine asks of them.
#include "Quiz.h"

#include <cstdint>
#include <string>
#include <vector>

class TFakePlayer : public INotePlayer {
public:
    std::vector<int32_t> Played;
    std::vector<int32_t> Voices;  // the voice of each note played
    void PlayNote(int32_t k) override
    {
        Played.push_back(k);
        Voices.push_back(voice_);
    }
    void SetVoice(int32_t voice) override { voice_ = voice; }

private:
    int32_t voice_ = PianoVoice;
};

class TFakeDisplay : public IQuizDisplay {
public:
    std::vector<std::string> Notices, Results;
    void ShowNotice(const std::string& text) override { Notices.push_back(text); }
    void ShowResult(const std::string& text) override { Results.push_back(text); }
};

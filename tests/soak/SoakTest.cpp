// A long session: thousands of judged attempts through the quiz engine, the
// real note player on an in-memory sound output and the real records file.
// Every attempt must be in the file, the file must read back whole, every
// note must sound whole, and resident memory must not grow.
#include "Measure.h"
#include "MemoryAudioDevice.h"
#include "NotePlayer.h"
#include "Notes.h"
#include "Quiz.h"
#include "Records.h"
#include "RecordsView.h"
#include "Sanitizer.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int Attempts = 2400;
constexpr int Window = 300;  // attempts at the start and at the end compared
constexpr long ToleranceKiB = 256;
constexpr int64_t NoteFrames = AudioRate;  // one second

// A recording whose every sample tells where it came from, so a note taken
// from the wrong place or cut short cannot pass unnoticed.
std::vector<int16_t> MarkedRecording(int64_t frames)
{
    std::vector<int16_t> pcm(static_cast<size_t>(frames) * AudioChannels);
    for (int64_t f = 0; f < frames; ++f) {
        pcm[static_cast<size_t>(2 * f)] = static_cast<int16_t>(f % 32749);
        pcm[static_cast<size_t>(2 * f + 1)] = static_cast<int16_t>(-(f % 32719));
    }
    return pcm;
}

// The note player as the game holds it, on a device that is pulled right
// away instead of by a sound card, and without the one-second wait. After
// each note it checks what the device handed out and forgets it.
class CheckedPlayer : public INotePlayer {
public:
    explicit CheckedPlayer(std::vector<int16_t> pcm) : pcm_(pcm)
    {
        auto device = std::make_unique<TMemoryAudioDevice>(std::move(pcm));
        device_ = device.get();
        player_ = std::make_unique<TNotePlayer>(std::move(device));
        player_->SetWaiter([this](TNotePlayer::Clock::time_point) { device_->PullAll(); });
    }

    void PlayNote(int32_t k) override
    {
        player_->PlayNote(k);
        ++notes;
        const std::vector<int16_t>& out = device_->Output();
        const int64_t total = static_cast<int64_t>(pcm_.size()) / AudioChannels;
        const int64_t from =
            std::min<int64_t>(static_cast<int64_t>(NoteStart[k]) * AudioRate / 1000, total);
        const int64_t frames = std::min<int64_t>(NoteFrames, total - from);
        const size_t samples = static_cast<size_t>(frames) * AudioChannels;
        if (out.size() < samples ||
            std::memcmp(out.data(), pcm_.data() + from * AudioChannels,
                        samples * sizeof(int16_t)) != 0 ||
            std::any_of(out.begin() + static_cast<ptrdiff_t>(samples), out.end(),
                        [](int16_t s) { return s != 0; })) {
            ++badNotes;
        }
        device_->ClearOutput();
    }

    int notes = 0;
    int badNotes = 0;

private:
    std::vector<int16_t> pcm_;
    TMemoryAudioDevice* device_ = nullptr;
    std::unique_ptr<TNotePlayer> player_;
};

struct CountingDisplay : IQuizDisplay {
    int notices = 0, successes = 0, failures = 0;
    void ShowNotice(const std::string&) override { ++notices; }
    void ShowResult(const std::string& t) override
    {
        ++(t == VerdictSuccess ? successes : failures);
    }
};

std::string Numbers(const int32_t* v, int32_t n)
{
    std::string s;
    for (int32_t i = 0; i < n; ++i) s += std::to_string(v[i]) + ' ';
    return s;
}

std::string Names(const int32_t* v, int32_t n)
{
    std::string s;
    for (int32_t i = 0; i < n; ++i) s += DisplayName(v[i]) + ' ';
    return s;
}

class Soak : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetNotes();
        InitNoteStart();
        ResetQuiz();
    }
    void TearDown() override
    {
        ConnectQuiz(nullptr, nullptr);
        ResetQuiz();
        ResetNotes();
    }
    TempDir dir;
};

TEST_F(Soak, ThousandsOfAttemptsAreAllRecordedAndMemoryStaysFlat)
{
    // 19.6 s: the last slot (18400 ms) runs off the end, as in the game.
    CheckedPlayer player(MarkedRecording(AudioRate * 196 / 10));
    CountingDisplay display;
    ConnectQuiz(&player, &display);

    // Quizzes of 1 to 8 notes and one of 100, both ranges; each quiz is
    // answered ten times, alternately right and with one key off.
    const int counts[] = {3, 1, 5, 8, 2, 100, 4, 7, 6};
    // What the file and the view must hold is kept in files of its own, so
    // that the test's memory does not grow with the session either.
    std::FILE* expectedFile = std::fopen("expected-file", "wb");
    std::FILE* expectedView = std::fopen("expected-view", "wb");
    ASSERT_TRUE(expectedFile && expectedView);
    long startKiB = -1, endKiB = -1;
    int judged = 0, recordErrors = 0;
    for (int a = 0; a < Attempts; ++a) {
        if (a % 10 == 0) {
            OneOctave = (a / 10) % 3 != 2;
            StartQuiz(std::to_string(counts[(a / 10) % std::size(counts)]));
        }
        const int32_t n = QuizState.QuizCount;
        std::vector<int32_t> keys(QuizState.QuizNotes, QuizState.QuizNotes + n);
        for (int32_t& k : keys) k = std::min(k, 14);  // no key answers slot 15
        if (a % 2 == 1)
            keys[static_cast<size_t>(a) % keys.size()] =
                (keys[static_cast<size_t>(a) % keys.size()] + 1) % 15;
        const bool success = std::equal(keys.begin(), keys.end(), QuizState.QuizNotes);

        for (size_t i = 0; i < keys.size(); ++i) {
            const AnswerOutcome out = AnswerKey(keys[i]);
            ASSERT_EQ(out.judged, i + 1 == keys.size()) << "attempt " << a;
            if (out.judged) {
                ++judged;
                recordErrors += !out.recordError.empty();
            }
        }
        const std::string line = Numbers(QuizState.QuizNotes, n) + "= " + Numbers(keys.data(), n) +
                                 ": " + (success ? "1" : "0") + "\r\n";
        const std::string text = Names(QuizState.QuizNotes, n) + "= " + Names(keys.data(), n) +
                                 ": " + (success ? "성공\n" : "실패\n");
        std::fputs(line.c_str(), expectedFile);
        std::fputs(text.c_str(), expectedView);

        // The records window is opened now and then while the file grows.
        if (a % 250 == 249) {
            const std::vector<std::string> view = RecordsViewLines();
            ASSERT_EQ(view.size(), static_cast<size_t>(a + 1));
            ASSERT_EQ(view.back(), text) << "after attempt " << a;
        }
        if (a == Window) startKiB = ResidentKiB();
        if (a >= Attempts - Window) endKiB = std::max(endKiB, ResidentKiB());
    }

    EXPECT_EQ(judged, Attempts);
    EXPECT_EQ(recordErrors, 0);
    EXPECT_EQ(display.successes + display.failures, Attempts);
    EXPECT_GT(display.successes, Attempts / 4);
    EXPECT_GT(display.failures, Attempts / 4);
    EXPECT_EQ(player.badNotes, 0) << "of " << player.notes << " notes";
    std::fclose(expectedFile);
    std::fclose(expectedView);
    EXPECT_EQ(ReadFile(RecordsFileName), ReadFile("expected-file"));
    const std::vector<std::string> view = RecordsViewLines();
    EXPECT_EQ(view.size(), static_cast<size_t>(Attempts));
    std::string viewText;
    for (const std::string& entry : view) viewText += entry;
    EXPECT_EQ(viewText, ReadFile("expected-view"));

    std::printf("soak: %d attempts judged, %zu lines read back, %d notes sounded, "
                "resident memory %ld KiB after attempt %d, at most %ld KiB in the last %d\n",
                judged, view.size(), player.notes, startKiB, Window, endKiB, Window);
    RecordProperty("attempts", judged);
    RecordProperty("start_kib", static_cast<int>(startKiB));
    RecordProperty("end_kib", static_cast<int>(endKiB));
#ifndef TONVELL_ASAN
    // (Under AddressSanitizer freed memory is kept aside on purpose, so
    // resident memory says nothing there; LeakSanitizer checks at exit.)
    if (startKiB >= 0) {
        EXPECT_LE(endKiB, startKiB + ToleranceKiB);
    }
#endif
}

}  // namespace

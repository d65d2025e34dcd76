// The player logic on the in-memory device: what PlayNote, PlayAll and the
// stop guard hand to the output, frame for frame.
#include "AudioTestUtil.h"
#include "MemoryAudioDevice.h"
#include "Notes.h"

#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

constexpr int64_t NoteFrames = 44100;
constexpr int64_t Chunk = 512;

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitNoteStart();
        auto dev = std::make_unique<TMemoryAudioDevice>(DecodedScale(), Chunk);
        device = dev.get();
        player = std::make_unique<TNotePlayer>(std::move(dev));
    }
    void TearDown() override { ResetNotes(); }

    const std::vector<int16_t>& pcm = DecodedScale();
    int64_t total = static_cast<int64_t>(DecodedScale().size()) / AudioChannels;
    TMemoryAudioDevice* device = nullptr;
    std::unique_ptr<TNotePlayer> player;
};

// How the output takes frames while PlayNote waits: callbacks of some size
// at each of the player's looks, or (0) not at all, an output that has
// stalled.
struct NoteCase {
    int32_t k;
    int64_t pullPerWait;
};

class PlayNoteTest : public PlayerTest, public ::testing::WithParamInterface<NoteCase> {};

TEST_P(PlayNoteTest, HandsOutExactlyOneSecondOfItsSlot)
{
    const NoteCase c = GetParam();
    const int64_t start = MsToFrame(NoteStart[c.k]);
    ASSERT_LE(start + NoteFrames, total) << "the recording must hold slot " << c.k;

    const int64_t lead = AudioRate * TNotePlayer::HandOverLead.count() / 1000;
    player->SetWaiter([&](TNotePlayer::Clock::time_point) { device->Pull(c.pullPerWait); });
    player->PlayNote(c.k);
    // Returned once the output had taken the note but for the lead, and
    // not before.
    const int64_t left = device->FramesPending();
    EXPECT_LE(left, lead);
    EXPECT_GT(left + c.pullPerWait, lead);
    device->PullAll();

    const auto& out = device->Output();
    EXPECT_TRUE(SameFrames(out, 0, pcm, start, NoteFrames));
    EXPECT_TRUE(SilentFrom(out, NoteFrames));
    EXPECT_FALSE(device->Mixer().Playing());
    EXPECT_EQ(device->Mixer().PositionFrames(), start + NoteFrames);

    // Nothing more comes out afterwards.
    device->Pull(4 * Chunk);
    EXPECT_TRUE(SilentFrom(device->Output(), NoteFrames));
}

INSTANTIATE_TEST_SUITE_P(Slots, PlayNoteTest,
                         ::testing::Values(NoteCase{0, 512}, NoteCase{0, 1024}, NoteCase{1, 4410},
                                           NoteCase{7, 333}, NoteCase{8, 1024},
                                           NoteCase{14, 16384}));

// The notes of a quiz, each played when the one before returns, come out
// back to back: slot n+1 starts exactly 44,100 frames after slot n, from the
// first note on, a slot that runs off the recording's end (15, silence
// after it for the rest of its second) included.
TEST_F(PlayerTest, NotesFollowEachOtherFrameForFrame)
{
    player->SetWaiter([&](TNotePlayer::Clock::time_point) { device->Pull(Chunk); });
    const int32_t notes[] = {5, 4, 15, 2, 5, 0};
    for (int32_t k : notes) player->PlayNote(k);
    device->PullAll();
    const auto& out = device->Output();
    ASSERT_GE(static_cast<int64_t>(out.size()), 6 * NoteFrames * AudioChannels);
    int64_t at = 0;
    for (int32_t k : notes) {
        const int64_t from = MsToFrame(NoteStart[k]);
        const int64_t sound = std::min(NoteFrames, total - from);
        EXPECT_TRUE(SameFrames(out, at, pcm, from, sound)) << "note " << k << " at " << at;
        if (sound < NoteFrames) {
            const std::vector<int16_t> rest(out.begin() + (at + sound) * AudioChannels,
                                            out.begin() + (at + NoteFrames) * AudioChannels);
            EXPECT_TRUE(SilentFrom(rest, 0)) << "after slot " << k;
        }
        at += NoteFrames;
    }
    EXPECT_TRUE(SilentFrom(out, at));
}

// Notes in several voices, as a mixed quiz plays them: each the slot of its
// own voice's recording, one right behind the other. A voice's recording is
// asked for once, when the voice is first picked, and never for a voice not
// picked.
TEST_F(PlayerTest, NotesInOtherVoicesFollowFrameForFrame)
{
    // A second recording that differs from the piano's in every frame.
    std::vector<int16_t> other(pcm.size());
    for (size_t i = 0; i < other.size(); ++i) other[i] = static_cast<int16_t>(~pcm[i]);
    std::vector<int32_t> asked;
    auto dev = std::make_unique<TMemoryAudioDevice>(pcm, Chunk);
    TMemoryAudioDevice* mixed = dev.get();
    TNotePlayer voices(std::move(dev), [&](int32_t voice) {
        asked.push_back(voice);
        return std::make_shared<TPcmBuffer>(other);
    });
    voices.SetWaiter([&](TNotePlayer::Clock::time_point) { mixed->Pull(Chunk); });
    const struct {
        int32_t voice, k;
    } notes[] = {{FluteVoice, 5}, {PianoVoice, 4}, {FluteVoice, 2}, {SineVoice, 7}};
    for (const auto& n : notes) {
        voices.SetVoice(n.voice);
        voices.PlayNote(n.k);
    }
    mixed->PullAll();
    EXPECT_EQ(asked, (std::vector<int32_t>{FluteVoice, SineVoice}));
    const auto& out = mixed->Output();
    int64_t at = 0;
    for (const auto& n : notes) {
        EXPECT_TRUE(SameFrames(out, at, n.voice == PianoVoice ? pcm : other,
                               MsToFrame(NoteStart[n.k]), NoteFrames))
            << "voice " << n.voice << " note " << n.k;
        at += NoteFrames;
    }
    EXPECT_TRUE(SilentFrom(out, at));

    // The whole recording of the voice picked.
    mixed->ClearOutput();
    voices.SetVoice(FluteVoice);
    voices.PlayAll();
    mixed->Pull(4096);
    EXPECT_TRUE(SameFrames(mixed->Output(), 0, other, 0, 4096));
}

// An output that takes nothing (stalled, gone, or still opening), or one
// that failed after the note was cued and so has nothing pending at all: the
// note takes its second of wall clock, no more, and is then dropped, so that
// it never sounds late.
TEST_F(PlayerTest, NoteOnAStalledOrFailedOutputTakesItsSecondAndIsDropped)
{
    for (const bool failed : {false, true}) {
        SCOPED_TRACE(failed ? "failed output" : "stalled output");
        device->SetFlowing(false);
        device->SetFailed(failed);
        std::vector<TNotePlayer::Clock::time_point> deadlines;
        player->SetWaiter([&](TNotePlayer::Clock::time_point d) {
            deadlines.push_back(d);
            std::this_thread::sleep_until(d);
        });
        const auto before = TNotePlayer::Clock::now();
        player->PlayNote(3);
        const auto took = TNotePlayer::Clock::now() - before;
        EXPECT_GE(took, std::chrono::milliseconds(1000));
        ASSERT_FALSE(deadlines.empty());
        // (the player's own second begins a moment after `before`)
        EXPECT_LE(deadlines.back() - before, std::chrono::milliseconds(1010));
        device->SetFailed(false);
        EXPECT_EQ(device->FramesPending(), 0);
        device->SetFlowing(true);
        device->ClearOutput();
        device->Pull(4 * Chunk);
        EXPECT_TRUE(SilentFrom(device->Output(), 0));
    }
}

// An output that flows but never takes the note: the player gives up on it
// at the note's limit after the cue, and no wait it asks for lies beyond.
TEST_F(PlayerTest, ANoteNeverTakenHoldsThePlayerNoLongerThanItsLimit)
{
    std::vector<TNotePlayer::Clock::time_point> deadlines;
    TNotePlayer::Clock::time_point firstWait{};  // after the cue
    player->SetWaiter([&](TNotePlayer::Clock::time_point d) {
        if (deadlines.empty()) firstWait = TNotePlayer::Clock::now();
        deadlines.push_back(d);
        std::this_thread::sleep_until(d);
    });
    const auto before = TNotePlayer::Clock::now();
    player->PlayNote(6);
    const auto after = TNotePlayer::Clock::now();
    ASSERT_FALSE(deadlines.empty());
    for (const auto& d : deadlines) EXPECT_LE(d - firstWait, TNotePlayer::NoteLimit);
    EXPECT_GE(after - before, TNotePlayer::NoteLimit);
    // Dropped, not left to sound late.
    EXPECT_EQ(device->FramesPending(), 0);
    EXPECT_FALSE(device->Mixer().Playing());
}

TEST_F(PlayerTest, DefaultWaitFollowsTheNote)
{
    // No waiter: the player sleeps; the output here takes nothing, so the
    // note is given its second.
    device->SetFlowing(false);
    const auto before = TNotePlayer::Clock::now();
    player->PlayNote(3);
    EXPECT_GE(TNotePlayer::Clock::now() - before, std::chrono::milliseconds(1000));
}

// The guard never cuts a note, even one from 10000 ms on (slot 8 in one
// octave sounds its full second); it cuts the whole scale.
TEST_F(PlayerTest, GuardLeavesANoteWhole)
{
    player->SetWaiter([&](TNotePlayer::Clock::time_point) { device->Pull(Chunk); });
    player->PlayNote(8);
    ASSERT_GT(device->FramesPending(), 0);
    while (device->FramesPending() > 0) {
        player->GuardTick();
        device->Pull(Chunk);
    }
    EXPECT_TRUE(SameFrames(device->Output(), 0, pcm, MsToFrame(NoteStart[8]), NoteFrames));
}

// PlayAll with the guard ticking every 100 ms of output: the output is the
// recording from its start to a little past 10000 ms, then silence.
TEST_F(PlayerTest, GuardStopsPlayAllAfterTheEighthNote)
{
    player->PlayAll();
    const int64_t tickFrames = MsToFrame(100);
    int64_t pulled = 0;
    int64_t nextTick = tickFrames;
    int64_t stoppedAt = -1;
    while (pulled < MsToFrame(12000)) {
        device->Pull(Chunk);
        pulled += Chunk;
        if (pulled >= nextTick) {
            const bool wasPlaying = device->Mixer().Playing();
            const int64_t pos = device->Mixer().PositionFrames();
            const bool reached = device->PositionMs() >= GuardStopMs;
            player->GuardTick();
            if (!reached)
                ASSERT_TRUE(device->Mixer().Playing()) << "stopped early at frame " << pos;
            else if (wasPlaying)
                stoppedAt = pos;
            EXPECT_FALSE(device->Mixer().Playing() && reached);
            nextTick += tickFrames;
        }
    }
    ASSERT_GE(stoppedAt, MsToFrame(GuardStopMs) - AudioRate / 1000);
    // Within one tick and one callback of 10000 ms: after the eighth note,
    // well before the ninth note's attack about 0.3 s into slot 8.
    EXPECT_LE(stoppedAt, MsToFrame(GuardStopMs) + tickFrames + Chunk);
    const auto& out = device->Output();
    EXPECT_TRUE(SameFrames(out, 0, pcm, 0, stoppedAt));
    EXPECT_TRUE(SilentFrom(out, stoppedAt));
    // The position stays where the guard stopped it.
    EXPECT_EQ(device->Mixer().PositionFrames(), stoppedAt);
}

TEST_F(PlayerTest, GuardActsOnlyFromTenSeconds)
{
    struct Case {
        int32_t ms;
        bool stops;
    };
    for (Case c : {Case{0, false}, Case{9999, false}, Case{10000, true}, Case{15000, true}}) {
        device->Seek(PianoVoice, c.ms);
        device->Play();
        player->GuardTick();
        EXPECT_EQ(device->Mixer().Playing(), !c.stops) << c.ms << " ms";
        EXPECT_EQ(device->PositionMs(), c.ms) << c.ms << " ms";
    }
    // Ticks on an idle device change nothing.
    device->Seek(PianoVoice, 12000);
    player->GuardTick();
    EXPECT_FALSE(device->Mixer().Playing());
    EXPECT_EQ(device->PositionMs(), 12000);
}

TEST_F(PlayerTest, SeekStopsAPlayAndStopKeepsThePosition)
{
    player->PlayAll();
    device->Pull(1000);
    device->Stop();
    EXPECT_EQ(device->Mixer().PositionFrames(), 1000);
    device->Play();
    device->Pull(1000);
    EXPECT_TRUE(SameFrames(device->Output(), 0, pcm, 0, 2000));

    device->Seek(PianoVoice, 5000);
    EXPECT_FALSE(device->Mixer().Playing());
    EXPECT_EQ(device->PositionMs(), 5000);
    EXPECT_EQ(device->Mixer().PositionFrames(), MsToFrame(5000));
    device->Pull(Chunk);
    EXPECT_TRUE(SilentFrom(device->Output(), 2000));

    // Play resumes at the exact frame of the seek.
    device->Play();
    device->Pull(Chunk);
    EXPECT_TRUE(SameFrames(device->Output(), 2000 + Chunk, pcm, MsToFrame(5000), Chunk));
}

TEST_F(PlayerTest, PlayNoteCutsPlayAll)
{
    player->PlayAll();
    device->Pull(3 * Chunk);
    device->ClearOutput();
    player->SetWaiter([&](TNotePlayer::Clock::time_point) { device->PullAll(); });
    player->PlayNote(6);
    EXPECT_TRUE(SameFrames(device->Output(), 0, pcm, MsToFrame(NoteStart[6]), NoteFrames));
    EXPECT_TRUE(SilentFrom(device->Output(), NoteFrames));
}

// A device whose every command fails.
class BrokenDevice : public IAudioDevice {
public:
    void AddVoice(int32_t, std::shared_ptr<IPcmSource>) override
    {
        throw std::runtime_error("voice");
    }
    void Seek(int32_t, int32_t) override { throw std::runtime_error("seek"); }
    void Play(int64_t) override { throw std::runtime_error("play"); }
    void Cue(int32_t, int32_t, int64_t) override { throw std::runtime_error("cue"); }
    void Stop() override { throw std::runtime_error("stop"); }
    int32_t PositionMs() const override { throw std::runtime_error("position"); }
    bool Playing() const override { throw std::runtime_error("playing"); }
    int64_t FramesPending() const override { throw std::runtime_error("pending"); }
    bool Flowing() const override { throw std::runtime_error("flowing"); }
    Clock::time_point HeardBy() const override { throw std::runtime_error("heard"); }
    void Close() override { throw std::runtime_error("close"); }
};

TEST(PlayerFailures, DeviceFailuresAreIgnored)
{
    InitNoteStart();
    TNotePlayer player(std::make_unique<BrokenDevice>());
    bool waited = false;
    player.SetWaiter([&](TNotePlayer::Clock::time_point) { waited = true; });
    EXPECT_NO_THROW(player.PlayNote(0));
    EXPECT_TRUE(waited) << "a failing device still takes the note's second";
    EXPECT_NO_THROW(player.WaitHeard());
    EXPECT_NO_THROW(player.PlayAll());
    EXPECT_NO_THROW(player.GuardTick());
    EXPECT_FALSE(player.Sounding());
    EXPECT_NO_THROW(player.Close());
    ResetNotes();
}

}  // namespace

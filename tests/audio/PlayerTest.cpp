// The player logic on the in-memory device: what PlayNote, PlayAll and the
// stop guard hand to the output, frame for frame.
#include "AudioTestUtil.h"
#include "MemoryAudioDevice.h"
#include "Notes.h"

#include <chrono>
#include <stdexcept>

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

// How many callbacks the output runs while PlayNote waits: none (the output
// starts late and Drain must hand out the whole note), a few, or more than the
// note needs.
struct NoteCase {
    int32_t k;
    int pullsDuringWait;
};

class PlayNoteTest : public PlayerTest, public ::testing::WithParamInterface<NoteCase> {};

TEST_P(PlayNoteTest, HandsOutExactlyOneSecondOfItsSlot)
{
    const NoteCase c = GetParam();
    const int64_t start = MsToFrame(NoteStart[c.k]);
    ASSERT_LE(start + NoteFrames, total) << "the recording must hold slot " << c.k;

    TNotePlayer::Clock::time_point deadline{};
    player->SetWaiter([&](TNotePlayer::Clock::time_point d) {
        deadline = d;
        for (int i = 0; i < c.pullsDuringWait; ++i) device->Pull(Chunk);
    });
    const auto before = TNotePlayer::Clock::now();
    player->PlayNote(c.k);
    const auto after = TNotePlayer::Clock::now();

    // The wait ends 1000 ms after the call, on the monotonic clock.
    EXPECT_GE(deadline - before, std::chrono::milliseconds(1000));
    EXPECT_LE(deadline - after, std::chrono::milliseconds(1000));

    const auto& out = device->Output();
    EXPECT_TRUE(SameFrames(out, 0, pcm, start, NoteFrames));
    EXPECT_TRUE(SilentFrom(out, NoteFrames));
    EXPECT_FALSE(device->Mixer().Playing());
    EXPECT_EQ(device->Mixer().PositionFrames(), start + NoteFrames);

    // Nothing more comes out after PlayNote has returned.
    device->Pull(4 * Chunk);
    EXPECT_TRUE(SilentFrom(device->Output(), NoteFrames));
}

INSTANTIATE_TEST_SUITE_P(Slots, PlayNoteTest,
                         ::testing::Values(NoteCase{0, 3}, NoteCase{0, 0}, NoteCase{0, 200},
                                           NoteCase{1, 40}, NoteCase{7, 86}, NoteCase{8, 87},
                                           NoteCase{14, 10}));

TEST_F(PlayerTest, NotesBackToBackEachStartAtTheirSlot)
{
    player->SetWaiter([&](TNotePlayer::Clock::time_point) { device->Pull(20 * Chunk); });
    const int32_t notes[] = {5, 4, 2, 5};
    for (int32_t k : notes) {
        device->ClearOutput();
        player->PlayNote(k);
        EXPECT_TRUE(SameFrames(device->Output(), 0, pcm, MsToFrame(NoteStart[k]), NoteFrames))
            << "note " << k;
        EXPECT_TRUE(SilentFrom(device->Output(), NoteFrames)) << "note " << k;
    }
}

TEST_F(PlayerTest, DefaultWaitLastsTheSecond)
{
    const auto before = TNotePlayer::Clock::now();
    player->PlayNote(3);
    EXPECT_GE(TNotePlayer::Clock::now() - before, std::chrono::milliseconds(1000));
    EXPECT_TRUE(SameFrames(device->Output(), 0, pcm, MsToFrame(NoteStart[3]), NoteFrames));
}

TEST_F(PlayerTest, LastSlotRunsOffTheEndOfTheRecording)
{
    const int64_t start = MsToFrame(NoteStart[15]);
    ASSERT_LT(start, total);
    ASSERT_LT(total - start, NoteFrames) << "slot 15 reaches past the recording's end";

    player->SetWaiter([&](TNotePlayer::Clock::time_point) { device->Pull(200 * Chunk); });
    player->PlayNote(15);

    const auto& out = device->Output();
    EXPECT_TRUE(SameFrames(out, 0, pcm, start, total - start));
    EXPECT_TRUE(SilentFrom(out, total - start));
    EXPECT_FALSE(device->Mixer().Playing());
    EXPECT_EQ(device->Mixer().PositionFrames(), total);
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
        device->Seek(c.ms);
        device->Play();
        player->GuardTick();
        EXPECT_EQ(device->Mixer().Playing(), !c.stops) << c.ms << " ms";
        EXPECT_EQ(device->PositionMs(), c.ms) << c.ms << " ms";
    }
    // Ticks on an idle device change nothing.
    device->Seek(12000);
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

    device->Seek(5000);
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
    player->SetWaiter([](TNotePlayer::Clock::time_point) {});
    player->PlayNote(6);
    EXPECT_TRUE(SameFrames(device->Output(), 0, pcm, MsToFrame(NoteStart[6]), NoteFrames));
    EXPECT_TRUE(SilentFrom(device->Output(), NoteFrames));
}

// A device whose every command fails.
class BrokenDevice : public IAudioDevice {
public:
    void Seek(int32_t) override { throw std::runtime_error("seek"); }
    void Play(int64_t) override { throw std::runtime_error("play"); }
    void Stop() override { throw std::runtime_error("stop"); }
    int32_t PositionMs() const override { throw std::runtime_error("position"); }
    bool Playing() const override { throw std::runtime_error("playing"); }
    void Drain() override { throw std::runtime_error("drain"); }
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
    EXPECT_NO_THROW(player.PlayAll());
    EXPECT_NO_THROW(player.GuardTick());
    EXPECT_FALSE(player.Sounding());
    EXPECT_NO_THROW(player.Close());
    ResetNotes();
}

}  // namespace

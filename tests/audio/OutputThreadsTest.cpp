// The sound output's threads against a stand-in for SDL whose streams run
// their callback in real time and whose closing can be held, as a slow or
// busy sound server holds it: which thread may touch a stream when, and how
// soon a command reaches what the callback hands out.
#include "AudioTestUtil.h"
#include "FakeSdl.h"
#include "Notes.h"
#include "SdlAudioDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

class OutputThreads : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitNoteStart();
        TFakeSdl::Get().Reset();
    }
    void TearDown() override
    {
        TFakeSdl::Get().ReleaseCloses();
        ResetNotes();
    }

    std::unique_ptr<TSdlAudioDevice> Open(std::chrono::milliseconds idle)
    {
        TSdlAudioDevice::Options options;
        options.idleClose = idle;
        options.library = &TFakeSdl::Library;
        return std::make_unique<TSdlAudioDevice>(DecodedScale(), options);
    }

    const std::vector<int16_t>& pcm = DecodedScale();
};

// A stream whose close the server holds while a play after a quiet spell
// retires the live stream for a fresh one: every stream is closed through
// SDL before it is let go, no callback runs into a stream once it is gone
// (AddressSanitizer and ThreadSanitizer watch the suite), and the note on
// the fresh stream is whole from its very first frame.
TEST_F(OutputThreads, CloseHeldWhileAPlayRetiresTheLiveStream)
{
    TFakeSdl& fake = TFakeSdl::Get();
    fake.HoldCloses();  // from the start-up check's stream on
    {
        auto dev = Open(5000ms);
        TSdlAudioDevice* device = dev.get();
        TNotePlayer player(std::move(dev));
        player.PlayNote(3);  // stream 2, while the check's close waits
        player.WaitHeard();
        ASSERT_TRUE(WaitFor([&] { return !device->Playing(); }));
        std::this_thread::sleep_for(TSdlAudioDevice::FreshAfter + 100ms);
        // Quiet long enough: a fresh stream (3), and stream 2 is retired
        // while the server still holds the first close.
        player.PlayNote(6);
        player.WaitHeard();
        ASSERT_TRUE(WaitFor([&] { return !device->Playing(); }));
        EXPECT_EQ(device->StreamOpens(), 3);
        EXPECT_EQ(fake.Counts().closes, 0);
        EXPECT_TRUE(device->StreamOpen());
        fake.ReleaseCloses();
        ASSERT_TRUE(WaitFor([&] { return fake.Counts().closes == 2; }));
        player.Close();
    }
    EXPECT_EQ(fake.Counts().opens, 3);
    EXPECT_EQ(fake.Counts().closes, 3);
    EXPECT_TRUE(fake.AllClosed());

    // Each note from its stream's first frame, its second exactly, then
    // silence.
    const struct {
        int stream;
        int32_t k;
    } heard[] = {{2, 3}, {3, 6}};
    for (const auto& h : heard) {
        const std::vector<int16_t> out = fake.Output(h.stream);
        EXPECT_TRUE(SameFrames(out, 0, pcm, MsToFrame(NoteStart[h.k]), 44100))
            << "stream " << h.stream;
        EXPECT_TRUE(SilentFrom(out, 44100)) << "stream " << h.stream;
    }
}

// Notes of a quiz on one stream: each one cued on the very next frame after
// the one before, 44,100 frames apart, whatever the ring held ahead and
// whatever voices they come in (a cue names its voice; the output's thread
// is given a voice's recording before the first note in it).
TEST_F(OutputThreads, NotesFollowEachOtherOnTheNextFrame)
{
    TFakeSdl& fake = TFakeSdl::Get();
    std::vector<int16_t> other(pcm.size());
    for (size_t i = 0; i < other.size(); ++i) other[i] = static_cast<int16_t>(pcm[i] / 2 + 1);
    const struct {
        int32_t voice, k;
    } notes[] = {{PianoVoice, 0}, {PianoVoice, 8}, {ViolinVoice, 14}, {PianoVoice, 3}};
    {
        auto dev = Open(5000ms);
        TNotePlayer player(std::move(dev),
                           [&](int32_t) { return std::make_shared<TPcmBuffer>(other); });
        for (const auto& n : notes) {
            player.SetVoice(n.voice);
            player.PlayNote(n.k);
        }
        player.WaitHeard();
        player.Close();
    }
    const std::vector<int16_t> out = fake.Output(2);
    int64_t at = 0;
    for (const auto& n : notes) {
        EXPECT_TRUE(SameFrames(out, at, n.voice == PianoVoice ? pcm : other,
                               MsToFrame(NoteStart[n.k]), 44100))
            << "note " << n.k;
        at += 44100;
    }
    EXPECT_TRUE(SilentFrom(out, at));
}

// A stop, a seek and a note that cuts the whole recording reach the
// callback at its next buffer after the output's thread has taken the
// command, however far ahead the ring was filled; a buffer already being
// handed out may finish.
TEST_F(OutputThreads, ACutReachesTheCallbackWithinOneBuffer)
{
    TFakeSdl& fake = TFakeSdl::Get();
    auto device = Open(5000ms);
    const struct {
        const char* what;
        std::function<void()> cut;
        int32_t note;  // the slot that follows the cut, or -1
    } cases[] = {
        {"stop", [&] { device->Stop(); }, -1},
        {"seek", [&] { device->Seek(PianoVoice, 12400); }, -1},
        {"a note", [&] { device->Cue(PianoVoice, NoteStart[12], 44100); }, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        device->Seek(PianoVoice, 0);
        device->Play();
        // Well into the recording, with the ring filled ahead.
        ASSERT_TRUE(WaitFor([&] { return device->PositionMs() > 1500; }));
        EXPECT_GT(device->FramesQueued(), 4 * TSdlAudioDevice::BufferFrames);
        c.cut();
        ASSERT_TRUE(WaitFor([&] { return device->Settled(); }));
        const int stream = device->StreamOpens();
        const int calls = fake.Calls(stream);
        const int64_t buffer = TSdlAudioDevice::BufferFrames;
        if (c.note < 0) {
            ASSERT_TRUE(WaitFor([&] { return fake.Calls(stream) >= calls + 3; }));
            // From the buffer after the one under way: silence.
            EXPECT_TRUE(SilentFrom(fake.Output(stream), (calls + 1) * buffer));
            EXPECT_FALSE(device->Playing());
        } else {
            ASSERT_TRUE(WaitFor([&] { return fake.Calls(stream) >= calls + 45; }));
            const std::vector<int16_t> out = fake.Output(stream);
            // The note from the start of the buffer under way or the next.
            const int64_t from = MsToFrame(NoteStart[c.note]);
            const bool now = SameFrames(out, calls * buffer, pcm, from, 40 * buffer);
            const bool next = SameFrames(out, (calls + 1) * buffer, pcm, from, 40 * buffer);
            EXPECT_TRUE(now || next);
        }
        device->Stop();
        ASSERT_TRUE(WaitFor([&] { return device->Settled() && !device->Playing(); }));
    }
    device->Close();
    EXPECT_TRUE(fake.AllClosed());
}

// A sound server that stops answering while a stream opens, or stops
// taking frames from a running one, costs the caller nothing: a note is
// given its second and dropped, and the device closes within its limit,
// leaving a stuck thread to the system.
TEST_F(OutputThreads, AStalledOpenOrCallbackHoldsNoCaller)
{
    using Clock = std::chrono::steady_clock;
    TFakeSdl& fake = TFakeSdl::Get();
    auto dev = Open(300ms);
    TSdlAudioDevice* device = dev.get();
    TNotePlayer player(std::move(dev));
    ASSERT_TRUE(WaitFor([&] { return !device->StreamOpen(); }));

    // The callbacks stop in the middle of a note: the note is dropped at
    // the end of its second.
    player.PlayNote(4);
    fake.HoldCallbacks(true);
    auto before = Clock::now();
    player.PlayNote(5);
    // (Held, the player would wait out its limit on one note: 3 s. The
    // margins leave room for a machine under load.)
    EXPECT_LT(Clock::now() - before, 2500ms);
    EXPECT_FALSE(device->Flowing());
    EXPECT_EQ(device->FramesPending(), 0);
    fake.HoldCallbacks(false);
    player.WaitHeard();
    ASSERT_TRUE(WaitFor([&] { return !device->StreamOpen(); }));

    // An opening that does not return.
    fake.HoldOpens();
    before = Clock::now();
    player.PlayNote(6);
    EXPECT_LT(Clock::now() - before, 2500ms);
    EXPECT_EQ(device->FramesPending(), 0);
    before = Clock::now();
    player.Close();
    EXPECT_LT(Clock::now() - before, TSdlAudioDevice::CloseLimit + 1000ms);
    // Once the server answers, the thread left behind closes what it opened.
    fake.ReleaseOpens();
    EXPECT_TRUE(WaitFor([&] { return fake.AllClosed() && fake.Counts().opens == 3; }));
}

// An opening that fails after start-up sounds nothing, reports nothing and
// holds nothing: the note is dropped after its second and the next one
// plays on a stream of its own.
TEST_F(OutputThreads, AFailedOpeningDropsItsNoteAndTheNextOnePlays)
{
    TFakeSdl& fake = TFakeSdl::Get();
    auto dev = Open(300ms);
    TSdlAudioDevice* device = dev.get();
    TNotePlayer player(std::move(dev));
    ASSERT_TRUE(WaitFor([&] { return !device->StreamOpen(); }));
    fake.FailOpens("the server went away");
    const auto before = std::chrono::steady_clock::now();
    player.PlayNote(2);
    EXPECT_GE(std::chrono::steady_clock::now() - before, 1000ms);
    EXPECT_FALSE(device->Playing());
    EXPECT_EQ(device->FramesPending(), 0);
    fake.FailOpens("");
    player.PlayNote(9);
    player.WaitHeard();
    player.Close();
    EXPECT_EQ(device->StreamOpens(), 2);
    const std::vector<int16_t> out = fake.Output(2);
    EXPECT_TRUE(SameFrames(out, 0, pcm, MsToFrame(NoteStart[9]), 44100));
    // (On a loaded machine the close may outlast its limit and finish behind.)
    EXPECT_TRUE(WaitFor([&] { return fake.AllClosed(); }));
}

}  // namespace

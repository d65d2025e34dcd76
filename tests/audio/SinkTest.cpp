// The notes as the sound server plays them: through SDL's PulseAudio output
// into a private server whose sink writes what it plays to a file (sink.sh
// starts it and names the file in TONVELL_SINK_RAW). Whatever stream a note
// goes out on, a fresh one after the output has been closed, a fresh one
// beside an old one that is still open, or the running one right behind
// another note, the sink plays the note's slot sample for sample, 44,100
// frames long, with silence around it, and what it plays is what an
// independent decoder makes of the slot.
#include "AudioTestUtil.h"
#include "Notes.h"
#include "SdlAudioDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

TEST(SinkOutput, NotesReachTheSinkWholeOnFreshAndRunningStreams)
{
    const char* sinkFile = std::getenv("TONVELL_SINK_RAW");
    if (!sinkFile) GTEST_SKIP() << "needs the sound server that sink.sh starts";
    InitNoteStart();
    const std::vector<int16_t>& pcm = DecodedScale();
    const int64_t total = static_cast<int64_t>(pcm.size()) / AudioChannels;
    // The stream stays open this long after a sound: long enough that the
    // third note finds the old stream still open, past FreshAfter.
    constexpr auto Linger = 1500ms;
    auto dev = std::make_unique<TSdlAudioDevice>(pcm, Linger);
    TSdlAudioDevice* device = dev.get();
    TNotePlayer player(std::move(dev));

    // After the start-up check's stream has closed: a fresh stream.
    ASSERT_TRUE(WaitFor([&] { return !device->StreamOpen(); }));
    player.PlayNote(4);
    EXPECT_EQ(device->StreamOpens(), 2);
    // Right behind it: the same stream.
    player.PlayNote(9);
    EXPECT_EQ(device->StreamOpens(), 2);
    // After a pause: a fresh stream while the old one is still open.
    std::this_thread::sleep_for(TSdlAudioDevice::FreshAfter + 300ms);
    EXPECT_TRUE(device->StreamOpen());
    player.PlayNote(14);
    EXPECT_EQ(device->StreamOpens(), 3);
    ASSERT_TRUE(WaitFor([&] { return !device->StreamOpen(); }));
    player.Close();

    const int32_t notes[] = {4, 9, 14};
    const auto noteLength = [&](int32_t k) {
        return std::min<int64_t>(AudioRate, total - MsToFrame(NoteStart[k]));
    };
    // The sink writes in real time: wait until the file holds the last
    // note and a little silence after it.
    std::vector<int16_t> raw;
    const bool complete = WaitFor([&] {
        raw = ReadRaw(sinkFile);
        int64_t at = 0;
        for (int32_t k : notes) {
            const int64_t sound = FirstSound(raw, at);
            if (sound < 0) return false;
            at = sound + noteLength(k);
        }
        return (at + AudioRate / 10) * AudioChannels <= static_cast<int64_t>(raw.size());
    });
    ASSERT_TRUE(complete) << "the sink has not played all the notes";

    int64_t at = 0;
    for (int32_t k : notes) {
        const int64_t start = MsToFrame(NoteStart[k]);
        const int64_t length = noteLength(k);
        // The first sound of the sink and of the slot line the two up.
        const int64_t inSlot = FirstSound(pcm, start) - start;
        ASSERT_GE(inSlot, 0);
        ASSERT_LT(inSlot, length);
        const int64_t noteAt = FirstSound(raw, at) - inSlot;
        ASSERT_GE(noteAt, at) << "note " << k << " starts early";
        EXPECT_TRUE(SameFrames(raw, noteAt, pcm, start, length)) << "note " << k;
        EXPECT_TRUE(NearFrames(raw, noteAt, ReferenceScale(), start, length)) << "note " << k;
        at = noteAt + length;
        EXPECT_EQ(raw[static_cast<size_t>(at * AudioChannels)], 0)
            << "note " << k << " runs on past its length";
    }
    EXPECT_TRUE(SilentFrom(raw, at));
    ResetNotes();
}

}  // namespace

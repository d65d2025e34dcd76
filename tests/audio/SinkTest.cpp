// The notes as the sound server plays them: through SDL's PulseAudio output
// into a private server whose sink writes what it plays to a file (sink.sh
// starts it and names the file in TONVELL_SINK_RAW). What the sink plays is
// also what an independent decoder makes of each slot.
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

// Notes at a real sound server, as its sink played them: two notes in a row
// one second of frames apart on one stream, and a note after a pause whole on
// a fresh stream.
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
    std::this_thread::sleep_for(TSdlAudioDevice::FreshAfter + 600ms);
    EXPECT_TRUE(device->StreamOpen());
    player.PlayNote(14);
    EXPECT_EQ(device->StreamOpens(), 3);
    player.WaitHeard();
    ASSERT_TRUE(WaitFor([&] { return !device->StreamOpen(); }));
    player.Close();

    const auto noteLength = [&](int32_t k) {
        return std::min<int64_t>(AudioRate, total - MsToFrame(NoteStart[k]));
    };
    // Where the sink played slot k, searched from frame `from` on: the first
    // sound of the sink and of the slot line the two up.
    const auto findNote = [&](const std::vector<int16_t>& raw, int32_t k, int64_t from) {
        const int64_t start = MsToFrame(NoteStart[k]);
        const int64_t sound = FirstSound(raw, from);
        return sound < 0 ? int64_t(-1) : sound - (FirstSound(pcm, start) - start);
    };
    // The sink writes in real time: wait until the file holds the last
    // note and a little silence after it.
    std::vector<int16_t> raw;
    int64_t first = -1;
    int64_t last = -1;
    const bool complete = WaitFor([&] {
        raw = ReadRaw(sinkFile);
        first = findNote(raw, 4, 0);
        if (first < 0) return false;
        last = findNote(raw, 14, first + 2 * AudioRate);
        return last >= 0 && (last + noteLength(14) + AudioRate / 10) * AudioChannels <=
                                static_cast<int64_t>(raw.size());
    });
    ASSERT_TRUE(complete) << "the sink has not played all the notes";

    // Slot 4, then slot 9 on exactly the next frame after its second, as
    // the sink played them.
    ASSERT_GE(first, 0);
    EXPECT_TRUE(SameFrames(raw, first, pcm, MsToFrame(NoteStart[4]), AudioRate));
    EXPECT_TRUE(SameFrames(raw, first + AudioRate, pcm, MsToFrame(NoteStart[9]), AudioRate));
    const int64_t afterPair = first + 2 * AudioRate;
    EXPECT_TRUE(SilentFrom(std::vector<int16_t>(raw.begin() + afterPair * AudioChannels,
                                                raw.begin() + last * AudioChannels),
                           0))
        << "between the pair and the note after the pause";
    EXPECT_TRUE(SameFrames(raw, last, pcm, MsToFrame(NoteStart[14]), noteLength(14)));
    const struct {
        int32_t k;
        int64_t at;
    } heard[] = {{4, first}, {9, first + AudioRate}, {14, last}};
    for (const auto& h : heard)
        EXPECT_TRUE(
            NearFrames(raw, h.at, ReferenceScale(), MsToFrame(NoteStart[h.k]), noteLength(h.k)))
            << "note " << h.k;
    EXPECT_TRUE(SilentFrom(raw, last + noteLength(14)));
    ResetNotes();
}

}  // namespace

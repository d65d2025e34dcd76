// Opening the player on the real sound path (SDL2 over libmpg123's decoding
// of "scale.mp3"), its errors, and what really reaches the output.
#include "AudioTestUtil.h"
#include "Mp3Decode.h"
#include "Notes.h"
#include "Scale.h"
#include "SdlAudioDevice.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

#include <mpg123.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

std::string OpenError()
{
    try {
        auto player = OpenPlayer();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(opened)";
}

bool IsDecoderText(const std::string& text)
{
    for (int code = MPG123_ERR; code < 100; ++code)
        if (text == mpg123_plain_strerror(code)) return code != MPG123_OK;
    return false;
}

TEST(OpenPlayer, DecoderErrorsCarryTheDecodersText)
{
    const struct {
        const char* what;
        QByteArray content;  // empty: no file
    } cases[] = {
        {"text instead of sound", QByteArray(20000, 'a')},
        {"a long run of text", QByteArray(300000, 'a')},
        {"zero bytes", QByteArray(20000, '\0')},
        {"a cut-off header", QByteArray("ID3\x03\x00\x00\x00\x00\x7f\x7f", 10)},
        {"no file", QByteArray()},
    };
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    for (const auto& c : cases) {
        TempDir cwd;
        if (!c.content.isEmpty()) {
            QFile f("scale.mp3");
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        const std::string error = OpenError();
        EXPECT_TRUE(IsDecoderText(error)) << c.what << ": " << error;
    }
}

// The recording decoded as it plays: every read, in order, after a jump
// either way, in pieces that cut its frames anywhere, or over its end, gives
// exactly the samples of a decoding of the whole file.
// Reads in order, at the notes, one frame, over and past the end: each the
// very samples of the whole decoding `pcm`.
void ExpectReadsAnywhere(IPcmSource& source, const std::vector<int16_t>& pcm)
{
    const int64_t total = static_cast<int64_t>(pcm.size()) / AudioChannels;
    ASSERT_EQ(source.TotalFrames(), total);

    struct Read {
        int64_t frame, frames;
    };
    std::vector<Read> reads;
    for (int64_t at = 0; at < 5000; at += 777) reads.push_back({at, 777});  // in order
    for (int32_t k : {15, 3, 8, 0, 14}) reads.push_back({MsToFrame(NoteStart[k]), 44100});
    reads.push_back({MsToFrame(NoteStart[8]) + 44100, 1024});  // on from the note
    reads.push_back({1, 1});
    reads.push_back({total - 100, 1024});  // over the end: the last 100 frames
    reads.push_back({total, 1024});        // past it: nothing
    reads.push_back({total / 2 + 1151, 2305});
    std::vector<int16_t> out;
    for (const Read& r : reads) {
        out.assign(static_cast<size_t>(r.frames) * AudioChannels, 0);
        const int64_t want = std::clamp<int64_t>(total - r.frame, 0, r.frames);
        ASSERT_EQ(source.Read(r.frame, out.data(), r.frames), want) << "at " << r.frame;
        EXPECT_TRUE(SameFrames(out, 0, pcm, r.frame, want)) << "at " << r.frame;
    }
}

TEST(Mp3Source, ReadsAnywhereGiveTheSamplesOfTheWholeDecoding)
{
    InitNoteStart();
    TempDir cwd;
    ExtractScale();
    std::unique_ptr<IPcmSource> source = OpenMp3Source(ScaleFileName);
    ExpectReadsAnywhere(*source, DecodedScale());
    ResetNotes();
}

// The other voices are read in place from the program's own resources, as
// a file of the same bytes decodes; none is written to a file by the game.
TEST(Mp3Source, EachVoiceReadsInPlaceAsItsBytesDecode)
{
    InitNoteStart();
    TempDir cwd;
    for (int32_t voice = ViolinVoice; voice < VoiceCount; ++voice) {
        std::shared_ptr<IPcmSource> source = OpenVoice(voice);
        ASSERT_TRUE(source) << voice;
        EXPECT_TRUE(QDir(QDir::currentPath()).entryList(QDir::Files).isEmpty());
        QFile resource(VoiceResource(voice));
        ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
        QFile copy(QStringLiteral("voice.mp3"));
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write(resource.readAll());
        copy.close();
        SCOPED_TRACE(voice);
        ExpectReadsAnywhere(*source, DecodeMp3File("voice.mp3"));
        QFile::remove(QStringLiteral("voice.mp3"));
    }
    EXPECT_FALSE(OpenVoice(VoiceCount));
    ResetNotes();
}

TEST(OpenPlayer, NoSoundOutputCarriesSdlsText)
{
    TempDir cwd;
    ExtractScale();
    ScopedEnv driver("SDL_AUDIODRIVER", "no-such-output");
    const std::string error = OpenError();
    EXPECT_NE(error, "(opened)");
    EXPECT_NE(error, "Unknown error code");
    EXPECT_NE(error.find("no-such-output"), std::string::npos) << error;
}

TEST(OpenPlayer, PlaysOnTheDummyOutput)
{
    InitNoteStart();
    TempDir cwd;
    ExtractScale();
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    auto player = OpenPlayer();
    ASSERT_TRUE(player);
    // The output's own callback hands out the note, and stops with the
    // position exactly one second into the slot.
    for (int32_t k : {2, 15}) {
        player->PlayNote(k);
        ASSERT_TRUE(WaitFor([&] { return !player->Device()->Playing(); }));
        const int32_t end = std::min<int32_t>(
            NoteStart[k] + 1000, static_cast<int32_t>(static_cast<int64_t>(DecodedScale().size()) /
                                                      AudioChannels * 1000 / AudioRate));
        EXPECT_EQ(player->Device()->PositionMs(), end) << "note " << k;
    }
    player->PlayAll();
    player->GuardTick();
    EXPECT_LT(player->Device()->PositionMs(), 1000);
    player->Close();
    player->Close();
    ResetNotes();
}

// The whole path through SDL's disk output, which writes every frame the
// callback hands out to a file: the notes of a quiz played on a fresh stream
// are their slots, sample for sample, each starting exactly 44,100 frames
// after the one before (slot 15 runs off the recording's end and is silence
// for the rest of its second), with silence after the last; and each is
// what an independent decoder makes of its slot.
TEST(OpenPlayer, DiskOutputHoldsTheNotesOneSecondApart)
{
    InitNoteStart();
    const std::vector<int16_t>& pcm = DecodedScale();
    const int64_t total = static_cast<int64_t>(pcm.size()) / AudioChannels;
    TempDir cwd;
    ExtractScale();
    const std::string rawName = cwd.File("out.raw");
    const int32_t notes[] = {0, 8, 14, 15, 3};
    {
        ScopedEnv driver("SDL_AUDIODRIVER", "disk");
        ScopedEnv file("SDL_DISKAUDIOFILE", QByteArray::fromStdString(rawName));
        auto player = OpenPlayer();
        // Every stream of the disk output writes the one file from its
        // start: the start-up check's stream must be gone before a note
        // opens another.
        auto* device = static_cast<TSdlAudioDevice*>(player->Device());
        ASSERT_TRUE(WaitFor([&] { return !device->StreamOpen(); }));
        for (int32_t k : notes) player->PlayNote(k);
        player->WaitHeard();
        ASSERT_TRUE(WaitFor([&] { return !device->Playing(); }));
        player->Close();
    }
    const std::vector<int16_t> raw = ReadRaw(rawName);

    // The first note: at most one buffer of silence before it (SDL's thread
    // may take a turn before the device starts the stream).
    const int64_t first = MsToFrame(NoteStart[notes[0]]);
    const int64_t noteAt = FirstSound(raw) - (FirstSound(pcm, first) - first);
    ASSERT_GE(noteAt, 0);
    EXPECT_LE(noteAt, TSdlAudioDevice::BufferFrames);
    EXPECT_TRUE(
        SilentFrom(std::vector<int16_t>(raw.begin(), raw.begin() + noteAt * AudioChannels), 0));
    int64_t at = noteAt;
    for (int32_t k : notes) {
        const int64_t start = MsToFrame(NoteStart[k]);
        const int64_t sound = std::min<int64_t>(NoteFrames, total - start);
        ASSERT_LE((at + NoteFrames) * AudioChannels, static_cast<int64_t>(raw.size()));
        EXPECT_TRUE(SameFrames(raw, at, pcm, start, sound)) << "note " << k << " at " << at;
        EXPECT_TRUE(NearFrames(raw, at, ReferenceScale(), start, sound)) << "note " << k;
        EXPECT_TRUE(
            SilentFrom(std::vector<int16_t>(raw.begin() + (at + sound) * AudioChannels,
                                            raw.begin() + (at + NoteFrames) * AudioChannels),
                       0))
            << "after note " << k;
        at += NoteFrames;
    }
    EXPECT_TRUE(SilentFrom(raw, at));
    ResetNotes();
}

// A quick idle close, so that the tests need not wait the full two seconds.
constexpr auto QuickIdle = std::chrono::milliseconds(300);

// The output stream runs only while something sounds and shortly after:
// closed after the start-up check, opened by a play, kept open by a long
// play and by notes that follow each other, closed once quiet.
TEST(SoundOutput, StreamOpensForSoundAndClosesWhenIdle)
{
    InitNoteStart();
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    auto dev = std::make_unique<TSdlAudioDevice>(DecodedScale(), QuickIdle);
    TSdlAudioDevice* device = dev.get();
    TNotePlayer player(std::move(dev));
    EXPECT_EQ(device->StreamOpens(), 1);
    ASSERT_TRUE(WaitFor([&] { return !device->StreamOpen(); }))
        << "still open after the start-up check";
    // Reading the position and the stop guard need no stream.
    player.GuardTick();
    EXPECT_EQ(device->PositionMs(), 0);
    EXPECT_FALSE(device->StreamOpen());

    bool openWhileSounding = false;
    player.SetWaiter([&](TNotePlayer::Clock::time_point deadline) {
        openWhileSounding = device->StreamOpen();
        std::this_thread::sleep_until(deadline);
    });
    for (int32_t k : {3, 5}) {
        player.PlayNote(k);
        EXPECT_TRUE(openWhileSounding) << "note " << k;
    }
    ASSERT_TRUE(WaitFor([&] { return !device->Playing(); }));
    EXPECT_EQ(device->PositionMs(), NoteStart[5] + 1000);
    EXPECT_EQ(device->StreamOpens(), 2) << "two notes in a row share one stream";
    ASSERT_TRUE(WaitFor([&] { return !device->StreamOpen(); })) << "never closed";

    // The next note after the close opens a new stream and plays in full.
    player.PlayNote(7);
    EXPECT_TRUE(openWhileSounding);
    EXPECT_EQ(device->StreamOpens(), 3);
    ASSERT_TRUE(WaitFor([&] { return !device->Playing(); }));
    EXPECT_EQ(device->PositionMs(), NoteStart[7] + 1000);

    // A play that lasts longer than the idle time keeps the stream.
    ASSERT_TRUE(WaitFor([&] { return !device->StreamOpen(); }));
    player.PlayAll();
    std::this_thread::sleep_for(3 * QuickIdle);
    EXPECT_TRUE(device->StreamOpen());
    EXPECT_GT(device->PositionMs(), 0);
    device->Stop();
    ASSERT_TRUE(WaitFor([&] { return !device->StreamOpen(); }));
    player.Close();
    EXPECT_FALSE(device->StreamOpen());
    ResetNotes();
}

// Through SDL's disk output, which starts a new file at every opening: the
// first note after the stream has closed is its slot, sample for sample,
// 44,100 frames long, with nothing before it but at most one buffer of
// silence (SDL's thread hands out silence for a just-opened stream until the
// device takes the play and starts it, which may take it one turn). An
// opening that fails after start-up sounds nothing and reports nothing, and
// the next note plays.
TEST(SoundOutput, FirstNoteAfterIdleIsWholeAndAFailedOpenIsSilent)
{
    InitNoteStart();
    const std::vector<int16_t>& pcm = DecodedScale();
    TempDir cwd;
    const std::string rawName = cwd.File("out.raw");
    ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv file("SDL_DISKAUDIOFILE", QByteArray::fromStdString(rawName));
    auto dev = std::make_unique<TSdlAudioDevice>(pcm, QuickIdle);
    TSdlAudioDevice* device = dev.get();
    TNotePlayer player(std::move(dev));

    const auto checkOnlyNote = [&](int32_t k) {
        ASSERT_TRUE(WaitFor([&] { return !device->StreamOpen(); }));
        const std::vector<int16_t> raw = ReadRaw(rawName);
        const int64_t start = MsToFrame(NoteStart[k]);
        // The first sound of the file and of the slot line the two up.
        const int64_t noteAt = FirstSound(raw) - (FirstSound(pcm, start) - start);
        ASSERT_GE(noteAt, 0) << "note " << k;
        EXPECT_LE(noteAt, TSdlAudioDevice::BufferFrames) << "note " << k;
        EXPECT_TRUE(SameFrames(raw, noteAt, pcm, start, 44100)) << "note " << k;
        EXPECT_TRUE(SilentFrom(raw, noteAt + 44100)) << "note " << k;
    };
    // The start-up check's stream is closed first, beside the start: only
    // then has the output been idle.
    ASSERT_TRUE(WaitFor([&] { return !device->StreamOpen(); }));
    player.PlayNote(4);
    checkOnlyNote(4);
    player.PlayNote(9);
    checkOnlyNote(9);

    {
        ScopedEnv nowhere("SDL_DISKAUDIOFILE", QByteArray::fromStdString(cwd.File("no/such/dir")));
        bool waited = false;
        player.SetWaiter([&](TNotePlayer::Clock::time_point d) {
            waited = true;
            std::this_thread::sleep_until(d);
        });
        EXPECT_NO_THROW(player.PlayNote(2));
        EXPECT_TRUE(waited) << "a note without sound still takes its second";
        EXPECT_FALSE(device->StreamOpen());
        player.SetWaiter({});
    }
    player.PlayNote(12);
    checkOnlyNote(12);
    player.Close();
    ResetNotes();
}

}  // namespace

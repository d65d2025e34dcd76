#pragma once
// The media device on the default sound output through SDL2.
//
// Who owns what. Three threads meet here, and each piece of state has one
// owner:
// - The window's thread (the caller) owns nothing of the output. It posts
//   commands (seek, play, cue, stop, close) to a queue and reads the state
//   the output's thread publishes beside it; both sit under one mutex that
//   only these two threads take.
// - The output's own thread owns the SDL streams and the mixer (the
//   recording, its decoder and the position). It takes the commands, opens
//   and starts streams, mixes the recording into the live stream's ring and
//   publishes what it did. Everything that may wait for the sound server
//   (loading SDL, the start-up check, opening a stream) happens here, never
//   on the caller's thread. A stream it retires is handed whole to a closer
//   thread of its own, which closes it with SDL and only then frees it.
// - SDL's callback, on SDL's audio thread, takes frames from the stream's
//   single-producer, single-consumer ring and hands out silence when there
//   are none. It takes no lock of ours; it shares only the ring's atomic
//   indexes and a few atomic counters with the others.
// A stop, a seek or a play that cuts another moves the ring's read index
// past what was queued, so it reaches the callback at its very next buffer
// however far the ring has been filled ahead.
//
// The stream runs only while something sounds and for a short while after,
// so that an idle game lets the sound server rest: a play opens a stream
// when there is none, and the stream is closed once the device has been
// quiet for IdleClose. A running stream holds a deep queue at the sound
// server (the margin that keeps a note whole on a busy machine), and
// whatever is played on it waits behind that queue. So a play that comes
// after a quiet spell starts on a fresh stream, which the server starts the
// moment its first buffer is in. Plays that follow a sound closely (the
// notes of a quiz) go on the same stream, right behind the sound before
// them, cued to its very next frame.
#include "AudioDevice.h"
#include "PcmSource.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

struct TSdlLibrary;
const TSdlLibrary& Sdl();

// The sound output cannot be opened at start-up. The message says what is
// wrong in Korean, with the sound system's own text beneath.
class ESoundOutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The first line of the start-up error when there is no output.
inline constexpr const char* NoSoundOutputText = "소리를 낼 출력 장치를 찾지 못했습니다.";
// ... and when the sound server does not answer in time.
inline constexpr const char* SoundServerSilentText = "소리 서버가 응답하지 않습니다.";

class TSdlAudioDevice : public IAudioDevice {
public:
    // Frames per callback (23 ms).
    static constexpr int BufferFrames = 1024;
    // The queue the sound server keeps for the stream (PulseAudio's target
    // length, through PULSE_LATENCY_MSEC unless that is set already). The
    // server wakes the stream whenever the queue has room for a callback's
    // buffer, so the audio thread may be held off for this long less one
    // buffer before the output runs dry. With both cores busy, a queue of
    // one buffer broke about one note in ten, 150 ms a few in 200, 300 ms
    // none of the notes that followed others on one stream.
    static constexpr int QueueMs = 300;
    // The ring between the output's thread and the callback: how many
    // frames it holds (1.5 s), and how far the output's thread fills it
    // ahead of the callback (0.65 s). The rest is room for a play that cuts
    // what was queued, written behind it at once while the callback may
    // still be handing out a buffer of what was cut. The thread tops the
    // ring up once it is half empty, so it may be held off for about a third
    // of a second before the callback runs short.
    static constexpr int64_t RingFrames = 65536;
    static constexpr int64_t RingAhead = 28672;
    // A play this long after the last sound starts on a fresh stream: the
    // queue of the old one has played out by then.
    static constexpr std::chrono::milliseconds FreshAfter{QueueMs + 100};
    // How long the stream stays open after the last sound: the notes of a
    // quiz and the answers that follow them share one stream.
    static constexpr std::chrono::milliseconds IdleClose{2000};
    // How long the start-up check waits for the sound server.
    static constexpr std::chrono::milliseconds StartLimit{3000};
    // How long Close waits for the output to wind down; a stream stuck in
    // a sound server that does not answer is then left to the system.
    static constexpr std::chrono::milliseconds CloseLimit{1000};
    // A stream whose callback has not run for this long has stalled.
    static constexpr std::chrono::milliseconds StallAfter{250};

    // Where the device finds SDL's functions: the library loaded on the
    // output's thread, or (for tests) a table of stand-ins.
    using Library = const TSdlLibrary& (*)();
    struct Options {
        Clock::duration idleClose = IdleClose;
        Clock::duration startLimit = StartLimit;
        Library library = &Sdl;
    };

    // Opens the default output (44100 Hz, stereo, signed 16-bit) once to
    // see that there is one, and closes its stream again. Throws
    // ESoundOutputError when there is no output, or when the sound server
    // has not answered within the start limit. The recording is read on the
    // output's thread as it plays.
    TSdlAudioDevice(std::unique_ptr<IPcmSource> recording, Options options);
    explicit TSdlAudioDevice(std::unique_ptr<IPcmSource> recording,
                             Clock::duration idleClose = IdleClose);
    // A recording held in memory (interleaved stereo).
    TSdlAudioDevice(std::vector<int16_t> pcm, Options options);
    explicit TSdlAudioDevice(std::vector<int16_t> pcm, Clock::duration idleClose = IdleClose);
    ~TSdlAudioDevice() override;
    TSdlAudioDevice(const TSdlAudioDevice&) = delete;
    TSdlAudioDevice& operator=(const TSdlAudioDevice&) = delete;

    void AddVoice(int32_t voice, std::shared_ptr<IPcmSource> recording) override;
    void Seek(int32_t voice, int32_t ms) override;
    // Opens a stream first when none is open or the open one has failed
    // (the server went away); the play waits in the device meanwhile. When
    // opening fails nothing sounds and nothing is reported.
    void Play(int64_t frameLimit = 0) override;
    void Cue(int32_t voice, int32_t ms, int64_t frames) override;
    void Stop() override;
    int32_t PositionMs() const override;
    bool Playing() const override;
    int64_t FramesPending() const override;
    bool Flowing() const override;
    Clock::time_point HeardBy() const override;
    void Close() override;

    // When the callback handed out the first frame of the latest play that
    // started at once (Clock's epoch until it has).
    Clock::time_point PlayStartedAt() const;
    // Whether an output stream is open at this moment (or being opened or
    // closed).
    bool StreamOpen() const;
    // How many times a stream has been opened, the check at start-up
    // included.
    int StreamOpens() const;
    // Whether the output's thread has taken every command posted so far.
    bool Settled() const;
    // Frames mixed into the live stream's ring that its callback has not
    // taken yet.
    int64_t FramesQueued() const;

    struct Stream;
    struct Shared;

private:
    std::shared_ptr<Shared> s_;
    std::thread worker_;
};

// Whether a sound output was left to the system at Close because its
// server did not answer: the program then ends without waiting for it.
bool SoundOutputAbandoned();

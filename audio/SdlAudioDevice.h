#pragma once
// The media device on the default sound output through SDL2. The device is
// open from start-up to Close, but its output stream runs only while
// something sounds and for a short while after, so that an idle game lets
// the sound server rest: a play opens a stream when there is none, and a
// helper thread closes it once the device has been quiet for IdleClose.
// The callback, on SDL's own audio thread, hands out the recording while a
// play is on and silence otherwise.
//
// A running stream holds a deep queue at the sound server (the margin that
// keeps a note whole on a busy machine), and whatever is played on it waits
// behind that queue. So a play that comes after a quiet spell starts on a
// fresh stream, which the server starts the moment its first buffer is in;
// the old one, holding only silence, is closed by the helper. Plays that
// follow a sound closely (the notes of a quiz) go on the same stream, right
// behind the sound before them.
#include "AudioDevice.h"
#include "PcmMixer.h"
#include "PcmSource.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TSdlAudioDevice : public IAudioDevice {
public:
    using Clock = std::chrono::steady_clock;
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
    // A play this long after the last sound starts on a fresh stream: the
    // queue of the old one has played out by then.
    static constexpr std::chrono::milliseconds FreshAfter{QueueMs + 100};
    // How long the stream stays open after the last sound: the notes of a
    // quiz and the answers that follow them share one stream.
    static constexpr std::chrono::milliseconds IdleClose{2000};

    // Opens the default output (44100 Hz, stereo, signed 16-bit) once to
    // see that there is one, and closes its stream again. Throws
    // std::runtime_error with SDL's error text. The recording is read on
    // the audio thread as it plays.
    explicit TSdlAudioDevice(std::unique_ptr<IPcmSource> recording,
                             Clock::duration idleClose = IdleClose);
    // A recording held in memory (interleaved stereo).
    explicit TSdlAudioDevice(std::vector<int16_t> pcm, Clock::duration idleClose = IdleClose);
    ~TSdlAudioDevice() override;
    TSdlAudioDevice(const TSdlAudioDevice&) = delete;
    TSdlAudioDevice& operator=(const TSdlAudioDevice&) = delete;

    void Seek(int32_t ms) override;
    // Opens the stream first when it is closed; when that fails nothing
    // sounds and nothing is reported.
    void Play(int64_t frameLimit = 0) override;
    void Stop() override;
    int32_t PositionMs() const override;
    bool Playing() const override;
    void Drain() override;
    void Close() override;

    // When the callback handed out the first frame of the latest play
    // (Clock's epoch until it has).
    Clock::time_point PlayStartedAt() const;
    // Whether the output stream is open at this moment.
    bool StreamOpen() const;
    // How many times the stream has been opened, the check at start-up
    // included.
    int StreamOpens() const;

private:
    // One opening of the output. Only the live stream's callback touches
    // the mixer; a retired one hands out silence until it is closed.
    struct Stream {
        TSdlAudioDevice* device = nullptr;
        uint32_t id = 0;
        std::atomic<bool> live{true};
    };

    static void Callback(void* self, uint8_t* stream, int len);
    bool HandingOut(int64_t* handedOut) const;
    void Start();
    // Opens a stream, paused; null with SDL's error text left when it
    // cannot. Needs mutex_.
    std::unique_ptr<Stream> OpenStream();
    // Takes the live stream off the mixer and hands it to the closer.
    // Needs mutex_.
    void RetireStream();
    // The live stream's SDL device, or 0. Needs mutex_.
    uint32_t LiveId() const { return stream_ ? stream_->id : 0; }
    // The last moment something sounded. Needs mutex_.
    Clock::time_point QuietSince() const;
    // Closes retired streams, and the live one once the device has been
    // quiet long enough.
    void CloseWhenIdle();

    TPcmMixer mixer_;
    const Clock::duration idleClose_;
    mutable std::mutex mutex_;  // the stream, the commands and the closer's state
    std::condition_variable wake_;
    std::thread closer_;
    bool open_ = false;                             // between start-up and Close
    std::unique_ptr<Stream> stream_;                // the live output, if any
    std::vector<std::unique_ptr<Stream>> retired_;  // waiting to be closed
    int opens_ = 0;
    int closing_ = 0;                  // being closed by the closer
    Clock::time_point soundAt_{};      // a play started or was cut
    std::atomic<int64_t> endedAt_{0};  // when the callback handed out a play's last frame
    std::atomic<int64_t> startedAt_{0};
};

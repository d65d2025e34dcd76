#pragma once
// The media device on the default sound output through SDL2. The output
// runs from opening to closing; the callback, on SDL's own audio thread,
// hands out the recording while a play is on and silence otherwise, so a
// note starts at the next callback instead of waiting for an output stream
// to start up.
#include "AudioDevice.h"
#include "PcmMixer.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <vector>

class TSdlAudioDevice : public IAudioDevice {
public:
    using Clock = std::chrono::steady_clock;
    // Frames per callback (23 ms). PulseAudio keeps about one buffer queued
    // for this output, so the buffer is also its safety margin: with 512
    // frames a busy machine let the queue run dry within many notes, with
    // 1024 hardly ever, while a note still starts within about 25 ms of the
    // call plus that queue.
    static constexpr int BufferFrames = 1024;

    // Opens the default output (44100 Hz, stereo, signed 16-bit) and starts
    // it. Throws std::runtime_error with SDL's error text.
    explicit TSdlAudioDevice(std::vector<int16_t> pcm);
    // The same, with the recording still being decoded: the output opens
    // now, and the first seek or play waits for the recording. A recording
    // that fails to decode then plays as silence.
    explicit TSdlAudioDevice(std::future<std::vector<int16_t>> pendingPcm);
    ~TSdlAudioDevice() override;
    TSdlAudioDevice(const TSdlAudioDevice&) = delete;
    TSdlAudioDevice& operator=(const TSdlAudioDevice&) = delete;

    void Seek(int32_t ms) override;
    void Play(int64_t frameLimit = 0) override;
    void Stop() override;
    int32_t PositionMs() const override;
    void Drain() override;
    void Close() override;

    // When the callback handed out the first frame of the latest play
    // (Clock's epoch until it has).
    Clock::time_point PlayStartedAt() const;

private:
    static void Callback(void* self, uint8_t* stream, int len);
    bool Playing(int64_t* handedOut) const;
    void Open();
    // Puts the recording in place once it is decoded (user interface thread).
    void TakeRecording();

    TPcmMixer mixer_;
    std::future<std::vector<int16_t>> pendingPcm_;
    uint32_t device_ = 0;
    std::atomic<int64_t> startedAt_{0};
};

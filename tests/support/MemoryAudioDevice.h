#pragma once
// A media device without a sound card: the output callback is whoever calls
// Pull, and everything handed out is kept in Output(). The player logic runs
// on it exactly as on the real device.
#include "AudioDevice.h"
#include "PcmMixer.h"

#include <cstdint>
#include <memory>
#include <vector>

class TMemoryAudioDevice : public IAudioDevice {
public:
    // chunk: frames per simulated callback, used by PullAll.
    explicit TMemoryAudioDevice(std::vector<int16_t> pcm, int64_t chunk = 512);

    void AddVoice(int32_t voice, std::shared_ptr<IPcmSource> recording) override
    {
        mixer_.AddVoice(voice, std::move(recording));
    }
    void Seek(int32_t voice, int32_t ms) override { mixer_.Seek(voice, ms); }
    void Play(int64_t frameLimit = 0) override { mixer_.Play(frameLimit); }
    void Cue(int32_t voice, int32_t ms, int64_t frames) override { mixer_.Cue(voice, ms, frames); }
    void Stop() override { mixer_.Stop(); }
    int32_t PositionMs() const override { return mixer_.PositionMs(); }
    bool Playing() const override { return mixer_.Playing(); }
    int64_t FramesPending() const override { return failed_ ? 0 : mixer_.FramesPending(); }
    // An output that takes frames whenever it is pulled, unless told it
    // has stalled.
    bool Flowing() const override { return flowing_; }
    // What is pulled is heard at once.
    Clock::time_point HeardBy() const override { return Clock::now(); }
    void Close() override { closed_ = true; }

    // One callback of `frames` frames; returns the frames taken from the
    // recording.
    int64_t Pull(int64_t frames);
    // Runs the simulated callback until nothing is left to hand out.
    void PullAll();
    void SetFlowing(bool flowing) { flowing_ = flowing; }
    // An output that has failed reports nothing pending, as the SDL output
    // does once its opening has failed.
    void SetFailed(bool failed) { failed_ = failed; }

    const TPcmMixer& Mixer() const { return mixer_; }
    // Everything handed out so far (interleaved stereo), silence included.
    const std::vector<int16_t>& Output() const { return output_; }
    void ClearOutput() { output_.clear(); }
    bool Closed() const { return closed_; }

private:
    TPcmMixer mixer_;
    int64_t chunk_;
    std::vector<int16_t> output_;
    bool flowing_ = true;
    bool failed_ = false;
    bool closed_ = false;
};

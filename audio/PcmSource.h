#pragma once
// Where the media device takes the recording's samples from: interleaved
// stereo int16 at AudioRate, read at any frame. Reads come one at a time
// (the device serialises them), mostly one after the other.
#include "AudioDevice.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

class IPcmSource {
public:
    virtual ~IPcmSource() = default;
    // Length of the recording in frames.
    virtual int64_t TotalFrames() const = 0;
    // Copies frames [frame, frame + frames) to out and returns how many it
    // could give (fewer only when the recording cannot be read further).
    virtual int64_t Read(int64_t frame, int16_t* out, int64_t frames) = 0;
};

// A recording held whole in memory.
class TPcmBuffer : public IPcmSource {
public:
    explicit TPcmBuffer(std::vector<int16_t> pcm) : pcm_(std::move(pcm)) {}

    int64_t TotalFrames() const override
    {
        return static_cast<int64_t>(pcm_.size()) / AudioChannels;
    }
    int64_t Read(int64_t frame, int16_t* out, int64_t frames) override
    {
        const int64_t n = std::clamp<int64_t>(TotalFrames() - frame, 0, frames);
        if (n > 0)
            std::memcpy(out, pcm_.data() + frame * AudioChannels,
                        static_cast<size_t>(n) * AudioChannels * sizeof(int16_t));
        return n;
    }

private:
    std::vector<int16_t> pcm_;
};

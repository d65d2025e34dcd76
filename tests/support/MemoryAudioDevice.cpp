#include "MemoryAudioDevice.h"

#include <cstddef>

TMemoryAudioDevice::TMemoryAudioDevice(std::vector<int16_t> pcm, int64_t chunk)
    : mixer_(std::move(pcm)), chunk_(chunk > 0 ? chunk : 512)
{}

int64_t TMemoryAudioDevice::Pull(int64_t frames)
{
    if (frames <= 0) return 0;
    const std::size_t at = output_.size();
    output_.resize(at + static_cast<std::size_t>(frames) * AudioChannels);
    return mixer_.Mix(output_.data() + at, frames);
}

void TMemoryAudioDevice::PullAll()
{
    // A play never lasts longer than the recording and what is cued; a real
    // output would not wait past that either.
    const int64_t most = mixer_.TotalFrames() + mixer_.FramesPending();
    for (int64_t pulled = 0; mixer_.Playing() && pulled <= most; pulled += chunk_) Pull(chunk_);
}

#include "PcmMixer.h"

#include <algorithm>
#include <cstring>

TPcmMixer::TPcmMixer(std::unique_ptr<IPcmSource> source)
    : source_(std::move(source)), total_(source_ ? source_->TotalFrames() : 0)
{}

TPcmMixer::TPcmMixer(std::vector<int16_t> pcm)
    : TPcmMixer(std::make_unique<TPcmBuffer>(std::move(pcm)))
{}

int64_t TPcmMixer::MsToFrames(int32_t ms)
{
    return static_cast<int64_t>(ms) * AudioRate / 1000;
}

void TPcmMixer::Seek(int32_t ms)
{
    playing_ = false;
    pos_ = std::clamp<int64_t>(MsToFrames(ms), 0, total_);
}

void TPcmMixer::Play(int64_t frameLimit)
{
    left_ = frameLimit > 0 ? frameLimit : 0;
    sincePlay_ = 0;
    playing_ = pos_ < total_;
}

int32_t TPcmMixer::PositionMs() const
{
    // To the nearest millisecond, so that a seek to t reads back as t.
    return static_cast<int32_t>((pos_ * 1000 + AudioRate / 2) / AudioRate);
}

int64_t TPcmMixer::Mix(int16_t* out, int64_t frames)
{
    int64_t n = 0;
    if (playing_ && frames > 0) {
        n = std::min(frames, total_ - pos_);
        if (left_ > 0) n = std::min(n, left_);
        const int64_t got = std::max<int64_t>(source_->Read(pos_, out, n), 0);
        if (got < n)
            std::memset(out + got * AudioChannels, 0,
                        static_cast<size_t>(n - got) * AudioChannels * sizeof(int16_t));
        pos_ += n;
        sincePlay_ += n;
        if (left_ > 0) {
            left_ -= n;
            if (left_ == 0) playing_ = false;
        }
        if (pos_ >= total_) playing_ = false;
    }
    if (n < frames)
        std::memset(out + n * AudioChannels, 0,
                    static_cast<size_t>(frames - n) * AudioChannels * sizeof(int16_t));
    return n;
}

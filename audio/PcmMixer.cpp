/*
 * Fills output buffers from one voice's recording at a time, driven by a position, a count of
 * frames left and a queue of cued plays. Play and Cue set that state; Mix advances it and, when a
 * limited play runs out, starts the next cued one within the same buffer. Place keeps the current
 * voice, its source pointer and its length in step, since the position is checked against that
 * length.
 */
#include "PcmMixer.h"

#include <algorithm>
#include <cstring>

TPcmMixer::TPcmMixer(std::unique_ptr<IPcmSource> source)
{
    sources_[0] = std::move(source);
    Place(0);
}

void TPcmMixer::AddVoice(int32_t voice, std::shared_ptr<IPcmSource> source)
{
    if (voice < 0 || voice >= MaxVoices) return;
    const bool placed = voice == voice_;
    sources_[voice] = std::move(source);
    // source_ is a raw pointer to the recording just replaced, so it is fetched anew; the position
    // is pulled back when the new recording is shorter.
    if (placed) {
        const int64_t pos = pos_;
        Place(voice);
        pos_ = std::min(pos, total_);
    }
}

int64_t TPcmMixer::TotalFrames(int32_t voice) const
{
    if (voice < 0 || voice >= MaxVoices || !sources_[voice]) return 0;
    return sources_[voice]->TotalFrames();
}

void TPcmMixer::Place(int32_t voice)
{
    voice_ = voice >= 0 && voice < MaxVoices ? voice : 0;
    source_ = sources_[voice_].get();
    total_ = TotalFrames(voice_);
}

TPcmMixer::TPcmMixer(std::vector<int16_t> pcm)
    : TPcmMixer(std::make_unique<TPcmBuffer>(std::move(pcm)))
{}

int64_t TPcmMixer::MsToFrames(int32_t ms)
{
    // Widened before multiplying, because 60000 ms times 44100 no longer fits 32 bits.
    return static_cast<int64_t>(ms) * AudioRate / 1000;
}

void TPcmMixer::Seek(int32_t voice, int32_t ms)
{
    Stop();
    Place(voice);
    pos_ = std::clamp<int64_t>(MsToFrames(ms), 0, total_);
}

void TPcmMixer::Play(int64_t frameLimit)
{
    cued_.clear();
    left_ = frameLimit > 0 ? frameLimit : 0;
    sincePlay_ = 0;
    pastEnd_ = false;
    playing_ = pos_ < total_;
}

void TPcmMixer::Start(int32_t voice, int64_t from, int64_t frames, bool pastEnd)
{
    Place(voice);
    pos_ = std::clamp<int64_t>(from, 0, total_);
    left_ = frames;
    pastEnd_ = pastEnd;
    // A voice without a recording has total_ 0, yet with pastEnd it still plays its frames, as
    // silence.
    playing_ = frames > 0 && (pastEnd || pos_ < total_);
}

void TPcmMixer::Cue(int32_t voice, int32_t ms, int64_t frames)
{
    if (frames <= 0) return;
    if (FramesPending() > 0) {
        cued_.push_back({voice, MsToFrames(ms), frames});
        return;
    }
    cued_.clear();
    sincePlay_ = 0;
    Start(voice, MsToFrames(ms), frames, true);
}

void TPcmMixer::Stop()
{
    playing_ = false;
    cued_.clear();
}

int64_t TPcmMixer::FramesPending() const
{
    // Cued plays only ever wait behind a limited one.
    if (!playing_ || left_ == 0) return 0;
    int64_t pending = left_;
    for (const Cued& c : cued_) pending += c.frames;
    return pending;
}

int64_t TPcmMixer::FramesToPlayEnd() const
{
    if (!playing_) return 0;
    if (left_ > 0) return left_;
    return std::max<int64_t>(total_ - pos_, 0);
}

// A seek to 1 ms lands on frame 44; 44000 / 44100 would truncate to 0, while (44000 + 22050) /
// 44100 gives 1.
int32_t TPcmMixer::PositionMs() const
{
    // To the nearest millisecond, so that a seek to t reads back as t.
    return static_cast<int32_t>((pos_ * 1000 + AudioRate / 2) / AudioRate);
}

int64_t TPcmMixer::Mix(int16_t* out, int64_t frames)
{
    int64_t done = 0;
    int64_t fromRecording = 0;
    // Each pass serves one play. With 1000 frames wanted, 300 left and a note of 44100 cued, the
    // first pass gives 300 and the second 700, leaving 43400.
    while (done < frames && playing_) {
        int64_t n = frames - done;
        if (left_ > 0) n = std::min(n, left_);
        // Frames of the recording, then, for a play that runs past its end,
        // silence.
        const int64_t real = std::clamp<int64_t>(total_ - pos_, 0, n);
        if (!pastEnd_) n = real;
        int16_t* at = out + done * AudioChannels;
        const int64_t got =
            real > 0 ? std::clamp<int64_t>(source_->Read(pos_, at, real), 0, real) : 0;
        if (got < n)
            std::memset(at + got * AudioChannels, 0,
                        static_cast<size_t>(n - got) * AudioChannels * sizeof(int16_t));
        // Advances by real, not got, so a source that fails to read cannot hold the loop in place.
        pos_ += real;
        sincePlay_ += n;
        done += n;
        fromRecording += real;
        if (left_ > 0) {
            left_ -= n;
            if (left_ == 0) {
                playing_ = false;
                // The next cued play follows on the very next frame.
                if (!cued_.empty()) {
                    const Cued next = cued_.front();
                    cued_.pop_front();
                    Start(next.voice, next.from, next.frames, true);
                }
            }
        } else if (pos_ >= total_) {
            playing_ = false;
        }
        // A cued play started just above has pastEnd_ set, so this cannot end it.
        if (!pastEnd_ && pos_ >= total_ && playing_) {
            // A limited play from Play ends with the recording.
            playing_ = false;
            cued_.clear();
        }
    }
    if (done < frames)
        std::memset(out + done * AudioChannels, 0,
                    static_cast<size_t>(frames - done) * AudioChannels * sizeof(int16_t));
    return fromRecording;
}

#pragma once
// The media device the note player drives: the recordings of the voices,
// played through some output. Positions are in milliseconds of the recording.
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

class IPcmSource;

inline constexpr int32_t AudioRate = 44100;  // frames per second
inline constexpr int32_t AudioChannels = 2;  // interleaved stereo, int16

// How long `frames` frames last at AudioRate.
inline std::chrono::steady_clock::duration FramesTime(int64_t frames)
{
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::microseconds(frames * 1000000 / AudioRate));
}

class IAudioDevice {
public:
    using Clock = std::chrono::steady_clock;

    virtual ~IAudioDevice() = default;
    // Gives voice `voice` (1 and up; 0 is the recording the device was
    // opened on) the recording it plays. Until it has one, a voice plays
    // silence. The device reads the recording from its own thread from
    // then on, and the caller no longer touches it.
    virtual void AddVoice(int32_t voice, std::shared_ptr<IPcmSource> recording) = 0;
    // Playback position at t ms (sample-exact) of voice `voice`'s recording;
    // an ongoing play stops.
    virtual void Seek(int32_t voice, int32_t ms) = 0;
    // Starts playing from the current position and returns at once. With a
    // limit above 0 the device stops by itself after exactly that many
    // frames; with 0 it plays to the end of the recording.
    virtual void Play(int64_t frameLimit = 0) = 0;
    // Plays `frames` frames of voice `voice`'s recording from t ms and
    // returns at once: on the output's very next frame after the limited
    // plays still to be handed out (whatever their voices), or at once when
    // there are none. Frames past the recording's end are silence.
    virtual void Cue(int32_t voice, int32_t ms, int64_t frames) = 0;
    // Stops, dropping whatever was cued; the position stays where it stopped.
    virtual void Stop() = 0;
    // Current position in ms, in the recording of the voice that plays.
    virtual int32_t PositionMs() const = 0;
    // Whether a play is on: the recording is being handed out.
    virtual bool Playing() const = 0;
    // Frames of limited and cued plays the output has still to take.
    virtual int64_t FramesPending() const = 0;
    // Whether the output is taking frames now: false while it is still
    // opening, has stalled or is gone.
    virtual bool Flowing() const = 0;
    // When what was handed to the output and what it still has to take
    // will have been heard; a time already past when nothing is on its way.
    virtual Clock::time_point HeardBy() const = 0;
    virtual void Close() = 0;
};

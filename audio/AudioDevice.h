#pragma once
// The media device the note player drives: the decoded recording in memory,
// played through some output. Positions are in milliseconds of the recording.
#include <chrono>
#include <cstdint>
#include <vector>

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
    // Playback position at t ms (sample-exact); an ongoing play stops.
    virtual void Seek(int32_t ms) = 0;
    // Starts playing from the current position and returns at once. With a
    // limit above 0 the device stops by itself after exactly that many
    // frames; with 0 it plays to the end of the recording.
    virtual void Play(int64_t frameLimit = 0) = 0;
    // Plays `frames` frames from t ms and returns at once: on the output's
    // very next frame after the limited plays still to be handed out, or at
    // once when there are none. Frames past the recording's end are silence.
    virtual void Cue(int32_t ms, int64_t frames) = 0;
    // Stops, dropping whatever was cued; the position stays where it stopped.
    virtual void Stop() = 0;
    // Current position in ms.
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

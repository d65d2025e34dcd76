#pragma once
// The media device the note player drives: the decoded recording in memory,
// played through some output. Positions are in milliseconds of the recording.
#include <cstdint>
#include <vector>

inline constexpr int32_t AudioRate = 44100;  // frames per second
inline constexpr int32_t AudioChannels = 2;  // interleaved stereo, int16

class IAudioDevice {
public:
    virtual ~IAudioDevice() = default;
    // Playback position at t ms (sample-exact); an ongoing play stops.
    virtual void Seek(int32_t ms) = 0;
    // Starts playing from the current position and returns at once. With a
    // limit above 0 the device stops by itself after exactly that many
    // frames; with 0 it plays to the end of the recording.
    virtual void Play(int64_t frameLimit = 0) = 0;
    // Stops; the position stays where it stopped.
    virtual void Stop() = 0;
    // Current position in ms.
    virtual int32_t PositionMs() const = 0;
    // Whether a play is on: the recording is being handed out.
    virtual bool Playing() const = 0;
    // Waits until a limited play has handed out all its frames: normally at
    // most about one device buffer; an output that starts late is waited
    // for up to about a second, one that has stalled not long. Returns at
    // once when nothing is playing.
    virtual void Drain() = 0;
    virtual void Close() = 0;
};

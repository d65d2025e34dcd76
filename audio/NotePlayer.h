#pragma once
// The note player: sounds one slot of the recording for one second, plays the
// whole scale, and applies the stop guard. After start-up every device
// failure is ignored.
#include "AudioDevice.h"
#include "Quiz.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

inline constexpr const char* ScaleFileName = "scale.mp3";
inline constexpr int32_t NoteLengthMs = 1000;
inline constexpr int32_t GuardStopMs = 10000;

// Writes the built-in recording ("SCALE") byte for byte to "scale.mp3" in the
// current directory, replacing whatever has that name (the file is written
// beside it and renamed over it). A regular file there that the player may
// not write is left alone.
// Throws EFCreateError ("Cannot create file scale.mp3") on failure.
void ExtractScale();

class TNotePlayer : public INotePlayer {
public:
    using Clock = std::chrono::steady_clock;
    // Waits until the deadline; the windows give one that keeps repainting
    // while holding user input. The default sleeps.
    using Waiter = std::function<void(Clock::time_point deadline)>;

    explicit TNotePlayer(std::unique_ptr<IAudioDevice> device);
    ~TNotePlayer() override;

    void SetWaiter(Waiter waiter);

    // Seek to NoteStart[k], play exactly one second, wait, stop.
    void PlayNote(int32_t k) override;
    // Seek to 0 and play; returns at once.
    void PlayAll();
    // One tick of the stop guard: stop once the position reaches 10000 ms.
    void GuardTick();
    void Close();

    IAudioDevice* Device() const { return device_.get(); }

private:
    std::unique_ptr<IAudioDevice> device_;
    Waiter waiter_;
};

// Decodes "scale.mp3" into memory and opens the default sound output.
// Throws std::runtime_error with the decoder's or the sound system's own
// error text, or "Unknown error code" when there is none.
std::unique_ptr<TNotePlayer> OpenPlayer();

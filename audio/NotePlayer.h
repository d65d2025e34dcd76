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

inline constexpr int32_t NoteLengthMs = 1000;
inline constexpr int32_t GuardStopMs = 10000;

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
    // Whether the device is playing (false when it cannot tell).
    bool Sounding() const;
    void Close();

    IAudioDevice* Device() const { return device_.get(); }

private:
    std::unique_ptr<IAudioDevice> device_;
    Waiter waiter_;
};

#pragma once
// The note player: sounds one slot of a voice's recording for one second,
// plays a whole recording, and applies the stop guard. After start-up every device
// failure is ignored.
#include "AudioDevice.h"
#include "PcmSource.h"
#include "Quiz.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

inline constexpr int32_t NoteLengthMs = 1000;
inline constexpr int64_t NoteFrames = static_cast<int64_t>(AudioRate) * NoteLengthMs / 1000;
inline constexpr int32_t GuardStopMs = 10000;

class TNotePlayer : public INotePlayer {
public:
    using Clock = IAudioDevice::Clock;
    // Waits until the deadline; the windows give one that keeps repainting
    // while holding user input. The default sleeps.
    using Waiter = std::function<void(Clock::time_point deadline)>;

    // PlayNote returns this long before the output has taken the whole note,
    // so that a note played next is cued behind it in time.
    static constexpr std::chrono::milliseconds HandOverLead{200};
    // A note never holds the player longer than this after it was cued,
    // whatever the output does.
    static constexpr std::chrono::milliseconds NoteLimit{3 * NoteLengthMs};

    // Where a voice's recording comes from (voice 0's is the device's own):
    // asked the first time the voice is picked, so a voice never picked is
    // never opened or decoded.
    using VoiceSource = std::function<std::shared_ptr<IPcmSource>(int32_t voice)>;

    explicit TNotePlayer(std::unique_ptr<IAudioDevice> device, VoiceSource voices = {});
    ~TNotePlayer() override;

    void SetWaiter(Waiter waiter);

    // Sounds one second of slot k, on the output's clock: the note is cued
    // right behind the note before it when that one is still being handed
    // out, so the notes of a quiz start exactly one second of frames apart;
    // returns once the output has taken the note but for its last
    // HandOverLead. An output that does not take it (still opening, stalled
    // or gone) is given the note's second of wall clock, and the note is
    // then dropped rather than heard late.
    void PlayNote(int32_t k) override;
    // The voice of the notes and the whole recording played from now on;
    // its recording is opened first when it has not been yet.
    void SetVoice(int32_t voice) override;
    // Opens the recording of `voice` now, unless it has been already: a
    // voice chosen is ready before its first note.
    void OpenVoice(int32_t voice);
    int32_t Voice() const { return voice_; }
    // Waits until every note played has been heard.
    void WaitHeard();
    // Stops whatever sounds, dropping the notes cued; a PlayNote waiting
    // meanwhile returns once its wait is over.
    void Stop();
    // Seek to 0 of the voice's recording and play; returns at once.
    void PlayAll();
    // One tick of the stop guard: stop once the position reaches 10000 ms,
    // unless a note is being handed out.
    void GuardTick();
    // Whether the device is playing (false when it cannot tell).
    bool Sounding() const;
    void Close();

    IAudioDevice* Device() const { return device_.get(); }

private:
    void Wait(Clock::time_point deadline);

    std::unique_ptr<IAudioDevice> device_;
    VoiceSource voices_;
    int32_t voice_ = PianoVoice;
    bool opened_[VoiceCount] = {true};  // voices whose recording the device has
    Waiter waiter_;
    bool cut_ = false;  // Stop came while a note waited
};

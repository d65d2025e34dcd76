#include "NotePlayer.h"

#include "Notes.h"

#include <thread>

TNotePlayer::TNotePlayer(std::unique_ptr<IAudioDevice> device) : device_(std::move(device)) {}

TNotePlayer::~TNotePlayer()
{
    Close();
}

void TNotePlayer::SetWaiter(Waiter waiter)
{
    waiter_ = std::move(waiter);
}

void TNotePlayer::PlayNote(int32_t k)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(NoteLengthMs);
    // A slot outside the table sounds nothing but still takes its second.
    if (device_) {
        try {
            if (k >= 0 && k < NoteSlots) {
                device_->Seek(NoteStart[k]);
                device_->Play(static_cast<int64_t>(AudioRate) * NoteLengthMs / 1000);
            } else {
                device_->Stop();
            }
        } catch (...) {}
    }
    // Once the second is over, let the device hand out the rest of the note
    // (its callback may have started late), then stop.
    struct StopAfterWait {
        IAudioDevice* device;
        ~StopAfterWait()
        {
            if (!device) return;
            try {
                device->Drain();
                device->Stop();
            } catch (...) {}
        }
    } stop{device_.get()};
    if (waiter_)
        waiter_(deadline);
    else
        std::this_thread::sleep_until(deadline);
}

void TNotePlayer::PlayAll()
{
    if (!device_) return;
    try {
        device_->Seek(0);
        device_->Play();
    } catch (...) {}
}

void TNotePlayer::GuardTick()
{
    if (!device_) return;
    try {
        if (device_->PositionMs() >= GuardStopMs) device_->Stop();
    } catch (...) {}
}

bool TNotePlayer::Sounding() const
{
    if (!device_) return false;
    try {
        return device_->Playing();
    } catch (...) {
        return false;
    }
}

void TNotePlayer::Close()
{
    if (!device_) return;
    try {
        device_->Close();
    } catch (...) {}
}

#include "NotePlayer.h"

#include "Notes.h"

#include <algorithm>
#include <thread>

namespace {

constexpr int64_t LeadFrames =
    static_cast<int64_t>(AudioRate) * TNotePlayer::HandOverLead.count() / 1000;
// While a note is handed out the player looks at the output this often.
constexpr auto Poll = std::chrono::milliseconds(50);

}  // namespace

TNotePlayer::TNotePlayer(std::unique_ptr<IAudioDevice> device, VoiceSource voices)
    : device_(std::move(device)), voices_(std::move(voices))
{}

void TNotePlayer::SetVoice(int32_t voice)
{
    if (voice < 0 || voice >= VoiceCount) return;
    voice_ = voice;
    OpenVoice(voice);
}

void TNotePlayer::OpenVoice(int32_t voice)
{
    if (voice < 0 || voice >= VoiceCount || opened_[voice]) return;
    // Tried once: a recording that cannot be opened leaves the voice silent.
    opened_[voice] = true;
    if (!device_ || !voices_) return;
    try {
        if (std::shared_ptr<IPcmSource> recording = voices_(voice))
            device_->AddVoice(voice, std::move(recording));
    } catch (...) {}
}

TNotePlayer::~TNotePlayer()
{
    Close();
}

void TNotePlayer::SetWaiter(Waiter waiter)
{
    waiter_ = std::move(waiter);
}

void TNotePlayer::Wait(Clock::time_point deadline)
{
    if (waiter_)
        waiter_(deadline);
    else
        std::this_thread::sleep_until(deadline);
}

void TNotePlayer::PlayNote(int32_t k)
{
    cut_ = false;
    const Clock::time_point start = Clock::now();
    const Clock::time_point second = start + std::chrono::milliseconds(NoteLengthMs);
    bool cued = false;
    if (device_) {
        try {
            if (k >= 0 && k < NoteSlots) {
                device_->Cue(voice_, NoteStart[k], NoteFrames);
                cued = true;
            } else {
                device_->Stop();
            }
        } catch (...) {}
    }
    // A slot outside the table sounds nothing but still takes its second.
    if (!cued) {
        Wait(second);
        return;
    }
    for (;;) {
        int64_t pending = 0;
        bool flowing = false;
        try {
            pending = device_->FramesPending();
            flowing = device_->Flowing();
        } catch (...) {}
        // Handed over to an output that takes it: the next note can be cued.
        // Nothing pending on an output that does not flow means that it
        // failed after the cue (its opening): the note still takes its
        // second, as on a stalled output, and is dropped.
        if (pending <= LeadFrames && flowing) return;
        const Clock::time_point now = Clock::now();
        if ((now >= second && !flowing) || now >= start + TNotePlayer::NoteLimit) {
            try {
                device_->Stop();
            } catch (...) {}
            return;
        }
        Clock::time_point next = now + Poll;
        if (pending > LeadFrames) next = std::min(next, now + FramesTime(pending - LeadFrames));
        if (!flowing && now < second) next = std::min(next, second);
        Wait(std::min(next, start + TNotePlayer::NoteLimit));
        // Stopped while it waited (the program is closing): the note is over.
        if (cut_) return;
    }
}

void TNotePlayer::WaitHeard()
{
    if (!device_) return;
    Clock::time_point heard;
    try {
        heard = device_->HeardBy();
    } catch (...) {
        return;
    }
    if (heard > Clock::now()) Wait(heard);
}

void TNotePlayer::Stop()
{
    cut_ = true;
    if (!device_) return;
    try {
        device_->Stop();
    } catch (...) {}
}

void TNotePlayer::PlayAll()
{
    if (!device_) return;
    try {
        device_->Seek(voice_, 0);
        device_->Play();
    } catch (...) {}
}

void TNotePlayer::GuardTick()
{
    if (!device_) return;
    try {
        // A note is never cut: the guard is for the whole scale, and a note
        // from 10000 ms on sounds its full second.
        if (device_->PositionMs() >= GuardStopMs && device_->FramesPending() == 0) device_->Stop();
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

#include "NotePlayer.h"

#include "Errors.h"
#include "PlatformFiles.h"
#include "Mp3Decode.h"
#include "Notes.h"
#include "SdlAudioDevice.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <future>
#include <thread>

void ExtractScale() {
    QFile resource(QStringLiteral(":/SCALE"));
    if (!resource.open(QIODevice::ReadOnly))
        throw EFCreateError(ScaleFileName);
    const QByteArray data = resource.readAll();
    // Written beside and renamed over the old one: a copy of the game still
    // playing the old file keeps it, and a pipe or a link of that name is
    // replaced, never followed. A file the player made read-only stays so.
    if (ReplaceWhole(ScaleFileName, std::string_view(data.constData(), static_cast<size_t>(data.size()))) !=
        ReplaceResult::Written)
        throw EFCreateError(ScaleFileName);
}

TNotePlayer::TNotePlayer(std::unique_ptr<IAudioDevice> device) : device_(std::move(device)) {}

TNotePlayer::~TNotePlayer() {
    Close();
}

void TNotePlayer::SetWaiter(Waiter waiter) {
    waiter_ = std::move(waiter);
}

void TNotePlayer::PlayNote(int32_t k) {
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
        } catch (...) {
        }
    }
    // Once the second is over, let the device hand out the rest of the note
    // (its callback may have started late), then stop.
    struct StopAfterWait {
        IAudioDevice* device;
        ~StopAfterWait() {
            if (!device)
                return;
            try {
                device->Drain();
                device->Stop();
            } catch (...) {
            }
        }
    } stop{device_.get()};
    if (waiter_)
        waiter_(deadline);
    else
        std::this_thread::sleep_until(deadline);
}

void TNotePlayer::PlayAll() {
    if (!device_)
        return;
    try {
        device_->Seek(0);
        device_->Play();
    } catch (...) {
    }
}

void TNotePlayer::GuardTick() {
    if (!device_)
        return;
    try {
        if (device_->PositionMs() >= GuardStopMs)
            device_->Stop();
    } catch (...) {
    }
}

void TNotePlayer::Close() {
    if (!device_)
        return;
    try {
        device_->Close();
    } catch (...) {
    }
}

std::unique_ptr<TNotePlayer> OpenPlayer() {
    // A file that is no MP3 fails here, at once. Decoding all of it is the
    // slow part of opening, so it goes on beside the rest of the start-up;
    // the first note waits for it if it has not finished by then.
    auto decode = StartMp3Decode(ScaleFileName);
    auto pcm = std::async(std::launch::async, std::move(decode));
    return std::make_unique<TNotePlayer>(std::make_unique<TSdlAudioDevice>(std::move(pcm)));
}

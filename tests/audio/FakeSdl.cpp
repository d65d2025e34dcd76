/*
 * Plays SDL's audio calls for the tests, with a real thread behind each stream. The code under
 * test reaches it through a table of function pointers, whose audio entries all act on one shared
 * instance. Opening adds a device and starts its thread, unpausing lets that thread run the
 * callback, and closing joins it. Closed devices stay listed, so a test can still read what they
 * handed out until the next reset. One mutex guards the list, counts and recorded output; the
 * pause, stop and callback-hold flags are atomics, which the threads read without it.
 */
#include "FakeSdl.h"

#include "AudioDevice.h"

#include <chrono>
#include <cstring>

TFakeSdl& TFakeSdl::Get()
{
    static TFakeSdl fake;
    return fake;
}

namespace {

void ClearError() {}
int InitSubSystem(Uint32)
{
    return 0;
}
void QuitSubSystem(Uint32) {}
SDL_bool SetHint(const char*, const char*)
{
    return SDL_TRUE;
}
void TLSCleanup() {}
int SetThreadPriority(SDL_ThreadPriority)
{
    return 0;
}
// The device locks nothing of SDL's: the stand-ins are never called.
void Lock(SDL_AudioDeviceID) {}
void Unlock(SDL_AudioDeviceID) {}

}  // namespace

const TSdlLibrary& TFakeSdl::Library()
{
    static const TSdlLibrary table = [] {
        TSdlLibrary t{};
        t.ClearError = &ClearError;
        t.CloseAudioDevice = &TFakeSdl::Close;
        t.GetAudioDeviceStatus = &TFakeSdl::Status;
        t.GetError = &TFakeSdl::Error;
        t.InitSubSystem = &InitSubSystem;
        t.LockAudioDevice = &Lock;
        t.OpenAudioDevice = &TFakeSdl::Open;
        t.PauseAudioDevice = &TFakeSdl::Pause;
        t.QuitSubSystem = &QuitSubSystem;
        t.SetHint = &SetHint;
        t.SetThreadPriority = &SetThreadPriority;
        t.TLSCleanup = &TLSCleanup;
        t.UnlockAudioDevice = &Unlock;
        return t;
    }();
    return table;
}

void TFakeSdl::Reset()
{
    // Releasing both holds first lets an open or close still waiting on them go on.
    ReleaseCloses();
    ReleaseOpens();
    HoldCallbacks(false);
    // The list is emptied under the lock but joined outside it: a stream's thread takes the same
    // mutex after each callback, so joining with it held could deadlock. Numbering then starts
    // again at 1.
    std::vector<std::unique_ptr<Device>> devices;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        devices.swap(devices_);
    }
    // (A stream a failed test left open is stopped all the same.)
    for (const auto& d : devices) {
        d->stop.store(true);
        if (d->thread.joinable()) d->thread.join();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    seen_ = {};
    failOpens_.clear();
}

void TFakeSdl::HoldCloses()
{
    std::lock_guard<std::mutex> lock(mutex_);
    holdCloses_ = true;
}

void TFakeSdl::ReleaseCloses()
{
    std::lock_guard<std::mutex> lock(mutex_);
    holdCloses_ = false;
    released_.notify_all();
}

void TFakeSdl::HoldOpens()
{
    std::lock_guard<std::mutex> lock(mutex_);
    holdOpens_ = true;
}

void TFakeSdl::ReleaseOpens()
{
    std::lock_guard<std::mutex> lock(mutex_);
    holdOpens_ = false;
    released_.notify_all();
}

void TFakeSdl::HoldCallbacks(bool held)
{
    holdCallbacks_.store(held);
}

void TFakeSdl::FailOpens(const std::string& error)
{
    std::lock_guard<std::mutex> lock(mutex_);
    failOpens_ = error;
}

TFakeSdl::Seen TFakeSdl::Counts()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
}

std::vector<int16_t> TFakeSdl::Output(int n)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Streams count from 1, so 1 reads devices_[0]; 0 or a number past the last opened gives an
    // empty result.
    if (n < 1 || n > static_cast<int>(devices_.size())) return {};
    return devices_[n - 1]->output;
}

int TFakeSdl::Calls(int n)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (n < 1 || n > static_cast<int>(devices_.size())) return 0;
    return devices_[n - 1]->calls;
}

bool TFakeSdl::AllClosed()
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& d : devices_)
        if (!d->closed) return false;
    return true;
}

void TFakeSdl::Run(Device* device)
{
    using Clock = std::chrono::steady_clock;
    const auto period = FramesTime(device->frames);
    std::vector<int16_t> buffer(static_cast<size_t>(device->frames) * AudioChannels);
    Clock::time_point next = Clock::now();
    while (!device->stop.load()) {
        // Deadlines advance from the previous deadline, not from the time of waking, so lateness
        // does not add up. Paused or held periods pass without output.
        next += period;
        std::this_thread::sleep_until(next);
        if (device->paused.load() || holdCallbacks_.load()) continue;
        device->callback(device->userdata, reinterpret_cast<Uint8*>(buffer.data()),
                         static_cast<int>(buffer.size() * sizeof(int16_t)));
        // Taken only after the callback has returned, so a callback may be slow or call back in
        // here. Samples and count change together: after 3 calls of 1024 stereo frames, output
        // holds 6144 values.
        std::lock_guard<std::mutex> lock(mutex_);
        device->output.insert(device->output.end(), buffer.begin(), buffer.end());
        ++device->calls;
    }
}

SDL_AudioDeviceID TFakeSdl::Open(const char*, int, const SDL_AudioSpec* want, SDL_AudioSpec* have,
                                 int)
{
    TFakeSdl& fake = Get();
    std::unique_lock<std::mutex> lock(fake.mutex_);
    fake.released_.wait(lock, [&] { return !fake.holdOpens_; });
    // Checked after the wait, so an error set while an open is held fails that open too.
    if (!fake.failOpens_.empty()) {
        fake.error_ = fake.failOpens_;
        return 0;
    }
    auto device = std::make_unique<Device>();
    // The id is the list position plus one, which keeps 0 free to mean failure.
    device->id = static_cast<SDL_AudioDeviceID>(fake.devices_.size() + 1);
    device->callback = want->callback;
    device->userdata = want->userdata;
    device->frames = want->samples;
    *have = *want;
    Device* d = device.get();
    // The thread keeps a plain pointer, which stays good as the list grows because each device is
    // allocated separately. It starts paused.
    d->thread = std::thread([&fake, d] { fake.Run(d); });
    fake.devices_.push_back(std::move(device));
    ++fake.seen_.opens;
    return d->id;
}

void TFakeSdl::Close(SDL_AudioDeviceID id)
{
    TFakeSdl& fake = Get();
    std::unique_lock<std::mutex> lock(fake.mutex_);
    fake.released_.wait(lock, [&] { return !fake.holdCloses_; });
    if (id < 1 || id > fake.devices_.size()) return;
    Device* d = fake.devices_[id - 1].get();
    d->stop.store(true);
    // The thread may need the mutex to store its last buffer, so it must be free during the join.
    lock.unlock();
    // No callback runs once the close has returned.
    if (d->thread.joinable()) d->thread.join();
    lock.lock();
    d->closed = true;
    ++fake.seen_.closes;
}

void TFakeSdl::Pause(SDL_AudioDeviceID id, int pause)
{
    TFakeSdl& fake = Get();
    std::lock_guard<std::mutex> lock(fake.mutex_);
    if (id >= 1 && id <= fake.devices_.size()) fake.devices_[id - 1]->paused.store(pause != 0);
}

SDL_AudioStatus TFakeSdl::Status(SDL_AudioDeviceID id)
{
    TFakeSdl& fake = Get();
    std::lock_guard<std::mutex> lock(fake.mutex_);
    // A stream whose close is still held or joining is not yet reported as stopped.
    if (id < 1 || id > fake.devices_.size() || fake.devices_[id - 1]->closed)
        return SDL_AUDIO_STOPPED;
    return fake.devices_[id - 1]->paused.load() ? SDL_AUDIO_PAUSED : SDL_AUDIO_PLAYING;
}

const char* TFakeSdl::Error()
{
    return Get().error_.c_str();
}

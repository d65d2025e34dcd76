#define SDL_MAIN_HANDLED
#include "SdlAudioDevice.h"

#include <SDL.h>

#include <stdexcept>
#include <string>
#include <thread>

namespace {

std::runtime_error SdlError() {
    const char* text = SDL_GetError();
    return std::runtime_error(text && *text ? text : "Unknown error code");
}

// Drain waits for the callback as long as it keeps handing out frames, but
// gives up when it has stalled (output gone) and, in any case, after a
// further note's length (an output that has not started pulling yet).
constexpr auto DrainStall = std::chrono::milliseconds(250);
constexpr auto DrainLimit = std::chrono::milliseconds(1000);

}  // namespace

TSdlAudioDevice::TSdlAudioDevice(std::vector<int16_t> pcm) : mixer_(std::move(pcm)) {
    Open();
}

TSdlAudioDevice::TSdlAudioDevice(std::future<std::vector<int16_t>> pendingPcm)
    : mixer_({}), pendingPcm_(std::move(pendingPcm)) {
    Open();
}

void TSdlAudioDevice::TakeRecording() {
    if (!pendingPcm_.valid())
        return;
    std::vector<int16_t> pcm;
    try {
        pcm = pendingPcm_.get();
    } catch (...) {
        // After start-up the device's failures go unreported: no sound.
    }
    SDL_LockAudioDevice(device_);
    mixer_.SetPcm(std::move(pcm));
    SDL_UnlockAudioDevice(device_);
}

void TSdlAudioDevice::Open() {
    // The device may be opened on a thread SDL did not make (the start-up
    // opens it beside the window's making); such a thread must hand back
    // SDL's per-thread data (its error text) itself before it ends.
    struct ThreadDataRelease {
        ~ThreadDataRelease() { SDL_TLSCleanup(); }
    } release;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Tonvell");
    SDL_ClearError();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        throw SdlError();

    SDL_AudioSpec want{};
    want.freq = AudioRate;
    want.format = AUDIO_S16SYS;
    want.channels = AudioChannels;
    want.samples = BufferFrames;
    want.callback = &TSdlAudioDevice::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the output really takes,
    // and the callback always sees this format and buffer size.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        std::runtime_error error = SdlError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        throw error;
    }
    SDL_PauseAudioDevice(device_, 0);
}

TSdlAudioDevice::~TSdlAudioDevice() {
    Close();
}

void TSdlAudioDevice::Callback(void* self, uint8_t* stream, int len) {
    auto* dev = static_cast<TSdlAudioDevice*>(self);
    const int64_t frames = len / static_cast<int>(AudioChannels * sizeof(int16_t));
    const bool first = dev->mixer_.Playing() && dev->mixer_.FramesSincePlay() == 0;
    const int64_t played = dev->mixer_.Mix(reinterpret_cast<int16_t*>(stream), frames);
    if (first && played > 0)
        dev->startedAt_.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
}

void TSdlAudioDevice::Seek(int32_t ms) {
    if (device_ == 0)
        return;
    TakeRecording();
    SDL_LockAudioDevice(device_);
    mixer_.Seek(ms);
    SDL_UnlockAudioDevice(device_);
}

void TSdlAudioDevice::Play(int64_t frameLimit) {
    if (device_ == 0)
        return;
    TakeRecording();
    SDL_LockAudioDevice(device_);
    startedAt_.store(0, std::memory_order_relaxed);
    mixer_.Play(frameLimit);
    SDL_UnlockAudioDevice(device_);
}

void TSdlAudioDevice::Stop() {
    if (device_ == 0)
        return;
    SDL_LockAudioDevice(device_);
    mixer_.Stop();
    SDL_UnlockAudioDevice(device_);
}

int32_t TSdlAudioDevice::PositionMs() const {
    if (device_ == 0)
        return 0;
    SDL_LockAudioDevice(device_);
    const int32_t ms = mixer_.PositionMs();
    SDL_UnlockAudioDevice(device_);
    return ms;
}

bool TSdlAudioDevice::Playing(int64_t* handedOut) const {
    SDL_LockAudioDevice(device_);
    const bool playing = mixer_.Playing();
    *handedOut = mixer_.FramesSincePlay();
    SDL_UnlockAudioDevice(device_);
    return playing;
}

void TSdlAudioDevice::Drain() {
    if (device_ == 0)
        return;
    const auto start = Clock::now();
    auto lastProgress = start;
    int64_t handed = 0;
    int64_t seen = -1;
    while (Playing(&handed)) {
        const auto now = Clock::now();
        if (handed != seen) {
            seen = handed;
            lastProgress = now;
        }
        if (now - start >= DrainLimit || (handed > 0 && now - lastProgress >= DrainStall))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void TSdlAudioDevice::Close() {
    if (device_ == 0)
        return;
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

TSdlAudioDevice::Clock::time_point TSdlAudioDevice::PlayStartedAt() const {
    return Clock::time_point(Clock::duration(startedAt_.load(std::memory_order_relaxed)));
}

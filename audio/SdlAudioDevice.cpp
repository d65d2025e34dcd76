#define SDL_MAIN_HANDLED
#include "SdlAudioDevice.h"

#include "SdlLibrary.h"

#include <QByteArray>
#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

std::runtime_error SdlError()
{
    const char* text = Sdl().GetError();
    return std::runtime_error(text && *text ? text : "Unknown error code");
}

// Drain waits for the callback as long as it keeps handing out frames, but
// gives up when it has stalled (output gone) and, in any case, after a
// further note's length (an output that has not started pulling yet).
constexpr auto DrainStall = std::chrono::milliseconds(250);
constexpr auto DrainLimit = std::chrono::milliseconds(1000);
constexpr auto DrainPoll = std::chrono::milliseconds(5);
// While something plays, the closer looks again this often.
constexpr auto WhilePlaying = std::chrono::milliseconds(250);

// PulseAudio takes a stream's queue length from PULSE_LATENCY_MSEC. It is
// set before main runs, while the program has a single thread (setting the
// environment is not safe while other threads read it), and only when the
// user has not set it.
const bool QueueLengthSet = [] {
    if (!qEnvironmentVariableIsSet("PULSE_LATENCY_MSEC"))
        qputenv("PULSE_LATENCY_MSEC", QByteArray::number(TSdlAudioDevice::QueueMs));
    return true;
}();

// The callback's side of the live stream, locked while the mixer is
// touched; no lock at all when there is no stream (no callback runs then).
class StreamLock {
public:
    explicit StreamLock(uint32_t stream) : stream_(stream)
    {
        if (stream_) Sdl().LockAudioDevice(stream_);
    }
    ~StreamLock()
    {
        if (stream_) Sdl().UnlockAudioDevice(stream_);
    }
    StreamLock(const StreamLock&) = delete;
    StreamLock& operator=(const StreamLock&) = delete;

private:
    uint32_t stream_;
};

int64_t Ticks(TSdlAudioDevice::Clock::time_point t)
{
    return t.time_since_epoch().count();
}

}  // namespace

TSdlAudioDevice::TSdlAudioDevice(std::unique_ptr<IPcmSource> recording, Clock::duration idleClose)
    : mixer_(std::move(recording)), idleClose_(idleClose)
{
    Start();
}

TSdlAudioDevice::TSdlAudioDevice(std::vector<int16_t> pcm, Clock::duration idleClose)
    : TSdlAudioDevice(std::make_unique<TPcmBuffer>(std::move(pcm)), idleClose)
{}

void TSdlAudioDevice::Start()
{
    // Loads SDL now, when it is first needed; throws when it cannot.
    const TSdlLibrary& sdl = Sdl();
    // The device may be opened on a thread SDL did not make (the start-up
    // opens it beside the window's making); such a thread must hand back
    // SDL's per-thread data (its error text) itself before it ends.
    struct ThreadDataRelease {
        const TSdlLibrary& sdl;
        ~ThreadDataRelease() { sdl.TLSCleanup(); }
    } release{sdl};
    (void)QueueLengthSet;
    sdl.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    sdl.SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Tonvell");
    sdl.ClearError();
    if (sdl.InitSubSystem(SDL_INIT_AUDIO) != 0) throw SdlError();

    // One opening shows that there is an output at all; its error is the
    // start-up's. The stream then rests until the first play.
    std::unique_ptr<Stream> check = OpenStream();
    if (!check) {
        std::runtime_error error = SdlError();
        sdl.QuitSubSystem(SDL_INIT_AUDIO);
        throw error;
    }
    // Closing waits for the stream's thread to wind down (SDL lets the
    // output drain for two buffers), so the closer does it, off the start.
    check->live.store(false);
    open_ = true;
    retired_.push_back(std::move(check));
    closer_ = std::thread([this] { CloseWhenIdle(); });
}

std::unique_ptr<TSdlAudioDevice::Stream> TSdlAudioDevice::OpenStream()
{
    auto stream = std::make_unique<Stream>();
    stream->device = this;
    SDL_AudioSpec want{};
    want.freq = AudioRate;
    want.format = AUDIO_S16SYS;
    want.channels = AudioChannels;
    want.samples = BufferFrames;
    want.callback = &TSdlAudioDevice::Callback;
    want.userdata = stream.get();
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the output really takes,
    // and the callback always sees this format and buffer size.
    stream->id = Sdl().OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (stream->id == 0) return nullptr;
    ++opens_;
    return stream;
}

void TSdlAudioDevice::RetireStream()
{
    if (!stream_) return;
    {
        StreamLock live(stream_->id);
        stream_->live.store(false);
    }
    retired_.push_back(std::move(stream_));
    wake_.notify_all();
}

TSdlAudioDevice::Clock::time_point TSdlAudioDevice::QuietSince() const
{
    return std::max(soundAt_,
                    Clock::time_point(Clock::duration(endedAt_.load(std::memory_order_relaxed))));
}

TSdlAudioDevice::~TSdlAudioDevice()
{
    Close();
}

void TSdlAudioDevice::Callback(void* self, uint8_t* out, int len)
{
    auto* stream = static_cast<Stream*>(self);
    if (!stream->live.load(std::memory_order_relaxed)) {
        std::memset(out, 0, static_cast<size_t>(len));
        return;
    }
    TSdlAudioDevice* dev = stream->device;
    const int64_t frames = len / static_cast<int>(AudioChannels * sizeof(int16_t));
    const bool wasPlaying = dev->mixer_.Playing();
    const bool first = wasPlaying && dev->mixer_.FramesSincePlay() == 0;
    const int64_t played = dev->mixer_.Mix(reinterpret_cast<int16_t*>(out), frames);
    if (first && played > 0) dev->startedAt_.store(Ticks(Clock::now()), std::memory_order_relaxed);
    if (wasPlaying && !dev->mixer_.Playing())
        dev->endedAt_.store(Ticks(Clock::now()), std::memory_order_relaxed);
}

void TSdlAudioDevice::CloseWhenIdle()
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (open_) {
        if (!retired_.empty()) {
            // Closing waits for the stream's thread; the commands go on
            // meanwhile.
            std::vector<std::unique_ptr<Stream>> closing = std::move(retired_);
            retired_.clear();
            closing_ += static_cast<int>(closing.size());
            lock.unlock();
            for (const auto& stream : closing) Sdl().CloseAudioDevice(stream->id);
            lock.lock();
            closing_ -= static_cast<int>(closing.size());
            closing.clear();
            wake_.notify_all();
            continue;
        }
        if (!stream_) {
            wake_.wait(lock);
            continue;
        }
        bool playing;
        {
            StreamLock live(stream_->id);
            playing = mixer_.Playing();
        }
        if (playing) {
            wake_.wait_for(lock, WhilePlaying);
            continue;
        }
        const Clock::time_point quietSince = QuietSince();
        if (Clock::now() - quietSince >= idleClose_) {
            RetireStream();
            continue;
        }
        wake_.wait_until(lock, quietSince + idleClose_);
    }
    lock.unlock();
    Sdl().TLSCleanup();
}

void TSdlAudioDevice::Seek(int32_t ms)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!open_) return;
    StreamLock live(LiveId());
    if (mixer_.Playing()) soundAt_ = Clock::now();
    mixer_.Seek(ms);
}

void TSdlAudioDevice::Play(int64_t frameLimit)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (!open_) return;
    const Clock::time_point now = Clock::now();
    startedAt_.store(0, std::memory_order_relaxed);
    std::unique_ptr<Stream> fresh;
    if (stream_) {
        {
            StreamLock live(stream_->id);
            // Right behind a sound: on the same stream, so nothing of the
            // sound before is cut and nothing is waited for.
            if (mixer_.Playing() || now - QuietSince() < FreshAfter) {
                mixer_.Play(frameLimit);
                soundAt_ = now;
                return;
            }
        }
        fresh = OpenStream();
        if (!fresh) {
            // Some outputs take one stream at a time: the old one plays.
            Sdl().ClearError();
            StreamLock live(stream_->id);
            mixer_.Play(frameLimit);
            soundAt_ = now;
            return;
        }
        RetireStream();
    } else {
        fresh = OpenStream();
        if (!fresh && (closing_ > 0 || !retired_.empty())) {
            // The same, with the old stream still being closed.
            wake_.wait(lock, [this] { return closing_ == 0 && retired_.empty(); });
            fresh = OpenStream();
        }
        if (!fresh) {
            Sdl().ClearError();
            return;
        }
    }
    // The new stream opened paused; it takes the play and then starts, so
    // its very first callback hands out the play's first frame.
    stream_ = std::move(fresh);
    mixer_.Play(frameLimit);
    soundAt_ = now;
    Sdl().PauseAudioDevice(stream_->id, 0);
    wake_.notify_all();
}

void TSdlAudioDevice::Stop()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!open_) return;
    StreamLock live(LiveId());
    if (mixer_.Playing()) soundAt_ = Clock::now();
    mixer_.Stop();
}

int32_t TSdlAudioDevice::PositionMs() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!open_) return 0;
    StreamLock live(LiveId());
    return mixer_.PositionMs();
}

bool TSdlAudioDevice::Playing() const
{
    int64_t handedOut = 0;
    return HandingOut(&handedOut);
}

bool TSdlAudioDevice::HandingOut(int64_t* handedOut) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!stream_) return false;  // no callback would ever take the rest
    StreamLock live(stream_->id);
    *handedOut = mixer_.FramesSincePlay();
    return mixer_.Playing();
}

void TSdlAudioDevice::Drain()
{
    const auto start = Clock::now();
    auto lastProgress = start;
    int64_t handed = 0;
    int64_t seen = -1;
    while (HandingOut(&handed)) {
        const auto now = Clock::now();
        if (handed != seen) {
            seen = handed;
            lastProgress = now;
        }
        if (now - start >= DrainLimit || (handed > 0 && now - lastProgress >= DrainStall)) return;
        std::this_thread::sleep_for(DrainPoll);
    }
}

void TSdlAudioDevice::Close()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!open_) return;
        open_ = false;
        wake_.notify_all();
    }
    closer_.join();
    for (const auto& stream : retired_) Sdl().CloseAudioDevice(stream->id);
    retired_.clear();
    if (stream_) {
        Sdl().CloseAudioDevice(stream_->id);
        stream_.reset();
    }
    Sdl().QuitSubSystem(SDL_INIT_AUDIO);
}

TSdlAudioDevice::Clock::time_point TSdlAudioDevice::PlayStartedAt() const
{
    return Clock::time_point(Clock::duration(startedAt_.load(std::memory_order_relaxed)));
}

bool TSdlAudioDevice::StreamOpen() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return stream_ != nullptr || !retired_.empty() || closing_ > 0;
}

int TSdlAudioDevice::StreamOpens() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return opens_;
}

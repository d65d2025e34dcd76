#define SDL_MAIN_HANDLED
#include "SdlAudioDevice.h"

#include "SdlLibrary.h"

#include <QByteArray>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// While something plays, the device's thread looks again this often.
constexpr auto WhilePlaying = std::chrono::milliseconds(250);

std::atomic<bool> abandoned{false};

// PulseAudio takes a stream's queue length from PULSE_LATENCY_MSEC. It is
// set before main runs, while the program has a single thread (setting the
// environment is not safe while other threads read it), and only when the
// user has not set it.
const bool QueueLengthSet = [] {
    if (!qEnvironmentVariableIsSet("PULSE_LATENCY_MSEC"))
        qputenv("PULSE_LATENCY_MSEC", QByteArray::number(TSdlAudioDevice::QueueMs));
    return true;
}();

using Clock = TSdlAudioDevice::Clock;

int64_t Ticks(Clock::time_point t)
{
    return t.time_since_epoch().count();
}

Clock::time_point FromTicks(int64_t ticks)
{
    return Clock::time_point(Clock::duration(ticks));
}

std::string SdlErrorText()
{
    const char* text = Sdl().GetError();
    return text && *text ? text : "Unknown error code";
}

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

}  // namespace

bool SoundOutputAbandoned()
{
    return abandoned.load();
}

// One opening of the output. Only the live stream's callback touches the
// mixer; a retired one hands out silence until it is closed.
struct TSdlAudioDevice::Stream {
    Shared* shared = nullptr;
    uint32_t id = 0;
    std::atomic<bool> live{true};
    std::atomic<int64_t> handed{0};    // frames the callback has handed out, silence included
    std::atomic<int64_t> firstAt{0};   // when the callback first ran
    std::atomic<int64_t> lastAt{0};    // when it last ran
    std::atomic<int64_t> soundEnd{0};  // the stream's frame where the latest play ended
};

// What the device and its thread share. The thread holds it too, so that a
// thread stuck in a sound server outlives the device without harm.
struct TSdlAudioDevice::Shared {
    explicit Shared(std::unique_ptr<IPcmSource> recording, Clock::duration idle)
        : mixer(std::move(recording)), idleClose(idle)
    {}

    enum class Start {
        Pending,
        Opened,
        Failed
    };

    TPcmMixer mixer;
    const Clock::duration idleClose;
    mutable std::mutex mutex;  // everything below but the atomics
    std::condition_variable wake;
    Start start = Start::Pending;
    std::string startError;
    bool giveUp = false;                           // the start-up stopped waiting for the check
    bool open = false;                             // between start-up and Close
    bool done = false;                             // the thread has closed everything
    std::unique_ptr<Stream> stream;                // the live output, if any
    bool openWanted = false;                       // a play waits for a stream
    bool opening = false;                          // the thread is opening one
    std::vector<std::unique_ptr<Stream>> retired;  // waiting to be closed
    int opens = 0;
    int closing = 0;                  // being closed by the thread
    Clock::time_point soundAt{};      // a play started or was cut
    std::atomic<int64_t> endedAt{0};  // when the callback handed out a play's last frame
    std::atomic<int64_t> startedAt{0};

    static void Callback(void* self, uint8_t* out, int len);
    static void Run(const std::shared_ptr<Shared>& s);

    // Opens a stream, paused; null with SDL's error text left when it
    // cannot.
    std::unique_ptr<Stream> OpenStream();
    // Takes the live stream off the mixer and hands it to the thread to
    // close. Needs mutex.
    void RetireStream();
    // The live stream's SDL device, or 0. Needs mutex.
    uint32_t LiveId() const { return stream ? stream->id : 0; }
    // The last moment something sounded. Needs mutex.
    Clock::time_point QuietSince() const
    {
        return std::max(soundAt, FromTicks(endedAt.load(std::memory_order_relaxed)));
    }
    // Whether the live stream's callback runs. Needs mutex.
    bool LiveFlowing(Clock::time_point now) const
    {
        if (!stream) return false;
        const int64_t last = stream->lastAt.load(std::memory_order_relaxed);
        return last != 0 && now - FromTicks(last) < StallAfter;
    }
    // Starts a play through `apply` (which touches the mixer), on the live
    // stream or on one opened for it.
    template <class Apply>
    void Sound(Apply apply);
    // Closes the streams given, without the mutex held.
    void CloseStreams(std::unique_lock<std::mutex>& lock,
                      std::vector<std::unique_ptr<Stream>> streams);
};

void TSdlAudioDevice::Shared::Callback(void* self, uint8_t* out, int len)
{
    auto* stream = static_cast<Stream*>(self);
    const int64_t now = Ticks(Clock::now());
    const int64_t frames = len / static_cast<int>(AudioChannels * sizeof(int16_t));
    if (stream->firstAt.load(std::memory_order_relaxed) == 0)
        stream->firstAt.store(now, std::memory_order_relaxed);
    stream->lastAt.store(now, std::memory_order_relaxed);
    const int64_t before = stream->handed.fetch_add(frames, std::memory_order_relaxed);
    if (!stream->live.load(std::memory_order_relaxed)) {
        std::memset(out, 0, static_cast<size_t>(len));
        return;
    }
    Shared* s = stream->shared;
    const bool wasPlaying = s->mixer.Playing();
    const int64_t since = s->mixer.FramesSincePlay();
    const int64_t played = s->mixer.Mix(reinterpret_cast<int16_t*>(out), frames);
    if (wasPlaying && since == 0 && played > 0) s->startedAt.store(now, std::memory_order_relaxed);
    if (wasPlaying && !s->mixer.Playing()) {
        s->endedAt.store(now, std::memory_order_relaxed);
        stream->soundEnd.store(before + (s->mixer.FramesSincePlay() - since),
                               std::memory_order_relaxed);
    }
}

std::unique_ptr<TSdlAudioDevice::Stream> TSdlAudioDevice::Shared::OpenStream()
{
    auto stream = std::make_unique<Stream>();
    stream->shared = this;
    SDL_AudioSpec want{};
    want.freq = AudioRate;
    want.format = AUDIO_S16SYS;
    want.channels = AudioChannels;
    want.samples = BufferFrames;
    want.callback = &Shared::Callback;
    want.userdata = stream.get();
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the output really takes,
    // and the callback always sees this format and buffer size.
    stream->id = Sdl().OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (stream->id == 0) return nullptr;
    return stream;
}

void TSdlAudioDevice::Shared::RetireStream()
{
    if (!stream) return;
    {
        StreamLock live(stream->id);
        stream->live.store(false);
    }
    retired.push_back(std::move(stream));
    wake.notify_all();
}

void TSdlAudioDevice::Shared::CloseStreams(std::unique_lock<std::mutex>& lock,
                                           std::vector<std::unique_ptr<Stream>> streams)
{
    // Closing waits for the stream's thread (SDL lets the output drain for
    // two buffers); the commands go on meanwhile.
    closing += static_cast<int>(streams.size());
    lock.unlock();
    for (const auto& stream : streams) Sdl().CloseAudioDevice(stream->id);
    lock.lock();
    closing -= static_cast<int>(streams.size());
    wake.notify_all();
}

void TSdlAudioDevice::Shared::Run(const std::shared_ptr<Shared>& s)
{
    // SDL's per-thread data (its error text) is handed back before the
    // thread ends: SDL did not make this thread.
    struct ThreadDataRelease {
        ~ThreadDataRelease()
        {
            try {
                Sdl().TLSCleanup();
            } catch (...) {}
        }
    } release;

    // The start-up check: SDL loaded, the audio subsystem started and one
    // stream opened, each of which may wait for the sound server.
    std::unique_ptr<Stream> check;
    std::string error;
    try {
        const TSdlLibrary& sdl = Sdl();
        (void)QueueLengthSet;
        sdl.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        sdl.SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Tonvell");
        sdl.ClearError();
        if (sdl.InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = SdlErrorText();
        } else {
            check = s->OpenStream();
            if (!check) {
                error = SdlErrorText();
                sdl.QuitSubSystem(SDL_INIT_AUDIO);
            }
        }
    } catch (const std::exception& e) {
        error = e.what();
    }

    std::unique_lock<std::mutex> lock(s->mutex);
    if (s->giveUp || !check) {
        s->start = Shared::Start::Failed;
        s->startError = error;
        s->wake.notify_all();
        if (check) {
            // Answered after the start-up gave up on it.
            lock.unlock();
            Sdl().CloseAudioDevice(check->id);
            Sdl().QuitSubSystem(SDL_INIT_AUDIO);
        }
        return;
    }
    ++s->opens;
    s->open = true;
    s->start = Shared::Start::Opened;
    check->live.store(false);
    s->retired.push_back(std::move(check));
    s->wake.notify_all();

    while (s->open) {
        if (s->openWanted) {
            s->openWanted = false;
            s->opening = true;
            lock.unlock();
            std::unique_ptr<Stream> fresh = s->OpenStream();
            lock.lock();
            if (!fresh && !s->retired.empty()) {
                // Some outputs take one stream at a time: the old one goes
                // first.
                s->CloseStreams(lock, std::move(s->retired));
                s->retired.clear();
                lock.unlock();
                fresh = s->OpenStream();
                lock.lock();
            }
            s->opening = false;
            if (!fresh) {
                // The play that asked for it stays silent; the next one
                // tries again.
                Sdl().ClearError();
            } else if (!s->open) {
                // Opened after Close gave up waiting: closed again below.
                s->retired.push_back(std::move(fresh));
            } else {
                ++s->opens;
                // The new stream opened paused; it takes the play waiting
                // for it and then starts, so its very first callback hands
                // out the play's first frame.
                s->RetireStream();
                s->stream = std::move(fresh);
                Sdl().PauseAudioDevice(s->stream->id, 0);
            }
            s->wake.notify_all();
            continue;
        }
        if (!s->retired.empty()) {
            s->CloseStreams(lock, std::move(s->retired));
            s->retired.clear();
            continue;
        }
        if (!s->stream) {
            s->wake.wait(lock);
            continue;
        }
        bool playing;
        {
            StreamLock live(s->stream->id);
            playing = s->mixer.Playing();
        }
        if (playing) {
            s->wake.wait_for(lock, WhilePlaying);
            continue;
        }
        const Clock::time_point quietSince = s->QuietSince();
        if (Clock::now() - quietSince >= s->idleClose) {
            s->RetireStream();
            continue;
        }
        s->wake.wait_until(lock, quietSince + s->idleClose);
    }

    // Closing: every stream, then the subsystem.
    std::vector<std::unique_ptr<Stream>> all = std::move(s->retired);
    s->retired.clear();
    if (s->stream) all.push_back(std::move(s->stream));
    s->CloseStreams(lock, std::move(all));
    lock.unlock();
    Sdl().QuitSubSystem(SDL_INIT_AUDIO);
    lock.lock();
    s->done = true;
    s->wake.notify_all();
}

TSdlAudioDevice::TSdlAudioDevice(std::unique_ptr<IPcmSource> recording, Clock::duration idleClose,
                                 Clock::duration startLimit)
    : s_(std::make_shared<Shared>(std::move(recording), idleClose))
{
    std::shared_ptr<Shared> shared = s_;
    worker_ = std::thread([shared] { Shared::Run(shared); });
    std::unique_lock<std::mutex> lock(s_->mutex);
    if (!s_->wake.wait_for(lock, startLimit,
                           [this] { return s_->start != Shared::Start::Pending; })) {
        // The sound server does not answer: the thread is left to it.
        s_->giveUp = true;
        lock.unlock();
        worker_.detach();
        abandoned.store(true);
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(startLimit).count();
        throw ESoundOutputError(std::string(SoundServerSilentText) + "\n\n" +
                                std::to_string(seconds) + "초 동안 소리 출력이 열리지 않았습니다.");
    }
    if (s_->start == Shared::Start::Failed) {
        const std::string error = s_->startError;
        lock.unlock();
        worker_.join();
        throw ESoundOutputError(std::string(NoSoundOutputText) + "\n\n" + error);
    }
}

TSdlAudioDevice::TSdlAudioDevice(std::vector<int16_t> pcm, Clock::duration idleClose)
    : TSdlAudioDevice(std::make_unique<TPcmBuffer>(std::move(pcm)), idleClose)
{}

TSdlAudioDevice::~TSdlAudioDevice()
{
    Close();
}

template <class Apply>
void TSdlAudioDevice::Shared::Sound(Apply apply)
{
    if (!open) return;
    const Clock::time_point now = Clock::now();
    // A stream the server has dropped (it went away) is opened anew.
    if (stream && Sdl().GetAudioDeviceStatus(stream->id) == SDL_AUDIO_STOPPED) RetireStream();
    if (stream) {
        StreamLock live(stream->id);
        // Right behind a sound: on the same stream, so nothing of the sound
        // before is cut and a cued play follows it on the next frame.
        if (mixer.FramesPending() > 0 || mixer.Playing() || now - QuietSince() < FreshAfter) {
            if (mixer.FramesPending() == 0) startedAt.store(0, std::memory_order_relaxed);
            apply();
            soundAt = now;
            return;
        }
    }
    // After a quiet spell, or with no stream: the play waits in the mixer
    // for a fresh stream, which the device's thread opens. A play left from
    // an opening that failed is dropped, not played behind.
    RetireStream();
    if (!opening && !openWanted) mixer.Stop();
    startedAt.store(0, std::memory_order_relaxed);
    apply();
    soundAt = now;
    if (!opening) openWanted = true;
    wake.notify_all();
}

void TSdlAudioDevice::Seek(int32_t ms)
{
    std::lock_guard<std::mutex> lock(s_->mutex);
    if (!s_->open) return;
    StreamLock live(s_->LiveId());
    if (s_->mixer.Playing()) s_->soundAt = Clock::now();
    s_->mixer.Seek(ms);
}

void TSdlAudioDevice::Play(int64_t frameLimit)
{
    std::lock_guard<std::mutex> lock(s_->mutex);
    s_->Sound([&] { s_->mixer.Play(frameLimit); });
}

void TSdlAudioDevice::Cue(int32_t ms, int64_t frames)
{
    std::lock_guard<std::mutex> lock(s_->mutex);
    s_->Sound([&] { s_->mixer.Cue(ms, frames); });
}

void TSdlAudioDevice::Stop()
{
    std::lock_guard<std::mutex> lock(s_->mutex);
    if (!s_->open) return;
    StreamLock live(s_->LiveId());
    if (s_->mixer.Playing()) s_->soundAt = Clock::now();
    s_->mixer.Stop();
}

int32_t TSdlAudioDevice::PositionMs() const
{
    std::lock_guard<std::mutex> lock(s_->mutex);
    if (!s_->open) return 0;
    StreamLock live(s_->LiveId());
    return s_->mixer.PositionMs();
}

bool TSdlAudioDevice::Playing() const
{
    std::lock_guard<std::mutex> lock(s_->mutex);
    // No stream, none coming: no callback would ever take the rest.
    if (!s_->stream && !s_->opening && !s_->openWanted) return false;
    StreamLock live(s_->LiveId());
    return s_->mixer.Playing();
}

int64_t TSdlAudioDevice::FramesPending() const
{
    std::lock_guard<std::mutex> lock(s_->mutex);
    if (!s_->stream && !s_->opening && !s_->openWanted) return 0;
    StreamLock live(s_->LiveId());
    return s_->mixer.FramesPending();
}

bool TSdlAudioDevice::Flowing() const
{
    std::lock_guard<std::mutex> lock(s_->mutex);
    return s_->LiveFlowing(Clock::now());
}

TSdlAudioDevice::Clock::time_point TSdlAudioDevice::HeardBy() const
{
    std::lock_guard<std::mutex> lock(s_->mutex);
    const Clock::time_point now = Clock::now();
    if (!s_->LiveFlowing(now)) return now;
    const Stream& stream = *s_->stream;
    int64_t end;
    {
        StreamLock live(stream.id);
        end = s_->mixer.Playing() ? stream.handed.load() + s_->mixer.FramesPending()
                                  : stream.soundEnd.load();
    }
    // The stream plays its frames one after the other from its first
    // callback on; what it has not been handed yet comes at the latest
    // after the server's queue.
    const Clock::time_point heard = FromTicks(stream.firstAt.load()) + FramesTime(end);
    const int64_t ahead = std::max<int64_t>(end - stream.handed.load(), 0);
    return std::min(heard, now + FramesTime(ahead) + std::chrono::milliseconds(QueueMs + 100));
}

void TSdlAudioDevice::Close()
{
    std::unique_lock<std::mutex> lock(s_->mutex);
    if (!s_->open) return;
    s_->open = false;
    s_->wake.notify_all();
    if (s_->wake.wait_for(lock, CloseLimit, [this] { return s_->done; })) {
        lock.unlock();
        worker_.join();
        return;
    }
    // Stuck in a sound server that does not answer: the thread keeps what
    // it needs, and the system ends it with the program.
    lock.unlock();
    worker_.detach();
    abandoned.store(true);
}

TSdlAudioDevice::Clock::time_point TSdlAudioDevice::PlayStartedAt() const
{
    return FromTicks(s_->startedAt.load(std::memory_order_relaxed));
}

bool TSdlAudioDevice::StreamOpen() const
{
    std::lock_guard<std::mutex> lock(s_->mutex);
    return s_->stream != nullptr || !s_->retired.empty() || s_->closing > 0 || s_->opening;
}

int TSdlAudioDevice::StreamOpens() const
{
    std::lock_guard<std::mutex> lock(s_->mutex);
    return s_->opens;
}

#define SDL_MAIN_HANDLED
#include "SdlAudioDevice.h"

#include "PcmMixer.h"
#include "SdlLibrary.h"

#include <QByteArray>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <string>

namespace {

constexpr uint64_t NoMark = std::numeric_limits<uint64_t>::max();
constexpr auto Never = std::chrono::steady_clock::time_point::max();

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

// SDL's per-thread data (its error text) is handed back before a thread of
// ours ends: SDL did not make the thread.
struct ThreadDataRelease {
    TSdlAudioDevice::Library library;
    ~ThreadDataRelease()
    {
        try {
            library().TLSCleanup();
        } catch (...) {}
    }
};

}  // namespace

bool SoundOutputAbandoned()
{
    return abandoned.load();
}

// One opening of the output and its ring. The output's thread writes the
// frames and the marks; the callback reads them and writes the counters
// below them. The object lives until SDL has closed the stream and no
// reader holds it.
struct TSdlAudioDevice::Stream {
    uint32_t id = 0;
    // Left as allocated: the callback reads only frames the output's thread
    // has mixed in, and untouched pages cost nothing.
    std::unique_ptr<int16_t[]> ring{new int16_t[RingFrames * AudioChannels]};
    // The ring's indexes count frames from the stream's start; they only grow.
    std::atomic<uint64_t> written{0};  // output's thread: frames mixed in
    std::atomic<uint64_t> skipTo{0};   // output's thread: the callback reads on from here
    std::atomic<uint64_t> taken{0};    // callback: frames handed on from the ring
    std::atomic<bool> live{true};      // false once retired: silence only
    // Output's thread: where in the ring the latest play that started at
    // once begins, and where the sound mixed in so far ends.
    std::atomic<uint64_t> startMark{NoMark};
    std::atomic<uint64_t> endMark{NoMark};
    // Callback.
    std::atomic<int64_t> handed{0};     // frames handed out, silence included
    std::atomic<int64_t> firstAt{0};    // when it first ran
    std::atomic<int64_t> lastAt{0};     // when it last ran
    std::atomic<int64_t> startedAt{0};  // when it handed out startMark
    std::atomic<int64_t> endHanded{0};  // the stream's frame just past endMark
    std::atomic<int64_t> endAt{0};      // when it handed that out

    static void Callback(void* self, uint8_t* out, int len);
};

void TSdlAudioDevice::Stream::Callback(void* self, uint8_t* out, int len)
{
    auto* stream = static_cast<Stream*>(self);
    const int64_t now = Ticks(Clock::now());
    const auto frames =
        static_cast<uint64_t>(len / static_cast<int>(AudioChannels * sizeof(int16_t)));
    if (stream->firstAt.load(std::memory_order_relaxed) == 0)
        stream->firstAt.store(now, std::memory_order_relaxed);
    stream->lastAt.store(now, std::memory_order_relaxed);
    const int64_t handed = stream->handed.load(std::memory_order_relaxed);
    auto* to = reinterpret_cast<int16_t*>(out);

    uint64_t r = stream->taken.load(std::memory_order_relaxed);
    r = std::max(r, stream->skipTo.load(std::memory_order_acquire));
    uint64_t n = 0;
    if (stream->live.load(std::memory_order_acquire)) {
        const uint64_t w = stream->written.load(std::memory_order_acquire);
        n = std::min(frames, w > r ? w - r : 0);
        // In at most two pieces: up to the ring's end, then from its start.
        const uint64_t at = r % RingFrames;
        const uint64_t first = std::min(n, RingFrames - at);
        std::memcpy(to, stream->ring.get() + at * AudioChannels,
                    first * AudioChannels * sizeof(int16_t));
        std::memcpy(to + first * AudioChannels, stream->ring.get(),
                    (n - first) * AudioChannels * sizeof(int16_t));
        const uint64_t start = stream->startMark.load(std::memory_order_relaxed);
        if (start != NoMark && start >= r && start < r + n)
            stream->startedAt.store(now, std::memory_order_relaxed);
        const uint64_t end = stream->endMark.load(std::memory_order_relaxed);
        if (end != NoMark && end > r && end <= r + n) {
            stream->endHanded.store(handed + static_cast<int64_t>(end - r),
                                    std::memory_order_relaxed);
            stream->endAt.store(now, std::memory_order_relaxed);
        }
    }
    std::memset(to + n * AudioChannels, 0, (frames - n) * AudioChannels * sizeof(int16_t));
    stream->taken.store(r + n, std::memory_order_release);
    stream->handed.store(handed + static_cast<int64_t>(frames), std::memory_order_release);
}

namespace {

// A stretch of the ring mixed from one place of the recording.
struct Segment {
    uint64_t from;  // ring index of its first frame
    int64_t frame;  // the recording's frame there
    bool limited;   // part of a note rather than the whole recording
    int32_t voice;  // whose recording
};

struct Command {
    enum Kind {
        Seek,
        Play,
        Cue,
        Stop,
        AddVoice
    } kind;
    int32_t ms = 0;
    int64_t frames = 0;
    int32_t voice = 0;
    std::shared_ptr<IPcmSource> recording;  // AddVoice's
};

}  // namespace

struct TSdlAudioDevice::Shared {
    Shared(std::unique_ptr<IPcmSource> recording, const Options& options)
        : mixer(std::move(recording)), idleClose(options.idleClose), library(options.library)
    {
        totals[0] = mixer.TotalFrames();
    }

    const TSdlLibrary& Lib() const { return library(); }

    // --- Owned by the output's thread alone -------------------------------
    TPcmMixer mixer;
    const Clock::duration idleClose;
    const Library library;
    std::shared_ptr<Stream> live;  // the stream that sounds, if any
    std::deque<Segment> segments;  // what the live ring holds, oldest first
    Clock::time_point soundAt{};   // a play started or was cut
    Clock::time_point endedAt{};   // a retired stream handed out its sound's end

    // --- Shared by the window's thread and the output's thread ------------
    enum class Start {
        Pending,
        Opened,
        Failed
    };
    mutable std::mutex mutex;
    std::condition_variable wake;
    Start start = Start::Pending;
    std::string startError;
    bool giveUp = false;           // the start-up stopped waiting for the check
    bool open = false;             // between start-up and Close
    bool done = false;             // the output's thread has closed everything
    std::deque<Command> commands;  // posted, not yet carried out (the front one may be under way)
    // What the output's thread last published.
    struct View {
        std::shared_ptr<Stream> stream;
        bool opening = false;
        uint64_t written = 0;
        std::vector<Segment> segments;
        int64_t mixerPending = 0;  // frames of notes not mixed into the ring yet
        bool mixerPlaying = false;
        int64_t position = 0;  // the mixer's, in frames
        int opens = 0;
    } view;
    struct Closer {
        std::thread thread;
        bool done = false;
    };
    std::vector<std::unique_ptr<Closer>>
        closers;  // the list is the output's thread's; `done` under mutex

    static void Run(const std::shared_ptr<Shared>& s);

    // Output's thread.
    // Opens the output for `stream`, paused; false with SDL's error text
    // left when it cannot.
    bool OpenStream(Stream& stream);
    // Carries out the command at the front of the queue and takes it off.
    void Apply(const Command& c, std::unique_lock<std::mutex>& lock);
    // Returns whether it took the command off the queue itself.
    bool Sound(const Command& c, std::unique_lock<std::mutex>& lock);
    void ToMixer(const Command& c);
    void Cut();
    // Mixes what plays into the live stream's ring, or into `stream`'s.
    void Fill();
    void Fill(Stream& stream);
    void Retire(std::shared_ptr<Stream> stream);
    void RetireLive();
    void Reap(bool all);
    bool RingSounds() const;
    Clock::time_point QuietSince() const;
    Clock::time_point NextWake() const;
    void Housekeep();
    void Publish();  // needs mutex

    // Window's thread, mutex held: the state once every posted command is
    // carried out, as far as it can be told now.
    struct Outlook {
        bool playing = false;
        int64_t pending = 0;  // frames of notes the output has still to take
        int64_t position = 0;
        bool cut = false;  // what the ring holds now will not be heard
    };
    Outlook Look() const;
    // The length of each voice's recording, as far as the window has given
    // them: the window's thread's alone.
    int64_t totals[TPcmMixer::MaxVoices] = {};
    int64_t TotalOf(int32_t voice) const
    {
        return voice >= 0 && voice < TPcmMixer::MaxVoices ? totals[voice] : 0;
    }
    bool FlowingNow(Clock::time_point now) const;
};

// --- The output's thread ----------------------------------------------------

bool TSdlAudioDevice::Shared::OpenStream(Stream& stream)
{
    SDL_AudioSpec want{};
    want.freq = AudioRate;
    want.format = AUDIO_S16SYS;
    want.channels = AudioChannels;
    want.samples = BufferFrames;
    want.callback = &Stream::Callback;
    want.userdata = &stream;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the output really takes,
    // and the callback always sees this format and buffer size.
    stream.id = Lib().OpenAudioDevice(nullptr, 0, &want, &have, 0);
    return stream.id != 0;
}

void TSdlAudioDevice::Shared::Retire(std::shared_ptr<Stream> stream)
{
    if (!stream) return;
    stream->live.store(false, std::memory_order_release);
    // Closing waits for SDL's thread and the sound server, which may take
    // long: a thread of its own does it, and frees the stream only after.
    auto closer = std::make_unique<Closer>();
    Closer* c = closer.get();
    Shared* self = this;
    c->thread = std::thread([self, c, stream = std::move(stream)]() mutable {
        ThreadDataRelease release{self->library};
        self->Lib().CloseAudioDevice(stream->id);
        stream.reset();
        std::lock_guard<std::mutex> lock(self->mutex);
        c->done = true;
        self->wake.notify_all();
    });
    std::lock_guard<std::mutex> lock(mutex);
    closers.push_back(std::move(closer));
}

void TSdlAudioDevice::Shared::RetireLive()
{
    if (!live) return;
    endedAt = std::max(endedAt, FromTicks(live->endAt.load(std::memory_order_relaxed)));
    segments.clear();
    Retire(std::move(live));
    live.reset();
}

void TSdlAudioDevice::Shared::Reap(bool all)
{
    for (;;) {
        std::unique_ptr<Closer> finished;
        {
            std::unique_lock<std::mutex> lock(mutex);
            auto it = std::find_if(closers.begin(), closers.end(),
                                   [&](const auto& c) { return all || c->done; });
            if (it == closers.end()) return;
            finished = std::move(*it);
            closers.erase(it);
        }
        finished->thread.join();
    }
}

bool TSdlAudioDevice::Shared::RingSounds() const
{
    if (!live) return false;
    const uint64_t end = live->endMark.load(std::memory_order_relaxed);
    return end != NoMark && live->taken.load(std::memory_order_acquire) < end;
}

Clock::time_point TSdlAudioDevice::Shared::QuietSince() const
{
    Clock::time_point t = std::max(soundAt, endedAt);
    if (live) t = std::max(t, FromTicks(live->endAt.load(std::memory_order_relaxed)));
    return t;
}

void TSdlAudioDevice::Shared::Cut()
{
    if (!live) return;
    // What was queued is dropped: the callback reads on from here at its
    // next buffer, and what comes next is written here.
    live->startMark.store(NoMark, std::memory_order_relaxed);
    live->endMark.store(NoMark, std::memory_order_relaxed);
    live->skipTo.store(live->written.load(std::memory_order_relaxed), std::memory_order_release);
    segments.clear();
}

void TSdlAudioDevice::Shared::ToMixer(const Command& c)
{
    switch (c.kind) {
    case Command::Seek:
        if (mixer.Playing() || RingSounds()) soundAt = Clock::now();
        Cut();
        mixer.Seek(c.voice, c.ms);
        break;
    case Command::AddVoice:
        mixer.AddVoice(c.voice, c.recording);
        break;
    case Command::Stop:
        if (mixer.Playing() || RingSounds()) soundAt = Clock::now();
        Cut();
        mixer.Stop();
        break;
    case Command::Play:
        Cut();
        mixer.Play(c.frames);
        break;
    case Command::Cue:
        // A note goes behind the notes still queued; it cuts only the whole
        // recording.
        if (mixer.Playing() && !mixer.PlayLimited()) Cut();
        mixer.Cue(c.voice, c.ms, c.frames);
        break;
    }
}

bool TSdlAudioDevice::Shared::Sound(const Command& c, std::unique_lock<std::mutex>& lock)
{
    const Clock::time_point now = Clock::now();
    // A stream the server has dropped (it went away) is opened anew.
    if (live && Lib().GetAudioDeviceStatus(live->id) == SDL_AUDIO_STOPPED) RetireLive();
    if (live && (mixer.Playing() || RingSounds() || now - QuietSince() < FreshAfter)) {
        // Right behind a sound: on the same stream, so nothing of the sound
        // before is cut and a note follows it on the next frame.
        ToMixer(c);
        soundAt = now;
        return false;
    }
    // After a quiet spell, or with no stream: the play starts a fresh
    // stream. The old one hands out silence from now on and is closed once
    // the new one runs (closing it meanwhile would hold up the opening at
    // the sound server). A play left from an opening that failed is
    // dropped, not played behind.
    std::shared_ptr<Stream> old = std::move(live);
    live.reset();
    if (old) {
        endedAt = std::max(endedAt, FromTicks(old->endAt.load(std::memory_order_relaxed)));
        old->live.store(false, std::memory_order_release);
    }
    segments.clear();
    mixer.Stop();
    ToMixer(c);
    soundAt = now;

    // The command is carried out as far as the window can see; the opening
    // may take long.
    lock.lock();
    commands.pop_front();
    view.opening = true;
    Publish();
    lock.unlock();
    // The play is in the ring before the stream opens: SDL hands out
    // silence for a stream until it is started, so it is started the moment
    // it opens, and its very first callback hands out the play's first
    // frame.
    auto fresh = std::make_shared<Stream>();
    Fill(*fresh);
    bool opened = OpenStream(*fresh);
    if (!opened) {
        // Some outputs take one stream at a time: the old ones go first.
        Retire(std::move(old));
        bool closing;
        {
            std::lock_guard<std::mutex> g(mutex);
            closing = !closers.empty();
        }
        if (closing) {
            Reap(true);
            opened = OpenStream(*fresh);
        }
    }
    if (opened) {
        Lib().PauseAudioDevice(fresh->id, 0);
        live = std::move(fresh);
    } else {
        // The play that asked for it stays silent; the next one tries again.
        Lib().ClearError();
        mixer.Stop();
        segments.clear();
    }
    Retire(std::move(old));
    lock.lock();
    if (opened) ++view.opens;
    view.opening = false;
    Publish();
    lock.unlock();
    return true;
}

void TSdlAudioDevice::Shared::Apply(const Command& c, std::unique_lock<std::mutex>& lock)
{
    bool taken = false;
    if (c.kind == Command::Play || c.kind == Command::Cue)
        taken = Sound(c, lock);
    else
        ToMixer(c);
    Fill();
    lock.lock();
    if (!taken) commands.pop_front();
    Publish();
    wake.notify_all();
}

void TSdlAudioDevice::Shared::Fill()
{
    if (live) Fill(*live);
}

void TSdlAudioDevice::Shared::Fill(Stream& s)
{
    uint64_t w = s.written.load(std::memory_order_relaxed);
    const uint64_t r = s.taken.load(std::memory_order_acquire);
    const uint64_t from = std::max(r, s.skipTo.load(std::memory_order_relaxed));
    while (mixer.Playing()) {
        const int64_t queued = static_cast<int64_t>(w - from);
        const int64_t room =
            std::min<int64_t>(RingAhead - queued, RingFrames - static_cast<int64_t>(w - r));
        const int64_t wrap = RingFrames - static_cast<int64_t>(w % RingFrames);
        const int64_t n = std::min({room, wrap, mixer.FramesToPlayEnd()});
        if (n <= 0) break;
        segments.push_back({w, mixer.PositionFrames(), mixer.PlayLimited(), mixer.Voice()});
        if (mixer.FramesSincePlay() == 0 && w == from)
            s.startMark.store(w, std::memory_order_relaxed);
        mixer.Mix(s.ring.get() + (w % RingFrames) * AudioChannels, n);
        w += static_cast<uint64_t>(n);
        s.endMark.store(w, std::memory_order_relaxed);
        s.written.store(w, std::memory_order_release);
    }
    // What the callback has passed is of no more use.
    while (segments.size() > 1 && segments[1].from <= r) segments.pop_front();
}

void TSdlAudioDevice::Shared::Housekeep()
{
    Reap(false);
    if (live && !mixer.Playing() && !RingSounds() && Clock::now() - QuietSince() >= idleClose)
        RetireLive();
}

Clock::time_point TSdlAudioDevice::Shared::NextWake() const
{
    if (!live) return Never;
    const Clock::time_point now = Clock::now();
    const uint64_t w = live->written.load(std::memory_order_relaxed);
    const uint64_t from = std::max(live->taken.load(std::memory_order_acquire),
                                   live->skipTo.load(std::memory_order_relaxed));
    const auto queued = static_cast<int64_t>(w - std::min(w, from));
    if (mixer.Playing()) {
        // Topped up once half of what is queued has gone, and looked at
        // every 100 ms meanwhile: a busy machine may hold this thread off.
        const int64_t wait = std::max<int64_t>(queued - RingAhead / 2, BufferFrames / 2);
        return now + std::min<Clock::duration>(FramesTime(wait), std::chrono::milliseconds(100));
    }
    // Quiet once the ring has played out; closed after the idle time.
    if (RingSounds()) return now + FramesTime(queued) + std::chrono::milliseconds(10);
    return QuietSince() + idleClose;
}

void TSdlAudioDevice::Shared::Publish()
{
    view.stream = live;
    view.written = live ? live->written.load(std::memory_order_relaxed) : 0;
    view.segments.assign(segments.begin(), segments.end());
    view.mixerPending = mixer.FramesPending();
    view.mixerPlaying = mixer.Playing();
    view.position = mixer.PositionFrames();
}

void TSdlAudioDevice::Shared::Run(const std::shared_ptr<Shared>& s)
{
    ThreadDataRelease release{s->library};

    // The start-up check: SDL loaded, the audio subsystem started and one
    // stream opened, each of which may wait for the sound server.
    std::shared_ptr<Stream> check;
    std::string error;
    try {
        const TSdlLibrary& sdl = s->Lib();
        (void)QueueLengthSet;
        sdl.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        sdl.SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Tonvell");
        sdl.ClearError();
        if (sdl.InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = sdl.GetError() && *sdl.GetError() ? sdl.GetError() : "Unknown error code";
        } else {
            check = std::make_shared<Stream>();
            if (!s->OpenStream(*check)) {
                check.reset();
                error = sdl.GetError() && *sdl.GetError() ? sdl.GetError() : "Unknown error code";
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
            s->Lib().CloseAudioDevice(check->id);
            s->Lib().QuitSubSystem(SDL_INIT_AUDIO);
        }
        return;
    }
    s->view.opens = 1;
    s->open = true;
    s->start = Shared::Start::Opened;
    s->wake.notify_all();
    lock.unlock();
    s->Retire(std::move(check));
    // The output's thread feeds the callback: it runs as promptly as SDL's
    // own audio thread may (where the system allows it). Set once the
    // start-up has its answer: as a user, SDL asks the system's
    // RealtimeKit for it over D-Bus, which the start need not wait for.
    s->Lib().SetThreadPriority(SDL_THREAD_PRIORITY_HIGH);
    lock.lock();

    while (s->open) {
        if (!s->commands.empty()) {
            // The command stays in the queue, where the window sees it,
            // until it has been carried out.
            const Command c = s->commands.front();
            lock.unlock();
            s->Apply(c, lock);
            continue;
        }
        lock.unlock();
        s->Fill();
        s->Housekeep();
        const Clock::time_point next = s->NextWake();
        lock.lock();
        s->Publish();
        s->wake.notify_all();
        if (!s->commands.empty() || !s->open) continue;
        if (next == Never)
            s->wake.wait(lock);
        else
            s->wake.wait_until(lock, next);
    }

    // Closing: every stream, then the subsystem.
    lock.unlock();
    s->RetireLive();
    s->Reap(true);
    s->Lib().QuitSubSystem(SDL_INIT_AUDIO);
    lock.lock();
    s->Publish();
    s->done = true;
    s->wake.notify_all();
}

// --- The window's thread ------------------------------------------------------

TSdlAudioDevice::Shared::Outlook TSdlAudioDevice::Shared::Look() const
{
    Outlook o;
    const View& v = view;
    if (v.stream || v.opening) {
        const uint64_t r = v.stream ? v.stream->taken.load(std::memory_order_acquire) : 0;
        const uint64_t from =
            v.stream ? std::max(r, v.stream->skipTo.load(std::memory_order_relaxed)) : 0;
        int64_t ringNotes = 0;
        int64_t position = v.position;
        for (size_t i = 0; i < v.segments.size(); ++i) {
            const Segment& seg = v.segments[i];
            const uint64_t end = i + 1 < v.segments.size() ? v.segments[i + 1].from : v.written;
            if (seg.limited && end > from)
                ringNotes += static_cast<int64_t>(end - std::max(from, seg.from));
            if (seg.from <= from && from < end)
                position =
                    std::min(seg.frame + static_cast<int64_t>(from - seg.from), TotalOf(seg.voice));
        }
        o.playing = v.mixerPlaying || from < v.written;
        o.pending = v.mixerPending + ringNotes;
        o.position = position;
    } else {
        // No stream, none coming: no callback would ever take the rest.
        o.position = v.position;
    }
    // The commands not carried out yet, as they will act.
    for (const Command& c : commands) {
        switch (c.kind) {
        case Command::Seek:
            o = {false, 0, std::clamp<int64_t>(TPcmMixer::MsToFrames(c.ms), 0, TotalOf(c.voice)),
                 true};
            break;
        case Command::AddVoice:
            break;
        case Command::Stop:
            o.playing = false;
            o.pending = 0;
            o.cut = true;
            break;
        case Command::Play:
            o.playing = true;
            o.pending = c.frames > 0 ? c.frames : 0;
            o.cut = true;
            break;
        case Command::Cue:
            if (o.pending == 0) {
                o.cut = o.cut || o.playing;
                o.position = TPcmMixer::MsToFrames(c.ms);
            }
            o.pending += c.frames;
            o.playing = true;
            break;
        }
    }
    return o;
}

bool TSdlAudioDevice::Shared::FlowingNow(Clock::time_point now) const
{
    if (!view.stream) return false;
    const int64_t last = view.stream->lastAt.load(std::memory_order_relaxed);
    return last != 0 && now - FromTicks(last) < StallAfter;
}

TSdlAudioDevice::TSdlAudioDevice(std::unique_ptr<IPcmSource> recording, Options options)
    : s_(std::make_shared<Shared>(std::move(recording), options))
{
    std::shared_ptr<Shared> shared = s_;
    worker_ = std::thread([shared] { Shared::Run(shared); });
    std::unique_lock<std::mutex> lock(s_->mutex);
    if (!s_->wake.wait_for(lock, options.startLimit,
                           [this] { return s_->start != Shared::Start::Pending; })) {
        // The sound server does not answer: the thread is left to it.
        s_->giveUp = true;
        lock.unlock();
        worker_.detach();
        abandoned.store(true);
        const auto seconds =
            std::chrono::duration_cast<std::chrono::seconds>(options.startLimit).count();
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

TSdlAudioDevice::TSdlAudioDevice(std::unique_ptr<IPcmSource> recording, Clock::duration idleClose)
    : TSdlAudioDevice(std::move(recording), Options{idleClose})
{}

TSdlAudioDevice::TSdlAudioDevice(std::vector<int16_t> pcm, Options options)
    : TSdlAudioDevice(std::make_unique<TPcmBuffer>(std::move(pcm)), options)
{}

TSdlAudioDevice::TSdlAudioDevice(std::vector<int16_t> pcm, Clock::duration idleClose)
    : TSdlAudioDevice(std::make_unique<TPcmBuffer>(std::move(pcm)), Options{idleClose})
{}

TSdlAudioDevice::~TSdlAudioDevice()
{
    Close();
}

namespace {

template <class Shared>
void Post(Shared& s, Command c)
{
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.open) return;
    s.commands.push_back(std::move(c));
    s.wake.notify_all();
}

}  // namespace

void TSdlAudioDevice::AddVoice(int32_t voice, std::shared_ptr<IPcmSource> recording)
{
    if (voice <= 0 || voice >= TPcmMixer::MaxVoices || !recording) return;
    {
        std::lock_guard<std::mutex> lock(s_->mutex);
        s_->totals[voice] = recording->TotalFrames();
    }
    Post(*s_, {Command::AddVoice, 0, 0, voice, std::move(recording)});
}

void TSdlAudioDevice::Seek(int32_t voice, int32_t ms)
{
    Post(*s_, {Command::Seek, ms, 0, voice});
}

void TSdlAudioDevice::Play(int64_t frameLimit)
{
    Post(*s_, {Command::Play, 0, frameLimit});
}

void TSdlAudioDevice::Cue(int32_t voice, int32_t ms, int64_t frames)
{
    if (frames > 0) Post(*s_, {Command::Cue, ms, frames, voice});
}

void TSdlAudioDevice::Stop()
{
    Post(*s_, {Command::Stop, 0, 0});
}

int32_t TSdlAudioDevice::PositionMs() const
{
    std::lock_guard<std::mutex> lock(s_->mutex);
    if (!s_->open) return 0;
    const int64_t frames = s_->Look().position;
    // To the nearest millisecond, so that a seek to t reads back as t.
    return static_cast<int32_t>((frames * 1000 + AudioRate / 2) / AudioRate);
}

bool TSdlAudioDevice::Playing() const
{
    std::lock_guard<std::mutex> lock(s_->mutex);
    return s_->open && s_->Look().playing;
}

int64_t TSdlAudioDevice::FramesPending() const
{
    std::lock_guard<std::mutex> lock(s_->mutex);
    return s_->open ? s_->Look().pending : 0;
}

bool TSdlAudioDevice::Flowing() const
{
    std::lock_guard<std::mutex> lock(s_->mutex);
    return s_->FlowingNow(Clock::now());
}

TSdlAudioDevice::Clock::time_point TSdlAudioDevice::HeardBy() const
{
    std::lock_guard<std::mutex> lock(s_->mutex);
    const Clock::time_point now = Clock::now();
    if (!s_->open || !s_->FlowingNow(now)) return now;
    const Stream& stream = *s_->view.stream;
    const Shared::Outlook o = s_->Look();
    // The read index first, then the count of frames handed out: a callback
    // between the two only makes the end come later.
    const uint64_t r = stream.taken.load(std::memory_order_acquire);
    const int64_t handed = stream.handed.load(std::memory_order_acquire);
    const uint64_t end = stream.endMark.load(std::memory_order_relaxed);
    const int64_t first = stream.firstAt.load(std::memory_order_relaxed);
    const auto slack = std::chrono::milliseconds(QueueMs + 100);
    int64_t left = o.pending;
    if (!o.cut && end != NoMark && end > r && !o.pending) left = static_cast<int64_t>(end - r);
    if (left == 0) {
        // Everything handed out: heard once the stream has played up to it.
        if (o.cut || end == NoMark) return now;
        const Clock::time_point heard =
            FromTicks(first) + FramesTime(stream.endHanded.load(std::memory_order_relaxed));
        return std::min(heard, now + slack);
    }
    // The stream plays its frames one after the other from its first
    // callback on; what it has not been handed yet comes at the latest
    // after the server's queue.
    const Clock::time_point heard = FromTicks(first) + FramesTime(handed + left);
    return std::min(heard, now + FramesTime(left) + slack);
}

void TSdlAudioDevice::Close()
{
    std::unique_lock<std::mutex> lock(s_->mutex);
    if (!s_->open) return;
    s_->open = false;
    s_->commands.clear();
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
    std::lock_guard<std::mutex> lock(s_->mutex);
    if (!s_->view.stream) return {};
    return FromTicks(s_->view.stream->startedAt.load(std::memory_order_relaxed));
}

bool TSdlAudioDevice::StreamOpen() const
{
    std::lock_guard<std::mutex> lock(s_->mutex);
    return s_->view.stream != nullptr || s_->view.opening || !s_->closers.empty();
}

int TSdlAudioDevice::StreamOpens() const
{
    std::lock_guard<std::mutex> lock(s_->mutex);
    return s_->view.opens;
}

bool TSdlAudioDevice::Settled() const
{
    std::lock_guard<std::mutex> lock(s_->mutex);
    return s_->commands.empty();
}

int64_t TSdlAudioDevice::FramesQueued() const
{
    std::lock_guard<std::mutex> lock(s_->mutex);
    const Stream* stream = s_->view.stream.get();
    if (!stream) return 0;
    const uint64_t w = stream->written.load(std::memory_order_acquire);
    const uint64_t r = std::max(stream->taken.load(std::memory_order_acquire),
                                stream->skipTo.load(std::memory_order_relaxed));
    return w > r ? static_cast<int64_t>(w - r) : 0;
}

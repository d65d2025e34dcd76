// Measures (a) the time from a PlayNote call to the output callback handing
// out the note's first frame, against a bare SDL output whose callback
// opens a gate (the least any player on this output can do), and (b)
// OpenPlayer (decode and open), against a bare open and close of the same
// output and a copy of the decoded recording.
#define SDL_MAIN_HANDLED
#include "Mp3Decode.h"
#include "NotePlayer.h"
#include "Notes.h"
#include "Scale.h"
#include "SdlAudioDevice.h"

#include <SDL.h>

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Stats {
    double median = 0;
    double worst = 0;
};

Stats Summarise(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.back()};
}

// A bare output with a gate: the callback notes when it first sees the gate
// open, and the intervals between its calls.
struct BareGate {
    std::atomic<bool> open{false};
    std::atomic<int64_t> seenAt{0};
    std::atomic<int64_t> lastCall{0};
    std::atomic<int64_t> period{0};

    static void Callback(void* self, Uint8* stream, int len)
    {
        auto* g = static_cast<BareGate*>(self);
        const int64_t now = Clock::now().time_since_epoch().count();
        const int64_t last = g->lastCall.exchange(now);
        if (last != 0) g->period.store(now - last);
        std::memset(stream, 0, static_cast<size_t>(len));
        if (g->open.load() && g->seenAt.load() == 0) g->seenAt.store(now);
    }
};

SDL_AudioDeviceID OpenBare(BareGate* gate)
{
    SDL_AudioSpec want{};
    want.freq = AudioRate;
    want.format = AUDIO_S16SYS;
    want.channels = AudioChannels;
    want.samples = TSdlAudioDevice::BufferFrames;
    // Without a gate the output is opened in queue mode (no callback): all
    // that is timed then is the opening itself.
    want.callback = gate ? &BareGate::Callback : nullptr;
    want.userdata = gate;
    SDL_AudioSpec have{};
    return SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
}

}  // namespace

int main(int argc, char** argv)
{
    const int calls = argc > 1 ? std::atoi(argv[1]) : 200;
    const int opens = argc > 2 ? std::atoi(argv[2]) : 10;
    if (!std::getenv("SDL_AUDIODRIVER")) SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);

    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    ExtractScale();
    InitNoteStart();

    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pause(0,
                                             30000);  // microseconds, over a whole callback period

    // (a) PlayNote to first frame of the note in the callback.
    std::vector<double> noteLatency;
    {
        auto player = OpenPlayer();
        auto* dev = static_cast<TSdlAudioDevice*>(player->Device());
        // The bench only needs the start of each note: once the callback has
        // handed out its first frame, stop it and go on.
        player->SetWaiter([dev](Clock::time_point deadline) {
            while (dev->PlayStartedAt() == Clock::time_point{} && Clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            dev->Stop();
        });
        std::this_thread::sleep_for(
            std::chrono::milliseconds(2000));  // let the output start pulling
        for (int i = 0; i < calls; ++i) {
            std::this_thread::sleep_for(std::chrono::microseconds(pause(rng)));
            const auto before = Clock::now();
            player->PlayNote(i % 15);
            noteLatency.push_back(Ms(dev->PlayStartedAt() - before));
        }
        player->Close();
    }

    // Baseline (a): a bare callback seeing a gate opened at a random moment.
    std::vector<double> gateLatency;
    double period = 0;
    {
        SDL_InitSubSystem(SDL_INIT_AUDIO);
        BareGate gate;
        const SDL_AudioDeviceID id = OpenBare(&gate);
        if (id == 0) {
            std::fprintf(stderr, "%s\n", SDL_GetError());
            return 1;
        }
        SDL_PauseAudioDevice(id, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
        for (int i = 0; i < calls; ++i) {
            std::this_thread::sleep_for(std::chrono::microseconds(pause(rng)));
            gate.seenAt.store(0);
            const auto before = Clock::now();
            gate.open.store(true);
            while (gate.seenAt.load() == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            gate.open.store(false);
            gateLatency.push_back(
                Ms(Clock::duration(gate.seenAt.load()) - before.time_since_epoch()));
        }
        period = Ms(Clock::duration(gate.period.load()));
        SDL_CloseAudioDevice(id);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    // (b) OpenPlayer against a bare open and close and a copy of the recording.
    std::vector<double> openTimes, bareOpen, decodeTimes, copyTimes;
    const std::vector<int16_t> pcm = DecodeMp3File(ScaleFileName);
    std::vector<int16_t> copy(pcm.size());
    for (int i = 0; i < opens; ++i) {
        auto t0 = Clock::now();
        auto player = OpenPlayer();
        openTimes.push_back(Ms(Clock::now() - t0));
        player->Close();

        t0 = Clock::now();
        SDL_InitSubSystem(SDL_INIT_AUDIO);
        const SDL_AudioDeviceID id = OpenBare(nullptr);
        bareOpen.push_back(Ms(Clock::now() - t0));
        SDL_CloseAudioDevice(id);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);

        t0 = Clock::now();
        const auto decoded = DecodeMp3File(ScaleFileName);
        decodeTimes.push_back(Ms(Clock::now() - t0));

        t0 = Clock::now();
        std::memcpy(copy.data(), decoded.data(), decoded.size() * sizeof(int16_t));
        copyTimes.push_back(Ms(Clock::now() - t0));
    }

    const Stats note = Summarise(noteLatency), gate = Summarise(gateLatency);
    const Stats open = Summarise(openTimes), bare = Summarise(bareOpen);
    const Stats decode = Summarise(decodeTimes), memcopy = Summarise(copyTimes);
    std::printf("output: %s, buffer %d frames (%.2f ms), callback period %.2f ms\n",
                std::getenv("SDL_AUDIODRIVER"), TSdlAudioDevice::BufferFrames,
                TSdlAudioDevice::BufferFrames * 1000.0 / AudioRate, period);
    std::printf(
        "(a) PlayNote -> first frame in callback, %d calls: median %.2f ms, worst %.2f ms\n", calls,
        note.median, note.worst);
    std::printf("    baseline bare gate -> callback:        median %.2f ms, worst %.2f ms\n",
                gate.median, gate.worst);
    std::printf("    ratio player/baseline: median %.2f, worst %.2f\n", note.median / gate.median,
                note.worst / gate.worst);
    std::printf("(b) OpenPlayer (decode + open), %d runs: median %.2f ms, worst %.2f ms\n", opens,
                open.median, open.worst);
    std::printf("    decode alone: median %.2f ms; bare output open: median %.2f ms; "
                "copy of the decoded recording (%zu bytes): median %.3f ms\n",
                decode.median, bare.median, pcm.size() * sizeof(int16_t), memcopy.median);
    std::printf("    ratio OpenPlayer/(bare open + copy): %.2f\n",
                open.median / (bare.median + memcopy.median));
    return 0;
}

// The baseline of the sound benchmarks: a bare SDL2 window whose button
// release opens a tone gate for one second. "warm" keeps its output running
// from the start, "ondemand" opens the output on the click and closes it
// 2 s after the tone.
// Usage: bare_sdl warm|ondemand [BUFFER_FRAMES]
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int Rate = 44100;
constexpr double Pi = 3.141592653589793;  // (MinGW's M_PI needs GNU mode)
std::atomic<int> toneLeft{0};             // frames of tone still to hand out
int phase = 0;

void Callback(void*, Uint8* stream, int len)
{
    auto* out = reinterpret_cast<int16_t*>(stream);
    const int frames = len / 4;
    int left = toneLeft.load();
    for (int i = 0; i < frames; ++i) {
        int16_t v = 0;
        if (left > 0) {
            v = static_cast<int16_t>(8000 * std::sin(2 * Pi * 440.0 * phase++ / Rate));
            if (v == 0) v = 1;
            --left;
        }
        out[2 * i] = out[2 * i + 1] = v;
    }
    toneLeft.store(left);
}

SDL_AudioDeviceID Open(int frames)
{
    SDL_AudioSpec want{};
    want.freq = Rate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(frames);
    want.callback = Callback;
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) {
        std::fprintf(stderr, "bare_sdl: %s\n", SDL_GetError());
        std::exit(1);
    }
    return id;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool onDemand = argc > 1 && std::strcmp(argv[1], "ondemand") == 0;
    const int frames = argc > 2 ? std::atoi(argv[2]) : 512;
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "bare_sdl: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("Bare SDL", 100, 100, 200, 200, SDL_WINDOW_SHOWN);
    SDL_AudioDeviceID device = 0;
    if (!onDemand) {
        device = Open(frames);
        SDL_PauseAudioDevice(device, 0);
    }
    Uint32 quietSince = 0;
    for (;;) {
        SDL_Event e;
        // Idle waits without a timeout once the output is closed.
        const int got = device && onDemand ? SDL_WaitEventTimeout(&e, 100) : SDL_WaitEvent(&e);
        if (got) {
            if (e.type == SDL_QUIT) break;
            if (e.type == SDL_MOUSEBUTTONUP) {
                if (!device) {
                    device = Open(frames);
                    toneLeft.store(Rate);
                    SDL_PauseAudioDevice(device, 0);
                } else {
                    toneLeft.store(Rate);
                }
                quietSince = 0;
            }
        }
        if (onDemand && device) {
            if (toneLeft.load() > 0) {
                quietSince = 0;
            } else if (quietSince == 0) {
                quietSince = SDL_GetTicks();
            } else if (SDL_GetTicks() - quietSince >= 2000) {
                SDL_CloseAudioDevice(device);
                device = 0;
            }
        }
    }
    if (device) SDL_CloseAudioDevice(device);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

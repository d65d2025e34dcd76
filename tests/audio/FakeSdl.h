#pragma once
// SDL's audio functions played by the test: each opened stream has a thread
// of its own that runs the callback in real time (one buffer every 23 ms)
// and keeps everything it hands out. Opening and closing can be held at
// will, as a slow or busy sound server holds them.
#include "SdlLibrary.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TFakeSdl {
public:
    // The one fake; its function table is what the device takes.
    static TFakeSdl& Get();
    static const TSdlLibrary& Library();

    // Back to no streams and nothing held. Every stream must be closed.
    void Reset();

    // While held, CloseAudioDevice waits until Release (as a sound server
    // that takes its time to close a stream).
    void HoldCloses();
    void ReleaseCloses();
    // While held, OpenAudioDevice waits until released (a server that does
    // not answer).
    void HoldOpens();
    void ReleaseOpens();
    // While held, no stream's callback runs (a server that takes nothing).
    void HoldCallbacks(bool held);
    // Opening fails with this text while it is set.
    void FailOpens(const std::string& error);

    struct Seen {
        int opens = 0;
        int closes = 0;  // closes that have returned
    };
    Seen Counts();
    // Everything the stream opened `n`th (from 1, the start-up check
    // included) has handed out, interleaved stereo.
    std::vector<int16_t> Output(int n);
    // Callbacks the stream opened `n`th has run.
    int Calls(int n);
    // Whether every stream opened has been closed and its thread is gone.
    bool AllClosed();

    // The stand-ins.
    static SDL_AudioDeviceID Open(const char*, int, const SDL_AudioSpec* want, SDL_AudioSpec* have,
                                  int);
    static void Close(SDL_AudioDeviceID id);
    static void Pause(SDL_AudioDeviceID id, int pause);
    static SDL_AudioStatus Status(SDL_AudioDeviceID id);
    static const char* Error();

private:
    struct Device {
        SDL_AudioDeviceID id = 0;
        SDL_AudioCallback callback = nullptr;
        void* userdata = nullptr;
        int frames = 0;
        std::atomic<bool> paused{true};
        std::atomic<bool> stop{false};
        bool closed = false;
        int calls = 0;
        std::vector<int16_t> output;
        std::thread thread;
    };
    void Run(Device* device);

    std::mutex mutex_;
    std::condition_variable released_;
    bool holdCloses_ = false;
    bool holdOpens_ = false;
    std::atomic<bool> holdCallbacks_{false};
    std::string failOpens_;
    std::string error_;
    std::vector<std::unique_ptr<Device>> devices_;  // in the order opened
    Seen seen_;
};

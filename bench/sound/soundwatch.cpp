// Click-to-sound at a PulseAudio sink: moves the pointer to X,Y on the X
// display and, COUNT times, waits until the sink has been silent for
// PAUSE_MS (plus a random part of a callback period), clicks (press and
// release through XTest) and times how long until the first frame that is
// not silence reaches the sink's monitor.
// Usage: soundwatch MONITOR_SOURCE X Y COUNT PAUSE_MS
// Prints one line per click, then: median_ms=.. worst_ms=.. missed=..
// With COUNT 0 it only waits until the sink has been silent for PAUSE_MS
// (at least PAUSE_MS from its start).
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int Rate = 44100;
constexpr int ChunkFrames = 32;

std::atomic<int64_t> lastSound{0};   // when a frame that was not silence last arrived
std::atomic<int64_t> armedAt{0};     // the click being timed
std::atomic<int64_t> firstSound{0};  // first sound at or after armedAt
std::atomic<bool> quit{false};

int64_t Now()
{
    return Clock::now().time_since_epoch().count();
}

void Capture(pa_simple* in)
{
    std::vector<int16_t> buf(ChunkFrames * 2);
    const int64_t frameNs = 1000000000LL / Rate;
    while (!quit.load()) {
        int err = 0;
        if (pa_simple_read(in, buf.data(), buf.size() * sizeof(int16_t), &err) < 0) {
            std::fprintf(stderr, "soundwatch: %s\n", pa_strerror(err));
            std::exit(1);
        }
        const int64_t now = Now();
        for (int i = 0; i < ChunkFrames; ++i) {
            if (buf[2 * i] == 0 && buf[2 * i + 1] == 0) continue;
            const int64_t at = now - (ChunkFrames - 1 - i) * frameNs;
            lastSound.store(now);
            const int64_t armed = armedAt.load();
            if (armed != 0 && firstSound.load() == 0 && at >= armed) firstSound.store(at);
            break;
        }
        // Keep the end of the sound current through the rest of the chunk.
        for (int i = ChunkFrames - 1; i >= 0; --i)
            if (buf[2 * i] != 0 || buf[2 * i + 1] != 0) {
                lastSound.store(now);
                break;
            }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 6) {
        std::fprintf(stderr, "usage: soundwatch MONITOR_SOURCE X Y COUNT PAUSE_MS\n");
        return 2;
    }
    const int x = std::atoi(argv[2]), y = std::atoi(argv[3]);
    const int count = std::atoi(argv[4]);
    const int64_t pauseNs = std::atoll(argv[5]) * 1000000LL;

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "soundwatch: cannot open the display\n");
        return 2;
    }
    const pa_sample_spec spec{PA_SAMPLE_S16LE, Rate, 2};
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.fragsize = ChunkFrames * 4;
    int err = 0;
    pa_simple* in = pa_simple_new(nullptr, "soundwatch", PA_STREAM_RECORD, argv[1], "watch", &spec,
                                  nullptr, &attr, &err);
    if (!in) {
        std::fprintf(stderr, "soundwatch: %s\n", pa_strerror(err));
        return 2;
    }
    lastSound.store(Now());
    std::thread capture(Capture, in);

    XTestFakeMotionEvent(display, -1, x, y, 0);
    XFlush(display);

    std::mt19937 rng(11);
    std::uniform_int_distribution<int> jitter(0, 25000);  // microseconds
    std::vector<double> times;
    int missed = 0;
    if (count == 0) {
        lastSound.store(std::max(lastSound.load(), Now()));
        while (Now() - lastSound.load() < pauseNs)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (int i = 0; i < count; ++i) {
        while (Now() - lastSound.load() < pauseNs)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::microseconds(jitter(rng)));
        firstSound.store(0);
        XTestFakeButtonEvent(display, 1, True, 0);
        XFlush(display);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const int64_t clicked = Now();
        armedAt.store(clicked);
        XTestFakeButtonEvent(display, 1, False, 0);
        XFlush(display);
        const int64_t limit = clicked + 3000000000LL;
        while (firstSound.load() == 0 && Now() < limit)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        const int64_t heard = firstSound.load();
        armedAt.store(0);
        if (heard == 0) {
            ++missed;
            std::printf("click %d: no sound\n", i + 1);
            continue;
        }
        const double ms = (heard - clicked) / 1e6;
        times.push_back(ms);
        std::printf("click %d: %.1f ms\n", i + 1, ms);
        std::fflush(stdout);
    }
    quit.store(true);
    capture.join();
    pa_simple_free(in);
    XCloseDisplay(display);
    std::sort(times.begin(), times.end());
    const double median = times.empty() ? -1 : times[times.size() / 2];
    const double worst = times.empty() ? -1 : times.back();
    std::printf("median_ms=%.1f worst_ms=%.1f missed=%d\n", median, worst, missed);
    return 0;
}

// Starts a program on the X display and reports how long it took until its
// first top-level window was mapped, and its resident memory once it has
// settled. Usage: startwatch SETTLE_MS PROGRAM [ARGS...]
// Prints: map_ms=<ms> rss_kb=<kB> hwm_kb=<kB> cpu_ms=<ms>
// (cpu_ms: the processor time the program used in all, which the load of
// the machine disturbs much less than the time to the window.)
#include <X11/Xlib.h>

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace {

long StatusKb(pid_t pid, const char* field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, n, field) == 0) return std::atol(line.c_str() + n + 1);
    return -1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: startwatch SETTLE_MS PROGRAM [ARGS...]\n");
        return 2;
    }
    const int settleMs = std::atoi(argv[1]);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "startwatch: cannot open the display\n");
        return 2;
    }
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execv(argv[2], argv + 2);
        _exit(127);
    }

    double mapMs = -1;
    const auto deadline = start + std::chrono::seconds(30);
    while (mapMs < 0 && std::chrono::steady_clock::now() < deadline) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && event.xmap.event == root &&
                !event.xmap.override_redirect) {
                mapMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                                  start)
                            .count();
                break;
            }
        }
        if (mapMs >= 0) break;
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, 5);
        int status;
        if (waitpid(child, &status, WNOHANG) == child) {
            std::fprintf(stderr, "startwatch: %s ended before showing a window\n", argv[2]);
            return 1;
        }
    }

    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    const long rss = StatusKb(child, "VmRSS:");
    const long hwm = StatusKb(child, "VmHWM:");
    kill(child, SIGTERM);
    int status;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const double cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    XCloseDisplay(display);
    if (mapMs < 0) {
        std::fprintf(stderr, "startwatch: no window within 30 s\n");
        return 1;
    }
    std::printf("map_ms=%.1f rss_kb=%ld hwm_kb=%ld cpu_ms=%.1f\n", mapMs, rss, hwm, cpuMs);
    return 0;
}

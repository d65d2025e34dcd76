/*
 * Reads the process's resident memory from Linux's /proc and times a step on the steady clock. On
 * other systems both memory functions return -1, so callers must treat a negative figure as
 * unknown. TimeMs gathers one sample per run and takes the middle one through Median.
 */
#include "Measure.h"

#include <algorithm>
#include <chrono>

#if defined(__linux__)
#include <cstdio>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

long ResidentKiB()
{
#if defined(__GLIBC__)
    // Hand freed heap back first, so that what is counted is memory in use
    // and not what the allocator keeps from the largest view built so far.
    malloc_trim(0);
#endif
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return -1;
    long size = 0, resident = -1;
    const int got = std::fscanf(f, "%ld %ld", &size, &resident);
    std::fclose(f);
    if (got != 2) return -1;
    // statm counts pages, so 2500 resident pages of 4096 bytes give 2500 * 4 = 10000 KiB.
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long PeakResidentKiB()
{
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long peak = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmHWM: %ld kB", &peak) == 1) break;
    std::fclose(f);
    return peak;
}
#else
long ResidentKiB()
{
    return -1;
}

long PeakResidentKiB()
{
    return -1;
}
#endif

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // An even count gives the upper middle value: of 1, 2, 3, 4 index 2 is taken, the 3.
    return values[values.size() / 2];
}

double TimeMs(int runs, const std::function<void()>& prepare, const std::function<void()>& run)
{
    std::vector<double> ms;
    // runs must be at least 1, since Median needs a value.
    for (int i = 0; i < runs; ++i) {
        prepare();
        const auto start = std::chrono::steady_clock::now();
        run();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    return Median(ms);
}

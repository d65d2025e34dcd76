#pragma once
// What the soak test and the benchmarks measure: resident memory, and the
// median time of a step.
#include <functional>
#include <vector>

// The resident memory of this process in KiB, after freed heap memory is
// handed back; -1 where the system does not say. The one place that asks
// the operating system.
long ResidentKiB();
// The same in MiB.
inline double ResidentMiB()
{
    return static_cast<double>(ResidentKiB()) / 1024.0;
}

// The peak resident memory of this process so far in KiB (its high-water
// mark), -1 where the system does not say.
long PeakResidentKiB();

// The middle value of `values` (not empty).
double Median(std::vector<double> values);

// Milliseconds of `run`, median of `runs` runs; `prepare` runs untimed
// before each one.
double TimeMs(int runs, const std::function<void()>& prepare, const std::function<void()>& run);

// Additive piano voice: a struck string's partials, each decaying at its own
// rate, a felt-hammer attack with a little knock, and a damper release.
#pragma once

#include "DetMath.h"

#include <vector>

namespace scale {

inline constexpr int kSampleRate = 44100;

struct Stereo {
    std::vector<double> left;
    std::vector<double> right;

    explicit Stereo(std::size_t n = 0) : left(n, 0.0), right(n, 0.0) {}
    std::size_t size() const { return left.size(); }
};

struct PianoKey {
    int midi = 60;          // key number, 60 = C4
    double pan = 0.0;       // -1 left ... +1 right
    double holdSeconds = 0.5;  // from the hammer's strike to the damper's touch
};

// Equal temperament, A4 = 440 Hz.
double keyFrequency(int midi);

// Renders one key from the strike (sample 0) for `lengthSamples` samples.
// The result is not yet levelled; see `levelNote`.
Stereo renderKey(const PianoKey& key, std::size_t lengthSamples, Noise& noise);

// Scales a rendered note so that the mean power of its first `seconds`
// equals `targetRms` (on the mid signal).
void levelNote(Stereo& note, double seconds, double targetRms);

}  // namespace scale

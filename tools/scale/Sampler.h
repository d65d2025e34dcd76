// The pieces make_scale plays the scale with: the recorded piano samples, a
// band-limited resampler that retunes them, and the filters and envelopes
// that shape each note. Everything is computed with the elementary functions
// of DetMath.h, so the notes come out bit for bit the same on every machine.
#pragma once

#include "DetMath.h"

#include <string>
#include <vector>

namespace scale {

inline constexpr int kSampleRate = 44100;  // the recording
inline constexpr int kSourceRate = 48000;  // the piano samples

struct Stereo {
    std::vector<double> left;
    std::vector<double> right;

    explicit Stereo(std::size_t n = 0) : left(n, 0.0), right(n, 0.0) {}
    std::size_t size() const { return left.size(); }
};

// Equal temperament, A4 = 440 Hz.
double keyFrequency(int midi);

// A 16-bit stereo sound file at kSourceRate, as values in [-1, 1).
Stereo readSample(const std::string& path);

// Where a note is struck: the centre of the first `window`-sample stretch
// whose RMS level comes within 20 dB of the loudest such stretch, on the sum
// of the two channels.
std::size_t findStrike(const Stereo& sound, std::size_t window);

// The two microphones of a sample heard as one: the right channel runs
// `lag` samples behind the left (it is read at t + lag), and the gains bring
// both to the same power over the stretch that was compared.
struct MicPair {
    double lag = 0.0;
    double gainLeft = 1.0;
    double gainRight = 1.0;
};

// Finds the lag (within +-maxLag samples, refined between samples) at which
// the channels of `sound` agree best over [from, from + length).
MicPair alignMicrophones(const Stereo& sound, std::size_t from, std::size_t length, int maxLag);

// Windowed-sinc (Kaiser) interpolation of a sampled signal at arbitrary
// positions, low-passed at `cutoff` cycles per input sample.
class Resampler {
public:
    Resampler(double cutoff, int halfWidth, double beta);

    // The signal at `position` (in input samples); zero outside `x`.
    double at(const std::vector<double>& x, double position) const;

private:
    double kernel(double distance) const;

    int halfWidth_;
    std::vector<double> table_;  // the kernel at kTableSteps points per sample
};

// Second-order Butterworth high-pass, run forwards over `x`.
void highPass(std::vector<double>& x, double cornerHz, double rate);

}  // namespace scale

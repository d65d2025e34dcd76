// The pieces make_scale plays the scale with: the recorded piano samples, a
// band-limited resampler that retunes them, and the filters and envelopes
// that shape each note. Everything is computed with the elementary functions
// of DetMath.h, so the notes come out bit for bit the same on every machine.
#pragma once

#include "DetMath.h"

#include <string>
#include <vector>

namespace scale {

inline constexpr int SampleRate = 44100;  // the recording
inline constexpr int SourceRate = 48000;  // the piano samples

struct TStereo {
    std::vector<double> left;
    std::vector<double> right;

    explicit TStereo(std::size_t n = 0) : left(n, 0.0), right(n, 0.0) {}
    std::size_t size() const { return left.size(); }
};

// Equal temperament, A4 = 440 Hz.
double KeyFrequency(int midi);

// A 16-bit stereo sound file at SourceRate, as values in [-1, 1).
TStereo ReadSample(const std::string& path);

// Where a note is struck: the centre of the first `window`-sample stretch
// whose RMS level comes within 20 dB of the loudest such stretch, on the sum
// of the two channels.
std::size_t FindStrike(const TStereo& sound, std::size_t window);

// The two microphones of a sample heard as one: the right channel runs
// `lag` samples behind the left (it is read at t + lag), and the gains bring
// both to the same power over the stretch that was compared.
struct TMicPair {
    double lag = 0.0;
    double gainLeft = 1.0;
    double gainRight = 1.0;
};

// Finds the lag (within +-maxLag samples, refined between samples) at which
// the channels of `sound` agree best over [from, from + length).
TMicPair AlignMicrophones(const TStereo& sound, std::size_t from, std::size_t length, int maxLag);

// Windowed-sinc (Kaiser) interpolation of a sampled signal at arbitrary
// positions, low-passed at `cutoff` cycles per input sample.
class TResampler {
public:
    TResampler(double cutoff, int halfWidth, double beta);

    // The signal at `position` (in input samples); zero outside `x`.
    double at(const std::vector<double>& x, double position) const;

private:
    double Kernel(double distance) const;

    int halfWidth_;
    std::vector<double> table_;  // the kernel at TableSteps points per sample
};

// Second-order Butterworth high-pass, run forwards over `x`.
void HighPass(std::vector<double>& x, double cornerHz, double rate);

}  // namespace scale

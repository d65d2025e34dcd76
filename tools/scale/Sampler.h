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

// The two microphones of a sample heard as one. They stand at different
// distances from the hammer and from the soundboard: the hammer's stroke
// reaches the right microphone `attackLag` samples after the left, and the
// held sound agrees with the left channel at several lags about a period
// apart. The right channel is read `lag` samples behind the left for the
// whole note (positions in samples of the sample); the gains bring both
// channels to the same power over the held sound.
struct TMicPair {
    double attackLag = 0.0;
    double lag = 0.0;
    double gainLeft = 1.0;
    double gainRight = 1.0;
};

// Where the hammer's stroke reaches one microphone: the first place within
// `span` samples from `from` where the channel's power over `window` samples
// comes within 20 dB of its highest in that span, refined between samples.
double FindArrival(const std::vector<double>& x, std::size_t from, std::size_t span,
                   std::size_t window);

// The microphones of a sample struck at `strike`, the right one read `lag`
// samples behind the left: the stroke's arrival at each, looked for from the
// sample's start to `span` samples after the strike on the power over
// `window` samples, and the gains that match the channels' power over the
// `length` samples from the strike.
TMicPair AlignMicrophones(const TStereo& sound, std::size_t strike, std::size_t span,
                          std::size_t window, std::size_t length, double lag);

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

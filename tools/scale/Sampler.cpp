/*
 * Loads stereo piano samples and prepares them for mixing: it finds where a sound starts, compares
 * the two microphones, reads signals at fractional positions and removes low rumble. ReadSample
 * yields doubles that the other functions work on. AlignMicrophones takes a strike position from
 * its caller and uses FindArrival on both channels. TResampler computes its table once in the
 * constructor and then just reads it, while HighPass changes its signal in place.
 */
#include "Sampler.h"

#include <sndfile.h>

#include <cmath>
#include <stdexcept>

namespace scale {

namespace {

// Table entries per input sample of distance; Kernel interpolates between neighbours.
constexpr int TableSteps = 512;

// Modified Bessel function of the first kind, order zero, by its series.
double BesselI0(double z)
{
    // With q = (z/2)^2 the k-th term is q^k / (k!)^2, so each follows from the one before by a
    // factor q / k^2.
    const double q = 0.25 * z * z;
    double term = 1.0;
    double sum = 1.0;
    for (int k = 1; k < 60; ++k) {
        term = term * q / (static_cast<double>(k) * k);
        sum += term;
        // A term this small no longer changes the sum in double precision.
        if (term < sum * 1e-18) {
            break;
        }
    }
    return sum;
}

}  // namespace

double KeyFrequency(int midi)
{
    // Twelve keys double the frequency: key 81 gives 440 * 2 = 880 Hz.
    return 440.0 * DetExp2((midi - 69) / 12.0);
}

TStereo ReadSample(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) {
        throw std::runtime_error("cannot read " + path + ": " + sf_strerror(nullptr));
    }
    // The mask looks at the sample coding alone, so the kind of container does not matter.
    if (info.samplerate != SourceRate || info.channels != 2 ||
        (info.format & SF_FORMAT_SUBMASK) != SF_FORMAT_PCM_16) {
        sf_close(f);
        throw std::runtime_error(path + ": expected 16-bit stereo at 48 kHz");
    }
    std::vector<short> pcm(static_cast<std::size_t>(2 * info.frames));
    // Counts frames, that is left and right pairs, which is why it is compared with info.frames
    // and not with the size of pcm.
    const sf_count_t got = sf_readf_short(f, pcm.data(), info.frames);
    sf_close(f);
    if (got != info.frames) {
        throw std::runtime_error(path + ": short read");
    }
    TStereo s(static_cast<std::size_t>(info.frames));
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Dividing by a power of two is exact and maps -32768 to -1.0; the largest value stays
        // just below 1.
        s.left[i] = pcm[2 * i] / 32768.0;
        s.right[i] = pcm[2 * i + 1] / 32768.0;
    }
    return s;
}

// Returns the middle of the first window whose power comes within 20 dB of the loudest. A sound
// shorter than the window gives 0.
std::size_t FindStrike(const TStereo& sound, std::size_t window)
{
    const std::size_t n = sound.size();
    if (n < window) {
        return 0;
    }
    // Running power of the sum over each window.
    std::vector<double> power(n - window + 1);
    double acc = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double m = sound.left[i] + sound.right[i];
        acc += m * m;
        // Dropping the sample that leaves the window keeps acc current in one pass, instead of
        // adding up every window anew.
        if (i >= window) {
            const double old = sound.left[i - window] + sound.right[i - window];
            acc -= old * old;
        }
        if (i + 1 >= window) {
            power[i + 1 - window] = acc;
        }
    }
    double loudest = 0.0;
    for (double p : power) {
        loudest = p > loudest ? p : loudest;
    }
    for (std::size_t i = 0; i < power.size(); ++i) {
        // A factor of 0.01 in power is 20 dB. With a window of 480, a hit at i = 1000 returns
        // 1240.
        if (power[i] >= 0.01 * loudest) {  // 20 dB
            return i + window / 2;
        }
    }
    return 0;
}

// Works like FindStrike but on one channel and with a result between samples, fine enough to
// compare two microphones. The position counts from the start of x, not from `from`.
double FindArrival(const std::vector<double>& x, std::size_t from, std::size_t span,
                   std::size_t window)
{
    // Also guarantees that level has at least one entry, which level[0] below relies on.
    if (window == 0 || from + span > x.size() || span < window) {
        throw std::runtime_error("sample too short to find the hammer's arrival");
    }
    // Power of the `window` samples ending at each place.
    std::vector<double> level(span - window + 1);
    double acc = 0.0;
    for (std::size_t i = 0; i < span; ++i) {
        acc += x[from + i] * x[from + i];
        if (i >= window) {
            acc -= x[from + i - window] * x[from + i - window];
        }
        if (i + 1 >= window) {
            level[i + 1 - window] = acc;
        }
    }
    double loudest = level[0];
    for (double l : level) {
        loudest = l > loudest ? l : loudest;
    }
    const double threshold = 0.01 * loudest;  // 20 dB
    for (std::size_t i = 0; i < level.size(); ++i) {
        // The first level to reach the threshold has a smaller one before it, so the division
        // below is never by zero. With a threshold of 4 and levels 1 and 5 at places 9 and 10, the
        // fraction is 0.75 and the crossing lies at 9.75 when from is 0.
        if (level[i] >= threshold) {
            // Where the level crosses the threshold, between this window and
            // the one before.
            const double fraction =
                i == 0 ? 0.0 : (threshold - level[i - 1]) / (level[i] - level[i - 1]);
            return static_cast<double>(from + i) - 1.0 + fraction;
        }
    }
    return static_cast<double>(from);
}

// A positive lag means the right microphone hears the sound later. The gains rest on the lag
// passed in; attackLag is measured separately and returned beside it.
TMicPair AlignMicrophones(const TStereo& sound, std::size_t strike, std::size_t span,
                          std::size_t window, std::size_t length, double lag)
{
    const auto shift = static_cast<long long>(RoundNearest(lag));
    // The sum is formed in signed numbers because a negative shift could take it below zero, where
    // size_t would wrap around.
    if (static_cast<long long>(strike) + shift < 0 ||
        strike + length + static_cast<std::size_t>(std::llabs(shift)) > sound.size()) {
        throw std::runtime_error("sample too short to compare its microphones");
    }
    double ll = 0.0, rr = 0.0;
    // The right channel is read shifted by the lag, so both sums cover the same stretch of the
    // sound.
    for (std::size_t i = 0; i < length; ++i) {
        const double l = sound.left[strike + i];
        const double r =
            sound.right[static_cast<std::size_t>(static_cast<long long>(strike + i) + shift)];
        ll += l * l;
        rr += r * r;
    }
    TMicPair pair;
    pair.attackLag = FindArrival(sound.right, 0, strike + span, window) -
                     FindArrival(sound.left, 0, strike + span, window);
    pair.lag = lag;
    // Both channels are brought to their mean power: sums of 4 and 1 have the mean 2.5 and get
    // gains of about 0.79 and 1.58. Each channel needs some sound here, as its sum is a divisor.
    const double mean = 0.5 * (ll + rr);
    pair.gainLeft = std::sqrt(mean / ll);
    pair.gainRight = std::sqrt(mean / rr);
    return pair;
}

// Tabulates one side of a sinc under a Kaiser window, since the kernel is symmetric. The cutoff is
// in cycles per input sample, so 0.5 is half the input rate.
TResampler::TResampler(double cutoff, int halfWidth, double beta) : halfWidth_(halfWidth)
{
    // Kernel also reads the entry after the one it lands on, so the table runs past halfWidth;
    // those last entries are zero.
    table_.resize(static_cast<std::size_t>(halfWidth) * TableSteps + 2);
    const double norm = 1.0 / BesselI0(beta);
    for (std::size_t m = 0; m < table_.size(); ++m) {
        const double x = static_cast<double>(m) / TableSteps;
        const double u = x / halfWidth;
        if (u >= 1.0) {
            table_[m] = 0.0;
            continue;
        }
        const double window = BesselI0(beta * std::sqrt(1.0 - u * u)) * norm;
        const double arg = 2.0 * Pi * cutoff * x;
        // At distance 0 the quotient would be 0 / 0; its limit is 1.
        const double sinc = m == 0 ? 1.0 : DetSin(arg) / arg;
        // The factor 2 * cutoff keeps the level of a steady signal close to 1.
        table_[m] = 2.0 * cutoff * sinc * window;
    }
}

double TResampler::Kernel(double distance) const
{
    const double pos = distance * TableSteps;
    const double whole = std::floor(pos);
    const auto m = static_cast<std::size_t>(whole);
    const double frac = pos - whole;
    return table_[m] + frac * (table_[m + 1] - table_[m]);
}

double TResampler::at(const std::vector<double>& x, double position) const
{
    const double base = std::floor(position);
    // Takes halfWidth samples on either side: with 16 and position 100.3 the loop covers 85 to
    // 116.
    const auto first = static_cast<long long>(base) - halfWidth_ + 1;
    double sum = 0.0;
    for (long long t = first; t < first + 2 * halfWidth_; ++t) {
        // Samples outside the signal count as silence, so positions near or beyond its ends are
        // allowed.
        if (t < 0 || t >= static_cast<long long>(x.size())) {
            continue;
        }
        const double d = std::fabs(position - static_cast<double>(t));
        // At a whole position the last sample lies exactly halfWidth away and is left out.
        if (d < halfWidth_) {
            sum += Kernel(d) * x[static_cast<std::size_t>(t)];
        }
    }
    return sum;
}

// A second-order Butterworth high-pass made by the bilinear transform. The corner has to lie below
// half the rate, where the tangent k grows without bound.
void HighPass(std::vector<double>& x, double cornerHz, double rate)
{
    const double w = Pi * cornerHz / rate;
    const double k = DetSin(w) / DetCos(w);
    const double root2 = 1.41421356237309504880;
    const double norm = 1.0 / (1.0 + root2 * k + k * k);
    // The three b factors add up to zero, so a constant offset is removed.
    const double b0 = norm, b1 = -2.0 * norm, b2 = norm;
    const double a1 = 2.0 * (k * k - 1.0) * norm;
    const double a2 = (1.0 - root2 * k + k * k) * norm;
    // The history starts from silence on each call, so a signal has to be filtered whole and not
    // in separate pieces.
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    for (double& v : x) {
        const double y = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        // The older values move first, and v is saved before it is overwritten, because the next
        // steps need the unfiltered input.
        x2 = x1;
        x1 = v;
        y2 = y1;
        y1 = y;
        v = y;
    }
}

}  // namespace scale

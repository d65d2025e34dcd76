#include "Piano.h"

#include <algorithm>
#include <cmath>

namespace scale {

namespace {

constexpr double kFs = kSampleRate;

// Two-pole resonator used to colour the hammer's knock.
class Resonator {
public:
    Resonator(double centreHz, double bandwidthHz)
    {
        const double r = detExp(-kPi * bandwidthHz / kFs);
        a1_ = 2.0 * r * detCos(2.0 * kPi * centreHz / kFs);
        a2_ = -r * r;
        gain_ = 1.0 - r;
    }

    double step(double x)
    {
        const double y = gain_ * x + a1_ * y1_ + a2_ * y2_;
        y2_ = y1_;
        y1_ = y;
        return y;
    }

private:
    double a1_ = 0, a2_ = 0, gain_ = 0, y1_ = 0, y2_ = 0;
};

}  // namespace

double keyFrequency(int midi)
{
    return 440.0 * detExp2((midi - 69) / 12.0);
}

Stereo renderKey(const PianoKey& key, std::size_t lengthSamples, Noise& noise)
{
    Stereo out(lengthSamples);
    const double f0 = keyFrequency(key.midi);
    const double octaves = (key.midi - 60) / 12.0;  // above middle C

    // Stiffness stretches the upper partials; it grows towards the treble.
    const double inharmonicity = 0.00030 * detExp2(octaves);
    // The hammer meets the string at about an eighth of its length, which
    // weakens partials near multiples of eight.
    const double strikePoint = 1.0 / 8.3;
    // A felt hammer rolls off the top; treble hammers are harder.
    const double hammerCutoff = 2200.0 * detExp2(0.5 * octaves);

    const double theta = (key.pan + 1.0) * kPi / 4.0;
    const double gainL = detCos(theta);
    const double gainR = detSin(theta);

    const std::size_t holdSample = static_cast<std::size_t>(key.holdSeconds * kFs);
    const double damperTouch = 0.015 * kFs;  // the felt settles over 15 ms

    for (int n = 1; n <= 40; ++n) {
        const double stretch = std::sqrt((1.0 + inharmonicity * n * n) / (1.0 + inharmonicity));
        const double fn = n * f0 * stretch;
        if (fn > 15000.0) {
            break;
        }
        const double strike = std::fabs(detSin(kPi * n * strikePoint));
        const double roll = fn / hammerCutoff;
        const double amplitude = (0.1 + 0.9 * strike) / n / std::sqrt(1.0 + roll * roll * roll * roll);

        // Decay in dB per second: faster for higher partials and keys. Each
        // partial falls quickly at first, then settles into a slow tail that
        // carries less of the upper partials.
        const double decayDb = 5.0 + 3.0 * octaves + 0.018 * fn;
        const double nepers = decayDb / 8.685889638065037;
        const double fastStep = detExp(-2.0 * nepers / kFs);
        const double slowStep = detExp(-0.4 * nepers / kFs);
        const double fastShare = 0.5 + 0.3 * fn / (fn + 2000.0);
        double fast = fastShare * amplitude;
        double slow = (1.0 - fastShare) * amplitude;

        // The damper stops high partials sooner than low ones.
        const double damperRate = (1.0 + fn / 4000.0) / 0.024;
        const double damperFull = detExp(-damperRate / kFs);
        double damp = 1.0;

        // Each partial starts at its own phase; the right microphone hears
        // it a little shifted.
        const double phaseL = 2.0 * kPi * noise.uniform();
        const double phaseR = phaseL + (noise.uniform() - 0.5) * kPi / 2.0;
        const double w = 2.0 * kPi * fn / kFs;
        const double rotC = detCos(w);
        const double rotS = detSin(w);
        double lc = detCos(phaseL), ls = detSin(phaseL);
        double rc = detCos(phaseR), rs = detSin(phaseR);

        for (std::size_t i = 0; i < lengthSamples; ++i) {
            const double env = (fast + slow) * damp;
            out.left[i] += gainL * env * ls;
            out.right[i] += gainR * env * rs;

            const double lc2 = lc * rotC - ls * rotS;
            ls = ls * rotC + lc * rotS;
            lc = lc2;
            const double rc2 = rc * rotC - rs * rotS;
            rs = rs * rotC + rc * rotS;
            rc = rc2;
            fast *= fastStep;
            slow *= slowStep;
            if (i >= holdSample) {
                const double touched = static_cast<double>(i - holdSample);
                damp *= touched < damperTouch ? detExp(-damperRate * (touched / damperTouch) / kFs)
                                              : damperFull;
                if (damp < 1e-7) {
                    break;
                }
            }
        }
    }

    // The knock of the hammer and key: a short burst of coloured noise.
    Resonator thud(95.0 + 0.2 * f0, 70.0);
    Resonator felt(1400.0, 1500.0);
    const double knockLevel = 0.5;
    const double knockStep = detExp(-1.0 / (0.012 * kFs));
    double knock = knockLevel;
    const std::size_t knockLength = std::min<std::size_t>(lengthSamples, static_cast<std::size_t>(0.15 * kFs));
    for (std::size_t i = 0; i < knockLength; ++i) {
        const double x = noise.gauss() * knock;
        const double y = 1.0 * thud.step(x) + 0.25 * felt.step(x);
        out.left[i] += y * gainL;
        out.right[i] += y * gainR;
        knock *= knockStep;
    }

    // The felt hammer needs a moment to press into the string.
    const double attackSamples = (0.0035 - 0.00075 * octaves) * kFs;
    for (std::size_t i = 0; i < lengthSamples && i < attackSamples; ++i) {
        const double g = 0.5 - 0.5 * detCos(kPi * i / attackSamples);
        out.left[i] *= g;
        out.right[i] *= g;
    }
    return out;
}

void levelNote(Stereo& note, double seconds, double targetRms)
{
    const std::size_t n = std::min(note.size(), static_cast<std::size_t>(seconds * kFs));
    double power = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double mid = 0.5 * (note.left[i] + note.right[i]);
        power += mid * mid;
    }
    const double rms = std::sqrt(power / static_cast<double>(n));
    const double gain = targetRms / rms;
    for (std::size_t i = 0; i < note.size(); ++i) {
        note.left[i] *= gain;
        note.right[i] *= gain;
    }
}

}  // namespace scale

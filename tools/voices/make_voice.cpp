// make_voice: plays the C major scale from C4 up to C6 in another voice than
// the piano and writes it in the piano recording's layout: the note of slot
// k heard where the piano's is, about 0.65 s long and silent before the slot
// ends, as loud as the piano's (EBU R128 loudness of the slot), in tune with
// equal temperament at A4 = 440 Hz; slot 15 silent.
//
//   make_voice <sine|violin|flute|voice> <output.mp3> [<samples folder>]
//
// The sine is computed. The violin, the flute and the voice (a choir's "aah")
// are the notes render_notes took from a General MIDI bank, kept in
// samples/: each is retuned from its measured pitch, given the same release
// and levelled. The output depends on nothing but this program, the notes
// and the LAME library, so running it again gives the same bytes.

#include "DetMath.h"
#include "Id3.h"
#include "Mp3.h"
#include "Sampler.h"
#include "VoiceNotes.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace scale;
using voices::Keys;

// Where the piano's notes are heard, in seconds of the decoded recording
// (make_scale puts each strike there). Slot k begins at 0.4 + 1.2 k s.
constexpr std::array<double, 15> Strike = {0.73,  1.93,  3.12,  4.32,  5.51,  6.71,  7.90, 9.10,
                                           10.30, 11.50, 12.69, 13.89, 15.08, 16.28, 17.47};

// Integrated loudness (ITU-R BS.1770, gated as EBU R128 gates it) of each
// slot of the piano recording, its second from the slot's start, in LUFS;
// measured on assets/scale.mp3 as decoded.
constexpr std::array<double, 15> PianoLoudness = {-20.48, -20.69, -20.85, -20.49, -20.57,
                                                  -20.79, -20.50, -20.61, -20.94, -20.30,
                                                  -20.57, -20.50, -20.70, -19.96, -19.99};

constexpr double HoldSeconds = 0.50;     // from the onset to the release
constexpr double ReleaseSeconds = 0.12;  // raised cosine down to silence
constexpr double SineAttackSeconds = 0.015;
constexpr double LowCutHz = 40.0;

double SlotStart(std::size_t k)
{
    return 0.4 + 1.2 * static_cast<double>(k);
}

// ---- Measuring ------------------------------------------------------------

// The frequency of the strongest spectral peak within 8 % of the nominal
// fundamental in frames of `frame` samples every `hop` from `from`: Hann
// window, the spectrum (as zero-padded eightfold) worked out for the bins
// near the fundamental only, the peak refined by a parabola through its
// magnitudes. Frame i is centred on from + frame / 2 + i hop.
std::vector<double> FramePitches(const std::vector<double>& x, std::size_t from, std::size_t to,
                                 double nominalHz, std::size_t frame, std::size_t hop)
{
    const std::size_t size = 8 * frame;
    const double binHz = static_cast<double>(SampleRate) / static_cast<double>(size);
    const auto lo = static_cast<std::size_t>(nominalHz * 0.92 / binHz);
    const auto hi = static_cast<std::size_t>(nominalHz * 1.08 / binHz) + 1;
    std::vector<double> window(frame);
    for (std::size_t i = 0; i < frame; ++i) {
        window[i] =
            0.5 - 0.5 * DetCos(2.0 * Pi * static_cast<double>(i) / static_cast<double>(frame - 1));
    }
    std::vector<double> cosine(size), sine(size);
    for (std::size_t m = 0; m < size; ++m) {
        const double t = 2.0 * Pi * static_cast<double>(m) / static_cast<double>(size);
        cosine[m] = DetCos(t);
        sine[m] = DetSin(t);
    }
    std::vector<double> found;
    std::vector<double> magnitude(hi + 2);
    for (std::size_t s = from; s + frame <= to && s + frame <= x.size(); s += hop) {
        // Only the bins around the fundamental, straight from the definition.
        for (std::size_t k = lo - 1; k <= hi + 1; ++k) {
            double re = 0.0, im = 0.0;
            std::size_t m = 0;
            for (std::size_t i = 0; i < frame; ++i) {
                const double v = x[s + i] * window[i];
                re += v * cosine[m];
                im -= v * sine[m];
                m = (m + k) % size;
            }
            magnitude[k] = std::sqrt(re * re + im * im);
        }
        std::size_t best = lo;
        for (std::size_t k = lo; k <= hi; ++k) {
            if (magnitude[k] > magnitude[best]) {
                best = k;
            }
        }
        const double l = magnitude[best - 1], c = magnitude[best], r = magnitude[best + 1];
        const double denom = l - 2.0 * c + r;
        const double offset = denom < 0.0 ? 0.5 * (l - r) / denom : 0.0;
        found.push_back((static_cast<double>(best) + offset) * binHz);
    }
    return found;
}

double Median(std::vector<double> v)
{
    if (v.empty()) {
        throw std::runtime_error("note too short to measure its pitch");
    }
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// One second-order section.
struct TBiquad {
    double b0, b1, b2, a1, a2;
    void Run(std::vector<double>& x) const
    {
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
        for (double& v : x) {
            const double y = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = v;
            y2 = y1;
            y1 = y;
            v = y;
        }
    }
};

double Tan(double x)
{
    return DetSin(x) / DetCos(x);
}

// 10^(x/20)
double FromDb(double db)
{
    return DetExp(db * (2.302585092994045684 / 20.0));
}

// The mean square of the K-weighted sound (both channels summed) that a
// loudness of `lufs` stands for.
double LoudnessPower(double lufs)
{
    return DetExp((lufs + 0.691) * (2.302585092994045684 / 10.0));
}

// BS.1770 loudness of a stretch as a mean square: K-weighting (the head's
// shelf and the high-pass), mean squares of blocks of 400 ms every 100 ms
// summed over the channels, blocks under -70 LUFS and then those more than
// 10 LU under the mean of the rest left out, and the mean of what remains.
double GatedPower(const TStereo& sound)
{
    const double rate = SampleRate;
    double k = Tan(Pi * 1681.974450955533 / rate);
    const double vh = FromDb(3.999843853973347);
    const double vb =
        DetExp(0.4996667741545416 * 3.999843853973347 * (2.302585092994045684 / 20.0));
    const double q1 = 0.7071752369554196;
    double a0 = 1.0 + k / q1 + k * k;
    const TBiquad shelf{(vh + vb * k / q1 + k * k) / a0, 2.0 * (k * k - vh) / a0,
                        (vh - vb * k / q1 + k * k) / a0, 2.0 * (k * k - 1.0) / a0,
                        (1.0 - k / q1 + k * k) / a0};
    k = Tan(Pi * 38.13547087602444 / rate);
    const double q2 = 0.5003270373238773;
    a0 = 1.0 + k / q2 + k * k;
    const TBiquad highPass{1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q2 + k * k) / a0};

    std::vector<double> left(sound.left), right(sound.right);
    for (std::vector<double>* c : {&left, &right}) {
        shelf.Run(*c);
        highPass.Run(*c);
    }
    const auto block = static_cast<std::size_t>(0.4 * rate);
    const auto hop = static_cast<std::size_t>(0.1 * rate);
    std::vector<double> blocks;
    for (std::size_t s = 0; s + block <= left.size(); s += hop) {
        double p = 0.0;
        for (std::size_t i = s; i < s + block; ++i) {
            p += left[i] * left[i] + right[i] * right[i];
        }
        blocks.push_back(p / static_cast<double>(block));
    }
    const auto meanAbove = [&](double floor) {
        double sum = 0.0;
        int n = 0;
        for (double p : blocks) {
            if (p > floor) {
                sum += p;
                ++n;
            }
        }
        return n ? sum / n : 0.0;
    };
    const double ungated = meanAbove(LoudnessPower(-70.0));
    return meanAbove(ungated / 10.0);
}

// ---- Notes ----------------------------------------------------------------

// The sound of the note of slot k before levelling; `onset` is where it is
// heard (the piano's rule: the first 2 ms within 20 dB of its loudest).
struct TNote {
    TStereo sound;
    std::size_t onset = 0;
};

// From `onset` + HoldSeconds down to silence over ReleaseSeconds; silent
// after.
void Release(TNote& note)
{
    const auto from = note.onset + static_cast<std::size_t>(HoldSeconds * SampleRate);
    const auto span = static_cast<std::size_t>(ReleaseSeconds * SampleRate);
    for (std::vector<double>* c : {&note.sound.left, &note.sound.right}) {
        for (std::size_t i = from; i < c->size(); ++i) {
            const std::size_t t = i - from;
            (*c)[i] *= t < span ? 0.5 + 0.5 * DetCos(Pi * static_cast<double>(t) / span) : 0.0;
        }
    }
}

TNote PlaySine(std::size_t k)
{
    const double hz = KeyFrequency(Keys[k]);
    const auto attack = static_cast<std::size_t>(SineAttackSeconds * SampleRate);
    TNote note;
    note.sound = TStereo(static_cast<std::size_t>(0.7 * SampleRate));
    for (std::size_t i = 0; i < note.sound.size(); ++i) {
        const double t = static_cast<double>(i) / SampleRate;
        const double rise =
            i < attack ? 0.5 - 0.5 * DetCos(Pi * static_cast<double>(i) / attack) : 1.0;
        note.sound.left[i] = note.sound.right[i] = 0.1 * rise * DetSin(2.0 * Pi * hz * t);
    }
    note.onset = FindStrike(note.sound, 88);
    Release(note);
    return note;
}

TStereo ReadNote(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) {
        throw std::runtime_error("cannot read " + path + ": " + sf_strerror(nullptr));
    }
    if (info.samplerate != voices::NoteRate || info.channels != 2 ||
        (info.format & SF_FORMAT_SUBMASK) != SF_FORMAT_PCM_16) {
        sf_close(f);
        throw std::runtime_error(path + ": expected 16-bit stereo at 44.1 kHz");
    }
    std::vector<short> pcm(static_cast<std::size_t>(2 * info.frames));
    const sf_count_t got = sf_readf_short(f, pcm.data(), info.frames);
    sf_close(f);
    if (got != info.frames) {
        throw std::runtime_error(path + ": short read");
    }
    TStereo s(static_cast<std::size_t>(info.frames));
    for (std::size_t i = 0; i < s.size(); ++i) {
        s.left[i] = pcm[2 * i] / 32768.0;
        s.right[i] = pcm[2 * i + 1] / 32768.0;
    }
    return s;
}

std::vector<double> Mid(const TStereo& sound)
{
    std::vector<double> mid(sound.size());
    for (std::size_t i = 0; i < sound.size(); ++i) {
        mid[i] = sound.left[i] + sound.right[i];
    }
    return mid;
}

// The note read at a speed that follows its pitch, so that it holds
// `targetHz` throughout: the players' vibrato and the slow drift of a
// sampled note ironed out. The pitch is followed in frames of 2048 samples
// every 256 from 30 ms after the onset (before that, and after the last
// frame, it is taken as constant), each frame's value the median of it and
// its four neighbours.
TStereo HoldPitch(const TStereo& sound, double nominalHz, double targetHz)
{
    constexpr std::size_t Frame = 2048, Hop = 256;
    const std::size_t from = FindStrike(sound, 88) + static_cast<std::size_t>(0.03 * SampleRate);
    const std::vector<double> raw =
        FramePitches(Mid(sound), from, sound.size(), nominalHz, Frame, Hop);
    if (raw.size() < 5) {
        throw std::runtime_error("note too short to follow its pitch");
    }
    std::vector<double> track(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const std::size_t a = i < 2 ? 0 : i - 2, b = i + 3 > raw.size() ? raw.size() : i + 3;
        track[i] = Median(std::vector<double>(raw.begin() + static_cast<long>(a),
                                              raw.begin() + static_cast<long>(b)));
    }
    const auto pitchAt = [&](double p) {
        const double u = (p - static_cast<double>(from + Frame / 2)) / Hop;
        if (u <= 0.0) {
            return track.front();
        }
        const auto i = static_cast<std::size_t>(u);
        if (i + 1 >= track.size()) {
            return track.back();
        }
        const double f = u - static_cast<double>(i);
        return track[i] + f * (track[i + 1] - track[i]);
    };
    const TResampler resampler(
        0.45 * targetHz / nominalHz < 0.45 ? 0.45 * targetHz / nominalHz : 0.45, 64, 8.0);
    TStereo out;
    for (double p = 0.0; p < static_cast<double>(sound.size()); p += targetHz / pitchAt(p)) {
        out.left.push_back(resampler.at(sound.left, p));
        out.right.push_back(resampler.at(sound.right, p));
    }
    return out;
}

TNote PlaySampled(const std::string& samplesDir, const voices::TSampledVoice& voice, std::size_t k)
{
    const TStereo raw = ReadNote(samplesDir + "/" + voices::NoteFileName(voice, k) + ".flac");
    const double hz = KeyFrequency(Keys[k]);
    // Twice: the second pass irons out what the first left.
    TNote note;
    note.sound = HoldPitch(HoldPitch(raw, hz, hz), hz, hz);
    HighPass(note.sound.left, LowCutHz, SampleRate);
    HighPass(note.sound.right, LowCutHz, SampleRate);
    note.onset = FindStrike(note.sound, 88);
    Release(note);
    return note;
}

// The note of slot k levelled to the piano's loudness in that slot: measured
// over the slot's second with the note where it will be heard, and raised by
// what the encoder takes off.
void Level(TNote& note, std::size_t k)
{
    TStereo slot(static_cast<std::size_t>(SampleRate));
    const auto at = static_cast<std::size_t>(RoundNearest((Strike[k] - SlotStart(k)) * SampleRate));
    if (note.onset > at) {
        throw std::runtime_error("the note's onset comes too late");
    }
    const std::size_t start = at - note.onset;
    for (std::size_t i = 0; i < note.sound.size() && start + i < slot.size(); ++i) {
        slot.left[start + i] = note.sound.left[i];
        slot.right[start + i] = note.sound.right[i];
    }
    const double gain =
        std::sqrt(LoudnessPower(PianoLoudness[k]) / GatedPower(slot)) / EncoderScale;
    for (std::size_t i = 0; i < note.sound.size(); ++i) {
        note.sound.left[i] *= gain;
        note.sound.right[i] *= gain;
    }
}

TStereo PerformScale(const std::string& voice, const std::string& samplesDir)
{
    const voices::TSampledVoice* sampled = nullptr;
    for (const voices::TSampledVoice& v : voices::SampledVoices) {
        if (voice == v.name) {
            sampled = &v;
        }
    }
    if (!sampled && voice != "sine") {
        throw std::runtime_error("no voice called " + voice);
    }
    TStereo take(InputSamples);
    for (std::size_t k = 0; k < Keys.size(); ++k) {
        TNote note = sampled ? PlaySampled(samplesDir, *sampled, k) : PlaySine(k);
        Level(note, k);
        const auto at = static_cast<std::size_t>(RoundNearest(Strike[k] * SampleRate)) - CodecDelay;
        const std::size_t start = at - note.onset;
        for (std::size_t i = 0; i < note.sound.size() && start + i < take.size(); ++i) {
            take.left[start + i] += note.sound.left[i];
            take.right[start + i] += note.sound.right[i];
        }
    }
    return take;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr,
                     "usage: %s <sine|violin|flute|voice> <output.mp3> [<samples folder>]\n",
                     argc > 0 ? argv[0] : "make_voice");
        return 2;
    }
    try {
        const TStereo take = PerformScale(argv[1], argc == 4 ? argv[3] : TONVELL_VOICE_SAMPLES);
        const std::vector<std::uint8_t> audio = Encode(ToPcm16(take));
        const int frames = CountFrames(audio);
        if (frames != FrameCount) {
            throw std::runtime_error("LAME made " + std::to_string(frames) + " frames instead of " +
                                     std::to_string(FrameCount));
        }
        TTrackInfo info;
        info.title = u"1\uC625\uB3C4 ~ 3\uC625\uB3C4";  // 1옥도 ~ 3옥도
        // The same title in code page 949: 옥 is BF C1, 도 is B5 B5.
        info.titleLegacy = "1\xBF\xC1\xB5\xB5 ~ 3\xBF\xC1\xB5\xB5";
        info.year = "2008";
        info.track = 1;
        const std::vector<std::uint8_t> head = id3v2Tag(info);
        const std::vector<std::uint8_t> tail = id3v1Tag(info);

        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(head.data()),
                  static_cast<std::streamsize>(head.size()));
        out.write(reinterpret_cast<const char*>(audio.data()),
                  static_cast<std::streamsize>(audio.size()));
        out.write(reinterpret_cast<const char*>(tail.data()),
                  static_cast<std::streamsize>(tail.size()));
        out.close();
        if (!out) {
            throw std::runtime_error(std::string("cannot write ") + argv[2]);
        }
        std::printf("%s: %d frames, %zu bytes\n", argv[2], frames,
                    head.size() + audio.size() + tail.size());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_voice: %s\n", e.what());
        return 1;
    }
    return 0;
}

// make_scale: plays the C major scale from C4 up to C6 on a grand piano,
// from the recorded samples in samples/, and writes it as the game's
// built-in recording, an MP3 file.
//
//   make_scale <output.mp3> [<samples folder>]
//
// The output depends on nothing but this program, the samples and the LAME
// library, so running it again gives the same bytes.

#include "DetMath.h"
#include "Id3.h"
#include "Sampler.h"

#include <lame/lame.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace scale;

// LAME turns 836,353 ... 837,504 input samples into 728 frames of 1,152
// samples (19.02 s); the longest input keeps the hiss running to the end.
constexpr std::size_t InputSamples = 837504;
constexpr int FrameCount = 728;
// LAME's encoder delay (576) plus the decoder's (529): the sound comes out
// of a decoder this many samples later than it went in.
constexpr int CodecDelay = 1105;

// Where each hammer strikes, in seconds of the decoded recording. The game
// seeks to 400 + 1200 k ms and expects the note about 0.3 s later.
constexpr std::array<double, 15> Strike = {0.73,  1.93,  3.12,  4.32,  5.51,  6.71,  7.90, 9.10,
                                           10.30, 11.50, 12.69, 13.89, 15.08, 16.28, 17.47};
// C major from C4 to C6.
constexpr std::array<int, 15> Keys = {60, 62, 64, 65, 67, 69, 71, 72, 74, 76, 77, 79, 81, 83, 84};

// The samples, one every minor third: key number and file name.
struct TSampleFile {
    int key;
    const char* name;
};
constexpr std::array<TSampleFile, 9> Samples = {{{60, "C4"},
                                                 {63, "Ds4"},
                                                 {66, "Fs4"},
                                                 {69, "A4"},
                                                 {72, "C5"},
                                                 {75, "Ds5"},
                                                 {78, "Fs5"},
                                                 {81, "A5"},
                                                 {84, "C6"}}};

// How far the piano itself was from equal temperament in the part of each
// sample that a note holds (50 to 450 ms after the strike, read faster or
// slower by the note's shift), in cents, as the lowest partials fitted
// with the string's inharmonicity show it. Like every grand it was tuned
// stretched: within a few cents around middle C, ever sharper towards the
// treble. Each note is retuned by the opposite amount.
constexpr std::array<double, 15> SampleCents = {-1.09, 0.14, 0.17, -2.45, -2.45, 1.92, 3.21, 3.22,
                                                3.27,  3.26, 4.61, 4.70,  7.45,  9.23, 9.53};

// Two neighbouring notes often come from one sample, and the samples differ
// in brightness (spectral centroid over the fundamental): from C4 to C5 it
// falls from 1.95 to 1.11, in steps where the sample changes. The partials
// above the fundamental of D4, E4, F4, G4 and B4 are raised or lowered by
// this many dB so that their brightness 100 to 200 ms after the strike lies
// on a straight line between those of the samples at their own keys (F4
// held at 1.45). From C5 up the samples differ by less than 0.1 and are
// left as they are.
constexpr std::array<double, 15> BrightnessDb = {0.0, 2.47, -3.40, 3.57, -0.50, 0.0, 5.89, 0.0,
                                                 0.0, 0.0,  0.0,   0.0,  0.0,   0.0, 0.0};

// The two microphones are lined up on the hammer's stroke for the first 2 ms
// after the strike and on their best agreement in the held sound from 10 ms
// on, crossfaded in between. Lined up on the held sound alone, one
// microphone's stroke would come 1 to 4 ms after the other's and blur the
// attack; lined up on the stroke alone, the two would partly cancel in the
// held sound (up to 1.3 dB less in mono on B4, C5 and A5, and a brighter
// tone).
constexpr double BlendFromSeconds = 0.002;
constexpr double BlendToSeconds = 0.010;

constexpr double NoteSeconds = 0.95;         // rendered length of each note
constexpr double HoldSeconds = 0.48;         // from the strike to the damper's touch
constexpr double DamperDbPerSecond = 240.0;  // how fast the damper silences the lower partials
constexpr double NoteLevel = 0.1;            // RMS of each note's first 0.3 s (channels averaged)
constexpr double SideGain = 0.4;             // how much of the microphones' difference is kept
constexpr double LowCutHz = 30.0;            // rumble and hum of the recording room
constexpr double HissLevel = 0.00045;        // RMS of the background hiss

std::size_t NearestSample(int key)
{
    std::size_t best = 0;
    for (std::size_t i = 1; i < Samples.size(); ++i) {
        if (std::abs(Samples[i].key - key) < std::abs(Samples[best].key - key)) {
            best = i;
        }
    }
    if (std::abs(Samples[best].key - key) > 1) {
        throw std::runtime_error("no sample within a semitone of key " + std::to_string(key));
    }
    return best;
}

// Scales everything above about 1.4 times the fundamental by `gainDb`
// against the fundamental (a first-order shelf).
void TiltNote(TStereo& note, double fundamentalHz, double gainDb)
{
    const double pole = DetExp(-2.0 * Pi * 1.4 * fundamentalHz / SampleRate);
    const double gain =
        DetExp(gainDb * (0.69314718055994530942 / 6.0205999132796239));  // 10^(dB/20)
    for (std::vector<double>* channel : {&note.left, &note.right}) {
        double low = 0.0;
        for (double& x : *channel) {
            low = (1.0 - pole) * x + pole * low;
            x = low + gain * (x - low);
        }
    }
}

// The damper's felt meets the strings over 20 ms and then takes the sound
// down, the upper partials (above about 1.5 kHz) faster than the lower.
void ReleaseKey(TStereo& note, std::size_t touch)
{
    const double split = DetExp(-2.0 * Pi * 1500.0 / SampleRate);
    const double lowRate = DamperDbPerSecond / 8.685889638065037 / SampleRate;  // nepers per sample
    const double highRate = 1.6 * lowRate;
    const auto settle = static_cast<std::size_t>(0.02 * SampleRate);
    for (std::vector<double>* channel : {&note.left, &note.right}) {
        double low = 0.0, lowNepers = 0.0, highNepers = 0.0;
        for (std::size_t i = 0; i < channel->size(); ++i) {
            double& x = (*channel)[i];
            low = (1.0 - split) * x + split * low;
            if (i < touch) {
                continue;
            }
            const std::size_t t = i - touch;
            const double press =
                t < settle ? 0.5 - 0.5 * DetCos(Pi * static_cast<double>(t) / settle) : 1.0;
            lowNepers += press * lowRate;
            highNepers += press * highRate;
            x = DetExp(-lowNepers) * low + DetExp(-highNepers) * (x - low);
        }
    }
}

// Scales a note so that the RMS of the sum of its channels over `seconds`
// from `from` is `target`.
void LevelNote(TStereo& note, std::size_t from, double seconds, double target)
{
    const auto n = static_cast<std::size_t>(seconds * SampleRate);
    double power = 0.0;
    for (std::size_t i = from; i < from + n && i < note.size(); ++i) {
        const double mid = 0.5 * (note.left[i] + note.right[i]);
        power += mid * mid;
    }
    const double gain = target / std::sqrt(power / static_cast<double>(n));
    for (std::size_t i = 0; i < note.size(); ++i) {
        note.left[i] *= gain;
        note.right[i] *= gain;
    }
}

struct TNote {
    TStereo sound;
    std::size_t strike = 0;  // sample where the hammer is heard
};

// One key: the sample read at `pitchRatio` times its speed, the two
// microphones lined up and folded towards the middle, placed at `pan`.
TNote PlayKey(const TStereo& sample, const TMicPair& mics, double pitchRatio, double pan,
              double fundamentalHz, double brightnessDb)
{
    const double step = pitchRatio * SourceRate / SampleRate;  // sample positions per output sample
    // Keeps the sound up to about 20 kHz and nothing above 22.05 kHz.
    const TResampler resampler(21000.0 / (pitchRatio * SourceRate), 64, 8.0);

    std::vector<double> left(sample.left), right(sample.right);
    for (std::size_t i = 0; i < left.size(); ++i) {
        left[i] *= mics.gainLeft;
        right[i] *= mics.gainRight;
    }
    const double theta = (pan + 1.0) * Pi / 4.0;
    const double panLeft = 1.41421356237309504880 * DetCos(theta);
    const double panRight = 1.41421356237309504880 * DetSin(theta);

    TNote note;
    note.sound = TStereo(static_cast<std::size_t>(NoteSeconds * SampleRate));
    const auto fadeIn = static_cast<std::size_t>(0.003 * SampleRate);
    for (std::size_t j = 0; j < note.sound.size(); ++j) {
        const double p = static_cast<double>(j) * step;
        const double l = resampler.at(left, p);
        double r = 0.0;
        if (p <= mics.blendFrom) {
            r = resampler.at(right, p + mics.attackLag);
        } else if (p >= mics.blendTo) {
            r = resampler.at(right, p + mics.lag);
        } else {
            const double w =
                0.5 - 0.5 * DetCos(Pi * (p - mics.blendFrom) / (mics.blendTo - mics.blendFrom));
            r = (1.0 - w) * resampler.at(right, p + mics.attackLag) +
                w * resampler.at(right, p + mics.lag);
        }
        const double mid = 0.5 * (l + r);
        const double side = 0.5 * (l - r);
        // The samples begin a few milliseconds before the hammer.
        const double fade =
            j < fadeIn ? 0.5 - 0.5 * DetCos(Pi * static_cast<double>(j) / fadeIn) : 1.0;
        note.sound.left[j] = fade * panLeft * (mid + SideGain * side);
        note.sound.right[j] = fade * panRight * (mid - SideGain * side);
    }
    TiltNote(note.sound, fundamentalHz, brightnessDb);
    HighPass(note.sound.left, LowCutHz, SampleRate);
    HighPass(note.sound.right, LowCutHz, SampleRate);

    note.strike = FindStrike(note.sound, 88);  // 2 ms windows
    ReleaseKey(note.sound, note.strike + static_cast<std::size_t>(HoldSeconds * SampleRate));
    LevelNote(note.sound, note.strike, 0.3, NoteLevel);
    return note;
}

TStereo PerformScale(const std::string& samplesDir)
{
    std::vector<TStereo> samples;
    std::vector<TMicPair> mics;
    for (const TSampleFile& s : Samples) {
        samples.push_back(ReadSample(samplesDir + "/" + s.name + ".flac"));
        const std::size_t strike = FindStrike(samples.back(), 96);
        // The stroke's arrivals looked for up to 100 ms after the strike, on
        // the power over 0.5 ms; the held sound compared over half a second.
        TMicPair pair = AlignMicrophones(samples.back(), strike, SourceRate / 10, SourceRate / 2000,
                                         SourceRate / 2, 200);
        pair.blendFrom = static_cast<double>(strike) + BlendFromSeconds * SourceRate;
        pair.blendTo = static_cast<double>(strike) + BlendToSeconds * SourceRate;
        mics.push_back(pair);
    }

    TStereo take(InputSamples);
    for (std::size_t k = 0; k < Keys.size(); ++k) {
        const std::size_t s = NearestSample(Keys[k]);
        const double cents = 100.0 * (Keys[k] - Samples[s].key) - SampleCents[k];
        const double pan =
            -0.15 + 0.3 * static_cast<double>(k) / 14.0;  // low notes to the left, as at the keys
        const TNote note = PlayKey(samples[s], mics[s], DetExp2(cents / 1200.0), pan,
                                   KeyFrequency(Keys[k]), BrightnessDb[k]);

        const auto at = static_cast<std::size_t>(RoundNearest(Strike[k] * SampleRate)) - CodecDelay;
        const std::size_t start = at - note.strike;
        for (std::size_t i = 0; i < note.sound.size() && start + i < take.size(); ++i) {
            take.left[start + i] += note.sound.left[i];
            take.right[start + i] += note.sound.right[i];
        }
    }
    return take;
}

// Soft, slightly dull hiss of the room and the preamp, different on each
// channel.
void AddHiss(TStereo& take)
{
    TNoise noise(0x5EED0000BADC0DEull);
    const double lowpass = DetExp(-2.0 * Pi * 7000.0 / SampleRate);
    const double highpass = DetExp(-2.0 * Pi * 60.0 / SampleRate);
    for (std::vector<double>* channel : {&take.left, &take.right}) {
        std::vector<double> hiss(channel->size());
        double low = 0.0, prevIn = 0.0, high = 0.0, power = 0.0;
        for (double& h : hiss) {
            const double x = noise.Gauss();
            low = (1.0 - lowpass) * x + lowpass * low;
            high = highpass * (high + low - prevIn);
            prevIn = low;
            h = high;
            power += h * h;
        }
        const double gain = HissLevel / std::sqrt(power / static_cast<double>(hiss.size()));
        for (std::size_t i = 0; i < hiss.size(); ++i) {
            (*channel)[i] += gain * hiss[i];
        }
    }
}

std::vector<short> ToPcm16(const TStereo& take)
{
    std::vector<short> pcm(2 * take.size());
    for (std::size_t i = 0; i < take.size(); ++i) {
        const double pair[2] = {take.left[i], take.right[i]};
        for (int c = 0; c < 2; ++c) {
            const double v = RoundNearest(pair[c] * 32767.0);
            if (v > 32767.0 || v < -32768.0) {
                throw std::runtime_error("the recording clips");
            }
            pcm[2 * i + c] = static_cast<short>(v);
        }
    }
    return pcm;
}

std::vector<std::uint8_t> encode(const std::vector<short>& pcm)
{
    std::unique_ptr<lame_global_flags, int (*)(lame_global_flags*)> gf(lame_init(), lame_close);
    if (!gf) {
        throw std::runtime_error("lame_init failed");
    }
    lame_set_num_channels(gf.get(), 2);
    lame_set_in_samplerate(gf.get(), SampleRate);
    lame_set_out_samplerate(gf.get(), SampleRate);
    lame_set_mode(gf.get(), STEREO);
    lame_set_VBR(gf.get(), vbr_off);
    lame_set_brate(gf.get(), 192);
    lame_set_quality(gf.get(), 2);
    lame_set_error_protection(gf.get(), 0);
    lame_set_bWriteVbrTag(gf.get(), 0);            // no Info frame in front
    lame_set_write_id3tag_automatic(gf.get(), 0);  // the tags are written below
    if (lame_init_params(gf.get()) < 0) {
        throw std::runtime_error("LAME rejects the settings");
    }

    const int samples = static_cast<int>(pcm.size() / 2);
    std::vector<std::uint8_t> mp3(static_cast<std::size_t>(samples) * 5 / 4 + 7200 + 7200);
    const int n = lame_encode_buffer_interleaved(gf.get(), const_cast<short*>(pcm.data()), samples,
                                                 mp3.data(), static_cast<int>(mp3.size()));
    if (n < 0) {
        throw std::runtime_error("LAME failed to encode");
    }
    const int m = lame_encode_flush(gf.get(), mp3.data() + n, static_cast<int>(mp3.size()) - n);
    if (m < 0) {
        throw std::runtime_error("LAME failed to flush");
    }
    mp3.resize(static_cast<std::size_t>(n + m));
    return mp3;
}

// Walks the frames and insists on the one layout the game ships:
// MPEG-1 Layer III, no CRC, 192 kbit/s, 44100 Hz, plain stereo.
int CountFrames(const std::vector<std::uint8_t>& mp3)
{
    std::size_t pos = 0;
    int frames = 0;
    while (pos < mp3.size()) {
        if (pos + 4 > mp3.size() || mp3[pos] != 0xFF || mp3[pos + 1] != 0xFB ||
            (mp3[pos + 2] >> 4) != 0xB || ((mp3[pos + 2] >> 2) & 3) != 0 ||
            (mp3[pos + 3] >> 6) != 0) {
            throw std::runtime_error("unexpected frame header at byte " + std::to_string(pos));
        }
        const bool padded = (mp3[pos + 2] >> 1) & 1;
        pos += 144 * 192000 / 44100 + (padded ? 1 : 0);
        ++frames;
    }
    if (pos != mp3.size()) {
        throw std::runtime_error("truncated last frame");
    }
    return frames;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s <output.mp3> [<samples folder>]\n",
                     argc > 0 ? argv[0] : "make_scale");
        return 2;
    }
    try {
        TStereo take = PerformScale(argc == 3 ? argv[2] : TONVELL_PIANO_SAMPLES);
        AddHiss(take);
        const std::vector<std::uint8_t> audio = encode(ToPcm16(take));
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

        std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(head.data()),
                  static_cast<std::streamsize>(head.size()));
        out.write(reinterpret_cast<const char*>(audio.data()),
                  static_cast<std::streamsize>(audio.size()));
        out.write(reinterpret_cast<const char*>(tail.data()),
                  static_cast<std::streamsize>(tail.size()));
        out.close();
        if (!out) {
            throw std::runtime_error(std::string("cannot write ") + argv[1]);
        }
        std::printf("%s: %d frames, %zu bytes\n", argv[1], frames,
                    head.size() + audio.size() + tail.size());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_scale: %s\n", e.what());
        return 1;
    }
    return 0;
}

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
#include "Mp3.h"
#include "Sampler.h"

#include <sndfile.h>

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

// Where each hammer strikes, in seconds of the decoded recording. The game
// seeks to 400 + 1200 k ms and expects the note about 0.3 s later.
constexpr std::array<double, 15> Strike = {0.73,  1.93,  3.12,  4.32,  5.51,  6.71,  7.90, 9.10,
                                           10.30, 11.50, 12.69, 13.89, 15.08, 16.28, 17.47};
// C major from C4 to C6.
constexpr std::array<int, 15> Keys = {60, 62, 64, 65, 67, 69, 71, 72, 74, 76, 77, 79, 81, 83, 84};

// The samples, one every minor third: key number, file name, and how far
// behind the left microphone the right one is read, in milliseconds.
//
// The right microphone is read at one lag for the whole note. Two lags
// crossfaded (one for the stroke, one for the held sound) would sound that
// microphone twice a fraction of a millisecond apart during the fade, a comb
// filter that notched the attacks by 3 to 5 dB. The lag of each sample was
// chosen by measurement among those within a few milliseconds of the
// stroke's: the hammer still rises from 20 to 10 dB under its peak within
// 1 ms (the F#5 sample takes 2 ms on either microphone alone), the sum of
// the two microphones over the held sound loses at most 0.5 dB, the held
// sound is within 0.04 of the brightness it has where the microphones agree
// best, and, among those, the partials of the first 12 ms lose the least
// against the pair lined up on the stroke or on the held sound. The stroke
// reaches the right microphone 0.8 ms before the left to 0.2 ms after it;
// the held sound's best agreement lies up to 4 ms away, a period or two of
// the fundamental, where the two strokes would blur.
struct TSampleFile {
    int key;
    const char* name;
    double lagMs;
};
constexpr std::array<TSampleFile, 9> Samples = {{{60, "C4", -0.38},
                                                 {63, "Ds4", 0.06},
                                                 {66, "Fs4", 0.10},
                                                 {69, "A4", -0.40},
                                                 {72, "C5", -0.68},
                                                 {75, "Ds5", -0.64},
                                                 {78, "Fs5", 0.34},
                                                 {81, "A5", -0.98},
                                                 {84, "C6", -0.82}}};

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

// The gain that brings the RMS of the sum of a note's channels over
// `seconds` from `from` to `target`.
double LevelGain(const TStereo& note, std::size_t from, double seconds, double target)
{
    const auto n = static_cast<std::size_t>(seconds * SampleRate);
    double power = 0.0;
    for (std::size_t i = from; i < from + n && i < note.size(); ++i) {
        const double mid = 0.5 * (note.left[i] + note.right[i]);
        power += mid * mid;
    }
    return target / std::sqrt(power / static_cast<double>(n));
}

void Scale(TStereo& note, double gain)
{
    for (std::size_t i = 0; i < note.size(); ++i) {
        note.left[i] *= gain;
        note.right[i] *= gain;
    }
}

struct TNote {
    TStereo sound;
    std::size_t strike = 0;  // sample where the hammer is heard
};

// What a note is heard from: both microphones as the recording has them; or,
// to look at its attacks, the left microphone alone, the right one alone as
// the recording reads it, or the right one alone read on the stroke's lag
// throughout.
enum class TListen {
    Recording,
    Left,
    Right,
    RightOnStroke
};

// One key: the sample read at `pitchRatio` times its speed, the two
// microphones lined up and folded towards the middle, placed at `pan`.
// Not yet levelled.
TNote PlayKey(const TStereo& sample, const TMicPair& mics, double pitchRatio, double pan,
              double fundamentalHz, double brightnessDb, TListen listen = TListen::Recording)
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
        double l = resampler.at(left, p);
        double r = resampler.at(right, p + mics.lag);
        if (listen == TListen::Left) {
            r = l;
        } else if (listen == TListen::RightOnStroke) {
            r = resampler.at(right, p + mics.attackLag);
        }
        if (listen == TListen::Right || listen == TListen::RightOnStroke) {
            l = r;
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
    return note;
}

// The scale as the recording holds it (`listen` Both), or with one
// microphone alone on both channels, each note levelled and placed as in
// the recording.
TStereo PerformScale(const std::string& samplesDir, TListen listen = TListen::Recording)
{
    std::vector<TStereo> samples;
    std::vector<TMicPair> mics;
    for (const TSampleFile& s : Samples) {
        samples.push_back(ReadSample(samplesDir + "/" + s.name + ".flac"));
        const std::size_t strike = FindStrike(samples.back(), 96);
        // The stroke's arrivals looked for up to 100 ms after the strike, on
        // the power over 0.5 ms; the gains matched over half a second.
        mics.push_back(AlignMicrophones(samples.back(), strike, SourceRate / 10, SourceRate / 2000,
                                        SourceRate / 2, s.lagMs * SourceRate / 1000.0));
    }

    TStereo take(InputSamples);
    for (std::size_t k = 0; k < Keys.size(); ++k) {
        const std::size_t s = NearestSample(Keys[k]);
        const double cents = 100.0 * (Keys[k] - Samples[s].key) - SampleCents[k];
        const double pan =
            -0.15 + 0.3 * static_cast<double>(k) / 14.0;  // low notes to the left, as at the keys
        const double ratio = DetExp2(cents / 1200.0);
        TNote note =
            PlayKey(samples[s], mics[s], ratio, pan, KeyFrequency(Keys[k]), BrightnessDb[k]);
        const double gain = LevelGain(note.sound, note.strike, 0.3, NoteLevel);
        if (listen != TListen::Recording) {
            note.sound = PlayKey(samples[s], mics[s], ratio, pan, KeyFrequency(Keys[k]),
                                 BrightnessDb[k], listen)
                             .sound;
        }
        Scale(note.sound, gain);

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

// The sum of the channels, halved, as a 32-bit float WAV file: what the
// scale sounds like through one loudspeaker, before the hiss and the encoder.
void WriteMid(const std::string& path, const TStereo& take)
{
    std::vector<float> mid(take.size());
    for (std::size_t i = 0; i < take.size(); ++i) {
        mid[i] = static_cast<float>(0.5 * (take.left[i] + take.right[i]));
    }
    SF_INFO info{};
    info.samplerate = SampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* out = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!out) {
        throw std::runtime_error("cannot write " + path + ": " + sf_strerror(nullptr));
    }
    const sf_count_t put = sf_writef_float(out, mid.data(), static_cast<sf_count_t>(mid.size()));
    sf_close(out);
    if (put != static_cast<sf_count_t>(mid.size())) {
        throw std::runtime_error(path + ": short write");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && argc <= 4 && std::string(argv[1]) == "--microphones") {
        // The scale from both microphones, the left alone and the right
        // alone, to compare their attacks: <prefix>-both.wav, -left.wav,
        // -right.wav.
        try {
            const std::string dir = argc == 4 ? argv[3] : TONVELL_PIANO_SAMPLES;
            const std::string prefix = argv[2];
            WriteMid(prefix + "-both.wav", PerformScale(dir, TListen::Recording));
            WriteMid(prefix + "-left.wav", PerformScale(dir, TListen::Left));
            WriteMid(prefix + "-right.wav", PerformScale(dir, TListen::Right));
            WriteMid(prefix + "-right-stroke.wav", PerformScale(dir, TListen::RightOnStroke));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "make_scale: %s\n", e.what());
            return 1;
        }
        return 0;
    }
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr,
                     "usage: %s <output.mp3> [<samples folder>]\n"
                     "       %s --microphones <prefix> [<samples folder>]\n",
                     argc > 0 ? argv[0] : "make_scale", argc > 0 ? argv[0] : "make_scale");
        return 2;
    }
    try {
        TStereo take = PerformScale(argc == 3 ? argv[2] : TONVELL_PIANO_SAMPLES);
        AddHiss(take);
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

// The recordings of the other voices (violin, flute, voice, sine) against
// the piano's: the same file layout, and in every note slot a note in tune,
// heard when the piano's is, as loud as the piano's, gone before the slot
// ends, and no click where the player starts or stops. The pitch is found by
// timing the fundamental's zero crossings and the loudness by a meter of
// this test's own (ITU-R BS.1770 with the EBU R128 gates), not by what
// make_voice measures with.

#include <gtest/gtest.h>
#include <mpg123.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kRate = 44100.0;
constexpr int kNotes = 15;
constexpr std::array<int, kNotes> kKeys = {60, 62, 64, 65, 67, 69, 71, 72,
                                           74, 76, 77, 79, 81, 83, 84};

double slotStart(int k)
{
    return (400 + 1200 * k) / 1000.0;
}

std::size_t at(double seconds)
{
    return static_cast<std::size_t>(std::llround(seconds * kRate));
}

double keyHz(int k)
{
    return 440.0 * std::pow(2.0, (kKeys[k] - 69) / 12.0);
}

struct Sound {
    long rate = 0;
    int channels = 0;
    std::vector<double> left, right, mid;
};

Sound decode(const std::string& path)
{
    Sound s;
    mpg123_init();
    int err = 0;
    mpg123_handle* h = mpg123_new(nullptr, &err);
    if (!h) {
        return s;
    }
    mpg123_format_none(h);
    mpg123_format(h, 44100, MPG123_STEREO, MPG123_ENC_FLOAT_32);
    if (mpg123_open(h, path.c_str()) == MPG123_OK) {
        int encoding = 0;
        mpg123_getformat(h, &s.rate, &s.channels, &encoding);
        std::vector<unsigned char> buf(1 << 16);
        for (;;) {
            std::size_t done = 0;
            const int rc = mpg123_read(h, buf.data(), buf.size(), &done);
            const auto* f = reinterpret_cast<const float*>(buf.data());
            for (std::size_t i = 0; i + 1 < done / sizeof(float); i += 2) {
                s.left.push_back(f[i]);
                s.right.push_back(f[i + 1]);
                s.mid.push_back(0.5 * (double{f[i]} + f[i + 1]));
            }
            if (rc != MPG123_OK && rc != MPG123_NEW_FORMAT) {
                break;
            }
        }
        mpg123_close(h);
    }
    mpg123_delete(h);
    return s;
}

// Level in dB of the RMS over `window` samples ending at each sample from
// `from` to `to` (the first window begins at `from`).
std::vector<double> levels(const std::vector<double>& x, std::size_t from, std::size_t to,
                           std::size_t window)
{
    std::vector<double> out;
    double acc = 0.0;
    for (std::size_t i = from; i < to && i < x.size(); ++i) {
        acc += x[i] * x[i];
        if (i >= from + window) {
            acc -= x[i - window] * x[i - window];
        }
        if (i + 1 >= from + window) {
            out.push_back(10.0 * std::log10(std::max(acc / window, 1e-20)));
        }
    }
    return out;
}

// Where slot k's note is heard: the middle of the first 2 ms whose level
// comes within 20 dB of the slot's loudest 2 ms (seconds). Also the peak.
struct Onset {
    double seconds = 0.0;
    double peakDb = 0.0;
};
Onset onset(const Sound& s, int k)
{
    const std::size_t from = at(slotStart(k)), to = at(slotStart(k) + 1.0);
    const auto env = levels(s.mid, from, to, 88);
    const double peak = *std::max_element(env.begin(), env.end());
    const auto first =
        std::find_if(env.begin(), env.end(), [&](double db) { return db >= peak - 20.0; });
    return {static_cast<double>(from + static_cast<std::size_t>(first - env.begin()) + 44) / kRate,
            peak};
}

// ---- Pitch: the fundamental's zero crossings -------------------------------

// Three passes of a second-order band-pass (Q = 8) at `hz` (the second
// partial, often the strongest of a voice, 65 dB down), then the times of
// the upward zero crossings, placed between samples by a straight line; the
// pitch is the median of the periods' frequencies (a sampled note's loop,
// where the waveform jumps, upsets only a period or two).
double medianPitchHz(const std::vector<double>& x, std::size_t from, std::size_t to, double hz)
{
    std::vector<double> y(x.begin() + static_cast<long>(from), x.begin() + static_cast<long>(to));
    const double w = 2.0 * std::numbers::pi * hz / kRate;
    const double alpha = std::sin(w) / (2.0 * 8.0);
    const double a0 = 1.0 + alpha;
    const double b0 = alpha / a0, b2 = -alpha / a0;
    const double a1 = -2.0 * std::cos(w) / a0, a2 = (1.0 - alpha) / a0;
    for (int pass = 0; pass < 3; ++pass) {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (double& v : y) {
            const double out = b0 * v + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = v;
            y2 = y1;
            y1 = out;
            v = out;
        }
    }
    // The filters settle over the first 60 ms.
    std::vector<double> crossings;
    for (std::size_t i = at(0.06); i < y.size(); ++i) {
        if (y[i - 1] < 0.0 && y[i] >= 0.0) {
            crossings.push_back(static_cast<double>(i - 1) + y[i - 1] / (y[i - 1] - y[i]));
        }
    }
    std::vector<double> found;
    for (std::size_t i = 1; i < crossings.size(); ++i) {
        found.push_back(kRate / (crossings[i] - crossings[i - 1]));
    }
    if (found.empty()) {
        return 0.0;
    }
    std::sort(found.begin(), found.end());
    return found[found.size() / 2];
}

// ---- Loudness: ITU-R BS.1770 ----------------------------------------------

struct Biquad {
    double b0, b1, b2, a1, a2;
    std::vector<double> run(const std::vector<double>& x) const
    {
        std::vector<double> y(x.size());
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            y[i] = b0 * x[i] + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x[i];
            y2 = y1;
            y1 = y[i];
        }
        return y;
    }
};

// The K-weighting at 44.1 kHz: the head's high shelf (+4 dB above about
// 1.7 kHz) and the revised low-frequency B-curve high-pass (38 Hz).
std::vector<double> kWeighted(const std::vector<double>& x)
{
    double k = std::tan(std::numbers::pi * 1681.974450955533 / kRate);
    const double vh = std::pow(10.0, 3.999843853973347 / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    double q = 0.7071752369554196;
    double a0 = 1.0 + k / q + k * k;
    const Biquad shelf{(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0,
                       (vh - vb * k / q + k * k) / a0, 2.0 * (k * k - 1.0) / a0,
                       (1.0 - k / q + k * k) / a0};
    k = std::tan(std::numbers::pi * 38.13547087602444 / kRate);
    q = 0.5003270373238773;
    a0 = 1.0 + k / q + k * k;
    const Biquad highPass{1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
    return highPass.run(shelf.run(x));
}

// Integrated loudness in LUFS of the second from the start of slot k:
// 400 ms blocks every 100 ms, gated at -70 LUFS and then 10 LU under the
// mean of the blocks left.
double slotLoudness(const Sound& s, int k)
{
    const std::size_t from = at(slotStart(k)), to = at(slotStart(k) + 1.0);
    const std::vector<double> l = kWeighted(
        {s.left.begin() + static_cast<long>(from), s.left.begin() + static_cast<long>(to)});
    const std::vector<double> r = kWeighted(
        {s.right.begin() + static_cast<long>(from), s.right.begin() + static_cast<long>(to)});
    const std::size_t block = at(0.4), hop = at(0.1);
    std::vector<double> z;
    for (std::size_t b = 0; b + block <= l.size(); b += hop) {
        double p = 0.0;
        for (std::size_t i = b; i < b + block; ++i) {
            p += l[i] * l[i] + r[i] * r[i];
        }
        z.push_back(p / static_cast<double>(block));
    }
    const auto lufs = [](double power) { return -0.691 + 10.0 * std::log10(power); };
    const auto meanOver = [&](double gate) {
        double sum = 0.0;
        int n = 0;
        for (double p : z) {
            if (lufs(p) > gate) {
                sum += p;
                ++n;
            }
        }
        return n ? sum / n : 1e-20;
    };
    return lufs(meanOver(lufs(meanOver(-70.0)) - 10.0));
}

// ---- The recordings ---------------------------------------------------------

std::vector<std::uint8_t> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const Sound& piano()
{
    static const Sound s = decode(TONVELL_ASSETS_DIR "/scale.mp3");
    return s;
}

class Voice : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        path_ = std::string(TONVELL_ASSETS_DIR "/") + GetParam() + ".mp3";
        sound_ = decode(path_);
        ASSERT_EQ(sound_.channels, 2) << path_;
        ASSERT_EQ(sound_.rate, 44100);
        ASSERT_EQ(piano().channels, 2);
    }
    std::string path_;
    Sound sound_;
};

// The bytes around the sound and the frames are those of the piano's file:
// the same tags, and as many MPEG-1 Layer III frames of the same kind (the
// player seeks by the same offsets in either).
TEST_P(Voice, HasThePianoRecordingsLayout)
{
    const auto bytes = readBytes(path_);
    const auto pianoBytes = readBytes(TONVELL_ASSETS_DIR "/scale.mp3");
    ASSERT_EQ(bytes.size(), pianoBytes.size());
    const std::size_t head =
        10 + ((std::size_t{pianoBytes[6]} << 21) | (std::size_t{pianoBytes[7]} << 14) |
              (std::size_t{pianoBytes[8]} << 7) | pianoBytes[9]);
    EXPECT_TRUE(
        std::equal(bytes.begin(), bytes.begin() + static_cast<long>(head), pianoBytes.begin()))
        << "ID3v2 tag";
    EXPECT_TRUE(std::equal(bytes.end() - 128, bytes.end(), pianoBytes.end() - 128)) << "ID3v1 tag";
    std::size_t pos = head, frames = 0;
    while (pos + 4 <= bytes.size() - 128) {
        ASSERT_EQ(bytes[pos], 0xFF) << "frame " << frames;
        ASSERT_EQ(bytes[pos + 1], pianoBytes[head + 1]) << "frame " << frames;
        ASSERT_EQ(bytes[pos + 2] & 0xFD, pianoBytes[head + 2] & 0xFD) << "frame " << frames;
        ASSERT_EQ(bytes[pos + 3] >> 6, 0) << "frame " << frames;
        pos += 144 * 192000 / 44100 + ((bytes[pos + 2] >> 1) & 1);
        ++frames;
    }
    EXPECT_EQ(pos, bytes.size() - 128);
    EXPECT_EQ(frames, 728u);
    EXPECT_EQ(sound_.mid.size(), piano().mid.size());
}

// Every slot, as the player plays it (one second from the slot's start):
// - the note's pitch, the median over its held part (100 to 450 ms after its
//   onset), within 1 cent of equal temperament at A4 = 440 Hz;
// - its onset within 20 ms of the piano's in the same slot;
// - it sounds about 0.65 s (from its onset until it falls for good 20 dB
//   under its peak: 0.55 to 0.75 s) and has fallen 50 dB under its peak
//   before the slot's second ends;
// - its loudness within 1 LU of the piano's slot;
// - the 5 ms on either side of the slot's start and of its end (where the
//   player starts and stops) 50 dB under the note's peak: no click.
// Slot 15 is silent.
TEST_P(Voice, EverySlotMatchesThePiano)
{
    std::printf("%s: slot, pitch (cents), onset against the piano (ms), attack to -3 dB (ms), "
                "sounding (s), -50 dB before the slot's end (ms), loudness against the piano "
                "(LU; the piano's in LUFS), boundaries (dB under the peak)\n",
                GetParam());
    for (int k = 0; k < kNotes; ++k) {
        SCOPED_TRACE("slot " + std::to_string(k));
        const Onset mine = onset(sound_, k), theirs = onset(piano(), k);
        const double hz =
            medianPitchHz(sound_.mid, at(mine.seconds + 0.1), at(mine.seconds + 0.45), keyHz(k));
        const double cents = 1200.0 * std::log2(hz / keyHz(k));

        const std::size_t from = at(mine.seconds) - 44, end = at(slotStart(k) + 1.0);
        const auto env = levels(sound_.mid, from, at(slotStart(k + 1)), 88);
        std::size_t loud = 0, audible = 0, attack = env.size();
        for (std::size_t i = 0; i < env.size(); ++i) {
            if (env[i] > mine.peakDb - 50.0) {
                loud = i;
            }
            if (env[i] > mine.peakDb - 20.0) {
                audible = i;
            }
            if (attack == env.size() && env[i] >= mine.peakDb - 3.0) {
                attack = i;
            }
        }
        // Window i covers samples from + i ... from + i + 87.
        const double silentAt = static_cast<double>(from + loud + 88) / kRate;
        const double sounding = static_cast<double>(audible + 88) / kRate - 0.001;
        const double attackMs = 1000.0 * static_cast<double>(attack) / kRate;
        const double pianoLoudness = slotLoudness(piano(), k);
        const double loudness = slotLoudness(sound_, k) - pianoLoudness;
        double boundary = -1000.0;
        for (double edge : {slotStart(k), slotStart(k) + 1.0}) {
            const auto around = levels(sound_.mid, at(edge - 0.005), at(edge + 0.005), 88);
            boundary = std::max(boundary, *std::max_element(around.begin(), around.end()));
        }
        std::printf("%s %2d: %+6.2f  %+6.1f  %5.1f  %.3f  %4.0f  %+5.2f (%.2f)  %6.1f\n",
                    GetParam(), k, cents, 1000.0 * (mine.seconds - theirs.seconds), attackMs,
                    sounding, 1000.0 * (slotStart(k) + 1.0 - silentAt), loudness, pianoLoudness,
                    mine.peakDb - boundary);
        EXPECT_LT(std::fabs(cents), 1.0) << hz << " Hz";
        EXPECT_LT(std::fabs(mine.seconds - theirs.seconds), 0.020);
        EXPECT_GT(sounding, 0.55);
        EXPECT_LT(sounding, 0.75);
        EXPECT_LT(silentAt, static_cast<double>(end) / kRate);
        EXPECT_LT(std::fabs(loudness), 1.0);
        EXPECT_LT(boundary, mine.peakDb - 50.0);
    }
    const auto last = levels(sound_.mid, at(slotStart(15)), sound_.mid.size(), 88);
    EXPECT_LT(*std::max_element(last.begin(), last.end()), -90.0) << "slot 15";
}

INSTANTIATE_TEST_SUITE_P(Voices, Voice, ::testing::Values("violin", "flute", "voice", "sine"));

}  // namespace

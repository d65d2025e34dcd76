// The built-in scale recording, checked the way the game and the player meet
// it: the bytes of the MP3 file, and the sound it decodes to.

#include <gtest/gtest.h>
#include <mpg123.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr long kRate = 44100;
constexpr int kFrameCount = 728;
constexpr std::size_t kSamplesPerFrame = 1152;
constexpr int kNotes = 15;

// Where each note's hammer strikes, in seconds of the decoded sound.
constexpr std::array<double, kNotes> kStrike = {0.73,  1.93,  3.12,  4.32,  5.51,
                                                6.71,  7.90,  9.10,  10.30, 11.50,
                                                12.69, 13.89, 15.08, 16.28, 17.47};
// C major from C4 to C6 as key numbers (A4 = 69).
constexpr std::array<int, kNotes> kKeys = {60, 62, 64, 65, 67, 69, 71, 72,
                                           74, 76, 77, 79, 81, 83, 84};

// The game seeks to these offsets to play note slot k.
double slotStartSeconds(int k)
{
    return (400 + 1200 * k) / 1000.0;
}

double expectedHz(int k)
{
    return 440.0 * std::pow(2.0, (kKeys[k] - 69) / 12.0);
}

double toDb(double v)
{
    return 20.0 * std::log10(std::max(v, 1e-12));
}

std::size_t sampleAt(double seconds)
{
    return static_cast<std::size_t>(std::llround(seconds * kRate));
}

std::vector<std::uint8_t> readFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>());
}

// UTF-8 to UTF-16 little endian bytes (the Basic Multilingual Plane is enough here).
std::vector<std::uint8_t> utf16le(const std::string& utf8)
{
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        unsigned cp = 0;
        int extra = 0;
        if (b < 0x80) {
            cp = b;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F;
            extra = 1;
        } else {
            cp = b & 0x0F;
            extra = 2;
        }
        for (int j = 1; j <= extra; ++j) {
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + j]) & 0x3F);
        }
        i += 1 + extra;
        out.push_back(static_cast<std::uint8_t>(cp & 0xFF));
        out.push_back(static_cast<std::uint8_t>(cp >> 8));
    }
    return out;
}

std::vector<std::uint8_t> id3v2Text(const std::string& utf8)
{
    std::vector<std::uint8_t> body{0x01, 0xFF, 0xFE};  // UTF-16, little-endian BOM
    const std::vector<std::uint8_t> text = utf16le(utf8);
    body.insert(body.end(), text.begin(), text.end());
    return body;
}

const std::string kTitle = "1옥도 ~ 3옥도";
// The same title in code page 949 (옥 = BF C1, 도 = B5 B5).
const std::vector<std::uint8_t> kTitleCp949 = {'1', 0xBF, 0xC1, 0xB5, 0xB5, ' ', '~',
                                               ' ', '3',  0xBF, 0xC1, 0xB5, 0xB5};

std::size_t id3v2Length(const std::vector<std::uint8_t>& file)
{
    if (file.size() < 10 || file[0] != 'I' || file[1] != 'D' || file[2] != '3') {
        return 0;
    }
    const std::size_t size = (std::size_t{file[6]} << 21) | (std::size_t{file[7]} << 14) |
                             (std::size_t{file[8]} << 7) | file[9];
    return 10 + size;
}

struct Decoded {
    long rate = 0;
    int channels = 0;
    std::vector<float> interleaved;
    std::vector<double> mid;  // (left + right) / 2
};

Decoded decode(const char* path)
{
    Decoded d;
    mpg123_init();
    int err = 0;
    mpg123_handle* h = mpg123_new(nullptr, &err);
    if (!h) {
        return d;
    }
    // Float output at whatever rate and channel count the file has.
    mpg123_format_none(h);
    const long* rates = nullptr;
    std::size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (std::size_t i = 0; i < rateCount; ++i) {
        mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    }
    if (mpg123_open(h, path) == MPG123_OK) {
        int encoding = 0;
        mpg123_getformat(h, &d.rate, &d.channels, &encoding);
        std::vector<unsigned char> buf(1 << 16);
        for (;;) {
            std::size_t done = 0;
            const int rc = mpg123_read(h, buf.data(), buf.size(), &done);
            const auto* f = reinterpret_cast<const float*>(buf.data());
            d.interleaved.insert(d.interleaved.end(), f, f + done / sizeof(float));
            if (rc != MPG123_OK && rc != MPG123_NEW_FORMAT) {
                break;
            }
        }
        mpg123_close(h);
    }
    mpg123_delete(h);
    if (d.channels == 2) {
        for (std::size_t i = 0; i + 1 < d.interleaved.size(); i += 2) {
            d.mid.push_back(0.5 * (double{d.interleaved[i]} + d.interleaved[i + 1]));
        }
    }
    return d;
}

// RMS level in dB of windows of `window` samples every `hop` samples over
// [begin, end).
std::vector<double> envelopeDb(const std::vector<double>& x, std::size_t begin, std::size_t end,
                               std::size_t window, std::size_t hop)
{
    std::vector<double> env;
    end = std::min(end, x.size());
    for (std::size_t s = begin; s + window <= end; s += hop) {
        double power = 0;
        for (std::size_t i = s; i < s + window; ++i) {
            power += x[i] * x[i];
        }
        env.push_back(toDb(std::sqrt(power / window)));
    }
    return env;
}

void fft(std::vector<std::complex<double>>& a)
{
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) {
            j ^= bit;
        }
        j ^= bit;
        if (i < j) {
            std::swap(a[i], a[j]);
        }
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double ang = -2.0 * std::numbers::pi / static_cast<double>(len);
        for (std::size_t i = 0; i < n; i += len) {
            for (std::size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> w = std::polar(1.0, ang * static_cast<double>(k));
                const std::complex<double> u = a[i + k];
                const std::complex<double> v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

// Magnitude spectrum of a Hann-windowed stretch, zero-padded to `size`.
std::vector<double> magnitudeSpectrum(const double* x, std::size_t n, std::size_t size)
{
    std::vector<std::complex<double>> a(size);
    for (std::size_t i = 0; i < n && i < size; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                              static_cast<double>(n - 1));
        a[i] = x[i] * w;
    }
    fft(a);
    std::vector<double> mag(size / 2);
    for (std::size_t i = 0; i < mag.size(); ++i) {
        mag[i] = std::abs(a[i]);
    }
    return mag;
}

// Frequency of the fundamental of a tone: the lowest spectral peak that
// stands within 20 dB of the strongest one between 50 Hz and 5 kHz, refined
// by fitting a parabola to the log magnitudes of a zero-padded, Hann-windowed
// spectrum.
double fundamentalHz(const double* x, std::size_t n)
{
    constexpr std::size_t kSize = 1 << 18;
    const std::vector<double> mag = magnitudeSpectrum(x, n, kSize);
    const auto lo = static_cast<std::size_t>(50.0 * kSize / kRate);
    const auto hi = static_cast<std::size_t>(5000.0 * kSize / kRate);
    const double strongest = *std::max_element(mag.begin() + lo, mag.begin() + hi);
    for (std::size_t i = lo; i < hi; ++i) {
        if (mag[i] >= 0.1 * strongest && mag[i] >= mag[i - 1] && mag[i] > mag[i + 1]) {
            const double l = std::log(mag[i - 1]), c = std::log(mag[i]), r = std::log(mag[i + 1]);
            const double offset = 0.5 * (l - r) / (l - 2.0 * c + r);
            return (static_cast<double>(i) + offset) * kRate / kSize;
        }
    }
    return 0.0;
}

struct Peak {
    double hz = 0.0;
    double magnitude = 0.0;
};

// The strongest peak of `mag` between lo and hi Hz, refined with a parabola
// through the log magnitudes.
Peak strongestPeak(const std::vector<double>& mag, std::size_t size, double lo, double hi)
{
    const double binHz = static_cast<double>(kRate) / static_cast<double>(size);
    const auto first = std::max<std::size_t>(1, static_cast<std::size_t>(lo / binHz));
    const auto last = std::min(mag.size() - 2, static_cast<std::size_t>(hi / binHz));
    std::size_t best = first;
    for (std::size_t i = first; i <= last; ++i) {
        if (mag[i] > mag[best]) {
            best = i;
        }
    }
    const double l = std::log(mag[best - 1]), c = std::log(mag[best]), r = std::log(mag[best + 1]);
    const double denom = l - 2.0 * c + r;
    const double offset = denom < 0.0 ? 0.5 * (l - r) / denom : 0.0;
    return {(static_cast<double>(best) + offset) * binHz, mag[best]};
}

// Pitch of a piano tone given its nominal fundamental: the frequency of its
// first partial as the lowest six partials place it. A struck string's
// partials lie at n f0 sqrt(1 + B n^2); each partial is found near where the
// ones below it predict it, and (f_n / n)^2 = f0^2 + f0^2 B n^2 is fitted to
// them by least squares, weighted by their strength, so that one beating or
// shifted partial moves the result little. Partials 40 dB under the
// strongest take no part.
double partialFitHz(const double* x, std::size_t n, double nominalHz)
{
    constexpr std::size_t kSize = 1 << 18;
    const std::vector<double> mag = magnitudeSpectrum(x, n, kSize);
    const Peak first = strongestPeak(mag, kSize, nominalHz * 0.96, nominalHz * 1.04);
    std::vector<Peak> partials{first};
    double f0 = first.hz, b = 0.0;
    double strongest = first.magnitude;
    for (int k = 2; k <= 6; ++k) {
        const double predicted = k * f0 * std::sqrt(1.0 + b * k * k);
        if (predicted > 0.45 * kRate) {
            break;
        }
        const Peak p = strongestPeak(mag, kSize, predicted - 0.1 * f0, predicted + 0.1 * f0);
        partials.push_back(p);
        strongest = std::max(strongest, p.magnitude);

        // Weighted fit of y = c0 + c1 k^2.
        double sw = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (std::size_t i = 0; i < partials.size(); ++i) {
            const double w =
                partials[i].magnitude >= 0.01 * strongest ? partials[i].magnitude : 0.0;
            const double kk = static_cast<double>((i + 1) * (i + 1));
            const double y = partials[i].hz * partials[i].hz / kk;
            sw += w;
            sx += w * kk;
            sy += w * y;
            sxx += w * kk * kk;
            sxy += w * kk * y;
        }
        const double det = sw * sxx - sx * sx;
        if (det > 0.0) {
            const double c1 = (sw * sxy - sx * sy) / det;
            const double c0 = (sy - c1 * sx) / sw;
            if (c0 > 0.0 && c1 >= 0.0) {
                f0 = std::sqrt(c0);
                b = c1 / c0;
            }
        }
    }
    return f0 * std::sqrt(1.0 + b);
}

// Spectral centroid (power-weighted, whole band) of a stretch.
double centroidHz(const double* x, std::size_t n)
{
    constexpr std::size_t kSize = 1 << 14;
    const std::vector<double> mag = magnitudeSpectrum(x, n, kSize);
    double moment = 0.0, power = 0.0;
    for (std::size_t i = 1; i < mag.size(); ++i) {
        const double p = mag[i] * mag[i];
        moment += p * static_cast<double>(i) * kRate / kSize;
        power += p;
    }
    return moment / power;
}

class Recording : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        file_ = new std::vector<std::uint8_t>(readFile(TONVELL_SCALE_MP3));
        sound_ = new Decoded(decode(TONVELL_SCALE_MP3));
    }
    static void TearDownTestSuite()
    {
        delete file_;
        delete sound_;
        file_ = nullptr;
        sound_ = nullptr;
    }

    void SetUp() override
    {
        ASSERT_FALSE(file_->empty()) << "cannot read " << TONVELL_SCALE_MP3;
        ASSERT_EQ(sound_->channels, 2);
    }

    // Peak of the 20 ms RMS level within note slot k.
    static double slotPeakDb(int k)
    {
        const auto env = envelopeDb(sound_->mid, sampleAt(slotStartSeconds(k)),
                                    sampleAt(slotStartSeconds(k + 1)), 882, 220);
        return *std::max_element(env.begin(), env.end());
    }

    static std::vector<std::uint8_t>* file_;
    static Decoded* sound_;
};

std::vector<std::uint8_t>* Recording::file_ = nullptr;
Decoded* Recording::sound_ = nullptr;

TEST_F(Recording, Id3v2TagHoldsTitleYearAndTrackInUtf16)
{
    const std::vector<std::uint8_t>& f = *file_;
    ASSERT_GE(f.size(), 10u);
    ASSERT_EQ(std::string(f.begin(), f.begin() + 3), "ID3");
    EXPECT_EQ(f[3], 3) << "major version";
    EXPECT_EQ(f[4], 0) << "revision";
    EXPECT_EQ(f[5], 0) << "flags";
    for (int i = 6; i < 10; ++i) {
        EXPECT_EQ(f[i] & 0x80, 0) << "size byte " << i << " is not 7-bit";
    }
    const std::size_t end = id3v2Length(f);
    ASSERT_LE(end, f.size());

    std::vector<std::string> order;
    std::map<std::string, std::vector<std::uint8_t>> frames;
    std::size_t pos = 10;
    while (pos + 10 <= end && f[pos] != 0) {  // a zero byte starts the padding
        const std::string id(f.begin() + pos, f.begin() + pos + 4);
        const std::size_t size = (std::size_t{f[pos + 4]} << 24) | (std::size_t{f[pos + 5]} << 16) |
                                 (std::size_t{f[pos + 6]} << 8) | f[pos + 7];
        EXPECT_EQ(f[pos + 8], 0) << id << " flags";
        EXPECT_EQ(f[pos + 9], 0) << id << " flags";
        ASSERT_LE(pos + 10 + size, end) << id << " runs past the tag";
        order.push_back(id);
        frames[id].assign(f.begin() + pos + 10, f.begin() + pos + 10 + size);
        pos += 10 + size;
    }
    EXPECT_EQ(order, (std::vector<std::string>{"TIT2", "TYER", "TRCK"}));
    EXPECT_EQ(frames["TIT2"], id3v2Text(kTitle));
    EXPECT_EQ(frames["TYER"], id3v2Text("2008"));
    EXPECT_EQ(frames["TRCK"], id3v2Text("1"));
}

TEST_F(Recording, Id3v1TagHoldsCp949TitleYearAndTrack)
{
    const std::vector<std::uint8_t>& f = *file_;
    ASSERT_GE(f.size(), 128u);
    const std::vector<std::uint8_t> tag(f.end() - 128, f.end());
    ASSERT_EQ(std::string(tag.begin(), tag.begin() + 3), "TAG");

    std::vector<std::uint8_t> title(30, 0);
    std::copy(kTitleCp949.begin(), kTitleCp949.end(), title.begin());
    EXPECT_EQ(std::vector<std::uint8_t>(tag.begin() + 3, tag.begin() + 33), title);
    EXPECT_EQ(std::string(tag.begin() + 93, tag.begin() + 97), "2008");
    EXPECT_EQ(tag[125], 0) << "ID3v1.1 marker";
    EXPECT_EQ(tag[126], 1) << "track";
}

// Every frame between the tags: MPEG-1 Layer III without CRC, 192 kbit/s,
// 44100 Hz, plain stereo; 728 of them and nothing else.
TEST_F(Recording, AudioIs728UniformFramesBetweenTheTags)
{
    const std::vector<std::uint8_t>& f = *file_;
    const std::size_t audioEnd = f.size() - 128;
    std::size_t pos = id3v2Length(f);
    int frames = 0;
    while (pos < audioEnd) {
        ASSERT_LE(pos + 4, audioEnd) << "frame " << frames;
        const std::uint8_t* h = &f[pos];
        SCOPED_TRACE("frame " + std::to_string(frames) + " at byte " + std::to_string(pos));
        ASSERT_EQ(h[0], 0xFF) << "sync";
        ASSERT_EQ(h[1] & 0xE0, 0xE0) << "sync";
        EXPECT_EQ((h[1] >> 3) & 3, 3) << "MPEG version 1";
        EXPECT_EQ((h[1] >> 1) & 3, 1) << "Layer III";
        EXPECT_EQ(h[1] & 1, 1) << "no CRC";
        EXPECT_EQ(h[2] >> 4, 11) << "192 kbit/s";
        EXPECT_EQ((h[2] >> 2) & 3, 0) << "44100 Hz";
        EXPECT_EQ(h[3] >> 6, 0) << "plain stereo";
        const int padding = (h[2] >> 1) & 1;
        pos += 144 * 192000 / 44100 + padding;
        ++frames;
        if (::testing::Test::HasFailure()) {
            break;
        }
    }
    EXPECT_EQ(pos, audioEnd) << "the last frame overlaps the ID3v1 tag";
    EXPECT_EQ(frames, kFrameCount);
}

TEST_F(Recording, DecodesTo19SecondsOfStereoAt44100)
{
    EXPECT_EQ(sound_->rate, kRate);
    EXPECT_EQ(sound_->mid.size(), kFrameCount * kSamplesPerFrame);
}

class NoteSlot : public Recording, public ::testing::WithParamInterface<int> {};

// The held part of each note, 50 to 450 ms after the strike: past the
// hammer's knock and before the damper.
TEST_P(NoteSlot, IsInTune)
{
    const int k = GetParam();
    const std::size_t from = sampleAt(kStrike[k] + 0.05);
    const std::size_t n = sampleAt(0.4);
    const double fitted = partialFitHz(&sound_->mid[from], n, expectedHz(k));
    const double peak = fundamentalHz(&sound_->mid[from], n);
    const double cents = 1200.0 * std::log2(fitted / expectedHz(k));
    const double peakCents = 1200.0 * std::log2(peak / expectedHz(k));
    std::printf("note %2d: %9.4f Hz, %+.3f cents (fundamental's peak %+.3f cents)\n", k, fitted,
                cents, peakCents);
    EXPECT_LT(std::fabs(cents), 0.5) << fitted << " Hz against " << expectedHz(k) << " Hz";
    EXPECT_LT(std::fabs(peakCents), 2.0) << peak << " Hz against " << expectedHz(k) << " Hz";
}

TEST_P(NoteSlot, StrikesOnTime)
{
    const int k = GetParam();
    // First 2 ms window in the slot that comes within 20 dB of the slot's
    // loudest 2 ms.
    constexpr std::size_t kWindow = 88, kHop = 11;
    const std::size_t begin = sampleAt(slotStartSeconds(k));
    const auto env =
        envelopeDb(sound_->mid, begin, sampleAt(slotStartSeconds(k + 1)), kWindow, kHop);
    const double peak = *std::max_element(env.begin(), env.end());
    const auto first =
        std::find_if(env.begin(), env.end(), [&](double db) { return db >= peak - 20.0; });
    const double strike = static_cast<double>(begin + (first - env.begin()) * kHop + kWindow / 2) /
                          static_cast<double>(kRate);
    std::printf("note %2d: strikes at %.4f s (%+.1f ms)\n", k, strike,
                1000.0 * (strike - kStrike[k]));
    EXPECT_NEAR(strike, kStrike[k], 0.005);
}

// The hammer is heard as struck: the level over 1 ms climbs from 20 dB under
// its peak (within the first 100 ms) to 10 dB under it within 1 ms. F5 and G5
// are played from the F#5 sample, whose microphones each take 2 ms; they may
// take 2.5. Two microphones mixed with the stroke a few milliseconds apart
// smear it over 3 ms and more.
TEST_P(NoteSlot, AttackRisesAsStruck)
{
    const int k = GetParam();
    const auto env =
        envelopeDb(sound_->mid, sampleAt(kStrike[k] - 0.03), sampleAt(kStrike[k] + 0.1), 44, 1);
    const double peak = *std::max_element(env.begin(), env.end());
    const auto from =
        std::find_if(env.begin(), env.end(), [&](double db) { return db >= peak - 20.0; });
    const auto to =
        std::find_if(env.begin(), env.end(), [&](double db) { return db >= peak - 10.0; });
    const double riseMs = 1000.0 * static_cast<double>(to - from) / kRate;
    std::printf("note %2d: attack rises from -20 to -10 dB in %.2f ms\n", k, riseMs);
    EXPECT_LE(riseMs, kKeys[k] == 77 || kKeys[k] == 79 ? 2.5 : 1.0);
}

// PlayNote plays one second from the slot's start: near-silence, the note,
// and its release. From 1000 ms on only hiss may remain, 40 dB under the
// note's peak, until the next slot begins.
TEST_P(NoteSlot, IsQuietBeforeTheStrikeAndDiesAwayWithinTheSecond)
{
    const int k = GetParam();
    const double peak = slotPeakDb(k);
    const auto before = envelopeDb(sound_->mid, sampleAt(slotStartSeconds(k)),
                                   sampleAt(kStrike[k] - 0.03), 882, 220);
    const auto after = envelopeDb(sound_->mid, sampleAt(slotStartSeconds(k) + 1.0),
                                  sampleAt(slotStartSeconds(k + 1)), 882, 220);
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(after.empty());
    const double loudestBefore = *std::max_element(before.begin(), before.end());
    const double loudestAfter = *std::max_element(after.begin(), after.end());

    // When the note falls for good 40 dB under its peak.
    const std::size_t hop = 220;
    const auto whole =
        envelopeDb(sound_->mid, sampleAt(kStrike[k]), sampleAt(slotStartSeconds(k + 1)), 882, hop);
    std::size_t last = 0;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (whole[i] > peak - 40.0) {
            last = i;
        }
    }
    const double diesAt = kStrike[k] + static_cast<double>(last * hop + 882) / kRate;
    std::printf(
        "note %2d: peak %.1f dB, before %.1f dB, after %.1f dB, -40 dB at %.3f s (%.0f ms early)\n",
        k, peak, loudestBefore - peak, loudestAfter - peak, diesAt,
        1000.0 * (slotStartSeconds(k) + 1.0 - diesAt));

    EXPECT_LT(loudestBefore, peak - 40.0);
    EXPECT_LT(loudestAfter, peak - 40.0);
    EXPECT_LT(diesAt, slotStartSeconds(k) + 1.0);
}

// Played through one loudspeaker the note keeps its loudness, and neither
// loudspeaker dominates: over the first half second, the sum of the channels
// is within 1 dB of the mean of their powers, and the channels are within
// 3 dB of each other.
TEST_P(NoteSlot, FoldsDownToMonoAndStaysBalanced)
{
    const int k = GetParam();
    const std::size_t from = sampleAt(kStrike[k]), to = sampleAt(kStrike[k] + 0.5);
    double left = 0, right = 0, mid = 0;
    for (std::size_t i = from; i < to; ++i) {
        const double l = sound_->interleaved[2 * i], r = sound_->interleaved[2 * i + 1];
        left += l * l;
        right += r * r;
        mid += sound_->mid[i] * sound_->mid[i];
    }
    const double monoDb = 10.0 * std::log10(mid / (0.5 * (left + right)));
    const double balanceDb = 10.0 * std::log10(left / right);
    std::printf("note %2d: mono %+.2f dB, left over right %+.2f dB\n", k, monoDb, balanceDb);
    EXPECT_GT(monoDb, -1.0);
    EXPECT_LT(std::fabs(balanceDb), 3.0);
}

INSTANTIATE_TEST_SUITE_P(Scale, NoteSlot, ::testing::Range(0, kNotes));

TEST_F(Recording, NotesAreEvenlyLoud)
{
    // Level of each note over its first 0.3 s.
    std::vector<double> level;
    for (int k = 0; k < kNotes; ++k) {
        const auto env =
            envelopeDb(sound_->mid, sampleAt(kStrike[k]), sampleAt(kStrike[k] + 0.3), 13230, 13230);
        level.push_back(env.at(0));
    }
    const auto [quietest, loudest] = std::minmax_element(level.begin(), level.end());
    std::printf("note levels from %.2f dB (note %td) to %.2f dB (note %td)\n", *quietest,
                quietest - level.begin(), *loudest, loudest - level.begin());
    EXPECT_LT(*loudest - *quietest, 1.5);
}

// Brightness: the spectral centroid 100 to 200 ms after the strike over the
// fundamental. A grand's notes from F4 up stay at 1.5 or under; a voice
// brighter than that sounds like a synthesiser.
TEST_F(Recording, NotesAreNoBrighterThanAGrand)
{
    for (int k = 0; k < kNotes; ++k) {
        const double ratio =
            centroidHz(&sound_->mid[sampleAt(kStrike[k] + 0.1)], sampleAt(0.1)) / expectedHz(k);
        std::printf("note %2d: brightness %.3f\n", k, ratio);
        if (kKeys[k] >= 65) {  // F4
            EXPECT_LE(ratio, 1.5) << "note " << k;
        }
    }
}

// Slot 15 sounds no note: a faint, steady hiss to the end of the recording.
TEST_F(Recording, LastSlotHoldsOnlyHiss)
{
    double quietestPeak = 0.0;
    for (int k = 0; k < kNotes; ++k) {
        quietestPeak = std::min(quietestPeak, slotPeakDb(k));
    }
    const std::size_t begin = sampleAt(slotStartSeconds(15));
    const std::vector<double>& x = sound_->mid;
    ASSERT_GT(x.size(), begin + sampleAt(0.5));
    const auto env = envelopeDb(x, begin, x.size(), 882, 220);
    const double loudest = *std::max_element(env.begin(), env.end());
    const double overall = envelopeDb(x, begin, x.size(), x.size() - begin, 1).at(0);
    EXPECT_LT(loudest, quietestPeak - 40.0);
    EXPECT_GT(overall, -90.0) << "no hiss at all";

    // No tone stands out of the hiss: averaged 2048-point spectra, each bin
    // between 100 Hz and 4 kHz within 10 dB of the median bin.
    constexpr std::size_t kSeg = 2048;
    std::vector<double> power(kSeg / 2, 0.0);
    for (std::size_t s = begin; s + kSeg <= x.size(); s += kSeg / 2) {
        std::vector<std::complex<double>> a(kSeg);
        for (std::size_t i = 0; i < kSeg; ++i) {
            a[i] = x[s + i] *
                   (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / kSeg));
        }
        fft(a);
        for (std::size_t i = 0; i < power.size(); ++i) {
            power[i] += std::norm(a[i]);
        }
    }
    const std::size_t lo = 100 * kSeg / kRate + 1, hi = 4000 * kSeg / kRate;
    std::vector<double> band(power.begin() + lo, power.begin() + hi);
    std::vector<double> sorted = band;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const double median = sorted[sorted.size() / 2];
    const auto strongest = std::max_element(band.begin(), band.end());
    const double hz = static_cast<double>(lo + (strongest - band.begin())) * kRate / kSeg;
    const double standsOut = 10.0 * std::log10(*strongest / median);
    std::printf("slot 15: hiss at %.1f dBFS, loudest 20 ms %.1f dB under the quietest note, "
                "strongest bin %.1f dB over the median\n",
                overall, quietestPeak - loudest, standsOut);
    EXPECT_LT(standsOut, 10.0) << "a tone near " << hz << " Hz";
}

}  // namespace

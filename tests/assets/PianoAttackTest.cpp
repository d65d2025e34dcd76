// The piano's attacks as make_scale renders them, microphone by microphone
// (make_scale --microphones, run by the test fixture before this program):
// the right microphone as the recording reads it against the same microphone
// read at one lag throughout. Reading it at two lags crossfaded (one for the
// stroke, one for the held sound) sounds it twice a fraction of a
// millisecond apart, a comb filter that notches the partials of the attack.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kRate = 44100.0;
constexpr int kNotes = 15;
constexpr std::array<double, kNotes> kStrike = {0.73,  1.93,  3.12,  4.32,  5.51,
                                                6.71,  7.90,  9.10,  10.30, 11.50,
                                                12.69, 13.89, 15.08, 16.28, 17.47};
constexpr std::array<int, kNotes> kKeys = {60, 62, 64, 65, 67, 69, 71, 72,
                                           74, 76, 77, 79, 81, 83, 84};

std::vector<double> readMono(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) {
        return {};
    }
    std::vector<double> x(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_double(f, x.data(), info.frames);
    sf_close(f);
    if (info.channels != 1 || info.samplerate != static_cast<int>(kRate)) {
        return {};
    }
    return x;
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

// Where note k is heard: the first 1 ms window after 30 ms before the strike
// whose level comes within 20 dB of the loudest within 100 ms of it.
std::size_t onset(const std::vector<double>& x, int k)
{
    const auto from = static_cast<std::size_t>((kStrike[k] - 0.03) * kRate);
    const auto to = static_cast<std::size_t>((kStrike[k] + 0.1) * kRate);
    constexpr std::size_t kWindow = 44;
    std::vector<double> power;
    for (std::size_t s = from; s + kWindow <= to; ++s) {
        double p = 0.0;
        for (std::size_t i = s; i < s + kWindow; ++i) {
            p += x[i] * x[i];
        }
        power.push_back(p);
    }
    const double loudest = *std::max_element(power.begin(), power.end());
    const auto first =
        std::find_if(power.begin(), power.end(), [&](double p) { return p >= 0.01 * loudest; });
    return from + static_cast<std::size_t>(first - power.begin());
}

// Power of the first ten partials of note k (each the band within half the
// fundamental of it) over the 12 ms from 1 ms before its onset.
std::array<double, 10> attackPartials(const std::vector<double>& x, int k)
{
    constexpr std::size_t kSize = 1 << 15;
    const auto n = static_cast<std::size_t>(0.012 * kRate);
    const std::size_t from = onset(x, k) - 44;
    std::vector<std::complex<double>> a(kSize);
    for (std::size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                              static_cast<double>(n - 1));
        a[i] = x[from + i] * w;
    }
    fft(a);
    const double f0 = 440.0 * std::pow(2.0, (kKeys[k] - 69) / 12.0);
    std::array<double, 10> band{};
    for (std::size_t i = 1; i < kSize / 2; ++i) {
        const double hz = static_cast<double>(i) * kRate / kSize;
        const auto h = static_cast<long>(std::floor(hz / f0 + 0.5));
        if (h >= 1 && h <= 10) {
            band[static_cast<std::size_t>(h - 1)] += std::norm(a[i]);
        }
    }
    return band;
}

class PianoAttack : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        asRecorded_ = new std::vector<double>(readMono(TONVELL_MICROPHONES "-right.wav"));
        onStroke_ = new std::vector<double>(readMono(TONVELL_MICROPHONES "-right-stroke.wav"));
    }
    static void TearDownTestSuite()
    {
        delete asRecorded_;
        delete onStroke_;
    }
    void SetUp() override
    {
        ASSERT_GT(asRecorded_->size(), static_cast<std::size_t>(18 * kRate))
            << "run make_scale --microphones " TONVELL_MICROPHONES " first";
        ASSERT_EQ(onStroke_->size(), asRecorded_->size());
    }

    static std::vector<double>* asRecorded_;
    static std::vector<double>* onStroke_;
};

std::vector<double>* PianoAttack::asRecorded_ = nullptr;
std::vector<double>* PianoAttack::onStroke_ = nullptr;

// No partial within 20 dB of the strongest loses more than 1 dB in the
// recording's reading of the microphone. A crossfade from the stroke's lag
// to the held sound's lost 2.8 to 5.5 dB on eleven of the fifteen notes
// (among them A5's fundamental and the second partials of B5 and C6).
TEST_F(PianoAttack, RightMicrophoneIsNotCombed)
{
    for (int k = 0; k < kNotes; ++k) {
        const auto got = attackPartials(*asRecorded_, k);
        const auto plain = attackPartials(*onStroke_, k);
        const double strongest = *std::max_element(plain.begin(), plain.end());
        double deepest = 0.0;
        std::size_t where = 0;
        for (std::size_t h = 0; h < plain.size(); ++h) {
            if (plain[h] < 0.01 * strongest) {
                continue;
            }
            const double db = 10.0 * std::log10(got[h] / plain[h]);
            if (db < deepest) {
                deepest = db;
                where = h + 1;
            }
        }
        std::printf("note %2d: deepest partial %+.2f dB (partial %zu)\n", k, deepest, where);
        EXPECT_GT(deepest, -1.0) << "note " << k << ", partial " << where;
    }
}

}  // namespace

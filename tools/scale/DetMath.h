// Elementary functions built only from +, -, *, / and exact scaling, so that
// the recording comes out bit for bit the same whichever C library, CPU
// features (FMA or not) or compiler the generator is built with. The
// library's own exp/sin may round the last bit differently from machine to
// machine, which would change the encoded file.
#pragma once

#include <cmath>
#include <cstdint>

namespace scale {

inline constexpr double Pi = 3.14159265358979323846;

// Nearest integer, ties away from zero; exact in IEEE arithmetic.
inline double RoundNearest(double x)
{
    return x < 0 ? -std::floor(-x + 0.5) : std::floor(x + 0.5);
}

// e^x for |x| up to a few hundred.
inline double DetExp(double x)
{
    constexpr double ln2Hi = 6.93147180369123816490e-01;  // exact in 32 bits
    constexpr double ln2Lo = 1.90821492927058770002e-10;
    constexpr double invLn2 = 1.44269504088896338700e+00;
    if (x < -700.0) {
        return 0.0;
    }
    const double n = RoundNearest(x * invLn2);
    const double r = (x - n * ln2Hi) - n * ln2Lo;  // |r| <= 0.35
    double term = 1.0;
    double sum = 1.0;
    for (int i = 1; i <= 16; ++i) {
        term = term * r / i;
        sum += term;
    }
    return std::ldexp(sum, static_cast<int>(n));
}

// 2^x
inline double DetExp2(double x)
{
    return DetExp(x * 0.69314718055994530942);
}

// sin and cos by reduction to [-pi, pi] and a long Taylor series.
inline double ReduceAngle(double x)
{
    constexpr double twoPiHi = 6.28318530717958623200e+00;
    constexpr double twoPiLo = 2.44929359829470635446e-16;
    const double k = RoundNearest(x / twoPiHi);
    return (x - k * twoPiHi) - k * twoPiLo;
}

inline double DetSin(double x)
{
    const double r = ReduceAngle(x);
    const double r2 = r * r;
    double term = r;
    double sum = r;
    for (int i = 1; i <= 14; ++i) {
        term = -term * r2 / ((2 * i) * (2 * i + 1));
        sum += term;
    }
    return sum;
}

inline double DetCos(double x)
{
    const double r = ReduceAngle(x);
    const double r2 = r * r;
    double term = 1.0;
    double sum = 1.0;
    for (int i = 1; i <= 14; ++i) {
        term = -term * r2 / ((2 * i - 1) * (2 * i));
        sum += term;
    }
    return sum;
}

// Fixed-seed noise source (SplitMix64). Integer arithmetic only.
class TNoise {
public:
    explicit TNoise(std::uint64_t seed) : state_(seed) {}

    std::uint64_t Next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // Uniform in [0, 1).
    double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }

    // Roughly normal, zero mean and unit variance (sum of four uniforms).
    double Gauss()
    {
        const double s = Uniform() + Uniform() + Uniform() + Uniform() - 2.0;
        return s * 1.7320508075688772;
    }

private:
    std::uint64_t state_;
};

}  // namespace scale

// trim_sample: keeps the first 1.2 s of a piano sample and stores it as
// 16-bit FLAC, the form in which make_scale reads its input.
//
//   trim_sample <input> <output.flac>   writes the trimmed sample
//   trim_sample <input> <output.pcm>    writes the same samples as raw
//                                       16-bit little-endian PCM, for hashing
//
// The input is anything libsndfile reads (the Ogg Vorbis files of the sample
// package, or a FLAC made earlier). The samples are rounded to 16 bits here,
// not by the library, so the PCM depends only on the decoder's output.

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int Rate = 48000;
constexpr sf_count_t Frames = Rate * 12 / 10;  // 1.2 s

bool endsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::vector<short> ReadTrimmed(const char* path)
{
    SF_INFO info{};
    SNDFILE* in = sf_open(path, SFM_READ, &info);
    if (!in) {
        throw std::runtime_error(std::string("cannot read ") + path + ": " + sf_strerror(nullptr));
    }
    if (info.samplerate != Rate || info.channels != 2 || info.frames < Frames) {
        sf_close(in);
        throw std::runtime_error(std::string(path) + ": expected at least 1.2 s of 48 kHz stereo");
    }
    std::vector<double> x(static_cast<std::size_t>(2 * Frames));
    const sf_count_t got = sf_readf_double(in, x.data(), Frames);
    sf_close(in);
    if (got != Frames) {
        throw std::runtime_error(std::string(path) + ": short read");
    }
    std::vector<short> pcm(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double v = std::floor(x[i] * 32768.0 + 0.5);
        pcm[i] = static_cast<short>(v > 32767.0 ? 32767.0 : (v < -32768.0 ? -32768.0 : v));
    }
    return pcm;
}

void WriteFlac(const char* path, const std::vector<short>& pcm)
{
    SF_INFO info{};
    info.samplerate = Rate;
    info.channels = 2;
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    SNDFILE* out = sf_open(path, SFM_WRITE, &info);
    if (!out) {
        throw std::runtime_error(std::string("cannot write ") + path + ": " + sf_strerror(nullptr));
    }
    const sf_count_t put = sf_writef_short(out, pcm.data(), Frames);
    sf_close(out);
    if (put != Frames) {
        throw std::runtime_error(std::string(path) + ": short write");
    }
}

void WriteRaw(const char* path, const std::vector<short>& pcm)
{
    std::FILE* f = std::fopen(path, "wb");
    if (!f) {
        throw std::runtime_error(std::string("cannot write ") + path);
    }
    bool ok = true;
    for (short s : pcm) {
        const auto u = static_cast<unsigned short>(s);
        const unsigned char b[2] = {static_cast<unsigned char>(u & 0xFF),
                                    static_cast<unsigned char>(u >> 8)};
        ok = ok && std::fwrite(b, 1, 2, f) == 2;
    }
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) {
        throw std::runtime_error(std::string("cannot write ") + path);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <input> <output.flac|output.pcm>\n",
                     argc > 0 ? argv[0] : "trim_sample");
        return 2;
    }
    try {
        const std::vector<short> pcm = ReadTrimmed(argv[1]);
        if (endsWith(argv[2], ".flac")) {
            WriteFlac(argv[2], pcm);
        } else {
            WriteRaw(argv[2], pcm);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "trim_sample: %s\n", e.what());
        return 1;
    }
    return 0;
}

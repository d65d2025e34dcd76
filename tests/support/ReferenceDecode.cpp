#include "ReferenceDecode.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

std::vector<int16_t> Samples(const std::string& bytes)
{
    std::vector<int16_t> pcm(bytes.size() / sizeof(int16_t));
    std::memcpy(pcm.data(), bytes.data(), pcm.size() * sizeof(int16_t));
    return pcm;
}

}  // namespace

#ifdef TONVELL_REFERENCE_RAW

#include <fstream>
#include <iterator>

// Under Wine there is no sox to start: sox decoded the built-in recording on
// the build machine when the tests were built (tests/support/CMakeLists.txt),
// and that decoding is read here.
std::vector<int16_t> ReferenceDecode(const std::string& mp3)
{
    if (mp3 != TONVELL_REFERENCE_MP3)
        throw std::runtime_error("only " + std::string(TONVELL_REFERENCE_MP3) +
                                 " was decoded with sox for this build, not " + mp3);
    std::ifstream in(TONVELL_REFERENCE_RAW, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.good() && !in.eof()) throw std::runtime_error("cannot read " TONVELL_REFERENCE_RAW);
    if (bytes.empty()) throw std::runtime_error(TONVELL_REFERENCE_RAW " is missing or empty");
    return Samples(bytes);
}

#else

namespace {

// `text` as one word for the shell.
std::string Quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

}  // namespace

std::vector<int16_t> ReferenceDecode(const std::string& mp3)
{
    // -D: no dither, so that the samples are the decoder's, rounded. sox's
    // own messages go to the test's error output.
    const std::string command =
        "sox -D -q -V1 " + Quoted(mp3) + " -t raw -e signed-integer -b 16 -L -";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot start sox");
    std::string bytes;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const size_t got = std::fread(buffer.data(), 1, buffer.size(), pipe);
        if (got == 0) break;
        bytes.append(buffer.data(), got);
    }
    if (pclose(pipe) != 0 || bytes.empty())
        throw std::runtime_error("sox could not decode " + mp3 +
                                 " (are sox and libsox-fmt-mp3 installed?)");
    return Samples(bytes);
}

#endif

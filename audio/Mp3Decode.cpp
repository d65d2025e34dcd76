#include "Mp3Decode.h"

#include "AudioDevice.h"

#include <mpg123.h>

#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

std::runtime_error DecodeError(const char* text)
{
    return std::runtime_error(text && *text ? text : "Unknown error code");
}

// The decoder's text for what went wrong last on `h`. A stream that simply
// ends before any sound (an empty file, or no MPEG data in it) leaves the
// reader's error; when not even that is set there is no text.
std::runtime_error DecodeError(mpg123_handle* h)
{
    if (mpg123_errcode(h) == MPG123_OK) return DecodeError(static_cast<const char*>(nullptr));
    return DecodeError(mpg123_strerror(h));
}

struct HandleDeleter {
    void operator()(mpg123_handle* h) const
    {
        mpg123_close(h);
        mpg123_delete(h);
    }
};

// Reads the opened stream to its end.
std::vector<int16_t> DecodeAll(mpg123_handle* h)
{
    std::vector<int16_t> pcm;
    const off_t length = mpg123_length(h);  // samples per channel, when known
    if (length > 0) pcm.reserve(static_cast<size_t>(length) * AudioChannels);
    std::vector<unsigned char> buf(64 * 1024);
    for (;;) {
        size_t done = 0;
        const int rc = mpg123_read(h, buf.data(), buf.size(), &done);
        const size_t at = pcm.size();
        pcm.resize(at + done / sizeof(int16_t));
        std::memcpy(pcm.data() + at, buf.data(), done / sizeof(int16_t) * sizeof(int16_t));
        if (rc == MPG123_DONE) break;
        if (rc == MPG123_NEW_FORMAT || rc == MPG123_OK) continue;
        throw DecodeError(h);
    }
    if (pcm.empty()) throw DecodeError(h);
    pcm.resize(pcm.size() / AudioChannels * AudioChannels);
    return pcm;
}

}  // namespace

std::function<std::vector<int16_t>()> StartMp3Decode(const std::string& path)
{
    // Only needed by old library versions; harmless on new ones.
    static const int initialised = mpg123_init();
    if (initialised != MPG123_OK) throw DecodeError(mpg123_plain_strerror(initialised));

    int err = MPG123_OK;
    std::unique_ptr<mpg123_handle, HandleDeleter> h(mpg123_new(nullptr, &err));
    if (!h) throw DecodeError(mpg123_plain_strerror(err));

    // Quiet: the program keeps no log, the errors come back as exceptions.
    if (mpg123_param(h.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0.0) != MPG123_OK ||
        mpg123_format_none(h.get()) != MPG123_OK ||
        mpg123_format(h.get(), AudioRate, MPG123_STEREO, MPG123_ENC_SIGNED_16) != MPG123_OK ||
        mpg123_open(h.get(), path.c_str()) != MPG123_OK)
        throw DecodeError(h.get());
    // Finds the first frame: a file without any fails here.
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_getformat(h.get(), &rate, &channels, &encoding) != MPG123_OK)
        throw DecodeError(h.get());

    return [h = std::shared_ptr<mpg123_handle>(h.release(), HandleDeleter())] {
        return DecodeAll(h.get());
    };
}

std::vector<int16_t> DecodeMp3File(const std::string& path)
{
    return StartMp3Decode(path)();
}

#include "Mp3Decode.h"

#include "AudioDevice.h"
#include "PlatformFiles.h"

#include <mpg123.h>

#include <algorithm>
#include <cstdio>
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

using Handle = std::unique_ptr<mpg123_handle, HandleDeleter>;

// MP3 bytes in memory, read by the decoder as it reads a file.
struct MemoryReader {
    const unsigned char* data;
    off_t size;
    off_t at = 0;
    std::shared_ptr<const void> keep;
};

mpg123_ssize_t ReadMemory(void* handle, void* out, size_t bytes)
{
    auto* m = static_cast<MemoryReader*>(handle);
    const size_t n = std::min(bytes, static_cast<size_t>(m->size - m->at));
    std::memcpy(out, m->data + m->at, n);
    m->at += static_cast<off_t>(n);
    return static_cast<mpg123_ssize_t>(n);
}

off_t SeekMemory(void* handle, off_t offset, int whence)
{
    auto* m = static_cast<MemoryReader*>(handle);
    const off_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->at : m->size;
    const off_t to = base + offset;
    if (to < 0 || to > m->size) return -1;
    m->at = to;
    return to;
}

void CleanupMemory(void* handle)
{
    delete static_cast<MemoryReader*>(handle);
}

// Opens the stream for decoding to the program's format and finds its
// first frame: a stream without any fails here. `open` opens it on the
// handle set up for it.
template <class Open>
Handle OpenHandle(Open open)
{
    // Only needed by old library versions; harmless on new ones.
    static const int initialised = mpg123_init();
    if (initialised != MPG123_OK) throw DecodeError(mpg123_plain_strerror(initialised));

    int err = MPG123_OK;
    Handle h(mpg123_new(nullptr, &err));
    if (!h) throw DecodeError(mpg123_plain_strerror(err));

    // Quiet: the program keeps no log, the errors come back as exceptions.
    // A seek decodes a few frames before its place first (what a frame
    // borrows from the ones before it, and the filters' memory), so that a
    // read anywhere gives the very samples of a decoding from the start.
    if (mpg123_param(h.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0.0) != MPG123_OK ||
        mpg123_param(h.get(), MPG123_PREFRAMES, 4, 0.0) != MPG123_OK ||
        mpg123_format_none(h.get()) != MPG123_OK ||
        mpg123_format(h.get(), AudioRate, MPG123_STEREO, MPG123_ENC_SIGNED_16) != MPG123_OK ||
        open(h.get()) != MPG123_OK)
        throw DecodeError(h.get());
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_getformat(h.get(), &rate, &channels, &encoding) != MPG123_OK)
        throw DecodeError(h.get());
    return h;
}

// Reads up to `bytes` bytes of samples; returns how many it got, stopping
// early only at the end of the stream or on an error.
size_t ReadBytes(mpg123_handle* h, unsigned char* out, size_t bytes, int* rc)
{
    size_t got = 0;
    *rc = MPG123_OK;
    while (got < bytes) {
        size_t done = 0;
        *rc = mpg123_read(h, out + got, bytes - got, &done);
        got += done;
        if (*rc == MPG123_NEW_FORMAT || (*rc == MPG123_OK && done > 0)) continue;
        if (*rc == MPG123_OK) *rc = MPG123_DONE;  // nothing more came
        break;
    }
    return got;
}

class TMp3Source : public IPcmSource {
public:
    TMp3Source(Handle h, int64_t total) : h_(std::move(h)), total_(total) {}

    int64_t TotalFrames() const override { return total_; }

    int64_t Read(int64_t frame, int16_t* out, int64_t frames) override
    {
        const int64_t n = std::clamp<int64_t>(total_ - frame, 0, frames);
        if (n == 0) return 0;
        if (frame != next_) {
            if (mpg123_seek(h_.get(), static_cast<off_t>(frame), SEEK_SET) != frame) {
                next_ = -1;
                return 0;
            }
            next_ = frame;
        }
        const size_t frameBytes = AudioChannels * sizeof(int16_t);
        int rc = MPG123_OK;
        const int64_t got =
            static_cast<int64_t>(ReadBytes(h_.get(), reinterpret_cast<unsigned char*>(out),
                                           static_cast<size_t>(n) * frameBytes, &rc) /
                                 frameBytes);
        // After a short read the decoder's place is unsure: the next read
        // seeks.
        next_ = got == n ? next_ + got : -1;
        return got;
    }

private:
    Handle h_;
    const int64_t total_;
    int64_t next_ = 0;  // the frame the decoder gives next; -1: unknown
};

// The whole file, read as the records are: only a regular file, and the
// opening never waits (a pipe of that name is refused). Read straight into
// one buffer of the file's size (and a byte more, to see the end in the same
// read): no copies, and no buffers grown and given back on the way.
std::shared_ptr<const std::vector<unsigned char>> ReadWhole(const std::string& path)
{
    TReadFile file(path.c_str());
    // The decoder's own text for a file it cannot open.
    if (file.state() != TReadFile::State::Open)
        throw DecodeError(mpg123_plain_strerror(MPG123_BAD_FILE));
    const long long size = file.Size();
    auto bytes = std::make_shared<std::vector<unsigned char>>(
        size >= 0 ? static_cast<size_t>(size) + 1 : size_t{1} << 16);
    size_t have = 0;
    for (;;) {
        // A file that grew since it was opened is read to its new end.
        if (have == bytes->size()) bytes->resize(2 * have);
        const long long got =
            file.Read(reinterpret_cast<char*>(bytes->data() + have), bytes->size() - have);
        if (got < 0) throw DecodeError(mpg123_plain_strerror(MPG123_BAD_FILE));
        if (got == 0) break;
        have += static_cast<size_t>(got);
    }
    bytes->resize(have);
    return bytes;
}

Handle OpenFile(const std::string& path)
{
    return OpenHandle([&](mpg123_handle* h) { return mpg123_open(h, path.c_str()); });
}

std::unique_ptr<IPcmSource> OpenSource(Handle h)
{
    // Walks the frames' headers (not their sound) for the exact length and
    // the index that makes seeks exact.
    if (mpg123_scan(h.get()) != MPG123_OK) throw DecodeError(h.get());
    const off_t length = mpg123_length(h.get());
    if (length <= 0) throw DecodeError(h.get());
    return std::make_unique<TMp3Source>(std::move(h), static_cast<int64_t>(length));
}

}  // namespace

std::vector<int16_t> DecodeMp3File(const std::string& path)
{
    return DecodeAll(OpenFile(path).get());
}

std::unique_ptr<IPcmSource> OpenMp3Source(const std::string& path)
{
    // Read whole and decoded from memory: the walk over the frames then
    // costs no system call (from the file it takes two a frame), and the
    // file is not held open.
    std::shared_ptr<const std::vector<unsigned char>> bytes = ReadWhole(path);
    return OpenMp3Source(bytes->data(), bytes->size(), bytes);
}

std::unique_ptr<IPcmSource> OpenMp3Source(const void* data, size_t size,
                                          std::shared_ptr<const void> keep)
{
    return OpenSource(OpenHandle([&](mpg123_handle* h) {
        auto reader = std::make_unique<MemoryReader>(MemoryReader{
            static_cast<const unsigned char*>(data), static_cast<off_t>(size), 0, std::move(keep)});
        int rc = mpg123_replace_reader_handle(h, ReadMemory, SeekMemory, CleanupMemory);
        if (rc != MPG123_OK) return rc;
        rc = mpg123_open_handle(h, reader.get());
        // The decoder cleans the reader up from now on (at its close).
        if (rc == MPG123_OK) reader.release();
        return rc;
    }));
}

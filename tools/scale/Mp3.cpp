/*
 * Turns a stereo take into MP3 frames and checks the result. ToPcm16 rounds and interleaves the
 * samples, Encode runs them through one LAME encoder, and CountFrames steps through the finished
 * bytes from header to header. The header that CountFrames accepts follows from the settings in
 * Encode, so a new bit rate, sample rate, channel mode or CRC setting has to be changed in both.
 * Failures are thrown as runtime_error.
 */
#include "Mp3.h"

#include <lame/lame.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace scale {

std::vector<short> ToPcm16(const TStereo& take)
{
    std::vector<short> pcm(2 * take.size());
    for (std::size_t i = 0; i < take.size(); ++i) {
        const double pair[2] = {take.left[i], take.right[i]};
        for (int c = 0; c < 2; ++c) {
            // 0.5 becomes 16383.5 and rounds to 16384. The range is tested before the cast,
            // because converting a double that does not fit a short is undefined.
            const double v = RoundNearest(pair[c] * 32767.0);
            if (v > 32767.0 || v < -32768.0) {
                throw std::runtime_error("the recording clips");
            }
            pcm[2 * i + c] = static_cast<short>(v);
        }
    }
    return pcm;
}

std::vector<std::uint8_t> Encode(const std::vector<short>& pcm)
{
    // The deleter closes the encoder on every way out, including the throws below.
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
    // Has to follow the setters, since it works out the encoder's state from them.
    if (lame_init_params(gf.get()) < 0) {
        throw std::runtime_error("LAME rejects the settings");
    }
    // The level of the decoded sound depends on this factor, so a LAME with a different default is
    // refused.
    if (lame_get_scale(gf.get()) != EncoderScale) {
        throw std::runtime_error("LAME scales the input by " +
                                 std::to_string(lame_get_scale(gf.get())));
    }

    const int samples = static_cast<int>(pcm.size() / 2);
    // LAME's worst case is 1.25 bytes per sample plus 7200; the second 7200 leaves room for the
    // flush. 837,504 samples reserve 1,061,280 bytes.
    std::vector<std::uint8_t> mp3(static_cast<std::size_t>(samples) * 5 / 4 + 7200 + 7200);
    const int n = lame_encode_buffer_interleaved(gf.get(), const_cast<short*>(pcm.data()), samples,
                                                 mp3.data(), static_cast<int>(mp3.size()));
    if (n < 0) {
        throw std::runtime_error("LAME failed to encode");
    }
    // The encoder still holds back samples at this point; the flush writes them behind the first n
    // bytes.
    const int m = lame_encode_flush(gf.get(), mp3.data() + n, static_cast<int>(mp3.size()) - n);
    if (m < 0) {
        throw std::runtime_error("LAME failed to flush");
    }
    mp3.resize(static_cast<std::size_t>(n + m));
    return mp3;
}

int CountFrames(const std::vector<std::uint8_t>& mp3)
{
    std::size_t pos = 0;
    int frames = 0;
    while (pos < mp3.size()) {
        // FF FB is MPEG-1 Layer III without CRC, the high nibble B stands for 192 kbit/s, and the
        // zero bits mean 44.1 kHz and plain stereo.
        if (pos + 4 > mp3.size() || mp3[pos] != 0xFF || mp3[pos + 1] != 0xFB ||
            (mp3[pos + 2] >> 4) != 0xB || ((mp3[pos + 2] >> 2) & 3) != 0 ||
            (mp3[pos + 3] >> 6) != 0) {
            throw std::runtime_error("unexpected frame header at byte " + std::to_string(pos));
        }
        const bool padded = (mp3[pos + 2] >> 1) & 1;
        // Integer division turns 626.94 into 626 bytes; a padded frame has 627.
        pos += 144 * 192000 / 44100 + (padded ? 1 : 0);
        ++frames;
    }
    // A last frame that is cut short carries pos beyond the end.
    if (pos != mp3.size()) {
        throw std::runtime_error("truncated last frame");
    }
    return frames;
}

}  // namespace scale

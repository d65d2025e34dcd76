/*
 * Builds the two ID3 tags of a track as byte vectors, leaving it to the caller to place them
 * around the audio. The ID3v2 tag is made of text frames, which are gathered first because the
 * header in front of them has to state their total size. The ID3v1 tag is a fixed block of 128
 * bytes filled in by position. The two share no state, and each throws when its data does not fit
 * the format.
 */
#include "Id3.h"

#include <stdexcept>

namespace scale {

namespace {

void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(v >> shift));
    }
}

// A text frame: encoding 1 (UTF-16 with byte order mark), little endian.
void PutTextFrame(std::vector<std::uint8_t>& out, const char* id, const std::u16string& text)
{
    // The mark FF FE announces little endian, which is why the loop below writes the low byte
    // first.
    std::vector<std::uint8_t> body{0x01, 0xFF, 0xFE};
    for (char16_t c : text) {
        body.push_back(static_cast<std::uint8_t>(c & 0xFF));
        body.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    out.insert(out.end(), id, id + 4);
    // The size counts the three leading bytes but not the frame's own ten-byte header: the track
    // number "7" gives 3 + 2 = 5. Unlike the tag size, it uses all 8 bits of its bytes.
    PutBigEndian(out, static_cast<std::uint32_t>(body.size()));
    out.push_back(0);  // flags
    out.push_back(0);
    out.insert(out.end(), body.begin(), body.end());
}

// Copies character by character without decoding, so it is right for ASCII alone; here it gets the
// year and the track number.
std::u16string widen(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

}  // namespace

std::vector<std::uint8_t> id3v2Tag(const TTrackInfo& info)
{
    std::vector<std::uint8_t> frames;
    PutTextFrame(frames, "TIT2", info.title);
    PutTextFrame(frames, "TYER", widen(info.year));
    PutTextFrame(frames, "TRCK", widen(std::to_string(info.track)));

    const std::uint32_t size = static_cast<std::uint32_t>(frames.size());
    // Four bytes of 7 bits hold 28 bits; a larger size would lose its top bits.
    if (size >= (1u << 28)) {
        throw std::length_error("ID3v2 tag too large");
    }
    std::vector<std::uint8_t> tag{'I', 'D', '3', 3, 0, 0};
    // The tag size is stored 7 bits per byte.
    for (int shift = 21; shift >= 0; shift -= 7) {
        // A size of 300 is 2 * 128 + 44 and is stored as 0, 0, 2, 44. The ten header bytes are not
        // counted.
        tag.push_back(static_cast<std::uint8_t>((size >> shift) & 0x7F));
    }
    tag.insert(tag.end(), frames.begin(), frames.end());
    return tag;
}

std::vector<std::uint8_t> id3v1Tag(const TTrackInfo& info)
{
    // These limits protect the fixed positions below: a title of 31 bytes would run into the
    // artist field at 33, and the track has a single byte in which 0 means none.
    if (info.titleLegacy.size() > 30 || info.year.size() != 4 || info.track < 1 ||
        info.track > 255) {
        throw std::invalid_argument("track information does not fit ID3v1");
    }
    std::vector<std::uint8_t> tag(128, 0);
    tag[0] = 'T';
    tag[1] = 'A';
    tag[2] = 'G';
    for (std::size_t i = 0; i < info.titleLegacy.size(); ++i) {
        tag[3 + i] = static_cast<std::uint8_t>(info.titleLegacy[i]);
    }
    // artist (33..62) and album (63..92) stay empty
    for (std::size_t i = 0; i < 4; ++i) {
        tag[93 + i] = static_cast<std::uint8_t>(info.year[i]);
    }
    // comment 97..124, then a zero byte and the track number (ID3v1.1)
    tag[125] = 0;
    tag[126] = static_cast<std::uint8_t>(info.track);
    tag[127] = 0xFF;  // no genre
    return tag;
}

}  // namespace scale

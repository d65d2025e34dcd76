// The two tags around the recording's audio: ID3v2.3 in front, ID3v1.1 at
// the end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace scale {

struct TTrackInfo {
    std::u16string title;     // ID3v2 title, written as UTF-16 with a BOM
    std::string titleLegacy;  // ID3v1 title, already in the legacy code page
    std::string year;         // four digits
    int track = 0;            // 1 ... 255
};

std::vector<std::uint8_t> id3v2Tag(const TTrackInfo& info);
std::vector<std::uint8_t> id3v1Tag(const TTrackInfo& info);

}  // namespace scale

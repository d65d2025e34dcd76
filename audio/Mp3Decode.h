#pragma once
// Decodes an MP3 file into memory with libmpg123.
#include <cstdint>
#include <string>
#include <vector>

#include <functional>

// The whole file as interleaved stereo int16 at 44100 Hz (the decoder
// converts to that format; nothing is trimmed). Throws std::runtime_error
// with the decoder's own error text, or "Unknown error code".
std::vector<int16_t> DecodeMp3File(const std::string& path);

// Opens the file and finds its first frame now, throwing as DecodeMp3File
// does when it is no MP3 at all; returns the rest of the work, which decodes
// the whole file (and may run on another thread).
std::function<std::vector<int16_t>()> StartMp3Decode(const std::string& path);

#pragma once
// Decodes an MP3 file with libmpg123, to interleaved stereo int16 at 44100 Hz
// (the decoder converts to that format; nothing is trimmed).
#include "PcmSource.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The whole file. Throws std::runtime_error with the decoder's own error
// text, or "Unknown error code".
std::vector<int16_t> DecodeMp3File(const std::string& path);

// The file as a source that decodes only what is read, when it is read: a
// second of the recording costs about a millisecond, the whole of it is
// never held. Reads at any frame give the same samples as DecodeMp3File.
// Reads the file whole (it is not held open), finds its first frame and
// measures it now, throwing as DecodeMp3File does when it is no MP3 at all.
std::unique_ptr<IPcmSource> OpenMp3Source(const std::string& path);

// The same from MP3 bytes in memory, which must stay as they are while the
// source lives (`keep` is held as long as it does).
std::unique_ptr<IPcmSource> OpenMp3Source(const void* data, size_t size,
                                          std::shared_ptr<const void> keep = {});

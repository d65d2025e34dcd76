#pragma once
// The recording as a decoder other than the program's hears it: sox, which
// decodes MP3 with libmad (fixed-point synthesis), where the program uses
// libmpg123. The tests that judge what the player hears compare with it, so
// a fault of the program's decoding (a wrong level, a shifted or altered
// sample) cannot hide behind a reference made by the same decoder.
#include <cstdint>
#include <string>
#include <vector>

// The file decoded to interleaved int16 samples, rounded without dither, in
// the file's own rate and channels. Throws std::runtime_error when sox cannot
// decode it (sox or its MP3 format, libsox-fmt-mp3, missing).
std::vector<int16_t> ReferenceDecode(const std::string& mp3);

// How far the two decoders may differ in a sample. They round their synthesis
// differently: on the built-in recording they are at most 1 apart, on about
// 0.25 % of the samples. A note at half its level differs from the reference
// by hundreds, a note shifted by one frame by thousands.
inline constexpr int ReferenceTolerance = 2;

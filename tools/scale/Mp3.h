// The recording's sound as the game ships it: 16-bit stereo at 44.1 kHz,
// encoded by LAME as MPEG-1 Layer III at a constant 192 kbit/s, plain
// stereo, no CRC and no Info frame. The recordings' lengths are chosen so
// that LAME makes a whole number of frames of them.
#pragma once

#include "Sampler.h"

#include <cstdint>
#include <vector>

namespace scale {

// LAME turns 836,353 ... 837,504 input samples into 728 frames of 1,152
// samples (19.02 s); the longest input keeps the sound running to the end.
inline constexpr std::size_t InputSamples = 837504;
inline constexpr int FrameCount = 728;
// LAME's encoder delay (576) plus the decoder's (529): the sound comes out
// of a decoder this many samples later than it went in.
inline constexpr int CodecDelay = 1105;
// LAME scales its input by this before encoding (its default at these
// settings): the decoded sound is that much quieter than the samples.
inline constexpr float EncoderScale = 0.97f;

// Interleaved 16-bit samples; throws if a sample would clip.
std::vector<short> ToPcm16(const TStereo& take);

// The MPEG audio frames of the interleaved samples (no tags).
std::vector<std::uint8_t> Encode(const std::vector<short>& pcm);

// Walks the frames and insists on the one layout the game ships; the
// number of frames.
int CountFrames(const std::vector<std::uint8_t>& mp3);

}  // namespace scale

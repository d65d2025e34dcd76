// The program's decoder against an independent one (sox, with libmad): the
// whole recording, and the slots as the player's source reads them after a
// seek (the file written over meanwhile), within a sample's rounding of each
// other.
#include "AudioTestUtil.h"
#include "Mp3Decode.h"
#include "Notes.h"

#include <algorithm>
#include <fstream>

namespace {

TEST(Mp3Decode, AgreesWithAnIndependentDecoder)
{
    InitNoteStart();
    TempDir cwd;
    ExtractScale();
    const std::vector<int16_t>& reference = ReferenceScale();
    const int64_t total = static_cast<int64_t>(reference.size()) / AudioChannels;

    const std::vector<int16_t> whole = DecodeMp3File(ScaleFileName);
    ASSERT_EQ(whole.size(), reference.size());
    EXPECT_TRUE(NearFrames(whole, 0, reference, 0, total));

    const auto source = OpenMp3Source(ScaleFileName);
    ASSERT_EQ(source->TotalFrames(), total);
    // Read whole when opened: the file may be written over (another copy
    // of the game writes it at its start) without touching what plays here.
    std::ofstream(ScaleFileName, std::ios::binary | std::ios::trunc) << "not an MP3";
    std::vector<int16_t> out(44100 * AudioChannels);
    for (int32_t k : {8, 0, 14, 5, 15}) {
        const int64_t start = MsToFrame(NoteStart[k]);
        const int64_t want = std::min<int64_t>(44100, total - start);
        ASSERT_EQ(source->Read(start, out.data(), 44100), want) << "slot " << k;
        EXPECT_TRUE(NearFrames(out, 0, reference, start, want)) << "slot " << k;
    }
    ResetNotes();
}

}  // namespace

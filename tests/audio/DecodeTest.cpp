// The program's decoder against an independent one (sox, with libmad): the
// whole recording, and the slots as the player's source reads them after a
// seek (the file written over meanwhile), within a sample's rounding of each
// other.
#include "AudioTestUtil.h"
#include "Mp3Decode.h"
#include "Notes.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#ifndef _WIN32
#include <sys/stat.h>
#endif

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

// What cannot be read as a file fails at once with the decoder's text, and a
// pipe of that name is never waited on.
TEST(Mp3Decode, WhatIsNoFileFailsAtOnce)
{
    TempDir cwd;
    std::vector<std::string> names = {"missing.mp3", "folder.mp3"};
    std::filesystem::create_directory("folder.mp3");
#ifndef _WIN32
    ASSERT_EQ(mkfifo("pipe.mp3", 0644), 0);
    names.push_back("pipe.mp3");
#endif
    for (const std::string& name : names) {
        try {
            OpenMp3Source(name);
            ADD_FAILURE() << name << " opened";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("File access error"), std::string::npos)
                << name << ": " << e.what();
        }
    }
}

}  // namespace

// Counts the notes of a capture at the sink that came out whole: each note
// is a slot of the recording, 44,100 frames (or to the recording's end),
// sample for sample. A note with a gap in it (the output ran dry and the
// sink played silence meanwhile) or with anything else changed is broken.
// It also times the rhythm: the gaps between the starts of notes that follow
// each other (within 1.5 s), the first gap of each run of notes (the run
// begins after a quiet spell) apart from the others.
// Usage: breakcount CAPTURE.raw SCALE.mp3 [EXPECTED]
// CAPTURE.raw: signed 16-bit little-endian stereo at 44100 Hz.
// Prints: notes=.. whole=.. broken=.. [missing=..], then the gaps in ms:
// first=min/median/max (n) later=min/median/max (n)
#include "AudioDevice.h"
#include "Mp3Decode.h"
#include "Notes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

bool Silent(const std::vector<int16_t>& v, int64_t frame)
{
    return v[2 * frame] == 0 && v[2 * frame + 1] == 0;
}

// Frames [at, at+count) of a against [from, from+count) of b; the first
// frame that differs, or count.
int64_t Same(const std::vector<int16_t>& a, int64_t at, const std::vector<int16_t>& b, int64_t from,
             int64_t count)
{
    for (int64_t i = 0; i < count; ++i)
        if (a[2 * (at + i)] != b[2 * (from + i)] || a[2 * (at + i) + 1] != b[2 * (from + i) + 1])
            return i;
    return count;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: breakcount CAPTURE.raw SCALE.mp3 [EXPECTED]\n");
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), {});
    std::vector<int16_t> cap(bytes.size() / 4 * 2);
    std::copy_n(bytes.data(), cap.size() * 2, reinterpret_cast<char*>(cap.data()));
    const std::vector<int16_t> pcm = DecodeMp3File(argv[2]);
    const int64_t total = static_cast<int64_t>(pcm.size()) / 2;
    const int64_t n = static_cast<int64_t>(cap.size()) / 2;

    InitNoteStart();
    struct Slot {
        int64_t start, length, firstSound;
    };
    std::vector<Slot> slots;
    for (int k = 0; k < NoteSlots; ++k) {
        Slot s{int64_t(NoteStart[k]) * AudioRate / 1000, 0, 0};
        s.length = std::min<int64_t>(AudioRate, total - s.start);
        while (s.firstSound < s.length && Silent(pcm, s.start + s.firstSound)) ++s.firstSound;
        slots.push_back(s);
    }

    constexpr int64_t Probe = 256;  // frames that identify a note's start
    int notes = 0, whole = 0, broken = 0;
    std::vector<int64_t> starts;  // where each note's slot began in the capture
    int64_t cursor = 0;
    while (cursor < n) {
        int64_t sound = cursor;
        while (sound < n && Silent(cap, sound)) ++sound;
        if (sound >= n) break;
        const Slot* found = nullptr;
        int64_t at = 0;
        for (const Slot& s : slots) {
            at = sound - s.firstSound;
            const int64_t probe = std::min(Probe, s.length);
            if (at < cursor || at + probe > n) continue;
            if (Same(cap, at, pcm, s.start, probe) == probe) {
                found = &s;
                break;
            }
        }
        if (!found) {
            cursor = sound + 1;
            continue;
        }
        ++notes;
        starts.push_back(at);
        const int64_t length = std::min(found->length, n - at);
        const int64_t same = Same(cap, at, pcm, found->start, length);
        if (same == found->length) {
            ++whole;
            cursor = at + same;
        } else {
            ++broken;
            // What came instead: silence (the output ran dry) or sound, and
            // where the rest of the note turns up (frames later, or earlier
            // when the capture repeats itself).
            int64_t zeros = 0;
            while (at + same + zeros < n && Silent(cap, at + same + zeros)) ++zeros;
            long long shift = 0;
            bool resumed = false;
            const int64_t rest = found->start + same + 64;
            for (int64_t d = -20000; d <= 200000 && !resumed; ++d) {
                const int64_t c = at + same + 64 + d;
                if (c < 0 || c + 256 > n || rest + 256 > total) continue;
                if (Same(cap, c, pcm, rest, 256) == 256) {
                    resumed = true;
                    shift = d;
                }
            }
            std::printf("note %d (slot %d) broken %lld frames in: %lld silent frames, ", notes,
                        int(found - slots.data()), static_cast<long long>(same),
                        static_cast<long long>(zeros));
            if (resumed)
                std::printf("the rest %lld frames %s\n", shift < 0 ? -shift : shift,
                            shift < 0 ? "early (repeated)" : "late");
            else
                std::printf("the rest not found\n");
            cursor = at + same + 1;
        }
    }
    std::printf("notes=%d whole=%d broken=%d", notes, whole, broken);
    if (argc > 3) std::printf(" missing=%d", std::max(0, std::atoi(argv[3]) - notes));
    std::printf("\n");

    std::vector<double> first, later;
    bool inRun = false;
    for (size_t i = 1; i < starts.size(); ++i) {
        const double gap = double(starts[i] - starts[i - 1]) * 1000.0 / AudioRate;
        if (gap > 1500) {
            inRun = false;
            continue;
        }
        (inRun ? later : first).push_back(gap);
        inRun = true;
    }
    const auto show = [](const char* name, std::vector<double> v) {
        if (v.empty()) {
            std::printf("%s=- (0)", name);
            return;
        }
        std::sort(v.begin(), v.end());
        std::printf("%s=%.1f/%.1f/%.1f (%zu)", name, v.front(), v[v.size() / 2], v.back(),
                    v.size());
    };
    std::printf("gaps_ms ");
    show("first", first);
    std::printf(" ");
    show("later", later);
    std::printf("\n");
    return 0;
}

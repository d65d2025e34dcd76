// tonvell_heard SINK_RAW SCALE_MP3 SLOT...
//
// What the player heard: finds the notes in what a sound server's sink
// played (SINK_RAW, signed 16-bit little-endian stereo at 44100 Hz), names
// the slot of the recording each one is, and requires them to be the SLOTs
// given, in that order, each one whole second of its slot at the recording's
// level. The slots are known by the recording as an independent decoder
// (sox, with libmad) makes it of SCALE_MP3, not by the program's decoder.
// Nothing is assumed of the time between the notes.
#include "ReferenceDecode.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int64_t Rate = 44100;
constexpr int64_t SlotFrames = Rate;  // PlayNote sounds one second of a slot
constexpr int Slots = 15;             // slots 0 to 14 hold a note; 15 only hiss
// A note begins where the sum of the channels first reaches this (about
// -30 dBFS): the recording's hiss stays under 100, every note passes 5000.
constexpr int Onset = 1000;
// How far the onset in the sink may lie from where the slot's own onset puts
// it (the level of what was played may differ): 10 ms either way.
constexpr int64_t Search = Rate / 100;
// The stretch around the onset that names the slot.
constexpr int64_t Window = 2048;
constexpr int64_t Lead = 256;

struct TSound {
    std::vector<int16_t> pcm;  // interleaved stereo
    int64_t Frames() const { return static_cast<int64_t>(pcm.size()) / 2; }
    int Sum(int64_t frame) const
    {
        return pcm[static_cast<size_t>(2 * frame)] + pcm[static_cast<size_t>(2 * frame + 1)];
    }
    double At(int64_t frame, int channel) const
    {
        return pcm[static_cast<size_t>(2 * frame + channel)];
    }
};

int64_t SlotStart(int k)
{
    return (400 + 1200 * static_cast<int64_t>(k)) * Rate / 1000;
}

// The first frame in [from, to) whose channels' sum reaches Onset, or -1.
int64_t FindOnset(const TSound& s, int64_t from, int64_t to)
{
    for (int64_t i = std::max<int64_t>(from, 0); i < std::min(to, s.Frames()); ++i)
        if (std::abs(s.Sum(i)) >= Onset) return i;
    return -1;
}

// Normalised correlation of `count` frames of a from `at` and b from `from`.
double Correlation(const TSound& a, int64_t at, const TSound& b, int64_t from, int64_t count)
{
    if (at < 0 || from < 0 || at + count > a.Frames() || from + count > b.Frames()) return -1.0;
    double ab = 0, aa = 0, bb = 0;
    for (int64_t i = 0; i < count; ++i) {
        for (int c = 0; c < 2; ++c) {
            const double x = a.At(at + i, c), y = b.At(from + i, c);
            ab += x * y;
            aa += x * x;
            bb += y * y;
        }
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : -1.0;
}

struct THeard {
    int slot = -1;
    int64_t at = 0;          // sink frame where the slot's second begins
    int64_t frames = 0;      // how much of the second the sink holds
    double correlation = 0;  // around the onset
    double levelDb = 0;      // against the recording
    int worst = 0;           // largest difference of a sample
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: tonvell_heard SINK_RAW SCALE_MP3 SLOT...\n");
        return 2;
    }
    TSound sink, recording;
    {
        std::ifstream in(argv[1], std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        sink.pcm.resize(bytes.size() / 4 * 2);
        std::copy_n(bytes.data(), sink.pcm.size() * 2, reinterpret_cast<char*>(sink.pcm.data()));
    }
    try {
        recording.pcm = ReferenceDecode(argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::vector<int> expected;
    for (int i = 3; i < argc; ++i) expected.push_back(std::atoi(argv[i]));

    // Where each slot's note begins within its second.
    int64_t onsetInSlot[Slots];
    for (int k = 0; k < Slots; ++k) {
        const int64_t onset = FindOnset(recording, SlotStart(k), SlotStart(k) + SlotFrames);
        if (onset < 0) {
            std::fprintf(stderr, "slot %d of the recording holds no note\n", k);
            return 1;
        }
        onsetInSlot[k] = onset - SlotStart(k);
    }

    std::vector<THeard> heard;
    for (int64_t pos = 0;;) {
        const int64_t onset = FindOnset(sink, pos, sink.Frames());
        if (onset < 0) break;
        THeard best;
        best.correlation = -2.0;
        for (int k = 0; k < Slots; ++k) {
            for (int64_t d = -Search; d <= Search; ++d) {
                const int64_t at = onset + d - Lead;
                const double c =
                    Correlation(sink, at, recording, SlotStart(k) + onsetInSlot[k] - Lead, Window);
                if (c > best.correlation) {
                    best.correlation = c;
                    best.slot = k;
                    best.at = onset + d - onsetInSlot[k];
                }
            }
        }
        const int64_t from = SlotStart(best.slot);
        best.frames = std::min({SlotFrames, recording.Frames() - from, sink.Frames() - best.at});
        double sr = 0, rr = 0;
        for (int64_t i = 0; i < best.frames; ++i) {
            for (int c = 0; c < 2; ++c) {
                const double s = sink.At(best.at + i, c), r = recording.At(from + i, c);
                sr += s * r;
                rr += r * r;
                best.worst = std::max(best.worst, static_cast<int>(std::fabs(s - r)));
            }
        }
        best.levelDb = 20.0 * std::log10(std::max(sr / rr, 1e-9));
        heard.push_back(best);
        pos = best.at + best.frames;
    }

    bool ok = heard.size() == expected.size();
    for (size_t i = 0; i < heard.size(); ++i) {
        const THeard& h = heard[i];
        const bool whole = h.frames == std::min(SlotFrames, recording.Frames() - SlotStart(h.slot));
        const bool right = i < expected.size() && h.slot == expected[i];
        const bool level = std::fabs(h.levelDb) <= 0.05 && h.worst <= ReferenceTolerance;
        ok = ok && whole && right && level && h.correlation > 0.99;
        std::printf("note %zu: slot %d from %.3f s, level %+.2f dB, samples at most %d from the "
                    "recording's, %lld frames%s%s%s\n",
                    i + 1, h.slot, static_cast<double>(h.at) / Rate, h.levelDb, h.worst,
                    static_cast<long long>(h.frames), right ? "" : " (not the slot asked)",
                    level ? "" : " (not at the recording's level)",
                    whole ? "" : " (not the whole second)");
    }
    std::printf("heard %zu notes, %zu expected: %s\n", heard.size(), expected.size(),
                ok ? "ok" : "WRONG");
    return ok ? 0 : 1;
}

// render_notes: plays the notes make_voice builds its voices from on a
// General MIDI SoundFont bank with FluidSynth, dry (no reverb, no chorus),
// and stores each as 16-bit FLAC.
//
//   render_notes <bank.sf2> <output folder>         writes <voice>-<note>.flac
//   render_notes <bank.sf2> <output folder> --pcm   writes the same samples as
//                                                   raw 16-bit little-endian
//                                                   PCM (<voice>-<note>.pcm),
//                                                   for hashing
//
// Each note is held for 0.7 s and rendered for 0.8 s at 44.1 kHz, stereo as
// the bank places it. The samples are rounded to 16 bits here, not by the
// library.

#include "VoiceNotes.h"

#include <fluidsynth.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace voices;

// Plays one key on channel 0 and returns NoteFrames stereo frames, left and right interleaved. The
// synth's time moves only as samples are pulled from it, so the lengths given to
// fluid_synth_write_float set how long the key is held. All notes share one synth, which is why
// each call ends by silencing it.
std::vector<short> Render(fluid_synth_t* synth, int program, int key)
{
    if (fluid_synth_program_change(synth, 0, program) != FLUID_OK) {
        throw std::runtime_error("the bank has no program " + std::to_string(program));
    }
    // At 44100 Hz this is 30870 frames, which leaves 4410 of the 35280 for the release.
    const int held = NoteRate * 7 / 10;
    std::vector<float> left(NoteFrames), right(NoteFrames);
    fluid_synth_noteon(synth, 0, key, NoteVelocity);
    fluid_synth_write_float(synth, held, left.data(), 0, 1, right.data(), 0, 1);
    fluid_synth_noteoff(synth, 0, key);
    // Carries on at frame `held` of the same buffers, so the release follows the held part without
    // a gap.
    fluid_synth_write_float(synth, NoteFrames - held, left.data() + held, 0, 1, right.data() + held,
                            0, 1);
    fluid_synth_all_sounds_off(synth, 0);
    // Lets anything left die before the next note.
    std::vector<float> rest(NoteRate);
    // One second is pulled and thrown away; both channels can share a buffer because nothing reads
    // it.
    fluid_synth_write_float(synth, NoteRate, rest.data(), 0, 1, rest.data(), 0, 1);

    std::vector<short> pcm(2 * static_cast<std::size_t>(NoteFrames));
    for (int i = 0; i < NoteFrames; ++i) {
        const float pair[2] = {left[i], right[i]};
        for (int c = 0; c < 2; ++c) {
            // Scales and rounds to nearest, halves upwards: 0.25 gives 8192. A sample of 1.0 gives
            // 32768, one past the largest short, and throws, while -1.0 gives -32768 and fits. The
            // range test has to come before the cast, which is undefined for a value out of range.
            const double v = std::floor(static_cast<double>(pair[c]) * 32768.0 + 0.5);
            if (v > 32767.0 || v < -32768.0) {
                throw std::runtime_error("note " + std::to_string(key) + " clips");
            }
            pcm[2 * static_cast<std::size_t>(i) + c] = static_cast<short>(v);
        }
    }
    return pcm;
}

// `pcm` must hold NoteFrames interleaved stereo frames, as Render returns them: sf_writef_short
// counts frames, not single samples, and reads two shorts for each.
void WriteFlac(const std::string& path, const std::vector<short>& pcm)
{
    SF_INFO info{};
    info.samplerate = NoteRate;
    info.channels = 2;
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    SNDFILE* out = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!out) {
        throw std::runtime_error("cannot write " + path + ": " + sf_strerror(nullptr));
    }
    const sf_count_t put = sf_writef_short(out, pcm.data(), NoteFrames);
    // Closed before the count is checked, so the throw below does not leave the file open.
    sf_close(out);
    if (put != NoteFrames) {
        throw std::runtime_error(path + ": short write");
    }
}

void WriteRaw(const std::string& path, const std::vector<short>& pcm)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        throw std::runtime_error("cannot write " + path);
    }
    bool ok = true;
    for (short s : pcm) {
        const auto u = static_cast<unsigned short>(s);
        // The low byte goes first whatever the host's byte order: -2 becomes 0xFFFE and is written
        // as FE FF.
        const unsigned char b[2] = {static_cast<unsigned char>(u & 0xFF),
                                    static_cast<unsigned char>(u >> 8)};
        ok = ok && std::fwrite(b, 1, 2, f) == 2;
    }
    // fclose stands on the left so that it runs even after a failed write. It also flushes the
    // buffer, so a full disk may show only here.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) {
        throw std::runtime_error("cannot write " + path);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const bool raw = argc == 4 && std::string(argv[3]) == "--pcm";
    if (argc != 3 && !raw) {
        std::fprintf(stderr, "usage: %s <bank.sf2> <output folder> [--pcm]\n",
                     argc > 0 ? argv[0] : "render_notes");
        return 2;
    }
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
    // Declared before the synth and so destroyed after it: the synth uses these settings while it
    // lives.
    std::unique_ptr<fluid_settings_t, void (*)(fluid_settings_t*)> settings(new_fluid_settings(),
                                                                            delete_fluid_settings);
    fluid_settings_setnum(settings.get(), "synth.sample-rate", NoteRate);
    fluid_settings_setint(settings.get(), "synth.reverb.active", 0);
    fluid_settings_setint(settings.get(), "synth.chorus.active", 0);
    fluid_settings_setnum(settings.get(), "synth.gain", 0.5);
    std::unique_ptr<fluid_synth_t, void (*)(fluid_synth_t*)> synth(new_fluid_synth(settings.get()),
                                                                   delete_fluid_synth);
    try {
        if (!synth || fluid_synth_sfload(synth.get(), argv[1], 1) == FLUID_FAILED) {
            throw std::runtime_error(std::string("cannot load ") + argv[1]);
        }
        // The first note that fails ends the run with exit code 1; files already written stay.
        for (const TSampledVoice& voice : SampledVoices) {
            for (std::size_t k = 0; k < Keys.size(); ++k) {
                const std::vector<short> pcm = Render(synth.get(), voice.program, Keys[k]);
                const std::string base = std::string(argv[2]) + "/" + NoteFileName(voice, k);
                if (raw) {
                    WriteRaw(base + ".pcm", pcm);
                } else {
                    WriteFlac(base + ".flac", pcm);
                }
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "render_notes: %s\n", e.what());
        return 1;
    }
    return 0;
}

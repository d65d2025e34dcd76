#pragma once
// The playing core of the media device: the recordings of the voices, a
// position in one of them, and the gate that decides what the output callback hands out. It holds
// no lock of its own; the device that owns it serialises the calls (the sound thread's callback
// against the user interface's commands).
#include "AudioDevice.h"
#include "PcmSource.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class TPcmMixer {
public:
    // The recording of voice 0; the other voices come with AddVoice.
    explicit TPcmMixer(std::unique_ptr<IPcmSource> source);
    // pcm: interleaved stereo int16 at AudioRate.
    explicit TPcmMixer(std::vector<int16_t> pcm);

    // Gives voice `voice` (0 to MaxVoices - 1) its recording. A voice
    // without one plays silence for as long as it is asked to.
    void AddVoice(int32_t voice, std::shared_ptr<IPcmSource> source);
    static constexpr int32_t MaxVoices = 8;

    // The length of the recording of the voice that plays (or was last
    // placed), in frames.
    int64_t TotalFrames() const { return total_; }
    int64_t TotalFrames(int32_t voice) const;

    // Position at frame ms*AudioRate/1000 of `voice`'s recording (clamped to
    // it); stops.
    void Seek(int32_t voice, int32_t ms);
    // Plays from the position; frameLimit > 0 stops after that many frames.
    void Play(int64_t frameLimit);
    // Plays `frames` frames of `voice`'s recording from ms: right behind
    // the last frame of the limited plays still to be handed out, or at
    // once (cutting an unlimited play) when there are none. Such a play
    // lasts exactly its frames, silence past the recording's end included.
    void Cue(int32_t voice, int32_t ms, int64_t frames);
    // Stops, dropping whatever was cued.
    void Stop();

    bool Playing() const { return playing_; }
    // The voice that plays, or was last placed.
    int32_t Voice() const { return voice_; }
    int64_t PositionFrames() const { return pos_; }
    // The position to the nearest millisecond.
    int32_t PositionMs() const;
    // Frames handed out since the last Play or Cue that started at once.
    int64_t FramesSincePlay() const { return sincePlay_; }
    // Frames of limited plays not handed out yet, those cued behind
    // included; 0 when nothing or an unlimited play is on.
    int64_t FramesPending() const;
    // Frames the play on now still has before it ends or hands over to the
    // next cued play (to the recording's end for an unlimited one); 0 when
    // nothing plays.
    int64_t FramesToPlayEnd() const;
    // Whether the play on now is limited (a note) rather than the whole
    // recording.
    bool PlayLimited() const { return playing_ && left_ > 0; }

    // Fills `frames` frames of `out` (interleaved stereo) as the output
    // callback does: the recording while playing, silence after it. Returns
    // the number of frames taken from the recording. Frames the source
    // cannot give are silence, and the play goes on past them.
    int64_t Mix(int16_t* out, int64_t frames);

    static int64_t MsToFrames(int32_t ms);

private:
    struct Cued {
        int32_t voice;
        int64_t from;
        int64_t frames;
    };

    void Place(int32_t voice);
    void Start(int32_t voice, int64_t from, int64_t frames, bool pastEnd);

    std::shared_ptr<IPcmSource> sources_[MaxVoices];
    IPcmSource* source_ = nullptr;  // the voice's that plays
    int32_t voice_ = 0;
    int64_t total_ = 0;
    int64_t pos_ = 0;
    int64_t left_ = 0;  // frames still to play of a limited play; 0: unlimited
    int64_t sincePlay_ = 0;
    bool playing_ = false;
    bool pastEnd_ = false;  // a limited play that goes on past the recording's end
    std::deque<Cued> cued_;
};

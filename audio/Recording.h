#pragma once
// The decoded recording as an output takes it: ready, or still being decoded
// beside the start-up. Whoever needs the samples first waits for them; a
// recording that failed to decode is silence (after start-up the device's
// failures go unreported).
#include <cstdint>
#include <future>
#include <vector>

class TRecording {
public:
    TRecording(std::vector<int16_t> pcm);
    TRecording(std::future<std::vector<int16_t>> pending);

    // Whether samples are still to be handed over by Take.
    bool Waiting() const { return waiting_; }
    // The samples, once: waits for the decoding to finish when it has not.
    std::vector<int16_t> Take();

private:
    std::vector<int16_t> pcm_;
    std::future<std::vector<int16_t>> pending_;
    bool waiting_ = true;
};

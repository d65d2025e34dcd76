/*
 * Hands over samples from a buffer or a future, giving an empty vector when the decoding threw.
 */
#include "Recording.h"

TRecording::TRecording(std::vector<int16_t> pcm) : pcm_(std::move(pcm)) {}

TRecording::TRecording(std::future<std::vector<int16_t>> pending) : pending_(std::move(pending)) {}

std::vector<int16_t> TRecording::Take()
{
    waiting_ = false;
    // get() leaves the future invalid, so a second Take ends here.
    if (!pending_.valid()) return std::move(pcm_);
    try {
        return pending_.get();
    } catch (...) {
        return {};
    }
}

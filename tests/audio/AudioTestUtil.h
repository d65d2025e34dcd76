#pragma once
// Shared helpers of the note player tests.
#include "Mp3Decode.h"
#include "NotePlayer.h"
#include "ReferenceDecode.h"
#include "Scale.h"
#include "TempDir.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

inline QByteArray ReadFileBytes(const QString& name)
{
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

inline QByteArray ResourceBytes()
{
    return ReadFileBytes(QStringLiteral(":/SCALE"));
}

// The built-in recording as the player decodes it, decoded once.
inline const std::vector<int16_t>& DecodedScale()
{
    static const std::vector<int16_t> pcm = [] {
        TempDir cwd;
        ExtractScale();
        return DecodeMp3File(ScaleFileName);
    }();
    return pcm;
}

// The committed recording as an independent decoder hears it (sox, with
// libmad), decoded once: what the player is heard against.
inline const std::vector<int16_t>& ReferenceScale()
{
    static const std::vector<int16_t> pcm = ReferenceDecode(TONVELL_SCALE_MP3);
    return pcm;
}

inline int64_t MsToFrame(int32_t ms)
{
    return static_cast<int64_t>(ms) * AudioRate / 1000;
}

// A raw output file: interleaved stereo int16.
inline std::vector<int16_t> ReadRaw(const std::string& name)
{
    const QByteArray bytes = ReadFileBytes(QString::fromStdString(name));
    std::vector<int16_t> raw(static_cast<size_t>(bytes.size()) / sizeof(int16_t));
    std::memcpy(raw.data(), bytes.data(), raw.size() * sizeof(int16_t));
    return raw;
}

// Waits until `done` holds; false when it has not within a generous limit.
inline bool WaitFor(const std::function<bool()>& done)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Index of the first frame at or after `from` where any channel is not
// zero, or -1.
inline int64_t FirstSound(const std::vector<int16_t>& pcm, int64_t from = 0)
{
    for (int64_t i = from * AudioChannels; i < static_cast<int64_t>(pcm.size()); ++i)
        if (pcm[static_cast<size_t>(i)] != 0) return i / AudioChannels;
    return -1;
}

// Whether frames [at, at+count) of `got` equal frames [from, from+count) of
// `want`, both interleaved stereo.
inline ::testing::AssertionResult SameFrames(const std::vector<int16_t>& got, int64_t at,
                                             const std::vector<int16_t>& want, int64_t from,
                                             int64_t count)
{
    if ((at + count) * AudioChannels > static_cast<int64_t>(got.size()))
        return ::testing::AssertionFailure()
               << "output holds " << got.size() / AudioChannels << " frames, need " << at + count;
    if ((from + count) * AudioChannels > static_cast<int64_t>(want.size()))
        return ::testing::AssertionFailure() << "recording is shorter than asked";
    for (int64_t i = 0; i < count * AudioChannels; ++i) {
        const auto g = got[static_cast<size_t>(at * AudioChannels + i)];
        const auto w = want[static_cast<size_t>(from * AudioChannels + i)];
        if (g != w)
            return ::testing::AssertionFailure()
                   << "frame " << i / AudioChannels << " channel " << i % AudioChannels << ": got "
                   << g << ", want " << w;
    }
    return ::testing::AssertionSuccess();
}

// Whether frames [at, at+count) of `got` are within ReferenceTolerance of
// frames [from, from+count) of the independent decoding `want`. On failure
// it says where they part most and how loud `got` is against `want`.
inline ::testing::AssertionResult NearFrames(const std::vector<int16_t>& got, int64_t at,
                                             const std::vector<int16_t>& want, int64_t from,
                                             int64_t count)
{
    if ((at + count) * AudioChannels > static_cast<int64_t>(got.size()))
        return ::testing::AssertionFailure()
               << "output holds " << got.size() / AudioChannels << " frames, need " << at + count;
    if ((from + count) * AudioChannels > static_cast<int64_t>(want.size()))
        return ::testing::AssertionFailure() << "reference is shorter than asked";
    int worst = 0;
    int64_t worstAt = 0;
    double gotPower = 0, wantPower = 0;
    for (int64_t i = 0; i < count * AudioChannels; ++i) {
        const int g = got[static_cast<size_t>(at * AudioChannels + i)];
        const int w = want[static_cast<size_t>(from * AudioChannels + i)];
        gotPower += static_cast<double>(g) * g;
        wantPower += static_cast<double>(w) * w;
        if (std::abs(g - w) > worst) {
            worst = std::abs(g - w);
            worstAt = i;
        }
    }
    if (worst <= ReferenceTolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "frame " << worstAt / AudioChannels << " channel " << worstAt % AudioChannels
           << " is " << worst << " away from the independent decoding (at most "
           << ReferenceTolerance << "); the level is "
           << 10.0 * std::log10((gotPower + 1.0) / (wantPower + 1.0)) << " dB against it";
}

// Whether frames [at, end) of `got` are all silence.
inline ::testing::AssertionResult SilentFrom(const std::vector<int16_t>& got, int64_t at)
{
    const int64_t sound = FirstSound(got, at);
    if (sound >= 0) return ::testing::AssertionFailure() << "sound at frame " << sound;
    return ::testing::AssertionSuccess();
}

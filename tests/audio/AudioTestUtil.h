#pragma once
// Shared helpers of the note player tests.
#include "Mp3Decode.h"
#include "NotePlayer.h"
#include "Scale.h"
#include "TempDir.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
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

// Whether frames [at, end) of `got` are all silence.
inline ::testing::AssertionResult SilentFrom(const std::vector<int16_t>& got, int64_t at)
{
    const int64_t sound = FirstSound(got, at);
    if (sound >= 0) return ::testing::AssertionFailure() << "sound at frame " << sound;
    return ::testing::AssertionSuccess();
}

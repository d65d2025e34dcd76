#include "Scale.h"

#include "Errors.h"
#include "Mp3Decode.h"
#include "PlatformFiles.h"
#include "SdlAudioDevice.h"

#include <QByteArray>
#include <QResource>

#include <memory>
#include <string_view>
#include <utility>

namespace {

// A built-in recording's bytes. Stored as they are (audio/CMakeLists.txt),
// they lie in the program itself and are used in place; packed, they are
// unpacked into `unpacked`, which must outlive the view.
std::string_view RecordingBytes(const QResource& resource,
                                std::shared_ptr<const QByteArray>* unpacked)
{
    if (resource.compressionAlgorithm() == QResource::NoCompression)
        return {reinterpret_cast<const char*>(resource.data()),
                static_cast<size_t>(resource.size())};
    *unpacked = std::make_shared<const QByteArray>(resource.uncompressedData());
    return {(*unpacked)->constData(), static_cast<size_t>((*unpacked)->size())};
}

}  // namespace

void ExtractScale()
{
    const QResource resource(VoiceResource(PianoVoice));
    if (!resource.isValid()) throw EFCreateError(ScaleFileName);
    std::shared_ptr<const QByteArray> unpacked;
    const std::string_view data = RecordingBytes(resource, &unpacked);
    // Written beside and renamed over the old one: a copy of the game still
    // playing the old file keeps it, and a pipe or a link of that name is
    // replaced, never followed. A file the player made read-only stays so.
    if (ReplaceWhole(ScaleFileName, data) != ReplaceResult::Written)
        throw EFCreateError(ScaleFileName);
}

std::unique_ptr<TNotePlayer> OpenPlayer()
{
    // A file that is no MP3 fails here, at once. The sound is decoded as it
    // plays, a little at a time: nothing of it is decoded or held at
    // start-up.
    return std::make_unique<TNotePlayer>(
        std::make_unique<TSdlAudioDevice>(OpenMp3Source(ScaleFileName)), OpenVoice);
}

QString VoiceResource(int32_t voice)
{
    static const char* const names[VoiceCount] = {"SCALE", "VIOLIN", "FLUTE", "VOICE", "SINE"};
    if (voice < 0 || voice >= VoiceCount) return QString();
    return QStringLiteral(":/") + QLatin1String(names[voice]);
}

std::shared_ptr<IPcmSource> OpenVoice(int32_t voice)
{
    const QString name = VoiceResource(voice);
    if (name.isEmpty()) return nullptr;
    const QResource resource(name);
    if (!resource.isValid()) return nullptr;
    std::shared_ptr<const QByteArray> unpacked;
    const std::string_view bytes = RecordingBytes(resource, &unpacked);
    return OpenMp3Source(bytes.data(), bytes.size(), std::move(unpacked));
}

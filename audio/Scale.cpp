#include "Scale.h"

#include "Errors.h"
#include "Mp3Decode.h"
#include "PlatformFiles.h"
#include "SdlAudioDevice.h"

#include <QByteArray>
#include <QFile>

void ExtractScale()
{
    QFile resource(QStringLiteral(":/SCALE"));
    if (!resource.open(QIODevice::ReadOnly)) throw EFCreateError(ScaleFileName);
    const QByteArray data = resource.readAll();
    // Written beside and renamed over the old one: a copy of the game still
    // playing the old file keeps it, and a pipe or a link of that name is
    // replaced, never followed. A file the player made read-only stays so.
    if (ReplaceWhole(ScaleFileName,
                     std::string_view(data.constData(), static_cast<size_t>(data.size()))) !=
        ReplaceResult::Written)
        throw EFCreateError(ScaleFileName);
}

std::unique_ptr<TNotePlayer> OpenPlayer()
{
    // A file that is no MP3 fails here, at once. The sound is decoded as it
    // plays, a little at a time: nothing of it is decoded or held at
    // start-up.
    return std::make_unique<TNotePlayer>(
        std::make_unique<TSdlAudioDevice>(OpenMp3Source(ScaleFileName)));
}

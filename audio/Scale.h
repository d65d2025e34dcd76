#pragma once
// Where the sound comes from: the built-in recording written out to
// "scale.mp3", and the note player opened on it with the default output.
// The one place that picks the output.
#include "NotePlayer.h"

#include <QString>

#include <memory>

inline constexpr const char* ScaleFileName = "scale.mp3";

// Writes the built-in recording ("SCALE") byte for byte to "scale.mp3" in the
// current directory, replacing whatever has that name (the file is written
// beside it and renamed over it). A regular file there that the player may
// not write is left alone.
// Throws EFCreateError ("Cannot create file scale.mp3") on failure.
void ExtractScale();

// Where the program keeps the recording of voice `voice` (Voices.h) among
// its resources (":/SCALE" for the piano); empty for a voice that has none.
QString VoiceResource(int32_t voice);

// The built-in recording of voice `voice` (Voices.h) as a source that
// decodes as it is read, straight from the program's resources: no voice is
// written to a file. Null for a voice that has none.
std::shared_ptr<IPcmSource> OpenVoice(int32_t voice);

// Opens "scale.mp3" (the piano) and the default sound output; the other
// voices are opened when first played (OpenVoice).
// Throws std::runtime_error with the decoder's or the sound system's own
// error text, or "Unknown error code" when there is none.
std::unique_ptr<TNotePlayer> OpenPlayer();

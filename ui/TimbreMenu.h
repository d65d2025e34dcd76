#pragma once
// The 음색 submenu of the Edit menu: the voice the quiz sounds in.
#include "Voices.h"

#include <cstdint>
#include <functional>

class QAction;
class QMenu;

// Adds 음색 to `menu`: a radio item for each voice in the order of Voices.h
// (피아노 first, checked), a separator, then 섞어서. `items` gets them in that
// order; `chosen` is told a voice, or MixedVoices, when one is picked.
QMenu* AddTimbreMenu(QMenu* menu, QAction* (&items)[VoiceCount + 1],
                     std::function<void(int32_t choice)> chosen);

#pragma once

// What the race nodes share: the HUD they drive, the bank slot of their sounds, the text of a
// localised mission string.
#include "missions/graph/MissionNode.h"

#include <cstdint>

class HudItemSet;
struct TextRef;

/// The bank slot of the race sounds: the count's beep (0) and the start tone (1).
inline constexpr int kRaceSoundSlot = 6;
inline constexpr int kBeepSound = 0;
inline constexpr int kGoSound = 1;

/// The in-game HUD, or null without the overlays or before it is built.
HudItemSet* RaceHud();
/// Copies the text a localised mission string names into `out` (UTF-8, cut to fit); false, `out`
/// empty, when it does not resolve (no entry named, no table loaded, no such entry).
bool ResolveMissionText(const TextRef& text, char* out, uint32_t capacity);

#pragma once

// What the HUD nodes share: the HUD's item set, the mission clock, the item ids of the three mission
// bars and the clock in the current era, and a label text resolved from the string tables.
#include "missions/graph/MissionNode.h"

#include <cstdint>

class HudItemSet;
struct MissionTimer;
struct TextRef;

/// The ids of one mission bar: its background group, its label and the bar.
struct HudBarItems
{
    int32_t m_background = -1;
    int32_t m_label = -1;
    int32_t m_bar = -1;

    bool IsValid() const { return m_bar >= 0; }
};

namespace HudNodeIds
{
constexpr int32_t kBarCount = 3;
constexpr int32_t kFirstBarLabel = 91;
constexpr int32_t kFirstBar = 95;
constexpr int32_t kThenBarBackgrounds[kBarCount] = {12, 13, 14};
constexpr int32_t kNowBarBackgrounds[kBarCount] = {5, 20, 21};
constexpr int32_t kThenClockBackground = 19;
constexpr int32_t kNowClockBackground = 9;
constexpr int32_t kClockLabel = 64;
constexpr int32_t kDistance = 66;
/// A scalar property becomes a whole percentage by this factor.
constexpr float kPercentFactor = 100.0001f;
} // namespace HudNodeIds

/// The HUD of the overlay manager, or null.
HudItemSet* MissionHud();
/// The mission clock (service 180), or null.
MissionTimer* MissionClock();
/// The items of bar `index` (1-3) in the current era; invalid ids for any other index.
HudBarItems BarItemsOf(int32_t index);
/// The clock's background group in the current era.
int32_t ClockBackground();
/// A scalar bar value as the whole percentage the HUD keeps.
int32_t BarPercent(float value);
/// Writes the text into `out` (at most `size` bytes with its end): a plain text as it is, a table
/// entry through the string tables. False, `out` untouched, when the text does not resolve.
bool ResolveHudText(const TextRef& text, char* out, uint32_t size);
/// Sets the label item's text from `text` and shows the label when the text resolves.
void SetHudLabel(HudItemSet& hud, int32_t label, const TextRef& text);

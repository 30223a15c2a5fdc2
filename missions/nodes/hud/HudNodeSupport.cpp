/*
 * Gives the HUD nodes their services, item ids and label texts. Item ids follow from the bar index
 * and the level list's era: backgrounds differ between eras, labels and bars do not. A label text
 * passes through ResolveHudText into a fixed byte buffer and from there into the HUD item.
 */
#include "missions/nodes/hud/HudNodeSupport.h"

#include "core/registry/ServiceTable.h"
#include "core/registry/ServiceTypes.h"
#include "core/text/TextRef.h"
#include "missions/world/LocalisedText.h"
#include "ui/hud/HudItemSet.h"
#include "ui/hud/OverlayItem.h"
#include "ui/hud/OverlayManager.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelList.h"
#include "world/seams/PresentationSeams.h"

#include <cstring>

namespace
{
bool IsEraThen()
{
    const LevelList* const levels = GetService<LevelList>(EService_LevelList);
    // Without a level list the other era's backgrounds are used.
    return levels != nullptr && levels->GetEra() == LevelList::kEraThen;
}

/// The entry's characters, those beyond one byte shown as '?'.
void NarrowInto(const char16_t* text, char* out, uint32_t size)
{
    uint32_t length = 0;
    // One byte is kept for the end, so a size of 4 takes 3 characters. The size must be at least
    // 1, which ResolveHudText checks.
    for (; text[length] != u'\0' && length + 1 < size; ++length)
        out[length] = text[length] < 256 ? char(text[length]) : '?';
    out[length] = '\0';
}
} // namespace

HudItemSet* MissionHud()
{
    OverlayManager* const overlays = GetService<OverlayManager>(EService_OverlayManager);
    return overlays != nullptr ? overlays->GetHudItemSet() : nullptr;
}

MissionTimer* MissionClock()
{
    return GetService<MissionTimer>(EWorldService_MissionTimer);
}

HudBarItems BarItemsOf(int32_t index)
{
    HudBarItems items;
    if (index < 1 || index > HudNodeIds::kBarCount)
        return items;
    // Bar 2 is slot 1: label 92, bar 96 and background 13 or 20 by era.
    const int32_t slot = index - 1;
    items.m_background = IsEraThen() ? HudNodeIds::kThenBarBackgrounds[slot] : HudNodeIds::kNowBarBackgrounds[slot];
    items.m_label = HudNodeIds::kFirstBarLabel + slot;
    items.m_bar = HudNodeIds::kFirstBar + slot;
    return items;
}

int32_t ClockBackground()
{
    return IsEraThen() ? HudNodeIds::kThenClockBackground : HudNodeIds::kNowClockBackground;
}

int32_t BarPercent(float value)
{
    // The cast cuts off the fraction. A float 0.59 lies just under 0.59 and times a plain 100
    // would end as 58; the slightly larger factor brings it to 59.
    return int32_t(value * HudNodeIds::kPercentFactor);
}

bool ResolveHudText(const TextRef& text, char* out, uint32_t size)
{
    if (size == 0)
        return false;
    if (const char* plain = text.GetPlainString())
    {
        std::strncpy(out, plain, size - 1);
        // strncpy writes no end when the text fills the space, so it is set by hand.
        out[size - 1] = '\0';
        return true;
    }
    const char16_t* const entry = FindLocalisedString(text);
    if (entry == nullptr)
        return false;
    NarrowInto(entry, out, size);
    return true;
}

void SetHudLabel(HudItemSet& hud, int32_t label, const TextRef& text)
{
    char resolved[OverlayArgument::kTextBytes] = {};
    if (!ResolveHudText(text, resolved, sizeof resolved))
        return;
    hud.SetItemText(label, resolved);
    hud.ShowOverlayItem(label);
}

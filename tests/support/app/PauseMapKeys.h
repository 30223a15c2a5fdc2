#pragma once

// The way back to the level's start through the pause menu, on the keys of the default bindings:
// Escape pauses, M opens the map, N selects the next marker (free roam opens Delivery at the start,
// so its marker is the one there) and T teleports to the start point nearest it.
#include "core/app/GameFlowFlags.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "tests/support/app/PlaySessionScript.h"
#include "ui/hud/HudElementRecord.h"
#include "ui/hud/MissionStartLocations.h"
#include "ui/hud/OverlayManager.h"
#include "ui/hud/PauseMapOverlay.h"

#include <cstdint>
#include <iterator>

namespace PauseMapKeys
{
inline constexpr uint8_t kEscape = 1;
inline constexpr uint8_t kM = 50;
inline constexpr uint8_t kN = 49;
inline constexpr uint8_t kT = 20;
/// One tap each this many frames apart, each held this many frames.
inline constexpr int32_t kKeyGap = 8;
inline constexpr int32_t kPressFrames = 2;
/// The demo's start point among the places the pause map teleports to: the one nearest Delivery's
/// marker.
inline constexpr uint32_t kStartEntry = 4;

inline Vector4 StartPoint()
{
    return MissionStartLocations::PositionOf(*MissionStartLocations::Get(kStartEntry));
}

/// The pause menu's map page while it is open; null otherwise.
inline const PauseMapOverlay* OpenPauseMap()
{
    auto* const overlays = GetService<OverlayManager>(EService_OverlayManager);
    const auto* const page =
        overlays != nullptr ? dynamic_cast<const PauseMapOverlay*>(overlays->GetMapPage()) : nullptr;
    return page != nullptr && page->IsOpen() ? page : nullptr;
}

/// What one way back through the pause menu found on the way: play paused by Escape, the map open
/// by M, a mission's marker selected by N with the teleport offered.
struct Seen
{
    bool m_paused = false;
    bool m_mapOpened = false;
    bool m_markerSelected = false;
};

/// One tap of a key of the way, and what is looked at before it.
struct Tap
{
    enum ELook
    {
        ELook_Nothing,
        ELook_Paused,
        ELook_MapOpen,
        ELook_MarkerSelected,
    };
    uint8_t m_key;
    ELook m_lookBefore;
};
inline constexpr Tap kTaps[] = {
    {kEscape, Tap::ELook_Nothing},
    {kM, Tap::ELook_Paused},
    {kN, Tap::ELook_MapOpen},
    {kT, Tap::ELook_MarkerSelected},
};

inline void LookBeforeTap(Tap::ELook look, Seen& seen)
{
    const PauseMapOverlay* const map = OpenPauseMap();
    switch (look)
    {
    case Tap::ELook_Paused:
        seen.m_paused = GameFlowFlags::Get().m_worldFrozen && map == nullptr;
        break;
    case Tap::ELook_MapOpen:
        seen.m_mapOpened = map != nullptr;
        break;
    case Tap::ELook_MarkerSelected:
        seen.m_markerSelected =
            map != nullptr && map->GetSelection().m_kind == EHudElementKind_MissionIcon && map->IsTeleportAvailable();
        break;
    case Tap::ELook_Nothing:
        break;
    }
}

/// Frame `frame` (from 1) of the way: taps the keys in turn and looks at the menu before each; true
/// once the last is up again.
inline bool TeleportToStart(int32_t frame, Seen& seen)
{
    for (const Tap& tap : kTaps)
    {
        const int32_t down = 1 + kKeyGap * int32_t(&tap - kTaps);
        if (frame == down)
        {
            LookBeforeTap(tap.m_lookBefore, seen);
            QueueScriptedKey(tap.m_key, true);
        }
        else if (frame == down + kPressFrames)
            QueueScriptedKey(tap.m_key, false);
    }
    return frame >= kKeyGap * int32_t(std::size(kTaps));
}
} // namespace PauseMapKeys

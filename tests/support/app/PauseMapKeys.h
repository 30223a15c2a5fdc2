#pragma once

// The way back to the level's start through the pause menu, on the keys of the default bindings:
// Escape pauses, M opens the map, N selects the next marker (free roam opens Delivery at the start,
// so its marker is the one there) and T teleports to the start point nearest it.
#include "core/app/flow/GameFlowFlags.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "tests/support/app/PlaySessionScript.h"
#include "ui/hud/HudElementRecord.h"
#include "ui/hud/MissionStartLocations.h"
#include "ui/hud/OverlayManager.h"
#include "ui/hud/PauseMapOverlay.h"

#include <cmath>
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

/// The way to the start point nearest one mission's marker among several the map shows: Escape, M,
/// then N until the map selects the mission marker at `m_marker` (at most kMostNextTaps), then T.
struct MarkerWay
{
    static constexpr int32_t kMostNextTaps = 16;
    static constexpr float kMarkerReach = 2.0f;

    Vector4 m_marker{0.0f, 0.0f, 0.0f, 1.0f};
    Seen m_seen;
    int32_t m_nextTaps = 0;
    bool m_teleportTapped = false;
    bool m_gaveUp = false;
    uint8_t m_heldKey = 0;
};

/// Whether the open map selects the mission marker standing at `marker`.
inline bool IsMarkerSelected(const Vector4& marker)
{
    const PauseMapOverlay* const map = OpenPauseMap();
    if (map == nullptr || map->GetSelection().m_kind != EHudElementKind_MissionIcon)
        return false;
    const Vector4& at = map->GetSelection().m_position;
    return std::hypot(at.x - marker.x, at.z - marker.z) < MarkerWay::kMarkerReach;
}

/// Frame `frame` (from 1) of the way: one tap every kKeyGap frames, each looked at before; true once
/// T is up again, or once the marker never came.
inline bool TeleportToMarker(int32_t frame, MarkerWay& way)
{
    if (frame < 1)
        return false;
    const int32_t tap = (frame - 1) / kKeyGap;
    const int32_t into = (frame - 1) % kKeyGap;
    if (into == kPressFrames && way.m_heldKey != 0)
    {
        QueueScriptedKey(way.m_heldKey, false);
        way.m_heldKey = 0;
    }
    if (into == kKeyGap - 1)
        return way.m_teleportTapped || way.m_gaveUp;
    if (into != 0 || way.m_teleportTapped || way.m_gaveUp)
        return false;
    uint8_t key = kEscape;
    if (tap == 1)
    {
        LookBeforeTap(Tap::ELook_Paused, way.m_seen);
        key = kM;
    }
    else if (tap >= 2)
    {
        if (tap == 2)
            LookBeforeTap(Tap::ELook_MapOpen, way.m_seen);
        if (IsMarkerSelected(way.m_marker))
        {
            LookBeforeTap(Tap::ELook_MarkerSelected, way.m_seen);
            way.m_teleportTapped = true;
            key = kT;
        }
        else if (way.m_nextTaps < MarkerWay::kMostNextTaps && OpenPauseMap() != nullptr)
        {
            ++way.m_nextTaps;
            key = kN;
        }
        else
        {
            way.m_gaveUp = true;
            return false;
        }
    }
    QueueScriptedKey(key, true);
    way.m_heldKey = key;
    return false;
}
} // namespace PauseMapKeys

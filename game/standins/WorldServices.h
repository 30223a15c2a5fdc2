#pragma once

#include "core/registry/ServiceTypes.h"
#include "world/Spooling/SpoolKindOwner.h"

#include <cstdint>

class RenderView;

// The world services the level states make and call, at their least behaviour. Their full
// behaviour comes with the streaming focus, the character roster and the vehicle system.

/// The focus of streaming, which follows the player. Service 185.
class StreamingFocus
{
public:
    virtual ~StreamingFocus() = default;
    /// Attaches the main viewer with its four extents.
    virtual void AddViewer(float extent0, float extent1, float extent2, float extent3)
    {
        m_extents[0] = extent0;
        m_extents[1] = extent1;
        m_extents[2] = extent2;
        m_extents[3] = extent3;
        m_hasViewer = true;
    }
    bool HasViewer() const { return m_hasViewer; }
    /// The per-step move of the main viewer to what it follows.
    virtual void Update() {}
    /// Makes the main viewer follow the player object (null: nothing).
    virtual void FollowPlayer(const void* player) { m_followed = player; }
    const void* GetFollowed() const { return m_followed; }
    float GetExtent(int i) const { return m_extents[i]; }

private:
    float m_extents[4] = {};
    bool m_hasViewer = false;
    const void* m_followed = nullptr;
};

/// The character models of the level and the player's; the owner of the Character kind.
/// Service 115.
class CharacterModelRoster : public SpoolKindOwner
{
public:
    ~CharacterModelRoster() override = default;
    /// One world step of the roster.
    virtual void Update() {}
    /// Marks which models the character spool package holds.
    virtual void MarkPackageModels() {}
    virtual void SetEra(int era) { m_era = era; }
    virtual void SetPlayerCharacterType(int model) { m_playerModel = model; }
    int GetEra() const { return m_era; }
    int GetPlayerCharacterType() const { return m_playerModel; }

private:
    int m_era = 0;
    int m_playerModel = 0;
};

/// Every live vehicle of the world; the owner of the Vehicle kind. Service 198.
class VehicleSystem : public SpoolKindOwner
{
public:
    virtual void Reset() {}
    /// True when the model is kept for a vehicle that must not come from ambient traffic.
    virtual bool IsModelReserved(uint32_t /*modelId*/) const { return false; }
    /// Before physics: each vehicle applies its controls.
    virtual void Step() {}
    /// After physics: each vehicle reads its body back.
    virtual void RefreshAll() {}
    virtual void Draw(RenderView&) {}
};

TAMSOL_SERVICE_TYPE(EService_StreamingFocus, StreamingFocus);
TAMSOL_SERVICE_TYPE(EService_CharacterModelRoster, CharacterModelRoster);
TAMSOL_SERVICE_TYPE(EService_VehicleSystem, VehicleSystem);

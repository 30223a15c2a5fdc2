#pragma once

#include "core/registry/ServiceTypes.h"
#include "world/Spooling/SpoolKindOwner.h"
#include "world/StreamingFocus.h"

#include <cstdint>

class RenderView;

// The world services the level states make and call, at their least behaviour. Their full
// behaviour comes with the character roster and the vehicle system.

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

TAMSOL_SERVICE_TYPE(EService_CharacterModelRoster, CharacterModelRoster);
TAMSOL_SERVICE_TYPE(EService_VehicleSystem, VehicleSystem);

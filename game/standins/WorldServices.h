#pragma once

#include "core/registry/ServiceTypes.h"
#include "world/Spooling/SpoolKindOwner.h"
#include "world/StreamingFocus.h"

#include <cstdint>

class RenderView;

// The world services the level states make and call, at their least behaviour. Their full
// behaviour comes with the character roster.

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

TAMSOL_SERVICE_TYPE(EService_CharacterModelRoster, CharacterModelRoster);

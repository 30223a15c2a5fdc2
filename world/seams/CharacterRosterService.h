#pragma once

#include "core/registry/ServiceTypes.h"
#include "world/Spooling/SpoolKindOwner.h"
#include "world/StreamingFocus.h"

#include <cstdint>

class RenderView;

/// The character models of the level and the player's; the owner of the Character kind.
/// Service 115. The characters' roster is the one.
class CharacterRosterService : public SpoolKindOwner
{
public:
    ~CharacterRosterService() override = default;
    /// One world step of the roster.
    virtual void Update() = 0;
    /// Marks which types the character spool package holds.
    virtual void MarkPackagedTypes() = 0;
    virtual void SetEra(int era) = 0;
    virtual void SetPlayerCharacterType(int type) = 0;
    virtual int GetEra() const = 0;
    virtual int GetPlayerCharacterType() const = 0;
};

TAMSOL_SERVICE_TYPE(EService_CharacterModelRoster, CharacterRosterService);

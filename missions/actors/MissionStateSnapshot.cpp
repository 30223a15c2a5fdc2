/*
 * Keeps one static snapshot and leaves the copying to the player's CharacterActor, which fills it
 * on saving and reads it on restoring. The actor is looked up anew at each call, so no pointer to
 * it outlives a reload.
 */
#include "missions/actors/MissionStateSnapshot.h"

#include "control/player/PlayerSeams.h"
#include "missions/actors/CharacterActor.h"
#include "missions/actors/CharacterInstance.h"
#include "world/EntityInstance.h"
#include "world/GameWorld.h"

namespace
{
/// The profile option under which a retry leaves the player's weapons as they are.
constexpr int32_t kKeepWeaponsOption = 10;

MissionStateSnapshot& Snapshot()
{
    static MissionStateSnapshot s_snapshot;
    return s_snapshot;
}

/// The player's character actor, or null while the player has no character instance with one.
CharacterActor* PlayersCharacterActor()
{
    const GameWorld* const world = GameWorld::Get();
    EntityInstance* const instance = world != nullptr ? world->GetPlayerInstance() : nullptr;
    // The type is checked first because the static_cast below is valid only for a character
    // instance.
    if (instance == nullptr || instance->GetTypeId() != EEntityTypeId_Character)
        return nullptr;
    return static_cast<CharacterInstance*>(instance)->GetActor();
}
} // namespace

bool SaveMissionStateSnapshot()
{
    CharacterActor* const actor = PlayersCharacterActor();
    if (actor == nullptr)
        return false;
    actor->SaveState(Snapshot());
    return true;
}

bool RestoreMissionStateSnapshot()
{
    MissionStateSnapshot& snapshot = Snapshot();
    // With nothing saved this succeeds even when the player has no character.
    if (!snapshot.m_saved)
        return true;
    CharacterActor* const actor = PlayersCharacterActor();
    if (actor == nullptr)
        return false;
    return actor->RestoreState(snapshot, PlayerProfileAccess::Get().IsOptionSet(kKeepWeaponsOption));
}

void ClearMissionStateSnapshot()
{
    MissionStateSnapshot& snapshot = Snapshot();
    // Only flags are reset. The restored set-up and handling must stay, as a vehicle may still be
    // driving on them.
    snapshot.m_saved = false;
    snapshot.m_inVehicle = false;
    snapshot.m_missionVehicle = false;
}

const MissionStateSnapshot& GetMissionStateSnapshot()
{
    return Snapshot();
}

void SetMissionStateSnapshotStartMatrix(const Matrix44& matrix)
{
    Snapshot().m_startMatrix = matrix;
}

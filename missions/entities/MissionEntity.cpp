/*
 * Reads placement and shape values out of a property block, and looks up the player character and
 * the update lists for the entity classes. Nothing is cached: the lookups go back to the world or
 * the service table on every call, so callers have to test the result for null each time.
 */
#include "missions/entities/MissionEntity.h"

#include "core/app/seams/CharacterInterface.h"
#include "core/registry/ServiceTable.h"
#include "missions/files/PropertyReader.h"
#include "missions/system/EntityUpdateLists.h"
#include "world/GameWorld.h"
#include "world/seams/SimulationSeams.h"

Matrix44 ReadPlacement(const PropertyReader& block)
{
    Matrix44 matrix = Matrix44::Identity();
    block.BindMatrix("Matrix", matrix);
    return matrix;
}

ShapeRecord ReadShape(const PropertyReader& block)
{
    float values[4] = {};
    block.Bind("Primitive", EPropertyType_Block16, values, sizeof values);
    return ShapeRecord{values[0], values[1], values[2], values[3]};
}

CharacterInterface* FindPlayerCharacter()
{
    // Null at the first missing link: the world, player 0, then its character.
    GameWorld* const world = GameWorld::Get();
    PlayerObject* const player = world != nullptr ? world->GetPlayer(0) : nullptr;
    return player != nullptr ? player->GetCharacter() : nullptr;
}

bool IsPlayerHeldTargetZero()
{
    const CharacterInterface* const player = FindPlayerCharacter();
    return player == nullptr || player->IsDead();
}

EntityUpdateLists* FindEntityUpdateLists()
{
    return GetService<EntityUpdateLists>(EWorldService_EntityUpdateLists);
}

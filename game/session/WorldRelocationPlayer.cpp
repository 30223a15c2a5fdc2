#include "game/session/WorldRelocationPlayer.h"

#include "game/session/TeleportRequest.h"
#include "world/GameWorld.h"
#include "world/seams/SimulationSeams.h"

Vector4 WorldRelocationPlayer::GetPosition() const
{
    Vector4 position{0.0f, 0.0f, 0.0f, 1.0f};
    if (const GameWorld* world = GameWorld::Get())
        (void)world->GetPlayerPosition(position);
    return position;
}

void WorldRelocationPlayer::ReviveAt(float health, const Vector4& position, float heading)
{
    GameWorld* const world = GameWorld::Get();
    if (world == nullptr)
        return;
    if (CharacterInterface* character = world->GetPlayerCharacter())
        character->SetHealth(health);
    if (PlayerObject* player = world->GetPlayer(0))
        player->SetMatrix(GarageTeleportTarget(heading, position));
}

void WorldRelocationPlayer::PlaceInWorld(const Matrix44& placement)
{
    if (GameWorld* world = GameWorld::Get())
        world->PlacePlayer(placement);
}

bool WorldRelocationPlayer::PlaceByMatrix(const Matrix44& placement)
{
    GameWorld* const world = GameWorld::Get();
    PlayerObject* const player = world != nullptr ? world->GetPlayer(0) : nullptr;
    if (player != nullptr)
        player->SetMatrix(placement);
    return true;
}

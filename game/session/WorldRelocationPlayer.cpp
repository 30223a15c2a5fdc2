/*
 * Carries out the player's side of a respawn or teleport on the live game world. The methods keep
 * no pointers between calls: they fetch the world, then the player, character or vehicle body from
 * it, and skip the work or return a default when one is missing. Mission state is the exception
 * and goes through the snapshot.
 */
#include "game/session/WorldRelocationPlayer.h"

#include "core/maths/Quaternion.h"
#include "game/session/TeleportRequest.h"
#include "missions/actors/MissionStateSnapshot.h"
#include "physics/world/PhysicsBody.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/dynamics/VehicleDynamics.h"
#include "world/GameWorld.h"
#include "world/seams/SimulationSeams.h"

Vector4 WorldRelocationPlayer::GetPosition() const
{
    // Without a world the caller gets the origin, with w at 1.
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
    // Shares the matrix builder of the garage teleports, so both read a heading alike: 0 faces
    // along +z, π/2 along +x.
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

bool WorldRelocationPlayer::RestoreMissionState()
{
    return RestoreMissionStateSnapshot();
}

VehicleBody* WorldRelocationPlayer::GetCurrentVehicle() const
{
    const GameWorld* const world = GameWorld::Get();
    const CharacterInterface* const character = world != nullptr ? world->GetPlayerCharacter() : nullptr;
    return character != nullptr ? character->GetCurrentVehicle() : nullptr;
}

void WorldRelocationPlayer::SetVehicleAtRest(VehicleBody* vehicle, const Matrix44& orientation, const Vector4& ground,
                                             bool stopTurning)
{
    if (vehicle == nullptr)
        return;
    // The vehicle's own body is its dynamics' (a jointed vehicle's joint body stands in otherwise).
    const VehicleDynamics* const dynamics = vehicle->GetDynamics();
    PhysicsBody* const body = dynamics != nullptr && dynamics->GetPhysicsBody() != nullptr ? dynamics->GetPhysicsBody()
                                                                                           : vehicle->GetPhysicsBody();
    if (body == nullptr)
        return;
    const VehicleDefinition* const definition = vehicle->GetDefinition();
    // The body's position lies above the ground by the rest height: ground at 10.0 with a rest
    // height of 0.5 puts it at 10.5. Without a definition it is set at ground level.
    const float rest = definition != nullptr ? definition->GetRestHeight(false) : 0.0f;
    Matrix44 rotation = orientation;
    // Only the rotation is taken from the matrix; the position comes from the ground point, so the
    // translation is cleared before the conversion.
    rotation.m_rows[3] = Vector4{0.0f, 0.0f, 0.0f, 1.0f};
    body->SetPositionAndOrientation(Vector4{ground.x, ground.y + rest, ground.z, 1.0f},
                                    Quaternion::FromMatrix(rotation));
    const Vector4 still{0.0f, 0.0f, 0.0f, 0.0f};
    body->SetLinearVelocity(still);
    // The teleport state passes false here, so its repeated placements clear the linear velocity
    // but leave the angular velocity alone.
    if (stopTurning)
        body->SetAngularVelocity(still);
}

/*
 * Drives one demo car round a loop of four points, with a waypoint standing in for it while it is
 * out of the world. The first Update that finds the needed services registers an AI record and
 * target; later ones advance the point on arrival, then either try to make the car or check
 * whether it must go. A null m_car means the waypoint is in charge. Position, heading and velocity
 * are handed over at each change, while the record and target last until Release.
 */
#include "game/session/DemoAiDriver.h"

#include "ai/common/AiControlRecord.h"
#include "ai/common/AiTargetRef.h"
#include "ai/pursuit/manager/VehicleAiManagerService.h"
#include "characters/Character.h"
#include "characters/CharacterManager.h"
#include "characters/animation/CharacterModelRoster.h"
#include "characters/animation/CharacterTypeTable.h"
#include "core/app/CharacterInterface.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectPool.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "game/session/DemoVehicles.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/dynamics/VehicleDynamics.h"
#include "vehicles/system/VehicleSystem.h"
#include "world/WorldServiceIds.h"
#include "world/GameWorld.h"
#include "world/seams/SimulationSeams.h"
#include "world/static/GroundBsp.h"
#include "physics/world/PhysicsBody.h"

namespace
{
constexpr float kPoints[DemoAiDriver::kPointCount][2] = {
    {424.0f, 300.0f}, {300.0f, -424.0f}, {-424.0f, -300.0f}, {-300.0f, 424.0f}};
constexpr uint8_t kTargetFlags = EPursuitTargetFlag_Chase | EPursuitTargetFlag_CloseIn;

/// The driver: the era's second character type (56 Then, 88 Now).
int32_t DriverType()
{
    const CharacterModelRoster* const roster = CharacterModelRoster::Get();
    const bool now = roster != nullptr && roster->GetEra() == 1;
    return now ? CharacterTypeTable::kSecondNow : CharacterTypeTable::kSecondThen;
}
} // namespace

Vector4 DemoAiDriver::Point(uint32_t n)
{
    // The index wraps, so 5 gives point 1 at (300, -424); the height is that of the start
    // position.
    const float* const point = kPoints[n % kPointCount];
    return Vector4{point[0], DemoVehicles::StartPosition().y, point[1], 1.0f};
}

namespace
{
float PlanarDistanceSq(const Vector4& a, const Vector4& b)
{
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return dx * dx + dz * dz;
}

/// The height of the streamed ground below a point, or GroundBsp::kNoGround.
float GroundBelow(const Vector4& at)
{
    // The probe starts 50 above the point, so ground somewhat higher than the point can still be
    // found.
    GroundBsp* const ground = GroundBsp::GetMade();
    return ground != nullptr
               ? ground->GetHeightBelow(Vector4{at.x, at.y + DemoAiDriver::kGroundProbeHeight, at.z, 1.0f})
               : GroundBsp::kNoGround;
}

/// Where the player is, when there is one.
bool PlayerPosition(Vector4& out)
{
    GameWorld* const world = GameWorld::Get();
    const PositionedObject* const player = world != nullptr ? world->GetPlayer(0) : nullptr;
    if (player == nullptr)
        return false;
    out = player->GetPositionValue();
    return true;
}
} // namespace

void DemoAiDriver::Update()
{
    if (m_done)
        return;
    if (m_record == nullptr)
    {
        // False may mean only that a service or pool slot is lacking, and the next Update tries
        // again; m_done marks the failures that are final.
        if (!Spawn())
            return;
        Pursue();
        return;
    }
    if (m_record->m_arrived != 0)
    {
        // Cleared here so that one arrival moves the point on once; after point 3 comes 0.
        m_record->m_arrived = 0;
        m_point = (m_point + 1) % kPointCount;
        Pursue();
    }
    if (m_car == nullptr)
        MakeCarAtWaypoint();
    else
        TakeCarOut();
}

void DemoAiDriver::Pursue()
{
    m_target->SetPoint(Point(m_point));
    if (VehicleAiManagerService* const manager = GetVehicleAiManager())
        manager->SetPursuit(m_record, m_target, kChannel);
}

bool DemoAiDriver::Spawn()
{
    VehicleAiManagerService* const manager = GetVehicleAiManager();
    if (manager == nullptr || VehicleSystem::Get() == nullptr || CharacterManager::Get() == nullptr ||
        CharacterModelRoster::Get() == nullptr)
        return false;
    // Both pools are checked before anything is made, so a full pool only delays the start instead
    // of ending in the final failure below.
    if (ObjectPool::FreeCount(EWorldPool_AiControlRecord) <= 0 ||
        ObjectPool::FreeCount(EWorldPool_AiPursuitTargetRef) <= 0)
        return false;
    m_record = CreateObjectOfType<AiControlRecord>(EObjectType_AiControlRecord);
    m_target = CreateObjectOfType<AiPursuitTargetRef>(EObjectType_AiPursuitTargetRef);
    if (m_record == nullptr || m_target == nullptr)
    {
        Release();
        m_done = true;
        return false;
    }
    // The car starts away from the player: its waypoint stands on the north road.
    m_waypoint.SetVelocity(Vector4{0.0f, 0.0f, 0.0f, 0.0f});
    m_waypoint.SetPosition(Vector4{kStartX, DemoVehicles::StartPosition().y, kStartZ, 1.0f});
    m_waypoint.SetHeading(kHeading);
    m_record->BindProxy(&m_waypoint);
    m_record->m_speed = kSpeed;
    m_record->m_roadClassMask = kRoadClassMask;
    m_record->m_handlingMode = kHandlingMode;
    m_target->m_flags = kTargetFlags;
    if (!manager->RegisterVehicle(m_record, kChannel))
    {
        Release();
        m_done = true;
        return false;
    }
    return true;
}

void DemoAiDriver::MakeCarAtWaypoint()
{
    // Counting starts at 1: flag 0 is not asked for, every other one must be set.
    for (uint32_t flag = 1; flag < PoliceWaypoint::kFlagCount; ++flag)
        if (!m_waypoint.GetFlag(flag))
            return;
    const float heading = m_waypoint.GetHeading();
    Vector4 player;
    const Vector4 at = m_waypoint.GetPositionValue();
    // The squares are compared, which needs no root: a waypoint 150 from the player passes
    // (22500), one at 151 waits (22801).
    if (heading >= PursuitOrder::kNoHeading || !PlayerPosition(player) ||
        PlanarDistanceSq(at, player) > kMakeRange * kMakeRange)
        return;
    const float groundHeight = GroundBelow(at);
    VehicleSystem* const vehicles = VehicleSystem::Get();
    CharacterManager* const characters = CharacterManager::Get();
    if (groundHeight <= GroundBsp::kNoGround || vehicles == nullptr || characters == nullptr)
        return;
    uint32_t used = kModel;
    m_car = vehicles->SpawnVehicle(used, Vector4{at.x, groundHeight + kHeightAboveGround, at.z, 1.0f}, heading, true,
                                   true, false);
    // A car of another model is given up, and m_car being null again lets a later Update retry.
    if (m_car != nullptr && used != kModel)
        ReleaseCar();
    if (m_car == nullptr)
        return;
    CharacterSeatSpawn seat;
    seat.m_vehicle = m_car;
    seat.m_characterType = DriverType();
    seat.m_list = kList;
    seat.m_seatType = 0;
    m_driver = characters->SpawnCharacter(seat);
    // A car is not kept without its driver; both are tried again on a later Update.
    if (m_driver == nullptr)
    {
        ReleaseCar();
        return;
    }
    // The car goes on as the waypoint went, its driver with the engine running.
    if (PhysicsBody* const body = m_car->GetPhysicsBody())
    {
        Vector4 velocity;
        m_waypoint.GetVelocity(velocity);
        body->SetLinearVelocity(velocity);
    }
    if (VehicleDynamics* const dynamics = m_car->GetDynamics(); dynamics != nullptr && !dynamics->IsEngineSwitchedOn())
        dynamics->SetEngineRunning(true);
    // Bound last, when car and driver both exist; the earlier returns leave the record on the
    // waypoint.
    m_record->BindCharacter(m_driver);
    ++m_carsMade;
}

void DemoAiDriver::TakeCarOut()
{
    const Vector4 at = m_car->GetPositionValue();
    Vector4 player;
    // The car goes beyond 180 but is made only within 150, so at 160 either state holds and the
    // car does not flicker in and out. No player counts as far.
    const bool far = !PlayerPosition(player) || PlanarDistanceSq(at, player) > kKeepRange * kKeepRange;
    if (!far && GroundBelow(at) > GroundBsp::kNoGround)
        return;
    Vector4 velocity;
    m_car->GetVelocity(velocity);
    m_waypoint.SetPosition(at);
    // Vertical speed is dropped, so a falling car does not pass its fall to the waypoint.
    m_waypoint.SetVelocity(Vector4{velocity.x, 0.0f, velocity.z, 0.0f});
    m_waypoint.SetHeading(m_car->GetHeading());
    // Bound to the waypoint before ReleaseCar removes the driver the record was bound to.
    m_record->BindProxy(&m_waypoint);
    ReleaseCar();
    ++m_carsTakenOut;
}

void DemoAiDriver::ReleaseCar()
{
    // The driver is removed before the car he sits in. Both pointers end null even when a manager
    // is gone, so a second call does nothing.
    if (m_driver != nullptr)
        if (CharacterManager* const characters = CharacterManager::Get())
            characters->RemoveCharacter(m_driver);
    m_driver = nullptr;
    if (m_car != nullptr)
        if (VehicleSystem* const vehicles = VehicleSystem::Get())
            vehicles->Release(m_car);
    m_car = nullptr;
}

void DemoAiDriver::Release()
{
    // The manager was given pointers to the record and target, so it lets go of both before they
    // are deleted. m_done is left as it is: after a final failure the object stays idle.
    if (VehicleAiManagerService* const manager = GetVehicleAiManager())
    {
        if (m_record != nullptr)
        {
            manager->ReleaseVehicle(m_record, kChannel);
            manager->UnregisterVehicle(m_record, kChannel);
        }
        if (m_target != nullptr)
            manager->RemoveTarget(m_target, kChannel);
    }
    DeleteObject(m_target);
    m_target = nullptr;
    DeleteObject(m_record);
    m_record = nullptr;
    ReleaseCar();
    m_point = 0;
    m_carsMade = 0;
    m_carsTakenOut = 0;
}

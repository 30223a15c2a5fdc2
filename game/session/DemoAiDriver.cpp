#include "game/session/DemoAiDriver.h"

#include "ai/common/AiControlRecord.h"
#include "ai/common/AiTargetRef.h"
#include "ai/pursuit/manager/VehicleAiManagerService.h"
#include "characters/Character.h"
#include "characters/CharacterManager.h"
#include "characters/animation/CharacterModelRoster.h"
#include "core/app/CharacterInterface.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectPool.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "game/session/DemoKerbPeople.h"
#include "game/session/DemoVehicleSpawner.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/dynamics/VehicleDynamics.h"
#include "vehicles/system/VehicleSystem.h"
#include "world/WorldServiceIds.h"
#include "world/static/GroundBsp.h"

namespace
{
constexpr float kPoints[DemoAiDriver::kPointCount][2] = {
    {424.0f, 300.0f}, {300.0f, -424.0f}, {-424.0f, -300.0f}, {-300.0f, 424.0f}};
constexpr uint8_t kTargetFlags = EPursuitTargetFlag_Chase | EPursuitTargetFlag_CloseIn;
} // namespace

Vector4 DemoAiDriver::Point(uint32_t n)
{
    const float* const point = kPoints[n % kPointCount];
    return Vector4{point[0], DemoVehicleSpawner::StartPosition().y, point[1], 1.0f};
}

void DemoAiDriver::Update()
{
    if (m_done)
        return;
    if (m_record == nullptr)
    {
        if (!Spawn())
            return;
        Pursue();
        return;
    }
    if (m_record->m_arrived == 0)
        return;
    m_record->m_arrived = 0;
    m_point = (m_point + 1) % kPointCount;
    Pursue();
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
    VehicleSystem* const vehicles = VehicleSystem::Get();
    CharacterManager* const characters = CharacterManager::Get();
    if (manager == nullptr || vehicles == nullptr || characters == nullptr || CharacterModelRoster::Get() == nullptr)
        return false;
    if (ObjectPool::FreeCount(EWorldPool_AiControlRecord) <= 0 || ObjectPool::FreeCount(EWorldPool_AiPursuitTargetRef) <= 0)
        return false;
    // The car stands on the ground once its region is streamed, not on the start's height above
    // whatever lies there (or nothing).
    GroundBsp* const ground = GroundBsp::GetMade();
    const float groundHeight =
        ground != nullptr ? ground->GetHeightBelow(Vector4{kStartX, kGroundProbeHeight, kStartZ, 1.0f}) : GroundBsp::kNoGround;
    if (groundHeight <= GroundBsp::kNoGround)
        return false;
    uint32_t used = kModel;
    const Vector4 place{kStartX, groundHeight + kHeightAboveGround, kStartZ, 1.0f};
    m_car = vehicles->SpawnVehicle(used, place, kHeading, true, true, false);
    if (m_car != nullptr && used != kModel)
        vehicles->Release(m_car);
    if (m_car == nullptr)
        return false;

    CharacterSeatSpawn seat;
    seat.m_vehicle = m_car;
    seat.m_characterType = DemoKerbPeople::PersonType();
    seat.m_list = kList;
    seat.m_seatType = 0;
    m_driver = characters->SpawnCharacter(seat);
    m_record = CreateObjectOfType<AiControlRecord>(EObjectType_AiControlRecord);
    m_target = CreateObjectOfType<AiPursuitTargetRef>(EObjectType_AiPursuitTargetRef);
    if (m_driver == nullptr || m_record == nullptr || m_target == nullptr)
    {
        Release();
        m_done = true;
        return false;
    }
    // The driver starts the engine as a player taking the wheel does.
    if (VehicleDynamics* const dynamics = m_car->GetDynamics(); dynamics != nullptr && !dynamics->IsEngineSwitchedOn())
        dynamics->SetEngineRunning(true);
    m_record->BindCharacter(m_driver);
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

void DemoAiDriver::Release()
{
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
    if (m_driver != nullptr)
        if (CharacterManager* const characters = CharacterManager::Get())
            characters->RemoveCharacter(m_driver);
    m_driver = nullptr;
    if (m_car != nullptr)
        if (VehicleSystem* const vehicles = VehicleSystem::Get())
            vehicles->Release(m_car);
    m_car = nullptr;
    m_point = 0;
}

/*
 * Stands in for the world around the vehicle AI manager, so that a test can hand it drivers and
 * read back what it did. A record leads to a character, the character to its vehicle, and the
 * vehicle keeps the last value given to each of its overridden setters. The traffic fake logs
 * detached vehicles and counts requests. The fixture reserves the pools before it makes the
 * manager, and it owns every driver, since characters hold their vehicles by raw pointer.
 */
#pragma once

#include "ai/common/AiControlRecord.h"
#include "ai/population/traffic/TrafficRouteFollower.h"
#include "ai/pursuit/manager/VehicleAiManagerService.h"
#include "ai/pursuit/manager/VehicleAiTrafficLink.h"
#include "core/registry/ObjectPool.h"
#include "core/registry/ServiceTable.h"
#include "tests/support/characters/IdleCharacter.h"
#include "tests/support/vehicles/LeastVehicleBody.h"
#include "vehicles/bodies/VehicleControlRecord.h"
#include "world/WorldServiceIds.h"

#include <memory>
#include <vector>

/// A standing vehicle that keeps what the manager asked of it.
class RecordingVehicle final : public LeastVehicleBody
{
public:
    explicit RecordingVehicle(const Vector4& position = Vector4{0.0f, 0.0f, 0.0f, 1.0f}) : m_position(position) {}
    void GetPosition(Vector4& out) const override { out = m_position; }
    void SetDynamicsOption(int32_t option) override { m_dynamicsOption = option; }
    void SetAiMode(int32_t mode) override { m_aiMode = mode; }
    int32_t SetHandlingOverride(int32_t mode) override
    {
        m_handling = mode;
        return 0;
    }
    void ApplyControls(const VehicleControlRecord& record) override
    {
        m_controls = record;
        ++m_controlCount;
    }
    void SetDriveScale(float scale) override { m_driveScale = scale; }
    void SetGripScale(float scale) override { m_gripScale = scale; }

    Vector4 m_position;
    // These start at -1 so that a later call with 0 still shows as a change.
    int32_t m_dynamicsOption = -1;
    int32_t m_aiMode = -1;
    int32_t m_handling = -1;
    VehicleControlRecord m_controls{0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 0, 0, 0, 0};
    int32_t m_controlCount = 0;
    // Both scales start away from 0 and 1, so setting either value is visible in a test.
    float m_driveScale = 0.25f;
    float m_gripScale = 0.25f;
};

/// A character at the wheel of a vehicle (or of none).
class WheelCharacter final : public IdleCharacter
{
public:
    explicit WheelCharacter(VehicleBody* vehicle) : m_vehicle(vehicle) {}
    VehicleBody* GetCurrentVehicle() const override { return m_vehicle; }

    VehicleBody* m_vehicle;
};

/// Traffic that refuses adoption while it holds agents to remove, or always when told.
class FakeTraffic final : public VehicleAiTrafficLink
{
public:
    void DetachVehicle(VehicleBody* vehicle) override { m_detached.push_back(vehicle); }
    TrafficRouteFollower* AdoptVehicle(VehicleBody* /*vehicle*/, uint32_t /*seed*/) override
    {
        ++m_adoptCalls;
        // With m_agentsToRemove at 2, adoption gives null until RemoveFarthestAgent has succeeded
        // twice; m_alwaysRefuse keeps it null whatever is removed.
        return m_alwaysRefuse || m_agentsToRemove > 0 ? nullptr : m_agent;
    }
    bool RemoveFarthestAgent() override
    {
        // Counted before the check, so a call that finds nothing to remove is included.
        ++m_removeCalls;
        if (m_agentsToRemove == 0)
            return false;
        --m_agentsToRemove;
        return true;
    }

    std::vector<VehicleBody*> m_detached;
    TrafficRouteFollower m_follower;
    // Points into this same object, so a copy of the fake would still hand out the first one's
    // follower.
    TrafficRouteFollower* m_agent = &m_follower;
    int32_t m_agentsToRemove = 0;
    bool m_alwaysRefuse = false;
    int32_t m_adoptCalls = 0;
    int32_t m_removeCalls = 0;
};

/// The pools of the vehicle AI reserved, the manager made as service 43 over fake traffic, and
/// drivers in standing vehicles to hand it.
class VehicleAiManagerFixture
{
public:

    VehicleAiManagerFixture()
    {
        ObjectPool::Reserve(EWorldPool_VehicleAi, 5);
        ObjectPool::Reserve(EWorldPool_VehicleAiGroup, 6);
        m_manager = std::make_unique<VehicleAiManagerService>();
        m_manager->SetTrafficLink(&m_traffic);
        ServiceTable[EWorldService_VehicleAiManager] = m_manager.get();
    }
    ~VehicleAiManagerFixture()
    {
        // The table entry goes before the manager does, so the table never holds a dead pointer.
        // The pools are released last and therefore exist for the manager's whole life.
        ServiceTable[EWorldService_VehicleAiManager] = nullptr;
        m_manager.reset();
        ObjectPool::Release(EWorldPool_VehicleAiGroup);
        ObjectPool::Release(EWorldPool_VehicleAi);
    }

    /// A record of a driver at the wheel of a vehicle at the position.
    AiControlRecord& Driver(const Vector4& position = Vector4{0.0f, 0.0f, 0.0f, 1.0f})
    {
        // The vectors hold unique_ptrs, so growing them moves the pointers and leaves the objects
        // in place. Records from earlier calls stay valid.
        auto& vehicle = m_vehicles.emplace_back(std::make_unique<RecordingVehicle>(position));
        auto& character = m_characters.emplace_back(std::make_unique<WheelCharacter>(vehicle.get()));
        auto& record = m_records.emplace_back(std::make_unique<AiControlRecord>());
        record->BindCharacter(character.get());
        return *record;
    }
    RecordingVehicle& VehicleOf(const AiControlRecord& record)
    {
        // Holds only for records made by Driver, whose characters sit in a RecordingVehicle; a
        // record without a vehicle would dereference null.
        return static_cast<RecordingVehicle&>(*record.GetCharacterVehicle());
    }

    FakeTraffic m_traffic;
    std::unique_ptr<VehicleAiManagerService> m_manager;
    std::vector<std::unique_ptr<RecordingVehicle>> m_vehicles;
    std::vector<std::unique_ptr<WheelCharacter>> m_characters;
    std::vector<std::unique_ptr<AiControlRecord>> m_records;
};

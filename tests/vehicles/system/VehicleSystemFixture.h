#pragma once

// The vehicle system over the test vehicles: a physics world, the vehicle data with the demo car's
// model under every class the tests spawn, the demo bike's model under the motorbike class (made
// with the game's own motorbike dynamics), and the system in its service slot, reset.
#include "core/registry/ServiceTable.h"
#include "tests/physics/world/PhysicsWorldFixture.h"
#include "tests/vehicles/VehicleDataTestScope.h"
#include "tests/vehicles/system/SystemTestVehicles.h"
#include "tools/content/DemoVehicleData.h"
#include "vehicles/VehiclePoolSet.h"
#include "vehicles/system/VehicleSystem.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

/// The models of the fixture, by the class they are of.
enum ESystemTestModel : uint32_t
{
    ESystemTestModel_Car = 11,
    ESystemTestModel_OtherCar = 12,
    /// A car of the model no one may draw a weapon in.
    ESystemTestModel_Negotiator = 13,
    ESystemTestModel_Class5 = 21,
    ESystemTestModel_Class6 = 22,
    ESystemTestModel_Class12 = 24,
    ESystemTestModel_Class13 = 23,
    ESystemTestModel_Class4 = 30,
    ESystemTestModel_Class7 = 31,
    ESystemTestModel_Class8 = 32,
    ESystemTestModel_Class11 = 33,
    ESystemTestModel_Bike = 40,
};

class VehicleSystemFixture : public ::testing::Test
{
protected:
    static PhysicsWorldCapacities SystemWorldCapacities()
    {
        PhysicsWorldCapacities capacities;
        capacities.m_bodies = 48;
        capacities.m_articulations = 4;
        return capacities;
    }

    VehicleSystemFixture()
    {
        m_data.SetRows({{ESystemTestModel_Car, "Car", 1, 0x02},
                        {ESystemTestModel_OtherCar, "Other", 1, 0x02},
                        {ESystemTestModel_Negotiator, "NEGOTIATOR", 1, 0x02},
                        {ESystemTestModel_Class5, "Five", 5, 0x10},
                        {ESystemTestModel_Class6, "Six", 6, 0x10},
                        {ESystemTestModel_Class12, "Twelve", 12, 0x10},
                        {ESystemTestModel_Class13, "Thirteen", 13, 0x50},
                        {ESystemTestModel_Class4, "Four", 4, 0x02},
                        {ESystemTestModel_Class7, "Seven", 7, 0x02},
                        {ESystemTestModel_Class8, "Eight", 8, 0x02},
                        {ESystemTestModel_Class11, "Eleven", 11, 0x02},
                        {ESystemTestModel_Bike, "Bike", 3, 0x02}});
        for (const uint32_t model :
             {ESystemTestModel_Car, ESystemTestModel_OtherCar, ESystemTestModel_Negotiator, ESystemTestModel_Class5, ESystemTestModel_Class6,
              ESystemTestModel_Class12, ESystemTestModel_Class13, ESystemTestModel_Class4, ESystemTestModel_Class7,
              ESystemTestModel_Class8, ESystemTestModel_Class11})
        {
            m_data.m_resources.push_back(WriteVehicleModel(DemoVehicleData::CarModel(uint16_t(model))));
            m_data.m_cache.AddModel(m_data.m_resources.back().data(), m_data.m_resources.back().size());
        }
        m_data.m_resources.push_back(WriteVehicleModel(DemoVehicleData::BikeModel(ESystemTestModel_Bike)));
        m_data.m_cache.AddModel(m_data.m_resources.back().data(), m_data.m_resources.back().size());
        m_system = std::make_unique<VehicleSystem>();
        ServiceTable[EService_VehicleSystem] = m_system.get();
        m_system->Reset();
    }
    ~VehicleSystemFixture() override
    {
        m_system.reset();
        ServiceTable[EService_VehicleSystem] = nullptr;
    }

    /// A car at the position, or null.
    SystemTestBody* Spawn(const Vector4& position, uint32_t model = ESystemTestModel_Car)
    {
        return static_cast<SystemTestBody*>(m_system->SpawnVehicle(model, position, 0.0f, false, false, false));
    }

    /// A motorbike standing upright at the position (its dynamics the game's own), or null.
    SystemTestBody* SpawnBike(const Vector4& position) { return Spawn(position, ESystemTestModel_Bike); }

    /// Free elements of the five pools of the set and the five lending pools.
    std::vector<uint32_t> FreeElements()
    {
        std::vector<uint32_t> free;
        for (int32_t pool = 0; pool < VehiclePoolSet::EPool_Count; ++pool)
            free.push_back(VehiclePoolSet::Get()->GetPool(VehiclePoolSet::EPool(pool)).CountFree());
        for (int32_t pool = 0; pool < VehicleSystem::ELendingPool_Count; ++pool)
            free.push_back(m_system->GetLendingPool(VehicleSystem::ELendingPool(pool)).CountFree());
        return free;
    }

    SystemTestTypes m_types;
    ScopedPhysicsWorld m_physics{SystemWorldCapacities()};
    VehicleDataTestScope m_data;
    std::unique_ptr<VehicleSystem> m_system;
};

/*
 * Brings up what a vehicle benchmark needs in order of dependence: the physics world, a model
 * table of one row, the config registry, the definition cache with the written model, and last the
 * vehicle system. Each service is put in its slot of ServiceTable, which holds plain pointers into
 * this object. The destructor takes the system down first and then empties the slots, so only one
 * such object can be in use at a time.
 */
#pragma once

#include "bench/BenchWorld.h"
#include "core/registry/ServiceTable.h"
#include "tools/content/DemoVehicleData.h"
#include "tools/content/VehicleModelWriter.h"
#include "vehicles/VehicleConfigRegistry.h"
#include "vehicles/VehicleDefinitionCache.h"
#include "vehicles/VehicleModelTable.h"
#include "vehicles/system/VehicleSystem.h"

#include <cstdint>
#include <memory>
#include <vector>

/// A physics world, one demo vehicle's definition as the model (the demo car as 11 unless given)
/// and the vehicle system in its service slot, reset.
class BenchVehicleSystem
{
public:
    static constexpr uint16_t kModel = 11;
    static constexpr uint8_t kCarClass = 1;
    static constexpr uint8_t kMotorbikeClass = 3;

    explicit BenchVehicleSystem(uint16_t model = kModel)
        : BenchVehicleSystem(model, DemoVehicleData::CarModel(model), kCarClass)
    {
    }
    /// The model written from `spec`, of the vehicle class given (1 a car, 3 a motorbike).
    BenchVehicleSystem(uint16_t model, const VehicleModelSpec& spec, uint8_t vehicleClass)
        : m_modelId(model)
    {
        const DemoVehicleData::VehicleRow row{model, "Bench", vehicleClass, 0x02};
        // The table bytes and the model bytes below are members because the table and the cache
        // are handed pointers to them.
        m_tableBytes = DemoVehicleData::BuildModelTable(&row, 1);
        m_table.SetTable(m_tableBytes.data(), m_tableBytes.size());
        ServiceTable[EVehicleService_ModelTable] = &m_table;
        ServiceTable[EVehicleService_ConfigRegistry] = &m_registry;
        m_cache = std::make_unique<VehicleDefinitionCache>();
        ServiceTable[EVehicleService_DefinitionCache] = m_cache.get();
        m_model = WriteVehicleModel(spec);
        m_cache->AddModel(m_model.data(), m_model.size());
        // Made only now, so that the three services are in their slots for its constructor and for
        // Reset.
        m_system = std::make_unique<VehicleSystem>();
        ServiceTable[EService_VehicleSystem] = m_system.get();
        m_system->Reset();
    }
    ~BenchVehicleSystem()
    {
        // The system ends while the cache, table and registry still exist; the physics world, a
        // member, ends after this body.
        m_system.reset();
        ServiceTable[EService_VehicleSystem] = nullptr;
        m_cache.reset();
        for (const int id : {int(EVehicleService_ModelTable), int(EVehicleService_ConfigRegistry),
                             int(EVehicleService_DefinitionCache)})
            ServiceTable[id] = nullptr;
    }
    // A copy would leave the slots pointing at the members of the first object.
    BenchVehicleSystem(const BenchVehicleSystem&) = delete;
    BenchVehicleSystem& operator=(const BenchVehicleSystem&) = delete;

    uint16_t m_modelId;
    BenchWorld m_physics;
    // Must stay declared after m_physics, whose Get() it calls during initialisation.
    PhysicsWorld* m_world = m_physics.Get();
    std::vector<uint8_t> m_tableBytes;
    VehicleModelTable m_table;
    VehicleConfigRegistry m_registry;
    std::unique_ptr<VehicleDefinitionCache> m_cache;
    std::vector<uint8_t> m_model;
    std::unique_ptr<VehicleSystem> m_system;
};


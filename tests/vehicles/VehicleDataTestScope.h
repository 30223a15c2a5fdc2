#pragma once

// The vehicle data services a definition reads while it initialises (the model table, the
// handling blobs and the definition cache with its pool set) in the service table, and a game
// folder in memory for handling files.
#include "core/registry/ServiceTable.h"
#include "tests/support/FileSystemTestScope.h"
#include "tools/content/DemoVehicleData.h"
#include "vehicles/VehicleConfigRegistry.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/VehicleDefinitionCache.h"
#include "vehicles/VehicleModelTable.h"

#include <memory>
#include <vector>

class VehicleDataTestScope
{
public:
    VehicleDataTestScope()
    {
        ServiceTable[EVehicleService_ModelTable] = &m_table;
        ServiceTable[EVehicleService_ConfigRegistry] = &m_registry;
        ServiceTable[EVehicleService_DefinitionCache] = &m_cache;
    }
    ~VehicleDataTestScope()
    {
        ServiceTable[EVehicleService_ModelTable] = nullptr;
        ServiceTable[EVehicleService_ConfigRegistry] = nullptr;
        ServiceTable[EVehicleService_DefinitionCache] = nullptr;
    }
    VehicleDataTestScope(const VehicleDataTestScope&) = delete;
    VehicleDataTestScope& operator=(const VehicleDataTestScope&) = delete;

    /// Gives the model table the rows.
    void SetRows(std::initializer_list<DemoVehicleData::VehicleRow> rows)
    {
        const std::vector<DemoVehicleData::VehicleRow> list(rows);
        m_tableBytes = DemoVehicleData::BuildModelTable(list.data(), list.size());
        m_table.ClearTable(m_table.GetTable());
        m_table.SetTable(m_tableBytes.data(), m_tableBytes.size());
    }

    /// A definition initialised from the model's bytes, which the scope keeps.
    VehicleDefinition& Initialise(const VehicleModelSpec& spec, bool* sound = nullptr)
    {
        m_resources.push_back(WriteVehicleModel(spec));
        m_definitions.push_back(std::make_unique<VehicleDefinition>());
        const bool result = m_definitions.back()->Initialise(m_resources.back().data(), m_resources.back().size());
        if (sound != nullptr)
            *sound = result;
        return *m_definitions.back();
    }

    FileSystemTestScope m_files{EPlatformBackend_Null};
    VehicleModelTable m_table;
    VehicleConfigRegistry m_registry;
    VehicleDefinitionCache m_cache;
    std::vector<uint8_t> m_tableBytes;
    std::vector<std::vector<uint8_t>> m_resources;
    std::vector<std::unique_ptr<VehicleDefinition>> m_definitions;
};

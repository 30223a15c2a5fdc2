#pragma once

// What the vehicle model fuzz targets share: the demo's model table in the service table, reports
// silenced, and the input copied to aligned memory of its own size (as loaded entries are), for the
// life of one input.
#include "core/files/DataFileReport.h"
#include "core/registry/ServiceTable.h"
#include "tools/content/DemoVehicleData.h"
#include "vehicles/VehicleModelTable.h"

#include <cstring>
#include <memory>
#include <vector>

class FuzzVehicleModelInput
{
public:
    FuzzVehicleModelInput(const uint8_t* data, size_t size)
        : m_table(DemoVehicleData::BuildModelTable()), m_models(std::make_unique<VehicleModelTable>()),
          m_words((size + 3) / 4 + 1, 0)
    {
        SetDataReportHook(&Quiet);
        m_models->SetTable(m_table.data(), m_table.size());
        ServiceTable[EVehicleService_ModelTable] = m_models.get();
        std::memcpy(m_words.data(), data, size);
    }
    ~FuzzVehicleModelInput()
    {
        ServiceTable[EVehicleService_ModelTable] = nullptr;
        SetDataReportHook(nullptr);
    }
    FuzzVehicleModelInput(const FuzzVehicleModelInput&) = delete;
    FuzzVehicleModelInput& operator=(const FuzzVehicleModelInput&) = delete;

    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(m_words.data()); }

private:
    static void Quiet(const char*) {}

    std::vector<uint8_t> m_table;
    std::unique_ptr<VehicleModelTable> m_models;
    std::vector<uint32_t> m_words;
};

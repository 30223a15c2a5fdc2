#pragma once

// The demo ring's road network as the builder writes it, relocated from an aligned block the
// holder keeps: what the navigation and traffic benchmarks start from.
#include "ai/population/roads/RoadNetwork.h"
#include "tools/content/DemoRoadData.h"
#include "tools/content/RoadNetworkWriter.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

class DemoRingExport
{
public:
    DemoRingExport()
    {
        DemoRoadData::Table table;
        RoadNetworkTables tables;
        std::string error;
        if (!DemoRoadData::ReadTable(TAMSOL_DATA_SRC_DIR, table, error) ||
            !DemoRoadData::BuildTables(table, -0.15f, tables, error))
            return;
        const std::vector<uint8_t> bytes = RoadNetworkWriter::Write(tables);
        m_storage.reset(new uint64_t[bytes.size() / 8 + 5]);
        auto* block = reinterpret_cast<uint8_t*>(m_storage.get());
        block += (32 - reinterpret_cast<uintptr_t>(block) % 32) % 32;
        std::memcpy(block, bytes.data(), bytes.size());
        m_ready = m_network.Relocate(block, bytes.size(), error);
    }
    DemoRingExport(const DemoRingExport&) = delete;
    DemoRingExport& operator=(const DemoRingExport&) = delete;

    bool IsReady() const { return m_ready; }
    RoadNetwork& Get() { return m_network; }

private:
    std::unique_ptr<uint64_t[]> m_storage;
    RoadNetwork m_network;
    bool m_ready = false;
};

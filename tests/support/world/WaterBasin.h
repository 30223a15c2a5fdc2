#pragma once

#include "core/registry/ServiceTable.h"
#include "tools/content/GroundDataWriter.h"
#include "world/WorldServiceIds.h"
#include "world/static/GroundBsp.h"
#include "world/static/GroundGrid.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

/// A basin around the origin: a floor at -6 and a water surface (type 17) at the given height above
/// it, installed as the ground service while it lives.
class WaterBasin
{
public:
    explicit WaterBasin(float water)
    {
        GroundDataWriter writer(1, 1, -64.0f, -64.0f, 128.0f, 128.0f);
        const uint16_t floor = writer.AddLevelSurface(-6.0f, 1);
        writer.AddTree({GroundTreeNode{0, 0, 1, 0, 0}}, {floor});
        const uint16_t surface = writer.AddLevelSurface(water, GroundBsp::kType17);
        writer.AddTree({GroundTreeNode{0, 0, 1, 0, 0}}, {surface});
        writer.SetTrees(0, 0, 2);
        const std::vector<uint8_t> bytes = writer.Write();
        m_storage.reset(new uint64_t[bytes.size() / 8 + 1]);
        std::memcpy(m_storage.get(), bytes.data(), bytes.size());
        (void)m_grid.Attach(DataBounds(m_storage.get(), bytes.size()));
        m_grids[0] = &m_grid;
        m_ground.SetGrids(m_grids, 1);
        m_previous = ServiceTable[EWorldService_GroundBsp];
        ServiceTable[EWorldService_GroundBsp] = &m_ground;
    }
    ~WaterBasin() { ServiceTable[EWorldService_GroundBsp] = m_previous; }
    WaterBasin(const WaterBasin&) = delete;
    WaterBasin& operator=(const WaterBasin&) = delete;

private:
    std::unique_ptr<uint64_t[]> m_storage;
    GroundGrid m_grid;
    const GroundGrid* m_grids[1] = {};
    GroundBsp m_ground;
    void* m_previous = nullptr;
};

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

/// One ground grid as the content builder's writer lays it out, installed as the ground service
/// while it lives (the one before is put back).
class InstalledGroundGrid
{
public:
    explicit InstalledGroundGrid(const GroundDataWriter& writer)
    {
        const std::vector<uint8_t> bytes = writer.Write();
        m_storage.reset(new uint64_t[bytes.size() / 8 + 1]);
        std::memcpy(m_storage.get(), bytes.data(), bytes.size());
        (void)m_grid.Attach(DataBounds(m_storage.get(), bytes.size()));
        m_grids[0] = &m_grid;
        m_ground.SetGrids(m_grids, 1);
        m_previous = ServiceTable[EWorldService_GroundBsp];
        ServiceTable[EWorldService_GroundBsp] = &m_ground;
    }
    ~InstalledGroundGrid() { ServiceTable[EWorldService_GroundBsp] = m_previous; }
    InstalledGroundGrid(const InstalledGroundGrid&) = delete;
    InstalledGroundGrid& operator=(const InstalledGroundGrid&) = delete;

    /// The grid leaves the ground service's loaded grids, as a chunk streamed out does, and comes
    /// back.
    void Withdraw() { m_grids[0] = nullptr; }
    void Restore() { m_grids[0] = &m_grid; }

    /// The square ±64 round the origin in one cell.
    static GroundDataWriter AroundOrigin() { return GroundDataWriter(1, 1, -64.0f, -64.0f, 128.0f, 128.0f); }

private:
    std::unique_ptr<uint64_t[]> m_storage;
    GroundGrid m_grid;
    const GroundGrid* m_grids[1] = {};
    GroundBsp m_ground;
    void* m_previous = nullptr;
};

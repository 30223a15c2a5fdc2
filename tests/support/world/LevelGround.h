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

/// One level ground at a height over the square ±64 round the origin, installed as the ground
/// service while it lives (the one before is put back).
class LevelGround
{
public:
    explicit LevelGround(float height)
    {
        GroundDataWriter writer(1, 1, -64.0f, -64.0f, 128.0f, 128.0f);
        writer.SetOnePlane(0, writer.AddLevelSurface(height, 1));
        m_height = writer.StoredLevelHeight(height);
        const std::vector<uint8_t> bytes = writer.Write();
        m_storage.reset(new uint64_t[bytes.size() / 8 + 1]);
        std::memcpy(m_storage.get(), bytes.data(), bytes.size());
        (void)m_grid.Attach(DataBounds(m_storage.get(), bytes.size()));
        m_grids[0] = &m_grid;
        m_ground.SetGrids(m_grids, 1);
        m_previous = ServiceTable[EWorldService_GroundBsp];
        ServiceTable[EWorldService_GroundBsp] = &m_ground;
    }
    ~LevelGround() { ServiceTable[EWorldService_GroundBsp] = m_previous; }
    LevelGround(const LevelGround&) = delete;
    LevelGround& operator=(const LevelGround&) = delete;

    /// The height as the grid stores it.
    float GetHeight() const { return m_height; }

private:
    std::unique_ptr<uint64_t[]> m_storage;
    GroundGrid m_grid;
    const GroundGrid* m_grids[1] = {};
    GroundBsp m_ground;
    float m_height = 0.0f;
    void* m_previous = nullptr;
};

// Fuzz target: bytes as a region's navigation map entry (region id, origin, row offsets, rows). Bound
// in a map slot as streaming binds it, the grid locates a lattice of points over the region, decodes
// every row, prices steps and expands cells, answering codes 0-7 and cells of the region; the same
// bytes as the map editor's plain map file are read or refused whole.
#include "ai/pursuit/navigation/NavGrid.h"
#include "fuzz/FuzzCheck.h"
#include "tools/content/NavMapWriter.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
/// Collects successors without a search: the graph's own expansion into a real search's buffer.
void ExpandAround(NavGrid& grid, const NavCell& cell)
{
    auto pool = std::make_unique<SearchNodePool<NavCell>>();
    auto search = std::make_unique<NavGrid::Search>();
    search->Bind(&grid, pool.get());
    NavCell goal = cell;
    goal.m_column = (cell.m_column + 7) % NavMapFormat::kCells;
    search->Start(cell, goal);
    search->Run(30);
    search->TakeBestPartial(false);
    for (const NavCell* step = search->First(); step != nullptr; step = search->Next())
        Check(step->m_class <= 7 && step->m_direction <= 6);
    search->Release();
    Check(pool->GetInUse() == 0);
}

void ReadPlainFile(const uint8_t* data, size_t size)
{
    NavMapFile::Map map;
    std::string error;
    if (!NavMapFile::Read(data, size, map, error))
    {
        Check(!error.empty());
        return;
    }
    uint8_t row[NavMapFormat::kRowBytes];
    for (int32_t r = 0; r < NavMapFormat::kCells; ++r)
        Check(NavMapFile::ReadRow(map, r, row));
    NavMapFile::WriteCode(row, 319, 5);
    NavMapFile::WriteRow(map, 0, row);
    NavMapFile::Map copy;
    NavMapFile::CopyBody(map, copy);
    Check(copy.m_rows.size() <= NavMapWriter::kBodyDataBytes);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadPlainFile(data, size);
    if (size < NavMapFormat::kHeaderBytes)
        return 0;
    // The chunk's data as the manager holds it: a copy the slot points into.
    std::vector<uint8_t> entry(data, data + size);
    GebrChunkManager::Slot slots[GebrChunkManager::kSlotCount];
    GebrChunkManager::Slot& slot = slots[9];
    slot.m_slot.Bind(entry.data() + NavMapFormat::kHeaderBytes);
    std::memcpy(slot.m_header, entry.data(), sizeof(slot.m_header));
    slot.m_size = uint32_t(size - NavMapFormat::kHeaderBytes);
    slot.m_bindCount = 1;
    auto grid = std::make_unique<NavGrid>(slots, 9, 1, true, 5u);
    // The map is placed at the origin its entry's header names; an unbound region keeps none of it.
    float x0 = 0.0f;
    float z0 = 0.0f;
    std::memcpy(&x0, &slot.m_header[1], sizeof(x0));
    std::memcpy(&z0, &slot.m_header[2], sizeof(z0));
    const bool bound = grid->RefreshRegions();
    Check(bound == (slot.m_size >= NavMapFormat::kOffsetTableBytes && std::isfinite(x0) && std::isfinite(z0)));
    if (!bound)
        return 0;
    for (int32_t row = 0; row < NavMapFormat::kCells; row += 7)
        for (int32_t column = 0; column < NavMapFormat::kCells; column += 13)
            Check(grid->GetCellCode(9, row, column) <= 7);
    const NavGrid::Region& region = grid->GetRegion(9);
    int32_t hint = 9;
    for (float u = -0.1f; u <= 1.1f; u += 0.15f)
        for (float v = -0.1f; v <= 1.1f; v += 0.15f)
        {
            const Vector4 point{region.m_x0 + u * 768.0f, 0.0f, region.m_z0 + v * 768.0f, 1.0f};
            const NavCell cell = grid->Locate(point, 7, u * 6.0f - 3.0f, hint);
            if (cell.m_region < 0)
                continue;
            Check(cell.m_column >= 0 && cell.m_column < NavMapFormat::kCells && cell.m_row >= 0 &&
                  cell.m_row < NavMapFormat::kCells && cell.m_class <= 7);
            for (uint8_t direction = 0; direction < 6; ++direction)
            {
                NavCell next = grid->Neighbour(cell, direction);
                const float cost = grid->StepCost(cell, next, 0.0f);
                Check(cost > 0.0f && next.m_class <= 7);
            }
        }
    const NavCell middle = grid->Locate(Vector4{region.m_x0 + 384.0f, 0.0f, region.m_z0 + 384.0f, 1.0f}, 7, 0.0f, hint);
    if (middle.m_region >= 0)
        ExpandAround(*grid, middle);
    return 0;
}

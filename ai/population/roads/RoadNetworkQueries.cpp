/*
 * Finds the road section nearest a position, and the lane, pedestrian path or extra shape nearest
 * within it. Each public query gives SearchGrid a filter; SearchGrid picks a start cell in graph 0
 * and has SearchCellRect scan a growing rectangle of cells until a section passes. The path
 * queries then refine that one section, replacing its centre-line measure with the path's own. An
 * empty result, with a null section, means that nothing matched.
 */
#include "ai/population/roads/RoadGrid.h"
#include "ai/population/roads/RoadNetwork.h"

#include <algorithm>

namespace RoadSectionFilters
{
bool Any(const RoadSection&)
{
    return true;
}

bool HasLanes(const RoadSection& section)
{
    // The two counts are the section's two directions, so a one-way section passes as well.
    return section.m_laneCount[0] + section.m_laneCount[1] != 0;
}

bool HasPedestrianPaths(const RoadSection& section)
{
    return section.m_pedestrianPathCount != 0;
}

bool HasExtraShapes(const RoadSection& section)
{
    return section.m_extraShapeCount != 0;
}

bool HasLanesOrExtraShapes(const RoadSection& section)
{
    return HasLanes(section) || HasExtraShapes(section);
}

bool HasAnyPath(const RoadSection& section)
{
    return HasLanes(section) || HasPedestrianPaths(section) || HasExtraShapes(section);
}

bool FirstKind(const RoadSection& section)
{
    return section.HasFlag(ERoadSectionFlag_FirstKind);
}

bool SecondKind(const RoadSection& section)
{
    return section.HasFlag(ERoadSectionFlag_SecondKind);
}
} // namespace RoadSectionFilters

// Both corners of the rectangle are inclusive, so x0 == x1 and z0 == z1 search a single cell.
// `best` carries over from cell to cell and means something only when true is returned.
bool RoadNetwork::SearchCellRect(const Vector4& position, RoadSectionFilter filter, int32_t x0, int32_t z0, int32_t x1,
                                 int32_t z1, RoadQueryResult& best) const
{
    const RoadGraph& grid = GetGraph(0);
    const RoadGridCell* cells = GetCells(0);
    bool found = false;
    for (int32_t cx = x0; cx <= x1; ++cx)
        for (int32_t cz = z0; cz <= z1; ++cz)
        {
            if (cx < grid.m_minCellX || cx > grid.m_minCellX + grid.m_width - 1 || cz < grid.m_minCellZ ||
                cz > grid.m_minCellZ + grid.m_height - 1)
                continue;
            // The table runs row by row along x. With a width of 10 and a minimum cell of (-2,
            // -3), cell (1, -1) is entry 2 * 10 + 3 = 23. The product is taken in 64 bits so that
            // it can't overflow.
            const RoadGridCell& cell =
                cells[int64_t(cz - grid.m_minCellZ) * grid.m_width + int64_t(cx - grid.m_minCellX)];
            for (uint32_t i = 0; i < cell.m_count; ++i)
            {
                const RoadSection& section = GetSection(GetCellSection(cell.m_first + i));
                if (!filter(section))
                    continue;
                const PathNearest nearest = section.FindNearestPoint(position);
                // Strictly nearer, so a tie keeps the section met first, and a section listed in
                // several cells changes nothing when it is met again.
                if (!found || nearest.m_distanceSquared < best.m_distanceSquared)
                {
                    best = RoadQueryResult{};
                    best.m_section = &section;
                    best.m_parameter = nearest.m_parameter;
                    best.m_distanceSquared = nearest.m_distanceSquared;
                    best.m_point = nearest.m_point;
                    found = true;
                }
            }
            if (!found || !best.m_section->HasFlag(ERoadSectionFlag_MeasureByPaths))
                continue;
            // Such sections are measured by their nearest path instead, among this cell's own.
            found = false;
            best = RoadQueryResult{};
            for (uint32_t i = 0; i < cell.m_count; ++i)
            {
                const RoadSection& section = GetSection(GetCellSection(cell.m_first + i));
                if (!filter(section) || !section.HasFlag(ERoadSectionFlag_MeasureByPaths))
                    continue;
                PathNearest nearest;
                uint32_t direction = 2;
                // A section with no lane, pedestrian path or extra shape has nothing to measure
                // and is no candidate here.
                if (section.FindNearestAnyPath(position, nearest, direction) == nullptr)
                    continue;
                if (!found || nearest.m_distanceSquared < best.m_distanceSquared)
                {
                    best = RoadQueryResult{};
                    best.m_section = &section;
                    best.m_parameter = nearest.m_parameter;
                    best.m_distanceSquared = nearest.m_distanceSquared;
                    best.m_point = nearest.m_point;
                    found = true;
                }
            }
        }
    return found;
}

// Stops at the first rectangle that holds a match, so the answer is the nearest among the cells
// searched so far, not among all cells of the grid.
RoadQueryResult RoadNetwork::SearchGrid(const Vector4& position, RoadSectionFilter filter) const
{
    RoadQueryResult result;
    const RoadGraph& grid = GetGraph(0);
    // NaN and infinite coordinates are turned away here, because std::clamp doesn't remove a NaN
    // and converting one to an integer is undefined.
    if (IsEmpty() || grid.m_width <= 0 || grid.m_height <= 0 || !std::isfinite(position.x) ||
        !std::isfinite(position.z))
        return result;
    int32_t cellX = 0;
    int32_t cellZ = 0;
    // Far positions are clamped before the cell is taken, so the cell's integer stays in range.
    Vector4 clamped = position;
    clamped.x = std::clamp(clamped.x, -1.0e9f, 1.0e9f);
    clamped.z = std::clamp(clamped.z, -1.0e9f, 1.0e9f);
    RoadCellOf(clamped, cellX, cellZ);
    const int32_t maxX = grid.m_minCellX + grid.m_width - 1;
    const int32_t maxZ = grid.m_minCellZ + grid.m_height - 1;
    // A position outside the grid starts from the border cell closest to it.
    int32_t x0 = std::clamp(cellX, grid.m_minCellX, maxX);
    int32_t z0 = std::clamp(cellZ, grid.m_minCellZ, maxZ);
    int32_t x1 = x0;
    int32_t z1 = z0;
    for (;;)
    {
        // Distances are measured from the unclamped position; the clamped copy serves only to
        // choose the cell.
        if (SearchCellRect(position, filter, x0, z0, x1, z1, result))
            return result;
        // Each side moves out by one cell until it meets the grid's border. From cell 3 of 0 to 9
        // the x range goes 3..3, 2..4, 1..5, and so on. When no side can move, the whole grid has
        // been searched without a match.
        bool grew = false;
        if (x0 > grid.m_minCellX)
            --x0, grew = true;
        if (x1 < maxX)
            ++x1, grew = true;
        if (z0 > grid.m_minCellZ)
            --z0, grew = true;
        if (z1 < maxZ)
            ++z1, grew = true;
        if (!grew)
            return RoadQueryResult{};
    }
}

// With neither kind asked for, the result is empty and no search is made.
RoadQueryResult RoadNetwork::FindNearestSection(const Vector4& position, bool firstKind, bool secondKind) const
{
    if (firstKind && secondKind)
        return SearchGrid(position, &RoadSectionFilters::Any);
    if (firstKind)
        return SearchGrid(position, &RoadSectionFilters::FirstKind);
    if (secondKind)
        return SearchGrid(position, &RoadSectionFilters::SecondKind);
    return RoadQueryResult{};
}

namespace
{
void TakePath(const PathNearest& nearest, RoadQueryResult& result)
{
    result.m_parameter = nearest.m_parameter;
    result.m_distanceSquared = nearest.m_distanceSquared;
    result.m_point = nearest.m_point;
}
} // namespace

// The section is chosen first, by SearchGrid's measure, and only its own lanes are compared
// afterwards. A nearer lane of a neighbouring section is therefore not considered. The pedestrian
// path and extra shape queries work the same way.
RoadQueryResult RoadNetwork::FindNearestLane(const Vector4& position) const
{
    RoadQueryResult result = SearchGrid(position, &RoadSectionFilters::HasLanes);
    PathNearest nearest;
    // The filter admits only sections with a lane, so the inner search has a candidate whenever a
    // section was found. TakePath then overwrites the parameter, distance and point, while
    // m_section stays.
    if (result.m_section != nullptr &&
        (result.m_lane = result.m_section->FindNearestLane(position, nearest, result.m_direction)) != nullptr)
        TakePath(nearest, result);
    return result;
}

RoadQueryResult RoadNetwork::FindNearestPedestrianPath(const Vector4& position) const
{
    RoadQueryResult result = SearchGrid(position, &RoadSectionFilters::HasPedestrianPaths);
    PathNearest nearest;
    if (result.m_section != nullptr &&
        (result.m_pedestrianPath = result.m_section->FindNearestPedestrianPath(position, nearest)) != nullptr)
        TakePath(nearest, result);
    return result;
}

RoadQueryResult RoadNetwork::FindNearestExtraShape(const Vector4& position) const
{
    RoadQueryResult result = SearchGrid(position, &RoadSectionFilters::HasExtraShapes);
    PathNearest nearest;
    if (result.m_section != nullptr &&
        (result.m_extraShape = result.m_section->FindNearestExtraShape(position, nearest)) != nullptr)
        TakePath(nearest, result);
    return result;
}

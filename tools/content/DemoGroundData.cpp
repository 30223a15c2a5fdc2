/*
 * Answers which surface and height the demo's ground has at a point, and writes one region's
 * ground data from the same rules. A text table is parsed and checked first; its square ring road,
 * kerbs, gravel patch and hill are then combined with the fixed passage, ramps and harbour. For a
 * region, each grid cell is sorted by what lies at its middle and handed to a builder, which gives
 * it one plane, a dividing tree, a split or two layers. The builder samples the same surface
 * lookup that the height queries use, so both agree on where a surface lies. Its passage, harbour
 * and hill surfaces must be added before the first cell is built.
 */
#include "tools/content/DemoGroundData.h"

#include "tools/content/DemoFiles.h"

#include "tools/content/GroundDataWriter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <tuple>

namespace DemoGroundData
{
namespace
{
/// Samples per side of a cell when telling what lies in it: finer than the narrowest band.
constexpr int kSamples = 17;
/// Splits below one grid cell at most, alternately along x and z.
constexpr int kMaxSplitDepth = 4;
/// The node constant's range: a tree's dividing line is placed to 1 / this of the cell.
constexpr float kNodeUnit = 10000.0f;

/// A rectangle of ground and the surfaces of its samples.
struct Area
{
    float m_x0;
    float m_z0;
    float m_sizeX;
    float m_sizeZ;
};

/// Whether every sample of the part of the area between fractions [from, to) along the axis has
/// the one surface, which it answers in `surface`.
bool Uniform(const Table& table, const Area& area, bool alongX, float from, float to, ESurface& surface)
{
    bool first = true;
    for (int i = 0; i < kSamples; ++i)
        for (int j = 0; j < kSamples; ++j)
        {
            // Samples sit at the middles of a 17 by 17 grid, so none falls on the area's own edge,
            // where the neighbouring surface may begin.
            const float a = (float(i) + 0.5f) / float(kSamples);
            const float b = (float(j) + 0.5f) / float(kSamples);
            const float along = alongX ? a : b;
            if (along < from || along >= to)
                continue;
            const ESurface here = table.SurfaceAt(area.m_x0 + a * area.m_sizeX, area.m_z0 + b * area.m_sizeZ);
            if (first)
                surface = here;
            else if (here != surface)
                return false;
            first = false;
        }
    // A part too thin to hold a sample counts as not uniform. With t = 0.02 the first sample, at
    // 0.5 / 17 = 0.029, lies beyond it, so a line that close to a cell's edge is not taken as a
    // divider.
    return !first;
}

// Lays the surfaces of one region's cells into the writer. It keeps references to the table and
// the writer, so both must outlive it, and its surface and tree numbers belong to that writer
// alone.
class RegionBuilder
{
public:
    RegionBuilder(const Table& table, GroundDataWriter& writer) : m_table(table), m_writer(writer)
    {
        for (int s = 0; s < ESurface_Count; ++s)
            m_surfaces[s] = writer.AddLevelSurface(table.m_surfaces[s].m_height, table.m_surfaces[s].m_type);
        // The ring is a square about the origin, so these four distances, taken with both signs,
        // are the edges of road and kerb on all four sides. The same values serve for x and for z.
        const float edges[] = {table.m_ringHalfSide - table.m_roadHalfWidth - table.m_kerbWidth,
                               table.m_ringHalfSide - table.m_roadHalfWidth,
                               table.m_ringHalfSide + table.m_roadHalfWidth,
                               table.m_ringHalfSide + table.m_roadHalfWidth + table.m_kerbWidth};
        for (const float edge : edges)
        {
            m_lines.push_back(edge);
            m_lines.push_back(-edge);
        }
        // The gravel's west, south, east and north edges join the list without their axis.
        // FindLine tries each value along both axes, and its sampling turns down those that part
        // nothing there.
        if (table.HasGravel())
            m_lines.insert(m_lines.end(), std::begin(table.m_gravel), std::end(table.m_gravel));
    }

    // Tries the cheapest form first: one plane, then one dividing line, then halves. A cell
    // crossed by both a kerb's edge and a road's edge has no single line with a uniform side each
    // way, so it is halved until each piece has at most one.
    void Build(uint32_t cell, const Area& area, int depth, bool alongX)
    {
        ESurface surface = ESurface_Pavement;
        if (Uniform(m_table, area, true, 0.0f, 1.0f, surface))
        {
            m_writer.SetOnePlane(cell, m_surfaces[surface]);
            return;
        }
        Line line;
        if (FindLine(area, line))
        {
            m_writer.SetTrees(cell, Tree(line.m_alongX, line.m_t, line.m_below, line.m_above), 1);
            return;
        }
        if (depth >= kMaxSplitDepth)
        {
            // After four splits a piece is a quarter of the cell along each axis. What is still
            // mixed there, such as a corner of the ring, takes the surface at its middle.
            m_writer.SetOnePlane(
                cell, m_surfaces[m_table.SurfaceAt(area.m_x0 + 0.5f * area.m_sizeX, area.m_z0 + 0.5f * area.m_sizeZ)]);
            return;
        }
        // The two halves are numbered one after the other: the first is the western or southern
        // one, the next the eastern or northern one. The axis must alternate from x at depth 0, so
        // every call from outside starts with depth 0 and alongX true.
        const uint32_t lower = m_writer.Split(cell);
        Area low = area;
        Area high = area;
        if (alongX)
        {
            low.m_sizeX = high.m_sizeX = 0.5f * area.m_sizeX;
            high.m_x0 = area.m_x0 + low.m_sizeX;
        }
        else
        {
            low.m_sizeZ = high.m_sizeZ = 0.5f * area.m_sizeZ;
            high.m_z0 = area.m_z0 + low.m_sizeZ;
        }
        Build(lower, low, depth + 1, !alongX);
        Build(lower + 1, high, depth + 1, !alongX);
    }

    /// A cell over the covered passage: its surface as Build lays it (as one tree), then the
    /// passage's floor below it.
    void BuildLayered(uint32_t cell, const Area& area)
    {
        Line line;
        // A uniform cell still needs a tree here, as the layers are given as trees, so both sides
        // of the default middle line get the same surface. If the test fails, m_below may hold a
        // stray sample, but both branches below overwrite it.
        if (Uniform(m_table, area, true, 0.0f, 1.0f, line.m_below))
            line.m_above = line.m_below;
        else if (!FindLine(area, line))
            line.m_below = line.m_above =
                m_table.SurfaceAt(area.m_x0 + 0.5f * area.m_sizeX, area.m_z0 + 0.5f * area.m_sizeZ);
        // The cell refers to its layers by the first tree's number and a count of two, so the two
        // trees must be added back to back, the upper one first. Tree's shared entries can't be
        // used here, because a reused tree need not have the floor's tree next to it.
        const uint32_t top =
            m_writer.AddTree({Node(line.m_alongX, line.m_t)}, {m_surfaces[line.m_above], m_surfaces[line.m_below]});
        m_writer.AddTree({Node(true, 0.5f)}, {m_floor, m_floor});
        m_writer.SetTrees(cell, uint16_t(top), 2);
    }

    /// A cell of the harbour basin: its floor, and the water's surface above it.
    void BuildHarbour(uint32_t cell)
    {
        // Both sides of each node carry the same surface, so where the line runs doesn't matter.
        // The floor goes in first and the water right after it, since the cell names the pair by
        // the floor's number.
        const uint32_t floor = m_writer.AddTree({Node(true, 0.5f)}, {m_harbourFloor, m_harbourFloor});
        m_writer.AddTree({Node(true, 0.5f)}, {m_water, m_water});
        m_writer.SetTrees(cell, uint16_t(floor), 2);
    }

    /// A ramp's cell: the passage's floor runs on under the ramp's deck (a box of the static world).
    void BuildRamp(uint32_t cell) { m_writer.SetOnePlane(cell, m_floor); }

    /// A cell of the hill: one plane for each part, shared by all its cells so that they meet.
    void BuildHill(uint32_t cell, int32_t part) { m_writer.SetOnePlane(cell, m_hill[part - 1]); }

    /// The passage's floor, a level surface of the road's type.
    void AddFloor()
    {
        // These numbers stay 0 until this has run, and 0 may be another surface's number, so it
        // must come before the first ramp, harbour, passage or hill cell.
        m_floor = m_writer.AddLevelSurface(DemoRing::kUnderpassFloorY, m_table.m_surfaces[ESurface_Road].m_type);
        m_harbourFloor =
            m_writer.AddLevelSurface(DemoRing::kHarbourFloorY, m_table.m_surfaces[ESurface_Pavement].m_type);
        m_water = m_writer.AddLevelSurface(DemoRing::kHarbourWaterY, DemoRing::kWaterSurfaceType);
        if (m_table.HasHill())
        {
            const Table::Hill& hill = m_table.m_hill;
            const uint8_t type = m_table.m_surfaces[ESurface_Pavement].m_type;
            const float slope = hill.m_rise / hill.m_run;
            const float x = 0.5f * (hill.m_west + hill.m_east);
            // Each slope is fixed by a point of height 0: the rise at the foot, the fall at the
            // far end. With a run of 30, a rise of 6, a top of 10 and the foot at z = 100, the
            // slopes are 0.2 and -0.2 and the fall reaches 0 at 170, just as OnHill computes it.
            m_hill[0] = m_writer.AddSlopedSurface(0.0f, slope, x, hill.m_foot, 0.0f, type);
            m_hill[1] = m_writer.AddLevelSurface(hill.m_rise, type);
            m_hill[2] =
                m_writer.AddSlopedSurface(0.0f, -slope, x, hill.m_foot + 2.0f * hill.m_run + hill.m_top, 0.0f, type);
        }
    }

private:
    struct Line
    {
        bool m_alongX = true;
        float m_t = 0.5f;
        ESurface m_below = ESurface_Pavement;
        ESurface m_above = ESurface_Pavement;
    };

    /// One of the table's lines that parts the area into two uniform sides.
    bool FindLine(const Area& area, Line& out) const
    {
        // The first line that fits is taken, x before z. For a cell from x = 96 to 120 and a line
        // at 106, t = 10 / 24 = 0.417; a line on or outside the cell's edge gives t of 0 or less,
        // or 1 or more, and is passed over.
        for (const bool lineAlongX : {true, false})
            for (const float line : m_lines)
            {
                const float start = lineAlongX ? area.m_x0 : area.m_z0;
                const float size = lineAlongX ? area.m_sizeX : area.m_sizeZ;
                const float t = (line - start) / size;
                ESurface below = ESurface_Pavement;
                ESurface above = ESurface_Pavement;
                if (t <= 0.0f || t >= 1.0f || !Uniform(m_table, area, lineAlongX, 0.0f, t, below) ||
                    !Uniform(m_table, area, lineAlongX, t, 1.0f, above))
                    continue;
                out = Line{lineAlongX, t, below, above};
                return true;
            }
        return false;
    }

    // The node holds a * x + b * z + c in fractions of the cell, scaled by 10000. For t = 0.25
    // along x that is 10000, 0 and -2500, positive beyond the line, so the front is the upper
    // side. As t stays below 1, c fits in 16 bits. Front 0 and back 1 pick from the surface list
    // given with the node, which must therefore name the upper surface first.
    static GroundTreeNode Node(bool alongX, float t)
    {
        GroundTreeNode node;
        node.m_a = alongX ? int16_t(kNodeUnit) : int16_t(0);
        node.m_b = alongX ? int16_t(0) : int16_t(kNodeUnit);
        node.m_c = int16_t(-std::lround(t * kNodeUnit));
        node.m_front = 0;
        node.m_back = 1;
        return node;
    }

    /// One node dividing the cell at fraction t along an axis: the upper side in front.
    uint16_t Tree(bool alongX, float t, ESurface below, ESurface above)
    {
        const int16_t c = int16_t(-std::lround(t * kNodeUnit));
        // Cells that the ring crosses at the same place share one tree. The key holds the rounded
        // constant, not t itself, so lines that would be stored alike are found as one.
        const auto key = std::make_tuple(alongX, c, int(below), int(above));
        const auto found = m_trees.find(key);
        if (found != m_trees.end())
            return found->second;
        const uint16_t tree = uint16_t(m_writer.AddTree({Node(alongX, t)}, {m_surfaces[above], m_surfaces[below]}));
        m_trees.emplace(key, tree);
        return tree;
    }

    const Table& m_table;
    GroundDataWriter& m_writer;
    uint16_t m_surfaces[ESurface_Count] = {};
    std::vector<float> m_lines;
    std::map<std::tuple<bool, int16_t, int, int>, uint16_t> m_trees;
    uint16_t m_floor = 0;
    uint16_t m_harbourFloor = 0;
    uint16_t m_water = 0;
    uint16_t m_hill[3] = {};
};
} // namespace

// The order decides where shapes overlap: a ramp wins over the ring, road over kerb, and both over
// gravel, so a gravel patch drawn across the road shows only beside it.
ESurface Table::SurfaceAt(float x, float z) const
{
    float rampHeight = 0.0f;
    if (OnRamp(x, z, rampHeight))
        return ESurface_Road;
    // The larger of |x| and |z| gives square rings instead of round ones. With a half side of 100
    // and a road half width of 6, the point (103, 40) is 3 from the centre line and so on the
    // road.
    const float fromCentreLine = std::fabs(std::max(std::fabs(x), std::fabs(z)) - m_ringHalfSide);
    if (fromCentreLine <= m_roadHalfWidth)
        return ESurface_Road;
    if (fromCentreLine <= m_roadHalfWidth + m_kerbWidth)
        return ESurface_Kerb;
    if (HasGravel() && x >= m_gravel[0] && x < m_gravel[2] && z >= m_gravel[1] && z < m_gravel[3])
        return ESurface_Gravel;
    return ESurface_Pavement;
}

// Gives 1 on the rise, 2 on the top, 3 on the fall and 0 off the hill, where the height is left
// untouched. With a run of 30, a rise of 6 and a top of 10, a point 15 past the foot is at height
// 3, and so is one 55 past it: 6 * (1 - 15 / 30).
int32_t Table::OnHill(float x, float z, float& height) const
{
    if (!HasHill() || x < m_hill.m_west || x >= m_hill.m_east)
        return 0;
    const float along = z - m_hill.m_foot;
    const float fallFrom = m_hill.m_run + m_hill.m_top;
    if (along < 0.0f || along >= fallFrom + m_hill.m_run)
        return 0;
    if (along < m_hill.m_run)
    {
        height = m_hill.m_rise * along / m_hill.m_run;
        return 1;
    }
    if (along < fallFrom)
    {
        height = m_hill.m_rise;
        return 2;
    }
    height = m_hill.m_rise * (1.0f - (along - fallFrom) / m_hill.m_run);
    return 3;
}

// The ends are left out here and belong to the ramps, whose distance starts at 0 there, so no
// point is both over the passage and on a ramp.
bool OverPassage(float x, float z)
{
    return std::fabs(x - DemoRing::kUnderpassX) < DemoRing::kUnderpassHalfWidth &&
           std::fabs(z - DemoRing::kUnderpassZ) < DemoRing::kUnderpassHalfLength;
}

// Both ramps are handled at once by measuring from the nearer end of the passage. The height runs
// from the floor's at that end to 0 at the ramp's outer end; a floor at -6 and a ramp of 24 give
// -3 halfway. Off the ramps the height is left untouched.
bool OnRamp(float x, float z, float& height)
{
    const float along = std::fabs(z - DemoRing::kUnderpassZ) - DemoRing::kUnderpassHalfLength;
    if (!(std::fabs(x - DemoRing::kUnderpassX) < DemoRing::kUnderpassHalfWidth && along >= 0.0f &&
          along < DemoRing::kUnderpassRampLength))
        return false;
    height = DemoRing::kUnderpassFloorY * (1.0f - along / DemoRing::kUnderpassRampLength);
    return true;
}

// The height a car stands at: on a ramp that is the sloping deck. Over the covered passage it is
// the upper surface, not the floor below.
float DrivenHeight(const Table& table, float x, float z)
{
    float height = 0.0f;
    if (OnRamp(x, z, height) || table.OnHill(x, z, height) != 0)
        return height;
    return StoredHeight(table, table.SurfaceAt(x, z));
}

// Differs from DrivenHeight on the ramps alone: there the ground data holds the level floor under
// the deck, so that floor's stored height is the answer.
float GroundHeight(const Table& table, float x, float z)
{
    float height = 0.0f;
    if (OnRamp(x, z, height))
        return StoredLevelHeight(DemoRing::kUnderpassFloorY);
    if (table.OnHill(x, z, height) != 0)
        return height;
    return StoredHeight(table, table.SurfaceAt(x, z));
}

bool ParseTable(const std::string& text, Table& table, std::string& error)
{
    // Starts from the defaults, so nothing of an earlier table stays behind when the text leaves
    // out an optional key.
    table = Table();
    bool seen[ESurface_Count] = {};
    size_t number = 0;
    // The handler answers an empty text for an accepted line and a reason for a refused one. Its
    // result type is deduced, so every return has to be a std::string; a bare literal beside them
    // would not compile.
    const bool read = DemoFiles::ParseTableLines(
        text, kTablePath, error, number, [&](const std::string& key, std::istringstream& words) {
            if (key == "Surface")
            {
                std::string name;
                uint32_t type = 0;
                float height = 0.0f;
                // The height test is written as a negated "less than" so that a NaN is refused
                // too; the edge and hill tests below do the same.
                if (!(words >> name >> type >> height) || type > 63 || !(std::fabs(height) < 1000.0f))
                    return std::string("a surface needs a name, a type (0-63) and a height");
                const auto* const at = std::find_if(std::begin(kSurfaceNames), std::end(kSurfaceNames),
                                                    [&](const char* known) { return name == known; });
                if (at == std::end(kSurfaceNames))
                    return "unknown surface " + name;
                // The name's place in the list is used as the surface's number, so kSurfaceNames
                // must keep the order of ESurface. A surface named twice keeps its last line.
                const auto index = size_t(at - std::begin(kSurfaceNames));
                table.m_surfaces[index] = Table::Surface{uint8_t(type), height};
                seen[index] = true;
                return std::string();
            }
            if (key == "CellSize")
            {
                // A size of 24 gives 32 whole cells a side; 20 leaves a remainder of 8 and is
                // refused, since the cells would not fill the region.
                if (!(words >> table.m_cellSize) || !(table.m_cellSize >= 1.0f) ||
                    std::fmod(kRegionSize, table.m_cellSize) != 0.0f)
                    return std::string("the cell size must divide the region's 768");
                return std::string();
            }
            if (key == "Gravel")
            {
                float* const edges = table.m_gravel;
                if (!(words >> edges[0] >> edges[1] >> edges[2] >> edges[3]) || !(edges[0] < edges[2]) ||
                    !(edges[1] < edges[3]) ||
                    !(std::fabs(edges[0]) < 1.0e5f && std::fabs(edges[1]) < 1.0e5f && std::fabs(edges[2]) < 1.0e5f &&
                      std::fabs(edges[3]) < 1.0e5f))
                    return std::string("the gravel patch needs its west, south, east and north edges");
                return std::string();
            }
            if (key == "Hill")
            {
                Table::Hill& hill = table.m_hill;
                // A rise less than the run keeps the slope below 1, that is under 45 degrees, and
                // a run above 0 keeps the divisions in OnHill defined. A top of length 0 is
                // allowed and makes a ridge.
                if (!(words >> hill.m_west >> hill.m_east >> hill.m_foot >> hill.m_run >> hill.m_rise >> hill.m_top) ||
                    !(hill.m_west < hill.m_east) || !(hill.m_run > 0.0f) || !(hill.m_rise > 0.0f) ||
                    !(hill.m_rise < hill.m_run) || !(hill.m_top >= 0.0f) ||
                    !(std::fabs(hill.m_west) < 1.0e5f && std::fabs(hill.m_east) < 1.0e5f &&
                      std::fabs(hill.m_foot) < 1.0e5f && hill.m_run < 1.0e5f && hill.m_top < 1.0e5f))
                {
                    hill = Table::Hill();
                    return std::string("the hill needs its west and east edges, its foot, its run, a rise less than "
                                       "the run and the length of its top");
                }
                return std::string();
            }
            return "unknown key " + key;
        });
    if (!read)
        return false;
    // Checked after the whole text is read, so the lines may come in any order. Gravel's surface
    // is needed only when the table has a gravel patch.
    for (int s = 0; s < ESurface_Count; ++s)
        if (!seen[s] && (s != ESurface_Gravel || table.HasGravel()))
            return DemoFiles::FailTableLine(kTablePath, number, std::string("no surface ") + kSurfaceNames[s], error);
    return true;
}

bool ReadTable(const std::filesystem::path& sourceDir, Table& table, std::string& error)
{
    return DemoFiles::ReadSourceTable(sourceDir, kTablePath, table, error, ParseTable);
}

// Regions are numbered from the north-west corner, eastwards and then southwards, about a centre
// at the origin. In a grid of 4, region 5 is column 1, row 1: west = -1536 + 768 = -768 and south
// = 1536 - 2 * 768 = 0. The grid size must not be 0.
void RegionCorner(uint32_t region, uint32_t gridSize, float& west, float& south)
{
    const float half = 0.5f * kRegionSize * float(gridSize);
    west = -half + kRegionSize * float(region % gridSize);
    south = half - kRegionSize * float(region / gridSize + 1);
}

std::vector<uint8_t> WriteRegionGround(const Table& table, uint32_t region, uint32_t gridSize)
{
    float west = 0.0f;
    float south = 0.0f;
    RegionCorner(region, gridSize, west, south);
    const auto cells = uint32_t(kRegionSize / table.m_cellSize);
    GroundDataWriter writer(cells, cells, west, south, table.m_cellSize, table.m_cellSize);
    RegionBuilder builder(table, writer);
    builder.AddFloor();
    // Rows of cells count northwards from the south edge, the opposite way to the rows of regions.
    for (uint32_t row = 0; row < cells; ++row)
        for (uint32_t column = 0; column < cells; ++column)
        {
            const Area area{west + float(column) * table.m_cellSize, south + float(row) * table.m_cellSize,
                            table.m_cellSize, table.m_cellSize};
            // The middle alone sorts the cell, so ramps, hill, harbour and passage come out in
            // whole cells; their edges match the height queries exactly only where they lie on
            // cell edges.
            const float middleX = area.m_x0 + 0.5f * area.m_sizeX;
            const float middleZ = area.m_z0 + 0.5f * area.m_sizeZ;
            float rampHeight = 0.0f;
            const int32_t hillPart = table.OnHill(middleX, middleZ, rampHeight);
            // Ramps come before the hill, as in DrivenHeight and GroundHeight, so the data and the
            // queries agree on a cell that both would claim. The height both tests write is not
            // needed here.
            if (OnRamp(middleX, middleZ, rampHeight))
                builder.BuildRamp(row * cells + column);
            else if (hillPart != 0)
                builder.BuildHill(row * cells + column, hillPart);
            else if (DemoRing::InHarbour(middleX, middleZ))
                builder.BuildHarbour(row * cells + column);
            else if (OverPassage(middleX, middleZ))
                builder.BuildLayered(row * cells + column, area);
            else
                builder.Build(row * cells + column, area, 0, true);
        }
    return writer.Write();
}

// A one-cell writer is made just to ask for the height in its stored form, so the rounding is the
// writer's own and is not repeated here.
float StoredLevelHeight(float height)
{
    GroundDataWriter writer(1, 1, 0.0f, 0.0f, 1.0f, 1.0f);
    return writer.StoredLevelHeight(height);
}

float StoredHeight(const Table& table, ESurface surface)
{
    return StoredLevelHeight(table.m_surfaces[surface].m_height);
}
}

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
    return !first;
}

class RegionBuilder
{
public:
    RegionBuilder(const Table& table, GroundDataWriter& writer) : m_table(table), m_writer(writer)
    {
        for (int s = 0; s < ESurface_Count; ++s)
            m_surfaces[s] = writer.AddLevelSurface(table.m_surfaces[s].m_height, table.m_surfaces[s].m_type);
        const float edges[] = {table.m_ringHalfSide - table.m_roadHalfWidth - table.m_kerbWidth,
                               table.m_ringHalfSide - table.m_roadHalfWidth,
                               table.m_ringHalfSide + table.m_roadHalfWidth,
                               table.m_ringHalfSide + table.m_roadHalfWidth + table.m_kerbWidth};
        for (const float edge : edges)
        {
            m_lines.push_back(edge);
            m_lines.push_back(-edge);
        }
        if (table.HasGravel())
            m_lines.insert(m_lines.end(), std::begin(table.m_gravel), std::end(table.m_gravel));
    }

    void Build(uint32_t cell, const Area& area, int depth, bool alongX)
    {
        ESurface surface = ESurface_Pavement;
        if (Uniform(m_table, area, true, 0.0f, 1.0f, surface))
        {
            m_writer.SetOnePlane(cell, m_surfaces[surface]);
            return;
        }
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
                m_writer.SetTrees(cell, Tree(lineAlongX, t, below, above), 1);
                return;
            }
        if (depth >= kMaxSplitDepth)
        {
            m_writer.SetOnePlane(cell, m_surfaces[m_table.SurfaceAt(area.m_x0 + 0.5f * area.m_sizeX,
                                                                    area.m_z0 + 0.5f * area.m_sizeZ)]);
            return;
        }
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

private:
    /// One node dividing the cell at fraction t along an axis: the upper side in front.
    uint16_t Tree(bool alongX, float t, ESurface below, ESurface above)
    {
        const int16_t c = int16_t(-std::lround(t * kNodeUnit));
        const auto key = std::make_tuple(alongX, c, int(below), int(above));
        const auto found = m_trees.find(key);
        if (found != m_trees.end())
            return found->second;
        GroundTreeNode node;
        node.m_a = alongX ? int16_t(kNodeUnit) : int16_t(0);
        node.m_b = alongX ? int16_t(0) : int16_t(kNodeUnit);
        node.m_c = c;
        node.m_front = 0;
        node.m_back = 1;
        const uint16_t tree = uint16_t(m_writer.AddTree({node}, {m_surfaces[above], m_surfaces[below]}));
        m_trees.emplace(key, tree);
        return tree;
    }

    const Table& m_table;
    GroundDataWriter& m_writer;
    uint16_t m_surfaces[ESurface_Count] = {};
    std::vector<float> m_lines;
    std::map<std::tuple<bool, int16_t, int, int>, uint16_t> m_trees;
};
} // namespace

ESurface Table::SurfaceAt(float x, float z) const
{
    const float fromCentreLine = std::fabs(std::max(std::fabs(x), std::fabs(z)) - m_ringHalfSide);
    if (fromCentreLine <= m_roadHalfWidth)
        return ESurface_Road;
    if (fromCentreLine <= m_roadHalfWidth + m_kerbWidth)
        return ESurface_Kerb;
    if (HasGravel() && x >= m_gravel[0] && x < m_gravel[2] && z >= m_gravel[1] && z < m_gravel[3])
        return ESurface_Gravel;
    return ESurface_Pavement;
}

bool ParseTable(const std::string& text, Table& table, std::string& error)
{
    table = Table();
    bool seen[ESurface_Count] = {};
    bool ring = false;
    size_t number = 0;
    const bool read = DemoFiles::ParseTableLines(text, kTablePath, error, number, [&](const std::string& key,
                                                                                       std::istringstream& words) {
        if (key == "Surface")
        {
            std::string name;
            uint32_t type = 0;
            float height = 0.0f;
            if (!(words >> name >> type >> height) || type > 63 || !(std::fabs(height) < 1000.0f))
                return std::string("a surface needs a name, a type (0-63) and a height");
            const auto* const at = std::find_if(std::begin(kSurfaceNames), std::end(kSurfaceNames),
                                                [&](const char* known) { return name == known; });
            if (at == std::end(kSurfaceNames))
                return "unknown surface " + name;
            const auto index = size_t(at - std::begin(kSurfaceNames));
            table.m_surfaces[index] = Table::Surface{uint8_t(type), height};
            seen[index] = true;
            return std::string();
        }
        if (key == "CellSize")
        {
            if (!(words >> table.m_cellSize) || !(table.m_cellSize >= 1.0f) ||
                std::fmod(kRegionSize, table.m_cellSize) != 0.0f)
                return std::string("the cell size must divide the region's 768");
            return std::string();
        }
        if (key == "Ring")
        {
            if (!(words >> table.m_ringHalfSide >> table.m_roadHalfWidth >> table.m_kerbWidth) ||
                !(table.m_roadHalfWidth > 0.0f) || !(table.m_kerbWidth > 0.0f) ||
                !(table.m_ringHalfSide > table.m_roadHalfWidth + table.m_kerbWidth))
                return std::string("the ring needs a half side, a road half width and a kerb width");
            ring = true;
            return std::string();
        }
        if (key == "Gravel")
        {
            float* const edges = table.m_gravel;
            if (!(words >> edges[0] >> edges[1] >> edges[2] >> edges[3]) || !(edges[0] < edges[2]) ||
                !(edges[1] < edges[3]) || !(std::fabs(edges[0]) < 1.0e5f && std::fabs(edges[1]) < 1.0e5f &&
                                            std::fabs(edges[2]) < 1.0e5f && std::fabs(edges[3]) < 1.0e5f))
                return std::string("the gravel patch needs its west, south, east and north edges");
            return std::string();
        }
        return "unknown key " + key;
    });
    if (!read)
        return false;
    for (int s = 0; s < ESurface_Count; ++s)
        if (!seen[s] && (s != ESurface_Gravel || table.HasGravel()))
            return DemoFiles::FailTableLine(kTablePath, number, std::string("no surface ") + kSurfaceNames[s], error);
    if (!ring)
        return DemoFiles::FailTableLine(kTablePath, number, "no ring road", error);
    return true;
}

bool ReadTable(const std::filesystem::path& sourceDir, Table& table, std::string& error)
{
    return DemoFiles::ReadSourceTable(sourceDir, kTablePath, table, error, ParseTable);
}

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
    for (uint32_t row = 0; row < cells; ++row)
        for (uint32_t column = 0; column < cells; ++column)
        {
            const Area area{west + float(column) * table.m_cellSize, south + float(row) * table.m_cellSize,
                            table.m_cellSize, table.m_cellSize};
            builder.Build(row * cells + column, area, 0, true);
        }
    return writer.Write();
}

float StoredHeight(const Table& table, ESurface surface)
{
    GroundDataWriter writer(1, 1, 0.0f, 0.0f, 1.0f, 1.0f);
    return writer.StoredLevelHeight(table.m_surfaces[surface].m_height);
}
}

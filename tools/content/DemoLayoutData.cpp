/*
 * Turns the layout's text table into a CityLayoutSpec and that spec into the bytes of the layout
 * file. BuildLayout passes one spec through three steps: ReadTable fills in the counts, the grid
 * and the interior, BuildRegionBlocks makes the byte blocks, and CityLayoutWriter writes the
 * result. The order matters, because the block lists are sized from the region count and the
 * interiors that the table step left in the spec. The first step that returns false ends the
 * chain.
 */
#include "tools/content/DemoLayoutData.h"
#include "tools/content/DemoRoadData.h"

#include "tools/content/DemoFiles.h"

#include "tools/content/DemoCityData.h"
#include "tools/content/DemoGroundData.h"
#include "tools/content/DemoRing.h"
#include "world/Spooling/CityLayoutIndex.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace DemoLayoutData
{

bool ParseTable(const std::string& text, CityLayoutSpec& spec, std::string& error)
{
    spec = CityLayoutSpec();
    size_t number = 0;
    // The callback answers each key with an empty string when the line is accepted, or with the
    // reason when it is not.
    const bool read = DemoFiles::ParseTableLines(text, kTablePath, error, number, [&](const std::string& key,
                                                                                       std::istringstream& words) {
        if (key == "Regions" || key == "SuperRegions" || key == "SuperRegionZones")
        {
            uint32_t value = 0;
            if (!(words >> value))
                return key + " needs a number";
            if (key == "Regions")
                spec.m_regionCount = value;
            else if (key == "SuperRegions")
                spec.m_superRegionCount = value;
            else
                spec.m_superRegionZones = uint8_t(value);
            return std::string();
        }
        if (key == "Cells")
        {
            // The row's length and its highest cell value come from the counts read so far, so the
            // Regions and SuperRegions lines must stand before the first Cells line.
            const uint32_t n = CityLayoutIndex::GridSizeFor(spec.m_regionCount);
            for (uint32_t i = 0; i < n; ++i)
            {
                uint32_t cell = 0;
                if (!(words >> cell) || cell >= spec.m_superRegionCount)
                    return std::string("a row needs one known super region per cell");
                spec.m_cells.push_back(uint8_t(cell));
            }
            return std::string();
        }
        return "unknown key " + key;
    });
    if (!read)
        return false;
    const uint32_t n = CityLayoutIndex::GridSizeFor(spec.m_regionCount);
    // Rows are appended one after another, so only the total shows a missing or surplus row: with
    // n = 4, four rows give the 16 cells needed, while three give 12 and fail.
    if (spec.m_cells.size() != size_t(n) * n)
        return DemoFiles::FailTableLine(kTablePath, number, "the cell rows do not cover the grid", error);
    // The one interior: the underpass, at its place in the ring's table, with no inner part.
    CityLayoutSpec::Interior underpass;
    underpass.m_x = DemoRing::kUnderpassX;
    underpass.m_z = DemoRing::kUnderpassZ;
    underpass.m_radius = DemoRing::kUnderpassLoadRadius;
    underpass.m_innerValue = 0;
    spec.m_interiors.push_back(underpass);
    return true;
}

bool ReadTable(const std::filesystem::path& sourceDir, CityLayoutSpec& spec, std::string& error)
{
    return DemoFiles::ReadSourceTable(sourceDir, kTablePath, spec, error, ParseTable);
}

bool BuildRegionBlocks(const std::filesystem::path& sourceDir, CityLayoutSpec& spec, std::string& error)
{
    DemoGroundData::Table ground;
    DemoCityData::Table city;
    if (!DemoGroundData::ReadTable(sourceDir, ground, error) || !DemoCityData::ReadTable(sourceDir, city, error))
        return false;
    const uint32_t n = CityLayoutIndex::GridSizeFor(spec.m_regionCount);
    // Every region gets its slot before the loop, which writes by region index; assign also drops
    // blocks from an earlier call.
    spec.m_regionBlocks.assign(spec.m_regionCount, {});
    for (uint32_t region = 0; region < spec.m_regionCount; ++region)
        if (!DemoCityData::BuildRegionBlock(city, ground, region, n, spec.m_regionBlocks[region], error))
            return false;
    std::vector<uint8_t> roads;
    std::vector<uint8_t> names;
    // Roads and names come first because the permanent block takes both as input; the || chain
    // runs left to right and stops at the first failure.
    if (!DemoRoadData::BuildAiExport(sourceDir, roads, error) ||
        !DemoCityData::BuildNamedRecords(city, ground, n, names, error) ||
        !DemoCityData::BuildPermanentBlock(city, spec.m_permanentBlock, error, roads, names))
        return false;
    // The one interior is the underpass.
    spec.m_interiorBlocks.assign(spec.m_interiors.size(), {});
    // Slot 0 exists only if the spec has an interior; without one this succeeds and leaves the
    // interior blocks empty.
    return spec.m_interiors.empty() || DemoCityData::BuildUnderpassBlock(city, spec.m_interiorBlocks[0], error);
}

bool BuildLayout(const std::filesystem::path& sourceDir, std::vector<uint8_t>& out, std::string& error)
{
    CityLayoutSpec spec;
    return ReadTable(sourceDir, spec, error) && BuildRegionBlocks(sourceDir, spec, error) &&
           CityLayoutWriter::WriteFile(spec, out, error);
}
}

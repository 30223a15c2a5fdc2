#include "tools/content/DemoLayoutData.h"

#include "core/files/ChunkArchiveWriter.h"
#include "tools/content/DemoGroundData.h"
#include "world/Spooling/CityLayoutIndex.h"
#include "world/chunks/LevelChunkKinds.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace DemoLayoutData
{
namespace
{
/// The entry version of the ground chunks the game reads.
constexpr uint8_t kGroundEntryVersion = 1;

bool Fail(std::string& error, size_t line, const std::string& what)
{
    error = std::string(kTablePath) + " line " + std::to_string(line) + ": " + what;
    return false;
}
} // namespace

bool ParseTable(const std::string& text, CityLayoutSpec& spec, std::string& error)
{
    spec = CityLayoutSpec();
    std::istringstream lines(text);
    std::string line;
    size_t number = 0;
    while (std::getline(lines, line))
    {
        ++number;
        std::istringstream words(line);
        std::string key;
        if (!(words >> key) || key[0] == '#')
            continue;
        if (key == "Regions" || key == "SuperRegions" || key == "SuperRegionZones")
        {
            uint32_t value = 0;
            if (!(words >> value))
                return Fail(error, number, key + " needs a number");
            if (key == "Regions")
                spec.m_regionCount = value;
            else if (key == "SuperRegions")
                spec.m_superRegionCount = value;
            else
                spec.m_superRegionZones = uint8_t(value);
        }
        else if (key == "Cells")
        {
            const uint32_t n = CityLayoutIndex::GridSizeFor(spec.m_regionCount);
            for (uint32_t i = 0; i < n; ++i)
            {
                uint32_t cell = 0;
                if (!(words >> cell) || cell >= spec.m_superRegionCount)
                    return Fail(error, number, "a row needs one known super region per cell");
                spec.m_cells.push_back(uint8_t(cell));
            }
        }
        else if (key == "Interior")
        {
            CityLayoutSpec::Interior interior;
            if (!(words >> interior.m_x >> interior.m_z >> interior.m_radius >> interior.m_innerValue))
                return Fail(error, number, "an interior needs x, z, radius and inner value");
            spec.m_interiors.push_back(interior);
        }
        else
        {
            return Fail(error, number, "unknown key " + key);
        }
    }
    const uint32_t n = CityLayoutIndex::GridSizeFor(spec.m_regionCount);
    if (spec.m_cells.size() != size_t(n) * n)
        return Fail(error, number, "the cell rows do not cover the grid");
    return true;
}

bool ReadTable(const std::filesystem::path& sourceDir, CityLayoutSpec& spec, std::string& error)
{
    std::ifstream file(sourceDir / kTablePath, std::ios::binary);
    if (!file)
    {
        error = "cannot read " + (sourceDir / kTablePath).string();
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return ParseTable(text, spec, error);
}

bool BuildRegionBlocks(const std::filesystem::path& sourceDir, CityLayoutSpec& spec, std::string& error)
{
    DemoGroundData::Table ground;
    if (!DemoGroundData::ReadTable(sourceDir, ground, error))
        return false;
    const uint32_t n = CityLayoutIndex::GridSizeFor(spec.m_regionCount);
    spec.m_regionBlocks.assign(spec.m_regionCount, {});
    for (uint32_t region = 0; region < spec.m_regionCount; ++region)
    {
        const std::vector<uint8_t> grtd = DemoGroundData::WriteRegionGround(ground, region, n);
        ChunkArchiveWriter block(EChunkLayout_Image);
        if (!block.AddEntry(LevelChunkKinds::kGrtd, kGroundEntryVersion, grtd.data(), uint32_t(grtd.size()), "Ground") ||
            !block.Write(spec.m_regionBlocks[region], error))
        {
            if (error.empty())
                error = "cannot write the ground of region " + std::to_string(region);
            return false;
        }
    }
    return true;
}

bool BuildLayout(const std::filesystem::path& sourceDir, std::vector<uint8_t>& out, std::string& error)
{
    CityLayoutSpec spec;
    return ReadTable(sourceDir, spec, error) && BuildRegionBlocks(sourceDir, spec, error) &&
           CityLayoutWriter::WriteFile(spec, out, error);
}
}

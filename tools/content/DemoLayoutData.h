#pragma once

#include "tools/content/CityLayoutWriter.h"

#include <filesystem>
#include <string>
#include <vector>

/// The demo city's layout, "Cities\Demo\city.lay", made from its table in the sources.
namespace DemoLayoutData
{
/// The table, beside the layout's place in the sources.
inline constexpr const char* kTablePath = "Cities/Demo/layout.txt";

/// Reads the table's text into a spec, with the underpass (DemoRing) as its one interior; false
/// with a message naming the line.
bool ParseTable(const std::string& text, CityLayoutSpec& spec, std::string& error);
/// Reads the table from the sources folder.
bool ReadTable(const std::filesystem::path& sourceDir, CityLayoutSpec& spec, std::string& error);
/// The blocks of the described layout: each region's (its ground and static world), the permanent
/// region's and the underpass's, from the ground and city tables in the sources.
bool BuildRegionBlocks(const std::filesystem::path& sourceDir, CityLayoutSpec& spec, std::string& error);
bool BuildLayout(const std::filesystem::path& sourceDir, std::vector<uint8_t>& out, std::string& error);
}

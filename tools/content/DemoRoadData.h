#pragma once

#include "tools/content/RoadNetworkWriter.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

/// The demo city's road network, "Cities/Demo/roads.txt" in the sources, laid along the ring road
/// of the ring's one table: written as the "AIEX" entry of the permanent region's block.
namespace DemoRoadData
{
inline constexpr const char* kTablePath = "Cities/Demo/roads.txt";

enum ESide : uint32_t
{
    ESide_South = 0,
    ESide_East,
    ESide_North,
    ESide_West,
    ESide_Count
};

struct Table
{
    struct Section
    {
        std::string m_name;
        ESide m_side = ESide_South;
        std::string m_kind;
    };
    struct Kind
    {
        std::string m_name;
        std::vector<float> m_lanes;
        float m_parking = 0.0f; ///< 0: none
    };
    std::vector<Section> m_sections;
    std::vector<Kind> m_kinds;
    float m_cornerCut = 0.0f;
    bool m_hasCrossing = false;
    ESide m_crossingSide = ESide_South;
    float m_crossingCentre = 0.0f;
    float m_crossingWidth = 0.0f;
    float m_pavementBeyond = 0.0f;
    float m_pavementHeight = 0.0f;
    std::vector<std::string> m_plainCrossings;
    int32_t m_grid[4] = {};
    std::vector<std::string> m_track;
};

bool ParseTable(const std::string& text, Table& table, std::string& error);
bool ReadTable(const std::filesystem::path& sourceDir, Table& table, std::string& error);
/// The network's tables, the road's centre line at `roadHeight`.
bool BuildTables(const Table& table, float roadHeight, RoadNetworkTables& out, std::string& error);
/// The "AIEX" entry's bytes from the sources.
bool BuildAiExport(const std::filesystem::path& sourceDir, std::vector<uint8_t>& out, std::string& error);
}

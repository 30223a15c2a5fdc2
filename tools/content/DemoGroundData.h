#pragma once

#include "tools/content/DemoRing.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

/// The demo city's ground, "Cities/Demo/ground.txt" in the sources: a ring road round the middle
/// region, parted by kerbs from the pavement that covers the rest, written as one GRTD per region.
/// The ring's place and the underpass come from the ring's table (DemoRing), not from the text:
/// where the passage runs under the road its cells hold a second layer, the passage's floor, and
/// under its ramps (tilted boxes of the static world, DemoCityData) the floor runs on.
namespace DemoGroundData
{
inline constexpr const char* kTablePath = "Cities/Demo/ground.txt";
inline constexpr float kRegionSize = 768.0f;

enum ESurface : int32_t
{
    ESurface_Road = 0,
    ESurface_Kerb = 1,
    ESurface_Pavement = 2,
    /// A patch by the road (the "Gravel" key); its surface line is needed only with the patch.
    ESurface_Gravel = 3,
    ESurface_Count = 4,
};
/// The surfaces' names in the source tables.
inline constexpr const char* kSurfaceNames[ESurface_Count] = {"road", "kerb", "pavement", "gravel"};

struct Table
{
    struct Surface
    {
        uint8_t m_type = 0;
        float m_height = 0.0f;
    };
    Surface m_surfaces[ESurface_Count];
    float m_cellSize = 8.0f;
    float m_ringHalfSide = DemoRing::kCentreHalfSide;
    float m_roadHalfWidth = DemoRing::kRoadHalfWidth;
    float m_kerbWidth = DemoRing::kKerbWidth;
    /// The gravel patch: west, south, east and north edges (none when west is not below east).
    float m_gravel[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    /// A hill of sloped ground across z: it rises north from its foot, runs level on its top and
    /// falls again, between its west and east edges (none when west is not below east).
    struct Hill
    {
        float m_west = 0.0f;
        float m_east = 0.0f;
        /// Where the rise begins.
        float m_foot = 0.0f;
        /// The length of each slope along z, and the height it climbs.
        float m_run = 0.0f;
        float m_rise = 0.0f;
        /// The length of the level top along z.
        float m_top = 0.0f;
    };
    Hill m_hill;

    bool HasGravel() const { return m_gravel[0] < m_gravel[2]; }
    bool HasHill() const { return m_hill.m_west < m_hill.m_east; }
    /// Which part of the hill the point lies on: 0 none, 1 the rise, 2 the top, 3 the fall; its
    /// height there.
    int32_t OnHill(float x, float z, float& height) const;

    /// Which surface the table lays at the point (on a ramp: the road).
    ESurface SurfaceAt(float x, float z) const;
};

/// The underpass's ground (DemoRing): whether the point lies over the covered passage, where the
/// ground has its floor below the surface.
bool OverPassage(float x, float z);
/// Whether the point lies on one of the passage's ramps, and the ramp's height there.
bool OnRamp(float x, float z, float& height);
/// The height a car driving in from above finds at the point: a ramp's deck, or the surface's.
float DrivenHeight(const Table& table, float x, float z);
/// The ground's height at the point from above: under a ramp the passage's floor, else the surface's.
float GroundHeight(const Table& table, float x, float z);
/// The height a level surface at `height` is stored at.
float StoredLevelHeight(float height);

bool ParseTable(const std::string& text, Table& table, std::string& error);
bool ReadTable(const std::filesystem::path& sourceDir, Table& table, std::string& error);

/// The west (x) and south (z) edges of region `region` of an n x n grid of regions centred on the
/// origin, numbered x fastest from the north-west.
void RegionCorner(uint32_t region, uint32_t gridSize, float& west, float& south);

/// The GRTD data of one region.
std::vector<uint8_t> WriteRegionGround(const Table& table, uint32_t region, uint32_t gridSize);
/// The height the game reads back for a surface of the table (as the data's scale rounds it).
float StoredHeight(const Table& table, ESurface surface);
}

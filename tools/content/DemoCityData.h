#pragma once

#include "tools/content/DemoProjectionData.h"
#include "tools/content/DemoGroundData.h"
#include "tools/content/DemoPropData.h"
#include "tools/content/DemoSignData.h"
#include "tools/content/DemoParticleEffectData.h"
#include "tools/content/EntityRecordTreeWriter.h"
#include "world/static/PackedPlacement.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

/// The demo city's static world, "Cities/Demo/city.txt" in the sources: the models of its model
/// table (ground tiles and boxes), the buildings beside the ring road, the entity records and the
/// underpass; and the blocks of the layout made from it. Each region's block lists its collision
/// region ("JNR!") before its instance block ("GEBI") and quadtree ("SCND"), then its entity
/// records ("ATRD") and its buildings' occluders ("OCGD"); the permanent region's block holds the
/// models ("MDXN"), their collision shapes ("GEPM"), the props' descriptions ("PROP") and the
/// entity records by id ("ASRD"); the
/// underpass's block its collision region, instance block and room table ("IRDT").
namespace DemoCityData
{
inline constexpr const char* kTablePath = "Cities/Demo/city.txt";
/// The set id every interior's static instances share.
inline constexpr uint32_t kInteriorSetId = 0xFFFDFFFDu;
/// The world's blob slot the city's collision shapes are registered under: the city's model table,
/// by which props find the shapes of their bodies.
inline constexpr uint32_t kBlobSlot = 8;
/// Entry versions written (the newest each reader takes).
inline constexpr uint8_t kCollisionRegionVersion = 6;
inline constexpr uint8_t kPhysicsDataVersion = 4;
inline constexpr uint8_t kInstanceBlockVersion = 10;
inline constexpr uint8_t kQuadTreeVersion = 3;
inline constexpr uint8_t kRoomTableVersion = 3;
inline constexpr uint8_t kEntityRecordVersion = 3;
inline constexpr uint8_t kGroundVersion = 1;
inline constexpr uint8_t kPropTableVersion = 3;
/// The id look-up table of the projectiles' models.
inline constexpr uint8_t kIdLookupVersion = 3;
/// The named record table of the placements missions take over.
inline constexpr uint8_t kNamedRecordVersion = 3;
/// The deepest level of a region's quadtree.
inline constexpr uint32_t kQuadTreeDepth = 8;

enum EModelKind
{
    EModelKind_Tile,  ///< a ground tile: its upper face at the placement's height
    EModelKind_Box,   ///< a box standing on its placement, with a collision box of its size
    EModelKind_Prop,  ///< a box standing on its placement that a hit can move (a PROP entry)
    EModelKind_Piece, ///< a box about its middle: a piece a prop shatters into
};

struct Model
{
    std::string m_name;
    EModelKind m_kind = EModelKind_Tile;
    DemoGroundData::ESurface m_surface = DemoGroundData::ESurface_Pavement; ///< tiles
    float m_halfX = 0.0f;
    float m_height = 0.0f; ///< boxes
    float m_halfZ = 0.0f;
    uint32_t m_colour = 0;                               ///< ARGB
    DemoPropData::PropFields m_prop;                     ///< props
    std::vector<DemoPropData::PropPieceFields> m_pieces; ///< props that shatter
};

/// One placed model: its index in the table's models, where its base stands and its turn about
/// the vertical (quarter turns).
struct Placement
{
    uint32_t m_model = 0;
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_z = 0.0f;
    uint32_t m_quarterTurns = 0;
    float m_tilt = 0.0f; ///< radians about the model's own x axis (a leaning sign, DemoSignData)
};

/// An entity record of class 8: type id, position, turn (degrees) and extents (metres).
struct Entity
{
    uint32_t m_typeId = 0;
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_z = 0.0f;
    float m_yawDegrees = 0.0f;
    float m_extents[3] = {};
};

/// A street light (entity class 4) or a light box (class 14): its type id (lights), its position,
/// the box's half sizes and its colour (RRGGBB).
struct PlacedLight
{
    uint32_t m_typeId = 0;
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_z = 0.0f;
    float m_half[3] = {};
    uint32_t m_rgb = 0;
};

/// The underpass's passage (DemoRing): along z under the ring road's south side, its floor at floorY.
struct Passage
{
    float m_x = 0.0f;
    float m_z = 0.0f;
    float m_floorY = 0.0f;
    float m_halfLength = 0.0f;
    float m_halfWidth = 0.0f;
    float m_height = 0.0f;
};

/// A placement the level's named record table names, by its model and ground position.
struct NamedPlacement
{
    std::string m_name;
    uint32_t m_model = 0;
    float m_x = 0.0f;
    float m_z = 0.0f;
};

struct Table
{
    uint32_t m_modelTable = 0;
    uint16_t m_entityBlock = 0;
    std::vector<Model> m_models;
    std::vector<Placement> m_buildings;
    /// Barrier arms, placed after the buildings (DemoBarrierData).
    std::vector<Placement> m_barriers;
    /// Flashing models and signs, placed after the buildings and before the barriers (DemoSignData).
    std::vector<DemoSignData::Flash> m_flashes;
    std::vector<Placement> m_signs;
    std::vector<Entity> m_entities;
    std::vector<PlacedLight> m_lights;
    std::vector<PlacedLight> m_lightBoxes;
    /// Trees (class 3) and traffic signals (class 5): records that place ground shadows and lamps.
    std::vector<DemoProjectionData::PlacedTree> m_trees;
    std::vector<DemoProjectionData::PlacedSignal> m_signals;
    Passage m_passage;
    /// The passage's walls and floor, in the underpass's block.
    std::vector<Placement> m_passagePieces;
    /// The ramps' decks (tilted boxes) and their walls, placed after the buildings of the regions
    /// they lie in.
    std::vector<Placement> m_ramps;
    std::vector<Placement> m_rampWalls;
    std::vector<DemoPropData::PropRow> m_propRows;
    /// Placed particle effects (class 7 entities), numbered after the entities.
    std::vector<DemoParticleEffectData::PlacedEffect> m_effects;
    /// Keys of the level's look-up table and the models they give, after the projectiles' and
    /// pistols' own.
    std::vector<std::pair<uint16_t, std::string>> m_lookups;
    /// The placements missions take over by name ("Name" lines).
    std::vector<NamedPlacement> m_named;

    /// The model's index; -1 when none has the name.
    int32_t FindModel(const std::string& name) const;
    /// The tile model of the surface and size; -1 when none.
    int32_t FindTile(DemoGroundData::ESurface surface, float halfX, float halfZ) const;
    /// A region's static set id: its region key, which its placed records carry to find their
    /// visibility entry and their projected meshes.
    static uint32_t RegionSetId(uint32_t region, uint32_t gridSize)
    {
        return DemoProjectionData::RegionKeyWord(region % gridSize, region / gridSize);
    }
    /// The 16-bit packed model id of model n.
    uint16_t PackedModelId(uint32_t model) const { return uint16_t(m_modelTable << 10 | model); }
};

bool ParseTable(const std::string& text, Table& table, std::string& error);
bool ReadTable(const std::filesystem::path& sourceDir, Table& table, std::string& error);

/// The placement fields of a placed model of the table.
PlacementFields FieldsOf(const Table& table, const Placement& placement, uint32_t index);
/// Half the larger ground extent of a placed model, metres.
float ReachOf(const Table& table, const Placement& placement);

/// A region's placements in block order: its ground tiles (laid over the ground table's surfaces),
/// the props that stand in it, then the buildings whose base stands in it. `tiles` and `props` get
/// the numbers of tiles and props. False with a reason when the table lacks a tile the ring road
/// needs or its edges miss the tiles' lattice.
bool RegionPlacements(const Table& table, const DemoGroundData::Table& ground, uint32_t region, uint32_t gridSize,
                      std::vector<Placement>& placements, uint32_t& tiles, uint32_t& props, std::string& error);
bool RegionPlacements(const Table& table, const DemoGroundData::Table& ground, uint32_t region, uint32_t gridSize,
                      std::vector<Placement>& placements, uint32_t& tiles, std::string& error);
/// The entity records (class 8) in the table's order, numbered by it.
std::vector<EntityRecordEntry> EntityRecords(const Table& table);

/// The "WORM" table naming each named placement's region set and index in its block (empty when
/// the table names none); false with a reason when a named placement is not placed.
bool BuildNamedRecords(const Table& table, const DemoGroundData::Table& ground, uint32_t gridSize,
                       std::vector<uint8_t>& out, std::string& error);

/// The block images of the layout.
bool BuildRegionBlock(const Table& table, const DemoGroundData::Table& ground, uint32_t region, uint32_t gridSize,
                      std::vector<uint8_t>& out, std::string& error);
/// The permanent region's block; with a road network, its "AIEX" entry too, and with named records,
/// its "WORM" entry.
bool BuildPermanentBlock(const Table& table, std::vector<uint8_t>& out, std::string& error,
                         const std::vector<uint8_t>& roadNetwork = {}, const std::vector<uint8_t>& namedRecords = {});
bool BuildUnderpassBlock(const Table& table, std::vector<uint8_t>& out, std::string& error);
}

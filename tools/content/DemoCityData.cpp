#include "tools/content/DemoCityData.h"

#include "tools/content/DemoGarageData.h"

#include "ai/population/roads/RoadNetworkFormat.h"

#include "core/files/ChunkArchiveWriter.h"
#include "core/files/ChunkKinds.h"
#include "core/files/FourCC.h"
#include "physics/collision/PhysicsDataBlob.h"
#include "render/resources/ModelFormat.h"
#include "render/services/OccluderData.h"
#include "tools/content/DemoBarrierData.h"
#include "tools/content/DemoFiles.h"
#include "tools/content/DemoModelData.h"
#include "tools/content/EntryBytes.h"
#include "tools/content/DemoNavMapData.h"
#include "tools/content/ModelBlockWriter.h"
#include "tools/content/OccluderSetWriter.h"
#include "tools/content/PhysicsBlobWriter.h"
#include "tools/content/PropTableWriter.h"
#include "tools/content/DemoPropData.h"
#include "tools/content/DemoRing.h"
#include "tools/content/RoomTableWriter.h"
#include "tools/content/SceneQuadTreeWriter.h"
#include "tools/content/StaticInstanceBlockWriter.h"
#include "tools/content/StaticRegionWriter.h"
#include "world/chunks/JnrChunk.h"
#include "world/chunks/LevelChunkKinds.h"
#include "world/static/PackedEntityRecord.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <numbers>

namespace DemoCityData
{
namespace
{
/// Side of the large pavement tiles and of the slots the ring road is laid in, metres.
constexpr float kLargeTile = 64.0f;
constexpr float kSlot = 8.0f;
/// Side of the tiles of the ring's corners, metres.
constexpr float kCornerTile = 2.0f;
/// The entity records' class.
constexpr uint32_t kEntityClass = 8;
constexpr uint32_t kSpawnPointClass = 1;
constexpr uint32_t kObstacleClass = 2;
constexpr uint32_t kPedestrianSpawnPointClass = 15;
/// The entity classes of street lights and light boxes, and where their records keep their colour
/// and (a box) its orientation: as the light gatherer reads them.
constexpr uint32_t kStreetLightClass = 4;
constexpr uint32_t kLightBoxClass = 14;
constexpr uint32_t kStreetLightColourAt = 8;
constexpr uint32_t kLightBoxOrientationAt = 8;

/// The class of an entity line's type id: 1 (spawn points), 2 (obstacles), 8 or 15 (where people
/// step out onto the pavement); 0 for any other.
uint32_t EntityClassOf(uint32_t typeId)
{
    for (const uint32_t entityClass : {kSpawnPointClass, kObstacleClass, kEntityClass, kPedestrianSpawnPointClass})
    {
        uint32_t first = 0;
        uint32_t last = 0;
        PackedEntityRecord::GetTypeIdRange(entityClass, first, last);
        if (typeId >= first && typeId <= last)
            return entityClass;
    }
    return 0;
}

/// A spawn point (the header and its facing as a signed byte pair: the turn from +z toward +x) or
/// an obstacle (the header alone).
EntityRecordEntry PointRecord(const Entity& entity, uint16_t number)
{
    const uint32_t entityClass = EntityClassOf(entity.m_typeId);
    EntityRecordEntry entry;
    entry.m_bytes.assign(PackedEntityRecord::GetSize(entityClass), 0);
    auto* const header = reinterpret_cast<PackedEntityRecord*>(entry.m_bytes.data());
    header->SetEntityClass(entityClass);
    header->SetTypeId(entity.m_typeId);
    header->SetPosition(Vector4(entity.m_x, entity.m_y, entity.m_z, 1.0f), false);
    if (entityClass == kSpawnPointClass || entityClass == kPedestrianSpawnPointClass)
    {
        const float angle = entity.m_yawDegrees * std::numbers::pi_v<float> / 180.0f;
        const uint16_t facing = PackedEntityPayload::PackSignedBytePair(int16_t(std::lround(127.0f * std::sin(angle))),
                                                                        int16_t(std::lround(127.0f * std::cos(angle))));
        std::memcpy(entry.m_bytes.data() + PackedEntityRecord::kHeaderBytes, &facing, sizeof facing);
    }
    entry.m_number = number;
    return entry;
}
constexpr uint32_t kLightBoxColourAt = 16;
/// How far an occluder's edges lie inside its building's sides and top, metres.
constexpr float kOccluderInset = 0.1f;
/// Cell size of the underpass's single-cell collision region, metres.
constexpr float kUnderpassCellSize = 128.0f;
/// Surface material of the buildings' collision boxes (paving).
constexpr uint8_t kBuildingSurface = 1;

struct BlockEntry
{
    uint32_t m_tag;
    uint8_t m_version;
    std::vector<uint8_t> m_bytes;
    const char* m_name;
};

bool WriteBlock(const std::vector<BlockEntry>& entries, const std::string& what, std::vector<uint8_t>& out,
                std::string& error)
{
    ChunkArchiveWriter block(EChunkLayout_Image);
    for (const BlockEntry& entry : entries)
        if (!block.AddEntry(entry.m_tag, entry.m_version, entry.m_bytes.data(), uint32_t(entry.m_bytes.size()),
                            entry.m_name))
        {
            error = "cannot add " + std::string(entry.m_name) + " to " + what;
            return false;
        }
    if (!block.Write(out, error))
    {
        error = what + ": " + error;
        return false;
    }
    return true;
}

bool ReadPlacement(const Table& table, std::istringstream& words, Placement& placement, bool withHeight,
                   std::string& problem)
{
    std::string name;
    float degrees = 0.0f;
    if (!(words >> name >> placement.m_x))
    {
        problem = "a placement needs a model and its position";
        return false;
    }
    if (withHeight && !(words >> placement.m_y))
    {
        problem = "a placement needs x, y and z";
        return false;
    }
    if (!(words >> placement.m_z >> degrees))
    {
        problem = "a placement needs its position and turn";
        return false;
    }
    const int32_t model = table.FindModel(name);
    if (model < 0)
    {
        problem = "unknown model " + name;
        return false;
    }
    const float quarters = degrees / 90.0f;
    if (quarters != std::floor(quarters))
    {
        problem = "a turn goes a quarter turn at a time";
        return false;
    }
    placement.m_model = uint32_t(model);
    placement.m_quarterTurns = uint32_t(int32_t(quarters) % 4 + 4) % 4;
    return true;
}

/// The region's west and south edges and whether the point lies in it.
struct RegionArea
{
    float m_west = 0.0f;
    float m_south = 0.0f;

    bool Holds(float x, float z) const
    {
        return x >= m_west && x < m_west + DemoGroundData::kRegionSize && z >= m_south &&
               z < m_south + DemoGroundData::kRegionSize;
    }
    float CentreX() const { return m_west + 0.5f * DemoGroundData::kRegionSize; }
    float CentreZ() const { return m_south + 0.5f * DemoGroundData::kRegionSize; }
};

/// Lays the ground tiles of one region: large pavement tiles where the ring's band does not reach,
/// small ones beside it, the road and its kerbs slot by slot along each side and small tiles of
/// the table's surfaces in the ring's corners.
class TileLayer
{
public:
    TileLayer(const Table& table, const DemoGroundData::Table& ground, const RegionArea& area,
              std::vector<Placement>& out)
        : m_table(table), m_ground(ground), m_area(area), m_out(out)
    {
        m_inner = ground.m_ringHalfSide - ground.m_roadHalfWidth - ground.m_kerbWidth;
        m_outer = ground.m_ringHalfSide + ground.m_roadHalfWidth + ground.m_kerbWidth;
    }

    bool Lay(std::string& error)
    {
        const float slots = 2.0f * m_inner / kSlot;
        const float edge = (m_inner + 0.5f * DemoGroundData::kRegionSize) / kSlot;
        if (slots != std::floor(slots) || edge != std::floor(edge) ||
            (m_outer - m_inner) / kCornerTile != std::floor((m_outer - m_inner) / kCornerTile))
        {
            error = "the ring road's kerb edges do not lie on the ground tiles' lattice";
            return false;
        }
        const auto onLattice = [](float at) { return std::fmod(at, kSlot) == 0.0f; };
        const DemoGroundData::Table::Hill& hill = m_ground.m_hill;
        if (m_ground.HasHill() && (!onLattice(hill.m_west) || !onLattice(hill.m_east) || !onLattice(hill.m_foot) ||
                                   !onLattice(hill.m_run) || !onLattice(hill.m_top)))
        {
            error = "the hill does not lie on the ground tiles' lattice";
            return false;
        }
        if (!onLattice(DemoRing::kUnderpassX - DemoRing::kUnderpassHalfWidth) ||
            !onLattice(DemoRing::kUnderpassX + DemoRing::kUnderpassHalfWidth) ||
            !onLattice(DemoRing::kUnderpassZ + DemoRing::kUnderpassHalfLength) ||
            !onLattice(DemoRing::kUnderpassRampLength))
        {
            error = "the underpass's ramps do not lie on the ground tiles' lattice";
            return false;
        }
        const int32_t large = m_table.FindTile(DemoGroundData::ESurface_Pavement, 0.5f * kLargeTile, 0.5f * kLargeTile);
        const int32_t small = m_table.FindTile(DemoGroundData::ESurface_Pavement, 0.5f * kSlot, 0.5f * kSlot);
        const int32_t road = m_table.FindTile(DemoGroundData::ESurface_Road, m_ground.m_roadHalfWidth, 0.5f * kSlot);
        const int32_t kerb = m_table.FindTile(DemoGroundData::ESurface_Kerb, 0.5f * m_ground.m_kerbWidth, 0.5f * kSlot);
        const int32_t gravel = m_ground.HasGravel()
                                   ? m_table.FindTile(DemoGroundData::ESurface_Gravel, 0.5f * kSlot, 0.5f * kSlot)
                                   : small;
        if (large < 0 || small < 0 || road < 0 || kerb < 0 || gravel < 0)
        {
            error = "the city table lacks a ground tile of the sizes the ring road needs";
            return false;
        }
        const auto cells = uint32_t(DemoGroundData::kRegionSize / kLargeTile);
        for (uint32_t row = 0; row < cells; ++row)
            for (uint32_t column = 0; column < cells; ++column)
            {
                const float x0 = m_area.m_west + float(column) * kLargeTile;
                const float z0 = m_area.m_south + float(row) * kLargeTile;
                if (!InBand(x0, z0, kLargeTile) && !InGravel(x0, z0, kLargeTile) && !OnRamp(x0, z0, kLargeTile) &&
                    !InHarbour(x0, z0, kLargeTile) && !OnHill(x0, z0, kLargeTile))
                {
                    Add(uint32_t(large), x0 + 0.5f * kLargeTile, z0 + 0.5f * kLargeTile, 0);
                    continue;
                }
                for (float z = z0; z < z0 + kLargeTile; z += kSlot)
                    for (float x = x0; x < x0 + kLargeTile; x += kSlot)
                        if (!InBand(x, z, kSlot) && !OnRamp(x, z, kSlot) && !InHarbour(x, z, kSlot))
                            AddSlot(uint32_t(InGravel(x, z, kSlot) ? gravel : small), x, z);
            }
        // The sides: east and west run along z (turn 0), north and south along x (a quarter turn).
        const float across[] = {m_ground.m_ringHalfSide, m_inner + 0.5f * m_ground.m_kerbWidth,
                                m_outer - 0.5f * m_ground.m_kerbWidth};
        const uint32_t models[] = {uint32_t(road), uint32_t(kerb), uint32_t(kerb)};
        for (float along = -m_inner + 0.5f * kSlot; along < m_inner; along += kSlot)
            for (size_t piece = 0; piece < 3; ++piece)
                for (const float sign : {1.0f, -1.0f})
                {
                    Add(models[piece], sign * across[piece], along, 0);
                    Add(models[piece], along, sign * across[piece], 1);
                }
        for (const float sx : {1.0f, -1.0f})
            for (const float sz : {1.0f, -1.0f})
                for (float a = m_inner + 0.5f * kCornerTile; a < m_outer; a += kCornerTile)
                    for (float b = m_inner + 0.5f * kCornerTile; b < m_outer; b += kCornerTile)
                    {
                        const DemoGroundData::ESurface surface = m_ground.SurfaceAt(sx * a, sz * b);
                        const int32_t tile = m_table.FindTile(surface, 0.5f * kCornerTile, 0.5f * kCornerTile);
                        if (tile < 0)
                        {
                            error = std::string("the city table lacks a corner tile of ") +
                                    DemoGroundData::kSurfaceNames[surface];
                            return false;
                        }
                        Add(uint32_t(tile), sx * a, sz * b, 0);
                    }
        return true;
    }

private:
    /// Whether the square [x0, x0 + size] x [z0, z0 + size] overlaps one of the underpass's ramps
    /// (on the slots' lattice).
    static bool OnRamp(float x0, float z0, float size)
    {
        const float halfWidth = DemoRing::kUnderpassHalfWidth;
        const float near = DemoRing::kUnderpassHalfLength;
        const float far = near + DemoRing::kUnderpassRampLength;
        const float ux = DemoRing::kUnderpassX;
        const float uz = DemoRing::kUnderpassZ;
        const bool acrossX = x0 < ux + halfWidth && ux - halfWidth < x0 + size;
        const bool inner = z0 < uz + far && uz + near < z0 + size;
        const bool outer = z0 < uz - near && uz - far < z0 + size;
        return acrossX && (inner || outer);
    }

    /// Whether the square [x0, x0 + size] x [z0, z0 + size] overlaps the hill (on the slots' lattice).
    bool OnHill(float x0, float z0, float size) const
    {
        const DemoGroundData::Table::Hill& hill = m_ground.m_hill;
        const float north = hill.m_foot + 2.0f * hill.m_run + hill.m_top;
        return m_ground.HasHill() && x0 < hill.m_east && hill.m_west < x0 + size && z0 < north &&
               hill.m_foot < z0 + size;
    }

    /// The slot's tile: on the hill a pavement tile at the hill's height, tilted with its slope.
    void AddSlot(uint32_t model, float x, float z)
    {
        const float middleX = x + 0.5f * kSlot;
        const float middleZ = z + 0.5f * kSlot;
        float height = 0.0f;
        const int32_t part = m_ground.OnHill(middleX, middleZ, height);
        if (part == 0 || !m_area.Holds(middleX, middleZ))
        {
            Add(model, middleX, middleZ, 0);
            return;
        }
        const float slope = std::atan(m_ground.m_hill.m_rise / m_ground.m_hill.m_run);
        Placement tile{model, middleX, height, middleZ, 0};
        // A tilt towards the tile's -z lifts its +z end: the rise lifts its north end, the fall its south.
        tile.m_tilt = part == 1 ? -slope : (part == 3 ? slope : 0.0f);
        m_out.push_back(tile);
    }

    /// Whether the square [x0, x0 + size] x [z0, z0 + size] overlaps the gravel patch (on the slots'
    /// lattice, so a slot lies in it or beside it).
    bool InGravel(float x0, float z0, float size) const
    {
        const float* const g = m_ground.m_gravel;
        return m_ground.HasGravel() && x0 < g[2] && g[0] < x0 + size && z0 < g[3] && g[1] < z0 + size;
    }

    /// Whether the square [x0, x0 + size] x [z0, z0 + size] overlaps the harbour basin, which has
    /// no paving (on the slots' lattice).
    static bool InHarbour(float x0, float z0, float size)
    {
        return x0 < DemoRing::kHarbourEast && DemoRing::kHarbourWest < x0 + size && z0 < DemoRing::kHarbourNorth &&
               DemoRing::kHarbourSouth < z0 + size;
    }

    /// Whether the square [x0, x0 + size] x [z0, z0 + size] overlaps the ring's band.
    bool InBand(float x0, float z0, float size) const
    {
        const auto overlaps = [](float a0, float a1, float b0, float b1) { return a0 < b1 && b0 < a1; };
        const float x1 = x0 + size;
        const float z1 = z0 + size;
        const bool alongZ = overlaps(z0, z1, -m_outer, m_outer) &&
                            (overlaps(x0, x1, m_inner, m_outer) || overlaps(x0, x1, -m_outer, -m_inner));
        const bool alongX = overlaps(x0, x1, -m_outer, m_outer) &&
                            (overlaps(z0, z1, m_inner, m_outer) || overlaps(z0, z1, -m_outer, -m_inner));
        return alongZ || alongX;
    }

    void Add(uint32_t model, float x, float z, uint32_t quarterTurns)
    {
        if (!m_area.Holds(x, z))
            return;
        const float y = DemoGroundData::StoredHeight(m_ground, m_table.m_models[model].m_surface);
        m_out.push_back({model, x, y, z, quarterTurns});
    }

    const Table& m_table;
    const DemoGroundData::Table& m_ground;
    RegionArea m_area;
    std::vector<Placement>& m_out;
    float m_inner = 0.0f;
    float m_outer = 0.0f;
};

/// Static items of the collision region for the placements that collide (the boxes and the props).
void AddCollisionItems(const Table& table, const std::vector<Placement>& placements, StaticRegionWriter& writer)
{
    const DemoPropData::ShapeLayout shapes = DemoPropData::LayShapes(table);
    for (size_t i = 0; i < placements.size(); ++i)
    {
        const int32_t set = shapes.m_static[placements[i].m_model];
        // A barrier's arm moves: it stands in no collision region.
        if (set < 0 || DemoBarrierData::IsBarrierModel(table, placements[i].m_model))
            continue;
        const auto id = uint16_t(kBlobSlot * uint32_t(ShapeSetId::kEntriesPerSlot) + uint32_t(set));
        writer.AddItem({id, uint16_t(i), placements[i].m_x, placements[i].m_z, ReachOf(table, placements[i])});
    }
}

/// The id look-up table's pairs: the flying shells (key 75) and the thrown ones (key 21) are drawn
/// with the bin's lid.
std::vector<uint8_t> ProjectileLookups(const Table& table)
{
    // The thrown things' keys, then the weapon model numbers of the two eras' pistols (types 0 and 7).
    struct Lookup
    {
        uint16_t m_key;
        const char* m_model;
    };
    constexpr Lookup kLookups[] = {{75, "BinLid"}, {21, "BinLid"}, {11, "Pistol"}, {14, "Pistol"}};
    std::vector<std::pair<uint16_t, std::string>> lookups;
    for (const Lookup& lookup : kLookups)
        lookups.emplace_back(lookup.m_key, lookup.m_model);
    lookups.insert(lookups.end(), table.m_lookups.begin(), table.m_lookups.end());
    EntryBytes bytes(8 + lookups.size() * 4);
    bytes.PutU32(0, uint32_t(lookups.size()));
    for (size_t i = 0; i < lookups.size(); ++i)
    {
        const int32_t model = table.FindModel(lookups[i].second);
        const uint32_t index = model < 0 ? 0 : uint32_t(model);
        bytes.PutU16(8 + i * 4, lookups[i].first);
        bytes.PutU16(8 + i * 4 + 2, uint16_t((table.m_modelTable & 0x3Fu) << 10 | (index & 0x3FFu)));
    }
    return bytes.Take();
}

/// `batched` placements from the first are always batched, the `props` after them may become props.
bool InstanceEntries(const Table& table, const std::vector<Placement>& placements, uint32_t setId, uint16_t batched,
                     uint16_t props, StaticRegionWriter& region, std::vector<BlockEntry>& entries, std::string& error)
{
    AddCollisionItems(table, placements, region);
    const std::vector<uint8_t> regionBytes = region.Write();
    if (regionBytes.empty())
    {
        error = "a collision region does not fit its quadtree";
        return false;
    }
    StaticInstanceBlockSpec block;
    block.m_setId = setId;
    for (size_t i = 0; i < placements.size(); ++i)
        block.m_placements.push_back(FieldsOf(table, placements[i], uint32_t(i)));
    // [0, A) is batched and [B, D) may become props; [D, E) stays empty.
    const auto propsEnd = uint16_t(batched + props);
    block.m_bounds = {batched, batched, propsEnd, propsEnd, propsEnd};
    std::vector<uint8_t> blockBytes;
    if (!StaticInstanceBlockWriter::Write(block, blockBytes, error))
        return false;
    entries.push_back(
        {LevelChunkKinds::kJnr, kCollisionRegionVersion, JnrChunk::Build(regionBytes, setId), "Collision"});
    entries.push_back({LevelChunkKinds::kGebi, kInstanceBlockVersion, std::move(blockBytes), "Instances"});
    return true;
}

/// The two upright planes through a box's middle, inset at its sides and top.
void AddOccluders(const Table& table, const Placement& placement, OccluderSetSpec& spec)
{
    const Model& model = table.m_models[placement.m_model];
    const float angle = float(placement.m_quarterTurns) * 0.5f * std::numbers::pi_v<float>;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float top = placement.m_y + model.m_height - kOccluderInset;
    const auto world = [&](float lx, float y, float lz) {
        return Vector4(placement.m_x + lx * c - lz * s, y, placement.m_z + lx * s + lz * c, 1.0f);
    };
    const float hx = model.m_halfX - kOccluderInset;
    const float hz = model.m_halfZ - kOccluderInset;
    // A box too flat or too thin for its inset plane (a floor, a mat) hides nothing.
    if (top <= placement.m_y)
        return;
    if (hx > 0.0f)
        spec.m_outlines.push_back({world(-hx, placement.m_y, 0.0f), world(hx, placement.m_y, 0.0f),
                                   world(hx, top, 0.0f), world(-hx, top, 0.0f)});
    if (hz > 0.0f)
        spec.m_outlines.push_back({world(0.0f, placement.m_y, -hz), world(0.0f, placement.m_y, hz),
                                   world(0.0f, top, hz), world(0.0f, top, -hz)});
}

Vector4 Corner(float x, float y, float z)
{
    return Vector4(x, y, z, 1.0f);
}

/// Thickness of the passage's walls and floor, metres.
constexpr float kPassageShell = 0.5f;
/// How far the ramps' walls stand above the ground, and the thickness of their decks, metres.
constexpr float kRampParapet = 1.0f;
constexpr float kRampDeck = 0.5f;

/// Adds a model to the table; what is wrong, or nothing.
std::string AddModel(Table& table, const Model& model)
{
    if (table.FindModel(model.m_name) >= 0)
        return "model " + model.m_name + " is named twice";
    if (table.m_models.size() > PackedPlacement::kModelIndexMask)
        return std::string("a model table holds 1024 models");
    table.m_models.push_back(model);
    return std::string();
}

/// The underpass from the ring's table: its passage, the models of its walls, floor and ramps in
/// the colours given, the placements of its walls and floor, and each ramp as two tilted tiles
/// (one each side of the region border the inner ramp crosses) between two walls each.
std::string AddPassage(Table& table, const uint32_t (&colours)[3])
{
    Passage& p = table.m_passage;
    p.m_x = DemoRing::kUnderpassX;
    p.m_z = DemoRing::kUnderpassZ;
    p.m_floorY = DemoRing::kUnderpassFloorY;
    p.m_halfLength = DemoRing::kUnderpassHalfLength;
    p.m_halfWidth = DemoRing::kUnderpassHalfWidth;
    p.m_height = DemoRing::kUnderpassHeight;
    const float rampDrop = -DemoRing::kUnderpassFloorY;
    const float pieceRun = 0.5f * DemoRing::kUnderpassRampLength;
    Model wall;
    wall.m_name = "PassageWall";
    wall.m_kind = EModelKind_Box;
    wall.m_halfX = 0.5f * kPassageShell;
    wall.m_height = p.m_height;
    wall.m_halfZ = p.m_halfLength;
    wall.m_colour = colours[0];
    Model floor = wall;
    floor.m_name = "PassageFloor";
    floor.m_halfX = p.m_halfWidth;
    floor.m_height = kPassageShell;
    floor.m_colour = colours[1];
    // The ramps' walls stand from the passage's floor to a metre above the ground.
    Model rampWall = wall;
    rampWall.m_name = "RampWall";
    rampWall.m_height = rampDrop + kRampParapet;
    rampWall.m_halfZ = 0.5f * pieceRun;
    // Each ramp's deck: two tilted boxes, whose tops the cars drive on.
    Model ramp;
    ramp.m_name = "PassageRamp";
    ramp.m_kind = EModelKind_Box;
    ramp.m_halfX = p.m_halfWidth;
    ramp.m_height = kRampDeck;
    ramp.m_halfZ = 0.5f * std::hypot(pieceRun, 0.5f * rampDrop);
    ramp.m_colour = colours[2];
    for (const Model* model : {&wall, &floor, &ramp, &rampWall})
    {
        const std::string problem = AddModel(table, *model);
        if (!problem.empty())
            return problem;
    }
    const auto wallModel = uint32_t(table.FindModel(wall.m_name));
    const auto floorModel = uint32_t(table.FindModel(floor.m_name));
    const auto rampModel = uint32_t(table.FindModel(ramp.m_name));
    const auto rampWallModel = uint32_t(table.FindModel(rampWall.m_name));
    const float wallX = p.m_halfWidth + 0.5f * kPassageShell;
    table.m_passagePieces = {{wallModel, p.m_x - wallX, p.m_floorY, p.m_z, 0},
                             {wallModel, p.m_x + wallX, p.m_floorY, p.m_z, 0},
                             {floorModel, p.m_x, p.m_floorY - kPassageShell, p.m_z, 0}};
    // Inside the ring (+1) the ramp rises to the north, outside (-1) to the south: a tilt towards
    // the tile's -z lifts its +z end.
    const float slope = std::atan(rampDrop / DemoRing::kUnderpassRampLength);
    table.m_ramps.clear();
    table.m_rampWalls.clear();
    for (const float side : {1.0f, -1.0f})
        for (const float piece : {0.25f, 0.75f})
        {
            const float along = piece * DemoRing::kUnderpassRampLength;
            const float z = p.m_z + side * (p.m_halfLength + along);
            Placement deck{rampModel, p.m_x, p.m_floorY * (1.0f - piece) - kRampDeck / std::cos(slope), z, 0};
            deck.m_tilt = -side * slope;
            table.m_ramps.push_back(deck);
            for (const float across : {-wallX, wallX})
                table.m_rampWalls.push_back({rampWallModel, p.m_x + across, p.m_floorY, z, 0});
        }
    return std::string();
}
} // namespace

int32_t Table::FindModel(const std::string& name) const
{
    for (size_t m = 0; m < m_models.size(); ++m)
        if (m_models[m].m_name == name)
            return int32_t(m);
    return -1;
}

int32_t Table::FindTile(DemoGroundData::ESurface surface, float halfX, float halfZ) const
{
    for (size_t m = 0; m < m_models.size(); ++m)
    {
        const Model& model = m_models[m];
        if (model.m_kind == EModelKind_Tile && model.m_surface == surface && model.m_halfX == halfX &&
            model.m_halfZ == halfZ)
            return int32_t(m);
    }
    return -1;
}

bool ParseTable(const std::string& text, Table& table, std::string& error)
{
    table = Table();
    bool passage = false;
    size_t number = 0;
    const bool read = DemoFiles::ParseTableLines(
        text, kTablePath, error, number, [&](const std::string& key, std::istringstream& words) {
            if (key == "ModelTable" || key == "EntityBlock")
            {
                uint32_t value = 0;
                if (!(words >> value))
                    return key + " needs a number";
                if (key == "ModelTable")
                {
                    if (value > PackedPlacement::kModelTableMask)
                        return std::string("a model table is 0 to 63");
                    table.m_modelTable = value;
                }
                else
                {
                    if (value > EntityRecordTreeWriter::kMaxBlockId)
                        return std::string("an entity block is 0 to 63");
                    table.m_entityBlock = uint16_t(value);
                }
                return std::string();
            }
            if (key == "Tile" || key == "Box")
            {
                Model model;
                std::string surface;
                if (key == "Tile")
                {
                    model.m_kind = EModelKind_Tile;
                    if (!(words >> model.m_name >> surface >> model.m_halfX >> model.m_halfZ >> std::hex >>
                          model.m_colour))
                        return std::string("a tile needs a name, surface, half sizes and colour");
                    int32_t s = 0;
                    while (s < DemoGroundData::ESurface_Count && surface != DemoGroundData::kSurfaceNames[s])
                        ++s;
                    if (s == DemoGroundData::ESurface_Count)
                        return "unknown surface " + surface;
                    model.m_surface = DemoGroundData::ESurface(s);
                }
                else
                {
                    model.m_kind = EModelKind_Box;
                    if (!(words >> model.m_name >> model.m_halfX >> model.m_height >> model.m_halfZ >> std::hex >>
                          model.m_colour))
                        return std::string("a box needs a name, half width, height, half depth and colour");
                }
                if (!(model.m_halfX > 0.0f && model.m_halfZ > 0.0f && model.m_height >= 0.0f))
                    return std::string("a model needs a size");
                if (table.FindModel(model.m_name) >= 0)
                    return "model " + model.m_name + " is named twice";
                if (table.m_models.size() > PackedPlacement::kModelIndexMask)
                    return std::string("a model table holds 1024 models");
                table.m_models.push_back(model);
                return std::string();
            }
            std::string propProblem;
            if (DemoPropData::ParsePropLine(table, key, words, propProblem))
                return propProblem;
            if (DemoSignData::ParseSignLine(table, key, words, propProblem))
                return propProblem;
            if (DemoParticleEffectData::ParseEffectLine(table.m_effects, key, words, propProblem))
            {
                if (propProblem.empty() && !table.m_effects.back().m_switchProp.empty() &&
                    table.FindModel(table.m_effects.back().m_switchProp) < 0)
                    propProblem = "effect prop " + table.m_effects.back().m_switchProp + " is not listed above it";
                return propProblem;
            }
            if (key == "Name")
            {
                NamedPlacement named;
                std::string model;
                if (!(words >> named.m_name >> model >> named.m_x >> named.m_z) ||
                    named.m_name.size() > LevelChunkKinds::kWormNameBytes)
                    return std::string("a name needs a name of at most 16 characters, a model and x and z");
                const int32_t index = table.FindModel(model);
                if (index < 0)
                    return "named model " + model + " is not listed above it";
                named.m_model = uint32_t(index);
                table.m_named.push_back(named);
                return std::string();
            }
            if (key == "Lookup")
            {
                uint32_t lookupKey = 0;
                std::string name;
                if (!(words >> lookupKey >> name) || lookupKey > 0xFFFF)
                    return std::string("a look-up needs a key (0-65535) and a model");
                if (table.FindModel(name) < 0)
                    return "look-up model " + name + " is not listed above it";
                table.m_lookups.emplace_back(uint16_t(lookupKey), name);
                return std::string();
            }
            if (key == "Garage")
            {
                int32_t index = -1;
                if (!(words >> index))
                    return std::string("a garage needs its index in the garage table");
                std::string problem;
                if (!DemoGarageData::AddGarage(table, index, problem))
                    return problem;
                return std::string();
            }
            if (key == "Building" || key == "Barrier")
            {
                Placement placement;
                std::string problem;
                if (!ReadPlacement(table, words, placement, false, problem))
                    return problem;
                (key == "Building" ? table.m_buildings : table.m_barriers).push_back(placement);
                return std::string();
            }
            if (key == "Entity")
            {
                Entity entity;
                if (!(words >> entity.m_typeId >> entity.m_x >> entity.m_y >> entity.m_z >> entity.m_yawDegrees >>
                      entity.m_extents[0] >> entity.m_extents[1] >> entity.m_extents[2]))
                    return std::string("an entity needs a type id, position, turn and extents");
                if (EntityClassOf(entity.m_typeId) == 0)
                    return "type id " + std::to_string(entity.m_typeId) + " is not of class 1, 2, 8 or 15";
                if (table.m_entities.size() > EntityRecordTreeWriter::kMaxNumber)
                    return std::string("a block numbers 1024 entities");
                table.m_entities.push_back(entity);
                return std::string();
            }
            if (key == "Light" || key == "LightBox")
            {
                PlacedLight light;
                const bool box = key == "LightBox";
                if (box ? !(words >> light.m_x >> light.m_y >> light.m_z >> light.m_half[0] >> light.m_half[1] >>
                            light.m_half[2] >> std::hex >> light.m_rgb >> std::dec)
                        : !(words >> light.m_typeId >> light.m_x >> light.m_y >> light.m_z >> std::hex >> light.m_rgb >>
                            std::dec))
                    return std::string(box ? "a light box needs a position, half sizes and a colour"
                                           : "a light needs a type id, a position and a colour");
                uint32_t first = 0;
                uint32_t last = 0;
                PackedEntityRecord::GetTypeIdRange(kStreetLightClass, first, last);
                if (!box && (light.m_typeId < first || light.m_typeId > last))
                    return "type id " + std::to_string(light.m_typeId) + " is not a street light's";
                if (box && !(light.m_half[0] > 0.0f && light.m_half[1] > 0.0f && light.m_half[2] > 0.0f &&
                             light.m_half[0] <= 20.0f && light.m_half[1] <= 20.0f && light.m_half[2] <= 20.0f))
                    return std::string("a light box's half sizes lie between 0 and 20");
                (box ? table.m_lightBoxes : table.m_lights).push_back(light);
                return std::string();
            }
            if (key == "Tree")
            {
                DemoProjectionData::PlacedTree tree;
                if (!(words >> tree.m_typeId >> tree.m_x >> tree.m_y >> tree.m_z))
                    return std::string("a tree needs a type id and a position");
                if (tree.m_typeId < 301 || tree.m_typeId > 303)
                    return "type id " + std::to_string(tree.m_typeId) + " is not a tree's";
                table.m_trees.push_back(tree);
                return std::string();
            }
            if (key == "Signal")
            {
                DemoProjectionData::PlacedSignal signal;
                if (!(words >> signal.m_x >> signal.m_y >> signal.m_z >> signal.m_dirX >> signal.m_dirZ >>
                      signal.m_group >> signal.m_index))
                    return std::string("a signal needs a position, a facing and a group and index");
                table.m_signals.push_back(signal);
                return std::string();
            }
            if (key == "Passage")
            {
                uint32_t colours[3] = {};
                if (!(words >> std::hex >> colours[0] >> colours[1] >> colours[2]))
                    return std::string("a passage needs the colours of its walls, its floor and its ramps");
                if (passage)
                    return std::string("the table has one passage");
                const std::string problem = AddPassage(table, colours);
                if (!problem.empty())
                    return problem;
                passage = true;
                return std::string();
            }
            return "unknown key " + key;
        });
    if (!read)
        return false;
    if (!passage)
        return DemoFiles::FailTableLine(kTablePath, number, "the table has no passage", error);
    return true;
}

bool ReadTable(const std::filesystem::path& sourceDir, Table& table, std::string& error)
{
    return DemoFiles::ReadSourceTable(sourceDir, kTablePath, table, error, ParseTable);
}

PlacementFields FieldsOf(const Table& table, const Placement& placement, uint32_t index)
{
    PlacementFields fields;
    fields.m_x = placement.m_x;
    fields.m_y = placement.m_y;
    fields.m_z = placement.m_z;
    fields.m_angle = float(placement.m_quarterTurns) * 0.5f * std::numbers::pi_v<float>;
    fields.m_modelTable = table.m_modelTable;
    fields.m_modelIndex = placement.m_model;
    fields.m_chainNext = index;
    fields.m_packed = true;
    return DemoSignData::TiltedFields(fields, placement);
}

float ReachOf(const Table& table, const Placement& placement)
{
    const Model& model = table.m_models[placement.m_model];
    return std::max(model.m_halfX, model.m_halfZ) + DemoSignData::LeanReach(table, placement);
}

bool RegionPlacements(const Table& table, const DemoGroundData::Table& ground, uint32_t region, uint32_t gridSize,
                      std::vector<Placement>& placements, uint32_t& tiles, uint32_t& props, std::string& error)
{
    RegionArea area;
    DemoGroundData::RegionCorner(region, gridSize, area.m_west, area.m_south);
    placements.clear();
    if (!TileLayer(table, ground, area, placements).Lay(error))
        return false;
    tiles = uint32_t(placements.size());
    for (const Placement& prop : DemoPropData::PropPlacements(table, ground))
        if (area.Holds(prop.m_x, prop.m_z))
            placements.push_back(prop);
    props = uint32_t(placements.size()) - tiles;
    for (const Placement& building : table.m_buildings)
        if (area.Holds(building.m_x, building.m_z))
            placements.push_back(building);
    // The underpass's ramps, where the pavement is cut away for them, and their walls.
    for (const std::vector<Placement>* ramps : {&table.m_ramps, &table.m_rampWalls})
        for (const Placement& piece : *ramps)
            if (area.Holds(piece.m_x, piece.m_z))
                placements.push_back(piece);
    for (const Placement& sign : table.m_signs)
        if (area.Holds(sign.m_x, sign.m_z))
            placements.push_back(sign);
    for (const Placement& barrier : table.m_barriers)
        if (area.Holds(barrier.m_x, barrier.m_z))
            placements.push_back(barrier);
    return true;
}

bool RegionPlacements(const Table& table, const DemoGroundData::Table& ground, uint32_t region, uint32_t gridSize,
                      std::vector<Placement>& placements, uint32_t& tiles, std::string& error)
{
    uint32_t props = 0;
    return RegionPlacements(table, ground, region, gridSize, placements, tiles, props, error);
}

std::vector<EntityRecordEntry> EntityRecords(const Table& table)
{
    std::vector<EntityRecordEntry> records;
    for (size_t n = 0; n < table.m_entities.size(); ++n)
    {
        const Entity& entity = table.m_entities[n];
        if (EntityClassOf(entity.m_typeId) != kEntityClass)
        {
            records.push_back(PointRecord(entity, uint16_t(n)));
            continue;
        }
        struct
        {
            PackedEntityRecord m_header;
            PackedOrientation m_orientation;
        } record{};
        record.m_header.SetEntityClass(kEntityClass);
        record.m_header.SetTypeId(entity.m_typeId);
        record.m_header.SetPosition(Vector4(entity.m_x, entity.m_y, entity.m_z, 1.0f), false);
        const float angle = entity.m_yawDegrees * std::numbers::pi_v<float> / 180.0f;
        Matrix44 axes = Matrix44::Identity();
        axes.m_rows[0] = {std::cos(angle) * entity.m_extents[0], 0.0f, std::sin(angle) * entity.m_extents[0], 0.0f};
        axes.m_rows[1] = {0.0f, entity.m_extents[1], 0.0f, 0.0f};
        axes.m_rows[2] = {-std::sin(angle) * entity.m_extents[2], 0.0f, std::cos(angle) * entity.m_extents[2], 0.0f};
        record.m_orientation.SetRotationAndExtents(axes);
        static_assert(sizeof(record) == 16, "a class-8 record is 16 bytes");
        EntityRecordEntry entry;
        entry.m_bytes.resize(sizeof(record));
        std::memcpy(entry.m_bytes.data(), &record, sizeof(record));
        entry.m_number = uint16_t(n);
        records.push_back(std::move(entry));
    }
    for (size_t n = 0; n < table.m_effects.size(); ++n)
    {
        EntityRecordEntry entry;
        entry.m_bytes = DemoParticleEffectData::EffectRecord(table.m_effects[n]);
        entry.m_number = uint16_t(table.m_entities.size() + n);
        records.push_back(std::move(entry));
    }
    // Street lights: the header and the light's 5:6:5 colour; light boxes: the header, the box's
    // orientation with its half sizes as extents, and the colour.
    for (const std::vector<PlacedLight>* lights : {&table.m_lights, &table.m_lightBoxes})
        for (const PlacedLight& light : *lights)
        {
            const bool box = lights == &table.m_lightBoxes;
            EntityRecordEntry entry;
            entry.m_bytes.assign(PackedEntityRecord::GetSize(box ? kLightBoxClass : kStreetLightClass), 0);
            auto* const header = reinterpret_cast<PackedEntityRecord*>(entry.m_bytes.data());
            header->SetEntityClass(box ? kLightBoxClass : kStreetLightClass);
            if (!box)
                header->SetTypeId(light.m_typeId);
            header->SetPosition(Vector4(light.m_x, light.m_y, light.m_z, 1.0f), false);
            const uint16_t colour = PackedEntityPayload::PackRgb565(float((light.m_rgb >> 16) & 0xFF) / 255.0f,
                                                                    float((light.m_rgb >> 8) & 0xFF) / 255.0f,
                                                                    float(light.m_rgb & 0xFF) / 255.0f);
            if (box)
            {
                Matrix44 axes = Matrix44::Identity();
                for (int a = 0; a < 3; ++a)
                    axes.m_rows[a] = axes.m_rows[a].Scale3(light.m_half[a]);
                PackedOrientation orientation{};
                orientation.SetRotationAndExtents(axes);
                std::memcpy(entry.m_bytes.data() + kLightBoxOrientationAt, &orientation, sizeof(orientation));
            }
            std::memcpy(entry.m_bytes.data() + (box ? kLightBoxColourAt : kStreetLightColourAt), &colour,
                        sizeof(colour));
            if (!box)
                DemoProjectionData::AddLightPool(entry.m_bytes);
            entry.m_number = uint16_t(records.size());
            records.push_back(std::move(entry));
        }
    for (const DemoProjectionData::PlacedTree& tree : table.m_trees)
    {
        EntityRecordEntry entry;
        entry.m_bytes = DemoProjectionData::TreeRecord(tree);
        entry.m_number = uint16_t(records.size());
        records.push_back(std::move(entry));
    }
    for (const DemoProjectionData::PlacedSignal& signal : table.m_signals)
    {
        EntityRecordEntry entry;
        entry.m_bytes = DemoProjectionData::SignalRecord(signal);
        entry.m_number = uint16_t(records.size());
        records.push_back(std::move(entry));
    }
    return records;
}

namespace
{
/// A placed effect that names a prop goes out with the placement of that prop at its spot: its
/// record takes the region's key and the placement's bit. False when no such placement stands there.
bool SwitchEffectWithProp(const Table& table, const std::vector<Placement>& placements, uint32_t column, uint32_t row,
                          EntityRecordEntry& record, std::string& error)
{
    const size_t first = table.m_entities.size();
    if (record.m_number < first || record.m_number >= first + table.m_effects.size())
        return true;
    const DemoParticleEffectData::PlacedEffect& effect = table.m_effects[record.m_number - first];
    if (effect.m_switchProp.empty())
        return true;
    const int32_t model = table.FindModel(effect.m_switchProp);
    constexpr float kSameSpot = 0.5f;
    for (size_t i = 0; i < placements.size(); ++i)
        if (int32_t(placements[i].m_model) == model && std::fabs(placements[i].m_x - effect.m_x) < kSameSpot &&
            std::fabs(placements[i].m_z - effect.m_z) < kSameSpot)
        {
            DemoParticleEffectData::SetSwitch(record.m_bytes, DemoProjectionData::RegionKeyBytes(column, row),
                                              uint16_t(i));
            return true;
        }
    error = "no " + effect.m_switchProp + " stands at the effect's place";
    return false;
}
} // namespace

bool BuildRegionBlock(const Table& table, const DemoGroundData::Table& ground, uint32_t region, uint32_t gridSize,
                      std::vector<uint8_t>& out, std::string& error)
{
    RegionArea area;
    DemoGroundData::RegionCorner(region, gridSize, area.m_west, area.m_south);
    std::vector<Placement> placements;
    uint32_t tiles = 0;
    uint32_t props = 0;
    if (!RegionPlacements(table, ground, region, gridSize, placements, tiles, props, error))
        return false;
    const uint32_t setId = Table::RegionSetId(region, gridSize);
    const std::string what = "region " + std::to_string(region);

    std::vector<BlockEntry> entries;
    entries.push_back({LevelChunkKinds::kGrtd, kGroundVersion,
                       DemoGroundData::WriteRegionGround(ground, region, gridSize), "Ground"});
    entries.push_back({LevelChunkKinds::kGebr, DemoNavMapData::kEntryVersion,
                       DemoNavMapData::RegionEntry(table, ground, region, gridSize), "Navigation"});
    StaticRegionWriter collision =
        StaticRegionWriter::Normal(DemoGroundData::kRegionSize, int32_t(gridSize), area.CentreX(), area.CentreZ());
    if (!InstanceEntries(table, placements, setId, uint16_t(tiles), uint16_t(props), collision, entries, error))
    {
        error = what + ": " + error;
        return false;
    }
    SceneQuadTreeWriter tree(DemoGroundData::kRegionSize, area.m_west, area.m_south, setId);
    tree.SetMaxDepth(kQuadTreeDepth);
    for (size_t i = 0; i < placements.size(); ++i)
        tree.AddItem({uint32_t(i), placements[i].m_x, placements[i].m_z, ReachOf(table, placements[i])});
    std::vector<uint8_t> treeBytes;
    if (!tree.Write(treeBytes, error))
    {
        error = what + ": " + error;
        return false;
    }
    entries.push_back({LevelChunkKinds::kScnd, kQuadTreeVersion, std::move(treeBytes), "Scene"});

    // The region's projected ground meshes, found by the key its placements carry.
    const uint32_t column = region % gridSize;
    const uint32_t row = region / gridSize;
    entries.push_back({LevelChunkKinds::kPrjt, 0,
                       DemoProjectionData::RegionChunk(DemoProjectionData::RegionKeyWord(column, row)), "Projections"});
    std::vector<EntityRecordEntry> records;
    for (EntityRecordEntry& record : EntityRecords(table))
    {
        const Vector4 at = reinterpret_cast<const PackedEntityRecord*>(record.m_bytes.data())->GetPosition();
        if (!area.Holds(at.x, at.z))
            continue;
        DemoProjectionData::SetRegionKey(record.m_bytes, DemoProjectionData::RegionKeyBytes(column, row));
        if (!SwitchEffectWithProp(table, placements, column, row, record, error))
        {
            error = what + ": " + error;
            return false;
        }
        records.push_back(std::move(record));
    }
    if (!records.empty())
    {
        std::vector<uint8_t> atrd;
        const EntityRecordArea rectangle{area.m_west, area.m_south, DemoGroundData::kRegionSize,
                                         DemoGroundData::kRegionSize};
        if (!EntityRecordTreeWriter::WriteTree(records, rectangle, atrd, error))
            return false;
        entries.push_back({LevelChunkKinds::kAtrd, kEntityRecordVersion, std::move(atrd), "Entities"});
    }

    OccluderSetSpec occluders;
    occluders.m_centreX = area.CentreX();
    occluders.m_centreZ = area.CentreZ();
    for (size_t i = tiles + props; i < placements.size(); ++i)
        if (!DemoBarrierData::IsBarrierModel(table, placements[i].m_model) &&
            !DemoSignData::IsSignModel(table, placements[i].m_model) && placements[i].m_tilt == 0.0f)
            AddOccluders(table, placements[i], occluders);
    if (!occluders.m_outlines.empty())
    {
        std::vector<uint8_t> ocgd;
        if (!OccluderSetWriter::Write(occluders, ocgd, error))
        {
            error = what + ": " + error;
            return false;
        }
        entries.push_back({ChunkKind::kOccluders, OccluderData::kVersionLatest, std::move(ocgd), "Occluders"});
    }
    return WriteBlock(entries, what, out, error);
}

bool BuildNamedRecords(const Table& table, const DemoGroundData::Table& ground, uint32_t gridSize,
                       std::vector<uint8_t>& out, std::string& error)
{
    out.clear();
    if (table.m_named.empty())
        return true;
    EntryBytes bytes(4 + table.m_named.size() * LevelChunkKinds::kWormEntryBytes);
    bytes.PutU32(0, uint32_t(table.m_named.size()));
    for (size_t n = 0; n < table.m_named.size(); ++n)
    {
        const NamedPlacement& named = table.m_named[n];
        bool found = false;
        for (uint32_t region = 0; region < gridSize * gridSize && !found; ++region)
        {
            RegionArea area;
            DemoGroundData::RegionCorner(region, gridSize, area.m_west, area.m_south);
            std::vector<Placement> placements;
            uint32_t tiles = 0;
            if (!area.Holds(named.m_x, named.m_z) ||
                !RegionPlacements(table, ground, region, gridSize, placements, tiles, error))
                continue;
            for (size_t i = tiles; i < placements.size() && !found; ++i)
            {
                const Placement& placed = placements[i];
                if (placed.m_model != named.m_model || std::fabs(placed.m_x - named.m_x) > 0.01f ||
                    std::fabs(placed.m_z - named.m_z) > 0.01f)
                    continue;
                const size_t at = 4 + n * LevelChunkKinds::kWormEntryBytes;
                bytes.Put(at, named.m_name.data(), named.m_name.size());
                bytes.PutU32(at + LevelChunkKinds::kWormSetIdAt, Table::RegionSetId(region, gridSize));
                bytes.PutU32(at + LevelChunkKinds::kWormPlacementAt, uint32_t(i));
                found = true;
            }
        }
        if (!found)
        {
            error = "named placement " + named.m_name + " is not placed";
            return false;
        }
    }
    out = bytes.Take();
    return true;
}

bool BuildPermanentBlock(const Table& table, std::vector<uint8_t>& out, std::string& error,
                         const std::vector<uint8_t>& roadNetwork, const std::vector<uint8_t>& namedRecords)
{
    if (table.m_modelTable != kBlobSlot)
    {
        error = "the city's model table must be its shape blob's slot " + std::to_string(kBlobSlot) +
                ": props find their shapes by it";
        return false;
    }
    std::vector<DemoModelData::ColouredBox> boxes;
    const DemoPropData::ShapeLayout layout = DemoPropData::LayShapes(table);
    std::vector<PhysicsBlobShapeSet> sets(layout.m_count);
    for (size_t m = 0; m < table.m_models.size(); ++m)
    {
        const Model& model = table.m_models[m];
        DemoModelData::ColouredBox box;
        box.m_argb = model.m_colour;
        box.m_half[0] = model.m_halfX;
        box.m_half[1] = 0.5f * model.m_height;
        box.m_half[2] = model.m_halfZ;
        // Tiles show their upper face at the placement's height; pieces lie about their middle;
        // boxes and props stand on their placement.
        if (model.m_kind == EModelKind_Tile)
        {
            box.m_half[1] = 0.05f;
            box.m_centre[1] = -0.05f;
            box.m_upperFaceOnly = true;
        }
        else if (model.m_kind != EModelKind_Piece)
            box.m_centre[1] = 0.5f * model.m_height;
        DemoSignData::DressBox(table, uint32_t(m), box);
        boxes.push_back(box);
        const Vector4 half{model.m_halfX, 0.5f * model.m_height, model.m_halfZ, 0.0f};
        if (layout.m_static[m] >= 0)
        {
            Matrix44 centre = Matrix44::Identity();
            centre.m_rows[3] = {0.0f, 0.5f * model.m_height, 0.0f, 1.0f};
            sets[size_t(layout.m_static[m])].m_shapes.push_back(PhysicsBlobShape::Box(half, centre, kBuildingSurface));
        }
        if (layout.m_body[m] >= 0)
            sets[size_t(layout.m_body[m])].m_shapes.push_back(
                PhysicsBlobShape::Box(half, Matrix44::Identity(), kBuildingSurface));
    }
    PhysicsBlobWriter shapes;
    for (const PhysicsBlobShapeSet& set : sets)
        shapes.AddShapeSet(set);
    std::vector<BlockEntry> entries;
    std::vector<uint8_t> models;
    if (!ModelBlockWriter::Write(DemoModelData::ColouredBoxesSpec(table.m_modelTable, boxes), models, error))
    {
        error = "the city's models: " + error;
        return false;
    }
    entries.push_back(
        {ChunkKind::kModelDataN, uint8_t(ModelFormat::kModelDataNVersion), std::move(models), "CityModels"});
    const std::vector<uint8_t> blob = shapes.Write();
    EntryBytes physics(8);
    physics.PutU32(0, kBlobSlot);
    physics.PutU32(4, 8);
    physics.Put(8, blob.data(), blob.size());
    entries.push_back({ChunkKind::kPhysicsData, kPhysicsDataVersion, physics.Take(), "CityShapes"});
    // One PROP table for the city's model table (a block's loader takes one entry of a kind): its
    // props and its barrier arms.
    PropTableWriter props(table.m_modelTable);
    DemoPropData::AddPropEntries(table, layout, props);
    DemoBarrierData::AddPropEntries(table, props);
    entries.push_back({LevelChunkKinds::kProp, kPropTableVersion, props.Write(), "Props"});
    entries.push_back({LevelChunkKinds::kGlut, kIdLookupVersion, ProjectileLookups(table), "Lookups"});
    if (!namedRecords.empty())
        entries.push_back({LevelChunkKinds::kWorm, kNamedRecordVersion, namedRecords, "Names"});
    std::vector<uint8_t> asrd;
    if (!EntityRecordTreeWriter::WriteIdList(EntityRecords(table), table.m_entityBlock, asrd, error))
        return false;
    entries.push_back({LevelChunkKinds::kAsrd, kEntityRecordVersion, std::move(asrd), "EntityIds"});
    if (!table.m_barriers.empty())
        entries.push_back({LevelChunkKinds::kAnod, DemoBarrierData::kAnimationTableVersion,
                           DemoBarrierData::BuildAnimationTable(table), "BarrierAnimations"});
    if (!roadNetwork.empty())
        entries.push_back({fourCC("AIEX"), kAiExportAdoptedVersion, roadNetwork, "AIExport"});
    return WriteBlock(entries, "the permanent region", out, error);
}

bool BuildUnderpassBlock(const Table& table, std::vector<uint8_t>& out, std::string& error)
{
    const Passage& p = table.m_passage;
    std::vector<BlockEntry> entries;
    StaticRegionWriter collision = StaticRegionWriter::SingleCell(kUnderpassCellSize, p.m_x, p.m_z);
    if (!InstanceEntries(table, table.m_passagePieces, kInteriorSetId, 0, 0, collision, entries, error))
    {
        error = "the underpass: " + error;
        return false;
    }
    // Room 0 is the outside, room 1 the passage (along z); a portal at each end joins them. Each portal's
    // corners wind so that (corner 1 - corner 0) x (corner 2 - corner 1) points into the room it
    // leads to. Coordinates are relative to the passage's middle.
    RoomTableSpec rooms;
    rooms.m_setId = kInteriorSetId;
    rooms.m_centreX = p.m_x;
    rooms.m_centreZ = p.m_z;
    rooms.m_size = 2.0f * (p.m_halfLength + p.m_halfWidth);
    rooms.m_rooms.resize(2);
    const float y0 = p.m_floorY;
    const float y1 = p.m_floorY + p.m_height;
    const float l = p.m_halfLength;
    const float w = p.m_halfWidth;
    for (const float end : {1.0f, -1.0f})
    {
        const float z = end * l;
        const float xs = end * w; // winding flips with the end
        rooms.m_rooms[0].m_portals.push_back(
            {{Corner(xs, y0, z), Corner(-xs, y0, z), Corner(-xs, y1, z), Corner(xs, y1, z)}, 1});
        rooms.m_rooms[1].m_portals.push_back(
            {{Corner(-xs, y0, z), Corner(xs, y0, z), Corner(xs, y1, z), Corner(-xs, y1, z)}, 0});
    }
    Matrix44 box = Matrix44::Identity();
    box.m_rows[0] = {w, 0.0f, 0.0f, 0.0f};
    box.m_rows[1] = {0.0f, 0.5f * p.m_height, 0.0f, 0.0f};
    box.m_rows[2] = {0.0f, 0.0f, l, 0.0f};
    box.m_rows[3] = {0.0f, 0.5f * (y0 + y1), 0.0f, 1.0f};
    rooms.m_rooms[1].m_boxes.push_back(box);
    for (size_t i = 0; i < table.m_passagePieces.size(); ++i)
        rooms.m_rooms[1].m_placements.push_back(uint16_t(i));
    std::vector<uint8_t> irdt;
    if (!RoomTableWriter::Write(rooms, irdt, error))
    {
        error = "the underpass: " + error;
        return false;
    }
    entries.push_back({LevelChunkKinds::kIrdt, kRoomTableVersion, std::move(irdt), "Rooms"});
    return WriteBlock(entries, "the underpass", out, error);
}
}

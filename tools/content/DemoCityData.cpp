// The demo city's placements: each region's ground tiles and placed models in block order, and
// the entity records.
#include "tools/content/DemoCityData.h"

#include "tools/content/DemoCitySupport.h"
#include "tools/content/DemoPropData.h"
#include "world/static/PackedEntityRecord.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace DemoCityData
{
namespace
{
/// The entity records' class.
constexpr uint32_t kEntityClass = 8;
constexpr uint32_t kSpawnPointClass = 1;
constexpr uint32_t kObstacleClass = 2;
constexpr uint32_t kPedestrianSpawnPointClass = 15;
/// The entity class of light boxes.
constexpr uint32_t kLightBoxClass = 14;
} // namespace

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

namespace
{
/// Side of the large pavement tiles and of the slots the ring road is laid in, metres.
constexpr float kLargeTile = 64.0f;
constexpr float kSlot = 8.0f;
/// Side of the tiles of the ring's corners, metres.
constexpr float kCornerTile = 2.0f;
/// Where the records of street lights and light boxes keep their colour and (a box) its
/// orientation: as the light gatherer reads them.
constexpr uint32_t kStreetLightColourAt = 8;
constexpr uint32_t kLightBoxOrientationAt = 8;
constexpr uint32_t kLightBoxColourAt = 16;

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
} // namespace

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
} // namespace DemoCityData

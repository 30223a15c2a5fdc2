// The demo city's block builders: each region's block, the permanent region's, the underpass's and
// the named placements' table.
#include "tools/content/DemoCityData.h"

#include "ai/population/roads/RoadNetworkFormat.h"
#include "core/files/ChunkArchiveWriter.h"
#include "core/files/ChunkKinds.h"
#include "core/files/FourCC.h"
#include "physics/collision/PhysicsDataBlob.h"
#include "render/resources/ModelFormat.h"
#include "render/services/OccluderData.h"
#include "tools/content/DemoBarrierData.h"
#include "tools/content/DemoCitySupport.h"
#include "tools/content/DemoModelData.h"
#include "tools/content/DemoNavMapData.h"
#include "tools/content/EntryBytes.h"
#include "tools/content/ModelBlockWriter.h"
#include "tools/content/OccluderSetWriter.h"
#include "tools/content/PhysicsBlobWriter.h"
#include "tools/content/PropTableWriter.h"
#include "tools/content/RoomTableWriter.h"
#include "tools/content/SceneQuadTreeWriter.h"
#include "tools/content/StaticInstanceBlockWriter.h"
#include "tools/content/StaticRegionWriter.h"
#include "world/chunks/JnrChunk.h"
#include "world/chunks/LevelChunkKinds.h"
#include "world/static/PackedEntityRecord.h"

#include <cmath>
#include <numbers>

namespace DemoCityData
{
namespace
{
// One chunk of a block, held in memory until all of them are ready. The builders gather these in a
// vector and hand the lot to WriteBlock at the end, so a step that fails halfway leaves no
// half-written block.
struct BlockEntry
{
    uint32_t m_tag;
    uint8_t m_version;
    std::vector<uint8_t> m_bytes;
    // A borrowed pointer: the text has to outlive the entry. The builders here pass string
    // literals.
    const char* m_name;
};

// Packs the entries into one image in the order of the vector. `what` names the block in the error
// texts, so a caller need not add its own prefix to a failure from here.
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

/// How far an occluder's edges lie inside its building's sides and top, metres.
constexpr float kOccluderInset = 0.1f;
/// Cell size of the underpass's single-cell collision region, metres.
constexpr float kUnderpassCellSize = 128.0f;
/// Surface material of the buildings' collision boxes (paving).
constexpr uint8_t kBuildingSurface = 1;

/// Static items of the collision region for the placements that collide (the boxes and the props).
void AddCollisionItems(const Table& table, const std::vector<Placement>& placements, StaticRegionWriter& writer)
{
    // The same layout is worked out again from the same table in BuildPermanentBlock, which fills
    // the shape sets. The set numbers below point into that blob, so both have to see an unchanged
    // table.
    const DemoPropData::ShapeLayout shapes = DemoPropData::LayShapes(table);
    for (size_t i = 0; i < placements.size(); ++i)
    {
        // Negative for a model that has no static shape; its placements are left out of the
        // collision region.
        const int32_t set = shapes.m_static[placements[i].m_model];
        // A barrier's arm moves: it stands in no collision region.
        if (set < 0 || DemoBarrierData::IsBarrierModel(table, placements[i].m_model))
            continue;
        // The slot's first id plus the set's number within the slot. The sum is cut to 16 bits, so
        // slot and set together have to stay below 65536.
        const auto id = uint16_t(kBlobSlot * uint32_t(ShapeSetId::kEntriesPerSlot) + uint32_t(set));
        // The item carries the index in the whole placement list, not a count of the colliding
        // ones. Skipped placements therefore leave gaps, and the numbers still match those of the
        // instance block, which is filled from the same vector.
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
    // The table's own pairs follow the built-in ones. Nothing merges them: a key present in both
    // is written twice.
    lookups.insert(lookups.end(), table.m_lookups.begin(), table.m_lookups.end());
    // Eight bytes of head, then four bytes a pair: a 16-bit key and a 16-bit model reference. Pair
    // 2 thus starts at byte 8 + 2 * 4 = 16.
    EntryBytes bytes(8 + lookups.size() * 4);
    bytes.PutU32(0, uint32_t(lookups.size()));
    for (size_t i = 0; i < lookups.size(); ++i)
    {
        const int32_t model = table.FindModel(lookups[i].second);
        // A name the table doesn't know falls back to model 0 instead of failing the build.
        const uint32_t index = model < 0 ? 0 : uint32_t(model);
        bytes.PutU16(8 + i * 4, lookups[i].first);
        // Model table in the top six bits, model index in the low ten: table 3 and index 5 give 3
        // * 1024 + 5 = 3077. Tables from 64 and indices from 1024 don't fit and would wrap.
        bytes.PutU16(8 + i * 4 + 2, uint16_t((table.m_modelTable & 0x3Fu) << 10 | (index & 0x3FFu)));
    }
    return bytes.Take();
}

/// `batched` placements from the first are always batched, the `props` after them may become props.
bool InstanceEntries(const Table& table, const std::vector<Placement>& placements, uint32_t setId, uint16_t batched,
                     uint16_t props, StaticRegionWriter& region, std::vector<BlockEntry>& entries, std::string& error)
{
    // The caller chooses the region's shape (a grid or a single cell) and this fills it, so the
    // region has to arrive without items of its own.
    AddCollisionItems(table, placements, region);
    const std::vector<uint8_t> regionBytes = region.Write();
    // The writer reports a failure by returning no bytes; it gives no text, so the error is made
    // here.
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
    // With 4 batched and 3 props the bounds are {4, 4, 7, 7, 7}: placements 0 to 3 are batched, 4
    // to 6 may become props, and those from 7 on lie past all the bounds. This holds only while
    // the list keeps its order of batched first, props next.
    block.m_bounds = {batched, batched, propsEnd, propsEnd, propsEnd};
    std::vector<uint8_t> blockBytes;
    if (!StaticInstanceBlockWriter::Write(block, blockBytes, error))
        return false;
    // Both entries carry the same set id, and they are added only once both have been built, so a
    // failure leaves `entries` as it was.
    entries.push_back(
        {LevelChunkKinds::kJnr, kCollisionRegionVersion, JnrChunk::Build(regionBytes, setId), "Collision"});
    entries.push_back({LevelChunkKinds::kGebi, kInstanceBlockVersion, std::move(blockBytes), "Instances"});
    return true;
}

/// The two upright planes through a box's middle, inset at its sides and top.
void AddOccluders(const Table& table, const Placement& placement, OccluderSetSpec& spec)
{
    const Model& model = table.m_models[placement.m_model];
    // Placements turn in steps of 90 degrees, so one quarter turn gives pi / 2.
    const float angle = float(placement.m_quarterTurns) * 0.5f * std::numbers::pi_v<float>;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float top = placement.m_y + model.m_height - kOccluderInset;
    // Turns a point of the model about the vertical axis and moves it to the placement. After one
    // quarter turn (c = 0, s = 1) the local point x = 3, z = 0 lands 3 m along z from the
    // placement. The height is passed in world terms already.
    const auto world = [&](float lx, float y, float lz) {
        return Vector4(placement.m_x + lx * c - lz * s, y, placement.m_z + lx * s + lz * c, 1.0f);
    };
    const float hx = model.m_halfX - kOccluderInset;
    const float hz = model.m_halfZ - kOccluderInset;
    // A box too flat or too thin for its inset plane (a floor, a mat) hides nothing.
    if (top <= placement.m_y)
        return;
    // The plane across the box's local x. Each plane is tested for itself: a wall with a half
    // width of 0.05 m in x gives hx = -0.05 and loses this plane, but keeps the one along z. The
    // corners run round the edge, the two lower ones first.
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

/// A placed effect that names a prop goes out with the placement of that prop at its spot: its
/// record takes the region's key and the placement's bit. False when no such placement stands there.
bool SwitchEffectWithProp(const Table& table, const std::vector<Placement>& placements, uint32_t column, uint32_t row,
                          EntityRecordEntry& record, std::string& error)
{
    const size_t first = table.m_entities.size();
    // Record numbers count the table's entities first and its placed effects after them. With 10
    // entities and 3 effects, numbers 10 to 12 are effects, and 11 is effect 1. Records outside
    // that range pass through unchanged.
    if (record.m_number < first || record.m_number >= first + table.m_effects.size())
        return true;
    const DemoParticleEffectData::PlacedEffect& effect = table.m_effects[record.m_number - first];
    if (effect.m_switchProp.empty())
        return true;
    // An unknown name gives a negative index, which matches no placement and so ends in the error
    // below.
    const int32_t model = table.FindModel(effect.m_switchProp);
    // Metres, tested on x and z apart; the height isn't compared. If two placements of the prop
    // lie within it, the first in the list wins.
    constexpr float kSameSpot = 0.5f;
    for (size_t i = 0; i < placements.size(); ++i)
        if (int32_t(placements[i].m_model) == model && std::fabs(placements[i].m_x - effect.m_x) < kSameSpot &&
            std::fabs(placements[i].m_z - effect.m_z) < kSameSpot)
        {
            // The bit is the placement's index in the region's list, so this needs the very list
            // that the region's instance block is made from.
            DemoParticleEffectData::SetSwitch(record.m_bytes, DemoProjectionData::RegionKeyBytes(column, row),
                                              uint16_t(i));
            return true;
        }
    error = "no " + effect.m_switchProp + " stands at the effect's place";
    return false;
}
} // namespace

// Builds one region's block around a single placement list. A placement's index there is its
// identity in the collision items, the instance block, the scene tree and the effect switches, so
// the list must not be sorted or filtered between those steps.
bool BuildRegionBlock(const Table& table, const DemoGroundData::Table& ground, uint32_t region, uint32_t gridSize,
                      std::vector<uint8_t>& out, std::string& error)
{
    RegionArea area;
    DemoGroundData::RegionCorner(region, gridSize, area.m_west, area.m_south);
    std::vector<Placement> placements;
    uint32_t tiles = 0;
    uint32_t props = 0;
    // Fills the list in the order tiles, props, everything else, and counts the first two groups;
    // the bounds and the occluder loop below rely on that order.
    if (!RegionPlacements(table, ground, region, gridSize, placements, tiles, props, error))
        return false;
    const uint32_t setId = Table::RegionSetId(region, gridSize);
    const std::string what = "region " + std::to_string(region);

    std::vector<BlockEntry> entries;
    entries.push_back({LevelChunkKinds::kGrtd, kGroundVersion,
                       DemoGroundData::WriteRegionGround(ground, region, gridSize), "Ground"});
    entries.push_back({LevelChunkKinds::kGebr, DemoNavMapData::kEntryVersion,
                       DemoNavMapData::RegionEntry(table, ground, region, gridSize), "Navigation"});
    // The collision region is laid out from the area's centre, while the scene tree below takes
    // its west and south corner; swapping the two would shift one of them by half a region.
    StaticRegionWriter collision =
        StaticRegionWriter::Normal(DemoGroundData::kRegionSize, int32_t(gridSize), area.CentreX(), area.CentreZ());
    if (!InstanceEntries(table, placements, setId, uint16_t(tiles), uint16_t(props), collision, entries, error))
    {
        error = what + ": " + error;
        return false;
    }
    SceneQuadTreeWriter tree(DemoGroundData::kRegionSize, area.m_west, area.m_south, setId);
    tree.SetMaxDepth(kQuadTreeDepth);
    // Each item reuses the placement's index and the reach given to its collision item, so the two
    // structures agree on its extent.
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
    // Regions are numbered row by row: in a grid of 4, region 6 is column 2, row 1.
    const uint32_t row = region / gridSize;
    // The meshes are filed under the key as a word, while the entity records below are stamped
    // with its byte form. Both have to come from the same column and row, or the records won't
    // find their meshes.
    entries.push_back({LevelChunkKinds::kPrjt, 0,
                       DemoProjectionData::RegionChunk(DemoProjectionData::RegionKeyWord(column, row)), "Projections"});
    std::vector<EntityRecordEntry> records;
    // Goes through the records of the whole city and keeps those whose position lies in this
    // region's area.
    for (EntityRecordEntry& record : EntityRecords(table))
    {
        const Vector4 at = reinterpret_cast<const PackedEntityRecord*>(record.m_bytes.data())->GetPosition();
        if (!area.Holds(at.x, at.z))
            continue;
        // The key is known only here, where the record's region is settled, so it is written into
        // the packed bytes afterwards.
        DemoProjectionData::SetRegionKey(record.m_bytes, DemoProjectionData::RegionKeyBytes(column, row));
        if (!SwitchEffectWithProp(table, placements, column, row, record, error))
        {
            error = what + ": " + error;
            return false;
        }
        records.push_back(std::move(record));
    }
    // A region without entities gets no entity entry at all, not an empty tree.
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
    // Starts past the tiles and the props, since a prop may leave its place while an occluder
    // stays. Tilted placements are left out because AddOccluders turns its planes about the
    // vertical axis only and they would not lie inside a leaning box.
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

// Turns each named spot into the set id and placement index that the region blocks use. It gets
// them by building the placement lists again with the same inputs, so table, ground and grid size
// have to be those given to BuildRegionBlock.
bool BuildNamedRecords(const Table& table, const DemoGroundData::Table& ground, uint32_t gridSize,
                       std::vector<uint8_t>& out, std::string& error)
{
    // Cleared first and filled only when all names are found. An empty result with success means
    // the table has no names, and BuildPermanentBlock then leaves the entry out.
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
            // The cheap area test comes first, so placement lists are built only for a region that
            // holds the spot. A region whose list fails is passed over; if no other region has the
            // placement, the error below replaces its text.
            if (!area.Holds(named.m_x, named.m_z) ||
                !RegionPlacements(table, ground, region, gridSize, placements, tiles, error))
                continue;
            // Tiles are skipped but the index still counts them: with 6 tiles, the first candidate
            // is placement 6, as in the instance block.
            for (size_t i = tiles; i < placements.size() && !found; ++i)
            {
                const Placement& placed = placements[i];
                // The model has to match as well as the spot, since different models may stand at
                // one place. A centimetre of slack on each axis absorbs float rounding.
                if (placed.m_model != named.m_model || std::fabs(placed.m_x - named.m_x) > 0.01f ||
                    std::fabs(placed.m_z - named.m_z) > 0.01f)
                    continue;
                // Entries have a fixed size and follow the four bytes of count. The name starts
                // the entry, so it has to be short enough to leave the set id and placement fields
                // alone.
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

// Builds the block with what the regions share: models, shapes, props and look-ups. The road
// network and the named records come in ready made, and either one is left out when empty.
bool BuildPermanentBlock(const Table& table, std::vector<uint8_t>& out, std::string& error,
                         const std::vector<uint8_t>& roadNetwork, const std::vector<uint8_t>& namedRecords)
{
    // Checked before any work because the collision items' ids are made from kBlobSlot, whereas
    // the props are filed under the model table's number; one blob can serve both only if the two
    // are equal.
    if (table.m_modelTable != kBlobSlot)
    {
        error = "the city's model table must be its shape blob's slot " + std::to_string(kBlobSlot) +
                ": props find their shapes by it";
        return false;
    }
    std::vector<DemoModelData::ColouredBox> boxes;
    const DemoPropData::ShapeLayout layout = DemoPropData::LayShapes(table);
    std::vector<PhysicsBlobShapeSet> sets(layout.m_count);
    // Adds exactly one box per model, in table order, so that box m is model m. Skipping a model
    // here would shift the models of all placements after it.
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
            // A slab from 0.1 m below the placement up to its height: half 0.05 about a middle at
            // -0.05.
            box.m_half[1] = 0.05f;
            box.m_centre[1] = -0.05f;
            box.m_upperFaceOnly = true;
        }
        else if (model.m_kind != EModelKind_Piece)
            box.m_centre[1] = 0.5f * model.m_height;
        DemoSignData::DressBox(table, uint32_t(m), box);
        boxes.push_back(box);
        // Taken from the model and not from the drawn box, so neither the thin tile slab nor the
        // sign dressing changes what things collide with.
        const Vector4 half{model.m_halfX, 0.5f * model.m_height, model.m_halfZ, 0.0f};
        // A model may have a static shape, a body shape, both or neither; the layout gives a
        // negative number for the one it lacks.
        if (layout.m_static[m] >= 0)
        {
            Matrix44 centre = Matrix44::Identity();
            // A placement marks the foot of its box, so the static shape is raised by half the
            // height: a 3 m box spans 0 to 3. The body shape below stays centred on its own origin
            // instead.
            centre.m_rows[3] = {0.0f, 0.5f * model.m_height, 0.0f, 1.0f};
            sets[size_t(layout.m_static[m])].m_shapes.push_back(PhysicsBlobShape::Box(half, centre, kBuildingSurface));
        }
        if (layout.m_body[m] >= 0)
            sets[size_t(layout.m_body[m])].m_shapes.push_back(
                PhysicsBlobShape::Box(half, Matrix44::Identity(), kBuildingSurface));
    }
    PhysicsBlobWriter shapes;
    // Sets go in by rising number, empty ones included, because a set's position in the blob is
    // the number the collision items' ids refer to.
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
    // Two words of head, then the blob from byte 8; the second word holds that same 8.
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
    // The id list takes the records of the whole city, while each region's tree holds just those
    // within its area.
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

// Builds the passage as an interior of two rooms joined by portals. The instances and the room
// table share kInteriorSetId, and the rooms refer to pieces by their index in m_passagePieces.
bool BuildUnderpassBlock(const Table& table, std::vector<uint8_t>& out, std::string& error)
{
    const Passage& p = table.m_passage;
    std::vector<BlockEntry> entries;
    StaticRegionWriter collision = StaticRegionWriter::SingleCell(kUnderpassCellSize, p.m_x, p.m_z);
    // With no batched placements and no props all the bounds are 0, so every piece lies past them.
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
    // The full length plus the full width: half sizes of 20 and 4 give 48, which covers the
    // passage in both directions with room to spare.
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
        // At the end with z = +l, xs is +w: the first edge runs along -x and the second along +y,
        // so their cross product points along -z, into the passage. At the other end xs is -w and
        // it points along +z, again inwards.
        rooms.m_rooms[0].m_portals.push_back(
            {{Corner(xs, y0, z), Corner(-xs, y0, z), Corner(-xs, y1, z), Corner(xs, y1, z)}, 1});
        // The same opening with x mirrored, which reverses the winding so that the portal faces
        // the outside. The last number is the room it leads to.
        rooms.m_rooms[1].m_portals.push_back(
            {{Corner(-xs, y0, z), Corner(xs, y0, z), Corner(xs, y1, z), Corner(-xs, y1, z)}, 0});
    }
    // The first three rows hold the half sizes along the axes and the last one the middle. A floor
    // at -4 with a height of 4 gives a half height of 2 about -2, so the box spans -4 to 0.
    Matrix44 box = Matrix44::Identity();
    box.m_rows[0] = {w, 0.0f, 0.0f, 0.0f};
    box.m_rows[1] = {0.0f, 0.5f * p.m_height, 0.0f, 0.0f};
    box.m_rows[2] = {0.0f, 0.0f, l, 0.0f};
    box.m_rows[3] = {0.0f, 0.5f * (y0 + y1), 0.0f, 1.0f};
    rooms.m_rooms[1].m_boxes.push_back(box);
    // All the pieces belong to the passage; the outside room lists none.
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
} // namespace DemoCityData

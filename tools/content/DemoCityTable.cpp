// The demo city's table reader: "Cities/Demo/city.txt" line by line into its models, placements,
// entities, lights and the underpass.
#include "tools/content/DemoCityData.h"

#include "tools/content/DemoCitySupport.h"
#include "tools/content/DemoFiles.h"
#include "tools/content/DemoGarageData.h"
#include "tools/content/DemoRing.h"
#include "world/chunks/LevelChunkKinds.h"
#include "world/static/PackedEntityRecord.h"

#include <cmath>
#include <sstream>

namespace DemoCityData
{
namespace
{
// Reads "model x [y] z degrees" and stores the model as an index into the table. On failure it
// returns false with the reason in problem, and placement may be partly filled, so callers keep it
// only on true. Without withHeight the height stays at the 0 that Placement starts with.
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
    // Only models already in the table are found, so a model's own line has to come before the
    // lines that place it.
    const int32_t model = table.FindModel(name);
    if (model < 0)
    {
        problem = "unknown model " + name;
        return false;
    }
    // The turn is counted in quarters and must be whole: 180 gives 2 and passes, 45 gives 0.5 and
    // is refused.
    const float quarters = degrees / 90.0f;
    if (quarters != std::floor(quarters))
    {
        problem = "a turn goes a quarter turn at a time";
        return false;
    }
    placement.m_model = uint32_t(model);
    // The remainder of a negative number is negative in C++, so 4 is added before the second
    // remainder to bring the turn into 0 to 3. For -90 degrees: -1 % 4 = -1, plus 4 is 3. For 450
    // degrees: 5 % 4 = 1, plus 4 is 5, and 5 % 4 = 1.
    placement.m_quarterTurns = uint32_t(int32_t(quarters) % 4 + 4) % 4;
    return true;
}

/// Thickness of the passage's walls and floor, metres.
constexpr float kPassageShell = 0.5f;
/// How far the ramps' walls stand above the ground, and the thickness of their decks, metres.
constexpr float kRampParapet = 1.0f;
// Used twice in AddPassage, as the deck model's height and in the amount each deck is lowered;
// both must agree for the decks' tops to meet the ramp's line.
constexpr float kRampDeck = 0.5f;

/// Adds a model to the table; what is wrong, or nothing.
std::string AddModel(Table& table, const Model& model)
{
    // Placements, names and look-ups all find models by name, so a second model of the same name
    // could never be reached.
    if (table.FindModel(model.m_name) >= 0)
        return "model " + model.m_name + " is named twice";
    // The test runs before the model is added and compares with the highest index: with 1023
    // models the next one still gets index 1023, with 1024 it is refused.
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
    // All the measurements come from DemoRing, so the table's "Passage" line gives colours only
    // and the underpass stays in step with the ring road.
    p = Passage{DemoRing::kUnderpassX,          DemoRing::kUnderpassZ,         DemoRing::kUnderpassFloorY,
                DemoRing::kUnderpassHalfLength, DemoRing::kUnderpassHalfWidth, DemoRing::kUnderpassHeight};
    // The floor's height is negative, with the ground at 0, so its negation is the height the
    // ramps climb. A floor at -4 gives a drop of 4.
    const float rampDrop = -DemoRing::kUnderpassFloorY;
    const float pieceRun = 0.5f * DemoRing::kUnderpassRampLength;
    Model wall;
    wall.m_name = "PassageWall";
    wall.m_kind = EModelKind_Box;
    wall.m_halfX = 0.5f * kPassageShell;
    wall.m_height = p.m_height;
    wall.m_halfZ = p.m_halfLength;
    wall.m_colour = colours[0];
    // The floor and the ramp walls start as copies of the wall: the floor keeps its length, the
    // ramp walls keep its thickness and colour. A change to the wall above reaches them too.
    Model floor = wall;
    floor.m_name = "PassageFloor";
    floor.m_halfX = p.m_halfWidth;
    floor.m_height = kPassageShell;
    floor.m_colour = colours[1];
    // The ramps' walls stand from the passage's floor to a metre above the ground.
    Model rampWall = wall;
    rampWall.m_name = "RampWall";
    rampWall.m_height = rampDrop + kRampParapet;
    // A ramp wall stands upright, so its length is the level run of one piece, while the deck
    // beside it is measured along the slope.
    rampWall.m_halfZ = 0.5f * pieceRun;
    // Each ramp's deck: two tilted boxes, whose tops the cars drive on.
    Model ramp;
    ramp.m_name = "PassageRamp";
    ramp.m_kind = EModelKind_Box;
    ramp.m_halfX = p.m_halfWidth;
    ramp.m_height = kRampDeck;
    // Half the length along the slope: each piece covers half the run and half the drop. With a
    // ramp 40 long and a drop of 4, that is 0.5 * hypot(20, 2), about 10.05, where a level piece
    // would have 10. The extra length closes the gap between the two pieces.
    ramp.m_halfZ = 0.5f * std::hypot(pieceRun, 0.5f * rampDrop);
    ramp.m_colour = colours[2];
    // These go through AddModel like listed models, so their names are taken: a "Box" line using
    // one of them is refused, whichever comes first. The first refusal ends the work before any
    // piece is placed.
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
    // The walls' middles lie half a wall's thickness beyond the passage's half width, so their
    // inner faces stand exactly at its edge.
    const float wallX = p.m_halfWidth + 0.5f * kPassageShell;
    // Boxes stand on their placement, so the floor is placed its own thickness lower, which brings
    // its top to m_floorY.
    table.m_passagePieces = {{wallModel, p.m_x - wallX, p.m_floorY, p.m_z, 0},
                             {wallModel, p.m_x + wallX, p.m_floorY, p.m_z, 0},
                             {floorModel, p.m_x, p.m_floorY - kPassageShell, p.m_z, 0}};
    // Inside the ring (+1) the ramp rises to the north, outside (-1) to the south: a tilt towards
    // the tile's -z lifts its +z end.
    const float slope = std::atan(rampDrop / DemoRing::kUnderpassRampLength);
    // The loop below appends to these two lists, so they start empty; m_passagePieces is replaced
    // whole instead.
    table.m_ramps.clear();
    table.m_rampWalls.clear();
    for (const float side : {1.0f, -1.0f})
        for (const float piece : {0.25f, 0.75f})
        {
            // 0.25 and 0.75 are the middles of the ramp's two halves, counted from the passage's
            // mouth. A ramp 40 long has pieces centred at 10 and 30, covering 0 to 20 and 20 to
            // 40.
            const float along = piece * DemoRing::kUnderpassRampLength;
            const float z = p.m_z + side * (p.m_halfLength + along);
            // The deck's top, not its base, has to follow the ramp. A tilted box of height
            // kRampDeck measures kRampDeck / cos(slope) straight up, so the base is lowered by
            // that much. With a floor at -4, the piece at 0.25 has its top at -4 * 0.75 = -3 and
            // the piece at 0.75 at -1.
            Placement deck{rampModel, p.m_x, p.m_floorY * (1.0f - piece) - kRampDeck / std::cos(slope), z, 0};
            deck.m_tilt = -side * slope;
            table.m_ramps.push_back(deck);
            for (const float across : {-wallX, wallX})
                table.m_rampWalls.push_back({rampWallModel, p.m_x + across, p.m_floorY, z, 0});
        }
    return std::string();
}

/// "ModelTable" and "EntityBlock": the table's model table and entity block numbers. False for
/// any other key.
bool ParseNumberLine(Table& table, const std::string& key, std::istringstream& words, std::string& problem)
{
    // As in the line parsers below, the result says only whether the key belongs here. A bad value
    // still returns true with the reason in problem; returning false would pass the line on and
    // end in "unknown key".
    if (key != "ModelTable" && key != "EntityBlock")
        return false;
    uint32_t value = 0;
    if (!(words >> value))
        problem = key + " needs a number";
    else if (key == "ModelTable")
    {
        // PackedModelId shifts this number up ten bits within a 16-bit id, which leaves six bits
        // for it. Table 8 and model 5 give 8 * 1024 + 5 = 8197; table 64 would lose its top bit
        // and look like table 0.
        if (value > PackedPlacement::kModelTableMask)
            problem = "a model table is 0 to 63";
        else
            table.m_modelTable = value;
    }
    else
    {
        if (value > EntityRecordTreeWriter::kMaxBlockId)
            problem = "an entity block is 0 to 63";
        else
            table.m_entityBlock = uint16_t(value);
    }
    return true;
}

/// "Tile" and "Box": a model of the table. False for any other key.
bool ParseModelLine(Table& table, const std::string& key, std::istringstream& words, std::string& problem)
{
    if (key != "Tile" && key != "Box")
        return false;
    Model model;
    std::string surface;
    if (key == "Tile")
    {
        model.m_kind = EModelKind_Tile;
        // std::hex stays set on the stream, so the colour is read last; a whole number read after
        // it would be taken as hexadecimal too.
        if (!(words >> model.m_name >> surface >> model.m_halfX >> model.m_halfZ >> std::hex >> model.m_colour))
        {
            problem = "a tile needs a name, surface, half sizes and colour";
            return true;
        }
        int32_t s = 0;
        // The scan ends at ESurface_Count when no name matches, so that value must be ruled out
        // before the cast to ESurface.
        while (s < DemoGroundData::ESurface_Count && surface != DemoGroundData::kSurfaceNames[s])
            ++s;
        if (s == DemoGroundData::ESurface_Count)
        {
            problem = "unknown surface " + surface;
            return true;
        }
        model.m_surface = DemoGroundData::ESurface(s);
    }
    else
    {
        model.m_kind = EModelKind_Box;
        if (!(words >> model.m_name >> model.m_halfX >> model.m_height >> model.m_halfZ >> std::hex >> model.m_colour))
        {
            problem = "a box needs a name, half width, height, half depth and colour";
            return true;
        }
    }
    // A tile's line has no height and leaves it at 0, which is why the height, unlike the half
    // sizes, may be zero.
    if (!(model.m_halfX > 0.0f && model.m_halfZ > 0.0f && model.m_height >= 0.0f))
        problem = "a model needs a size";
    else
        problem = AddModel(table, model);
    return true;
}

/// "Name", "Lookup" and "Garage": the names missions take placements by, the id look-ups and the
/// garages. False for any other key.
bool ParseReferenceLine(Table& table, const std::string& key, std::istringstream& words, std::string& problem)
{
    if (key == "Name")
    {
        NamedPlacement named;
        std::string model;
        if (!(words >> named.m_name >> model >> named.m_x >> named.m_z) ||
            named.m_name.size() > LevelChunkKinds::kWormNameBytes)
        {
            problem = "a name needs a name of at most 16 characters, a model and x and z";
            return true;
        }
        // Only the model is looked up here. The placement itself may stand further down the table,
        // so whether one exists at x and z can't be told yet.
        const int32_t index = table.FindModel(model);
        if (index < 0)
        {
            problem = "named model " + model + " is not listed above it";
            return true;
        }
        named.m_model = uint32_t(index);
        table.m_named.push_back(named);
        return true;
    }
    if (key == "Lookup")
    {
        // The key is held in 32 bits until its range is checked; the cast to 16 bits alone would
        // turn 65536 into 0. The model is kept by name, though it must already be listed.
        uint32_t lookupKey = 0;
        std::string name;
        if (!(words >> lookupKey >> name) || lookupKey > 0xFFFF)
            problem = "a look-up needs a key (0-65535) and a model";
        else if (table.FindModel(name) < 0)
            problem = "look-up model " + name + " is not listed above it";
        else
            table.m_lookups.emplace_back(uint16_t(lookupKey), name);
        return true;
    }
    if (key == "Garage")
    {
        // AddGarage's result is dropped because ParseTable learns of a refusal from problem alone.
        int32_t index = -1;
        if (!(words >> index))
            problem = "a garage needs its index in the garage table";
        else
            (void)DemoGarageData::AddGarage(table, index, problem);
        return true;
    }
    return false;
}

/// "Building", "Barrier" and "Entity": placements and entity records. False for any other key.
bool ParsePlacedLine(Table& table, const std::string& key, std::istringstream& words, std::string& problem)
{
    if (key == "Building" || key == "Barrier")
    {
        Placement placement;
        // Both keys share one form, "model x z degrees", and stand at height 0; only the list they
        // join differs.
        if (ReadPlacement(table, words, placement, false, problem))
            (key == "Building" ? table.m_buildings : table.m_barriers).push_back(placement);
        return true;
    }
    if (key == "Entity")
    {
        // The tests run in order and stop at the first failure, so the type id is judged only once
        // the whole line has been read. Entities are numbered by their place in the list, so
        // moving a line renumbers those after it.
        Entity entity;
        if (!(words >> entity.m_typeId >> entity.m_x >> entity.m_y >> entity.m_z >> entity.m_yawDegrees >>
              entity.m_extents[0] >> entity.m_extents[1] >> entity.m_extents[2]))
            problem = "an entity needs a type id, position, turn and extents";
        else if (EntityClassOf(entity.m_typeId) == 0)
            problem = "type id " + std::to_string(entity.m_typeId) + " is not of class 1, 2, 8 or 15";
        else if (table.m_entities.size() > EntityRecordTreeWriter::kMaxNumber)
            problem = "a block numbers 1024 entities";
        else
            table.m_entities.push_back(entity);
        return true;
    }
    return false;
}

/// "Light" and "LightBox": street lights and light boxes. False for any other key.
bool ParseLightLine(Table& table, const std::string& key, std::istringstream& words, std::string& problem)
{
    if (key != "Light" && key != "LightBox")
        return false;
    PlacedLight light;
    const bool box = key == "LightBox";
    // A light gives a type id and no half sizes, a box the reverse; the fields not given stay 0.
    // std::dec puts the stream back to decimal after the colour.
    if (box ? !(words >> light.m_x >> light.m_y >> light.m_z >> light.m_half[0] >> light.m_half[1] >> light.m_half[2] >>
                std::hex >> light.m_rgb >> std::dec)
            : !(words >> light.m_typeId >> light.m_x >> light.m_y >> light.m_z >> std::hex >> light.m_rgb >> std::dec))
    {
        problem = box ? "a light box needs a position, half sizes and a colour"
                      : "a light needs a type id, a position and a colour";
        return true;
    }
    uint32_t first = 0;
    uint32_t last = 0;
    PackedEntityRecord::GetTypeIdRange(kStreetLightClass, first, last);
    // The range includes both ends. Boxes are left out of this test because their type id is still
    // 0.
    if (!box && (light.m_typeId < first || light.m_typeId > last))
        problem = "type id " + std::to_string(light.m_typeId) + " is not a street light's";
    else if (box && !(light.m_half[0] > 0.0f && light.m_half[1] > 0.0f && light.m_half[2] > 0.0f &&
                      light.m_half[0] <= 20.0f && light.m_half[1] <= 20.0f && light.m_half[2] <= 20.0f))
        problem = "a light box's half sizes lie between 0 and 20";
    else
        (box ? table.m_lightBoxes : table.m_lights).push_back(light);
    return true;
}

/// "Tree" and "Signal": the records that place ground shadows and lamps. False for any other key.
bool ParseShadowLine(Table& table, const std::string& key, std::istringstream& words, std::string& problem)
{
    if (key == "Tree")
    {
        DemoProjectionData::PlacedTree tree;
        if (!(words >> tree.m_typeId >> tree.m_x >> tree.m_y >> tree.m_z))
            problem = "a tree needs a type id and a position";
        else if (tree.m_typeId < 301 || tree.m_typeId > 303)
            problem = "type id " + std::to_string(tree.m_typeId) + " is not a tree's";
        else
            table.m_trees.push_back(tree);
        return true;
    }
    if (key == "Signal")
    {
        DemoProjectionData::PlacedSignal signal;
        // Facing, group and index are stored as written; only a missing or unreadable field is
        // refused.
        if (!(words >> signal.m_x >> signal.m_y >> signal.m_z >> signal.m_dirX >> signal.m_dirZ >> signal.m_group >>
              signal.m_index))
            problem = "a signal needs a position, a facing and a group and index";
        else
            table.m_signals.push_back(signal);
        return true;
    }
    return false;
}

/// "Passage": the underpass, once. False for any other key.
bool ParsePassageLine(Table& table, const std::string& key, std::istringstream& words, bool& passage,
                      std::string& problem)
{
    if (key != "Passage")
        return false;
    uint32_t colours[3] = {};
    // A second passage is caught before AddPassage runs, which would otherwise report it as a
    // model named twice.
    if (!(words >> std::hex >> colours[0] >> colours[1] >> colours[2]))
        problem = "a passage needs the colours of its walls, its floor and its ramps";
    else if (passage)
        problem = "the table has one passage";
    else
    {
        problem = AddPassage(table, colours);
        // Set only on success, since ParseTable takes this flag as proof that the passage and its
        // ramps are in the table.
        passage = problem.empty();
    }
    return true;
}

/// The props, signs and particle effects, read by their own data's parsers. False for any other key.
bool ParseDressingLine(Table& table, const std::string& key, std::istringstream& words, std::string& problem)
{
    if (DemoPropData::ParsePropLine(table, key, words, problem))
        return true;
    if (DemoSignData::ParseSignLine(table, key, words, problem))
        return true;
    // This parser gets the effects list and not the table, so it can't check model names; that is
    // done below.
    if (!DemoParticleEffectData::ParseEffectLine(table.m_effects, key, words, problem))
        return false;
    // problem is tested first because back() needs an effect to have been added, which a refused
    // line may not have done. An effect with an empty m_switchProp needs no model.
    if (problem.empty() && !table.m_effects.back().m_switchProp.empty() &&
        table.FindModel(table.m_effects.back().m_switchProp) < 0)
        problem = "effect prop " + table.m_effects.back().m_switchProp + " is not listed above it";
    return true;
}
} // namespace

int32_t Table::FindModel(const std::string& name) const
{
    // Compares names exactly, case included. The index stays good while the table is read, because
    // models are added at the end and none is moved or removed here.
    for (size_t m = 0; m < m_models.size(); ++m)
        if (m_models[m].m_name == name)
            return int32_t(m);
    return -1;
}

int32_t Table::FindTile(DemoGroundData::ESurface surface, float halfX, float halfZ) const
{
    // Sizes are compared exactly, with no tolerance and no swapping of sides: a tile of 5 by 10 is
    // not found when asked for as 10 by 5. Of several equal tiles the first listed wins, whatever
    // its colour.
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
    // Clears whatever the caller's table held, so nothing is left from an earlier read; a failed
    // parse leaves it partly filled.
    table = Table();
    bool passage = false;
    size_t number = 0;
    const bool read = DemoFiles::ParseTableLines(
        text, kTablePath, error, number, [&](const std::string& key, std::istringstream& words) {
            // A fresh string for each line: the parsers write to it only on trouble, and returning
            // it empty means the line was accepted.
            std::string problem;
            // The parsers are tried in turn until one claims the key; the rest are then skipped,
            // so a line is handled once.
            if (ParseNumberLine(table, key, words, problem) || ParseModelLine(table, key, words, problem) ||
                ParseDressingLine(table, key, words, problem) || ParseReferenceLine(table, key, words, problem) ||
                ParsePlacedLine(table, key, words, problem) || ParseLightLine(table, key, words, problem) ||
                ParseShadowLine(table, key, words, problem) || ParsePassageLine(table, key, words, passage, problem))
                return problem;
            return "unknown key " + key;
        });
    if (!read)
        return false;
    // The passage is the one entry required here, and its absence can only be known after the last
    // line.
    if (!passage)
        return DemoFiles::FailTableLine(kTablePath, number, "the table has no passage", error);
    return true;
}

bool ReadTable(const std::filesystem::path& sourceDir, Table& table, std::string& error)
{
    // ParseTable is passed as the parser, so a table from disk meets the same checks as one given
    // as text.
    return DemoFiles::ReadSourceTable(sourceDir, kTablePath, table, error, ParseTable);
}
} // namespace DemoCityData

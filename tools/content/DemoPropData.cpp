/*
 * Turns the prop lines of the city table into models, placements, collision shape numbers and prop
 * table entries. ParsePropLine runs first, line by line, and fills the table's models and prop
 * rows; the other functions read the finished table. Models refer to each other by their index in
 * that table, so its order must not change afterwards. LayShapes numbers the shapes, and
 * AddPropEntries needs that layout, made from the same table, to tie props and pieces to their
 * bodies.
 */
#include "tools/content/DemoPropData.h"

#include "game/garage/GarageTable.h"
#include "tools/content/DemoCityData.h"
#include "tools/content/DemoGarageData.h"
#include "tools/content/DemoRing.h"
#include "tools/content/PropTableWriter.h"
#include "world/static/PropModelTable.h"

#include <cmath>

namespace DemoPropData
{
namespace
{
/// Mass class 3: the entry's own mass.
constexpr uint8_t kOwnMassClass = 3;
/// Piece kind whose mass comes from its class (collision group 3).
constexpr uint8_t kClassMassPiece = 2;
/// The modes and classes a prop line may name.
constexpr uint32_t kThresholdClasses = 2;
/// The line a prop row names for the middle of the ring road's inner kerbs.
constexpr const char* kInnerKerbLine = "InnerKerb";
// Counts, not highest values: the modes run from 0 to one below.
constexpr uint32_t kBreakModes = 3;
constexpr uint32_t kKnockModes = 3;

// Returns null for an unknown name and also for a model of another kind, such as a piece. The
// pointer goes into the table's model list, so it must not be used after a model has been added
// there.
DemoCityData::Model* FindProp(DemoCityData::Table& table, const std::string& name)
{
    const int32_t model = table.FindModel(name);
    if (model < 0 || table.m_models[size_t(model)].m_kind != DemoCityData::EModelKind_Prop)
        return nullptr;
    return &table.m_models[size_t(model)];
}

/// Inertia per unit mass of a solid box of the half extents.
Vector4 BoxInertia(float hx, float hy, float hz)
{
    // Squares the full side, (2h)^2, from half of it. Half extents 0.5, 1, 0.5 give (4 + 1) / 12,
    // about 0.417, round x and (1 + 1) / 12, about 0.167, round y.
    const auto square = [](float h) { return 4.0f * h * h; };
    return {(square(hy) + square(hz)) / 12.0f, (square(hx) + square(hz)) / 12.0f, (square(hx) + square(hy)) / 12.0f,
            0.0f};
}

Matrix44 Translation(float x, float y, float z)
{
    Matrix44 m = Matrix44::Identity();
    // The fourth row holds the offset, so points are taken as row vectors.
    m.m_rows[3] = {x, y, z, 1.0f};
    return m;
}

// Reads the fields that props and pieces share but does not add the model, since the caller still
// has words of its own to check. Success is judged by the problem text being empty, so the caller
// must clear it first.
bool ReadModel(DemoCityData::Table& table, std::istringstream& words, DemoCityData::EModelKind kind,
               DemoCityData::Model& model, std::string& problem)
{
    model.m_kind = kind;
    // Only the colour is hexadecimal; the stream goes back to decimal for the numbers the caller
    // reads next.
    if (!(words >> model.m_name >> model.m_halfX >> model.m_height >> model.m_halfZ >> std::hex >> model.m_colour >>
          std::dec))
    {
        problem = "a prop or piece needs a name, half width, height, half depth and colour";
        return false;
    }
    // Written as a negated test so that a size that is not a number fails too. The last check
    // compares with the highest index a placement can hold, so it refuses a model once that index
    // is taken.
    if (!(model.m_halfX > 0.0f && model.m_height > 0.0f && model.m_halfZ > 0.0f))
        problem = "a model needs a size";
    else if (table.FindModel(model.m_name) >= 0)
        problem = "model " + model.m_name + " is named twice";
    else if (table.m_models.size() > PackedPlacement::kModelIndexMask)
        problem = "a model table holds 1024 models";
    return problem.empty();
}
} // namespace

// The result tells whether the key was one of these four, not whether the line was good: a bad
// line also returns true, with the reason in problem. Lines that name a prop find it only if its
// own line came earlier.
bool ParsePropLine(DemoCityData::Table& table, const std::string& key, std::istringstream& words, std::string& problem)
{
    problem.clear();
    if (key == "Prop")
    {
        DemoCityData::Model model;
        if (!ReadModel(table, words, DemoCityData::EModelKind_Prop, model, problem))
            return true;
        // Read as full integers because a stream would take a uint8_t as a single character. They
        // are narrowed only after the range check, so 256 cannot slip through as 0.
        uint32_t threshold = 0;
        uint32_t breakMode = 0;
        uint32_t knockMode = 0;
        PropFields& prop = model.m_prop;
        if (!(words >> prop.m_mass >> threshold >> breakMode >> knockMode))
            problem = "a prop needs its mass, threshold class, break mode and knock mode";
        else if (!(prop.m_mass > 0.0f) || !std::isfinite(prop.m_mass))
            problem = "a prop's mass is above 0";
        else if (threshold >= kThresholdClasses || breakMode >= kBreakModes || knockMode >= kKnockModes)
            problem = "threshold class 0-1, break mode 0-2, knock mode 0-2";
        else if (std::string flag; words >> flag && flag != "BlastOnBreak")
            problem = "a prop's last word is BlastOnBreak or nothing";
        else
        {
            // The word is still in scope from the condition above, and is empty when the line
            // ended after the knock mode.
            prop.m_extraFlags = flag.empty() ? 0 : EPropPhysicsFlag_BlastOnBreak;
            prop.m_thresholdClass = uint8_t(threshold);
            prop.m_breakMode = uint8_t(breakMode);
            prop.m_knockMode = uint8_t(knockMode);
            table.m_models.push_back(model);
        }
        return true;
    }
    if (key == "Piece")
    {
        std::string owner;
        std::string body;
        DemoCityData::Model model;
        PropPieceFields piece;
        if (!(words >> owner))
        {
            problem = "a piece names its prop";
            return true;
        }
        if (!ReadModel(table, words, DemoCityData::EModelKind_Piece, model, problem))
            return true;
        if (!(words >> piece.m_y >> body) || (body != "body" && body != "debris"))
        {
            problem = "a piece needs its height on the prop and body or debris";
            return true;
        }
        DemoCityData::Model* const prop = FindProp(table, owner);
        if (prop == nullptr)
        {
            problem = "unknown prop " + owner;
            return true;
        }
        // The piece's model is about to be added at the end, so the present count is its index.
        piece.m_model = uint32_t(table.m_models.size());
        piece.m_body = body == "body";
        // This has to come before the model is added: growing the list may move the models and
        // leave prop dangling.
        prop->m_pieces.push_back(piece);
        table.m_models.push_back(model);
        return true;
    }
    if (key == "Bend")
    {
        std::string name;
        Vector4 axis{0.0f, 0.0f, 0.0f, 0.0f};
        if (!(words >> name >> axis.x >> axis.y >> axis.z) || !(axis.Dot3(axis) > 0.0f))
        {
            problem = "a bend needs a prop and an axis";
            return true;
        }
        DemoCityData::Model* const prop = FindProp(table, name);
        if (prop == nullptr)
        {
            problem = "unknown prop " + name;
            return true;
        }
        prop->m_prop.m_bends = true;
        // Stored at unit length: 0, 0, 2 has a squared length of 4 and is scaled by 0.5 to 0, 0,
        // 1. The check above keeps a zero axis from reaching this division.
        prop->m_prop.m_bendAxis = axis.Scale3(1.0f / std::sqrt(axis.Dot3(axis)));
        return true;
    }
    if (key == "PropRow")
    {
        std::string name;
        std::string line;
        PropRow row;
        // A spacing above 0 is what lets the loop in PropPlacements come to an end.
        if (!(words >> name >> line >> row.m_spacing >> row.m_first >> row.m_reach) ||
            !(row.m_spacing > 0.0f && row.m_reach >= 0.0f))
        {
            problem = "a prop row needs a prop, its line, spacing, first place and reach";
            return true;
        }
        if (line != kInnerKerbLine)
        {
            problem = "unknown prop row line " + line;
            return true;
        }
        row.m_offset = DemoRing::kInnerKerbLine;
        DemoCityData::Model* const prop = FindProp(table, name);
        if (prop == nullptr)
        {
            problem = "unknown prop " + name;
            return true;
        }
        // Kept as an index because later lines may add models and move the list.
        row.m_model = uint32_t(prop - table.m_models.data());
        table.m_propRows.push_back(row);
        return true;
    }
    return false;
}

namespace
{
/// Whether a prop there would stand in a garage's driveway: within the door's width (and a car's
/// turn beyond it) of the middle of its door opening.
bool BeforeAGarageDoor(float x, float z)
{
    constexpr float kDrivewayReach = DemoGarageData::kInsideHalfWidth + 2.0f;
    for (int32_t garage = 0; garage < GarageTable::kGarageCount; ++garage)
    {
        const auto [doorX, doorZ] = DemoGarageData::DoorPoint(garage);
        if (std::hypot(x - doorX, z - doorZ) < kDrivewayReach)
            return true;
    }
    return false;
}
} // namespace

// Walks each row along all four sides of the ring, mirrored about the middle of each side, and
// sets every prop on the ground's stored height. Places in front of a garage door are dropped,
// leaving a gap without shifting the rest.
std::vector<DemoCityData::Placement> PropPlacements(const DemoCityData::Table& table,
                                                    const DemoGroundData::Table& ground)
{
    std::vector<DemoCityData::Placement> placements;
    for (const PropRow& row : table.m_propRows)
    {
        const DemoCityData::Model& model = table.m_models[row.m_model];
        // Each side: where the row lies across it, and the turn that faces the model's +z inwards.
        struct Side
        {
            float m_x;
            float m_z;
            bool m_alongX;
            uint32_t m_quarterTurns;
        };
        // The side at -z needs no turn, as +z already points to the centre; the one opposite takes
        // a half turn and the two at the x ends a quarter turn each way.
        const Side sides[] = {{0.0f, -row.m_offset, true, 0},
                              {0.0f, row.m_offset, true, 2},
                              {-row.m_offset, 0.0f, false, 1},
                              {row.m_offset, 0.0f, false, 3}};
        for (const Side& side : sides)
        {
            std::vector<float> alongs;
            for (float along = row.m_first; along <= row.m_reach; along += row.m_spacing)
            {
                alongs.push_back(along);
                // The middle is its own mirror image and would otherwise be placed twice. First 0,
                // spacing 10 and reach 20 give 0, 10, -10, 20, -20.
                if (along != 0.0f)
                    alongs.push_back(-along);
            }
            for (const float along : alongs)
            {
                const float x = side.m_alongX ? along : side.m_x;
                const float z = side.m_alongX ? side.m_z : along;
                if (BeforeAGarageDoor(x, z))
                    continue;
                const float y = DemoGroundData::StoredHeight(ground, ground.SurfaceAt(x, z));
                placements.push_back({row.m_model, x, y, z, side.m_quarterTurns});
            }
        }
        (void)model;
    }
    return placements;
}

// Hands out shape numbers in model order, with -1 where a model has none. A box gets a static
// shape, a piece a body shape and a prop both, static first. Counting from 0, a box, a prop and a
// piece get static 0, 1, -1 and body -1, 2, 3. Whatever writes the shapes must follow the same
// order.
ShapeLayout LayShapes(const DemoCityData::Table& table)
{
    ShapeLayout layout;
    layout.m_static.assign(table.m_models.size(), -1);
    layout.m_body.assign(table.m_models.size(), -1);
    for (size_t m = 0; m < table.m_models.size(); ++m)
    {
        const DemoCityData::EModelKind kind = table.m_models[m].m_kind;
        if (kind == DemoCityData::EModelKind_Box || kind == DemoCityData::EModelKind_Prop)
            layout.m_static[m] = int32_t(layout.m_count++);
        if (kind == DemoCityData::EModelKind_Prop || kind == DemoCityData::EModelKind_Piece)
            layout.m_body[m] = int32_t(layout.m_count++);
    }
    return layout;
}

void AddPropEntries(const DemoCityData::Table& table, const ShapeLayout& shapes, PropTableWriter& writer)
{
    for (size_t m = 0; m < table.m_models.size(); ++m)
    {
        const DemoCityData::Model& model = table.m_models[m];
        if (model.m_kind != DemoCityData::EModelKind_Prop)
            continue;
        const float halfHeight = 0.5f * model.m_height;
        PropTableModel entry;
        entry.m_physicsFlags = uint8_t(EPropPhysicsFlag_Hittable | model.m_prop.m_extraFlags);
        entry.m_massClass = kOwnMassClass;
        entry.m_ownMass = model.m_prop.m_mass;
        entry.m_thresholdClass = model.m_prop.m_thresholdClass;
        entry.m_breakMode = model.m_prop.m_breakMode;
        entry.m_knockMode = model.m_prop.m_knockMode;
        // Table number in the high half, model index in the low: table 2, model 5 gives
        // 0x00020005.
        entry.m_modelId = table.m_modelTable << 16 | uint32_t(m);
        // LayShapes gives every prop a body shape, so -1 is not cast here.
        entry.m_shape = uint16_t(shapes.m_body[m]);
        // The model stands on its base; its body sits at its middle.
        entry.m_toBody = Translation(0.0f, -halfHeight, 0.0f);
        entry.m_inertiaPerMass = BoxInertia(model.m_halfX, halfHeight, model.m_halfZ);
        if (model.m_prop.m_bends)
        {
            entry.m_hasJoint = true;
            entry.m_pivot = {0.0f, 0.0f, 0.0f, 1.0f};
            entry.m_axis = model.m_prop.m_bendAxis;
        }
        for (const PropPieceFields& piece : model.m_pieces)
        {
            const DemoCityData::Model& pieceModel = table.m_models[piece.m_model];
            const float pieceHalfHeight = 0.5f * pieceModel.m_height;
            PropTablePiece record;
            // Piece models lie about their middle.
            record.m_matrix = Translation(0.0f, piece.m_y + pieceHalfHeight, 0.0f);
            record.m_modelId = table.m_modelTable << 16 | piece.m_model;
            // Debris is entered without a shape; only pieces marked as a body name theirs.
            record.m_shape = piece.m_body ? uint16_t(shapes.m_body[piece.m_model]) : PropModelTable::kNoShape;
            record.m_kind = kClassMassPiece;
            record.m_massClass = kOwnMassClass;
            PropTableMass mass;
            mass.m_inertiaPerMass = BoxInertia(pieceModel.m_halfX, pieceHalfHeight, pieceModel.m_halfZ);
            // A piece takes the prop's mass in the share of its volume.
            const float volume = model.m_halfX * model.m_height * model.m_halfZ;
            // Both products are a quarter of the true volume, so the factor cancels. A 100 mass
            // prop of 0.5, 2, 0.5 gives a piece of 0.5, 1, 0.5 the share 0.25 / 0.5, a mass of 50.
            mass.m_mass = model.m_prop.m_mass * pieceModel.m_halfX * pieceModel.m_height * pieceModel.m_halfZ / volume;
            record.m_mass = writer.AddMass(mass);
            entry.m_pieces.push_back(record);
        }
        // Added last, once the entry holds all its pieces.
        writer.AddModel(entry);
    }
}
}

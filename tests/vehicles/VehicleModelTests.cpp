/*
 * Writes small vehicle models from specs, initialises definitions from their bytes and checks what
 * is derived from them: turned shapes, wheel mounts, rest heights, light colours, glass, switches
 * and the demo vehicles. Rows go into the model table before a definition is initialised, because
 * the class is read from them at that point. The scope keeps the bytes and the definitions, so a
 * test can hold references to several at once. Other tests spoil the bytes or single values of the
 * demo car and expect the resource to be refused whole, and the last one walks a node tree with
 * subtrees to skip.
 */
#include "tests/support/world/DataReportCapture.h"
#include "tests/vehicles/VehicleDataTestScope.h"
#include "vehicles/VehicleModelResource.h"

#include "core/files/ChunkArchive.h"
#include "core/files/ChunkArchiveWriter.h"
#include "core/files/FourCC.h"

#include "physics/collision/CollisionShape.h"
#include "physics/collision/ShapeSet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

namespace
{
using Row = DemoVehicleData::VehicleRow;

/// A one-node model: the body with a part record and the chassis box as its shape set.
VehicleModelSpec BodyOnlyModel(uint32_t id, const Vector4& boxCentre)
{
    VehicleModelSpec spec;
    spec.m_modelId = id;
    Matrix44 matrix = Matrix44::Identity();
    // The fourth row is the translation; its w is set to 1 whatever the caller's vector holds.
    matrix.m_rows[3] = {boxCentre.x, boxCentre.y, boxCentre.z, 1.0f};
    PhysicsBlobShapeSet body;
    // These are half extents: the box is 1 high and 4 long, and its top lies 0.5 above the centre.
    body.m_shapes.push_back(PhysicsBlobShape::Box({1.0f, 0.5f, 2.0f, 0.0f}, matrix, 1));
    spec.m_shapeSets = {body};
    spec.m_parts.push_back(VehicleModelPartSpec{});
    VehicleModelNodeSpec root;
    root.m_kind = 1;
    root.m_id = 38;
    // Indices into the spec's shape sets and parts, so both lists need their first element before
    // the node is of use.
    root.m_shapeSet = 0;
    root.m_part = 0;
    spec.m_nodes = {root};
    return spec;
}

/// Adds a wheel node of the id with its attach point at x.
void AddWheel(VehicleModelSpec& spec, uint16_t id, float x, float width)
{
    PhysicsBlobShapeSet wheel;
    wheel.m_shapes.push_back(PhysicsBlobShape::Cylinder(0.3f, width, Matrix44::Identity(), 1));
    spec.m_shapeSets.push_back(wheel);
    spec.m_attachPositions.push_back({x, 0.0f, 1.0f, 1.0f});
    VehicleModelNodeSpec node;
    node.m_kind = 2;
    node.m_id = id;
    node.m_parent = 0;
    // The set and the attach point were pushed just above, so each index is its list's size less
    // one. The first wheel added to a body-only model gets shape set 1, after the body's, and
    // attach point 0.
    node.m_shapeSet = int32_t(spec.m_shapeSets.size() - 1);
    node.m_attachPoint = int32_t(spec.m_attachPositions.size() - 1);
    spec.m_nodes.push_back(node);
}

class VehicleModelTest : public testing::Test
{
protected:
    VehicleDataTestScope m_scope;
};

TEST_F(VehicleModelTest, ShapesTurnFromTheModelsAxesIntoTheGamesOnce)
{
    // Two part nodes share the body's set: it is turned once.
    VehicleModelSpec spec = BodyOnlyModel(7, {1.0f, 3.0f, -2.0f, 1.0f});
    VehicleModelNodeSpec second;
    second.m_kind = 1;
    second.m_id = 40;
    second.m_parent = 0;
    // Points at the body's own set. Turning the shapes once per node instead of once per set would
    // turn this one twice.
    second.m_shapeSet = 0;
    second.m_part = 1;
    spec.m_parts.push_back(VehicleModelPartSpec{});
    spec.m_nodes.push_back(second);
    const VehicleDefinition& definition = m_scope.Initialise(spec);

    // The file holds (x, y, z) = (1, 2, 3); the game reads (x, z, -y).
    VehicleModelResource stored;
    // Binds the bytes the scope kept, the same ones the definition was initialised from, so a
    // shape turned in place would show up here.
    ASSERT_TRUE(stored.Bind(m_scope.m_resources.back().data(), m_scope.m_resources.back().size()));
    const auto* fileShape = reinterpret_cast<const CollisionShape*>(stored.GetBlobBytes() + 32 + 16);
    EXPECT_FLOAT_EQ(fileShape->m_localMatrix.m_rows[3].y, 2.0f);
    EXPECT_FLOAT_EQ(fileShape->m_localMatrix.m_rows[3].z, 3.0f);
    ASSERT_NE(definition.GetCollisionShape(), nullptr);
    // One turn of the stored (1, 2, 3) gives (1, 3, -2). A second turn would give (1, -2, -3), so
    // y and z tell whether the shared set was turned again.
    const Vector4& turned = definition.GetCollisionShape()->GetShape(0)->GetLocalMatrix().m_rows[3];
    EXPECT_FLOAT_EQ(turned.x, 1.0f);
    EXPECT_FLOAT_EQ(turned.y, 3.0f);
    EXPECT_FLOAT_EQ(turned.z, -2.0f);
    // The loaded entry is left as it was read.
    EXPECT_FLOAT_EQ(fileShape->m_localMatrix.m_rows[3].y, 2.0f);
    // Box top: the centre's height plus the half height; the contact height is top minus height.
    EXPECT_FLOAT_EQ(definition.GetBoxTop(), 3.5f);
    EXPECT_FLOAT_EQ(definition.GetDefinitionHeight(), 2.5f);
    EXPECT_FLOAT_EQ(definition.GetBoxSize().z, 4.0f);
    // The radius is the length of the half extents (1, 0.5, 2), about 2.29; the centre's offset
    // does not enter into it.
    EXPECT_NEAR(definition.GetBoundingRadius(), std::sqrt(1.0f + 0.25f + 4.0f), 1e-6f);
}

TEST_F(VehicleModelTest, UnknownWheelIdsTakeIndexZeroAndTheLastWins)
{
    VehicleModelSpec spec = BodyOnlyModel(7, {0.0f, 0.5f, 0.0f, 1.0f});
    // Neither 50 nor 51 has a wheel index of its own, so both land on index 0 and the second
    // overwrites the first.
    AddWheel(spec, 50, -0.5f, 0.2f);
    AddWheel(spec, 51, 0.1f, 0.2f);
    const VehicleDefinition& definition = m_scope.Initialise(spec);
    EXPECT_TRUE(definition.IsWheelPresent(0));
    for (int32_t i = 1; i < VehicleDefinition::kWheelCount; ++i)
        EXPECT_FALSE(definition.IsWheelPresent(i)) << i;
    // The second wheel's 0.1 is near enough to the middle to stay where it is, so the mount can be
    // compared without adding the width.
    EXPECT_FLOAT_EQ(definition.GetWheel(0).m_mount.x, 0.1f);
}

// A wheel's attach x and the mount x expected for a wheel 0.25 wide.
struct MountCase
{
    float m_x;
    float m_expected;
};

class VehicleWheelMountTest : public VehicleModelTest, public testing::WithParamInterface<MountCase>
{
};

TEST_P(VehicleWheelMountTest, MovesOutByTheWidthOnlyFromTheMiddleOn)
{
    VehicleModelSpec spec = BodyOnlyModel(7, {0.0f, 0.5f, 0.0f, 1.0f});
    // Id 30 is wheel index 1, which the checks below read.
    AddWheel(spec, 30, GetParam().m_x, 0.25f);
    const VehicleDefinition& definition = m_scope.Initialise(spec);
    ASSERT_TRUE(definition.IsWheelPresent(1));
    EXPECT_FLOAT_EQ(definition.GetWheel(1).m_mount.x, GetParam().m_expected);
    EXPECT_FLOAT_EQ(definition.GetWheel(1).m_radius, 0.3f);
}

INSTANTIATE_TEST_SUITE_P(Mounts, VehicleWheelMountTest,
                         testing::Values(MountCase{0.1f, 0.1f}, MountCase{0.2f, 0.45f}, MountCase{-0.2f, -0.2f},
                                         MountCase{-0.3f, -0.55f}, MountCase{0.0f, 0.0f}));

// The parameter is the vehicle class written into the model's row.
class VehicleRestHeightTest : public VehicleModelTest, public testing::WithParamInterface<uint8_t>
{
};

TEST_P(VehicleRestHeightTest, MotorbikeClassesRestAt058)
{
    m_scope.SetRows({Row{7, "Bike", GetParam(), 0x02}});
    VehicleModelSpec spec = BodyOnlyModel(7, {0.0f, 0.5f, 0.0f, 1.0f});
    // With a wheel present, 0.58 cannot be the height used for a model without wheels. It holds
    // for both values of the flag.
    AddWheel(spec, 29, 0.5f, 0.1f);
    const VehicleDefinition& definition = m_scope.Initialise(spec);
    EXPECT_EQ(definition.GetDynamicsType(), 320);
    EXPECT_FLOAT_EQ(definition.GetRestHeight(true), 0.58f);
    EXPECT_FLOAT_EQ(definition.GetRestHeight(false), 0.58f);
    EXPECT_FLOAT_EQ(definition.GetSag(false), 0.08f);
}

INSTANTIATE_TEST_SUITE_P(Classes, VehicleRestHeightTest, testing::Values(uint8_t(3), uint8_t(9), uint8_t(10)));

TEST_F(VehicleModelTest, ACarWithoutWheelsRestsAt153AndWithWheelsOnItsContactPoint)
{
    // No rows are set in this test, so neither model has a record.
    const VehicleDefinition& bare = m_scope.Initialise(BodyOnlyModel(7, {0.0f, 0.5f, 0.0f, 1.0f}));
    EXPECT_FLOAT_EQ(bare.GetRestHeight(true), 1.53f);

    VehicleModelSpec spec = BodyOnlyModel(8, {0.0f, 0.5f, 0.0f, 1.0f});
    AddWheel(spec, 27, 0.5f, 0.1f);
    const VehicleDefinition& car = m_scope.Initialise(spec);
    const HandlingBlock& h = car.GetHandling();
    // Repeats the definition's sum from its own handling values, so the test holds when the
    // preset's numbers change. The clamp keeps the sag between 0 and 1.
    const float sag = std::clamp(-h.GetFloat(140) * h.GetFloat(0) * 0.01f / h.GetFloat(1), 0.0f, 1.0f);
    // The 0.0 is the height AddWheel gives the attach point and 0.3 is the wheel's radius. Were
    // the product of values 25 and 3 zero, the contact would lie at -0.3 and the rest height would
    // be 0.3 less the sag.
    const float contact = 0.0f - h.GetFloat(25) * h.GetFloat(3) - 0.3f;
    EXPECT_FLOAT_EQ(car.GetRestHeight(false), -sag - contact);
}

TEST_F(VehicleModelTest, LightColoursComeFromTheirValuesOnlyForTheColouredLights)
{
    const VehicleDefinition& definition = m_scope.Initialise(BodyOnlyModel(7, {0.0f, 0.5f, 0.0f, 1.0f}));
    // Light 79 is not one of the coloured lights, so it is plain white whatever the handling
    // holds.
    const Vector4 white = definition.GetLightColour(79);
    EXPECT_EQ(white.x, 1.0f);
    EXPECT_EQ(white.y, 1.0f);
    EXPECT_EQ(white.z, 1.0f);
    EXPECT_EQ(white.w, 1.0f);
    // This definition is not initialised at all: the colour is worked out from the handling word
    // when it is asked for.
    VehicleDefinition coloured;
    // The highest byte is x and the lowest is w: 0xFF, 0x80, 0x00 and 0x33 give 1, 128/255, 0 and
    // 51/255. Word 192 belongs to light 81.
    coloured.GetHandlingForInitialisation().SetWord(192, 0xFF800033u);
    const Vector4 colour = coloured.GetLightColour(81);
    EXPECT_FLOAT_EQ(colour.x, 1.0f);
    EXPECT_FLOAT_EQ(colour.y, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(colour.z, 0.0f);
    EXPECT_FLOAT_EQ(colour.w, 51.0f / 255.0f);
}

TEST_F(VehicleModelTest, AGlassTableOfAThousandPanesIsReadAsEightHundred)
{
    VehicleModelSpec spec = BodyOnlyModel(7, {0.0f, 0.5f, 0.0f, 1.0f});
    // The second slot starts at pane 900, past the 800 that are kept, and is pulled back to the
    // last one, 799.
    spec.m_firstPanes = {0, 900};
    spec.m_paneKinds.assign(1000, 0);
    // Pane 5 lies in the range of the first slot, which begins at 0, so it makes part record 0
    // glazed. The second slot starts at 799, where the kind is 0, and record 1 stays unglazed.
    spec.m_paneKinds[5] = 1;
    const VehicleDefinition& definition = m_scope.Initialise(spec);
    const VehicleModelResource& model = definition.GetModel();
    EXPECT_EQ(model.GetPaneCount(), 800u);
    EXPECT_EQ(model.GetFirstPane(1), 799u);
    EXPECT_EQ(model.GetPane(800), nullptr);
    EXPECT_NE(model.GetPane(799), nullptr);
    EXPECT_EQ(definition.GetPartRecord(0).m_glazed, 1);
    EXPECT_EQ(definition.GetPartRecord(1).m_glazed, 0);
}

TEST_F(VehicleModelTest, AGlassTableCountingMorePanesThanItHoldsIsCutToTheEntry)
{
    VehicleModelSpec spec = BodyOnlyModel(7, {0.0f, 0.5f, 0.0f, 1.0f});
    spec.m_firstPanes = {0};
    spec.m_paneKinds = {0, 0};
    // The table claims 700 panes but two are written. Pane 1 must still be reachable and pane 2
    // must give null, and the glazing check must not run on into bytes that are not there.
    spec.m_paneCountOverride = 700;
    const VehicleDefinition& definition = m_scope.Initialise(spec);
    EXPECT_NE(definition.GetModel().GetPane(1), nullptr);
    EXPECT_EQ(definition.GetModel().GetPane(2), nullptr);
    EXPECT_EQ(definition.GetPartRecord(0).m_glazed, 0);
}

TEST_F(VehicleModelTest, VersionFourGivesAClassAndHandlingButNoNodes)
{
    m_scope.SetRows({Row{7, "Old", 2, 0x02}});
    VehicleModelSpec spec = BodyOnlyModel(7, {0.0f, 0.5f, 0.0f, 1.0f});
    // The class and the preset come from the model's row and id, so they survive a version whose
    // nodes are not read. Whatever rests on nodes gives its empty answer: -1 for an index and null
    // for the shape.
    spec.m_version = 4;
    const VehicleDefinition& definition = m_scope.Initialise(spec);
    EXPECT_EQ(definition.GetVehicleClass(), 2);
    EXPECT_EQ(definition.FindNode(1, 38), -1);
    EXPECT_EQ(definition.FindPartIndex(1, 38), -1);
    EXPECT_EQ(definition.GetCollisionShape(), nullptr);
    // The box in the file would give a length of 4 and a radius of about 2.29; 5 and 3 are the
    // values a definition has without a shape.
    EXPECT_FLOAT_EQ(definition.GetBoxSize().z, 5.0f);
    EXPECT_FLOAT_EQ(definition.GetBoundingRadius(), 3.0f);
    EXPECT_EQ(definition.GetHandling().GetWord(0), VehicleDefinition::GetClassPreset(2).GetWord(0));
}

TEST_F(VehicleModelTest, ClassFourInitialisesWithItsTrackedDynamicsType)
{
    m_scope.SetRows({Row{7, "Tracked", 4, 0x02}});
    const VehicleDefinition& definition = m_scope.Initialise(BodyOnlyModel(7, {0.0f, 0.5f, 0.0f, 1.0f}));
    EXPECT_EQ(definition.GetVehicleClass(), 4);
    // Class 4 has a dynamics type of its own, where the motorbike classes above give 320.
    EXPECT_EQ(definition.GetDynamicsType(), 321);
    EXPECT_EQ(definition.FindNode(1, 38), 0);
    // The class-4 preset has no spring: a full sag rather than an undefined one.
    EXPECT_EQ(definition.GetSag(true), 1.0f);
    // Switch 206 is forced on for every other dynamics model; here it is the value's.
    EXPECT_EQ(definition.GetSwitch(206), definition.GetHandling().GetSwitch(206));
    EXPECT_TRUE(definition.GetSwitch(197));
}

TEST_F(VehicleModelTest, AModelIdNamesItsIndexAndVariant)
{
    m_scope.SetRows({Row{5, "Five", 6, 0x02}});
    // The low 12 bits of an id are the index and the top 4 the variant: 0x2005 is index 5, variant
    // 2. The table is searched by index alone, so both ids give the same record.
    const VehicleModelRecord* const record = m_scope.m_table.FindModel(0x2005);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record, m_scope.m_table.FindModel(0x0005));
    EXPECT_EQ(record->m_class, 6);
    // The key does depend on the variant: 5 * 124 + 2 + 8193 = 8815.
    EXPECT_EQ(VehicleDefinitionCache::ResourceKeyOf(0x2005), 5u * 124u + 2u + 8193u);
    const VehicleDefinition& definition = m_scope.Initialise(BodyOnlyModel(0x2005, {0.0f, 0.5f, 0.0f, 1.0f}));
    // The definition keeps the whole id, variant included, although its class came from the record
    // of index 5.
    EXPECT_EQ(definition.GetModelId(), 0x2005u);
    EXPECT_TRUE(definition.IsClass6());
}

TEST(VehicleSoundIdTest, PacksInUnsignedArithmetic)
{
    for (const uint32_t model : {0u, 11u, 0x2FFFu, 0xFFFFu})
    {
        // The sum is done in 64 bits and then cut to 32, which is what unsigned 32-bit arithmetic
        // gives by wrapping. For 0x2FFF the bracket is 2113433600, which still fits a signed int,
        // but times 16 it is 33814937600 and wraps to 3750166528.
        const uint64_t wide = ((uint64_t(model & 0xFFF) * 507904 + (model & 0xF000) + 33558528) * 16) & 0xFFFFFFFFu;
        // The sound index 0x7FF is one bit too wide and must come out as 0x3FF. The low 16 bits of
        // the wide value are clear, so a tenth bit that slipped through would show.
        EXPECT_EQ(VehicleDefinition::MakeSoundId(model, 0x7FF), uint32_t(wide) | 0x3FFu) << model;
    }
}

TEST_F(VehicleModelTest, SwitchAccessorsFollowClassAndValues)
{
    // The third field is the class: 6, 1 and 5. The same switches are read on different classes to
    // separate what the class decides from what the handling value decides.
    m_scope.SetRows({Row{1, "Six", 6, 0}, Row{2, "Car", 1, 0}, Row{3, "Heavy", 5, 0}});
    const VehicleDefinition& six = m_scope.Initialise(BodyOnlyModel(1, {0.0f, 0.5f, 0.0f, 1.0f}));
    const VehicleDefinition& car = m_scope.Initialise(BodyOnlyModel(2, {0.0f, 0.5f, 0.0f, 1.0f}));
    const VehicleDefinition& heavy = m_scope.Initialise(BodyOnlyModel(3, {0.0f, 0.5f, 0.0f, 1.0f}));
    EXPECT_TRUE(six.GetSwitch(199));
    EXPECT_FALSE(car.GetSwitch(199));
    EXPECT_TRUE(six.GetSwitch(202));
    EXPECT_FALSE(car.GetSwitch(202));
    EXPECT_TRUE(heavy.GetSwitch(211));
    EXPECT_TRUE(heavy.GetSwitch(213));
    EXPECT_FALSE(six.GetSwitch(213));
    EXPECT_TRUE(car.GetSwitch(198));  // a byte switch whose default is 1
    EXPECT_FALSE(car.GetSwitch(195)); // and one whose default is 0
    // No value is set for this in the test: the switch is forced on for a car, unlike for class 4.
    EXPECT_TRUE(car.GetSwitch(206));
    EXPECT_FALSE(car.GetSwitch(205));
    EXPECT_TRUE(car.GetSwitch(208)); // a float value, 1 by default
    EXPECT_FALSE(car.GetSwitch(214));
    EXPECT_FALSE(six.GetSwitch(220)); // class 6 and value 220 (0 by default)
    EXPECT_FALSE(car.GetLightsSwitch());
    EXPECT_FALSE(car.GetSpecialModelSwitch());
}

TEST_F(VehicleModelTest, TheDemoCarHasItsWheelsLampsAndSounds)
{
    // The row has to be in the table before the next line, which reads the class from it while
    // initialising.
    m_scope.SetRows({DemoVehicleData::kVehicles[0]});
    const VehicleDefinition& car = m_scope.Initialise(DemoVehicleData::CarModel(DemoVehicleData::kPlayerCarNow));
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_TRUE(car.IsWheelPresent(i)) << i;
    // Head lamps, brake, reversing, tail and rear lamps, then the two wheel-blur discs.
    EXPECT_EQ(car.GetLightCount(), 12);
    EXPECT_EQ(car.GetLight(0).m_nodeId, 50);
    EXPECT_EQ(car.GetLightIndexOf50(), 0);
    EXPECT_EQ(car.GetLightIndexOf51(), 1);
    EXPECT_TRUE(car.GetLight(3).m_litByDefault);
    EXPECT_EQ(car.GetLight(10).m_nodeId, 20);
    EXPECT_FALSE(car.GetLight(10).m_litByDefault);
    EXPECT_TRUE(car.HasLight78Or79());
    EXPECT_EQ(car.GetSoundId(0), VehicleDefinition::MakeSoundId(11, 1));
    // A role that no part fills gives -1, not part 0, which is the body shell found just below.
    EXPECT_EQ(car.GetPartIndexOfRole(0), -1);
    EXPECT_EQ(car.FindPartIndex(1, 38), 0);
    EXPECT_EQ(car.FindAttachPointIndex(2, 29), 3);
    EXPECT_EQ(car.GetNodeList(VehicleDefinition::ENodeList_Wheels).m_count, 4);
    // The undrawn first node, 31 drawn nodes, five camera anchors, two exhausts, two seat points and
    // two flame points.
    EXPECT_EQ(car.GetNodeList(VehicleDefinition::ENodeList_All).m_count, 43);
    // The nitro's flame points (the hinge frames' table) burn just behind the two exhausts.
    ASSERT_EQ(car.GetHingeFrameCount(), 2);
    for (int32_t i = 0; i < 2; ++i)
    {
        const Vector4& flame = car.GetHingeFrame(i).m_position;
        const Vector4& exhaust = car.GetExhaust(i).m_position;
        EXPECT_TRUE(car.GetHingeFrame(i).m_found) << i;
        EXPECT_FLOAT_EQ(flame.x, exhaust.x) << i;
        EXPECT_LT(flame.z, exhaust.z) << i;
        EXPECT_GT(flame.z, exhaust.z - 0.5f) << i;
    }
    // The first node names the layout (0) and carries the collision shape with neither part nor
    // submodel; the body shell below it is part 0 and keeps the shape a shot finds it by.
    EXPECT_EQ(car.GetLayoutId(), DemoVehicleData::kCarLayoutId);
    const VehicleModelNode* const first = car.GetModel().GetNode(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_part, -1);
    EXPECT_FALSE(first->IsDrawn());
    EXPECT_EQ(first->m_shapeSet, 0);
    EXPECT_NE(car.GetCollisionShape(), nullptr);
    const VehicleModelNode* const shell = car.GetModel().GetNode(car.FindNode(1, 38));
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->m_shapeSet, 0);
    // The wheel's door (31) is on +x with the wheel's seat, the passenger's (32) on -x.
    const VehicleModelPart* const wheelDoor = car.GetModel().GetPart(car.GetModel().GetNode(car.FindNode(1, 31))->m_part);
    const VehicleModelPart* const passengerDoor =
        car.GetModel().GetPart(car.GetModel().GetNode(car.FindNode(1, 32))->m_part);
    ASSERT_NE(wheelDoor, nullptr);
    ASSERT_NE(passengerDoor, nullptr);
    // Element 12 of a four-by-four matrix stored row after row is the x of its fourth row, the
    // translation, so its sign gives the side of the car.
    EXPECT_GT(wheelDoor->m_matrix[12], 0.0f);
    EXPECT_LT(passengerDoor->m_matrix[12], 0.0f);
    Vector4 seat;
    ASSERT_TRUE(car.GetNodePosition(seat, 3, 10)) << "the wheel's seat point";
    EXPECT_GT(seat.x, 0.0f) << "on the side of the wheel's seat";
    ASSERT_TRUE(car.GetNodePosition(seat, 3, 11)) << "the front passenger's seat point";
    EXPECT_LT(seat.x, 0.0f);
    EXPECT_EQ(car.GetLongShapeEntry(), 0);
    EXPECT_GT(car.GetRestHeight(false), 0.0f);
    // The body holds only lamp covers; the doors and the windscreen hold windows.
    EXPECT_EQ(car.GetPartRecord(0).m_glazed, 0);
    EXPECT_EQ(car.GetPartRecord(1).m_glazed, 1);
    EXPECT_EQ(car.GetPartRecord(2).m_glazed, 1);
    EXPECT_EQ(car.GetPartRecord(3).m_glazed, 0);
    EXPECT_EQ(car.GetPartRecord(5).m_glazed, 1);
}

/// Damages a builder-made resource must be refused for.
struct DamageCase
{
    // The damages are lambdas without captures, which convert to the plain function pointer below.
    const char* m_name;
    void (*m_damage)(std::vector<uint8_t>& bytes);
};

void PutWordAt(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    // Copying the bytes lets the offset be unaligned. Nothing checks the range, so the four bytes
    // from the offset on must lie inside the vector.
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

TEST_F(VehicleModelTest, TheDemoBikesFirstNodeNamesItsLayoutAndDrawsNothing)
{
    // No row is set for the bike, so the layout, the nodes and the seat point come from the
    // model's own bytes.
    const VehicleDefinition& bike = m_scope.Initialise(DemoVehicleData::BikeModel(DemoVehicleData::kDemoBike));
    EXPECT_EQ(bike.GetLayoutId(), DemoVehicleData::kBikeLayoutId);
    const VehicleModelNode* const first = bike.GetModel().GetNode(0);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->IsDrawn());
    EXPECT_EQ(first->m_part, -1);
    EXPECT_NE(bike.GetCollisionShape(), nullptr);
    Vector4 seat;
    EXPECT_TRUE(bike.GetNodePosition(seat, 3, 10)) << "the rider's seat point";
}

class VehicleModelDamageTest : public testing::TestWithParam<DamageCase>
{
};

TEST_P(VehicleModelDamageTest, IsRefusedWhole)
{
    std::vector<uint8_t> bytes = WriteVehicleModel(DemoVehicleData::CarModel(11));
    VehicleModelResource sound;
    // The untouched bytes must bind first; otherwise a model refused for some other reason would
    // pass every damage case.
    ASSERT_TRUE(sound.Bind(bytes.data(), bytes.size()));
    GetParam().m_damage(bytes);
    VehicleModelResource damaged;
    EXPECT_FALSE(damaged.Bind(bytes.data(), bytes.size()));
    // A refusal leaves nothing half bound: the resource reports no nodes.
    EXPECT_FALSE(damaged.HasNodes());
}

// The cases write at fixed places: the node count at 16, the glass offset at 24, the part count at
// 36, and nodes of 32 bytes from 48 on, with the subtree size at 12 within each. The first glass
// offset is -256 when read as signed and the second is a mebibyte, so one falls before the blob
// and the other past the entry. Cutting the bytes to 40 leaves less than the 48 that come before
// the nodes.
INSTANTIATE_TEST_SUITE_P(
    Damages, VehicleModelDamageTest,
    testing::Values(DamageCase{"NodeCountPastTheEntry", [](std::vector<uint8_t>& b) { PutWordAt(b, 16, 0x10000000u); }},
                    DamageCase{"PartCountPastTheEntry",
                               [](std::vector<uint8_t>& b) {
                                   // Both bytes of the count are filled, which asks for 65535
                                   // parts.
                                   b[36] = 0xFF;
                                   b[37] = 0xFF;
                               }},
                    DamageCase{"NoNodes", [](std::vector<uint8_t>& b) { PutWordAt(b, 16, 0); }},
                    DamageCase{"SubtreeOfNoNodes",
                               [](std::vector<uint8_t>& b) {
                                   // Zeroes the size of the second node's subtree. A node counts
                                   // itself, so the smallest sound size is 1, and a walk that
                                   // steps by 0 would not move on.
                                   b[48 + 32 + 12] = 0;
                                   b[48 + 32 + 13] = 0;
                               }},
                    DamageCase{"SubtreePastTheTable", [](std::vector<uint8_t>& b) { b[48 + 12] = 200; }},
                    DamageCase{"GlassBeforeTheBlob", [](std::vector<uint8_t>& b) { PutWordAt(b, 24, 0xFFFFFF00u); }},
                    DamageCase{"GlassPastTheEntry", [](std::vector<uint8_t>& b) { PutWordAt(b, 24, 0x00100000u); }},
                    DamageCase{
                        "GlassSlotsPastTheEntry",
                        // The slot count of the demo car's table: ten slots, five panes.
                        [](std::vector<uint8_t>& b) { PutWordAt(b, b.size() - 8 - 10 * 4 - 5 * 20 + 4, 0x01000000u); }},
                    DamageCase{"ShorterThanItsHeader", [](std::vector<uint8_t>& b) { b.resize(40); }}),
    [](const testing::TestParamInfo<DamageCase>& entry) { return std::string(entry.param.m_name); });

/// A value of the demo car's record tables that no model holds.
struct ModelValueCase
{
    const char* m_name;
    void (*m_damage)(VehicleModelSpec& spec);
};

class VehicleModelValueTest : public testing::TestWithParam<ModelValueCase>
{
protected:
    // Attaching the chunk further down initialises a definition, which needs the services of the
    // scope.
    VehicleDataTestScope m_scope;
};

TEST_P(VehicleModelValueTest, IsRefusedWholeWithItsReportLine)
{
    VehicleModelSpec spec = DemoVehicleData::CarModel(11);
    GetParam().m_damage(spec);
    // The value is spoiled in the spec before writing, so counts and offsets are right and the
    // number alone can be the reason for the refusal.
    const std::vector<uint8_t> bytes = WriteVehicleModel(spec);
    VehicleModelResource model;
    EXPECT_FALSE(model.Bind(bytes.data(), bytes.size()));
    EXPECT_FALSE(model.HasNodes());

    ChunkArchiveWriter writer(EChunkLayout_Image);
    std::vector<uint8_t> image;
    std::string error;
    // The same bytes now go the way a loaded file takes, as the one entry of an archive, to show
    // that the refusal is reported there.
    ASSERT_TRUE(writer.AddEntry(fourCC("UPVH"), 1, bytes.data(), uint32_t(bytes.size()), "Model"));
    ASSERT_TRUE(writer.Write(image, error)) << error;
    ChunkArchive archive;
    ASSERT_TRUE(archive.AttachImage(image.data(), image.size()));
    // The capture has to exist before the chunk is attached, or the line would be missed.
    DataReportCapture reports;
    VehicleDefinitionRefStack stack;
    stack.AttachChunk(archive, 0);
    // One line for the whole model. It is an assertion because the message below reads the first
    // line.
    ASSERT_EQ(DataReportCapture::Lines().size(), 1u);
    EXPECT_TRUE(DataReportCapture::Holds("value that is not a number or lies beyond a billion: its model has no nodes"))
        << DataReportCapture::Lines()[0];
    // Detached while the archive and its image still exist.
    stack.DetachChunk();
}

constexpr float kNotANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The part matrix case uses 1e30, a finite number that a test for finiteness alone would let
// through; the limit of a billion catches it. The indices go through at(), so a demo car with
// fewer attach points or parts makes the case throw instead of writing past the list.
INSTANTIATE_TEST_SUITE_P(
    Values, VehicleModelValueTest,
    testing::Values(
        ModelValueCase{"DoorPivotNotANumber", [](VehicleModelSpec& s) { s.m_attachPositions.at(4).z = kNotANumber; }},
        ModelValueCase{"WheelPivotInfinite", [](VehicleModelSpec& s) { s.m_attachPositions.at(0).x = -kInfinity; }},
        ModelValueCase{"HingeAxisNotANumber", [](VehicleModelSpec& s) { s.m_attachAxes.at(4).y = kNotANumber; }},
        ModelValueCase{"PartMatrixHuge", [](VehicleModelSpec& s) { s.m_parts.at(1).m_matrix.m_rows[3].x = 1e30f; }},
        ModelValueCase{"PartMassNotANumber", [](VehicleModelSpec& s) { s.m_parts.at(0).m_mass = kNotANumber; }},
        ModelValueCase{"TransformPositionInfinite", [](VehicleModelSpec& s) { s.m_transforms.at(0).y = kInfinity; }}),
    [](const testing::TestParamInfo<ModelValueCase>& entry) { return std::string(entry.param.m_name); });

TEST(ModelKeyRecordIteratorTest, StepsOverASubtreeOutsideItsWalk)
{
    // Body, then a light subtree of two nodes, then a wheel: the wheel walk skips the lights.
    VehicleModelSpec spec = BodyOnlyModel(7, {0.0f, 0.5f, 0.0f, 1.0f});
    VehicleModelNodeSpec lamp;
    lamp.m_kind = 8;
    lamp.m_id = 46;
    lamp.m_parent = 0;
    spec.m_nodes.push_back(lamp);
    lamp.m_id = 47;
    // Makes the second lamp a child of the first. The nodes are then 0 body, 1 lamp 46, 2 lamp 47
    // and 3 wheel, each parent ahead of its children.
    lamp.m_parent = 1;
    spec.m_nodes.push_back(lamp);
    AddWheel(spec, 27, 0.5f, 0.1f);
    const std::vector<uint8_t> bytes = WriteVehicleModel(spec);
    VehicleModelResource model;
    ASSERT_TRUE(model.Bind(bytes.data(), bytes.size()));
    // The mask names the wheels' kind alone. The body is of kind 1, yet the walk still goes down
    // from it to the wheel.
    ModelKeyRecordIterator walk(model, ModelKeyRecordIterator::MaskOfKind(2));
    std::vector<int32_t> visited;
    for (; !walk.AtEnd(); walk.Next())
        visited.push_back(walk.CurrentIndex());
    // The lamp is met and stepped over with its child.
    EXPECT_EQ(visited, (std::vector<int32_t>{0, 1, 3}));
    // With every bit set no subtree is stepped over, so the search can reach lamp 47, which lies
    // one level below the other lamp.
    ModelKeyRecordIterator find(model, 0xFFFFFFFFu);
    EXPECT_TRUE(find.Find(8, 47));
    EXPECT_EQ(find.CurrentIndex(), 2);
    EXPECT_EQ(model.FindParent(2), 1);
    // The lamp's subtree ends at node 2, so the wheel that follows belongs to the body and not to
    // the lamp before it.
    EXPECT_EQ(model.FindParent(3), 0);
}
} // namespace

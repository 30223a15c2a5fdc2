/*
 * Exercises moving and damaged vehicle parts, from the pose of a single node up to the collision
 * shapes on the physics body. A message starts a door swing, RunStep advances it, and the results
 * are read back as node deformations, closing reports and extra shapes in a copy of the model's
 * shape set. Crush damage changes a box in the same copy, so swinging and crushing are also tested
 * together. Poses and copy are borrowed from a lender and returned once parts rest, unless damage
 * still needs the copy. Handling values are written before Initialise, and the last part checks
 * wheel placement from a table of drive values.
 */
#include "physics/world/PhysicsBody.h"
#include "tests/vehicles/bodies/PartsTestVehicle.h"
#include "vehicles/bodies/NodePoseTable.h"
#include "vehicles/bodies/ShapeSetCopy.h"
#include "vehicles/bodies/VehicleMessage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace
{
class NodePoseFixture : public PartsTest::VehicleFixture
{
protected:
    /// A front crush length of 0.4 m, and the bonnet damaged 0.5 on both sides.
    void CrushTheFrontHalfway()
    {
        m_definition->GetHandlingForInitialisation().SetFloat(StandardVehicle::kFrontCrushValue, 0.4f);
        Initialise();
        VehiclePartRecord& bonnet = Part(PartsTest::kBonnetPart);
        bonnet.m_sideDamageA = 0.5f;
        bonnet.m_sideDamageB = 0.5f;
        // Carries the bonnet's damage over to the corner values and the crushed box; the tests
        // that call this helper read both without running a step first.
        m_vehicle.UpdateCornerDamage(true);
    }
    // Starts a swing of the part with this key, running from start to end over the given duration,
    // where 0 is shut and 1 is fully open. The message mixes an integer in word 1 with floats in
    // words 3 to 5, so each value needs the matching setter.
    void SwingDoor(int32_t key, float duration, float start, float end)
    {
        VehicleMessage message;
        message.m_kind = 6;
        message.SetWord(1, uint32_t(key));
        message.SetFloat(3, duration);
        message.SetFloat(4, start);
        message.SetFloat(5, end);
        m_vehicle.HandleMessage(message);
    }
};

/// A set of `count` unit boxes along x (at most 17), its entry beside its shapes.
struct PoseTestShapes
{
    ShapeSet m_set{};
    CollisionShape m_shapes[17]{};

    explicit PoseTestShapes(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            CollisionShape& shape = m_shapes[i];
            shape = CollisionShape{};
            shape.m_kind = ECollisionShapeKind_Box;
            shape.m_dimensions = Vector4{1.0f, 1.0f, 1.0f, 0.0f};
            // The boxes sit 1 m apart, box i at x = i, so each has a different place.
            shape.m_localMatrix = PartsTest::Translation(Vector4{float(i), 0.0f, 0.0f, 1.0f});
        }
        // A constructor cannot use the ASSERT macros, because they return a value-less return; a
        // failure here is recorded and the test goes on.
        EXPECT_TRUE(m_set.Initialise(uint32_t(count), m_shapes, 2.0f, 0));
    }
};
} // namespace

TEST(NodePoseTable, AdvanceFrameCopiesMovedPosesAndClearsTheRefreshByte)
{
    NodePoseTable table;
    table.ResetAll();
    EXPECT_FALSE(table.AdvanceFrame(20)) << "all at rest";
    table.m_poses[3].m_current = PartsTest::Translation(Vector4{1.0f, 0.0f, 0.0f, 1.0f});
    // The rest flag is what marks the pose as moved: AdvanceFrame then returns true and carries
    // both the matrix and the flag over to the previous pose.
    table.m_poses[3].m_atRest = 0;
    EXPECT_TRUE(table.AdvanceFrame(20));
    EXPECT_EQ(table.m_poses[3].m_previous.m_rows[3].x, 1.0f);
    EXPECT_EQ(table.m_poses[3].m_previousAtRest, 0);
    table.m_poses[5].m_refresh = 1;
    table.m_poses[5].m_current = PartsTest::Translation(Vector4{2.0f, 0.0f, 0.0f, 1.0f});
    // Both flags of pose 3 go back to rest, so the true result that follows can only come from the
    // refresh byte of pose 5, which is itself still at rest.
    table.m_poses[3].m_atRest = 1;
    table.m_poses[3].m_previousAtRest = 1;
    EXPECT_TRUE(table.AdvanceFrame(20));
    EXPECT_EQ(table.m_poses[5].m_refresh, 0);
    EXPECT_EQ(table.m_poses[5].m_previous.m_rows[3].x, 0.0f) << "a refreshed pose keeps its previous pose";
    // The refresh byte was cleared by the call before, so nothing is left to report, and the count
    // of 99 is limited to the table's 20 poses.
    EXPECT_FALSE(table.AdvanceFrame(99)) << "a count above 20 reads the 20 poses";
}

TEST(NodePoseTable, LerpRowsBlendsEachRowWithoutSquaring)
{
    const Matrix44 a = Matrix44::Identity();
    Matrix44 b = PartsTest::Translation(Vector4{4.0f, 0.0f, 0.0f, 1.0f});
    b.m_rows[0] = Vector4{0.0f, 1.0f, 0.0f, 0.0f};
    // Rows are blended component by component and not normalised. Halfway between (1, 0, 0) and
    // (0, 1, 0) gives (0.5, 0.5, 0), where a unit row would have 0.707 in both places.
    const Matrix44 half = LerpMatrixRows(a, b, 0.5f);
    EXPECT_FLOAT_EQ(half.m_rows[0].x, 0.5f);
    EXPECT_FLOAT_EQ(half.m_rows[0].y, 0.5f);
    EXPECT_FLOAT_EQ(half.m_rows[3].x, 2.0f);
}

TEST_F(NodePoseFixture, ClosingDoorReportsItsNodeOnce)
{
    Initialise();
    SwingDoor(31, 0.1f, 1.0f, 0.0f);
    int32_t reports = 0;
    // The steps run well past the end of the swing, so a report repeated by a door already shut
    // would be counted too.
    for (int32_t step = 0; step < 30; ++step)
    {
        RunStep();
        if (m_vehicle.GetLastClosedNode() == 31)
        {
            ++reports;
            // The last closed node is put back to none after each report; otherwise the same
            // report would be counted again on every later step.
            m_vehicle.SetLastClosedNode(StandardVehicle::kNoNode);
        }
    }
    EXPECT_EQ(reports, 1);
}

TEST_F(NodePoseFixture, SwingingDoorMovesItsNodeAboutThePivot)
{
    Initialise();
    SwingDoor(31, 0.5f, 0.0f, 1.0f);
    for (int32_t step = 0; step < 30; ++step)
        RunStep();
    Matrix44 deformation;
    m_vehicle.GetNodeDeformation(PartsTest::kLeftDoorNode, deformation);
    // A rotation about the hinge leaves the hinge point where it is, so any shift here would mean
    // that the door turns about another point.
    const Vector4 pivot = deformation.TransformPoint(PartsTest::kLeftDoorPivot);
    EXPECT_NEAR(pivot.x, PartsTest::kLeftDoorPivot.x, 1e-4f) << "the pivot stays put";
    EXPECT_NEAR(pivot.z, PartsTest::kLeftDoorPivot.z, 1e-4f);
    // A point behind the hinge, 0.9 m out on the left side. It must move outward by more than 0.2
    // m, which also settles the direction of the swing.
    const Vector4 back = deformation.TransformPoint(Vector4{-0.9f, 0.6f, 0.0f, 1.0f});
    EXPECT_LT(back.x, -1.1f) << "the door's back edge swings out";
    Matrix44 lamp;
    m_vehicle.GetNodeDeformation(PartsTest::kBonnetNode, lamp);
    EXPECT_EQ(lamp.m_rows[3].Length3(), 0.0f) << "a node at rest does not move";
}

TEST_F(NodePoseFixture, SwingingDoorShapesJoinTheBodyWithTheirVelocities)
{
    Initialise();
    SwingDoor(31, 0.5f, 0.0f, 1.0f);
    Part(PartsTest::kLeftDoorPart);
    // Within about eight degrees of shut a door still counts as at rest.
    for (int32_t step = 0; step < 15; ++step)
        RunStep();
    const ShapeSetCopy* const copy = m_vehicle.GetShapeSetCopy();
    ASSERT_NE(copy, nullptr);
    // Appended shapes follow those of the model, so the base count is also the index of the first
    // appended one.
    EXPECT_EQ(copy->GetCount(), copy->GetBaseCount() + 1);
    // The body has to point at the set in use, or collisions would go on using the shapes without
    // the door.
    EXPECT_EQ(m_dynamics.m_body->GetShapeSet(), m_vehicle.GetCollisionShapeInUse());
    Vector4 position;
    Vector4 linear;
    Vector4 angular;
    ASSERT_TRUE(copy->GetAppendedShape(copy->GetBaseCount(), position, linear, angular));
    // A swing of a quarter turn in 0.5 is (pi / 2) / 0.5 = pi. Only the size is compared, not the
    // sign.
    EXPECT_NEAR(std::fabs(angular.y), std::numbers::pi_v<float>, 1e-3f);
    EXPECT_FALSE(copy->GetAppendedShape(0, position, linear, angular)) << "a model shape has no velocities";
}

TEST_F(NodePoseFixture, PartsAtRestGiveBackPosesAndCopyOnOneStep)
{
    Initialise();
    ShapeSet* const model = m_definition->GetCollisionShape();
    SwingDoor(31, 0.05f, 0.5f, 0.0f);
    Part(PartsTest::kLeftDoorPart);
    int32_t steps = 0;
    // The limit of 60 steps keeps the loop finite if the poses are never returned; the check after
    // the loop then fails.
    while (m_lender.m_posesOut && steps < 60)
    {
        RunStep();
        ++steps;
        // Reached on the very step that returns the poses, so a copy returned even one step later
        // fails the test.
        if (!m_lender.m_posesOut)
        {
            EXPECT_FALSE(m_lender.m_copyOut) << "the copy goes back on the same step";
        }
    }
    EXPECT_FALSE(m_lender.m_posesOut);
    EXPECT_EQ(m_dynamics.m_body->GetShapeSet(), model) << "the model's set is back on the body";
}

TEST_F(NodePoseFixture, FrontCrushShortensTheBoxAndLowersItsCentre)
{
    CrushTheFrontHalfway();
    // Entry 0 takes the bonnet's damage of 0.5, while entry 2 is not touched by the front.
    EXPECT_FLOAT_EQ(m_vehicle.GetCornerDamage()[0], 0.5f);
    EXPECT_FLOAT_EQ(m_vehicle.GetCornerDamage()[2], 0.0f);
    const ShapeSetCopy* const copy = m_vehicle.GetShapeSetCopy();
    ASSERT_NE(copy, nullptr);
    const int32_t index = m_definition->GetLongShapeEntry();
    const int32_t axis = m_definition->GetLongShapeAxis();
    // The index must be checked before use, because a model can have no long box at all.
    ASSERT_NE(index, VehicleDefinition::kNoLongShape);
    const CollisionShape& original = *m_definition->GetCollisionShape()->GetShape(index);
    const CollisionShape& crushed = copy->GetShape(index);
    // Dimensions are half lengths. A crush of 0.4 x 0.5 = 0.2 m takes 0.1 off the half length and
    // moves the centre back by 0.1, so the rear face stays in place and only the front face
    // retreats by 0.2.
    EXPECT_NEAR(crushed.m_dimensions[axis], original.m_dimensions[axis] - 0.1f, 1e-5f);
    EXPECT_NEAR(crushed.m_localMatrix.m_rows[3].z, original.m_localMatrix.m_rows[3].z - 0.1f, 1e-5f);
    EXPECT_FLOAT_EQ(Part(PartsTest::kLeftDoorPart).m_sideDamageA, 0.0f) << "a door is in neither group";
}

TEST_F(NodePoseFixture, ACrushedBoxStaysShortWhileADoorSwingsAndSettles)
{
    CrushTheFrontHalfway();
    const int32_t index = m_definition->GetLongShapeEntry();
    const int32_t axis = m_definition->GetLongShapeAxis();
    ASSERT_NE(index, VehicleDefinition::kNoLongShape);
    // Derived from the model's own shape, which keeps its full length; only the copy is shortened.
    const float crushedLength = m_definition->GetCollisionShape()->GetShape(index)->m_dimensions[axis] - 0.1f;
    // The door's shapes are appended and dropped again on each refresh of the poses.
    SwingDoor(31, 0.05f, 0.5f, 0.0f);
    Part(PartsTest::kLeftDoorPart);
    bool appended = false;
    for (int32_t step = 0; step < 60; ++step)
    {
        RunStep();
        // Fetched anew on each step, so that a copy handed back in between shows up as null.
        const ShapeSetCopy* const copy = m_vehicle.GetShapeSetCopy();
        ASSERT_NE(copy, nullptr) << "a crushed car keeps its copy";
        appended = appended || copy->GetCount() > copy->GetBaseCount();
        // The length is compared only while no door shape is attached, since finishing a set can
        // enlarge its first box to cover the appended ones.
        if (copy->GetCount() == copy->GetBaseCount())
        {
            EXPECT_NEAR(copy->GetShape(index).m_dimensions[axis], crushedLength, 1e-5f) << "step " << step;
        }
    }
    // Without this the loop could pass with no door shape ever attached, and the crush would not
    // have been tested against appending and dropping.
    EXPECT_TRUE(appended) << "the door's shapes joined the set";
    EXPECT_NEAR(m_vehicle.GetShapeSetCopy()->GetShape(index).m_dimensions[axis], crushedLength, 1e-5f);
}

TEST(ShapeSetCopy, SeventhAppendedShapeHasNoVelocityAndSeventeenthIsNotAppended)
{
    PoseTestShapes model(4);
    PoseTestShapes door(1);
    ShapeSetCopy copy;
    copy.CopyFrom(model.m_set);
    const Vector4 velocity{1.0f, 2.0f, 3.0f, 0.0f};
    for (int32_t i = 0; i < 12; ++i)
        EXPECT_TRUE(copy.Append(door.m_shapes[0], Matrix44::Identity(), velocity, velocity));
    // The copy holds 16 shapes in all, the model's included: 4 + 12 fills it, and the next Append
    // is refused with the count unchanged.
    EXPECT_EQ(copy.GetCount(), 16);
    EXPECT_FALSE(copy.Append(door.m_shapes[0], Matrix44::Identity(), velocity, velocity)) << "the 17th";
    Vector4 position;
    Vector4 linear;
    Vector4 angular;
    // Indices count from the start of the set, so 4 + 5 is the sixth appended shape, the last with
    // velocities. Later ones are still appended but have none to report.
    EXPECT_TRUE(copy.GetAppendedShape(4 + 5, position, linear, angular));
    EXPECT_EQ(linear.y, 2.0f);
    EXPECT_FALSE(copy.GetAppendedShape(4 + 6, position, linear, angular)) << "the 7th appended shape";
    copy.ResetToBase();
    EXPECT_EQ(copy.GetCount(), 4);
}

TEST(ShapeSetCopy, SharedSetIsNeverChanged)
{
    // 17 shapes are one more than a copy can hold, so the copy refers to the model's set instead.
    // The model must therefore outlive it.
    PoseTestShapes model(17);
    PoseTestShapes door(1);
    ShapeSetCopy copy;
    copy.CopyFrom(model.m_set);
    EXPECT_TRUE(copy.IsShared());
    EXPECT_EQ(copy.Resolve(), &model.m_set);
    // Append has to refuse here, because Resolve returns the model's own set and a write would
    // reach every other user of it.
    EXPECT_FALSE(copy.Append(door.m_shapes[0], Matrix44::Identity(), {}, {}));
    copy.Finalise(nullptr);
    EXPECT_EQ(model.m_set.GetCount(), 17u);
    EXPECT_EQ(model.m_shapes[0].m_dimensions.x, 1.0f);
}

TEST(ShapeSetCopy, FinaliseGrowsTheFirstShapeOverAppendedBoxes)
{
    PoseTestShapes model(1);
    PoseTestShapes door(1);
    ShapeSetCopy copy;
    copy.CopyFrom(model.m_set);
    ASSERT_TRUE(copy.Append(door.m_shapes[0], PartsTest::Translation(Vector4{3.0f, 0.0f, 0.0f, 1.0f}), {}, {}));
    copy.Finalise(nullptr);
    // The appended box is centred at x = 3 with a half length of 1, so it reaches x = 4. The first
    // box stays centred and grows to a half length of 4; y already covers the door and stays at 1.
    EXPECT_FLOAT_EQ(copy.GetShape(0).m_dimensions.x, 4.0f);
    EXPECT_FLOAT_EQ(copy.GetShape(0).m_dimensions.y, 1.0f);
    // The radius reaches the corner of the grown box: 4² + 1² + 1² = 18.
    EXPECT_FLOAT_EQ(copy.Resolve()->GetBoundRadius(), std::sqrt(18.0f));
    copy.ResetToBase();
    // Dropping the appended shapes must also undo the growth, or the first box would stay enlarged
    // after the door has shut.
    EXPECT_FLOAT_EQ(copy.GetShape(0).m_dimensions.x, 1.0f);
}

// --- Wheel transforms ---------------------------------------------------------------------------------

namespace
{
// One wheel node with its drive values and the expected result. Angles are in radians and the drop
// is in metres, negative being down.
struct WheelTransformCase
{
    const char* m_name;
    int32_t m_node;
    float m_steer;
    float m_front;
    float m_driven;
    float m_drop;
    /// Where the point a metre ahead of the wheel's pivot ends up, from the pivot, and how far the pivot
    /// moves (vehicle at the origin).
    Vector4 m_forward;
    Vector4 m_pivotMovedBy;
};

// The vehicle fixture is already a gtest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second testing::Test base.
class WheelTransformTable : public PartsTest::VehicleFixture, public testing::WithParamInterface<WheelTransformCase>
{
};

constexpr float kWheelHalfPi = std::numbers::pi_v<float> / 2.0f;

// Nodes 1 and 3 are a front and a rear wheel. A positive spin takes the point ahead downward, as
// in rolling forward, and a positive steer takes it toward +x. The row for the rear wheel sets
// both the steer and the front spin to show that neither reaches it. An empty m_forward has w = 0,
// which skips the check of that point.
const WheelTransformCase kWheelTransformCases[] = {
    {"StraightFrontWheel", 1, 0.0f, 0.0f, 0.0f, 0.0f, {0.0f, 0.0f, 1.0f, 1.0f}, {}},
    {"FrontWheelSpunAQuarter", 1, 0.0f, kWheelHalfPi, 0.0f, 0.0f, {0.0f, -1.0f, 0.0f, 1.0f}, {}},
    {"FrontWheelSteeredAQuarter", 1, kWheelHalfPi, 0.0f, 0.0f, 0.0f, {1.0f, 0.0f, 0.0f, 1.0f}, {}},
    {"RearWheelIgnoresSteering", 3, kWheelHalfPi, kWheelHalfPi, 0.0f, 0.0f, {0.0f, 0.0f, 1.0f, 1.0f}, {}},
    {"RearWheelDrivenAQuarter", 3, 0.0f, 0.0f, kWheelHalfPi, 0.0f, {0.0f, -1.0f, 0.0f, 1.0f}, {}},
    {"DropMovesTheWheelDown", 3, 0.0f, 0.0f, 0.0f, -0.1f, {0.0f, -0.1f, 1.0f, 1.0f}, {0.0f, -0.1f, 0.0f, 0.0f}},
    {"PosedWheelTurnsAboutItsPivot", PartsTest::kRearRightWheelNode, 0.0f, 0.0f, kWheelHalfPi, 0.0f,
     {}, {0.0f, 0.0f, 0.0f, 0.0f}},
};

std::string WheelTransformCaseName(const testing::TestParamInfo<WheelTransformCase>& info)
{
    return info.param.m_name;
}

INSTANTIATE_TEST_SUITE_P(Wheels, WheelTransformTable, testing::ValuesIn(kWheelTransformCases),
                         WheelTransformCaseName);
} // namespace

TEST_P(WheelTransformTable, PlacesTheWheelNode)
{
    const WheelTransformCase& entry = GetParam();
    HandlingBlock& handling = m_definition->GetHandlingForInitialisation();
    // Travel between -1 and 1, no static offset.
    handling.SetFloat(292, -1.0f);
    handling.SetFloat(188, 1.0f);
    handling.SetFloat(25, 0.0f);
    Initialise();
    float drive[StandardVehicle::kDriveValueCount] = {};
    drive[0] = entry.m_steer;
    drive[1] = entry.m_front;
    drive[2] = entry.m_driven;
    // The drive values are laid out as steer, front spin, driven spin, then one drop for each of
    // eight wheels from index 3. All eight get the same drop, so the case need not know which
    // wheel its node is.
    for (int32_t wheel = 0; wheel < 8; ++wheel)
        drive[3 + wheel] = entry.m_drop;
    Matrix44 out;
    const Matrix44 world = Matrix44::Identity();
    // Both matrices passed in are identity, so the result can be compared directly with points in
    // the vehicle's own frame.
    m_vehicle.ComputeWheelTransform(drive, entry.m_node, out, world, Matrix44::Identity());
    // A wheel without a pose turns about its own centre.
    const int32_t wheel = VehicleDefinition::WheelIndexOfNode(m_definition->GetModel().GetNode(entry.m_node)->m_id);
    // The expected pivot must be the one the wheel really turns about; with another point, even a
    // correct spin would appear to move it.
    const Vector4 pivot = m_definition->GetPoseIndex(entry.m_node) >= 0 ? PartsTest::kWheelPivot
                                                                        : m_definition->GetWheelCentre(wheel, nullptr);
    const Vector4 movedPivot = out.TransformPoint(pivot);
    EXPECT_NEAR(movedPivot.x - pivot.x, entry.m_pivotMovedBy.x, 1e-5f);
    EXPECT_NEAR(movedPivot.y - pivot.y, entry.m_pivotMovedBy.y, 1e-5f);
    EXPECT_NEAR(movedPivot.z - pivot.z, entry.m_pivotMovedBy.z, 1e-5f);
    if (entry.m_forward.w == 0.0f)
        return;
    // The point a metre ahead of the pivot.
    const Vector4 forward = out.TransformPoint(Vector4{pivot.x, pivot.y, pivot.z + 1.0f, 1.0f});
    // Measured from the pivot before the move, so a drop counts here as well: the wheel lowered by
    // 0.1 expects (0, -0.1, 1).
    EXPECT_NEAR(forward.x - pivot.x, entry.m_forward.x, 1e-5f);
    EXPECT_NEAR(forward.y - pivot.y, entry.m_forward.y, 1e-5f);
    EXPECT_NEAR(forward.z - pivot.z, entry.m_forward.z, 1e-5f);
}

#include "physics/dynamics/ArticulationApi.h"
#include "physics/dynamics/ArticulationLink.h"
#include "physics/world/BodyPool.h"
#include "physics/world/ContactReport.h"
#include "tests/vehicles/bodies/PartsTestVehicle.h"
#include "vehicles/HandlingBlock.h"
#include "vehicles/bodies/VehiclePartRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

// Part hits, the part state machine, hinges, detachment and the part tick of the standard vehicle,
// on the parts test car with a mirror on its left door, a lamp on its right door, a side-hung lid
// and a front bumper that a hard hit tears off.

namespace
{
/// Part slots and nodes the damage car adds to the parts test car.
constexpr int32_t kPartDamageMirrorPart = 5;
constexpr int32_t kPartDamageLidPart = 6;
constexpr int32_t kPartDamageBumperPart = 7;
constexpr int32_t kPartDamageLeftDoorNode = 5;
constexpr int32_t kPartDamageMirrorNode = 6;
constexpr int32_t kPartDamageRightDoorNode = 7;
constexpr int32_t kPartDamageDoorLampNode = 8;
constexpr int32_t kPartDamageBonnetNode = 9;
constexpr int32_t kPartDamageLidNode = 15;
constexpr int32_t kPartDamageBumperNode = 16;
constexpr float kPartDamageStep = 1.0f / 120.0f;
/// The swing factor of the threshold table.
constexpr float kPartDamageSwingFactor = 0.756957f;

const Vector4 kPartDamageMirrorOrigin{-1.0f, 0.95f, 0.9f, 1.0f};
const Vector4 kPartDamageLidOrigin{0.0f, 1.05f, 0.3f, 1.0f};
const Vector4 kPartDamageBumperOrigin{0.0f, 0.3f, 2.25f, 1.0f};

/// The parts test car with a mirror (part 5) on the left door, a lamp (id 70) on the right door, a
/// lid 35 (part 6) hung along z, and a bumper 2 (part 7) whose node has flag bit 27.
VehicleModelSpec PartDamageCarModel()
{
    VehicleModelSpec spec = PartsTest::CarModel();
    // None of the parts is a paint variant here (flag bit 25 would leave all but one unused).
    for (VehicleModelNodeSpec& node : spec.m_nodes)
        node.m_flagByte = 0;
    PhysicsBlobShapeSet small;
    small.m_shapes.push_back(PhysicsBlobShape::Box({0.05f, 0.06f, 0.1f, 0.0f}, Matrix44::Identity(), 1));
    PhysicsBlobShapeSet bumper;
    bumper.m_shapes.push_back(PhysicsBlobShape::Box({0.85f, 0.1f, 0.08f, 0.0f}, Matrix44::Identity(), 1));
    const int32_t smallSet = int32_t(spec.m_shapeSets.size());
    spec.m_shapeSets.push_back(small);
    spec.m_shapeSets.push_back(bumper);

    VehicleModelNodeSpec mirror;
    mirror.m_kind = 1;
    mirror.m_id = 40;
    mirror.m_parent = kPartDamageLeftDoorNode;
    mirror.m_shapeSet = smallSet;
    mirror.m_part = kPartDamageMirrorPart;
    spec.m_parts.push_back(
        VehicleModelPartSpec{PartsTest::Translation(kPartDamageMirrorOrigin), 2.0f, {0.1f, 0.1f, 0.1f, 0.0f}});
    spec.m_nodes.insert(spec.m_nodes.begin() + kPartDamageMirrorNode, mirror);

    VehicleModelNodeSpec lamp;
    lamp.m_kind = 8;
    lamp.m_id = 70;
    lamp.m_parent = kPartDamageRightDoorNode;
    lamp.m_transform = int32_t(spec.m_transforms.size());
    spec.m_transforms.push_back({0.95f, 0.7f, 0.3f, 1.0f});
    spec.m_nodes.insert(spec.m_nodes.begin() + kPartDamageDoorLampNode, lamp);

    VehicleModelNodeSpec lid;
    lid.m_kind = 1;
    lid.m_id = 35;
    lid.m_parent = 0;
    lid.m_shapeSet = 3;
    lid.m_part = kPartDamageLidPart;
    lid.m_attachPoint = int32_t(spec.m_attachPositions.size());
    lid.m_nodeData = 5;
    spec.m_attachPositions.push_back(kPartDamageLidOrigin);
    spec.m_attachAxes.push_back({0.0f, 0.0f, 1.0f, 0.0f});
    spec.m_parts.push_back(
        VehicleModelPartSpec{PartsTest::Translation(kPartDamageLidOrigin), 15.0f, {1.0f, 1.5f, 1.0f, 0.0f}});
    spec.m_nodes.push_back(lid);
    spec.m_nodeDataCount = 6;

    VehicleModelNodeSpec front;
    front.m_kind = 1;
    front.m_id = 2;
    front.m_parent = 0;
    front.m_flagByte = 0x08;
    front.m_shapeSet = smallSet + 1;
    front.m_part = kPartDamageBumperPart;
    spec.m_parts.push_back(
        VehicleModelPartSpec{PartsTest::Translation(kPartDamageBumperOrigin), 10.0f, {0.5f, 1.0f, 0.5f, 0.0f}});
    spec.m_nodes.push_back(front);

    const uint32_t panes = uint32_t(PartsTest::kPaneCount);
    spec.m_firstPanes.resize(8, panes);
    return spec;
}

/// The damage car's body in a world with room for its pieces, the lender in place, and its handling
/// a copy the tests may change.
class PartDamageFixture : public testing::Test
{
protected:
    static PhysicsWorldCapacities Capacities()
    {
        PhysicsWorldCapacities capacities;
        capacities.m_bodies = 24;
        capacities.m_linksPerArticulation = 12;
        capacities.m_childrenPerLink = 10;
        return capacities;
    }

    explicit PartDamageFixture(const VehicleModelSpec& model = PartDamageCarModel())
    {
        m_data.SetRows({DemoVehicleData::kVehicles[0]});
        m_definition = &m_data.Initialise(model);
        PhysicsBody* body = nullptr;
        EXPECT_EQ(m_world->AddBody(m_definition->GetCollisionShape(), Vector4(0.0f, 1.0f, 0.0f, 1.0f),
                                   Quaternion::Identity(), body),
                  2);
        body->SetMass(1200.0f);
        body->SetInertia(Vector4{400.0f, 1500.0f, 1300.0f, 0.0f});
        m_dynamics.m_body = body;
        EXPECT_TRUE(m_vehicle.InitialiseBare(&m_dynamics, m_definition));
        m_handling = m_definition->GetHandling();
        // One unit of strength per m/s x 0.005, a plain hit radius and no swing discount.
        m_handling.SetFloat(139, 1.0f);
        m_handling.SetFloat(138, 1.0f);
        m_handling.SetFloat(37, 0.0f);
        m_vehicle.SetSetup(nullptr, &m_handling, {});
        EXPECT_TRUE(m_vehicle.AcquireParts());
    }

    VehiclePartRecord& Part(int32_t slot) { return *m_vehicle.FindPart(slot); }
    PhysicsBody* MainBody() const { return m_dynamics.m_body; }
    int32_t BodyCount() const { return m_world->m_bodyPool->GetActiveCount(); }

    /// A hit on the node's part at its first shape's place, moved by `offset`, head-on along -z.
    void HitNode(int32_t node, float speed, const Vector4& offset = {0.0f, 0.0f, 0.0f, 0.0f})
    {
        const VehicleModelNode& record = *m_definition->GetModel().GetNode(node);
        const VehicleModelPart& placement = *m_definition->GetModel().GetPart(record.m_part);
        const Vector4 at{placement.m_matrix[12] + offset.x, placement.m_matrix[13] + offset.y,
                         placement.m_matrix[14] + offset.z, 1.0f};
        m_vehicle.ApplyPartHit(node, speed, Vector4{0.0f, 0.0f, -1.0f, 0.0f}, 0.5f,
                               m_vehicle.GetPartTransform(record.m_part), at, true);
    }

    /// World steps as the vehicle system runs them, without the physics step (joints stay put).
    void RunTicks(int32_t ticks)
    {
        for (int32_t i = 0; i < ticks * 4; ++i)
        {
            m_vehicle.Update(0);
            m_vehicle.RefreshAfterPhysics();
        }
    }

    PartsTest::Lender m_lender;
    PartsTest::LenderScope m_lenderScope{&m_lender};
    VehicleDataTestScope m_data;
    ScopedPhysicsWorld m_world{Capacities()};
    StandardVehicleTestDynamics m_dynamics;
    VehicleDefinition* m_definition = nullptr;
    HandlingBlock m_handling;
    StandardVehicle m_vehicle;
};

// --- The hard hit and the reach of a hit ----------------------------------------------------------

struct PartDamageHitCase
{
    const char* m_name;
    float m_speed;
    /// Across the vehicle, as a fraction of the box width.
    float m_widthFraction;
    bool m_counted;
    int32_t m_state;
};

class PartDamageHitTest : public PartDamageFixture, public testing::WithParamInterface<PartDamageHitCase>
{
};

TEST_P(PartDamageHitTest, BumperTakesTheHitAsTheTableSays)
{
    const PartDamageHitCase& c = GetParam();
    const float width = m_definition->GetBoxSize().x;
    // The contact moved across by the fraction, corrected for the (1 + 0.75 |x|) shrink of a
    // head-on hit (none here: the direction has no x).
    HitNode(kPartDamageBumperNode, c.m_speed, Vector4{c.m_widthFraction * width, 0.0f, 0.0f, 0.0f});
    const VehiclePartRecord& bumper = Part(kPartDamageBumperPart);
    EXPECT_EQ(bumper.m_state, c.m_state);
    EXPECT_EQ(bumper.m_hitCooldown > 0.0f, c.m_counted);
    EXPECT_EQ(m_vehicle.GetDamage() > 0.0f, c.m_counted);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PartDamageHitTest,
    testing::Values(PartDamageHitCase{"Hard_17_25_TearsOff", 17.25f, 0.0f, true, EPartState_Detached},
                    PartDamageHitCase{"At_17_24_OnlyCounts", 17.24f, 0.0f, true, EPartState_Intact},
                    PartDamageHitCase{"Wide_0_8_Ignored", 17.24f, 0.8f, false, EPartState_Intact},
                    PartDamageHitCase{"Wide_0_8_HardStillTearsOff", 17.25f, 0.8f, true, EPartState_Detached}),
    [](const testing::TestParamInfo<PartDamageHitCase>& param) { return std::string(param.param.m_name); });

TEST_F(PartDamageFixture, SecondHitWithinAQuarterSecondIsIgnored)
{
    HitNode(kPartDamageBumperNode, 10.0f);
    const float sideA = Part(kPartDamageBumperPart).m_sideDamageA;
    const float damage = m_vehicle.GetDamage();
    ASSERT_GT(sideA, 0.0f);

    RunTicks(7); // 7/30 s: still cooling down
    HitNode(kPartDamageBumperNode, 10.0f);
    EXPECT_EQ(Part(kPartDamageBumperPart).m_sideDamageA, sideA);
    EXPECT_EQ(m_vehicle.GetDamage(), damage);

    RunTicks(1); // 8/30 s
    HitNode(kPartDamageBumperNode, 10.0f);
    EXPECT_GT(Part(kPartDamageBumperPart).m_sideDamageA, sideA);
    EXPECT_GT(m_vehicle.GetDamage(), damage);
}

TEST_F(PartDamageFixture, ZeroHitRadiusAndNonFiniteHitsLeaveNoNaN)
{
    HitNode(kPartDamageBumperNode, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(Part(kPartDamageBumperPart).m_hitCooldown, 0.0f);

    m_handling.SetFloat(138, 0.0f);
    HitNode(kPartDamageBumperNode, 17.25f, Vector4{0.1f, 0.0f, 0.0f, 0.0f});
    const VehiclePartRecord& bumper = Part(kPartDamageBumperPart);
    EXPECT_EQ(bumper.m_state, EPartState_Detached);
    EXPECT_EQ(bumper.m_sideDamageA, 0.0f);
    EXPECT_EQ(bumper.m_sideDamageB, 0.0f);
    EXPECT_TRUE(std::isfinite(m_vehicle.GetDamage()));
}

// --- Swing and detach thresholds --------------------------------------------------------------------

struct PartDamageThresholdCase
{
    const char* m_name;
    int32_t m_node;
    int32_t m_part;
    /// The hit result wanted (the hit strength s of a hit at the part's own place).
    float m_result;
    /// The damage sum the part holds once the hit is counted.
    float m_damageSum;
    int32_t m_state;
};

class PartDamageThresholdTest : public PartDamageFixture, public testing::WithParamInterface<PartDamageThresholdCase>
{
};

TEST_P(PartDamageThresholdTest, SwingsAndDetachesAtTheThresholds)
{
    const PartDamageThresholdCase& c = GetParam();
    // x = 1 - 0.756957 = 0.243043: swing from 0.09375 x k, detach from 0.0227853 with a damage sum
    // above 0.3645645. Thresholds are written as the factor of one unit of x.
    m_handling.SetFloat(37, kPartDamageSwingFactor);
    // A hit at the part's own place has full reach: k = 1 - (1 - s)^3, a quarter of it joins the sum.
    const float s = c.m_result;
    const float k = 1.0f - (1.0f - s) * (1.0f - s) * (1.0f - s);
    Part(c.m_part).m_damageSum = c.m_damageSum - k / 4.0f;
    HitNode(c.m_node, s / 0.005f);
    EXPECT_EQ(Part(c.m_part).m_state, c.m_state);
}

constexpr float kPartDamageX = 1.0f - kPartDamageSwingFactor;

INSTANTIATE_TEST_SUITE_P(
    Cases, PartDamageThresholdTest,
    testing::Values(
        PartDamageThresholdCase{"BonnetBelowSwing", kPartDamageBonnetNode, PartsTest::kBonnetPart,
                                0.09375f * kPartDamageX * 0.99f, 0.0f, EPartState_Intact},
        PartDamageThresholdCase{"BonnetSwings", kPartDamageBonnetNode, PartsTest::kBonnetPart,
                                0.09375f * kPartDamageX * 1.01f, 0.0f, EPartState_Swinging},
        PartDamageThresholdCase{"DoorBelowTwiceSwing", kPartDamageLeftDoorNode, PartsTest::kLeftDoorPart,
                                0.1875f * kPartDamageX * 0.99f, 0.0f, EPartState_Intact},
        PartDamageThresholdCase{"DoorSwingsAtTwice", kPartDamageLeftDoorNode, PartsTest::kLeftDoorPart,
                                0.1875f * kPartDamageX * 1.01f, 0.0f, EPartState_Swinging},
        PartDamageThresholdCase{"DoorDetachesWithDamageSum", kPartDamageLeftDoorNode, PartsTest::kLeftDoorPart,
                                0.0227853f * 1.01f, 0.3645645f * 1.01f, EPartState_Detached},
        PartDamageThresholdCase{"DoorStaysWithSmallDamageSum", kPartDamageLeftDoorNode, PartsTest::kLeftDoorPart,
                                0.0227853f * 1.01f, 0.3645645f * 0.99f, EPartState_Intact},
        PartDamageThresholdCase{"DoorStaysBelowDetachResult", kPartDamageLeftDoorNode, PartsTest::kLeftDoorPart,
                                0.0227853f * 0.99f, 0.3645645f * 1.01f, EPartState_Intact}),
    [](const testing::TestParamInfo<PartDamageThresholdCase>& param) { return std::string(param.param.m_name); });

// --- Hinges ---------------------------------------------------------------------------------------

struct PartDamageLidCase
{
    const char* m_name;
    float m_sideA;
    float m_sideB;
    float m_sign;
    bool m_flagBit2;
};

class PartDamageLidTest : public PartDamageFixture, public testing::WithParamInterface<PartDamageLidCase>
{
};

TEST_P(PartDamageLidTest, LidHangsFromItsLessDamagedSide)
{
    const PartDamageLidCase& c = GetParam();
    Part(kPartDamageLidPart).m_sideDamageA = c.m_sideA;
    Part(kPartDamageLidPart).m_sideDamageB = c.m_sideB;
    m_vehicle.SetPartState(kPartDamageLidPart, EPartState_Swinging, nullptr, false);

    const VehiclePartRecord& lid = Part(kPartDamageLidPart);
    ASSERT_EQ(lid.m_state, EPartState_Swinging);
    ASSERT_NE(lid.m_piece, nullptr);
    ASSERT_NE(lid.m_piece->m_link, nullptr);
    EXPECT_EQ((lid.m_flags & VehiclePartRecord::kFlagHingedOnSideB) != 0, c.m_flagBit2);
    // The joint on the vehicle's side, in the main body's axes (the vehicle's): the pivot moved
    // along x by the sign x 0.4375 x width, the axis multiplied by the sign.
    const ArticulationLink& link = *lid.m_piece->m_link;
    EXPECT_EQ(link.m_parent, MainBody());
    const float width = m_definition->GetBoxSize().x;
    EXPECT_NEAR(link.m_parentOrigin.x, kPartDamageLidOrigin.x + c.m_sign * 0.4375f * width, 1e-4f);
    EXPECT_NEAR(link.m_parentOrigin.y, kPartDamageLidOrigin.y, 1e-4f);
    EXPECT_NEAR(link.m_parentAxis.z, c.m_sign, 1e-5f);
    EXPECT_FLOAT_EQ(lid.m_hingeMid, (c.m_sideA + c.m_sideB) / 2.0f);
    EXPECT_EQ(lid.m_swingValue, VehiclePartRecord::kSwingValue);
}

INSTANTIATE_TEST_SUITE_P(Cases, PartDamageLidTest,
                         testing::Values(PartDamageLidCase{"SideAMoreDamaged", 0.6f, 0.2f, 1.0f, true},
                                         PartDamageLidCase{"SideBMoreDamaged", 0.2f, 0.6f, -1.0f, false}),
                         [](const testing::TestParamInfo<PartDamageLidCase>& param) {
                             return std::string(param.param.m_name);
                         });

TEST_F(PartDamageFixture, SwingingDoorStaysWhereItWasAtItsSetBackAngle)
{
    const Matrix44 before = m_vehicle.GetPartTransform(PartsTest::kLeftDoorPart);
    m_vehicle.SetPartState(PartsTest::kLeftDoorPart, EPartState_Swinging, nullptr, false);
    PhysicsBody* const piece = Part(PartsTest::kLeftDoorPart).m_piece;
    ASSERT_NE(piece, nullptr);
    EXPECT_FLOAT_EQ(GetJointAngle(piece), -std::numbers::pi_v<float> / 4.0f);
    EXPECT_EQ(m_vehicle.GetHingeCount(), 1);
    EXPECT_EQ(m_lender.m_permits, 9);
    // One physics step poses the link at its angle: the door is back where it hung.
    m_world->Step(kPartDamageStep);
    const Matrix44 after = m_vehicle.GetPartTransform(PartsTest::kLeftDoorPart);
    EXPECT_NEAR(after.m_rows[3].x, before.m_rows[3].x, 0.02f);
    EXPECT_NEAR(after.m_rows[3].z, before.m_rows[3].z, 0.02f);
}

struct PartDamageSwingCase
{
    const char* m_name;
    float m_angle;
    int32_t m_state;
};

class PartDamageSwingTest : public PartDamageFixture, public testing::WithParamInterface<PartDamageSwingCase>
{
};

TEST_P(PartDamageSwingTest, SwingPastThreeEighthsOfPiBreaksOffOnTheNextTick)
{
    m_vehicle.SetPartState(PartsTest::kLeftDoorPart, EPartState_Swinging, nullptr, false);
    PhysicsBody* const piece = Part(PartsTest::kLeftDoorPart).m_piece;
    ASSERT_NE(piece, nullptr);
    SetJointAngle(piece, GetParam().m_angle);
    RunTicks(1);
    EXPECT_EQ(Part(PartsTest::kLeftDoorPart).m_state, GetParam().m_state);
}

INSTANTIATE_TEST_SUITE_P(Cases, PartDamageSwingTest,
                         testing::Values(PartDamageSwingCase{"Past_Plus", 1.18f, EPartState_Detached},
                                         PartDamageSwingCase{"Past_Minus", -1.18f, EPartState_Detached},
                                         PartDamageSwingCase{"Within_Plus", 1.17f, EPartState_Swinging},
                                         PartDamageSwingCase{"Within_Minus", -1.17f, EPartState_Swinging}),
                         [](const testing::TestParamInfo<PartDamageSwingCase>& param) {
                             return std::string(param.param.m_name);
                         });

TEST_F(PartDamageFixture, MirrorGoesWithItsDoor)
{
    m_vehicle.SetPartState(PartsTest::kLeftDoorPart, EPartState_Detached, nullptr, false);
    EXPECT_EQ(Part(PartsTest::kLeftDoorPart).m_state, EPartState_Detached);
    EXPECT_EQ(Part(kPartDamageMirrorPart).m_state, EPartState_Detached);
    EXPECT_EQ(Part(PartsTest::kRightDoorPart).m_state, EPartState_Intact);
    // Both pieces went to the world's loose pieces, painted in the vehicle's tint.
    ASSERT_EQ(m_lender.m_pieces.size(), 2u);
    for (const DetachedPieceRecord& piece : m_lender.m_pieces)
    {
        ASSERT_NE(piece.m_body, nullptr);
        EXPECT_EQ(piece.m_body->GetCollisionGroup(), 2);
        EXPECT_EQ(piece.m_body->GetFlags(), 207u);
    }
    EXPECT_EQ(Part(PartsTest::kLeftDoorPart).m_piece, nullptr);
}

TEST_F(PartDamageFixture, SwingingDoorBreaksOnlyItsOwnLamps)
{
    int32_t doorLamp = -1;
    for (int32_t i = 0; i < m_definition->GetLightCount(); ++i)
        if (m_definition->GetLight(i).m_query.m_nodeIndex == kPartDamageDoorLampNode)
            doorLamp = i;
    ASSERT_GE(doorLamp, 0);
    m_vehicle.SetPartState(PartsTest::kRightDoorPart, EPartState_Swinging, nullptr, false);
    ASSERT_EQ(Part(PartsTest::kRightDoorPart).m_state, EPartState_Swinging);
    for (int32_t i = 0; i < m_definition->GetLightCount(); ++i)
        EXPECT_EQ(m_vehicle.GetSwitchedNode(i).m_broken != 0, i == doorLamp) << i;
}

TEST_F(PartDamageFixture, TenthHingeOnOneVehicleIsRefused)
{
    // Eight holders already (hitched links and the like), then one door: nine.
    for (int32_t i = 0; i < 8; ++i)
        ASSERT_TRUE(m_vehicle.AcquirePhysics());
    m_vehicle.SetPartState(PartsTest::kLeftDoorPart, EPartState_Swinging, nullptr, false);
    ASSERT_EQ(Part(PartsTest::kLeftDoorPart).m_state, EPartState_Swinging);
    const int32_t bodies = BodyCount();
    m_vehicle.SetPartState(PartsTest::kRightDoorPart, EPartState_Swinging, nullptr, false);
    EXPECT_EQ(Part(PartsTest::kRightDoorPart).m_state, EPartState_Intact);
    EXPECT_EQ(Part(PartsTest::kRightDoorPart).m_piece, nullptr);
    EXPECT_EQ(m_vehicle.GetHingeCount(), 9);
    EXPECT_EQ(m_lender.m_permits, 9);
    EXPECT_EQ(BodyCount(), bodies);
}

TEST_F(PartDamageFixture, EleventhHingeInTheWorldIsRefused)
{
    // Nine permits held by other vehicles: this door takes the tenth, the next one finds none.
    m_lender.m_permits = 1;
    m_vehicle.SetPartState(PartsTest::kLeftDoorPart, EPartState_Swinging, nullptr, false);
    ASSERT_EQ(Part(PartsTest::kLeftDoorPart).m_state, EPartState_Swinging);
    const int32_t bodies = BodyCount();
    m_vehicle.SetPartState(PartsTest::kRightDoorPart, EPartState_Swinging, nullptr, false);
    EXPECT_EQ(Part(PartsTest::kRightDoorPart).m_state, EPartState_Intact);
    EXPECT_EQ(m_vehicle.GetHingeCount(), 1);
    EXPECT_EQ(m_lender.m_permits, 0);
    EXPECT_EQ(BodyCount(), bodies);
}

TEST_F(PartDamageFixture, BonnetBlownOpenForTwoSecondsFliesOffBackwards)
{
    MainBody()->SetLinearVelocity(Vector4{0.0f, 0.0f, 10.0f, 0.0f});
    m_vehicle.RefreshAfterPhysics();
    m_vehicle.SetPartState(PartsTest::kBonnetPart, EPartState_Swinging, nullptr, false);
    PhysicsBody* const piece = Part(PartsTest::kBonnetPart).m_piece;
    ASSERT_NE(piece, nullptr);
    SetJointAngle(piece, 0.7f);
    RunTicks(58);
    EXPECT_EQ(Part(PartsTest::kBonnetPart).m_state, EPartState_Swinging);
    RunTicks(4);
    EXPECT_EQ(Part(PartsTest::kBonnetPart).m_state, EPartState_Detached);
    ASSERT_EQ(m_lender.m_pieces.size(), 1u);
    // Tamed to the vehicle's 10 m/s, then kicked back by 0.375 of it.
    EXPECT_NEAR(m_lender.m_pieces[0].m_body->GetLinearVelocity().z, 10.0f - 3.75f, 0.5f);
    EXPECT_EQ(m_vehicle.GetHingeOverTime(), 0.0f);
}

TEST_F(PartDamageFixture, BonnetClosingInTimeKeepsItsHinge)
{
    m_vehicle.SetPartState(PartsTest::kBonnetPart, EPartState_Swinging, nullptr, false);
    PhysicsBody* const piece = Part(PartsTest::kBonnetPart).m_piece;
    ASSERT_NE(piece, nullptr);
    SetJointAngle(piece, 0.7f);
    RunTicks(50);
    SetJointAngle(piece, 0.5f);
    RunTicks(1);
    EXPECT_EQ(m_vehicle.GetHingeOverTime(), 0.0f);
    SetJointAngle(piece, 0.7f);
    RunTicks(50);
    EXPECT_EQ(Part(PartsTest::kBonnetPart).m_state, EPartState_Swinging);
}

// --- Indices, refusals and the world's list -------------------------------------------------------

TEST_F(PartDamageFixture, IndicesOutsideThePartsAreRefused)
{
    const int32_t count = m_definition->GetPartCount();
    ASSERT_EQ(count, 8);
    for (const int32_t index : {-2, -1, count, 19, 20, 21})
    {
        EXPECT_EQ(m_vehicle.GetPart(index), nullptr) << index;
        m_vehicle.SetPartState(index, EPartState_Detached, nullptr, false);
    }
    EXPECT_TRUE(m_lender.m_pieces.empty());
    EXPECT_EQ(m_vehicle.GetDamage(), 0.0f);
    EXPECT_NE(m_vehicle.GetPart(count - 1), nullptr);
}

TEST_F(PartDamageFixture, RefusalsChangeNothing)
{
    // The body shell (node id 38) never changes; a hidden part never leaves state 0; a part that
    // never swings or never detaches keeps its state.
    m_vehicle.SetPartState(PartsTest::kBodyPart, EPartState_Detached, nullptr, false);
    EXPECT_EQ(Part(PartsTest::kBodyPart).m_state, EPartState_Intact);
    Part(PartsTest::kLeftDoorPart).m_flags |= VehiclePartRecord::kFlagNeverSwings;
    m_vehicle.SetPartState(PartsTest::kLeftDoorPart, EPartState_Swinging, nullptr, false);
    EXPECT_EQ(Part(PartsTest::kLeftDoorPart).m_state, EPartState_Intact);
    Part(PartsTest::kRightDoorPart).m_flags |= VehiclePartRecord::kFlagNeverDetaches;
    m_vehicle.SetPartState(PartsTest::kRightDoorPart, EPartState_Detached, nullptr, false);
    EXPECT_EQ(Part(PartsTest::kRightDoorPart).m_state, EPartState_Intact);
    Part(PartsTest::kBootPart).m_flags |= VehiclePartRecord::kFlagHidden;
    m_vehicle.SetPartState(PartsTest::kBootPart, EPartState_Loose, nullptr, false);
    EXPECT_EQ(Part(PartsTest::kBootPart).m_state, EPartState_Intact);
    // Messages 43 and 44 switch losing parts off and on.
    VehicleMessage message;
    message.m_kind = 43;
    m_vehicle.HandleMessage(message);
    m_vehicle.SetPartState(PartsTest::kBonnetPart, EPartState_Swinging, nullptr, false);
    EXPECT_EQ(Part(PartsTest::kBonnetPart).m_state, EPartState_Intact);
    message.m_kind = 44;
    m_vehicle.HandleMessage(message);
    m_vehicle.SetPartState(PartsTest::kBonnetPart, EPartState_Swinging, nullptr, false);
    EXPECT_EQ(Part(PartsTest::kBonnetPart).m_state, EPartState_Swinging);
    EXPECT_TRUE(m_lender.m_pieces.empty());
}

TEST_F(PartDamageFixture, PieceTheWorldDoesNotTakeLeavesThePhysicsWorld)
{
    m_lender.m_takePieces = false;
    const int32_t bodies = BodyCount();
    m_vehicle.SetPartState(PartsTest::kLeftDoorPart, EPartState_Swinging, nullptr, false);
    ASSERT_EQ(BodyCount(), bodies + 1);
    m_vehicle.SetPartState(PartsTest::kLeftDoorPart, EPartState_Detached, nullptr, false);
    EXPECT_EQ(Part(PartsTest::kLeftDoorPart).m_state, EPartState_Detached);
    EXPECT_EQ(Part(PartsTest::kLeftDoorPart).m_piece, nullptr);
    EXPECT_EQ(BodyCount(), bodies);
    // The hinge was left: its hold and permit are back.
    EXPECT_EQ(m_vehicle.GetHingeCount(), 0);
    EXPECT_EQ(m_lender.m_permits, 10);
    EXPECT_EQ(m_lender.m_articulations, 0);
}

TEST_F(PartDamageFixture, DetachingAddsTheUnspentShareToTheDamage)
{
    // Part count 8: a part that took no impact adds 1/8.
    m_vehicle.SetPartState(kPartDamageBumperPart, EPartState_Detached, nullptr, false);
    EXPECT_FLOAT_EQ(m_vehicle.GetDamage(), 1.0f / 8.0f);
    Part(PartsTest::kBootPart).m_impactSum = 0.5f;
    m_vehicle.SetPartState(PartsTest::kBootPart, EPartState_Detached, nullptr, false);
    EXPECT_FLOAT_EQ(m_vehicle.GetDamage(), 1.0f / 8.0f + 0.5f / 8.0f);
}

TEST_F(PartDamageFixture, ReleasingLoosePartsPutsDoorsBackAndTearsLidsOff)
{
    m_vehicle.SetPartState(PartsTest::kLeftDoorPart, EPartState_Swinging, nullptr, false);
    m_vehicle.SetPartState(kPartDamageLidPart, EPartState_Swinging, nullptr, false);
    ASSERT_EQ(m_vehicle.GetHingeCount(), 2);
    EXPECT_TRUE(m_vehicle.ReleaseLooseParts(0));
    EXPECT_EQ(Part(PartsTest::kLeftDoorPart).m_state, EPartState_Intact);
    EXPECT_EQ(Part(PartsTest::kLeftDoorPart).m_piece, nullptr);
    EXPECT_EQ(Part(kPartDamageLidPart).m_state, EPartState_Detached);
    EXPECT_EQ(m_vehicle.GetHingeCount(), 0);
    EXPECT_EQ(m_vehicle.GetPhysicsBody(), nullptr);
    EXPECT_EQ(m_lender.m_permits, 10);
    // The closed door swings shut from where it was.
    ASSERT_NE(m_vehicle.GetDoorSwings(), nullptr);
    EXPECT_GE(m_vehicle.GetDoorSwings()->Find(31, nullptr), 0);
}

TEST_F(PartDamageFixture, ResetPutsEveryPartBack)
{
    m_vehicle.SetPartState(PartsTest::kLeftDoorPart, EPartState_Swinging, nullptr, false);
    m_vehicle.SetPartState(PartsTest::kRightDoorPart, EPartState_Detached, nullptr, false);
    const int32_t bodiesWithPieces = BodyCount();
    EXPECT_TRUE(m_vehicle.Reset());
    EXPECT_EQ(m_vehicle.GetHingeCount(), 0);
    EXPECT_EQ(m_vehicle.GetPart(PartsTest::kLeftDoorPart), nullptr); // the part set went back
    EXPECT_FALSE(m_lender.m_partsOut);
    // The swinging door's piece left the world; the detached door's belongs to the world's list.
    EXPECT_EQ(BodyCount(), bodiesWithPieces - 1);
    EXPECT_EQ(m_lender.m_permits, 10);
}

// --- Inside the physics step --------------------------------------------------------------------------

StandardVehicle* g_partDamageStepVehicle = nullptr;
int32_t g_partDamageStepContacts = 0;

void PartDamageOnContact(PhysicsBody*, PhysicsBody*, ContactReport&, const Vector4&)
{
    if (g_partDamageStepVehicle == nullptr || g_partDamageStepContacts++ > 0)
        return;
    // A hit from inside the contact pass hangs one door and tears the other off.
    g_partDamageStepVehicle->SetPartState(PartsTest::kLeftDoorPart, EPartState_Swinging, nullptr, false);
    g_partDamageStepVehicle->SetPartState(PartsTest::kRightDoorPart, EPartState_Detached, nullptr, false);
}

TEST_F(PartDamageFixture, PiecesAreMadeAndLinkedSafelyInsideThePhysicsStep)
{
    // A box dropped onto the car: its first contact, inside the step, makes and links pieces.
    PhysicsBody* box = nullptr;
    ASSERT_EQ(m_world->AddBody(m_definition->GetCollisionShape(), Vector4(0.0f, 2.3f, 0.0f, 1.0f),
                               Quaternion::Identity(), box),
              2);
    box->SetLinearVelocity(Vector4{0.0f, -3.0f, 0.0f, 0.0f});
    g_partDamageStepVehicle = &m_vehicle;
    g_partDamageStepContacts = 0;
    m_world->SetContactCallback(&PartDamageOnContact);
    const int32_t bodies = BodyCount();
    for (int32_t step = 0; step < 120 && g_partDamageStepContacts == 0; ++step)
    {
        m_vehicle.Update(0);
        m_world->Step(kPartDamageStep);
        m_vehicle.RefreshAfterPhysics();
    }
    ASSERT_GT(g_partDamageStepContacts, 0);
    EXPECT_EQ(Part(PartsTest::kLeftDoorPart).m_state, EPartState_Swinging);
    EXPECT_EQ(Part(PartsTest::kRightDoorPart).m_state, EPartState_Detached);
    EXPECT_EQ(BodyCount(), bodies + 2);
    // The world goes on stepping the new bodies and the link.
    for (int32_t step = 0; step < 60; ++step)
    {
        m_vehicle.Update(0);
        m_world->Step(kPartDamageStep);
        m_vehicle.RefreshAfterPhysics();
    }
    m_world->SetContactCallback(nullptr);
    g_partDamageStepVehicle = nullptr;
    const PhysicsBody* const hanging = Part(PartsTest::kLeftDoorPart).m_piece;
    ASSERT_NE(hanging, nullptr);
    EXPECT_TRUE(std::isfinite(GetJointAngle(hanging)));
    const Vector4 hangingAt = hanging->GetPosition();
    EXPECT_TRUE(std::isfinite(hangingAt.x) && std::isfinite(hangingAt.y) && std::isfinite(hangingAt.z));
    ASSERT_EQ(m_lender.m_pieces.size(), 1u);
    const Vector4 loose = m_lender.m_pieces[0].m_body->GetPosition();
    EXPECT_TRUE(std::isfinite(loose.x) && std::isfinite(loose.y) && std::isfinite(loose.z));
    // The loose door fell under gravity.
    EXPECT_LT(loose.y, 0.6f + 1.0f);
}
} // namespace

// --- Byte switches of the handling: only the low byte counts ----------------------------------------

TEST_F(PartDamageFixture, OnlyTheLowByteOfTheFarLevelSwitchHoldsThePartsAtTheFarLevels)
{
    constexpr int32_t kFarLevel = 6;
    m_vehicle.SetPhysicsLevel(kFarLevel);
    for (const uint32_t word : {0u, 1u, 0x100u, 0x101u})
    {
        m_handling.SetWord(201, word);
        EXPECT_EQ(m_vehicle.MayLoseParts(), (word & 0xFFu) == 0) << std::hex << "switch word 0x" << word;
    }
}

namespace
{
/// The damage car with its lid made the boot (id 5), which the boot switch makes a lid.
VehicleModelSpec BootCarModel()
{
    VehicleModelSpec spec = PartDamageCarModel();
    for (VehicleModelNodeSpec& node : spec.m_nodes)
        if (node.m_part == kPartDamageLidPart && node.m_kind == 1)
            node.m_id = 5;
    return spec;
}
} // namespace

class PartDamageBootTest : public PartDamageFixture, public testing::WithParamInterface<uint32_t>
{
protected:
    PartDamageBootTest() : PartDamageFixture(BootCarModel()) {}
};

TEST_P(PartDamageBootTest, OnlyTheLowByteOfTheBootSwitchMakesTheBootALid)
{
    const uint32_t word = GetParam();
    m_handling.SetWord(215, word);
    m_vehicle.SetPartState(kPartDamageLidPart, EPartState_Swinging, nullptr, false);
    ASSERT_EQ(Part(kPartDamageLidPart).m_state, EPartState_Swinging);
    EXPECT_TRUE(m_vehicle.ReleaseLooseParts(0));
    const bool lid = (word & 0xFFu) != 0;
    EXPECT_EQ(Part(kPartDamageLidPart).m_state, lid ? EPartState_Detached : EPartState_Intact);
}

INSTANTIATE_TEST_SUITE_P(SwitchWords, PartDamageBootTest, testing::Values(0u, 1u, 0x100u, 0x101u));

// The volumes nodes test actors against: cylinders and boxes, their distances, and a volume carried
// by another entity.
#include "core/maths/PositionedObject.h"
#include "missions/entities/PrimitiveInstances.h"
#include "missions/entities/VolumeEntity.h"
#include "tests/missions/entities/EntityFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Checks the containment and distance answers of volumes, first from a table of shapes and points
// and then for placed, turned and carried ones. Each table row is passed to Create in the order of
// its fields, and the same volume is then asked Contains and, where the row asks for it, Distance.
// Carrier stands in for the entity a volume is attached to, and its matrix is changed between two
// queries. The last test reaches a volume through QueryInterface on an actor built from a mission
// record.
struct VolumeCase
{
    const char* m_name;
    int32_t m_shape;
    float m_a, m_c, m_b;
    Vector4 m_point;
    bool m_contains;
    float m_distance; ///< NAN: not checked
    bool m_atMostZero = false;
};

// The cylinder rows have radius 2 and height 3: the top at 3 belongs to the volume, the rim at
// exactly 2 does not. Distance is measured from the base position, so height counts: at (5, 1, 0)
// it is sqrt(25 + 1) - 2, and at the axis 1 up it is 1 - 2 = -1. Over the top it is the height
// above it, 4 - 3 = 1. The box reaches 2 and 3 either side, and 3 beyond x at height 1 gives
// sqrt(9 + 1). In the narrow cylinder 1 - 0.8 would be positive, though the point is inside.
const VolumeCase kVolumes[] = {
    {"cylinder inside", 1, 2, 3, 0, {1, 0, 1, 1}, true, NAN},
    {"cylinder top", 1, 2, 3, 0, {1, 3, 1, 1}, true, NAN},
    {"cylinder above", 1, 2, 3, 0, {1, 3.1f, 1, 1}, false, NAN},
    {"cylinder edge", 1, 2, 3, 0, {2, 1, 0, 1}, false, NAN},
    {"cylinder centre", 1, 2, 3, 0, {0, 1, 0, 1}, true, -1.0f},
    {"cylinder away", 1, 2, 3, 0, {5, 1, 0, 1}, false, std::sqrt(26.0f) - 2.0f},
    {"cylinder near but above", 1, 2, 3, 0, {0.5f, 4, 0, 1}, false, 1.0f},
    {"box inside", 2, 4, 2, 6, {1.9f, 1.9f, 2.9f, 1}, true, 0.0f},
    {"box beside", 2, 4, 2, 6, {2.1f, 1, 0, 1}, false, NAN},
    {"box 3 beyond x", 2, 4, 2, 6, {5, 1, 0, 1}, false, std::sqrt(10.0f)},
    {"shape 3", 3, 4, 2, 6, {0, 0, 0, 1}, false, 0.0f},
    {"narrow cylinder centre", 1, 0.8f, 2, 0, {0, 1, 0, 1}, true, NAN, true},
};

class VolumeTable : public ::testing::TestWithParam<VolumeCase>
{
};
} // namespace

TEST_P(VolumeTable, ContainsAndDistance)
{
    const VolumeCase& c = GetParam();
    VolumeEntity volume;
    volume.Create(Matrix44::Identity(), c.m_a, c.m_c, c.m_b, 0.0f, c.m_shape, nullptr);
    EXPECT_EQ(volume.Contains(c.m_point), c.m_contains);
    // NAN marks an unchecked distance and never compares equal to itself, so it has to be found
    // with isnan.
    if (!std::isnan(c.m_distance))
    {
        EXPECT_NEAR(volume.Distance(c.m_point), c.m_distance, 1e-5f);
    }
    if (c.m_atMostZero)
    {
        EXPECT_LE(volume.Distance(c.m_point), 0.0f) << "a point inside is reached";
    }
}

INSTANTIATE_TEST_SUITE_P(Volumes, VolumeTable, ::testing::ValuesIn(kVolumes),
                         [](const ::testing::TestParamInfo<VolumeCase>& param) {
                             // Test names may not hold spaces, so "box 3 beyond x" becomes
                             // "box_3_beyond_x". The cast is needed because isalnum is undefined
                             // for negative char values.
                             std::string name = param.param.m_name;
                             for (char& ch : name)
                                 ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

namespace
{
/// A carrier at a place, turned by a heading.
class Carrier final : public EntityInstance, public PositionedObject
{
public:
    uint32_t GetTypeId() const override { return EEntityTypeId_Vehicle; }
    void* QueryInterface(int32_t kind) override
    {
        // The cast to PositionedObject comes before the conversion to void*, because this second
        // base lies at another address than the object's start and the caller casts straight back
        // to PositionedObject.
        return kind == EInterfaceKind_Positioned ? static_cast<PositionedObject*>(this) : nullptr;
    }
    void GetPosition(Vector4& out) const override { out = m_matrix.m_rows[3]; }
    void GetMatrix(Matrix44& out) const override { out = m_matrix; }
    Matrix44 m_matrix = Matrix44::Identity();
};
} // namespace

TEST(VolumeEntity, AnAttachedVolumeFollowsItsCarriersMoveNotItsTurn)
{
    Carrier carrier;
    carrier.m_matrix.m_rows[3] = Vector4{10.0f, 0.0f, 10.0f, 1.0f};
    Matrix44 placement = Matrix44::Identity();
    placement.m_rows[3] = Vector4{12.0f, 0.0f, 10.0f, 1.0f};
    VolumeEntity volume;
    volume.Create(placement, 1.0f, 2.0f, 0.0f, 0.0f, VolumeEntity::EShape_Cylinder, &carrier);
    const Vector4 first = volume.GetPosition(); // fixes the offset (2, 0, 0)
    EXPECT_FLOAT_EQ(first.x, 12.0f);
    const Matrix44 turned = Matrix44::TurnAboutY(1.5707964f);
    // Assigning the turned matrix replaces the position row too, so the new position is written
    // after it.
    carrier.m_matrix = turned;
    carrier.m_matrix.m_rows[3] = Vector4{20.0f, 0.0f, 30.0f, 1.0f};
    const Vector4 moved = volume.GetPosition();
    // The offset is added unturned: 20 + 2 = 22 and 30 + 0 = 30. Turned with the carrier it would
    // leave x at 20 and move z by 2.
    EXPECT_FLOAT_EQ(moved.x, 22.0f);
    EXPECT_FLOAT_EQ(moved.z, 30.0f);
    EXPECT_TRUE(volume.Contains(Vector4{22.5f, 1.0f, 30.0f, 1.0f}));
    EXPECT_FALSE(volume.Contains(Vector4{12.0f, 1.0f, 10.0f, 1.0f}));
}

TEST(VolumeEntity, ABoxTurnsWithItsPlacementAboutItsCentre)
{
    // A box 4 wide (x) and 6 long (z) at (10, 0, 10), turned a quarter: its length lies along x.
    Matrix44 placement = Matrix44::TurnAboutY(1.5707964f);
    placement.m_rows[3] = Vector4{10.0f, 0.0f, 10.0f, 1.0f};
    VolumeEntity volume;
    volume.Create(placement, 4.0f, 2.0f, 6.0f, 0.0f, VolumeEntity::EShape_Box, nullptr);
    // The point is 2.9 from the centre along x, inside the half length 3 but outside the half
    // width 2, so it is contained only if the turn is applied. The next point is 2.9 along z and
    // gives the opposite answer.
    EXPECT_TRUE(volume.Contains(Vector4{12.9f, 1.0f, 10.0f, 1.0f}));
    EXPECT_FALSE(volume.Contains(Vector4{10.0f, 1.0f, 12.9f, 1.0f}));
    EXPECT_FALSE(volume.Contains(Vector4{10.0f, 2.1f, 10.0f, 1.0f})) << "the box stands on its position";
}

TEST(CircleArea, AKindWordOtherThanZeroContainsNothing)
{
    CircleArea area;
    area.Create(0, 5.0f, 5.0f, 2.0f, nullptr);
    // The point is sqrt(2) from the centre (5, 5) in x and z, under the radius 2, and its height
    // of 100 plays no part. The distance below is 5 - 2 = 3.
    EXPECT_TRUE(area.Contains(Vector4{6.0f, 100.0f, 6.0f, 1.0f}));
    EXPECT_FLOAT_EQ(area.Distance(Vector4{5.0f, 0.0f, 10.0f, 1.0f}), 3.0f);
    area.Create(1, 5.0f, 5.0f, 2.0f, nullptr);
    EXPECT_FALSE(area.Contains(Vector4{5.0f, 0.0f, 5.0f, 1.0f}));
    // Distance 0 does not mean inside here: with this kind Contains is false at the very centre.
    EXPECT_FLOAT_EQ(area.Distance(Vector4{5.0f, 0.0f, 10.0f, 1.0f}), 0.0f);
}

using AttachedPrimitiveTest = EntityMissionTest;

TEST_F(AttachedPrimitiveTest, TheInstanceAnswersItsVolumeFromItsRecord)
{
    MissionSpec spec;
    spec.m_id = 31;
    spec.m_actors = {MissionRecordSpec{4,
                                       0,
                                       0,
                                       0,
                                       {Property("Attach To", EPropertyType_ActorReference, ValueBytes<int32_t>(-1)),
                                        ShapeProperty(1, 4, 0, 4), MatrixProperty(4.0f, 0.5f, -420.0f)}}};
    MissionInstance* const mission = Activate(spec);
    ASSERT_NE(mission, nullptr);
    EntityInstance* const instance = mission->Actors().GetInstance(0);
    ASSERT_NE(instance, nullptr);
    auto* const volume = static_cast<VolumeInterface*>(instance->QueryInterface(EInterfaceKind_Volume));
    ASSERT_NE(volume, nullptr);
    // The point is 2 and 1 away from (4, -420), about 2.24 and within the radius 4. The next one
    // is 4.5 away.
    EXPECT_TRUE(volume->Contains(Vector4{6.0f, 1.0f, -421.0f, 1.0f}));
    EXPECT_FALSE(volume->Contains(Vector4{8.5f, 1.0f, -420.0f, 1.0f}));
    EXPECT_FLOAT_EQ(volume->GetExtent(), 4.0f);
    auto* const locatable = static_cast<LocatableInterface*>(instance->QueryInterface(EInterfaceKind_Locatable));
    ASSERT_NE(locatable, nullptr);
    EXPECT_FLOAT_EQ(locatable->GetPosition().z, -420.0f);
    EXPECT_NE(instance->QueryInterface(EInterfaceKind_Positioned), nullptr);
    EXPECT_EQ(instance->QueryInterface(EInterfaceKind_WorldObject), nullptr);
}

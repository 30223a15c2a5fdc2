/*
 * Checks where a spawned vehicle comes to rest and how it is turned, and how a snapshot record is
 * cut into its sections. The table-driven spawns go through the whole vehicle system with two
 * separate grounds, the level grid and the height the physics ray meets, so the result shows which
 * one was used. Two further tests drive the placement object directly, and the last group feeds
 * hand-built byte records to the section reader.
 */
#include "tests/support/world/LevelGround.h"
#include "tests/vehicles/system/VehicleSystemFixture.h"
#include "tools/content/GroundDataWriter.h"
#include "physics/world/PhysicsWorldHooks.h"
#include "vehicles/system/VehicleSnapshotSections.h"
#include "vehicles/system/VehicleSpawnPlacement.h"
#include "world/static/GroundBsp.h"
#include "world/static/GroundGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
/// The height the physics world's ground hook answers everywhere (what a spawn's ray meets).
float s_spawnRayGround = -500.0f;

// The hook gets no case data, so a test passes its height through the static, which must be set
// before the spawn.
void SpawnRayGround(const Vector4&, GroundSample& out)
{
    out.m_normal = Vector4{0.0f, 1.0f, 0.0f, 0.0f};
    out.m_height = s_spawnRayGround;
    out.m_surface = 1;
}

/// One level ground grid at a height around the origin, as service 92 reads it.
using SpawnGround = LevelGround;

struct SpawnPlaceCase
{
    const char* m_name;
    float m_ground;     ///< service 92's level ground
    float m_rayGround;  ///< what the physics ray meets (-500: nothing)
    bool m_snap;
    bool m_cast;
    bool m_placed;
    bool m_onRayGround; ///< placed on the ray's ground rather than service 92's
};

class VehicleSpawnPlacementTest : public VehicleSystemFixture, public ::testing::WithParamInterface<SpawnPlaceCase>
{
protected:
    VehicleSpawnPlacementTest() { m_physics->SetGroundCallback(&SpawnRayGround); }
    // The static outlives the test object; without this the next test would start with the height
    // of the last case.
    ~VehicleSpawnPlacementTest() override { s_spawnRayGround = -500.0f; }
};
} // namespace

TEST_P(VehicleSpawnPlacementTest, SnapsWithinTenMetresElseCastsSixMetresFromOneAbove)
{
    const SpawnPlaceCase& c = GetParam();
    SpawnGround ground(c.m_ground);
    s_spawnRayGround = c.m_rayGround;
    const float heading = 0.5f;
    uint32_t model = ESystemTestModel_Car;
    auto* const body = static_cast<SystemTestBody*>(
        m_system->SpawnVehicle(model, Vector4{2.0f, 0.0f, 3.0f, 1.0f}, heading, c.m_snap, c.m_cast, false));
    ASSERT_NE(body, nullptr);
    const auto* const dynamics = static_cast<const SystemTestDynamics*>(body->m_dynamics);
    const float rest = body->m_definition->GetRestHeight(true);
    // An unplaced vehicle keeps the requested height of 0 with no rest height added. A placed one
    // stands its rest height above the ground used, for example -3 + rest where the ray meets -3.
    const float expectedY = !c.m_placed ? 0.0f : (c.m_onRayGround ? c.m_rayGround : ground.GetHeight()) + rest;
    EXPECT_NEAR(dynamics->m_position.y, expectedY, 0.01f);
    EXPECT_FLOAT_EQ(dynamics->m_position.x, 2.0f);
    EXPECT_FLOAT_EQ(dynamics->m_position.z, 3.0f);
    // Placed or not, the vehicle faces along its heading, upright on level ground.
    const Vector4 forward = Vector4{0.0f, 0.0f, 1.0f, 0.0f}.RotateByQuaternion(dynamics->m_orientation);
    EXPECT_NEAR(forward.x, std::sin(heading), 1e-5f);
    EXPECT_NEAR(forward.z, std::cos(heading), 1e-5f);
}

// Requests stand at height 0, so a snap reaches -10 but not -12. The cast starts at 1 and runs 6 m
// down to -5: it meets -3 and -4.5 but not -5.5. The last row has both grounds in reach and still
// stays at 0, since neither way was asked for.
const SpawnPlaceCase kSpawnPlaceCases[] = {
    {"SnapsToGroundTwoBelow", -2.0f, -500.0f, true, false, true, false},
    {"SnapsToGroundTenBelow", -10.0f, -500.0f, true, false, true, false},
    {"GroundTwelveBelowStaysUnplaced", -12.0f, -500.0f, true, false, false, false},
    {"GroundTwelveBelowCastMeetsSomething", -12.0f, -3.0f, true, true, true, true},
    {"GroundTwelveBelowCastMeetsNothing", -12.0f, -5.5f, true, true, false, false},
    {"CastAloneMeetsSomething", -12.0f, -4.5f, false, true, true, true},
    {"NeitherKeepsTheRequest", -2.0f, -1.0f, false, false, false, false},
};

INSTANTIATE_TEST_SUITE_P(Ground, VehicleSpawnPlacementTest, ::testing::ValuesIn(kSpawnPlaceCases),
                         [](const ::testing::TestParamInfo<SpawnPlaceCase>& entry) { return entry.param.m_name; });

TEST(VehicleSpawnPlacement, UprightAlongATiltedNormalWithTheRestHeightAlongIt)
{
    const Vector4 normal = Vector4{0.0f, 0.8f, 0.6f, 0.0f};
    VehicleSpawnPlacement placement(Vector4{1.0f, 5.0f, 1.0f, 1.0f}, 0.0f);
    // The normal has length 1, so a rest height of 2 along it adds (0, 1.6, 1.2): y becomes 5.6
    // and z 2.2.
    placement.SnapToGround(4.0f, normal, 2.0f);
    ASSERT_TRUE(placement.IsPlaced());
    EXPECT_FLOAT_EQ(placement.GetPosition().x, 1.0f);
    EXPECT_FLOAT_EQ(placement.GetPosition().y, 4.0f + 1.6f);
    EXPECT_FLOAT_EQ(placement.GetPosition().z, 1.0f + 1.2f);
    const Vector4 up = Vector4{0.0f, 1.0f, 0.0f, 0.0f}.RotateByQuaternion(placement.GetOrientation());
    EXPECT_NEAR(up.x, 0.0f, 1e-5f);
    EXPECT_NEAR(up.y, 0.8f, 1e-5f);
    EXPECT_NEAR(up.z, 0.6f, 1e-5f);
    const Vector4 right = Vector4{1.0f, 0.0f, 0.0f, 0.0f}.RotateByQuaternion(placement.GetOrientation());
    EXPECT_NEAR(right.x, 1.0f, 1e-5f) << "the heading's side stays level";
}

TEST(VehicleSpawnPlacement, NoGroundAnswerNeverPlaces)
{
    // The spot is 5 m above the -500 these tests use for no ground, a gap the ten metre snap would
    // accept if the missing answer were taken as a real height.
    VehicleSpawnPlacement placement(Vector4{0.0f, -495.0f, 0.0f, 1.0f}, 0.0f);
    placement.SnapToGround(VehicleSpawnPlacement::kNoGround, Vector4{0.0f, 1.0f, 0.0f, 0.0f}, 1.0f);
    EXPECT_FALSE(placement.IsPlaced());
}

struct SnapshotSectionCase
{
    const char* m_name;
    std::vector<uint8_t> m_record;
    bool m_read;
    size_t m_dynamicsBytes;
    size_t m_bodyBytes;
};

class VehicleSnapshotSectionsTest : public ::testing::TestWithParam<SnapshotSectionCase>
{
};

// A refused record must leave both sections empty, so the sizes are checked after a failed read
// too.
TEST_P(VehicleSnapshotSectionsTest, ReadsOnlySectionsInsideTheRecord)
{
    VehicleSnapshotSections sections;
    EXPECT_EQ(sections.Read(GetParam().m_record), GetParam().m_read);
    EXPECT_EQ(sections.m_dynamics.size(), GetParam().m_dynamicsBytes);
    EXPECT_EQ(sections.m_body.size(), GetParam().m_bodyBytes);
}

/// A record of the size with the header's three words (little-endian).
std::vector<uint8_t> SnapshotRecord(size_t size, uint16_t motion, uint16_t dynamics, uint16_t body)
{
    std::vector<uint8_t> record(size, 0);
    const uint16_t words[] = {motion, dynamics, body};
    // A word is written only if both of its bytes fit, so a very short size cannot write past the
    // end.
    for (size_t i = 0; i < 3 && 2 + 2 * i + 1 < size; ++i)
    {
        record[2 + 2 * i] = uint8_t(words[i] & 0xFF);
        record[3 + 2 * i] = uint8_t(words[i] >> 8);
    }
    return record;
}

// In the whole record the dynamics run from 12 to 52 (40 bytes) and the body from 52 to 80 (28
// bytes). A word of 0xFFFF is refused in each of the three places. A body at 52 in a record of 52
// bytes would be empty, and that is refused as well.
const SnapshotSectionCase kSnapshotSectionCases[] = {
    {"Whole", SnapshotRecord(80, 48, 12, 52), true, 40, 28},
    {"NoMotionWord", SnapshotRecord(80, 0xFFFF, 12, 52), false, 0, 0},
    {"NoDynamics", SnapshotRecord(80, 48, 0xFFFF, 52), false, 0, 0},
    {"NoBody", SnapshotRecord(80, 48, 12, 0xFFFF), false, 0, 0},
    {"BodyPastTheEnd", SnapshotRecord(52, 48, 12, 52), false, 0, 0},
    {"DynamicsInsideTheHeader", SnapshotRecord(80, 48, 4, 52), false, 0, 0},
    {"BodyBeforeDynamics", SnapshotRecord(80, 48, 40, 20), false, 0, 0},
    {"ShorterThanTheHeader", SnapshotRecord(11, 48, 12, 52), false, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Records, VehicleSnapshotSectionsTest, ::testing::ValuesIn(kSnapshotSectionCases),
                         [](const ::testing::TestParamInfo<SnapshotSectionCase>& entry) { return entry.param.m_name; });

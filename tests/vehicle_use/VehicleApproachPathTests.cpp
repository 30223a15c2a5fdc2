// Where a character stands beside the demo car to use a seat, over a made-up world: the attitude
// classes by tilt, the target taken as given or from the approach point, the stand point of a car on
// its side, the ground probe skipped, a kerb or a level surface in the door's way, and the seat a
// character at the wheel plans to get out by.
#include "tests/vehicle_use/SeatVehicleFixture.h"
#include "vehicle_use/SeatDoors.h"
#include "vehicle_use/VehicleApproachPath.h"
#include "vehicle_use/VehicleSeats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
// Multiply degrees by this to get radians.
constexpr float kDegrees = std::numbers::pi_v<float> / 180.0f;

/// Flat ground at height 0 everywhere, nothing else; every ray is counted.
class FlatGroundProbes final : public ApproachProbes
{
public:
    ApproachRayHit CastRay(const Vector4& origin, const Vector4& direction, float length, const PhysicsBody*,
                           uint32_t) override
    {
        // Counted before the early returns, so rays that miss count too.
        ++m_rays;
        ApproachRayHit hit;
        // Level and rising rays miss, which also keeps the division below from dividing by zero. A
        // ray that starts under the ground misses as well.
        if (!(direction.y < 0.0f) || origin.y < 0.0f)
            return hit;
        // Distance along the ray to y = 0: from height 1 with direction (0.6, -0.8, 0) it is 1.25,
        // and the hit lies 0.75 further along x. It compares with length only if the direction has
        // unit length.
        const float distance = origin.y / -direction.y;
        if (distance > length)
            return hit;
        hit.m_hit = true;
        hit.m_point = Vector4{origin.x + direction.x * distance, 0.0f, origin.z + direction.z * distance, 1.0f};
        hit.m_normal = Vector4{0.0f, 1.0f, 0.0f, 0.0f};
        return hit;
    }
    bool DeepestStandingContact(const Vector4&, ApproachContact& out) override
    {
        // Written even when the answer is false, so a caller must go by the return value.
        out = m_deepest;
        return m_hasDeepest;
    }
    int32_t StandingContacts(const Vector4&, ApproachContact* out, int32_t maximum) override
    {
        int32_t count = 0;
        for (; count < m_contactCount && count < maximum; ++count)
            out[count] = m_contacts[count];
        return count;
    }
    /// No room: a wall touches the capsule.
    void Wall()
    {
        m_hasDeepest = true;
        m_deepest.m_normal = Vector4{1.0f, 0.0f, 0.0f, 0.0f};
        m_contacts[0] = m_deepest;
        m_contactCount = 1;
    }
    int32_t m_rays = 0;
    bool m_hasDeepest = false;
    ApproachContact m_deepest;
    ApproachContact m_contacts[2];
    int32_t m_contactCount = 0;
};

/// Flat ground for the ground rays; the door rays meet a surface half-way to their end, and the
/// vertical ray that settles a stand point gives what the test says.
class KerbProbes final : public ApproachProbes
{
public:
    ApproachRayHit CastRay(const Vector4& origin, const Vector4& direction, float length, const PhysicsBody* ignore,
                           uint32_t mask) override
    {
        // The mask is what tells ground rays from the others. They are passed on to m_ground, so
        // the attitude and the ground height come out as on flat ground.
        if (mask == 32)
            return m_ground.CastRay(origin, direction, length, ignore, mask);
        ApproachRayHit hit;
        // Within about 8 degrees of straight up or down a ray counts as the vertical one; any
        // other ray is answered as a door ray.
        if (std::fabs(direction.y) > 0.99f)
        {
            m_verticalDown = direction.y < 0.0f;
            return m_vertical;
        }
        hit.m_hit = true;
        // The hit lies at length / 2.75 along the ray: a cast of length 2.75 is stopped 1.0 from
        // its origin.
        hit.m_point = origin.Add3(direction.Scale3(length / 1.375f * 0.5f));
        hit.m_point.w = 1.0f;
        hit.m_normal = m_surface;
        return hit;
    }
    // Neither query reports a touch, so there is room to stand everywhere and the rays alone
    // decide the result.
    bool DeepestStandingContact(const Vector4&, ApproachContact&) override { return false; }
    int32_t StandingContacts(const Vector4&, ApproachContact*, int32_t) override { return 0; }

    FlatGroundProbes m_ground;
    Vector4 m_surface{0.0f, 1.0f, 0.0f, 0.0f};
    ApproachRayHit m_vertical;
    // Holds the direction of the last vertical ray. It starts false, so true proves that a
    // downward ray was cast, while false alone does not prove an upward one.
    bool m_verticalDown = false;
};

class VehicleApproachPathTest : public SeatVehicleFixture
{
protected:
    // Rolls the car about the world's z axis, which is its own forward axis as placed. A positive
    // angle lifts the +x side: at 90 degrees that side faces straight up. The matrix has to be
    // read after this call, not before.
    StandardVehicle& CarRolledBy(float degrees, const Vector4& position = {0.0f, 1.0f, 0.0f, 1.0f})
    {
        StandardVehicle& car = PlaceCar(position);
        m_dynamics.back()->m_body->SetOrientation(
            Quaternion::FromAxisAngle(Vector4{0.0f, 0.0f, 1.0f, 0.0f}, degrees * kDegrees));
        return car;
    }
    FlatGroundProbes m_probes;
    const Vector4 m_up{0.0f, 1.0f, 0.0f, 0.0f};
    // As a target, the zero vector asks for the seat's approach point instead of a given position.
    const Vector4 m_zero{0.0f, 0.0f, 0.0f, 0.0f};
};
} // namespace

TEST(VehicleAttitude, TiltsGiveTheClassesWithTheFallbackBetween125And160Degrees)
{
    // The function takes the cosine of the tilt, and each limit (15, 55, 125 and 160 degrees) is
    // tried 0.1 degrees to either side. Class 4 covers two separate bands, 15 to 55 and 125 to
    // 160, so the classes do not follow the tilt in order: 140 degrees gives 4, between 3 and 2.
    const struct
    {
        float m_degrees;
        int32_t m_attitude;
    } cases[] = {{0.0f, 1},    {14.9f, 1},  {15.1f, 4},  {54.9f, 4},  {55.1f, 3},  {124.9f, 3},
                 {125.1f, 4},  {140.0f, 4}, {159.9f, 4}, {160.1f, 2}, {180.0f, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(AttitudeOfTilt(std::cos(c.m_degrees * kDegrees)), c.m_attitude) << c.m_degrees << " degrees";
}

TEST_F(VehicleApproachPathTest, TheGroundProbeClassesTheCarsTilt)
{
    const struct
    {
        float m_degrees;
        int32_t m_attitude;
    } cases[] = {{10.0f, 1}, {35.0f, 4}, {90.0f, 3}, {140.0f, 4}, {175.0f, 2}};
    for (const auto& c : cases)
    {
        StandardVehicle& car = CarRolledBy(c.m_degrees);
        // A new path for each car, because m_attitude is read as an input too and a value left
        // from the last call could change what is done.
        ApproachPath path;
        // The result is not checked: whether the seat can be used at these tilts is not the point
        // here, and the attitude is filled in either way.
        ComputeVehicleApproachPath(&car, nullptr, 0, m_up, m_zero, path, m_probes);
        EXPECT_EQ(path.m_attitude, c.m_attitude) << c.m_degrees << " degrees";
    }
}

TEST_F(VehicleApproachPathTest, AZeroTargetTakesTheApproachPointAndAnyOtherIsUsedAsGiven)
{
    StandardVehicle& car = PlaceCar(Vector4{0.0f, 1.0f, 0.0f, 1.0f});
    Matrix44 matrix;
    car.GetMatrix(matrix);
    const Vector4 approach = SeatApproachPointInWorld(0, &car, &matrix, 1);
    ApproachPath path;
    ASSERT_TRUE(ComputeVehicleApproachPath(&car, nullptr, 0, m_up, m_zero, path, m_probes));
    EXPECT_EQ(path.m_attitude, EVehicleAttitude_Upright);
    EXPECT_NEAR(path.m_standPoint.x, approach.x, 1e-4f);
    EXPECT_NEAR(path.m_standPoint.z, approach.z, 1e-4f);
    // Exact, because the probes return a ground height of exactly 0.
    EXPECT_EQ(path.m_standPoint.y, 0.0f) << "taken down to the ground";
    EXPECT_GT(path.m_facing.x, 0.0f) << "from the seat out to the +x side";

    const Vector4 given{3.0f, 0.5f, 1.0f, 1.0f};
    ASSERT_TRUE(ComputeVehicleApproachPath(&car, nullptr, 0, m_up, given, path, m_probes));
    EXPECT_EQ(path.m_standPoint.x, 3.0f);
    EXPECT_EQ(path.m_standPoint.z, 1.0f);

    // A target on the seat point leaves no door ray to cast: the way counts as clear.
    const Vector4 seat = matrix.TransformPoint(GetSeatOffset(0, &car));
    // Seat and target coincide, so the direction between them has zero length. The finite checks
    // below catch a division by that length.
    ASSERT_TRUE(ComputeVehicleApproachPath(&car, nullptr, 0, m_up, seat, path, m_probes));
    EXPECT_TRUE(std::isfinite(path.m_facing.x) && std::isfinite(path.m_standPoint.x));

    // Left to the end because the wall stays in m_probes and would block the earlier calls.
    m_probes.Wall();
    EXPECT_FALSE(ComputeVehicleApproachPath(&car, nullptr, 0, m_up, m_zero, path, m_probes)) << "no room to stand";
}

TEST_F(VehicleApproachPathTest, TheDeepestTouchOfTheCapsuleMaySettleTheRoomToStandBeforeEveryTouchIsLookedAt)
{
    StandardVehicle& car = PlaceCar(Vector4{0.0f, 1.0f, 0.0f, 1.0f});
    // Supplies a body that is not the car's own; it stands 20 m off, and the contacts that name it
    // are made up.
    StandardVehicle& other = PlaceCar(Vector4{0.0f, 1.0f, 20.0f, 1.0f});
    const PhysicsBody* const otherBody = other.GetDynamics()->GetPhysicsBody();
    ASSERT_NE(otherBody, nullptr);
    const ApproachContact flat{Vector4{0.0f, 1.0f, 0.0f, 0.0f}, nullptr};
    // An up component of 0.5 is a surface tilted 60 degrees, too steep to stand on.
    const ApproachContact steep{Vector4{0.0f, 0.5f, 0.866f, 0.0f}, nullptr};
    const ApproachContact steepBody{steep.m_normal, otherBody};
    // A deepest contact without a body decides alone: flat passes although the list holds a steep
    // one, and steep blocks although the list is empty. When the deepest touches another body, or
    // there is none, the list decides: one steep contact blocks, while flat ones or an empty list
    // leave room.
    const struct
    {
        const char* m_what;
        bool m_hasDeepest;
        ApproachContact m_deepest;
        int32_t m_count;
        ApproachContact m_contact;
        bool m_usable;
    } cases[] = {
        {"flat ground deepest settles it", true, flat, 1, steep, true},
        {"a steep static deepest blocks", true, steep, 0, flat, false},
        {"another body deepest: every touch decides", true, steepBody, 1, steep, false},
        {"another body deepest, nothing steep", true, steepBody, 1, flat, true},
        {"no deepest, a steep body", false, flat, 1, steepBody, false},
        {"no touch at all", false, flat, 0, flat, true},
    };
    for (const auto& c : cases)
    {
        // New probes for each case, so no contact carries over from the one before.
        FlatGroundProbes probes;
        probes.m_hasDeepest = c.m_hasDeepest;
        probes.m_deepest = c.m_deepest;
        probes.m_contacts[0] = c.m_contact;
        probes.m_contactCount = c.m_count;
        ApproachPath path;
        EXPECT_EQ(ComputeVehicleApproachPath(&car, nullptr, 0, m_up, m_zero, path, probes), c.m_usable) << c.m_what;
    }
}

TEST_F(VehicleApproachPathTest, OnItsSideTheStandPointIsOnTheUpperSide)
{
    // Rolled 90° about forward: the +x side (seat type 0) faces up.
    StandardVehicle& car = CarRolledBy(90.0f);
    Matrix44 matrix;
    car.GetMatrix(matrix);
    ApproachPath path;
    // The same roll gives opposite answers for the two front seats: seat 0 is on the raised +x
    // side, seat 1 on the side underneath.
    EXPECT_TRUE(ComputeVehicleApproachPath(&car, nullptr, 0, m_up, m_zero, path, m_probes))
        << "the climb goes up out of the car";
    EXPECT_EQ(path.m_attitude, EVehicleAttitude_OnSide);
    EXPECT_GT(path.m_standPoint.y, matrix.m_rows[3].y) << "above the car's centre";
    ApproachPath other;
    EXPECT_FALSE(ComputeVehicleApproachPath(&car, nullptr, 1, m_up, m_zero, other, m_probes))
        << "the -x side lies on the ground";
    // The stand point is filled in even though the call returned false, so a caller must check the
    // result before using it.
    EXPECT_LT(other.m_standPoint.y, matrix.m_rows[3].y);
}

TEST_F(VehicleApproachPathTest, AttitudeInputMinusTwoSkipsTheGroundProbeAndOtherSeatTypesAreRefused)
{
    StandardVehicle& car = CarRolledBy(90.0f);
    ApproachPath path;
    // m_attitude works both ways: this value going in turns the probe off, and the call replaces
    // it with the class it settled on. At a 90 degree roll the probe would have given
    // EVehicleAttitude_OnSide.
    path.m_attitude = kSkipGroundProbe;
    ComputeVehicleApproachPath(&car, nullptr, 0, m_up, m_zero, path, m_probes);
    EXPECT_EQ(path.m_attitude, EVehicleAttitude_Upright) << "without the probe the car counts as upright";
    ApproachPath probed;
    // The counter runs on over all calls on m_probes, so only the difference belongs to the next
    // call.
    const int32_t raysBefore = m_probes.m_rays;
    ComputeVehicleApproachPath(&car, nullptr, 0, m_up, m_zero, probed, m_probes);
    EXPECT_EQ(probed.m_attitude, EVehicleAttitude_OnSide);
    EXPECT_GE(m_probes.m_rays - raysBefore, 3) << "the ground under the car and its two checks";

    for (const int32_t seat : {-1, 4, 7, 8})
    {
        ApproachPath untouched;
        // A value that is no attitude class, so any write before the seat type is refused would
        // show.
        untouched.m_attitude = 99;
        EXPECT_FALSE(ComputeVehicleApproachPath(&car, nullptr, seat, m_up, m_zero, untouched, m_probes));
        EXPECT_EQ(untouched.m_attitude, 99) << "seat type " << seat << ": nothing written";
    }
    EXPECT_FALSE(ComputeVehicleApproachPath(nullptr, nullptr, 0, m_up, m_zero, path, m_probes));
}

TEST_F(VehicleApproachPathTest, ASurfaceInTheDoorsWayIsStoodOnWhereAVerticalRayFindsTheSameSurface)
{
    StandardVehicle& car = PlaceCar(Vector4{0.0f, 1.0f, 0.0f, 1.0f});
    Matrix44 matrix;
    car.GetMatrix(matrix);
    const float s20 = std::sin(20.0f * kDegrees);
    const float c20 = std::cos(20.0f * kDegrees);
    // Normals of slopes tilted 20 degrees, about (-0.342, 0.940) and (0.342, 0.940) in x and y.
    // The door is on the +x side, so kerbBack leans towards the car and kerbOut away from it.
    const Vector4 kerbBack{-s20, c20, 0.0f, 0.0f};
    const Vector4 kerbOut{s20, c20, 0.0f, 0.0f};
    const Vector4 level{0.0f, 1.0f, 0.0f, 0.0f};
    // The point the vertical ray reports. A stand point with exactly this x can only have come
    // from that ray.
    const Vector4 there{2.5f, 0.2f, 0.0f, 1.0f};
    // An upper limit for the door ray's hit, 0.6 m out from the car's side.
    const float besideX = car.GetDimensions().x * 0.5f + 0.6f;
    enum EStand
    {
        EStand_DoorRayHit,
        EStand_VerticalHit,
        EStand_Blocked,
    };
    // The vertical ray settles each case: if it finds nothing, the door ray's hit is used; if it
    // finds the same normal as the door ray, its own point is used; a different normal blocks the
    // way. Only the kerb that leans away from the car sends the ray up instead of down.
    const struct
    {
        const char* m_what;
        Vector4 m_surface;
        bool m_verticalHits;
        Vector4 m_verticalNormal;
        bool m_down;
        EStand m_stand;
    } cases[] = {
        {"kerb, nothing above or below", kerbBack, false, level, true, EStand_DoorRayHit},
        {"kerb, the same slope below", kerbBack, true, kerbBack, true, EStand_VerticalHit},
        {"kerb facing out: the ray goes up", kerbOut, true, kerbOut, false, EStand_VerticalHit},
        {"kerb, something else below", kerbBack, true, level, true, EStand_Blocked},
        {"level, nothing below the target", level, false, level, true, EStand_DoorRayHit},
        {"level, the same level below the target", level, true, level, true, EStand_VerticalHit},
        {"level, a slope below the target", level, true, kerbBack, true, EStand_Blocked},
    };
    for (const auto& c : cases)
    {
        // New probes for each case, which also sets m_verticalDown back to false.
        KerbProbes probes;
        probes.m_surface = c.m_surface;
        probes.m_vertical.m_hit = c.m_verticalHits;
        probes.m_vertical.m_point = there;
        probes.m_vertical.m_normal = c.m_verticalNormal;
        ApproachPath path;
        const bool usable = ComputeVehicleApproachPath(&car, nullptr, 0, m_up, m_zero, path, probes);
        EXPECT_EQ(usable, c.m_stand != EStand_Blocked) << c.m_what;
        // For the kerb facing out the expected false is also the starting value; there the stand
        // point check below is what proves that the ray was cast.
        EXPECT_EQ(probes.m_verticalDown, c.m_down) << c.m_what;
        if (c.m_stand == EStand_VerticalHit)
        {
            EXPECT_EQ(path.m_standPoint.x, there.x) << c.m_what;
        }
        if (c.m_stand == EStand_DoorRayHit)
        {
            // Together with the next check this places the hit between the seat and the outer
            // limit, without fixing the exact spot.
            EXPECT_LT(path.m_standPoint.x, besideX) << c.m_what << ": the door ray's hit, short of the kerb";
            EXPECT_GT(path.m_standPoint.x, matrix.TransformPoint(GetSeatOffset(0, &car)).x) << c.m_what;
        }
    }
}

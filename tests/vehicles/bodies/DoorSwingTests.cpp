/*
 * Checks how door swings are queued, timed, read back and turned into velocities, and whether an
 * opening door would meet something. Some tests send message 6 to a whole test car and read the
 * result through GetDoorAngle; others drive a DoorSwingList alone. An angle of 1 is a quarter
 * turn, and time moves in steps of 1/120 s. A delayed swing first uses up its delay, then runs;
 * its record leaves the list before the emptied list goes back to the lender. The clearance tests
 * put a wall beside the car and ask IsDoorBlocked without running a step.
 */
#include "physics/queries/CylinderQuery.h"
#include "physics/collision/BroadphaseWorldApi.h"
#include "tests/vehicles/bodies/PartsTestVehicle.h"
#include "vehicles/bodies/DoorSwingList.h"
#include "vehicles/bodies/VehicleMessage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
// The step the expected times are built on. A stored m_timeLeft is one step short of the time
// reported to callers: a fresh 0.5 s swing holds 59/120 s.
constexpr float kDoorSwingStep = 1.0f / 120.0f;

/// Door 31 of the test car swung by message 6.
void SendDoorSwing(StandardVehicle& vehicle, int32_t key, float delay, float duration, float start, float end,
                   int32_t flags = 0)
{
    // Words and floats share one index space, so 1 to 6 are key, delay, duration, start, end and
    // flags; moving one index shifts what the vehicle reads.
    VehicleMessage message;
    message.m_kind = 6;
    message.SetWord(1, uint32_t(key));
    message.SetFloat(2, delay);
    message.SetFloat(3, duration);
    message.SetFloat(4, start);
    message.SetFloat(5, end);
    message.SetWord(6, uint32_t(flags));
    vehicle.HandleMessage(message);
}

float DoorAngleOf(StandardVehicle& vehicle, int32_t key)
{
    // The flag is dropped here, so a result of 0 can mean a closed door, a door without a swing or
    // a door that is gone. Tests that care about the difference call GetDoorAngle themselves.
    bool gone = true;
    return vehicle.GetDoorAngle(PartsTest::kLeftDoorPart, key, gone, nullptr);
}

bool IsFiniteVector(const Vector4& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

class DoorSwingFixture : public PartsTest::VehicleFixture
{
};
} // namespace

TEST_F(DoorSwingFixture, HalfSecondSwingReadsOneSixtiethPerStepThenGoes)
{
    Initialise();
    SendDoorSwing(m_vehicle, 31, 0.0f, 0.5f, 0.0f, 1.0f);
    ASSERT_NE(m_vehicle.GetDoorSwings(), nullptr);
    EXPECT_NEAR(DoorAngleOf(m_vehicle, 31), 0.0f, 1e-5f);
    // Half a second is 60 steps, so an opening from 0 to 1 gains 1/60 per step: step 30 reads 0.5
    // and step 59 reads 59/60. The full 1.0 is not read, because step 60 removes the record.
    for (int32_t step = 1; step <= 59; ++step)
    {
        RunStep();
        ASSERT_NEAR(DoorAngleOf(m_vehicle, 31), float(step) / 60.0f, 1e-4f) << "after step " << step;
    }
    EXPECT_EQ(m_vehicle.GetDoorSwings()->Get(0).m_timeLeft, 0.0f) << "59/60 is read at time 0";
    // Removal takes two steps: this one drops the record but leaves the list in place, which is
    // why Find can still be called, and the following one returns the empty list.
    RunStep();
    EXPECT_EQ(m_vehicle.GetDoorSwings()->Find(31, nullptr), -1) << "the record goes a step later";
    EXPECT_EQ(DoorAngleOf(m_vehicle, 31), 0.0f);
    RunStep();
    EXPECT_EQ(m_vehicle.GetDoorSwings(), nullptr) << "the empty list goes back";
    EXPECT_FALSE(m_lender.m_swingsOut);
}

TEST_F(DoorSwingFixture, SwingValuesReportStartEndTimeAndDuration)
{
    Initialise();
    // Start and end are both non-zero and different, so swapped or defaulted values would show. No
    // step has run yet, so the time left still equals the duration.
    SendDoorSwing(m_vehicle, 31, 0.0f, 0.5f, 0.25f, 0.75f);
    float values[4] = {};
    bool gone = true;
    m_vehicle.GetDoorAngle(PartsTest::kLeftDoorPart, 31, gone, values);
    EXPECT_FALSE(gone);
    EXPECT_FLOAT_EQ(values[0], 0.25f);
    EXPECT_FLOAT_EQ(values[1], 0.75f);
    EXPECT_NEAR(values[2], 0.5f, 1e-6f);
    EXPECT_NEAR(values[3], 0.5f, 1e-6f);
}

TEST_F(DoorSwingFixture, GoneDoorReadsZeroWithTheGoneFlag)
{
    Initialise();
    Part(PartsTest::kLeftDoorPart).m_state = EPartState_Detached;
    // The swing rests at 1, so a door still on the car would read 1; the zero below can only come
    // from the detached state.
    SendDoorSwing(m_vehicle, 31, 0.0f, 0.5f, 1.0f, 1.0f);
    bool gone = false;
    EXPECT_EQ(m_vehicle.GetDoorAngle(PartsTest::kLeftDoorPart, 31, gone, nullptr), 0.0f);
    EXPECT_TRUE(gone);
    EXPECT_EQ(m_vehicle.GetDoorAngle(25, 31, gone, nullptr), 0.0f) << "a part outside the vehicle";
    // The flag was left true by the call before, so this also shows that GetDoorAngle writes false
    // rather than leaving the argument alone.
    EXPECT_FALSE(gone);
}

TEST(DoorSwingList, SecondSwingReplacesOneThatEndsLater)
{
    DoorSwingList list;
    ASSERT_NE(list.Add(DoorSwingRequest{31, 0.0f, 1.0f, 0.0f, 1.0f, 0}, nullptr), nullptr);
    ASSERT_NE(list.Add(DoorSwingRequest{32, 0.0f, 1.0f, 0.0f, 1.0f, 0}, nullptr), nullptr);
    // This swing would end at 0.2 s, before the running one ends at 1.0 s. The old record for door
    // 31 is therefore replaced and the count stays at 2.
    ASSERT_NE(list.Add(DoorSwingRequest{31, 0.0f, 0.2f, 1.0f, 0.0f, 0}, nullptr), nullptr);
    EXPECT_EQ(list.GetCount(), 2);
    DoorSwingValues values;
    ASSERT_GE(list.Find(31, &values), 0);
    EXPECT_EQ(values.m_start, 1.0f) << "the new swing is the door's only one";
    // A swing that starts after the running one ends keeps it.
    ASSERT_NE(list.Add(DoorSwingRequest{32, 2.0f, 0.5f, 1.0f, 0.0f, 0}, nullptr), nullptr);
    // Door 32 now has two records: one running until 1.0 s and one that waits until 2.0 s. With
    // door 31 that makes three.
    EXPECT_EQ(list.GetCount(), 3);
}

TEST_F(DoorSwingFixture, NegativeDelayRetargetsTheRunningSwingInPlace)
{
    Initialise();
    SendDoorSwing(m_vehicle, 31, 0.0f, 1.0f, 0.0f, 1.0f);
    // A delay of 3 s lies beyond the first swing's end at 1 s, so both records stay, one running
    // and one pending.
    SendDoorSwing(m_vehicle, 31, 3.0f, 1.0f, 1.0f, 0.0f);
    ASSERT_EQ(m_vehicle.GetDoorSwings()->GetCount(), 2);
    RunStep();
    // A negative delay acts at once on the running record: start and duration are taken from the
    // new message and the stored delay becomes 0, not -1.
    SendDoorSwing(m_vehicle, 31, -1.0f, 0.5f, 0.5f, 0.0f);
    const DoorSwingList& list = *m_vehicle.GetDoorSwings();
    ASSERT_EQ(list.GetCount(), 1) << "the pending swing is dropped";
    EXPECT_EQ(list.Get(0).m_start, 0.5f);
    EXPECT_EQ(list.Get(0).m_delay, 0.0f);
    // The time starts afresh from the new 0.5 s; the step already run is not taken off. The single
    // step missing is the one a stored time is short by.
    EXPECT_NEAR(list.Get(0).m_timeLeft, 0.5f - kDoorSwingStep, 1e-6f);
}

TEST(DoorSwingList, NinthSwingIsRefused)
{
    DoorSwingList list;
    // The keys differ, so no request replaces an earlier one and the list really fills up.
    for (int32_t key = 0; key < DoorSwingList::kMaxSwings; ++key)
        ASSERT_NE(list.Add(DoorSwingRequest{key, 0.0f, 1.0f, 0.0f, 1.0f, 0}, nullptr), nullptr);
    EXPECT_EQ(list.Add(DoorSwingRequest{99, 0.0f, 1.0f, 0.0f, 1.0f, 0}, nullptr), nullptr);
    EXPECT_EQ(list.GetCount(), DoorSwingList::kMaxSwings);
}

TEST(DoorSwingList, SwingsThatDoNotTurnHaveFiniteZeroVelocities)
{
    DoorSwingList list;
    const DoorSwing* still = list.Add(DoorSwingRequest{31, 0.0f, 0.5f, 0.0f, 0.0f, 0}, nullptr);
    ASSERT_NE(still, nullptr);
    EXPECT_TRUE(IsFiniteVector(still->m_angularVelocity));
    EXPECT_EQ(still->m_angularVelocity.Length3(), 0.0f);
    EXPECT_EQ(still->m_linearVelocity.Length3(), 0.0f);
    // Equal angles away from zero make both poses the same turned pose. The turn between them has
    // no axis, so a careless normalisation would divide by zero here.
    const DoorSwing* open = list.Add(DoorSwingRequest{32, 0.0f, 0.5f, 0.7f, 0.7f, 0}, nullptr);
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(IsFiniteVector(open->m_angularVelocity));
    EXPECT_EQ(open->m_angularVelocity.Length3(), 0.0f);
    const DoorSwing* instant = list.Add(DoorSwingRequest{33, 0.0f, 0.0f, 0.0f, 1.0f, 0}, nullptr);
    ASSERT_NE(instant, nullptr);
    // The duration is raised to one step, so the rate is 1 / (1/120) = 120 instead of a division
    // by zero.
    EXPECT_FLOAT_EQ(instant->m_rate, 120.0f) << "a zero duration lasts one step";
    EXPECT_TRUE(IsFiniteVector(instant->m_angularVelocity));
}

TEST(DoorSwingList, QuarterTurnSpinsAboutTheHingeAtTheRate)
{
    DoorSwingList list;
    const DoorSwing* swing = list.Add(DoorSwingRequest{31, 0.0f, 0.5f, 0.0f, 1.0f, 0}, nullptr);
    // The size alone is compared, so the test does not fix which way the door turns: pi/2 over 0.5
    // s is pi.
    ASSERT_NE(swing, nullptr);
    // Without a definition the hinge is upright: a quarter turn in half a second is pi rad/s.
    EXPECT_NEAR(std::fabs(swing->m_angularVelocity.y), std::numbers::pi_v<float>, 1e-3f);
    EXPECT_NEAR(swing->m_angularVelocity.x, 0.0f, 1e-5f);
}

TEST(DoorSwingList, HalfTurnBetweenGivenPosesTurnsAboutTheStillRow)
{
    DoorSwing swing;
    swing.m_startPose = Matrix44::Identity();
    // A half turn gives a symmetric rotation matrix. The difference of its off-diagonal terms, the
    // usual source of the axis, is zero, so the axis must be found another way.
    swing.m_endPose = HingeRotation(Vector4{0.0f, 0.0f, 1.0f, 0.0f}, std::numbers::pi_v<float>);
    swing.m_rate = 2.0f;
    swing.ComputeVelocities();
    // The speed is the angle between the poses times the rate: pi times 2.
    EXPECT_NEAR(swing.m_angularVelocity.z, 2.0f * std::numbers::pi_v<float>, 1e-3f);
    EXPECT_TRUE(IsFiniteVector(swing.m_angularVelocity));
}

TEST(DoorSwingList, PendingSwingsOnlyCountDownTheirDelay)
{
    DoorSwingList list;
    ASSERT_NE(list.Add(DoorSwingRequest{31, 2.0f * kDoorSwingStep, 0.5f, 0.0f, 1.0f, 0}, nullptr), nullptr);
    EXPECT_EQ(list.Find(31, nullptr), -1) << "a pending swing is not running";
    list.Advance();
    list.Advance();
    EXPECT_EQ(list.Find(31, nullptr), 0);
    // The two steps used up the delay of 2/120 s and nothing of the swing, so the stored time
    // still has its starting value.
    EXPECT_NEAR(list.Get(0).m_timeLeft, 0.5f - kDoorSwingStep, 1e-6f);
    EXPECT_EQ(list.CancelPending(31), 0) << "the running swing is answered";
}

// --- Door clearance ---------------------------------------------------------------------------------

namespace
{
/// A box body beside the car's left door.
class DoorBlockFixture : public PartsTest::VehicleFixture
{
protected:
    // Call this after Initialise. A failed ASSERT leaves only this helper, so the test itself
    // would run on without a wall.
    void AddWall()
    {
        m_wallShape = CollisionShape{};
        m_wallShape.m_dimensions = Vector4{0.3f, 1.0f, 1.0f, 0.0f};
        m_wallShape.m_localMatrix = Matrix44::Identity();
        m_wallShape.m_kind = ECollisionShapeKind_Box;
        ASSERT_TRUE(m_wallSet.Initialise(1, &m_wallShape, 1.5f, 0));
        PhysicsBody* wall = nullptr;
        ASSERT_EQ(m_world->AddBody(&m_wallSet, Vector4{-1.9f, 1.6f, 1.0f, 1.0f}, Quaternion::Identity(), wall), 2);
        // The world's next step would take the new bodies into the broadphase.
        RefreshBroadphaseEndpoints(*m_world.Get());
    }

    CollisionShape m_wallShape{};
    ShapeSet m_wallSet{};
};
} // namespace

TEST_F(DoorBlockFixture, DoorAtEightTenthsTouchesTheWall)
{
    Initialise();
    AddWall();
    EXPECT_TRUE(m_vehicle.IsDoorBlocked(31, 0.8f));
    EXPECT_FALSE(m_vehicle.IsDoorBlocked(31, 0.3f)) << "not open far enough to reach it";
    // Door 32 is asked at the same angle that blocks door 31, so the answer depends on which side
    // the wall stands.
    EXPECT_FALSE(m_vehicle.IsDoorBlocked(32, 0.8f)) << "the other side is clear";
}

TEST_F(DoorBlockFixture, OwnBodiesNeverBlockTheDoor)
{
    Initialise();
    // The door's box overlaps the car's own box at every angle.
    EXPECT_FALSE(m_vehicle.IsDoorBlocked(31, 0.0f));
    // The angle at which the wall blocks this door in the test above; without a wall only the
    // car's own bodies are near, and they must be left out.
    EXPECT_FALSE(m_vehicle.IsDoorBlocked(31, 0.8f));
    EXPECT_FALSE(m_vehicle.IsDoorBlocked(77, 0.8f)) << "a key no door has";
}

TEST_F(DoorBlockFixture, DetachedDoorIsNeverBlocked)
{
    Initialise();
    AddWall();
    // Wall, key and angle are those of the blocked case; the part's state is the one difference.
    Part(PartsTest::kLeftDoorPart).m_state = EPartState_Detached;
    EXPECT_FALSE(m_vehicle.IsDoorBlocked(31, 0.8f));
}

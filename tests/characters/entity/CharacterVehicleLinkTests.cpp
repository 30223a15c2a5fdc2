// A character's links to a vehicle: the ride mode by state in a car and on a motorbike, the entry
// request against the occupant map, the vehicle action requests of a dead character and of one
// getting out, leaving a motorbike while getting on or off, one registration per link, the seat
// positions and the clip queries' answers without a clip; and the attached placement: the vehicle's
// axes kept for an up vector not of unit length, seat clips that stay still, and the ground lifting
// a character at an outside seat point but not one seated.
#include "characters/CharacterSeats.h"
#include "characters/CharacterWorldProbe.h"
#include "tests/characters/entity/CharacterWorldFixture.h"
#include "vehicle_use/VehicleSeats.h"
#include "vehicles/dynamics/MotorbikeDynamics.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// These tests put a character in a vehicle through the fixture, force single body fields such as
// the state or the seat type, and check what the character then answers. Two links matter
// throughout: the linked vehicle, which an entry request sets, and the current vehicle, which the
// character sits in. Each holds its own registration with the vehicle system and has to be cleared
// separately. The seated cases compare the matrix from GetAttachedMatrix with the car's own axes
// or with the position after MoveAttached, so they read the seat before they move the character.
constexpr int32_t kCarDynamics = 324;
constexpr int32_t kMotorbikeDynamics = 320;
} // namespace

TEST_F(CharacterWorldTest, TheRideModeIsTheVehiclesWhileSeatedAndOnFootWhileGettingOut)
{
    VehicleBody* const car = Spawn(Vector4{0.0f, 0.0f, 0.0f, 1.0f});
    VehicleBody* const bike = SpawnBike(Vector4{6.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_NE(car, nullptr);
    ASSERT_NE(bike, nullptr);
    // The two dynamics types are checked first, because the ride modes expected below mean
    // something only if the fixture made a real car and a real motorbike.
    ASSERT_EQ(GetVehicleDynamicsType(car), kCarDynamics);
    ASSERT_EQ(GetVehicleDynamicsType(bike), kMotorbikeDynamics);
    ASSERT_NE(dynamic_cast<const MotorbikeDynamics*>(bike->GetDynamics()), nullptr) << "the game's own motorbike";
    const struct
    {
        VehicleBody* m_vehicle;
        int32_t m_riding;
    } vehicles[] = {{car, ERideMode_Car}, {bike, ERideMode_Bike}};
    // Three states ride and three do not, although the character keeps its current vehicle in all
    // six: the vehicle alone does not decide the mode.
    const struct
    {
        int32_t m_state;
        bool m_rides;
    } states[] = {
        {ECharacterState_Seated, true},      {ECharacterState_InVehicle, true},
        {ECharacterState_Relinked, true},    {ECharacterState_GettingOut, false},
        {ECharacterState_GettingIn, false},  {ECharacterState_OnFoot, false},
    };
    for (const auto& v : vehicles)
    {
        Character* const rider = AtWheel(v.m_vehicle, 1);
        ASSERT_NE(rider, nullptr);
        ASSERT_EQ(rider->GetCurrentVehicle(), v.m_vehicle);
        CharacterBody& body = rider->GetBody();
        for (const auto& c : states)
        {
            // The state is written directly, without a transition, so nothing but the state
            // changes between the cases.
            body.m_state = c.m_state;
            EXPECT_EQ(rider->GetRideMode(), c.m_rides ? v.m_riding : ERideMode_OnFoot)
                << "dynamics " << GetVehicleDynamicsType(v.m_vehicle) << " state " << c.m_state;
        }
        // The rider goes back to a state that agrees with the vehicle it still holds.
        body.m_state = ECharacterState_Seated;
    }
}

TEST_F(CharacterWorldTest, EnteringTheSecondSeatWithFlagAWaitsForTheWheelToBeFree)
{
    VehicleBody* const car = Spawn(Vector4{0.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_NE(car, nullptr);
    Character* const driver = OnFoot(1, Vector4{2.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_NE(driver, nullptr);
    // The request alone, without a step, links the driver and takes the wheel in the occupant map.
    driver->EnterVehicle(car, 0, false, false);
    ASSERT_EQ(driver->GetLinkedVehicle(), car);
    ASSERT_EQ(m_manager->GetVehicleOccupant(car, 0), driver);
    Character* const walker = OnFoot(1, Vector4{-2.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_NE(walker, nullptr);

    // With flag A the second seat also needs a free wheel. The refusal must leave nothing behind,
    // neither a link nor an entry in the map, or the seat would stay blocked.
    walker->EnterVehicle(car, 1, true, false);
    EXPECT_EQ(walker->GetLinkedVehicle(), nullptr);
    EXPECT_EQ(m_manager->GetVehicleOccupant(car, 1), nullptr);

    // The same seat is granted once flag A is off, so the occupied wheel was the sole obstacle.
    walker->EnterVehicle(car, 1, false, true);
    EXPECT_EQ(walker->GetLinkedVehicle(), car);
    EXPECT_EQ(m_manager->GetVehicleOccupant(car, 1), walker);
    EXPECT_FALSE(walker->GetSeatFlagA());
    EXPECT_TRUE(walker->GetSeatFlagB());
    EXPECT_EQ(walker->GetRequestedVehicleAction(), 0);

    // The seat is now taken: a second walker is refused.
    Character* const other = OnFoot(1, Vector4{-2.0f, 0.0f, 2.0f, 1.0f});
    ASSERT_NE(other, nullptr);
    other->EnterVehicle(car, 1, false, false);
    EXPECT_EQ(other->GetLinkedVehicle(), nullptr);
}

TEST_F(CharacterWorldTest, ADeadCharacterAtTheWheelMayOnlyAskToGetOut)
{
    VehicleBody* const car = Spawn(Vector4{0.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_NE(car, nullptr);
    // The last argument is the health; 0 seats a driver who is already dead.
    Character* const driver = AtWheel(car, 1, 0.0f);
    ASSERT_NE(driver, nullptr);
    ASSERT_TRUE(driver->IsDead());
    // The earlier value is kept for comparison, because a refused request has to leave it as it
    // was.
    const int32_t before = driver->GetRequestedVehicleAction();
    driver->RequestVehicleAction(0, 0, 0);
    EXPECT_EQ(driver->GetRequestedVehicleAction(), before);
    driver->RequestVehicleAction(1, 0, 0);
    EXPECT_EQ(driver->GetRequestedVehicleAction(), 1);
}

TEST_F(CharacterWorldTest, ARequestWhileGettingOutIsIgnoredButASeatedOneIsTaken)
{
    VehicleBody* const car = Spawn(Vector4{0.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_NE(car, nullptr);
    Character* const driver = AtWheel(car, 1);
    ASSERT_NE(driver, nullptr);
    // The driver now has both links to the same car, the current one from the fixture and this
    // one.
    ASSERT_TRUE(driver->SetLinkedVehicle(car, 0));
    CharacterBody& body = driver->GetBody();

    body.m_state = ECharacterState_GettingOut;
    // -2 differs from the requested 0, so an ignored request can be told from one that was taken.
    body.m_requestedVehicleAction = -2;
    driver->RequestVehicleAction(0, 0, 0);
    EXPECT_EQ(driver->GetRequestedVehicleAction(), -2) << "getting out, the request only cuts the way out short";

    body.m_state = ECharacterState_Seated;
    // The call is the same as before and only the state differs, so it is the state that decides.
    driver->RequestVehicleAction(0, 0, 0);
    EXPECT_EQ(driver->GetRequestedVehicleAction(), 0) << "seated, the request to get out stands";
}

TEST_F(CharacterWorldTest, LinkingAgainToTheSameVehicleKeepsOneRegistration)
{
    VehicleBody* const car = Spawn(Vector4{0.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_NE(car, nullptr);
    Character* const driver = AtWheel(car, 1);
    ASSERT_NE(driver, nullptr);
    ASSERT_TRUE(driver->SetLinkedVehicle(car, 0));
    // Counted after both links exist, so any growth later is a duplicate.
    const int32_t registrations = m_system->GetListenerCount();
    EXPECT_EQ(m_system->CountRegistrations(driver, car), 2) << "one for each link";
    // Setting a link to the vehicle it already names must not register again: clearing a link
    // takes back one registration, and extra ones would stay behind.
    for (int32_t again = 0; again < 3; ++again)
    {
        EXPECT_TRUE(driver->SetLinkedVehicle(car, 0));
        driver->SetCurrentVehicle(car);
        EXPECT_EQ(m_system->GetListenerCount(), registrations) << "link " << again;
    }
    driver->ClearCurrentVehicle(true);
    driver->ClearLinkedVehicle(true);
    EXPECT_EQ(m_system->GetListenerCount(), registrations - 2) << "both registrations go with the links";
}

TEST_F(CharacterWorldTest, LeavingAMotorbikeWhileGettingOnOrOffIsTheBikeControllersWork)
{
    // The seated state is included to show that the result is the same from all three.
    for (const int32_t state : {ECharacterState_GettingIn, ECharacterState_GettingOut, ECharacterState_Seated})
    {
        // The state number spaces the bikes 6 apart, so that a new one does not stand in an
        // earlier one.
        VehicleBody* const bike = SpawnBike(Vector4{float(state) * 6.0f, 0.0f, 0.0f, 1.0f});
        ASSERT_NE(bike, nullptr);
        Character* const rider = AtWheel(bike, 1);
        ASSERT_NE(rider, nullptr);
        CharacterBody& body = rider->GetBody();
        body.m_state = state;
        // Both ride modes start away from None, so the reset after leaving can be seen.
        body.m_bikeRide.SetModes(EBikeFullBodyMode_Riding, EBikeOverlayMode_Armed, 0);

        // No step runs in between: the way out is complete when the call returns.
        rider->LeaveVehicle();
        EXPECT_EQ(rider->GetState(), ECharacterState_OnFoot) << "state " << state;
        EXPECT_EQ(rider->GetCurrentVehicle(), nullptr) << "state " << state;
        EXPECT_EQ(body.m_bikeRide.GetFullBodyMode(), EBikeFullBodyMode_None) << "state " << state;
        EXPECT_EQ(body.m_bikeRide.GetOverlayMode(), EBikeOverlayMode_None) << "state " << state;
        // The rider's place in the list and the pool is given back before the next state.
        m_manager->RemoveCharacter(rider);
    }
}

// Position 0 means a seat type without a position. The positions are not the type plus one
// throughout: types 4 and 5 have none, so type 6 gets position 5 and type 7 position 6.
TEST(CharacterSeats, SeatPositionsAndTheirInverse)
{
    const struct
    {
        int32_t m_seatType;
        int32_t m_position;
    } cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {6, 5}, {7, 6}, {4, 0}, {5, 0}, {8, 0}, {-1, 0}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(GetSeatPosition(c.m_seatType), c.m_position) << "seat " << c.m_seatType;
        // Several types share position 0, so it has no single inverse and is left out of the round
        // trip.
        if (c.m_position != 0)
        {
            EXPECT_EQ(GetSeatTypeOfPosition(c.m_position), c.m_seatType) << "position " << c.m_position;
        }
    }
    EXPECT_EQ(GetSeatTypeOfPosition(0), -1);
    // Position 7 lies one past the last valid one.
    EXPECT_EQ(GetSeatTypeOfPosition(7), -1);
}

TEST_F(CharacterWorldTest, TheClipQueriesAnswerTheirMarksWithoutAClip)
{
    Character* const walker = OnFoot(1, Vector4{0.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_NE(walker, nullptr);
    // The two marks are -FLT_EPSILON for a negative clip number and -FLT_MAX for a number whose
    // clip is not found. They are compared exactly because they are markers, not measured times.
    EXPECT_EQ(walker->GetClipDuration(-1, 0), -1.1920929e-7f);
    EXPECT_EQ(walker->GetClipDuration(-5, -1), -1.1920929e-7f);
    // No clip set is loaded in this world: a real number finds no clip.
    EXPECT_EQ(walker->GetClipDuration(2, -1), -3.4028235e38f);
    EXPECT_EQ(walker->GetClipEventTime(236, ~0u), -3.4028235e38f);
    // A displacement has no mark: without a clip it is the zero vector, which can be added without
    // a check.
    const Vector4 displacement = walker->GetClipDisplacement(236, 0);
    EXPECT_EQ(displacement.Length3(), 0.0f);
}

TEST_F(CharacterWorldTest, ACarTakenAwayLeavesItsDriverOnFootWhereItSat)
{
    // Not const like the other cars, because Release takes the pointer and sets it to null.
    VehicleBody* car = Spawn(Vector4{4.0f, 0.0f, -2.0f, 1.0f});
    ASSERT_NE(car, nullptr);
    Character* const driver = AtWheel(car, 1);
    ASSERT_NE(driver, nullptr);
    ASSERT_EQ(driver->GetCurrentVehicle(), car);
    Vector4 seated;
    // The seated position is read while the car still exists, since it is the reference for where
    // the driver must be left.
    driver->GetPosition(seated);
    m_system->Release(car);
    ASSERT_EQ(car, nullptr);
    EXPECT_EQ(driver->GetState(), ECharacterState_OnFoot);
    EXPECT_EQ(driver->GetCurrentVehicle(), nullptr);
    EXPECT_EQ(driver->GetLinkedVehicle(), nullptr);
    Vector4 after;
    driver->GetPosition(after);
    // Only the horizontal distance is compared; the height is left open.
    EXPECT_LT(std::hypot(after.x - seated.x, after.z - seated.z), 0.001f);
}

TEST_F(CharacterSeatedTest, AnUpVectorNotOfUnitLengthLeavesTheVehiclesAxesAlone)
{
    VehicleBody* car = nullptr;
    Character* driver = nullptr;
    // A fatal failure inside the helper returns only from the helper, so the macro is needed to
    // stop the test before it uses null pointers.
    ASSERT_NO_FATAL_FAILURE(SeatedInCar(car, driver));
    CharacterBody& body = driver->GetBody();
    Matrix44 own;
    car->GetMatrix(own);
    // Offset 1 is the forward hint and offset 0 the up vector. The hint points along x so that a
    // rebuilt forward row can be told from the car's own.
    body.m_attachOffsets[1] = Vector4{1.0f, 0.0f, 0.0f, 0.0f};
    // Only an up vector of unit length rebuilds the axes. At length 0.5 the hint is ignored and
    // the car's rows are kept.
    const struct
    {
        float m_upLength;
        bool m_rebuilt;
    } cases[] = {{0.5f, false}, {1.0f, true}};
    for (const auto& c : cases)
    {
        body.m_attachOffsets[0] = Vector4{0.0f, c.m_upLength, 0.0f, 0.0f};
        Matrix44 attached;
        driver->GetAttachedMatrix(attached, 1.0f);
        const float off = attached.m_rows[2].Subtract(own.m_rows[2]).Length3();
        if (c.m_rebuilt)
        {
            EXPECT_NEAR(attached.m_rows[2].x, 1.0f, 1e-5f) << "the forward hint is the forward row";
        }
        else
        {
            EXPECT_LT(off, 1e-6f) << "the car's own forward row";
        }
    }
}

TEST_F(CharacterSeatedTest, TheSecondSeatPlaying155TakesNoRootMotionInTheVehiclesFrame)
{
    VehicleBody* car = nullptr;
    Character* rider = nullptr;
    ASSERT_NO_FATAL_FAILURE(SeatedInCar(car, rider));
    CharacterBody& body = rider->GetBody();
    body.m_seatType = 1;
    // With this flag the clip's root motion counts in the vehicle's frame, which is the case that
    // the still seat clips are excepted from.
    body.m_rootMotionInVehicleFrame = true;
    // 154 is the counterexample: in the same seat with the same root motion it does move the
    // character.
    const struct
    {
        int32_t m_animation;
        bool m_moves;
    } cases[] = {{155, false}, {156, false}, {154, true}};
    for (const auto& c : cases)
    {
        // Displacement and root motion are set afresh for each case, so no movement from an
        // earlier one counts in this one.
        body.m_attachedDisplacement = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
        body.m_rootMotion = Vector4{0.0f, 0.0f, 0.05f, 0.0f};
        body.m_clipHandles[0].m_animation = c.m_animation;
        Matrix44 seat;
        rider->GetAttachedMatrix(seat, 1.0f);
        // The root motion is the distance for the whole step: the character moves 0.05 and not
        // 0.05 times the step's length.
        rider->MoveAttached(1.0f / 30.0f);
        Vector4 at;
        rider->GetPosition(at);
        // The length of the difference is used, so the car's heading does not matter.
        const float moved = at.Subtract(seat.m_rows[3]).Length3();
        if (c.m_moves)
        {
            EXPECT_NEAR(moved, 0.05f, 1e-5f) << "animation " << c.m_animation;
        }
        else
        {
            EXPECT_LT(moved, 1e-6f) << "animation " << c.m_animation;
        }
    }
    // The forced motion and clip are taken back, leaving the rider as still as the fixture seated
    // it.
    body.m_rootMotion = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    body.m_clipHandles[0].m_animation = CharacterBody::kNoAnimation;
}

TEST_F(CharacterSeatedTest, TheGroundLiftsACharacterAtAnOutsideSeatPointButNotOneSeated)
{
    VehicleBody* car = nullptr;
    Character* rider = nullptr;
    ASSERT_NO_FATAL_FAILURE(SeatedInCar(car, rider));
    CharacterBody& body = rider->GetBody();
    Matrix44 seat;
    // Read before any ground is reported, so this is the plain seat height that the cases are
    // measured against.
    rider->GetAttachedMatrix(seat, 1.0f);
    // Ground reported half a metre above the seat point.
    const float ground = seat.m_rows[3].y + 0.5f;
    GroundContactRecord contact;
    contact.m_grounded = 1;
    contact.m_groundHeight = ground;
    contact.m_groundNormal = Vector4{0.0f, 1.0f, 0.0f, 0.0f};
    body.m_onFoot.HandleGroundContact(contact);
    // Makes sure that the controller kept the reported height; otherwise the seated cases would
    // pass without any ground to ignore.
    ASSERT_EQ(body.m_onFoot.GetGroundHeight(), ground);
    // The lift needs a character that is on foot at the seat point. For a seated one the ground is
    // ignored even though it lies above the seat.
    const struct
    {
        int32_t m_state;
        bool m_onSeatPoint;
        bool m_lifted;
    } cases[] = {
        {ECharacterState_Seated, false, false},
        {ECharacterState_InVehicle, false, false},
        {ECharacterState_OnFoot, true, true},
    };
    for (const auto& c : cases)
    {
        body.m_state = c.m_state;
        body.m_onSeatPoint = c.m_onSeatPoint;
        Matrix44 placed;
        rider->GetAttachedMatrix(placed, 1.0f);
        EXPECT_FLOAT_EQ(placed.m_rows[3].y, c.m_lifted ? ground : seat.m_rows[3].y) << "state " << c.m_state;
        // The lift changes the height only; the seat point's horizontal place is kept in every
        // case.
        EXPECT_FLOAT_EQ(placed.m_rows[3].x, seat.m_rows[3].x) << "state " << c.m_state;
        EXPECT_FLOAT_EQ(placed.m_rows[3].z, seat.m_rows[3].z) << "state " << c.m_state;
    }
    body.m_state = ECharacterState_Seated;
    body.m_onSeatPoint = false;
    // The same rule is checked through the real step, which places the character and does not just
    // compute a matrix.
    rider->MoveAttached(1.0f / 30.0f);
    Vector4 at;
    rider->GetPosition(at);
    EXPECT_FLOAT_EQ(at.y, seat.m_rows[3].y) << "the seated step keeps the seat's height";
}

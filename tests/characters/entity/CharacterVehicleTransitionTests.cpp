// Getting into and out of vehicles through a character's own steps: a character told to enter the
// motorbike beside it plays its sequence and sits; a passenger entry with the shuffle flag ends at
// the wheel; the player gives up a walk to a door that is too far, too high, walked away from or
// with somebody in the way; seating and leaving at once; a dead character put on foot.
#include "tests/characters/entity/CharacterWorldFixture.h"
#include "vehicle_use/SeatDoors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
// These tests run whole transitions by calling Update until the character sits or the step limit
// ends the loop, so an entry that stalls fails the checks instead of hanging. An entry first fills
// the linked vehicle; on sitting down, that link is cleared and the current vehicle takes its
// place. The on-foot controller's full-body mode shows which phase is running, and its planned
// sequence shows which clip came last. MoveToSeat and LeaveVehicle skip the phases and finish
// within the call, which the listener events record.
constexpr int32_t kStepLimit = 300;
// Marks the end of a planned sequence that is shorter than its five places.
constexpr int32_t kEnd = OnFootAnimController::kNoAnimationNumber;

int32_t Mode(Character* character)
{
    return character->GetBody().m_onFoot.GetFullBodyMode();
}

/// The last clip of the character's planned sequence.
int32_t LastStep(const OnFootAnimController& controller)
{
    // An empty plan returns the end mark itself, which equals no clip number that a test expects.
    int32_t last = kEnd;
    // The index is checked before the entry is read, because a full plan of five has no end mark
    // to stop at.
    for (int32_t i = 0; i < 5 && controller.GetActionSequence()[i] != kEnd; ++i)
        last = controller.GetActionSequence()[i];
    return last;
}
} // namespace

TEST_F(CharacterWorldTest, ACharacterToldToEnterTheBikeBesideItEndsWithTheMountAndSits)
{
    VehicleBody* const bike = SpawnBike(Vector4{0.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_NE(bike, nullptr);
    // The rider starts at the outside point of seat 0, so there is no distance to cover before the
    // sequence.
    Character* const rider = OnFoot(1, SeatWorldPoint(0, 1, bike));
    ASSERT_NE(rider, nullptr);
    rider->EnterVehicle(bike, 0, false, true);
    ASSERT_EQ(rider->GetLinkedVehicle(), bike);
    // The entry mode is gone by the time the rider sits, so it has to be noted while the steps
    // run.
    bool sawEntry = false;
    int32_t steps = 0;
    for (; steps < kStepLimit && rider->GetState() != ECharacterState_Seated; ++steps)
    {
        rider->Update();
        sawEntry = sawEntry || Mode(rider) == EFullBodyMode_EnterVehicle;
    }
    EXPECT_TRUE(sawEntry) << "the sequence played (no walk for a character not the player's)";
    // The plan can still be read after the rider has sat down, so its last clip is checked
    // afterwards.
    EXPECT_EQ(LastStep(rider->GetBody().m_onFoot), 137);
    EXPECT_EQ(rider->GetState(), ECharacterState_Seated);
    EXPECT_EQ(rider->GetCurrentVehicle(), bike);
    EXPECT_EQ(rider->GetLinkedVehicle(), nullptr);
    EXPECT_EQ(rider->GetBody().m_seatState, 4) << "the bike's ride controller took over";
    EXPECT_EQ(rider->GetRideMode(), ERideMode_Bike);
}

TEST_F(CharacterWorldTest, ThePlayerGivesUpAWalkToTheDoorTooFarTooHighWalkedAwayOrWithSomebodyInTheWay)
{
    VehicleBody* const car = Spawn(Vector4{0.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_NE(car, nullptr);
    const Vector4 door = SeatWorldPoint(0, 1, car);
    // Each case spoils one condition and the last spoils none. The 0.4 case stands only 1 m out,
    // so the height alone makes the player give up.
    const struct
    {
        const char* m_what;
        Vector4 m_from;
        bool m_walkAway;
        bool m_someoneInTheWay;
        bool m_givesUp;
    } cases[] = {
        {"11 m out", {door.x + 11.0f, door.y, door.z, 1.0f}, false, false, true},
        {"0.4 above", {door.x + 1.0f, door.y + 0.4f, door.z, 1.0f}, false, false, true},
        {"walked away", {door.x + 2.0f, door.y, door.z, 1.0f}, true, false, true},
        {"somebody standing in the way", {door.x + 2.0f, door.y, door.z, 1.0f}, false, true, true},
        {"2 m out, standing still", {door.x + 2.0f, door.y, door.z, 1.0f}, false, false, false},
    };
    for (const auto& c : cases)
    {
        Character* const player = OnFoot(0, c.m_from, 1.0f, kPlayerType);
        ASSERT_NE(player, nullptr) << c.m_what;
        // The entry is set up by hand: an empty link, seat type 0, then the link and the entering
        // flag. The first step then starts the walk whatever the distance.
        player->GetBody().m_linkedVehicle = nullptr;
        player->GetBody().m_seatType = 0;
        ASSERT_TRUE(player->SetLinkedVehicle(car, 0)) << c.m_what;
        player->GetBody().m_entering = true;
        // This step only starts the walk, even from 11 m out; the conditions are judged in the
        // next one.
        player->Update();
        ASSERT_EQ(Mode(player), EFullBodyMode_ApproachVehicle) << c.m_what;
        EXPECT_EQ(player->GetState(), ECharacterState_Placing) << c.m_what;
        // The player stands on the +x side of the door, so a move along +x leads away from it. It
        // is given after the walk has begun, as the walk is what it must break off.
        if (c.m_walkAway)
            player->SetMoveDirection(Vector4{3.0f, 0.0f, 0.0f, 0.0f}, false, false);
        // The other person is put exactly where the player stands, which is certain to be in the
        // way.
        Character* const other = c.m_someoneInTheWay ? OnFoot(1, player->GetPositionValue()) : nullptr;
        player->Update();
        EXPECT_EQ(Mode(player) != EFullBodyMode_ApproachVehicle, c.m_givesUp) << c.m_what;
        if (c.m_givesUp)
        {
            EXPECT_EQ(player->GetState(), ECharacterState_OnFoot) << c.m_what;
            EXPECT_EQ(player->GetLinkedVehicle(), nullptr) << c.m_what;
            // Giving up resets the seat type as well as the link, so nothing of the entry is left
            // over.
            EXPECT_EQ(player->GetBody().m_seatType, -1) << c.m_what;
        }
        // Both are removed before the next case, or a leftover person could block a walk that is
        // meant to go on.
        m_manager->RemoveCharacter(player);
        if (other != nullptr)
            m_manager->RemoveCharacter(other);
    }
}

TEST_F(CharacterWorldTest, MovingToASeatSeatsAtOnceAndLeavingPutsOnFootAtOnce)
{
    VehicleBody* const car = Spawn(Vector4{0.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_NE(car, nullptr);
    Character* const person = OnFoot(1, Vector4{5.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_NE(person, nullptr);
    RecordingCharacterListener listener;
    person->AddListener(&listener);
    // No step is run: state, vehicle and seat must all be final when the call returns.
    person->MoveToSeat(car, 1, true);
    EXPECT_EQ(person->GetState(), ECharacterState_Seated);
    EXPECT_EQ(person->GetCurrentVehicle(), car);
    EXPECT_EQ(person->GetLinkedVehicle(), nullptr);
    // Seat type 1 is position 2; positions count from 1.
    EXPECT_EQ(person->GetBody().m_seatPosition, 2);
    EXPECT_EQ(person->GetBody().m_seatState, 4);
    EXPECT_EQ(listener.m_events, (std::vector<int32_t>{0, 1, 4})) << "an entry it did not walk";
    EXPECT_EQ(listener.m_values.back(), 1 + 2);
    Vector4 seated;
    person->GetPosition(seated);

    // Emptied so that the next comparison sees only the events of leaving.
    listener.m_events.clear();
    person->LeaveVehicle();
    EXPECT_EQ(person->GetState(), ECharacterState_OnFoot);
    EXPECT_EQ(person->GetCurrentVehicle(), nullptr);
    EXPECT_EQ(person->GetLinkedVehicle(), nullptr);
    EXPECT_EQ(person->GetBody().m_seatType, -1);
    EXPECT_EQ(Mode(person), EFullBodyMode_Stand);
    EXPECT_EQ(listener.m_events, (std::vector<int32_t>{2, 3, 5}));
    Vector4 after;
    person->GetPosition(after);
    EXPECT_LT(std::hypot(after.x - seated.x, after.z - seated.z), 0.001f) << "where it sat";
    // The listener is a local object and the character outlives it, so it has to be taken off
    // before the test returns.
    person->RemoveListener(&listener);
}

TEST_F(CharacterWorldTest, PlacingADeadCharacterOnFootStartsItsDeath)
{
    Character* const person = OnFoot(1, Vector4{0.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_NE(person, nullptr);
    // The health is written directly, which starts no death by itself; the death mode seen below
    // therefore comes from PlaceOnFoot.
    person->GetBody().m_health = 0.0f;
    person->GetBody().m_onFoot.PlaceOnFoot(nullptr);
    EXPECT_EQ(Mode(person), EFullBodyMode_DieStart);
    // A living person put through the same call stands, so the health makes the difference.
    Character* const living = OnFoot(1, Vector4{3.0f, 0.0f, 0.0f, 1.0f});
    living->GetBody().m_onFoot.PlaceOnFoot(nullptr);
    EXPECT_EQ(Mode(living), EFullBodyMode_Stand);
}

TEST_F(CharacterWorldTest, APassengerEntryWithTheShuffleFlagEndsAtTheWheel)
{
    VehicleBody* const car = Spawn(Vector4{0.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_NE(car, nullptr);
    Character* const person = OnFoot(1, SeatWorldPoint(1, 1, car));
    ASSERT_NE(person, nullptr);
    // The third argument is the shuffle flag. The wheel is free here, so the request for seat 1 is
    // accepted.
    person->EnterVehicle(car, 1, true, true);
    ASSERT_EQ(person->GetLinkedVehicle(), car);
    for (int32_t steps = 0; steps < kStepLimit && person->GetState() != ECharacterState_Seated; ++steps)
        person->Update();
    // The extra clip at the end of the plan carries the person from the second seat to the wheel.
    EXPECT_EQ(LastStep(person->GetBody().m_onFoot), 132) << "across after getting in";
    EXPECT_EQ(person->GetState(), ECharacterState_Seated);
    // The seat type has changed from the requested 1 to 0, and the position follows it from 2 to
    // 1.
    EXPECT_EQ(person->GetSeatType(), 0);
    EXPECT_EQ(person->GetBody().m_seatPosition, 1);
    EXPECT_EQ(person->GetRideMode(), ERideMode_Car);
}

// A seated character's doors and its way out of a car through the car ride controller, over a car
// whose doors, speed, damage and attitude the test sets: closing its own door by its opening,
// closing the empty front doors, waiting or getting out at once when no door can be used, the door
// used when one cannot swing, the side exit of a car on its side, and the way out planned for a
// character pulled out dead or alive.
#include "tests/characters/entity/CharacterWorldFixture.h"
#include "characters/animation/AnimationClipLibrary.h"
#include "characters/animation/AnimationClipSet.h"
#include "tests/physics/queries/RayQueryTestScene.h"
#include "tests/support/vehicles/LeastVehicleBody.h"
#include "tools/content/DemoAnimationData.h"
#include "vehicle_use/VehicleApproachPath.h"
#include "vehicle_use/VehicleSeats.h"
#include "vehicles/bodies/VehicleMessage.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr int32_t kSwingMessage = 6;

/// A swing the car was sent.
struct Swing
{
    int32_t m_door;
    float m_delay;
    float m_duration;
    float m_from;
    float m_to;
};

/// A car standing upright at the origin with the demo car's model, doors at set openings (with a
/// running swing's values), blocked when the test says, at a set speed and damage.
class DoorCar final : public LeastVehicleBody
{
public:
    void GetVelocity(Vector4& out) const override { out = m_velocity; }
    void GetMatrix(Matrix44& out) const override { out = m_matrix; }
    float GetSpeed() const override { return m_velocity.Length3(); }
    float GetDoorAngle(int32_t, int32_t key, bool& gone, float* values) override
    {
        gone = false;
        const float opening = key == 31 ? m_openings[0] : (key == 32 ? m_openings[1] : 0.0f);
        if (values != nullptr)
        {
            const float swing[4] = {opening, opening, 5.0f, 5.0f};
            for (int32_t i = 0; i < 4; ++i)
                values[i] = opening != 0.0f ? swing[i] : 0.0f;
        }
        return opening;
    }
    bool IsDoorBlocked(int32_t key, float) override { return m_doorsBlocked || key == m_blockedDoor; }
    float GetDamageLevel(bool) override { return m_damage; }
    Vector4 GetDimensions() const override { return {1.8f, 1.4f, 4.2f, 0.0f}; }
    void HandleMessage(VehicleMessage& message) override
    {
        LeastVehicleBody::HandleMessage(message);
        if (message.m_kind == kSwingMessage)
            m_swings.push_back(Swing{int32_t(message.GetWord(1)), message.GetFloat(2), message.GetFloat(3),
                                     message.GetFloat(4), message.GetFloat(5)});
    }

    Vector4 m_velocity{0.0f, 0.0f, 0.0f, 0.0f};
    Matrix44 m_matrix = Matrix44::Identity();
    float m_openings[2] = {0.0f, 0.0f};
    bool m_doorsBlocked = false;
    /// One door that cannot swing (its node), or -1.
    int32_t m_blockedDoor = -1;
    float m_damage = 0.0f;
    std::vector<Swing> m_swings;
};

class CarRideLeavingTest : public CharacterWorldTest
{
protected:
    void SetUp() override
    {
        CharacterWorldTest::SetUp();
        VehicleBody* const model = Spawn(Vector4{20.0f, 0.0f, 0.0f, 1.0f});
        ASSERT_NE(model, nullptr);
        m_car.InitialiseBare(nullptr, model->GetDefinition());
    }
    void TearDown() override
    {
        for (Character* character : m_seated)
        {
            character->GetBody().m_currentVehicle = nullptr;
            character->GetBody().m_state = ECharacterState_OnFoot;
        }
        CharacterWorldTest::TearDown();
    }
    /// A character seated in the test car at the seat type (the controller attached to it there).
    Character* SeatedAt(int32_t seatType, int32_t list)
    {
        Character* const character = OnFoot(list, Vector4{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, kPlayerType);
        CharacterBody& b = character->GetBody();
        b.m_currentVehicle = &m_car;
        b.m_state = ECharacterState_Seated;
        b.m_exitKind = -1;
        b.m_seatType = seatType;
        b.m_seatPosition = seatType == 0 ? 1 : (seatType == 1 ? 2 : seatType + 1);
        b.m_seatClass = 10;
        b.m_carRide.Attach(character, &b);
        m_seated.push_back(character);
        return character;
    }

    DoorCar m_car;
    std::vector<Character*> m_seated;
};
} // namespace

TEST_F(CarRideLeavingTest, ItsOwnDoorClosesByItsOpening)
{
    const struct
    {
        const char* m_what;
        float m_opening;
        bool m_force;
        int32_t m_subMode;
        float m_duration;
        float m_to;
    } cases[] = {
        {"open 0.4: swung shut at once, no reach", 0.4f, false, ECarRideSubMode_None, 0.3f, 0.0f},
        {"open 0.9: the reach clip first", 0.9f, false, ECarRideSubMode_ClosingDoor, 0.8f, 0.8f},
        {"read shut but forced: as open 0.8", 0.0f, true, ECarRideSubMode_ClosingDoor, 0.6f, 0.8f},
    };
    for (const auto& c : cases)
    {
        Character* const driver = SeatedAt(0, 1);
        CarRideController& ride = driver->GetBody().m_carRide;
        m_car.m_swings.clear();
        m_car.m_openings[0] = c.m_opening;
        ride.CloseOwnDoor(c.m_force);
        EXPECT_EQ(ride.GetSubMode(), c.m_subMode) << c.m_what;
        ASSERT_EQ(m_car.m_swings.size(), 1u) << c.m_what;
        const Swing& swing = m_car.m_swings[0];
        EXPECT_EQ(swing.m_door, 31) << c.m_what;
        EXPECT_FLOAT_EQ(swing.m_duration, c.m_duration) << c.m_what;
        EXPECT_FLOAT_EQ(swing.m_to, c.m_to) << c.m_what;
        EXPECT_TRUE(ride.IsDoorClosing()) << c.m_what;
        EXPECT_FLOAT_EQ(ride.GetDoorTimer().m_duration, c.m_duration + 1.0f / 30.0f) << c.m_what;
    }
    Character* const driver = SeatedAt(0, 1);
    m_car.m_swings.clear();
    m_car.m_openings[0] = 0.0f;
    driver->GetBody().m_carRide.CloseOwnDoor(false);
    EXPECT_TRUE(m_car.m_swings.empty()) << "a shut door is left alone";
}

TEST_F(CarRideLeavingTest, StoppedThreeSecondsTwoBackPassengersCloseTheEmptyFrontDoorsUnlessOneIsTaken)
{
    Character* const left = SeatedAt(2, 1);
    SeatedAt(3, 1);
    m_car.m_openings[0] = 0.7f;
    m_car.m_openings[1] = 0.6f;
    CarRideController& ride = left->GetBody().m_carRide;
    ride.BeginRiding(false, true);
    for (int32_t step = 0; step < 89; ++step)
        ride.Update(1.0f / 30.0f);
    EXPECT_TRUE(m_car.m_swings.empty()) << "not before 3 s";
    for (int32_t step = 0; step < 2; ++step)
        ride.Update(1.0f / 30.0f);
    ASSERT_EQ(m_car.m_swings.size(), 2u);
    for (const Swing& swing : m_car.m_swings)
    {
        EXPECT_FLOAT_EQ(swing.m_duration, 0.4f);
        EXPECT_EQ(swing.m_to, 0.0f);
    }
    EXPECT_EQ(m_car.m_swings[0].m_door, 31);
    EXPECT_EQ(m_car.m_swings[1].m_door, 32);

    // Somebody on the way to the other front seat: that door stays as it is.
    Character* const coming = OnFoot(1, Vector4{5.0f, 0.0f, 0.0f, 1.0f});
    m_manager->SetVehicleOccupant(&m_car, coming, 1);
    m_car.m_swings.clear();
    ride.CloseFrontDoors(false);
    ASSERT_EQ(m_car.m_swings.size(), 1u);
    EXPECT_EQ(m_car.m_swings[0].m_door, 31);
    m_manager->RemoveOccupant(&m_car, coming);
}

TEST_F(CarRideLeavingTest, WithBothDoorsBlockedThePlayerWaitsUnlessTheStoppedCarIsDamaged)
{
    m_car.m_doorsBlocked = true;
    const struct
    {
        const char* m_what;
        float m_speed;
        float m_damage;
        bool m_outside;
    } cases[] = {
        {"rolling at 0.6", 0.6f, 1.0f, false},
        {"at 0.4, damaged", 0.4f, 1.0f, true},
        {"at 0.4, undamaged", 0.4f, 0.0f, false},
    };
    for (const auto& c : cases)
    {
        Character* const player = SeatedAt(0, 0);
        m_car.m_velocity = Vector4{0.0f, 0.0f, c.m_speed, 0.0f};
        m_car.m_damage = c.m_damage;
        player->GetBody().m_carRide.BeginLeaving();
        EXPECT_EQ(player->GetState(), c.m_outside ? ECharacterState_OnFoot : ECharacterState_Seated) << c.m_what;
        EXPECT_EQ(player->GetCurrentVehicle() == nullptr, c.m_outside) << c.m_what;
        EXPECT_EQ(player->GetLinkedVehicle(), nullptr) << c.m_what << ": no way out planned";
    }
}

TEST_F(CarRideLeavingTest, ADoorThatCannotSwingSendsTheWheelToThePassengersSideButNotBack)
{
    RayTestGround::Install(*m_physics.Get(), 0.0f);
    m_car.m_matrix.m_rows[3] = Vector4{0.0f, 0.6f, 0.0f, 1.0f};
    const struct
    {
        int32_t m_seat;
        int32_t m_blockedDoor;
        int32_t m_planned;
    } cases[] = {
        {0, -1, 0}, {0, 31, 1}, {1, -1, 1}, {1, 32, -1}, {4, -1, -1}, {5, -1, -1}, {6, -1, -1}, {7, -1, -1},
        {8, -1, -2},
    };
    for (const auto& c : cases)
    {
        Character* const seated = SeatedAt(c.m_seat, 1);
        m_car.m_blockedDoor = c.m_blockedDoor;
        ApproachPath path;
        path.m_attitude = EVehicleAttitude_None;
        EXPECT_EQ(seated->GetBody().m_carRide.PlanApproach(path), c.m_planned)
            << "seat " << c.m_seat << ", door " << c.m_blockedDoor << " blocked";
    }
}

TEST_F(CarRideLeavingTest, OnItsSideWithThePlannedSeatTakenThePlayerTakesTheSideExit)
{
    // Rolled onto the driver's (+x) side: the way out is through the passenger's door, above.
    m_car.m_matrix.m_rows[0] = Vector4{0.0f, -1.0f, 0.0f, 0.0f};
    m_car.m_matrix.m_rows[1] = Vector4{1.0f, 0.0f, 0.0f, 0.0f};
    m_car.m_matrix.m_rows[3] = Vector4{0.0f, 0.9f, 0.0f, 1.0f};
    Character* const player = SeatedAt(0, 0);
    ApproachPath path;
    path.m_attitude = EVehicleAttitude_None;
    ASSERT_EQ(player->GetBody().m_carRide.PlanApproach(path), 1);
    ASSERT_EQ(path.m_attitude, EVehicleAttitude_OnSide);

    // Somebody is on the way to that seat: the side exit is planned for the player's own seat.
    Character* const coming = OnFoot(1, Vector4{5.0f, 0.0f, 0.0f, 1.0f});
    m_manager->SetVehicleOccupant(&m_car, coming, 1);
    player->RequestVehicleAction(0, 0, 0);
    player->GetBody().m_carRide.BeginLeaving();
    EXPECT_EQ(player->GetState(), ECharacterState_GettingOut);
    EXPECT_EQ(player->GetBody().m_exitPath.m_attitude, EVehicleAttitude_OnRoof) << "the side exit's mark";
    EXPECT_EQ(player->GetBody().m_onFoot.GetFullBodyMode(), EFullBodyMode_ExitVehicle);
    EXPECT_EQ(player->GetBody().m_onFoot.GetActionSequence()[0], 132) << "back across to its own seat first";
    m_manager->RemoveOccupant(&m_car, coming);
}

TEST_F(CarRideLeavingTest, APulledOutCharacterPlansItsWayOutWithTheFallWhenDeadAndTheClimbWhenAlive)
{
    // The demo's clips and flat ground at height 0: the planned stand point is the seat point moved
    // by the clip's root displacement, taken down to the ground.
    DemoAnimationData::PackageEntries clips;
    std::string error;
    ASSERT_TRUE(DemoAnimationData::BuildEntries(0, clips, error)) << error;
    ASSERT_TRUE(GetService<AnimationClipLibrary>(EWorldService_AnimationClipLibrary)
                    ->AttachData(clips.m_index.data(), uint32_t(clips.m_index.size())));
    AnimationClipSet sets[2];
    for (int32_t set = 0; set < 2; ++set)
        sets[set].AttachData(clips.m_sets[set].data(), uint32_t(clips.m_sets[set].size()));
    RayTestGround::Install(*m_physics.Get(), 0.0f);
    m_car.m_matrix.m_rows[3] = Vector4{0.0f, 0.6f, 0.0f, 1.0f};
    float standZ[2] = {};
    for (const bool dead : {true, false})
    {
        Character* const pulled = SeatedAt(0, 1);
        pulled->GetBody().m_requestedVehicleAction = 1;
        pulled->GetBody().m_health = dead ? 0.0f : 1.0f;
        const Vector4 fall = pulled->GetClipDisplacement(152, 0);
        const Vector4 climb = pulled->GetClipDisplacement(154, 0);
        ASSERT_GT(std::fabs(climb.z - fall.z), 0.5f) << "the two clips move the root apart";
        ApproachPath path;
        path.m_attitude = EVehicleAttitude_None;
        ASSERT_EQ(pulled->GetBody().m_carRide.PlanApproach(path), 0) << (dead ? "dead" : "alive");
        standZ[dead ? 0 : 1] = path.m_standPoint.z;
        const Vector4 expected = GetSeatOffset(0, &m_car).Add3(dead ? fall : climb);
        EXPECT_NEAR(path.m_standPoint.z, expected.z, 1e-3f) << (dead ? "dead" : "alive");
    }
    EXPECT_GT(standZ[1] - standZ[0], 0.5f) << "the living one stands farther forward";
    for (AnimationClipSet& set : sets)
        set.DetachChunk();
}

// Character instances and their actors: the controllers of each aspect, the values kept and
// extrapolated without an actor, the collection at 30 Hz, and the actor's kept answers.
#include "missions/actors/CharacterActor.h"
#include "tests/missions/actors/ActorFixtures.h"
#include "world/seams/SimulationSeams.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/// A controller answering a fixed value, counting its calls.
class FixedController final : public CharacterAspectController
{
public:
    explicit FixedController(float value) : m_value(value) {}
    // Fills the scalar, the vector's x and the flag together, so the same class can drive a scalar
    // aspect such as the turn rate or a vector aspect such as the move step.
    void GetAspectValue(int32_t /*aspect*/, int32_t /*tick*/, CharacterAspectValue& out) override
    {
        ++m_calls;
        out.m_value = m_value;
        out.m_vector = Vector4{m_value, 0.0f, 0.0f, 0.0f};
        out.m_flag = true;
    }
    float m_value;
    int m_calls = 0;
};

class CharacterInstanceTest : public ActorMissionTest
{
};
} // namespace

// Six controllers go to one aspect and five are kept, so controller 0 falls out and 1 to 5 remain.
// Removing 0 then changes nothing, and removing 5 makes 4 the newest.
TEST(CharacterControllerLists, TheNewestOfAtMostFiveDrivesAndRemovalHandsBack)
{
    CharacterControllerLists lists;
    FixedController controllers[6] = {FixedController(0), FixedController(1), FixedController(2),
                                      FixedController(3), FixedController(4), FixedController(5)};
    for (FixedController& controller : controllers)
        lists.Add(ECharacterAspect_Heading, &controller);
    EXPECT_EQ(lists.Count(ECharacterAspect_Heading), 5u) << "the sixth drops the oldest";
    lists.Remove(ECharacterAspect_Heading, &controllers[0]);
    EXPECT_EQ(lists.Count(ECharacterAspect_Heading), 5u) << "the oldest was gone already";
    EXPECT_EQ(lists.Newest(ECharacterAspect_Heading), &controllers[5]);
    lists.Remove(ECharacterAspect_Heading, &controllers[5]);
    EXPECT_EQ(lists.Newest(ECharacterAspect_Heading), &controllers[4]) << "handed back to the one before";

    lists.Add(ECharacterAspect_Fire, &controllers[1]);
    lists.Add(ECharacterAspect_Fire, &controllers[1]);
    EXPECT_EQ(lists.Count(ECharacterAspect_Fire), 1u) << "kept once";
    EXPECT_EQ(lists.Newest(ECharacterAspect_Crouch), nullptr);
    // The enum's count is not an aspect of its own: an add under it leaves nothing to find, and
    // asking for its newest gives null.
    lists.Add(ECharacterAspect_Count, &controllers[1]);
    EXPECT_EQ(lists.Newest(ECharacterAspect_Count), nullptr);
}

TEST_F(CharacterInstanceTest, HealthIsClampedAndMissingKeysTakeTheirDefaults)
{
    // Each pair is the health given and the health kept. The range is 0 to 1.5, so 2.0 becomes
    // 1.5, -1.0 becomes 0 and 0.5 passes unchanged.
    const std::pair<float, float> cases[] = {{2.0f, 1.5f}, {-1.0f, 0.0f}, {0.5f, 0.5f}};
    std::vector<MissionRecordSpec> records;
    for (const auto& [given, kept] : cases)
        records.push_back(CharacterRecord(88, {ScalarProperty("Initial Health", given)}));
    // This record, at index 3, has no properties at all, so what it answers below are the
    // defaults.
    records.push_back(MissionRecordSpec{2, 0, 0, 0, {}});
    MissionInstance* const mission = ActivateActors(records);
    ASSERT_NE(mission, nullptr);
    for (size_t n = 0; n < std::size(cases); ++n)
        EXPECT_FLOAT_EQ(InstanceOf<CharacterInstance>(*mission, int32_t(n))->GetHealth(), cases[n].second) << n;

    const CharacterInstance& bare = *InstanceOf<CharacterInstance>(*mission, 3);
    EXPECT_FLOAT_EQ(bare.GetHealth(), 1.0f);
    EXPECT_EQ(bare.GetFlags(), 0u);
    EXPECT_EQ(bare.GetInitialVehicle(), nullptr);
    EXPECT_EQ(bare.GetSeatRequest(), 0);
    EXPECT_EQ(bare.GetWeaponType(), -1);
    EXPECT_FLOAT_EQ(bare.GetFelony(0), 0.0f);
    EXPECT_FLOAT_EQ(bare.GetPosition().x, 0.0f) << "the identity placement";
    // The spooler lists a request for each character and not one per model: three records with
    // skin 88 give 3, and the bare record adds none for that id.
    EXPECT_EQ(Requests(EResourceKind_Character, 88), 3) << "each character's model is asked for";
}

TEST_F(CharacterInstanceTest, NoActorUntilTheInitialVehicleHasItsWorldObjectAndTheActorComesAfter)
{
    MissionInstance* const mission = ActivateActors(
        {VehicleRecord(12),
         CharacterRecord(88, {ActorProperty("Initial Vehicle", 0),
                              Property("Initial Vehicle Seat", EPropertyType_Enum, ValueBytes<int32_t>(1))})});
    ASSERT_NE(mission, nullptr);
    auto* const car = InstanceOf<VehicleInstance>(*mission, 0);
    auto* const driver = InstanceOf<CharacterInstance>(*mission, 1);
    ASSERT_EQ(driver->GetInitialVehicle(), car);
    EXPECT_TRUE(driver->IsInOrAtVehicle());
    // Null means "not yet" here and is no final failure: the same call succeeds below once the car
    // has been made, so a caller can simply ask again.
    EXPECT_EQ(driver->CreateWorldObject(), nullptr) << "the car has no world object yet";
    EXPECT_EQ(driver->QueryInterface(EInterfaceKind_WorldObject), nullptr);
    ASSERT_NE(car->CreateWorldObject(), nullptr);
    auto* const actor = static_cast<CharacterActor*>(driver->CreateWorldObject());
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(static_cast<void*>(actor->GetVehicleObject()), static_cast<void*>(car->GetWorldObject()));
    EXPECT_EQ(actor->GetSeatRequest(), 1);
    EXPECT_NE(driver->QueryInterface(EInterfaceKind_WorldObject), nullptr);
    // Both sides are compared as ActorCharacterSource pointers, so they agree even if that base
    // does not sit at the start of the actor.
    EXPECT_EQ(QueryCharacterActor(*driver), static_cast<ActorCharacterSource*>(actor));
}

TEST_F(CharacterInstanceTest, WithoutAnActorItExtrapolatesAndCollectsOnOneStepInFour)
{
    MissionInstance* const mission = ActivateActors({CharacterRecord(88)});
    ASSERT_NE(mission, nullptr);
    auto* const walker = InstanceOf<CharacterInstance>(*mission, 0);
    // The return value does not tell whether the instance is active: it is false here although
    // IsActive holds right after.
    EXPECT_FALSE(walker->Activate()) << "active, but with no actor yet";
    ASSERT_TRUE(walker->IsActive());
    EXPECT_FLOAT_EQ(walker->GetSpeedOfType(1), 4.8f);

    // No controller: the look point lies 3 ahead and 1.26 up, the heading is the one at the tick.
    m_clock.m_worldTickCount = 4;
    walker->Update();
    const Vector4 start = walker->GetPosition();
    const float heading = walker->GetHeadingAt(4);
    // The heading is measured from the z axis: its sine gives x and its cosine gives z, so a
    // heading of 0 looks along positive z.
    EXPECT_NEAR(walker->GetValues().m_lookPoint.x, start.x + 3.0f * std::sin(heading), 1e-5f);
    EXPECT_NEAR(walker->GetValues().m_lookPoint.y, start.y + 1.26f, 1e-5f);
    EXPECT_NEAR(walker->GetValues().m_lookPoint.z, start.z + 3.0f * std::cos(heading), 1e-5f);
    EXPECT_FLOAT_EQ(walker->GetValues().m_heading, heading);

    // A velocity of 2 m/s along x and a turn of 0.5 rad/s: 120 ticks later, 2 m and 0.5 rad on.
    FixedController velocity(2.0f);
    FixedController turn(0.5f);
    walker->AddController(ECharacterAspect_MoveStep, &velocity);
    walker->AddController(ECharacterAspect_TurnRate, &turn);
    // Four consecutive ticks hold exactly one collecting step wherever the cycle begins, so a
    // single call is expected without knowing which tick it falls on.
    for (int32_t tick = 5; tick <= 8; ++tick)
    {
        m_clock.m_worldTickCount = tick;
        walker->Update();
    }
    // With 120 ticks to the second, one step in four makes 30 collections a second.
    EXPECT_EQ(velocity.m_calls, 1) << "three steps of four do nothing";
    EXPECT_NEAR(walker->GetPositionAt(120).x, start.x + 2.0f, 1e-4f);
    EXPECT_NEAR(walker->GetHeadingAt(120), heading + 0.5f, 1e-4f);
    // The controllers are locals and the instance keeps only pointers to them. They are taken out
    // here because the mission lives on until TearDown, after both have gone out of scope.
    walker->RemoveController(ECharacterAspect_MoveStep, &velocity);
    walker->RemoveController(ECharacterAspect_TurnRate, &turn);
}

TEST_F(CharacterInstanceTest, ThePlayersInstanceIsTheWorldsAndIsNeverCollected)
{
    // 0x90001 sets bits 0, 16 and 19, so this player also carries the offender bit.
    MissionInstance* const mission = ActivateActors({CharacterRecord(4, {FlagsProperty(0x90001)})});
    ASSERT_NE(mission, nullptr);
    auto* const player = InstanceOf<CharacterInstance>(*mission, 0);
    EXPECT_TRUE(player->IsPlayer());
    FixedController velocity(2.0f);
    player->AddController(ECharacterAspect_MoveStep, &velocity);
    // Eight steps would hold two collections for another character; the player's controller must
    // not be called even once.
    for (int32_t tick = 0; tick < 8; ++tick)
    {
        m_clock.m_worldTickCount = tick;
        player->Update();
    }
    EXPECT_EQ(velocity.m_calls, 0);
    player->RemoveController(ECharacterAspect_MoveStep, &velocity);
}

namespace
{
/// Counts the pedestrians asked to make room, and gives one up only when it has one.
class CountingPedestrians final : public PedestrianManager
{
public:
    // Counts the asking even when the answer is no, so a test can tell a single attempt from a
    // loop of retries.
    bool RemoveOnePedestrian() override
    {
        ++m_asked;
        return m_spare;
    }
    int m_asked = 0;
    bool m_spare = false;
};
} // namespace

TEST_F(CharacterInstanceTest, TheActorAnswersFromItsKeptValuesWithoutACharacter)
{
    MissionInstance* const mission = ActivateActors({CharacterRecord(88, {FlagsProperty(0x80000)})});
    ASSERT_NE(mission, nullptr);
    auto* const instance = InstanceOf<CharacterInstance>(*mission, 0);
    auto* const actor = static_cast<CharacterActor*>(instance->CreateWorldObject());
    ASSERT_NE(actor, nullptr);

    // Each pair is a speed type and its speed. Type 1 gives the same 4.8 as type 3, and types 0
    // and 5 answer 0 instead of failing.
    const std::pair<int32_t, float> speeds[] = {{2, 1.938f}, {3, 4.8f}, {4, 7.5f}, {1, 4.8f}, {5, 0.0f}, {0, 0.0f}};
    for (const auto& [type, speed] : speeds)
        EXPECT_FLOAT_EQ(actor->GetSpeedOfType(type), speed) << type;
    // Each value has its own upper limit: a health of 2.0 is kept as 1.5, a unit value of 3.0 as
    // 1.0, and 0.7 + 0.7 of felony as 1.0 and not 1.4.
    actor->SetHealth(2.0f);
    EXPECT_FLOAT_EQ(actor->GetHealth(), 1.5f);
    actor->SetUnitValue(3.0f);
    EXPECT_FLOAT_EQ(actor->GetUnitValue(), 1.0f);
    actor->AddFelony(0.7f, 1);
    actor->AddFelony(0.7f, 1);
    EXPECT_FLOAT_EQ(actor->GetFelony(1), 1.0f);

    // Activated with bit 19 it is an offender; no character manager: nothing to link, and with no
    // pedestrian to free it stays unlinked after one attempt.
    ASSERT_TRUE(instance->Activate());
    // The actor remembers the registration itself, with no character linked, and the failed links
    // below leave it in place.
    EXPECT_TRUE(actor->IsOffenderRegistered());
    CountingPedestrians pedestrians;
    // The slots accept pointers of unrelated types, so the object is converted to its interface
    // before it is stored.
    ServiceTable[EWorldService_PedestrianManager] = static_cast<PedestrianManager*>(&pedestrians);
    EXPECT_FALSE(actor->Link());
    EXPECT_EQ(pedestrians.m_asked, 1);
    pedestrians.m_spare = true;
    // A pedestrian given up only makes room; with no character manager there is still nothing to
    // link. The count going from 1 to 2 shows one asking per call.
    EXPECT_FALSE(actor->Link());
    EXPECT_EQ(pedestrians.m_asked, 2) << "one pedestrian per attempt, never more";
    ServiceTable[EWorldService_PedestrianManager] = nullptr;
    EXPECT_FALSE(actor->HasCharacter());
    EXPECT_TRUE(actor->IsOffenderRegistered());
    EXPECT_FLOAT_EQ(actor->GetFelony(1), 1.0f);
}

// The character is in mission 20 and the car in mission 21, so the character outlives its car.
// Pointers left behind in it would refer to objects that are gone.
TEST_F(CharacterInstanceTest, ACarWhoseMissionEndsLeavesNoPointerInTheCharactersOfAnotherMission)
{
    MissionInstance* const own = ActivateActors({CharacterRecord(88)});
    MissionSpec spec;
    spec.m_id = 21;
    spec.m_actors = {VehicleRecord(12)};
    MissionInstance* const other = Activate(spec);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(other, nullptr);
    auto* const character = InstanceOf<CharacterInstance>(*own, 0);
    auto* const car = InstanceOf<VehicleInstance>(*other, 0);
    ASSERT_NE(car->CreateWorldObject(), nullptr);
    // The vehicle is set by hand because the record's property is an index into a mission's
    // actors, and this car is in another mission's list.
    character->SetInitialVehicle(car);
    auto* const actor = static_cast<CharacterActor*>(character->CreateWorldObject());
    ASSERT_NE(actor, nullptr);
    ASSERT_EQ(static_cast<const void*>(actor->GetVehicleObject()), static_cast<const void*>(car->GetWorldObject()));

    other->Deactivate(false);
    // Two pointers have to go: the character instance refers to the car's instance, and its actor
    // refers to the car's world object. Clearing one does not clear the other.
    EXPECT_EQ(character->GetInitialVehicle(), nullptr) << "the instance went with its mission";
    EXPECT_EQ(actor->GetVehicleObject(), nullptr) << "so did its world object";
    EXPECT_FALSE(character->IsInOrAtVehicle());
    EXPECT_EQ(character->GetVehicle(), nullptr);
}

TEST_F(CharacterInstanceTest, TheInitialVehicleSeatIsDecodedOnceIntoTheSeatNumberTheStepCarries)
{
    // "Initial Vehicle Seat" is 1-based by door; the seat aspect carries seat numbers.
    const std::pair<int32_t, int32_t> seats[] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {7, 6}, {8, 7}, {5, 0}, {0, 0}};
    std::vector<MissionRecordSpec> records;
    for (const auto& [request, seat] : seats)
        records.push_back(
            CharacterRecord(88, {Property("Initial Vehicle Seat", EPropertyType_Enum, ValueBytes<int32_t>(request))}));
    MissionInstance* const mission = ActivateActors(std::move(records));
    ASSERT_NE(mission, nullptr);
    for (int32_t n = 0; n < int32_t(std::size(seats)); ++n)
    {
        const auto* const instance = InstanceOf<CharacterInstance>(*mission, n);
        // The raw request is kept beside the decoded seat because decoding loses information:
        // requests 1, 5 and 0 all become seat 0. For 1 to 4, 7 and 8 the seat is one less than the
        // request, so 7 gives 6.
        EXPECT_EQ(instance->GetSeatRequest(), seats[n].first);
        EXPECT_EQ(instance->GetValues().m_seat, seats[n].second) << "request " << seats[n].first;
    }
}

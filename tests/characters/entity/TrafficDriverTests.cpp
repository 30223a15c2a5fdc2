// A traffic car's driver over the real character services: the type it keeps while the car goes
// virtual and live again, the pick of the car's group once that type is no longer resident, and the
// car that stays live without a driver while no character is free.
#include "ai/population/traffic/TrafficAgent.h"
#include "ai/population/traffic/TrafficOccupant.h"
#include "tests/characters/entity/CharacterWorldFixture.h"

namespace
{
const Vector4 kSide{1.0f, 0.0f, 0.0f, 0.0f};
const Vector4 kUp{0.0f, 1.0f, 0.0f, 0.0f};
const Vector4 kAlongZ{0.0f, 0.0f, 1.0f, 0.0f};
/// A type the roster has no model of.
constexpr int32_t kTypeNotResident = 100;
} // namespace

TEST_F(CharacterWorldTest, ATrafficDriverKeepsItsTypeOverVirtualAndLiveAndTakesAResidentOneWhenItIsGone)
{
    const Vector4 place{0.0f, 0.0f, 0.0f, 1.0f};
    VehicleBody* const car = Spawn(place);
    ASSERT_NE(car, nullptr);
    TrafficAgent agent(5u, 1u);
    agent.Initialise(car, car->GetDefinition(), place, kSide, kUp, kAlongZ, {}, 1, false, false, false);
    ASSERT_EQ(agent.GetLiveVehicle(), car);

    TrafficOccupant occupant;
    ASSERT_TRUE(occupant.Initialise(&agent, car->GetDefinition(), 1, 1.0f, kPersonType)) << "seated with a live car";
    ASSERT_NE(occupant.GetCharacter(), nullptr);
    EXPECT_EQ(occupant.GetCharacter()->GetCharacterType(), kPersonType);
    EXPECT_EQ(occupant.GetCharacter()->GetCurrentVehicle(), car);
    // Virtual, live, virtual and live again: each new driver is of the stored type.
    for (int round = 0; round < 2; ++round)
    {
        occupant.Release();
        EXPECT_EQ(occupant.GetCharacter(), nullptr);
        ASSERT_TRUE(occupant.MakeCharacter()) << round;
        EXPECT_EQ(occupant.GetCharacter()->GetCharacterType(), kPersonType) << round;
        EXPECT_EQ(occupant.GetCharacter()->GetCurrentVehicle(), car) << round;
        EXPECT_EQ(occupant.GetCharacterType(), kPersonType) << round;
    }
    occupant.Release();

    // A stored type without its model: the next driver is a resident one of the car's group.
    TrafficOccupant stranger;
    ASSERT_TRUE(stranger.Initialise(&agent, car->GetDefinition(), 1, 1.0f, kTypeNotResident));
    ASSERT_FALSE(m_roster->IsResident(kTypeNotResident));
    stranger.Release();
    ASSERT_TRUE(stranger.MakeCharacter());
    EXPECT_NE(stranger.GetCharacterType(), kTypeNotResident);
    EXPECT_TRUE(m_roster->IsResident(stranger.GetCharacterType())) << stranger.GetCharacterType();
    EXPECT_EQ(stranger.GetCharacter()->GetCharacterType(), stranger.GetCharacterType());
    stranger.Release();
    agent.AttachVehicle(nullptr);
}

TEST_F(CharacterWorldTest, WithNoCharacterFreeALiveTrafficCarStaysLiveWithoutADriverUntilOneIsFree)
{
    const Vector4 place{0.0f, 0.0f, 0.0f, 1.0f};
    VehicleBody* const car = Spawn(place);
    ASSERT_NE(car, nullptr);
    TrafficAgent agent(5u, 1u);
    agent.Initialise(car, car->GetDefinition(), place, kSide, kUp, kAlongZ, {}, 1, false, false, false);
    // Every character taken by people on foot, and no pedestrians to free one.
    std::vector<Character*> crowd;
    for (int n = 0; n < 512; ++n)
    {
        Character* const person = OnFoot(n % 3, {10.0f + float(n % 20), 0.0f, 10.0f + float(n / 20), 1.0f});
        if (person == nullptr)
            break;
        crowd.push_back(person);
    }
    ASSERT_FALSE(crowd.empty());
    TrafficOccupant occupant;
    EXPECT_FALSE(occupant.Initialise(&agent, car->GetDefinition(), 1, 1.0f, kPersonType));
    EXPECT_FALSE(occupant.MakeCharacter());
    EXPECT_EQ(occupant.GetCharacter(), nullptr);
    EXPECT_EQ(agent.GetLiveVehicle(), car) << "the car stays live";
    // One person goes: the next try seats a driver.
    m_manager->RemoveCharacter(crowd.back());
    ASSERT_TRUE(occupant.MakeCharacter());
    EXPECT_EQ(occupant.GetCharacter()->GetCurrentVehicle(), car);
    occupant.Release();
    agent.AttachVehicle(nullptr);
}

// A pedestrian's own weapon: its type by the era, and the armed attacker that draws it and fires it
// through its character while the manager runs it.
#include "characters/animation/CharacterModelRoster.h"
#include "tests/ai/population/pedestrians/PedestrianFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
/// A character that takes the weapon it is asked to draw, can aim anywhere and records the shots
/// it is asked for with the state its pedestrian was in.
class ShootingCharacter : public PlacedCharacter
{
public:
    void RequestDrawWeapon(Weapon* weapon) override
    {
        m_drawn = weapon;
        m_armed = weapon != nullptr;
    }
    void RequestHolster() override { m_armed = false; }
    bool CanAimAt(const Vector4& /*point*/) const override { return true; }
    void RequestFireAt(int32_t /*kind*/, float /*value*/, float distance) override
    {
        m_shotDistances.push_back(distance);
        m_shotStates.push_back(m_driver != nullptr ? m_driver->GetState() : -1);
    }

    Weapon* m_drawn = nullptr;
    const Pedestrian* m_driver = nullptr;
    std::vector<float> m_shotDistances;
    std::vector<int32_t> m_shotStates;
};

/// A person to aim at, whose centre is a metre above its feet.
class TargetCharacter : public PlacedCharacter
{
public:
    void GetCentrePointSmoothed(Vector4& out) const override
    {
        out = Vector4{m_position.x, m_position.y + 1.0f, m_position.z, 1.0f};
    }
};

class PedestrianWeaponTest : public PedestrianTest
{
protected:
    void TearDown() override
    {
        ServiceTable[EService_CharacterModelRoster] = nullptr;
        PedestrianTest::TearDown();
    }
    void SetEra(int era)
    {
        m_roster.SetEra(era);
        ServiceTable[EService_CharacterModelRoster] = static_cast<CharacterRosterService*>(&m_roster);
    }

    CharacterModelRoster m_roster;
};
} // namespace

TEST_F(PedestrianWeaponTest, TheEraChoosesTheWeaponWithUnlimitedAmmunition)
{
    struct Case
    {
        int m_era; // -1: no roster
        int32_t m_type;
    };
    for (const Case c : {Case{-1, 0}, Case{0, 0}, Case{1, 7}})
    {
        if (c.m_era >= 0)
            SetEra(c.m_era);
        PlacedCharacter character;
        Pedestrian* const pedestrian =
            OnWalkway(character, Vector4{0.0f, 0.0f, 0.0f, 1.0f}, Vector4{0.0f, 0.0f, 20.0f, 1.0f});
        ASSERT_NE(pedestrian, nullptr);
        EXPECT_EQ(pedestrian->GetWeapon().GetWeaponType(), c.m_type) << "era " << c.m_era;
        EXPECT_EQ(pedestrian->GetWeapon().GetAmmunition(), Weapon::kUnlimitedAmmunition) << "era " << c.m_era;
        EXPECT_TRUE(pedestrian->GetWeapon().IsUnlimited()) << "era " << c.m_era;
        m_manager->ReleasePedestrian(pedestrian);
    }
}

TEST_F(PedestrianWeaponTest, AStandOffDrawsThePedestriansWeaponAndFiresOnlyWhileAttacking)
{
    SetEra(1);
    TargetCharacter target;
    target.m_position = Vector4{0.0f, 0.0f, 5.0f, 1.0f};
    ShootingCharacter character;
    Pedestrian* const pedestrian =
        OnWalkway(character, Vector4{0.0f, 0.0f, 0.0f, 1.0f}, Vector4{0.0f, 0.0f, 20.0f, 1.0f});
    ASSERT_NE(pedestrian, nullptr);
    character.m_driver = pedestrian;
    m_manager->SetWaitingForTraffic(false);

    // Walking along, unarmed: nothing is drawn and nothing fired.
    for (int step = 0; step < 120; ++step)
    {
        ++m_clock.m_worldTickCount;
        m_manager->Update();
    }
    EXPECT_EQ(character.m_drawn, nullptr);
    EXPECT_TRUE(character.m_shotDistances.empty());

    character.m_target.SetObject(&target);
    pedestrian->React(4, 0);
    // The whole stand-off (ready, stand, confront, look, attack, hurry) and on into the run.
    for (int step = 0; step < 600; ++step)
    {
        ++m_clock.m_worldTickCount;
        m_manager->Update();
    }
    EXPECT_EQ(character.m_drawn, &pedestrian->GetWeapon()) << "its own weapon, not one of the character's";
    EXPECT_EQ(character.m_drawn != nullptr ? character.m_drawn->GetWeaponType() : -1, 7);
    ASSERT_FALSE(character.m_shotDistances.empty()) << "the attack fires";
    EXPECT_NEAR(character.m_shotDistances.front(), std::sqrt(26.0f), 1e-4f) << "at the target's centre";
    for (const int32_t state : character.m_shotStates)
        EXPECT_EQ(state, EPedestrianState_Attack);
}

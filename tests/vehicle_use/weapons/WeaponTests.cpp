/*
 * Checks how a weapon fires, cools down, reloads and counts its ammunition, and what the
 * definition table answers for each type. The fixture fills the table with its defaults before
 * each test, and the tests build weapons from it by type number, most on the stack and some
 * through the table's pool. A Rewards object supplies unlocked rewards to the Weapon class as a
 * whole, so results for reloads and ammunition caps depend on whether one is in scope.
 */
#include "core/app/seams/PlayerRewardQuery.h"
#include "core/registry/DeleteObject.h"
#include "vehicle_use/weapons/Weapon.h"
#include "vehicle_use/weapons/WeaponDefinitions.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace
{
// The destructor sets the registration to null, not back to an earlier object, so two of these
// must not overlap. Keep it in a named local: a temporary would unregister at the end of its own
// statement.
class Rewards final : public PlayerRewardQuery
{
public:
    explicit Rewards(std::set<int> unlocked) : m_unlocked(std::move(unlocked)) { Weapon::SetRewards(this); }
    ~Rewards() override { Weapon::SetRewards(nullptr); }
    bool IsRewardUnlocked(int reward) const override { return m_unlocked.count(reward) != 0; }

private:
    std::set<int> m_unlocked;
};

class WeaponTest : public ::testing::Test
{
protected:
    void SetUp() override { m_definitions.SetDefaults(); }

    /// A weapon of the type with the given reserve and clip.
    Weapon Make(int32_t type, uint32_t ammunition, uint32_t clip) const
    {
        return Weapon(m_definitions.GetDefinition(type), ammunition, clip, false, 0);
    }

    WeaponDefinitions m_definitions;
};
} // namespace

TEST_F(WeaponTest, AnEmptyClipRefusesTheShotButStillStartsCooldownAndHeat)
{
    Weapon pistol = Make(1, 10, 0);
    EXPECT_FALSE(pistol.Fire());
    EXPECT_EQ(pistol.GetCooldown(), 24);
    EXPECT_EQ(pistol.GetHeat(), 48);
    EXPECT_FALSE(pistol.IsReady());
    EXPECT_FALSE(pistol.CanFire());
}

TEST_F(WeaponTest, CooldownAndHeatFollowTheShotInterval)
{
    struct Case
    {
        int32_t type;
        int32_t cooldown;
        int32_t heat;
    };
    // 0.1 s, 0.05 s and 0 s between shots.
    for (const Case c : {Case{4, 12, 24}, Case{14, 6, 12}, Case{15, 0, 0}})
    {
        Weapon weapon = Make(c.type, 0, 5);
        weapon.Fire();
        EXPECT_EQ(weapon.GetCooldown(), c.cooldown) << c.type;
        EXPECT_EQ(weapon.GetHeat(), c.heat) << c.type;
        // Each tick takes one from both counters. Type 4 starts at 12 and 24, so 12 ticks leave a
        // cooldown of 0 and a heat of 12; type 15 is ready without a tick.
        for (int32_t i = 0; i < c.cooldown; ++i)
            weapon.Tick();
        EXPECT_TRUE(weapon.IsReady()) << c.type;
        EXPECT_EQ(weapon.GetHeat(), c.heat - c.cooldown) << c.type;
    }
}

TEST_F(WeaponTest, TheHeatMeterStopsAtItsTopWhereTheSpreadIsTheMaximumExactly)
{
    Weapon rifle = Make(4, 0, 30);
    EXPECT_FLOAT_EQ(rifle.GetSpread(), 0.0f);
    // No tick comes between the shots, so firing during the cooldown has to add heat too. At 24 a
    // shot, ten would reach 240 without the stop.
    for (int i = 0; i < 10; ++i)
        rifle.Fire();
    EXPECT_EQ(rifle.GetHeat(), Weapon::kMaxHeat);
    // Compared exactly, without a float tolerance, because full heat must give the table's maximum
    // itself.
    EXPECT_EQ(rifle.GetSpread(), m_definitions.GetSpreadMax(4));
    rifle.Tick();
    EXPECT_LT(rifle.GetSpread(), m_definitions.GetSpreadMax(4));
}

TEST_F(WeaponTest, ReloadsTakeWhatTheReserveHolds)
{
    struct Case
    {
        uint32_t reserve;
        uint32_t clipAfter;
        uint32_t reserveAfter;
    };
    // The clip of type 5 holds 8: from a reserve of 5 all 5 move over, from 20 only 8 do and 12
    // stay.
    for (const Case c : {Case{5, 5, 0}, Case{20, 8, 12}})
    {
        Weapon shotgun = Make(5, c.reserve, 0);
        EXPECT_TRUE(shotgun.Reload());
        EXPECT_EQ(shotgun.GetRoundsInClip(), c.clipAfter) << c.reserve;
        EXPECT_EQ(shotgun.GetAmmunition(), c.reserveAfter) << c.reserve;
    }
    Weapon empty = Make(5, 0, 0);
    EXPECT_FALSE(empty.Reload());
    Weapon full = Make(5, 10, 8);
    EXPECT_FALSE(full.Reload());
    // A clip overfilled by hand does not wrap the reserve round.
    Weapon overfilled = Make(5, 10, 12);
    EXPECT_TRUE(overfilled.Reload());
    // The 4 rounds above 8 return to the reserve, so the total of 22 is kept: 12 + 10 before, 8 +
    // 14 after.
    EXPECT_EQ(overfilled.GetRoundsInClip(), 8u);
    EXPECT_EQ(overfilled.GetAmmunition(), 14u);
}

TEST_F(WeaponTest, FreeReloadsAndOneRoundAtATime)
{
    Weapon shotgun = Make(5, 2, 6);
    EXPECT_TRUE(shotgun.LoadOneRound());
    EXPECT_EQ(shotgun.GetRoundsInClip(), 7u);
    EXPECT_EQ(shotgun.GetAmmunition(), 1u);
    const Rewards freeReloads({Weapon::kFreeReloadReward});
    Weapon dry = Make(5, 0, 0);
    EXPECT_TRUE(dry.CanReload());
    EXPECT_TRUE(dry.Reload());
    EXPECT_EQ(dry.GetRoundsInClip(), 8u);
    EXPECT_EQ(dry.GetAmmunition(), 0u);
    // On a full clip the call still reports true under this reward, but adds no ninth round.
    EXPECT_TRUE(dry.LoadOneRound());
    EXPECT_EQ(dry.GetRoundsInClip(), 8u);
}

TEST_F(WeaponTest, AmmunitionIsCappedAndTheCapDoublesWithTheReward)
{
    Weapon rifle = Make(4, 0, 0);
    rifle.SetAmmunition(5000);
    EXPECT_EQ(rifle.GetAmmunition(), 600u);
    rifle.SetAmmunition(590);
    rifle.AddClips(1);
    EXPECT_EQ(rifle.GetAmmunition(), 600u);
    rifle.SetAmmunition(0);
    rifle.AddRounds(0xFFFFFFFFu);
    EXPECT_EQ(rifle.GetAmmunition(), 600u);
    // Wrapping 32-bit arithmetic would treat this count as minus one and leave the reserve one
    // clip below 600.
    rifle.AddClips(0xFFFFFFFFu);
    EXPECT_EQ(rifle.GetAmmunition(), 600u);
    {
        // The rifle is older than the reward, so the cap has to be looked up at each call and not
        // fixed at construction.
        const Rewards doubled({Weapon::kDoubleAmmunitionReward});
        EXPECT_EQ(rifle.GetMaxAmmunition(), 1200u);
        rifle.SetAmmunition(5000);
        EXPECT_EQ(rifle.GetAmmunition(), 1200u);
    }
    rifle.SetUnlimited(true);
    EXPECT_EQ(rifle.GetAmmunition(), 999u);
    rifle.AddClips(3);
    rifle.AddRounds(3);
    EXPECT_EQ(rifle.GetAmmunition(), 999u);
}

TEST_F(WeaponTest, DamageFallsIntoTheDistanceBands)
{
    struct Case
    {
        int32_t type;
        float distance;
        float damage;
    };
    // A distance on a boundary belongs to the farther band: for type 15, 9.99 gives 0.1 and 10.0
    // gives 0.6.
    const std::vector<Case> cases = {{15, 9.99f, 0.1f}, {15, 10.0f, 0.6f}, {15, 199.9f, 0.0f}, {15, 99.0f, 0.3f},
                                     {2, 199.9f, 1.0f}, {2, 200.0f, 0.0f},  {99, 5.0f, 0.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(m_definitions.GetDamageFactor(c.type, c.distance), c.damage) << c.type << " " << c.distance;
}

TEST_F(WeaponTest, LookUpsOutsideTheTableAnswerTheirFallbacks)
{
    EXPECT_EQ(m_definitions.GetRange(18), 0.0f);
    EXPECT_EQ(m_definitions.GetSpreadMin(-1), 0.0f);
    EXPECT_EQ(m_definitions.GetSpreadMax(40), 0.0f);
    EXPECT_EQ(m_definitions.GetHands(18), -2);
    EXPECT_EQ(m_definitions.GetDefinition(18).m_type, 0);
    EXPECT_EQ(m_definitions.GetHands(4), 2);
    EXPECT_EQ(m_definitions.GetRange(4), 120.0f);
    // The animations' hands: the empty hand holds nothing.
    EXPECT_EQ(GetHeldWeaponHands(kNoWeaponType), 0);
    EXPECT_EQ(GetHeldWeaponHands(2), 1);
    EXPECT_EQ(GetHeldWeaponHands(10), 2);
}

TEST_F(WeaponTest, TheAlwaysUnlimitedTypesAndTheEmptyHand)
{
    Weapon revolver;
    // Type 7 is unlimited by its type, so the false passed here has no effect.
    revolver.Initialise(m_definitions.GetDefinition(7), 5, false, 0);
    EXPECT_TRUE(revolver.IsUnlimited());
    EXPECT_EQ(revolver.GetAmmunition(), 999u);
    revolver.SetUnlimited(false);
    EXPECT_TRUE(revolver.IsUnlimited()) << "no flag takes the pistol's unlimited rounds away";
    EXPECT_EQ(revolver.GetAmmunition(), 999u);
    const Weapon defaulted;
    EXPECT_EQ(defaulted.GetWeaponType(), 0);
    EXPECT_TRUE(defaulted.IsUnlimited());
    // Clearing a copy lets the last check show that the original keeps its type 7.
    Weapon hand = revolver;
    hand.Clear();
    EXPECT_TRUE(hand.IsNone());
    EXPECT_EQ(hand.GetModelNumber(), 11);
    EXPECT_FALSE(hand.IsUnlimited());
    EXPECT_EQ(hand.GetAmmunition(), 0u);
    EXPECT_EQ(revolver.GetWeaponType(), 7);
}

TEST_F(WeaponTest, ThePoolHoldsTenWeapons)
{
    std::vector<Weapon*> made;
    for (int i = 0; i < WeaponDefinitions::kPoolCapacity; ++i)
    {
        Weapon* const weapon = m_definitions.CreateWeapon(3);
        ASSERT_NE(weapon, nullptr) << i;
        EXPECT_EQ(weapon->GetRoundsInClip(), 32u);
        EXPECT_EQ(weapon->GetAmmunition(), 0u);
        made.push_back(weapon);
    }
    EXPECT_EQ(m_definitions.CreateWeapon(3), nullptr);
    // Deleting a weapon frees its slot, so the next creation succeeds although the pool was full.
    DeleteObject(made.back());
    made.pop_back();
    Weapon* const again = m_definitions.CreateWeapon(0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetAmmunition(), 999u);
    made.push_back(again);
    EXPECT_EQ(m_definitions.CreateWeapon(-1), nullptr);
    for (Weapon* weapon : made)
        DeleteObject(weapon);
}

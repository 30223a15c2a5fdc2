/*
 * Checks how a weapon inventory adds, orders, selects, empties and returns its weapons. The
 * fixture publishes its own WeaponDefinitions in the service table, and the inventory's weapons
 * come from that object's limited pool. Selection runs in two stages: SelectBestUsable sets the
 * pending weapon, and ApplySelection then makes it current. TakeRoundsFrom copies counters back
 * from a held Weapon, which is a separate object from the owned one of the same type.
 */
#include "control/player/WeaponInventory.h"
#include "core/registry/ServiceTable.h"
#include "vehicle_use/weapons/Weapon.h"
#include "vehicle_use/weapons/WeaponDefinitions.h"
#include "world/WorldServiceIds.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
class WeaponInventoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Weapon::SetRewards(nullptr);
        m_definitions.SetDefaults();
        ServiceTable[EWorldService_WeaponDefinitions] = &m_definitions;
    }
    void TearDown() override
    {
        // The weapons go back to the pool while the definitions are still published; the slot is
        // emptied after that, so the table keeps no pointer to a member about to be destroyed.
        m_inventory.Clear();
        ServiceTable[EWorldService_WeaponDefinitions] = nullptr;
    }
    std::vector<int32_t> Types() const
    {
        std::vector<int32_t> types;
        for (int32_t i = 0; i < m_inventory.GetCount(); ++i)
            types.push_back(m_inventory.GetAt(i)->GetWeaponType());
        return types;
    }
    // Both counters must reach zero: a weapon with an empty clip but rounds in reserve still
    // counts as usable, because it can be reloaded.
    static void Empty(Weapon& weapon)
    {
        weapon.SetRoundsInClip(0);
        weapon.SetAmmunition(0);
    }

    // Declared before the inventory so that it is destroyed after it: the inventory's weapons come
    // from this object's pool.
    WeaponDefinitions m_definitions;
    WeaponInventory m_inventory;
};

TEST_F(WeaponInventoryTest, TheSameTypeTwiceKeepsOneWeaponAndAddsTheClips)
{
    // The result is true when the type was already owned. A newly made weapon gives false, and so
    // does an add that fails, so false alone does not tell a caller that a weapon was added.
    EXPECT_FALSE(m_inventory.AddWeapon(2, 2, false));
    EXPECT_TRUE(m_inventory.AddWeapon(2, 3, true));
    ASSERT_EQ(m_inventory.GetCount(), 1);
    const Weapon* const weapon = m_inventory.FindWeapon(2);
    ASSERT_NE(weapon, nullptr);
    // The reserve counts rounds, not clips: 2 clips and then 3 more, at 7 rounds a clip, make 35.
    // The full clip a new weapon starts with is not part of it.
    EXPECT_EQ(weapon->GetAmmunition(), 5u * 7u);
    EXPECT_FALSE(weapon->IsUnlimited()) << "the second call's unlimited argument is ignored";
}

TEST_F(WeaponInventoryTest, KeepsTheDefinitionsOrderWhateverTheOrderOfAdding)
{
    m_inventory.AddWeapon(9, 1, false);
    m_inventory.AddWeapon(2, 1, false);
    m_inventory.AddWeapon(4, 1, false);
    EXPECT_EQ(Types(), (std::vector<int32_t>{2, 4, 9}));
    m_inventory.AddWeapon(14, 1, false);
    m_inventory.AddWeapon(3, 1, false);
    EXPECT_EQ(Types(), (std::vector<int32_t>{2, 3, 4, 9, 14}));
    EXPECT_TRUE(m_inventory.IsHighestOrdered(14));
    EXPECT_FALSE(m_inventory.IsHighestOrdered(9));
    Weapon* found = nullptr;
    m_inventory.FindByType(found, 4);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetWeaponType(), 4);
    EXPECT_EQ(m_inventory.FindWeapon(5), nullptr);
}

TEST_F(WeaponInventoryTest, TheFirstWeaponIsPendingAndCurrentWhenUsable)
{
    EXPECT_EQ(m_inventory.GetSelectedType(), -1);
    EXPECT_EQ(m_inventory.GetPendingType(), -1);
    m_inventory.AddWeapon(4, 0, false);
    EXPECT_EQ(m_inventory.GetPendingType(), 4);
    EXPECT_EQ(m_inventory.GetSelectedType(), 4) << "a new weapon has a full clip";
    m_inventory.AddWeapon(2, 0, false);
    EXPECT_EQ(m_inventory.GetPendingType(), 4) << "later weapons leave the selection alone";
    EXPECT_EQ(m_inventory.GetCurrent(), m_inventory.FindWeapon(4));
}

TEST_F(WeaponInventoryTest, SelectBestUsablePassesOverTheLaunchersUnlessForced)
{
    m_inventory.AddWeapon(2, 1, false);
    m_inventory.AddWeapon(6, 1, false);
    EXPECT_TRUE(m_inventory.SelectBestUsable(false));
    EXPECT_EQ(m_inventory.GetPendingType(), 2);
    EXPECT_TRUE(m_inventory.SelectBestUsable(true));
    EXPECT_EQ(m_inventory.GetPendingType(), 6);
    // Type 2 is still current here, because choosing the best weapon moves just the pending one.
    // That difference is why the first ApplySelection returns true and the second, with 6 in both
    // places, returns false.
    EXPECT_TRUE(m_inventory.ApplySelection());
    EXPECT_EQ(m_inventory.GetSelectedType(), 6);
    EXPECT_FALSE(m_inventory.ApplySelection()) << "pending is current already";
}

TEST_F(WeaponInventoryTest, CyclingWrapsAndSkipsWeaponsThatCannotBeUsed)
{
    m_inventory.AddWeapon(2, 1, false);
    m_inventory.AddWeapon(3, 1, false);
    m_inventory.AddWeapon(4, 1, false);
    EXPECT_EQ(m_inventory.Cycle(false), 3);
    EXPECT_EQ(m_inventory.Cycle(false), 4);
    EXPECT_EQ(m_inventory.Cycle(false), 2) << "forwards from the last wraps to the first";
    EXPECT_EQ(m_inventory.Cycle(true), 4) << "backwards from the first wraps to the last";

    Weapon* const emptied = m_inventory.FindWeapon(2);
    Empty(*emptied);
    EXPECT_FALSE(m_inventory.IsUsable(*emptied));
    // From 4 the next in turn is 2, which is empty, so the step goes on to 3. Once 4 is emptied
    // too, a step from 3 passes 4 and 2 and ends on 3 again instead of finding nothing.
    EXPECT_EQ(m_inventory.Cycle(false), 3) << "the empty weapon is skipped";
    Empty(*m_inventory.FindWeapon(4));
    EXPECT_EQ(m_inventory.Cycle(false), 3) << "the one usable weapon comes back to itself";
    EXPECT_EQ(m_inventory.Cycle(true), 3);
}

TEST_F(WeaponInventoryTest, AnEmptyWeaponIsUsableOnlyWhileItCanBeReloaded)
{
    m_inventory.AddWeapon(2, 1, false);
    Weapon& weapon = *m_inventory.FindWeapon(2);
    weapon.SetRoundsInClip(0);
    EXPECT_TRUE(m_inventory.IsUsable(weapon)) << "ammunition is left to reload";
    weapon.SetAmmunition(0);
    EXPECT_FALSE(m_inventory.IsUsable(weapon));
    // GiveAmmo counts rounds where AddWeapon counts clips: 4 here means four rounds in reserve,
    // not 28. The clip is still empty, so the weapon is usable through its reserve alone.
    m_inventory.GiveAmmo(2, 4);
    EXPECT_EQ(weapon.GetAmmunition(), 4u);
    EXPECT_TRUE(m_inventory.IsUsable(weapon));
}

TEST_F(WeaponInventoryTest, GivingAmmunitionForANewTypeAddsItsWeapon)
{
    m_inventory.GiveAmmo(9, 60);
    ASSERT_EQ(m_inventory.GetCount(), 1);
    EXPECT_EQ(m_inventory.FindWeapon(9)->GetAmmunition(), 60u);
    EXPECT_EQ(m_inventory.GetSelectedType(), 9);
}

TEST_F(WeaponInventoryTest, AWeaponThePoolCannotMakeChangesNothing)
{
    const int32_t types[] = {1, 2, 3, 4, 5, 6, 8, 9, 10, 11};
    for (int32_t type : types)
        m_inventory.AddWeapon(type, 1, false);
    ASSERT_EQ(m_inventory.GetCount(), WeaponDefinitions::kPoolCapacity);
    m_inventory.Cycle(false);
    const Weapon* const current = m_inventory.GetCurrent();
    const Weapon* const pending = m_inventory.GetPending();

    EXPECT_FALSE(m_inventory.AddWeapon(12, 1, false));
    EXPECT_EQ(m_inventory.GetCount(), WeaponDefinitions::kPoolCapacity);
    EXPECT_EQ(m_inventory.FindWeapon(12), nullptr);
    EXPECT_EQ(m_inventory.GetCurrent(), current);
    EXPECT_EQ(m_inventory.GetPending(), pending);
    EXPECT_FALSE(m_inventory.AddWeapon(-1, 1, false)) << "an unknown type makes nothing";
    EXPECT_EQ(m_inventory.GetCount(), WeaponDefinitions::kPoolCapacity);
}

TEST_F(WeaponInventoryTest, ClearingReturnsTheWeaponsToThePool)
{
    // Three rounds of ten weapons ask for more than the pool holds at once, so the later rounds
    // reach a count of 10 only if Clear handed the earlier weapons back.
    for (int round = 0; round < 3; ++round)
    {
        for (int32_t type = 1; type <= 10; ++type)
            m_inventory.AddWeapon(type, 1, false);
        EXPECT_EQ(m_inventory.GetCount(), 10) << "round " << round;
        m_inventory.Clear();
        EXPECT_EQ(m_inventory.GetCount(), 0);
        EXPECT_EQ(m_inventory.GetCurrent(), nullptr);
        EXPECT_EQ(m_inventory.GetPending(), nullptr);
    }
}

TEST_F(WeaponInventoryTest, TheHeldWeaponsRoundsGoBackToItsType)
{
    m_inventory.AddWeapon(2, 2, false);
    // A separate weapon of type 2 with 9 rounds in reserve and 3 in the clip. The owned one starts
    // with 14 and a full clip of 7, so ending at 9 and 3 shows that the counters are replaced, not
    // added.
    Weapon held(m_definitions.GetDefinition(2), 9, 3, false, 0);
    m_inventory.TakeRoundsFrom(held);
    EXPECT_EQ(m_inventory.FindWeapon(2)->GetRoundsInClip(), 3u);
    EXPECT_EQ(m_inventory.FindWeapon(2)->GetAmmunition(), 9u);
}

/// The era's pistols, given as a giver of limited weapons would give them.
class AlwaysUnlimitedTest : public WeaponInventoryTest, public ::testing::WithParamInterface<int32_t>
{
};

TEST_P(AlwaysUnlimitedTest, ThePistolStaysUnlimitedAfterItsHeldCopyIsEmptied)
{
    const int32_t type = GetParam();
    m_inventory.AddWeapon(type, 5, false);
    const Weapon* const owned = m_inventory.FindWeapon(type);
    ASSERT_NE(owned, nullptr);
    EXPECT_TRUE(owned->IsUnlimited()) << "whatever flag the giver passes";
    // The character's hand holds a copy; every step the copy's counters go back to the inventory.
    Weapon held(*owned);
    held.SetRoundsInClip(0);
    m_inventory.TakeRoundsFrom(held);
    EXPECT_EQ(owned->GetRoundsInClip(), 0u);
    EXPECT_TRUE(owned->IsUnlimited());
    EXPECT_EQ(owned->GetAmmunition(), Weapon::kUnlimitedAmmunition) << "the reserve is not emptied";
    EXPECT_TRUE(m_inventory.IsUsable(*owned)) << "an empty pistol can still be reloaded, so cycling offers it";
    // The next draw copies it again: that copy reloads a full clip.
    Weapon drawn(*owned);
    EXPECT_TRUE(drawn.Reload());
    EXPECT_EQ(drawn.GetRoundsInClip(), drawn.GetClipSize());
}

INSTANTIATE_TEST_SUITE_P(EraPistols, AlwaysUnlimitedTest, ::testing::Values(0, 7));

TEST_F(WeaponInventoryTest, ANegativeClipCountGivesNoRounds)
{
    // Multiplied out, -1 clip of 7 rounds would be -7, which an unsigned reserve would hold as a
    // huge number; a negative count is taken as no clips instead.
    m_inventory.AddWeapon(2, -1, false);
    ASSERT_NE(m_inventory.FindWeapon(2), nullptr);
    EXPECT_EQ(m_inventory.FindWeapon(2)->GetAmmunition(), 0u);
    m_inventory.AddWeapon(2, -3, false);
    EXPECT_EQ(m_inventory.FindWeapon(2)->GetAmmunition(), 0u) << "nor to a weapon already owned";
}
} // namespace

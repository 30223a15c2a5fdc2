// A weapon picked up over the player's real inventory: a new weapon that ranks at least as high as
// the current one is chosen and comes into the hand of a player who held one; one merged into an
// owned weapon only adds its clips; a player with nothing in hand is handed nothing.
#include "control/player/InventoryWeaponStore.h"
#include "control/player/WeaponInventory.h"
#include "core/registry/ServiceTable.h"
#include "missions/world/CollectablesManager.h"
#include "tests/support/characters/IdleCharacter.h"
#include "vehicle_use/weapons/Weapon.h"
#include "vehicle_use/weapons/WeaponDefinitions.h"
#include "world/GameWorld.h"
#include "world/MissionTextDisplay.h"
#include "world/PickupKinds.h"
#include "world/WorldServiceIds.h"
#include "world/static/ActiveEntitySet.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
/// A player's character at the origin holding a copy of a weapon, or nothing, and noting the weapon
/// it is asked to draw.
class HoldingCharacter final : public IdleCharacter
{
public:
    bool HasHeldWeapon() const override { return !m_held.IsNone(); }
    Weapon* GetHeldWeapon() const override { return HasHeldWeapon() ? const_cast<Weapon*>(&m_held) : nullptr; }
    int32_t GetHeldWeaponType() const override { return m_held.GetWeaponType(); }
    void RequestDrawWeapon(Weapon* weapon) override { m_drawn = weapon; }

    Weapon m_held;
    Weapon* m_drawn = nullptr;
};

class InventoryPlayer final : public PlayerObject
{
public:
    CharacterInterface* GetCharacter() override { return &m_character; }
    PlayerWeaponStore* GetWeaponStore() override { return &m_store; }
    const Weapon* GetCurrentWeapon() const override { return m_inventory.GetCurrent(); }

    HoldingCharacter m_character;
    WeaponInventory m_inventory;
    InventoryWeaponStore m_store{m_inventory};
};

struct HandCase
{
    const char* m_name;
    /// The weapons owned before (the first current), and whether the character holds the current.
    std::vector<int32_t> m_owned;
    bool m_holding;
    int32_t m_pickedUp;
    /// The weapon drawn (-1: none asked for) and the current one afterwards.
    int32_t m_drawn;
    int32_t m_currentAfter;
};

class PickupWeaponInHandTest : public ::testing::TestWithParam<HandCase>
{
protected:
    void SetUp() override
    {
        m_definitions.SetDefaults();
        ServiceTable[EWorldService_WeaponDefinitions] = &m_definitions;
        m_spatial->Initialise();
        ServiceTable[EWorldService_ActiveEntitySet] = m_spatial.get();
        ServiceTable[EWorldService_GameWorld] = &m_world;
        ServiceTable[EWorldService_MissionTextDisplay] = &m_texts;
        m_player = std::make_unique<InventoryPlayer>();
        m_world.SetPlayer(m_player.get());
        m_manager.Reset();
    }
    void TearDown() override
    {
        m_world.SetPlayer(nullptr);
        m_player.reset();
        for (const int slot : {int(EWorldService_ActiveEntitySet), int(EWorldService_GameWorld),
                               int(EWorldService_MissionTextDisplay), int(EWorldService_WeaponDefinitions)})
            ServiceTable[slot] = nullptr;
    }

    WeaponDefinitions m_definitions;
    std::unique_ptr<ActiveEntitySet> m_spatial = std::make_unique<ActiveEntitySet>();
    GameWorld m_world;
    MissionTextDisplay m_texts;
    std::unique_ptr<InventoryPlayer> m_player;
    CollectablesManager m_manager;
};

TEST_P(PickupWeaponInHandTest, ANewWeaponRankingHighEnoughComesIntoAHandThatHeldOne)
{
    const HandCase& c = GetParam();
    WeaponInventory& inventory = m_player->m_inventory;
    for (const int32_t type : c.m_owned)
        inventory.AddWeapon(type, 2, false);
    ASSERT_TRUE(inventory.Select(c.m_owned.front()));
    ASSERT_NE(inventory.GetCurrent(), nullptr);
    if (c.m_holding)
        m_player->m_character.m_held = *inventory.GetCurrent();
    else
        m_player->m_character.m_held.Clear();
    const uint32_t ammunitionBefore =
        inventory.FindWeapon(c.m_pickedUp) != nullptr ? inventory.FindWeapon(c.m_pickedUp)->GetAmmunition() : 0;

    ASSERT_FALSE(
        m_manager.Spawn(Matrix44::Identity(), PickupKindOfWeapon(c.m_pickedUp), 0.0f, 0.0f, false, nullptr).IsNull());
    m_manager.Update();

    ASSERT_NE(inventory.FindWeapon(c.m_pickedUp), nullptr) << "taken";
    EXPECT_GT(inventory.FindWeapon(c.m_pickedUp)->GetAmmunition(), ammunitionBefore) << "its clip added";
    const Weapon* const drawn = m_player->m_character.m_drawn;
    EXPECT_EQ(drawn != nullptr ? drawn->GetWeaponType() : -1, c.m_drawn);
    if (drawn != nullptr)
    {
        EXPECT_EQ(drawn, inventory.GetCurrent()) << "the inventory's own";
    }
    EXPECT_EQ(inventory.GetCurrent()->GetWeaponType(), c.m_currentAfter);
}

INSTANTIATE_TEST_SUITE_P(Pickups, PickupWeaponInHandTest,
                         ::testing::Values(HandCase{"new_and_higher_with_one_held", {0}, true, 2, 2, 2},
                                           HandCase{"merged_into_an_owned_one", {0, 2}, true, 2, -1, 0},
                                           HandCase{"nothing_held", {0}, false, 2, -1, 2},
                                           HandCase{"new_and_lower", {4}, true, 3, -1, 4}),
                         [](const ::testing::TestParamInfo<HandCase>& param) {
                             return std::string(param.param.m_name);
                         });
} // namespace

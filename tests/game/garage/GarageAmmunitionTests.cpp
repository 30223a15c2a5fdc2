// The ammunition page: which garage sells which clips, the held ammunition it shows, a clip bought
// with the price taken, and "MaxAmmo" when one more clip would pass the weapon's maximum.
#include "tests/game/garage/GarageFixture.h"

#include "game/garage/GarageAmmunition.h"
#include "tests/support/world/ArmedTestPlayer.h"
#include "game/garage/GaragePages.h"
#include "game/garage/GarageShop.h"
#include "vehicle_use/weapons/WeaponDefinitions.h"
#include "world/GameWorld.h"
#include "world/WorldServiceIds.h"
#include "world/seams/SimulationSeams.h"

#include <map>

namespace
{
class GarageAmmunitionTest : public GarageFixture
{
protected:
    GarageAmmunitionTest()
    {
        m_world.SetPlayer(&m_player);
        ServiceTable[EWorldService_GameWorld] = &m_world;
    }
    ~GarageAmmunitionTest() override
    {
        m_world.ClearPlayer();
        ServiceTable[EWorldService_GameWorld] = nullptr;
    }

    GameWorld m_world;
    ArmedTestPlayer m_player;
    GarageShop m_shop{m_editor};
    GaragePages m_pages{m_editor, m_shop};
};
} // namespace

TEST_F(GarageAmmunitionTest, TheThenGarageSellsClipsForTheHeldWeaponsUpToTheirMaximum)
{
    EXPECT_EQ(m_pages.OnQuery("ammo_enter", nullptr).m_value, GaragePageReply::kDisabled) << "no weapon held";
    constexpr int32_t kService9 = 3;
    const WeaponDefinition& definition = FixedWeaponDefinition(kService9);
    m_player.m_weapons.m_ammunition[kService9] = 40;
    EXPECT_EQ(m_pages.OnQuery("ammo_enter", nullptr).m_value, GaragePageReply::kEnabled);
    EXPECT_EQ(m_pages.OnQuery("ammo_val_service9", nullptr).m_value, 40);
    EXPECT_EQ(m_pages.OnQuery("ammo_service9", nullptr).m_value, GaragePageReply::kEnabled);
    EXPECT_EQ(m_pages.OnQuery("ammo_magnum", nullptr).m_value, GaragePageReply::kDisabled);
    EXPECT_STREQ(m_pages.OnAction("ammo_enter", nullptr).m_screen, "BuyAmmo");

    m_account.m_money = 100;
    EXPECT_STREQ(m_pages.OnAction("ammo_service9", nullptr).m_screen, "BuyConf");
    EXPECT_EQ(m_shop.ConfirmPurchase(), GarageShop::EOutcome_Bought);
    EXPECT_EQ(m_account.m_money, 80) << "price index 25";
    EXPECT_EQ(m_player.m_weapons.m_ammunition[kService9], 40 + int32_t(definition.m_clipSize));

    m_player.m_weapons.m_ammunition[kService9] = int32_t(definition.m_maxAmmunition - definition.m_clipSize + 1);
    EXPECT_STREQ(m_pages.OnAction("ammo_service9", nullptr).m_screen, "MaxAmmo");
    EXPECT_EQ(m_shop.GetPurchaseType(), GarageShop::EPurchase_None);
}

TEST_F(GarageAmmunitionTest, EachGarageSellsOnlyItsOwnItems)
{
    for (int32_t item = 0; item < GarageAmmunition::kItemCount; ++item)
    {
        EXPECT_EQ(GarageAmmunition::IsSold(item, false), item <= 4) << item;
        EXPECT_EQ(GarageAmmunition::IsSold(item, true), item >= 5) << item;
        EXPECT_EQ(GarageAmmunition::FindItem(GarageAmmunition::kItems[item].m_name), item);
    }
    EXPECT_EQ(GarageAmmunition::FindItem("knife"), -1);
    m_player.m_weapons.m_ammunition[12] = 0;
    EXPECT_EQ(m_pages.OnQuery("ammo_enter", nullptr).m_value, GaragePageReply::kDisabled)
        << "the Now shotgun is not sold in the Then garage";
    m_shop.SetNowGarage(true);
    EXPECT_EQ(m_pages.OnQuery("ammo_enter", nullptr).m_value, GaragePageReply::kEnabled);
    m_account.m_money = 1000;
    EXPECT_STREQ(m_pages.OnAction("ammo_nowshotgun", nullptr).m_screen, "BuyConf");
    EXPECT_EQ(m_shop.ConfirmPurchase(), GarageShop::EOutcome_Bought);
    EXPECT_EQ(m_account.m_money, 750) << "price index 32 (25) × 10";
}

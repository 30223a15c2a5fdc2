// The game's garage works on the game's own profile: the installed garage is the vehicle editor, the
// stored vehicles land in the profile's garage block and the shop takes the profile's money.
#include "game/garage/GarageAccount.h"
#include "game/garage/GarageData.h"
#include "game/garage/GarageEditor.h"
#include "game/garage/GarageShop.h"
#include "world/seams/GarageAccess.h"
#include "tests/game/session/SessionFixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
class GarageProfileLinkTest : public SessionFixture
{
protected:
    uint32_t SlotWord(int slot)
    {
        uint32_t size = 0;
        const uint8_t* const block = m_profile.GetGarageBlock(size);
        uint32_t word = 0;
        std::memcpy(&word, block + GarageLayout::SlotOffset(slot) + GarageLayout::kModelWord, sizeof word);
        return word;
    }
};
} // namespace

TEST_F(GarageProfileLinkTest, TheGameStoresVehiclesAndPaysThroughItsProfile)
{
    ASSERT_EQ(GarageAccess::Get(), &GarageEditor::Get()) << "the game's garage is the editor";
    ASSERT_NE(GarageAccount::Get(), nullptr);
    EXPECT_TRUE(GarageAccess::Get()->StoreVehicle(47));
    EXPECT_EQ(SlotWord(1), 47u);
    EXPECT_EQ(GarageData::FindStoredVehicle(47), 1);
    EXPECT_TRUE(GarageAccess::Get()->HoldsVehicle(47));
    EXPECT_FALSE(GarageAccess::Get()->StoreVehicle(47));
    EXPECT_EQ(SlotWord(2), GarageLayout::kEmptyModelWord) << "stored once";

    m_profile.SetMoney(5000);
    GarageShop shop(GarageEditor::Get());
    EXPECT_TRUE(shop.Pay(12));
    EXPECT_EQ(m_profile.GetMoney(), 4800);
    m_profile.EarnReward(GarageAccount::kZeroCostReward);
    m_profile.SwitchRewardOn(GarageAccount::kZeroCostReward);
    EXPECT_EQ(shop.GetPrice(12), 0) << "the profile's zero-cost reward";
}

/*
 * Pins the byte layout and the rules of the player profile: its progress, garage and settings
 * blocks, rewards, weapons, money, missions, pickups and control bindings. Tests change the
 * profile through its methods and then read the raw blocks at fixed offsets, or write raw bytes
 * first and ask the methods about them. The fixture gives each test a new profile on a memory file
 * system and resets the shared level data around it. Tables of cases cover the limits, such as
 * reward distances and mission ids.
 */
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "game/codec/ProfileBlocks.h"
#include "game/codec/ProfileLayout.h"
#include "game/profile/PlayerProfile.h"
#include "control/input/InputActionDomain.h"
#include "control/input/KeyMappingScreen.h"
#include "core/time/EventListener.h"
#include "ui/GuiQueryChannel.h"
#include "platform/null/MemoryHostFileSystem.h"
#include "tests/support/world/TestLevelList.h"
#include "vehicles/VehicleSetup.h"
#include "world/levels/LevelData.h"
#include <new>
#include "world/levels/LevelList.h"

#include "control/input/UiActionDefinitions.h"
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
/// A profile whose configuration lives in a memory file system, the run's level list empty.
class ProfileBlocksTest : public ::testing::Test
{
protected:
    // The level data is one shared object, so it is reset on both sides of a test to keep a
    // selected level from reaching the next one.
    ProfileBlocksTest() { LevelData::Get().Reset(); }
    ~ProfileBlocksTest() override { LevelData::Get().Reset(); }

    // The pointer leads into the live block, not to a copy, so tests also use it to plant bytes
    // that the profile then reads.
    uint8_t* Progress()
    {
        uint32_t size = 0;
        return m_profile.GetProgressBlock(size);
    }
    uint8_t* Garage()
    {
        uint32_t size = 0;
        return m_profile.GetGarageBlock(size);
    }
    uint8_t* Settings()
    {
        uint32_t size = 0;
        return m_profile.GetSettingsBlock(size);
    }

    MemoryHostFileSystem m_files;
    // The profile is given the address of m_files, so m_files is declared first: it is built
    // before the profile and destroyed after it.
    PlayerProfile m_profile{&m_files};
};

TEST_F(ProfileBlocksTest, BlockSizesAreThoseOfTheFiles)
{
    uint32_t size = 0;
    m_profile.GetProgressBlock(size);
    EXPECT_EQ(size, 3504u);
    m_profile.GetGarageBlock(size);
    // This is a 4-byte head and 128 slots of 264 bytes: 4 + 128 * 264 = 33796.
    EXPECT_EQ(size, 33796u);
    m_profile.GetSettingsBlock(size);
    EXPECT_EQ(size, 3320u);
}

TEST_F(ProfileBlocksTest, AFreshProgressBlockHoldsItsGoldenValues)
{
    const uint8_t* const a = Progress();
    EXPECT_EQ(LoadU32(a, 0), 0u);
    EXPECT_EQ(LoadU32(a, 4), 65557u);
    EXPECT_EQ(LoadU32(a, 8), 0u);
    EXPECT_EQ(LoadI32(a, 2060), 1);
    EXPECT_EQ(LoadI32(a, 2064), -1);
    // Vehicle model 47 is bit 7 of byte 5 of the set, the only bit set.
    for (size_t offset = 2068; offset < 2096; ++offset)
    {
        EXPECT_EQ(a[offset], offset == 2073 ? 0x80 : 0) << "vehicle set byte " << offset;
    }
    for (size_t offset = 2096; offset < 3504; ++offset)
        ASSERT_EQ(a[offset], 0) << "offset " << offset;
    // Live block and backup already match, so a revert on a new profile has a valid state to go
    // back to.
    EXPECT_EQ(std::memcmp(a, m_profile.GetProgressBackup(), 3504), 0) << "committed at construction";
}

TEST_F(ProfileBlocksTest, EveryFreshGarageSlotIsEmptyWithTheSnapshotHeader)
{
    const uint8_t* const b = Garage();
    EXPECT_EQ(LoadU32(b, 0), 0u);
    // Built in zeroed storage, so that the record's two padding bytes read as the profile writes them.
    alignas(VehicleSetup) uint8_t resetRecord[124] = {};
    VehicleSetup* const reset = new (resetRecord) VehicleSetup();
    // A factor is changed before Reset so that the expected bytes are what Reset leaves behind in
    // a record that was already in use.
    reset->SetTuningFactor(0, 5.0f);
    reset->Reset();
    for (int k = 0; k < 128; ++k)
    {
        // Slot 127 starts at 4 + 264 * 127 = 33532 and ends at 33796, exactly the end of the
        // block.
        const uint8_t* const slot = b + 4 + 264 * k;
        // The set-up record takes bytes 12 to 135 of the slot, and the next field checked starts
        // right after it at 136.
        ASSERT_EQ(std::memcmp(slot + 12, resetRecord, sizeof(resetRecord)), 0) << "slot " << k << ": set-up reset";
        ASSERT_EQ(LoadU32(slot, 0), 2u) << "slot " << k;
        ASSERT_EQ(LoadU32(slot, 4), 201u) << "slot " << k;
        ASSERT_EQ(LoadF32(slot, 8), 0.0f) << "slot " << k;
        ASSERT_EQ(slot[136], 4) << "slot " << k;
        ASSERT_EQ(slot[137], 12) << "slot " << k;
        ASSERT_EQ(LoadI16(slot, 138), -1);
        ASSERT_EQ(LoadI16(slot, 140), -1);
        ASSERT_EQ(LoadI16(slot, 142), -1);
        ASSERT_EQ(LoadI16(slot, 144), 0);
    }
}

/// One territory's default settings.
struct SettingsCase
{
    const char* m_name;
    int m_territory;
    int m_era;
    uint8_t m_flags;
    const char* m_firstTrack;
    const char* m_lastTrack;
};

class DefaultSettingsTest : public ::testing::TestWithParam<SettingsCase>
{
};

TEST_P(DefaultSettingsTest, TheDefaultsHoldTheirGoldenValues)
{
    UserConfigDefaults defaults;
    defaults.m_territory = GetParam().m_territory;
    defaults.m_era = GetParam().m_era;
    // The block starts as 0xAA, so a byte the defaults fail to write cannot pass for one of the
    // zeros checked below.
    std::vector<uint8_t> block(SettingsLayout::kSize, 0xAA);
    FillDefaultSettings(block.data(), defaults);
    EXPECT_EQ(LoadU32(block.data(), 0), 0u);
    EXPECT_EQ(LoadU32(block.data(), 4), 65544u);
    EXPECT_EQ(LoadU32(block.data(), 8), 74u);
    EXPECT_EQ(block[31], 70);
    EXPECT_EQ(LoadI16(block.data(), 32), 64);
    EXPECT_EQ(LoadU32(block.data(), 36), 44100u);
    EXPECT_STREQ(reinterpret_cast<const char*>(block.data() + 40), GetParam().m_firstTrack);
    // Track names sit 36 bytes apart from offset 40, so the 48th starts at 40 + 47 * 36 = 1732.
    EXPECT_STREQ(reinterpret_cast<const char*>(block.data() + 40 + 47 * 36), GetParam().m_lastTrack);
    EXPECT_EQ(block[1817], 48);
    EXPECT_EQ(LoadI16(block.data(), 1820), -1);
    EXPECT_EQ(LoadU32(block.data(), 1896 + 68), 1024u);
    EXPECT_EQ(LoadU32(block.data(), 1896 + 72), 768u);
    EXPECT_EQ(LoadU32(block.data(), 1896 + 76), 60u);
    EXPECT_EQ(LoadU32(block.data(), 1896 + 80), 22u);
    EXPECT_EQ(LoadF32(block.data(), 1984), 2.0f);
    EXPECT_EQ(LoadU32(block.data(), 1988), 512u);
    // The flags follow the territory: Asia and Japan have 0x5F, which is the 0x1F of the other
    // rows plus bit 6. The era changes the track names but not this byte.
    EXPECT_EQ(block[3288], GetParam().m_flags);
    EXPECT_EQ(block[3289], 50);
    EXPECT_EQ(LoadF32(block.data(), 3292), 0.7f);
    // These are the last 24 bytes of the 3320-byte block.
    for (size_t offset = 3296; offset < 3320; ++offset)
        EXPECT_EQ(block[offset], 0) << "offset " << offset;
    EXPECT_EQ(block[26], 0) << "unused gaps are zero";
}

INSTANTIATE_TEST_SUITE_P(Territories, DefaultSettingsTest,
                         ::testing::Values(SettingsCase{"Americas", 0, 0, 0x1F, "MUSIC\\01.XA", "MUSIC\\48.XA"},
                                           SettingsCase{"Europe", 1, 0, 0x1F, "MUSIC\\01.XA", "MUSIC\\48.XA"},
                                           SettingsCase{"Asia", 2, 0, 0x5F, "MUSIC\\01.XA", "MUSIC\\48.XA"},
                                           SettingsCase{"Japan", 3, 0, 0x5F, "MUSIC\\01.XA", "MUSIC\\48.XA"},
                                           SettingsCase{"EraNow", 0, 1, 0x1F, "MUSIC\\49.XA", "MUSIC\\96.XA"}),
                         [](const auto& entry) { return std::string(entry.param.m_name); });

// ---- Rewards --------------------------------------------------------------------------------------

/// One pickup-reward row: the pickups collected in the current era and what each of 12-18 answers.
struct PickupRewardCase
{
    const char* m_name;
    int m_pickups;
    bool m_unlocked[7];   ///< rewards 12 to 18
};

class PickupRewardTest : public ProfileBlocksTest, public ::testing::WithParamInterface<PickupRewardCase>
{
};

// The rows place reward 13 at 10 pickups, 14 at 20 and 17 at 50, while 12 and 18 stay locked even
// with 50.
TEST_P(PickupRewardTest, RewardsTwelveToEighteenFollowTheCurrentErasPickups)
{
    for (int i = 0; i < 12; ++i)
        Settings()[SettingsLayout::kRewardFlags + i] = 3;   // flag bytes must not matter past 11
    // The first number differs on each pass, so each call stores a new pickup. No level list is
    // registered, so they go to list 0.
    for (int i = 0; i < GetParam().m_pickups; ++i)
        (void)m_profile.AddCollectedPickup(100 + i, 0);
    // The array starts at reward 12, so reward 13 is read from index 1.
    for (int reward = 12; reward <= 18; ++reward)
        EXPECT_EQ(m_profile.IsRewardUnlocked(reward), GetParam().m_unlocked[reward - 12]) << "reward " << reward;
}

INSTANTIATE_TEST_SUITE_P(
    Counts, PickupRewardTest,
    ::testing::Values(PickupRewardCase{"None", 0, {false, false, false, false, false, false, false}},
                      PickupRewardCase{"Nine", 9, {false, false, false, false, false, false, false}},
                      PickupRewardCase{"Ten", 10, {false, true, false, false, false, false, false}},
                      PickupRewardCase{"Twenty", 20, {false, true, true, false, false, false, false}},
                      PickupRewardCase{"FortyNine", 49, {false, true, true, true, true, false, false}},
                      PickupRewardCase{"Fifty", 50, {false, true, true, true, true, true, false}}),
    [](const auto& entry) { return std::string(entry.param.m_name); });

// Earning and switching on are separate steps: an earned reward reports enabled, but its effect,
// here full ammunition, waits until it is switched on.
TEST_F(ProfileBlocksTest, AnEarnedRewardIsEnabledButOnlyASwitchedOnOneIsUnlocked)
{
    m_profile.EarnReward(2);
    EXPECT_TRUE(m_profile.IsRewardEnabled(2));
    EXPECT_FALSE(m_profile.IsRewardUnlocked(2));
    m_profile.SetWeaponAmmo(5, 12);
    EXPECT_EQ(m_profile.GetWeaponAmmo(5), 12) << "earned only: ammunition counts";
    m_profile.SwitchRewardOn(2);
    // The 999 is an answer given while reward 2 is on; the stored 12 is not overwritten and comes
    // back when the reward is switched off.
    EXPECT_EQ(m_profile.GetWeaponAmmo(5), 999);
    EXPECT_EQ(m_profile.GetWeaponAmmo(17), 999);
    // The range check comes before the reward, so a type outside 0 to 17 answers 0 even now.
    EXPECT_EQ(m_profile.GetWeaponAmmo(18), 0) << "type 18 is no weapon";
    EXPECT_EQ(m_profile.GetWeaponAmmo(-1), 0);
    m_profile.ToggleReward(2);
    EXPECT_EQ(m_profile.GetWeaponAmmo(5), 12) << "switched off again";
    m_profile.ToggleReward(2);
    EXPECT_TRUE(m_profile.IsRewardUnlocked(2));
}

TEST_F(ProfileBlocksTest, WeaponsBelowZeroOrFromEighteenAreIgnored)
{
    m_profile.UnlockWeapon(-1);
    m_profile.UnlockWeapon(18);
    m_profile.SetWeaponAmmo(-1, 7);
    m_profile.SetWeaponAmmo(18, 7);
    // Both rejected unlocks must leave the mask at zero, so neither -1 nor 18 may turn into some
    // bit of the word.
    EXPECT_EQ(LoadU32(Progress(), ProgressLayout::kWeaponMask), 0u);
    EXPECT_EQ(LoadI32(Progress(), ProgressLayout::kMoney), 0) << "ammunition 18 would land on the money";
    m_profile.UnlockWeapon(17);
    EXPECT_TRUE(m_profile.IsWeaponUnlocked(17));
    EXPECT_FALSE(m_profile.IsWeaponUnlocked(3));
    // Reward 10, once switched on, makes weapon 3 count as unlocked although it was not unlocked
    // itself. The range check still holds, so 18 and -1 stay locked.
    m_profile.EarnReward(10);
    m_profile.SwitchRewardOn(10);
    EXPECT_TRUE(m_profile.IsWeaponUnlocked(3));
    EXPECT_FALSE(m_profile.IsWeaponUnlocked(18));
    EXPECT_FALSE(m_profile.IsWeaponUnlocked(-1));
}

/// One money row: the amount given and the amount stored.
struct MoneyCase
{
    const char* m_name;
    int32_t m_given;
    int32_t m_stored;
};

class ProfileMoneyTest : public ProfileBlocksTest, public ::testing::WithParamInterface<MoneyCase>
{
};

// Amounts are clamped to 0 to 999999 when stored, not when read: 5000000 is already 999999 in the
// block, and -5 is 0.
TEST_P(ProfileMoneyTest, MoneyIsStoredWithinItsRange)
{
    m_profile.SetMoney(GetParam().m_given);
    EXPECT_EQ(m_profile.GetMoney(), GetParam().m_stored);
    // The literal offset ties the money to its place in the saved block, so moving the field would
    // fail here even if setter and getter still agreed.
    EXPECT_EQ(LoadI32(Progress(), 2172), GetParam().m_stored);
}

INSTANTIATE_TEST_SUITE_P(Amounts, ProfileMoneyTest,
                         ::testing::Values(MoneyCase{"Some", 1234, 1234}, MoneyCase{"Top", 999998, 999998},
                                           MoneyCase{"Limit", 999999, 999999}, MoneyCase{"Millions", 5000000, 999999},
                                           MoneyCase{"Negative", -5, 0}),
                         [](const auto& entry) { return std::string(entry.param.m_name); });

/// One distance row: the metres driven and the rewards 0, 7, 8, 9 it earns.
struct DistanceCase
{
    const char* m_name;
    // Floats of this size are at most 0.125 apart, so the whole metres of the rows are exact and
    // can sit close to either side of a limit.
    float m_metres;
    // The flags are ordered by distance, not by reward number: 666 miles earn reward 0, 700 earn
    // 8, 800 earn 9 and 900 earn 7.
    bool m_reward0;
    bool m_reward8;
    bool m_reward9;
    bool m_reward7;
};

class DistanceRewardTest : public ProfileBlocksTest, public ::testing::WithParamInterface<DistanceCase>
{
};

TEST_P(DistanceRewardTest, TheMilesDrivenEarnTheirRewards)
{
    // With 1609.344 metres to the mile, 700 miles are 1126540.8 metres: a distance of 1126540 does
    // not earn reward 8 and 1126542 does.
    m_profile.SetDistanceDriven(GetParam().m_metres);
    m_profile.EarnDistanceRewards();
    EXPECT_EQ(m_profile.IsRewardEnabled(0), GetParam().m_reward0);
    EXPECT_EQ(m_profile.IsRewardEnabled(8), GetParam().m_reward8);
    EXPECT_EQ(m_profile.IsRewardEnabled(9), GetParam().m_reward9);
    EXPECT_EQ(m_profile.IsRewardEnabled(7), GetParam().m_reward7);
    for (int reward : {0, 7, 8, 9})
        EXPECT_FALSE(m_profile.IsRewardUnlocked(reward)) << "earning switches nothing on";
}

// 666 miles are 1,071,823.1 metres, 700 are 1,126,540.8, 800 are 1,287,475.2, 900 are 1,448,409.6.
INSTANTIATE_TEST_SUITE_P(Metres, DistanceRewardTest,
                         ::testing::Values(DistanceCase{"Below666", 1071822.0f, false, false, false, false},
                                           DistanceCase{"At666", 1071824.0f, true, false, false, false},
                                           DistanceCase{"Below700", 1126540.0f, true, false, false, false},
                                           DistanceCase{"At700", 1126542.0f, true, true, false, false},
                                           DistanceCase{"Below800", 1287474.0f, true, true, false, false},
                                           DistanceCase{"At800", 1287476.0f, true, true, true, false},
                                           DistanceCase{"Below900", 1448409.0f, true, true, true, false},
                                           DistanceCase{"At900", 1448410.0f, true, true, true, true}),
                         [](const auto& entry) { return std::string(entry.param.m_name); });

// The write counter tells a real write from a skipped one, which the file's contents alone could
// not show.
TEST_F(ProfileBlocksTest, EarningANewRewardWritesTheConfigurationAtOnceAndAnOldOneDoesNot)
{
    const int before = m_profile.GetSettingsWriteCount();
    m_profile.EarnReward(4);
    EXPECT_EQ(m_profile.GetSettingsWriteCount(), before + 1);
    std::vector<uint8_t> file;
    ASSERT_TRUE(m_files.GetFileBytes("/home/player/Documents/My Games/Tamsol Pelorand/Config.QVRUser", file));
    ASSERT_EQ(file.size(), 3320u);
    // A flag byte of 1 means earned but not switched on, the same state the reward tests see as
    // enabled and not unlocked.
    EXPECT_EQ(file[SettingsLayout::kRewardFlags + 4], 1);
    // None of these three may write: reward 4 is already earned, 12 depends on the pickup count
    // instead of a flag, and -1 is out of range.
    m_profile.EarnReward(4);
    m_profile.EarnReward(12);
    m_profile.EarnReward(-1);
    EXPECT_EQ(m_profile.GetSettingsWriteCount(), before + 1);
}

// The last commit was at construction, so the money goes back to 0. Reward 3 survives because it
// was earned since then, but it loses its switched-on state.
TEST_F(ProfileBlocksTest, ARevertKeepsRewardsEarnedSinceTheCommitButNotSwitchedOn)
{
    m_profile.SetMoney(500);
    m_profile.EarnReward(3);
    m_profile.SwitchRewardOn(3);
    m_profile.RevertKeepingEarnedRewards();
    EXPECT_TRUE(m_profile.IsRewardEnabled(3));
    EXPECT_FALSE(m_profile.IsRewardUnlocked(3));
    EXPECT_EQ(m_profile.GetMoney(), 0);
    // Live blocks and backups agree after the revert, so the kept reward is in the backup too and
    // a second revert would not lose it.
    EXPECT_EQ(std::memcmp(Settings(), m_profile.GetSettingsBackup(), 3320), 0);
    EXPECT_EQ(std::memcmp(Progress(), m_profile.GetProgressBackup(), 3504), 0);
}

TEST_F(ProfileBlocksTest, ResetProgressEmptiesTheGarageAndKeepsTheRewards)
{
    m_profile.EarnReward(5);
    // Level 0 and the money of 77 differ from the fresh values 1 and 0, so the checks below can
    // tell a reset from no change.
    m_profile.SetLevelIndex(0);
    m_profile.SetMoney(77);
    // Slot 9 gets a model and a snapshot byte, because an emptied slot must lose the first and
    // keep the second.
    StoreU32(Garage(), GarageLayout::SlotOffset(9) + GarageLayout::kModelWord, 12);
    Garage()[GarageLayout::SlotOffset(9) + GarageLayout::kSnapshot + 20] = 9;
    StoreU32(Progress(), 0, 0xDEADBEEF);
    m_profile.ResetProgress();
    EXPECT_EQ(m_profile.GetLevelIndex(), 1);
    EXPECT_EQ(m_profile.GetMoney(), 0);
    // A model word of 201 marks an empty slot; slot 9 held 12 before the reset.
    for (int k = 0; k < 128; ++k)
        ASSERT_EQ(LoadU32(Garage(), GarageLayout::SlotOffset(k) + GarageLayout::kModelWord), 201u) << k;
    EXPECT_EQ(Garage()[GarageLayout::SlotOffset(9) + GarageLayout::kSnapshot + 20], 9) << "snapshot untouched";
    EXPECT_EQ(LoadU32(Progress(), 0), 0xDEADBEEFu) << "checksum word untouched";
    EXPECT_TRUE(m_profile.IsRewardEnabled(5));
}

// ---- Missions -------------------------------------------------------------------------------------

TEST_F(ProfileBlocksTest, MissionIdThreeFiftyNineUsesPositionFiftyFour)
{
    m_profile.SetMissionGrade(359, 2);
    EXPECT_EQ(m_profile.GetMissionGrade(359), 2);
    // Four grades share a byte, two bits each. Position 54 is byte 54 / 4 = 13, shifted by 2 * (54
    // % 4) = 4. The shift binds tighter than the mask, so no brackets are needed around it.
    EXPECT_EQ(Progress()[ProgressLayout::kMissionGrades + 54 / 4] >> (2 * (54 % 4)) & 3, 2);
    EXPECT_EQ(Progress()[ProgressLayout::kMissionGrades + 58 / 4] >> (2 * (58 % 4)) & 3, 0);
    m_profile.SetMissionRecord(359, 0x1E0A0005);
    uint32_t record = 0;
    EXPECT_TRUE(m_profile.GetMissionRecord(359, record));
    EXPECT_EQ(record, 0x1E0A0005u);
    // Records are four bytes each and use the same position as the grades, so this one lies 4 * 54
    // = 216 bytes into the record table.
    EXPECT_EQ(LoadU32(Progress(), ProgressLayout::kMissionRecords + 4 * 54), 0x1E0A0005u);
    // The 7 shows that a failed lookup also clears the output to 0 instead of leaving the caller's
    // old value.
    record = 7;
    EXPECT_FALSE(m_profile.GetMissionRecord(1, record));
    EXPECT_EQ(record, 0u);
}

TEST_F(ProfileBlocksTest, AGradeAboveThreeKeepsItsTwoBitsAndLeavesItsNeighboursAlone)
{
    m_profile.SetMissionGrade(136, 3);   // position 0
    m_profile.SetMissionGrade(146, 3);   // position 3
    m_profile.SetMissionGrade(137, 6);   // position 1: 6 would spill into position 2
    // Of 6, binary 110, the low two bits 10 are kept, which gives 2. The dropped bit would have
    // been the low bit of mission 138's grade.
    EXPECT_EQ(m_profile.GetMissionGrade(137), 2);
    EXPECT_EQ(m_profile.GetMissionGrade(138), 0);
    EXPECT_EQ(m_profile.GetMissionGrade(136), 3);
    EXPECT_EQ(m_profile.GetMissionGrade(146), 3);
    m_profile.SetExtraMissionGrade(177, 7);
    EXPECT_EQ(m_profile.GetExtraMissionGrade(177), 3);
    EXPECT_EQ(m_profile.GetExtraMissionGrade(178), 0);
    EXPECT_EQ(m_profile.GetExtraMissionGrade(999), 0);
    m_profile.SetExtraMissionGrade(999, 3);
    // Mission 177 owns bits 6 and 7. Comparing the whole word also proves that the unknown id 999
    // set no bit in it.
    EXPECT_EQ(LoadU16(Progress(), ProgressLayout::kExtraGrades), 3u << 6);
}

/// One case: a mission id and the grade field it should land in (-1: none), and whether it has a
/// record.
struct GradeFieldCase
{
    const char* m_name;
    uint32_t m_id;
    int m_field;
    bool m_hasRecord;
};

class MissionGradeFieldTest : public ProfileBlocksTest, public ::testing::WithParamInterface<GradeFieldCase>
{
};

TEST_P(MissionGradeFieldTest, AGradeLandsInItsMissionsTwoBitsAndNowhereElse)
{
    const GradeFieldCase& row = GetParam();
    // A copy of the whole block is patched with the expected change and compared later, so a stray
    // write elsewhere in the block is noticed as well.
    std::vector<uint8_t> before(Progress(), Progress() + ProgressLayout::kSize);
    m_profile.SetMissionGrade(row.m_id, 2);
    EXPECT_EQ(m_profile.GetMissionGrade(row.m_id), row.m_field >= 0 ? 2 : 0);
    // Mission 10 has field 17: byte 17 / 4 = 4, and 2 shifted by 2 * (17 % 4) = 2 gives 8. A plain
    // OR is enough because a fresh grade is 0.
    if (row.m_field >= 0)
        before[ProgressLayout::kMissionGrades + size_t(row.m_field) / 4] |= uint8_t(2 << (2 * (row.m_field % 4)));
    EXPECT_EQ(std::vector<uint8_t>(Progress(), Progress() + ProgressLayout::kSize), before)
        << "only the mission's own two bits change";
    uint32_t record = 0;
    // Fields 0 to 115 belong to missions with a record. The spare fields hold a grade but have no
    // record, so the lookup fails for ids 11 and 14.
    EXPECT_EQ(m_profile.GetMissionRecord(row.m_id, record), row.m_hasRecord);
    // Going from 2 to 1 needs the old bits cleared first; merely adding the new ones would give 3.
    m_profile.SetMissionGrade(row.m_id, 1);
    EXPECT_EQ(m_profile.GetMissionGrade(row.m_id), row.m_field >= 0 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Missions, MissionGradeFieldTest,
    ::testing::Values(GradeFieldCase{"FirstOfTheTable", 136, 0, true}, GradeFieldCase{"FreeRoamInTheTable", 10, 17, true},
                      GradeFieldCase{"LastOfTheTable", 374, 115, true},
                      GradeFieldCase{"DeliveryInTheFirstSpareField", 11, 116, false},
                      GradeFieldCase{"OnFootInTheLastSpareField", 14, 119, false},
                      GradeFieldCase{"AnyOtherIdHasNone", 15, -1, false}, GradeFieldCase{"NorHasZero", 0, -1, false}),
    [](const auto& entry) { return std::string(entry.param.m_name); });

// ---- Pickups --------------------------------------------------------------------------------------

TEST_F(ProfileBlocksTest, TheTenthEleventhAndFiftyFirstPickupsAnswerTheirMessages)
{
    for (int i = 0; i < 9; ++i)
        (void)m_profile.AddCollectedPickup(i, 1);
    // No text tables and no player: the message carries the progress text alone, and nothing fails.
    EXPECT_EQ(std::u16string(m_profile.AddCollectedPickup(9, 1)), u"10/50 \n\n");
    // The tenth pickup's message ends in two line breaks and the eleventh's does not, so the extra
    // part belongs to the tenth alone.
    EXPECT_EQ(std::u16string(m_profile.AddCollectedPickup(10, 1)), u"11/50 ");
    EXPECT_TRUE(m_profile.HasCollectedPickup(10, 1));
    // Both numbers identify a pickup, so the same first number with another second one is not a
    // match.
    EXPECT_FALSE(m_profile.HasCollectedPickup(10, 2));
    for (int i = 11; i < 50; ++i)
        (void)m_profile.AddCollectedPickup(i, 1);
    EXPECT_EQ(m_profile.GetCollectedCount(0), 50);
    // The list is full at 50, so the block is copied first to show that one more pickup leaves
    // each byte as it was.
    const std::vector<uint8_t> before(Progress(), Progress() + 3504);
    EXPECT_EQ(std::u16string(m_profile.AddCollectedPickup(50, 1)), u"50/50");
    EXPECT_EQ(std::memcmp(before.data(), Progress(), 3504), 0) << "a 51st pickup is not stored";
    EXPECT_EQ(m_profile.GetCollectedCount(1), 0);
}

TEST_F(ProfileBlocksTest, PickupsGoToTheListOfTheEraTheLevelListReports)
{
    ASSERT_TRUE(LoadTestLevels(2, -1));
    LevelList levels;
    // The level list is a local object, so the service is set back to null before the test ends.
    SetService<LevelList>(EService_LevelList, &levels);
    ASSERT_TRUE(LevelData::Get().SelectLevel(0));   // "Now"
    (void)m_profile.AddCollectedPickup(3, 4);
    EXPECT_EQ(m_profile.GetCollectedCount(1), 1);
    EXPECT_EQ(m_profile.GetCollectedCount(0), 0);
    // An entry is two 32-bit numbers side by side, here the first entry of list 1 with 3 at 2608
    // and 4 at 2612.
    EXPECT_EQ(LoadI32(Progress(), 2608), 3);
    EXPECT_EQ(LoadI32(Progress(), 2612), 4);
    ASSERT_TRUE(LevelData::Get().SelectLevel(1));   // "Then"
    // The pickup was stored under the era of "Now", so it is not found once "Then" is selected.
    EXPECT_FALSE(m_profile.HasCollectedPickup(3, 4));
    SetService<LevelList>(EService_LevelList, nullptr);
    // "Now" is selected again, so a miss below comes from the absent level list and not from the
    // selected level.
    ASSERT_TRUE(LevelData::Get().SelectLevel(0));
    EXPECT_FALSE(m_profile.HasCollectedPickup(3, 4)) << "without a level list, the list of \"Then\"";
}

// ---- Counters -------------------------------------------------------------------------------------

TEST_F(ProfileBlocksTest, CountersReadAllBitsAndAtMostTheTableOfProgressEntries)
{
    uint8_t* const a = Progress();
    for (size_t word = 0; word < 7; ++word)
        StoreU32(a, ProgressLayout::kVehicleSet + 4 * word, 0xFFFFFFFF);
    StoreU32(a, ProgressLayout::kWeaponMask, 0xFFFFFFFF);
    // Seven words of 32 bits are 224, and each set bit is counted, whether or not a vehicle model
    // stands behind it.
    EXPECT_EQ(ProgressBlock::CountCollectedVehicles(a), 224);
    // The count is of raw bits, so it reaches 32 although the setters accept just the weapons 0 to
    // 17.
    EXPECT_EQ(ProgressBlock::CountUnlockedWeapons(a), 32);
    for (uint32_t i = 0; i < 256; ++i)
    {
        // An entry is eight bytes. The first 34 hold the same number, 15, and the rest hold 1034
        // and up, so the story count of 34 also shows that repeated entries are not merged.
        StoreU32(a, ProgressLayout::kProgressEntries + 8 * i, i < 34 ? 15 : 1000 + i);
        StoreU32(a, ProgressLayout::kProgressEntries + 8 * i + 4, 3);
    }
    // A damaged count must not lead the loop past the table, so the answer stops at its 256
    // entries.
    StoreU32(a, ProgressLayout::kProgressCount, 0xFFFFFFFF);
    EXPECT_EQ(ProgressBlock::CountCompletedMissions(a), 256);
    EXPECT_EQ(ProgressBlock::CountCompletedStoryMissions(a), 34);
    EXPECT_EQ(ProgressBlock::GetStoryMissionCount(), 34);
    m_profile.SetMoney(4321);
    EXPECT_EQ(ProgressBlock::GetMoney(a), 4321);
}

// ---- Controls -------------------------------------------------------------------------------------

/// An action map that records the files it is asked to read and fills its table from them.
class RecordingActionMap final : public UiActionDefinitions
{
public:
    // Resets and parses go into one list, so a test can check their order and not just that they
    // happened.
    void ResetDomain(int domain) override { m_calls.push_back("reset " + std::to_string(domain)); }
    bool ParseBindingFile(int domain, const char* path) override
    {
        m_calls.push_back(std::to_string(domain) + " " + path);
        // The path's length is stored as the domain's byte, so the table depends on the file:
        // "Input\Frontend.txt" gives 18 and "Input\Frontend_DI.txt" gives 21.
        m_table[size_t(domain)] = uint8_t(std::strlen(path));
        return m_parses;
    }
    const uint8_t* GetBindingTable() const override { return m_table; }

    std::vector<std::string> m_calls;
    uint8_t m_table[kBindingTableSize] = {};
    bool m_parses = true;
};

// One controller kind and the binding files expected for domains 0, 1 and 2, in that order.
struct ControlsCase
{
    const char* m_name;
    int m_kind;
    const char* m_files[3];
};

class ResetControlsTest : public ProfileBlocksTest, public ::testing::WithParamInterface<ControlsCase>
{
protected:
    // The base class is built first, so the profile already exists when the map is registered, and
    // the map's log starts with the reset the test asks for.
    ResetControlsTest() { SetService<UiActionDefinitions>(EService_InputActionMap, &m_map); }
    ~ResetControlsTest() override { SetService<UiActionDefinitions>(EService_InputActionMap, nullptr); }

    RecordingActionMap m_map;
};

TEST_P(ResetControlsTest, EachDomainIsResetThenParsedFromItsKindsFileAndCaptured)
{
    EXPECT_TRUE(m_profile.ResetControlsToDefaults(GetParam().m_kind));
    // A domain is reset and parsed before the next one is touched; resetting the three domains
    // first and parsing afterwards would fail.
    const std::vector<std::string> expected = {"reset 0", std::string("0 ") + GetParam().m_files[0], "reset 1",
                                               std::string("1 ") + GetParam().m_files[1], "reset 2",
                                               std::string("2 ") + GetParam().m_files[2]};
    EXPECT_EQ(m_map.m_calls, expected);
    // The parsed table must also reach the settings block, since that is the block written to the
    // configuration file.
    EXPECT_EQ(std::memcmp(Settings() + SettingsLayout::kBindingTable, m_map.m_table, SettingsLayout::kBindingTableSize),
              0);
    // A failing parser must turn the result false, so the caller can tell that the defaults were
    // not read.
    m_map.m_parses = false;
    EXPECT_FALSE(m_profile.ResetControlsToDefaults(GetParam().m_kind)) << "the parser's result";
}

// Kind 7 is not a known controller, and it falls back to the keyboard files.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ResetControlsTest,
    ::testing::Values(
        ControlsCase{"Keyboard", 0, {"Input\\Frontend.txt", "Input\\Simulation.txt", "Input\\Visuals.txt"}},
        ControlsCase{"Joystick", 1, {"Input\\Frontend_DI.txt", "Input\\Simulation_DI.txt", "Input\\Visuals_DI.txt"}},
        ControlsCase{"Pad", 2, {"Input\\Frontend_XI.txt", "Input\\Simulation_XI.txt", "Input\\Visuals_XI.txt"}},
        ControlsCase{"Other", 7, {"Input\\Frontend.txt", "Input\\Simulation.txt", "Input\\Visuals.txt"}}),
    [](const auto& entry) { return std::string(entry.param.m_name); });
}  // namespace

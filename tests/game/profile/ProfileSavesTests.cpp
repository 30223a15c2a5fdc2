/*
 * Takes a PlayerProfile through WriteProfileSave and SaveStorage into a memory file system and
 * back through LoadProfileSave, comparing raw bytes on the way. A save payload is the progress
 * block followed by the garage block, with a checksum in its first word; the settings block is not
 * part of it. Most tests edit the blocks of a fresh profile, store the result as a file and load
 * it into the fixture's live profile. Snapshots of the live blocks show that a missing or refused
 * save changes nothing. The last test covers taking a save name from a path and needs no fixture.
 */
#include "core/files/SaveHeader.h"
#include "core/files/SaveStorage.h"
#include "game/codec/ProfileChecksums.h"
#include "game/codec/ProfileLayout.h"
#include "game/codec/SavePayloadCheck.h"
#include "game/profile/PlayerProfile.h"
#include "game/profile/ProfileSaves.h"
#include "platform/null/MemoryHostFileSystem.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
// The tests read finished files by full path, so this must match the folder SaveStorage writes to
// on the memory file system.
const std::string kSaveFolder = "/home/player/Documents/My Games/Tamsol Pelorand";
// With two levels the valid level indices are 0 and 1; 2 is the first one refused.
constexpr int kSavesLevelCount = 2;

/// A profile and a save storage over one memory file system.
class ProfileSaveFileTest : public ::testing::Test
{
protected:
    // LevelData is shared by the whole process, so levels left by another test are dropped first.
    // The check is EXPECT_TRUE because GoogleTest's fatal assertions cannot be used in a
    // constructor.
    ProfileSaveFileTest()
    {
        LevelData::Get().Reset();
        EXPECT_TRUE(m_storage.Initialise(1));
    }

    // Returns a copy, so a snapshot keeps its bytes when the profile changes later. The settings
    // block is included although a save does not carry it, so a refused load that touched the
    // settings would show too.
    std::vector<uint8_t> LiveBlocks()
    {
        uint32_t size = 0;
        const uint8_t* a = m_profile.GetProgressBlock(size);
        std::vector<uint8_t> bytes(a, a + size);
        const uint8_t* b = m_profile.GetGarageBlock(size);
        bytes.insert(bytes.end(), b, b + size);
        const uint8_t* s = m_profile.GetSettingsBlock(size);
        bytes.insert(bytes.end(), s, s + size);
        return bytes;
    }
    /// A valid payload from the fresh blocks with `edit` applied, checksummed.
    template <typename Edit>
    std::vector<uint8_t> MakeSavePayload(Edit edit)
    {
        // A separate profile supplies the blocks, so values a test has set in m_profile do not
        // leak into the payload.
        PlayerProfile fresh(&m_files);
        uint32_t size = 0;
        // The end is a fixed 3504 because the order in which the two arguments are evaluated is
        // unspecified, so `size` could not be relied on here.
        std::vector<uint8_t> payload(fresh.GetProgressBlock(size), fresh.GetProgressBlock(size) + 3504);
        const uint8_t* b = fresh.GetGarageBlock(size);
        payload.insert(payload.end(), b, b + size);
        edit(payload.data());
        // The checksum comes after the edit; the other way round, every edited payload would be
        // refused for its checksum before the edited field mattered.
        StoreU32(payload.data(), 0, ComputeSavePayloadChecksum(payload.data(), payload.size()));
        return payload;
    }
    std::string SavePath(const char* name) { return kSaveFolder + "/" + name + ".QVRSave"; }
    // The name is widened one char at a time, which is right for ASCII names only. A failed
    // ASSERT_TRUE leaves this helper but not the calling test.
    void PutSave(const char* name, const std::vector<uint8_t>& payload)
    {
        ASSERT_TRUE(m_storage.WriteSave(std::u16string(name, name + std::strlen(name)), payload.data(),
                                        uint32_t(payload.size())));
    }

    MemoryHostFileSystem m_files;
    SaveStorage m_storage{&m_files};
    PlayerProfile m_profile{&m_files};
};

TEST_F(ProfileSaveFileTest, ASaveRoundTripsByteExactly)
{
    m_profile.SetMoney(123456);
    m_profile.SetDistanceDriven(2500.5f);
    m_profile.SetMissionGrade(8, 3);
    m_profile.SetLevelIndex(0);
    (void)m_profile.AddCollectedPickup(5, 6);
    uint32_t size = 0;
    // Writes through the block pointer into slot 3, so the garage half of the payload also carries
    // a value set by the test.
    StoreU32(m_profile.GetGarageBlock(size), GarageLayout::SlotOffset(3) + GarageLayout::kModelWord, 17);
    ASSERT_TRUE(WriteProfileSave(m_profile, m_storage, u"Round"));
    std::vector<uint8_t> expected(m_profile.GetProgressBlock(size), m_profile.GetProgressBlock(size) + 3504);
    const uint8_t* b = m_profile.GetGarageBlock(size);
    expected.insert(expected.end(), b, b + size);
    // The checksum word is worked out on the copy, so the comparison does not depend on what the
    // live block holds in its first four bytes.
    StoreU32(expected.data(), 0, ComputeSavePayloadChecksum(expected.data(), expected.size()));

    std::vector<uint8_t> file;
    ASSERT_TRUE(m_files.GetFileBytes(SavePath("Round"), file));
    // 37300 is 3504 bytes of progress plus 33796 bytes of garage.
    ASSERT_EQ(file.size(), SaveHeader::kSize + 37300u);
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + SaveHeader::kSize, file.end()), expected);

    PlayerProfile loaded(&m_files);
    EXPECT_EQ(LoadProfileSave(loaded, m_storage, u"Round", kSavesLevelCount), EProfileLoad_Loaded);
    EXPECT_EQ(std::memcmp(loaded.GetProgressBlock(size), expected.data(), 3504), 0);
    EXPECT_EQ(std::memcmp(loaded.GetGarageBlock(size), expected.data() + 3504, 33796), 0);
    // Live block and backup must agree after a load, so a later revert returns to the loaded state
    // and not to the one before it.
    EXPECT_EQ(std::memcmp(loaded.GetProgressBlock(size), loaded.GetProgressBackup(), 3504), 0) << "committed";
    EXPECT_EQ(std::memcmp(loaded.GetGarageBlock(size), loaded.GetGarageBackup(), 33796), 0) << "committed";
}

TEST_F(ProfileSaveFileTest, LoadingEarnsTheSavesDistanceRewards)
{
    // The edit sets nothing but the distance, so the rewards checked below must be worked out from
    // it during the load. Reward 7 staying off shows that the load does not simply enable them
    // all.
    PutSave("Far", MakeSavePayload([](uint8_t* p) { StoreF32(p, ProgressLayout::kDistance, 1300000.0f); }));
    EXPECT_EQ(LoadProfileSave(m_profile, m_storage, u"Far", kSavesLevelCount), EProfileLoad_Loaded);
    EXPECT_TRUE(m_profile.IsRewardEnabled(0));
    EXPECT_TRUE(m_profile.IsRewardEnabled(8));
    EXPECT_TRUE(m_profile.IsRewardEnabled(9));
    EXPECT_FALSE(m_profile.IsRewardEnabled(7));
}

TEST_F(ProfileSaveFileTest, AMissingSaveIsMissing)
{
    const std::vector<uint8_t> before = LiveBlocks();
    EXPECT_EQ(LoadProfileSave(m_profile, m_storage, u"Nobody", kSavesLevelCount), EProfileLoad_Missing);
    EXPECT_EQ(LiveBlocks(), before);
}

/// One refused payload: how it is made from a valid one.
struct RefusedSaveCase
{
    // Becomes the last part of the test's name, so it must be unique and made of letters and
    // digits.
    const char* m_name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*m_edit)(uint8_t* payload);
    bool m_keepChecksum;   ///< the edit happens after the checksum (a damaged save)
    ESavePayloadCheck m_check;
};

class RefusedSaveTest : public ProfileSaveFileTest, public ::testing::WithParamInterface<RefusedSaveCase>
{
};

TEST_P(RefusedSaveTest, ARefusedPayloadLeavesEveryLiveBlockAsItWas)
{
    // A case that keeps its checksum gets an empty edit here and its real edit afterwards, which
    // leaves the stored checksum stale. The unary plus turns the empty lambda into a function
    // pointer, the type of m_edit.
    std::vector<uint8_t> payload = MakeSavePayload(GetParam().m_keepChecksum ? +[](uint8_t*) {} : GetParam().m_edit);
    if (GetParam().m_keepChecksum)
        GetParam().m_edit(payload.data());
    EXPECT_EQ(CheckSavePayload(payload.data(), payload.size(), kSavesLevelCount), GetParam().m_check);
    PutSave("Bad", payload);
    // An uncommitted value: the test fails if a refused load copies the payload in, and also if it
    // falls back to the committed blocks.
    m_profile.SetMoney(42);
    const std::vector<uint8_t> before = LiveBlocks();
    EXPECT_EQ(LoadProfileSave(m_profile, m_storage, u"Bad", kSavesLevelCount), EProfileLoad_Refused);
    EXPECT_EQ(LiveBlocks(), before);
}

// Each case breaks one field, so the expected result names one check. Most values lie one step
// outside the range, such as 257 entries where 256 pass, or garage -2 and 4 where -1 to 3 pass.
// The 255 in a pickup count would slip through as -1 if the byte were read as signed.
INSTANTIATE_TEST_SUITE_P(
    Checks, RefusedSaveTest,
    ::testing::Values(
        RefusedSaveCase{"Checksum", [](uint8_t* p) { p[100] ^= 1; }, true, ESavePayloadCheck_WrongChecksum},
        RefusedSaveCase{"Version", [](uint8_t* p) { StoreU32(p, 4, 0x00010014); }, false,
                        ESavePayloadCheck_WrongVersion},
        RefusedSaveCase{"Progress", [](uint8_t* p) { StoreU32(p, 8, 257); }, false, ESavePayloadCheck_TooManyProgress},
        RefusedSaveCase{"PickupsThen", [](uint8_t* p) { p[2192] = 51; }, false, ESavePayloadCheck_TooManyPickups},
        RefusedSaveCase{"PickupsNow", [](uint8_t* p) { p[2600] = 255; }, false, ESavePayloadCheck_TooManyPickups},
        RefusedSaveCase{"LevelPastList", [](uint8_t* p) { StoreI32(p, 2060, kSavesLevelCount); }, false,
                        ESavePayloadCheck_LevelOutside},
        RefusedSaveCase{"LevelNegative", [](uint8_t* p) { StoreI32(p, 2060, -1); }, false,
                        ESavePayloadCheck_LevelOutside},
        RefusedSaveCase{"GarageLow", [](uint8_t* p) { StoreI32(p, 2064, -2); }, false,
                        ESavePayloadCheck_GarageOutside},
        RefusedSaveCase{"GarageHigh", [](uint8_t* p) { StoreI32(p, 2064, 4); }, false,
                        ESavePayloadCheck_GarageOutside},
        RefusedSaveCase{"MoneyNegative", [](uint8_t* p) { StoreI32(p, 2172, -1); }, false,
                        ESavePayloadCheck_MoneyOutside},
        RefusedSaveCase{"MoneyHigh", [](uint8_t* p) { StoreI32(p, 2172, 1000000); }, false,
                        ESavePayloadCheck_MoneyOutside},
        RefusedSaveCase{"DistanceNegative", [](uint8_t* p) { StoreF32(p, 2180, -1.0f); }, false,
                        ESavePayloadCheck_BadDistance},
        RefusedSaveCase{"DistanceNaN",
                        [](uint8_t* p) { StoreF32(p, 2180, std::numeric_limits<float>::quiet_NaN()); }, false,
                        ESavePayloadCheck_BadDistance},
        RefusedSaveCase{"DistanceInfinite",
                        [](uint8_t* p) { StoreF32(p, 2180, std::numeric_limits<float>::infinity()); }, false,
                        ESavePayloadCheck_BadDistance}),
    [](const auto& entry) { return std::string(entry.param.m_name); });

TEST_F(ProfileSaveFileTest, APayloadOfTheWrongSizeIsRefused)
{
    // Dropping one byte leaves 37299. The storage still accepts such a payload, so the refusal
    // comes from the payload check during the load.
    std::vector<uint8_t> payload = MakeSavePayload([](uint8_t*) {});
    payload.pop_back();
    EXPECT_EQ(CheckSavePayload(payload.data(), payload.size(), kSavesLevelCount), ESavePayloadCheck_WrongSize);
    PutSave("Short", payload);
    const std::vector<uint8_t> before = LiveBlocks();
    EXPECT_EQ(LoadProfileSave(m_profile, m_storage, u"Short", kSavesLevelCount), EProfileLoad_Refused);
    EXPECT_EQ(LiveBlocks(), before);
}

TEST_F(ProfileSaveFileTest, TheLimitsAreAccepted)
{
    // Holds the largest accepted value of the bounded fields together, with level 1 as the last of
    // two; the distance is at its lower bound, 0.
    PutSave("Limits", MakeSavePayload([](uint8_t* p) {
        StoreU32(p, 8, 256);
        p[2192] = 50;
        p[2600] = 50;
        StoreI32(p, 2060, kSavesLevelCount - 1);
        StoreI32(p, 2064, 3);
        StoreI32(p, 2172, 999999);
        StoreF32(p, 2180, 0.0f);
    }));
    EXPECT_EQ(LoadProfileSave(m_profile, m_storage, u"Limits", kSavesLevelCount), EProfileLoad_Loaded);
    EXPECT_EQ(m_profile.GetMoney(), 999999);
    EXPECT_EQ(m_profile.GetCollectedCount(0), 50);
    // The lower ends: level 0, garage -1 and no money. The garage index is the one field here that
    // may be negative.
    PutSave("LowLimits", MakeSavePayload([](uint8_t* p) {
        StoreI32(p, 2060, 0);
        StoreI32(p, 2064, -1);
        StoreI32(p, 2172, 0);
    }));
    EXPECT_EQ(LoadProfileSave(m_profile, m_storage, u"LowLimits", kSavesLevelCount), EProfileLoad_Loaded);
}

TEST_F(ProfileSaveFileTest, AWriteFailingHalfWayLeavesThePreviousSaveAndConfigurationWhole)
{
    // A complete save and a complete configuration are written first; their bytes are the
    // reference for what must survive.
    ASSERT_TRUE(WriteProfileSave(m_profile, m_storage, u"Kept"));
    ASSERT_TRUE(m_profile.WriteSettings());
    std::vector<uint8_t> save;
    std::vector<uint8_t> config;
    ASSERT_TRUE(m_files.GetFileBytes(SavePath("Kept"), save));
    ASSERT_TRUE(m_files.GetFileBytes(kSaveFolder + "/Config.QVRUser", config));

    m_profile.SetMoney(777);
    m_files.LimitWrites(1500);
    m_profile.EarnReward(6);   // writes the configuration at once, and fails
    EXPECT_FALSE(m_profile.WriteSettings());
    // The cap is below the 37300 bytes of the payload, so the second write of "Kept" cannot
    // finish.
    m_files.LimitWrites(20000);
    EXPECT_FALSE(WriteProfileSave(m_profile, m_storage, u"Kept"));
    m_files.ClearWriteLimit();

    std::vector<uint8_t> saveAfter;
    std::vector<uint8_t> configAfter;
    ASSERT_TRUE(m_files.GetFileBytes(SavePath("Kept"), saveAfter));
    ASSERT_TRUE(m_files.GetFileBytes(kSaveFolder + "/Config.QVRUser", configAfter));
    // The whole file is compared, header included, so replacing even part of the old save would
    // fail the test.
    EXPECT_EQ(saveAfter, save);
    EXPECT_EQ(configAfter, config);
}

TEST(SaveNameFromPathTest, TheNameIsThePathWithoutFolderAndExtension)
{
    EXPECT_EQ(SaveNameFromPath(u"Demo"), u"Demo");
    EXPECT_EQ(SaveNameFromPath(u"C:\\Saves\\Demo.QVRSave"), u"Demo");
    EXPECT_EQ(SaveNameFromPath(u"/home/me/Run.QVRSave"), u"Run");
    // A dot in first place does not start an extension; cutting there would leave an empty name.
    EXPECT_EQ(SaveNameFromPath(u".hidden"), u".hidden");
}
}  // namespace

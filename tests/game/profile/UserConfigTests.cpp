/*
 * Checks how the 3320-byte user configuration is checksummed, read, repaired and written, using a
 * file system held in memory. The fixture tests put bytes at the configuration path, call Read or
 * Write through the profile, then compare the live settings block with what the file system holds.
 * Three outcomes are told apart: a valid file becomes the settings in use, a damaged one is moved
 * aside and replaced by the settings in use, and one with a field out of range is accepted with
 * that field repaired. Test files must be checksummed after their last edit unless a stale
 * checksum is the damage being tried.
 */
#include "game/codec/ProfileChecksums.h"
#include "game/codec/ProfileLayout.h"
#include "game/codec/UserConfigBlock.h"
#include "game/profile/PlayerProfile.h"
#include "game/profile/UserConfig.h"
#include "platform/null/MemoryHostFileSystem.h"
#include "tests/support/world/DataReportCapture.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
const std::string kConfigFolder = "/home/player/Documents/My Games/Tamsol Pelorand";
const std::string kConfigPath = kConfigFolder + "/Config.QVRUser";
// The first refused file takes this name; later ones add a number, from ".2" up to ".99".
const std::string kRefusedPath = kConfigPath + ".refused";

/// A profile over a memory file system, with helpers to put configuration files in place.
class UserConfigFileTest : public ::testing::Test
{
protected:
    UserConfigFileTest() { LevelData::Get().Reset(); }

    // This is the live block and not a copy, so a write through the pointer changes the settings
    // in use.
    uint8_t* Settings()
    {
        uint32_t size = 0;
        return m_profile.GetSettingsBlock(size);
    }
    /// A valid configuration file: the defaults with `edit` applied, checksummed.
    template <typename Edit>
    std::vector<uint8_t> MakeConfigFileBytes(Edit edit)
    {
        std::vector<uint8_t> bytes(m_profile.GetDefaultSettings(), m_profile.GetDefaultSettings() + 3320);
        // The edit has to come before the checksum is stored, or the result would be refused for
        // its checksum instead of being judged on the edited field.
        edit(bytes.data());
        StoreU32(bytes.data(), 0, ComputeUserConfigChecksum(bytes.data(), 3320));
        return bytes;
    }
    std::vector<uint8_t> FileBytes(const std::string& path)
    {
        std::vector<uint8_t> bytes;
        // A missing file is recorded as a failure with its path and the test carries on, because
        // ASSERT macros cannot be used in a function that returns a value.
        EXPECT_TRUE(m_files.GetFileBytes(path, bytes)) << path;
        return bytes;
    }

    // The profile is given the address of the file system, so the file system is declared first:
    // it is built earlier and destroyed later.
    MemoryHostFileSystem m_files;
    PlayerProfile m_profile{&m_files};
};

// Zero bytes add nothing, which leaves just the rotation to be seen. The first 4 of the 3320 bytes
// hold the checksum and are skipped, so 3316 bytes rotate the start value one bit each. As 3316 =
// 103 * 32 + 20, the full turns cancel out and a rotation by 20 remains.
TEST(UserConfigChecksumTest, AnAllZeroBlockChecksumsToTheStartRotatedOncePerByte)
{
    const std::vector<uint8_t> zeros(3320, 0);
    EXPECT_EQ(UserConfig::ComputeChecksum(zeros.data(), 3320), std::rotl(kUserConfigChecksumStart, 3316 % 32));
    EXPECT_EQ(UserConfig::ComputeChecksum(zeros.data(), 3320), std::rotl(kUserConfigChecksumStart, 20));
}

// In a block of 5 bytes, just byte 4 is summed, so one step can be followed by hand. 0xFF counts
// as -1 and gives start - 1, then one rotation; 0x7F counts as 127 and gives start + 127, then one
// rotation. The addition comes before the rotation.
TEST(UserConfigChecksumTest, BytesFromOneTwentyEightCountAsNegative)
{
    std::vector<uint8_t> block(5, 0);
    block[4] = 0xFF;
    EXPECT_EQ(UserConfig::ComputeChecksum(block.data(), 5), std::rotl(kUserConfigChecksumStart - 1u, 1));
    block[4] = 0x7F;
    EXPECT_EQ(UserConfig::ComputeChecksum(block.data(), 5), std::rotl(kUserConfigChecksumStart + 127u, 1));
    block[0] = 0x55;
    EXPECT_EQ(UserConfig::ComputeChecksum(block.data(), 5), std::rotl(kUserConfigChecksumStart + 127u, 1))
        << "the checksum word itself is not summed";
}

TEST_F(UserConfigFileTest, AMissingFileIsWrittenWithTheSettingsInUse)
{
    // Read answers false because no file was there to take settings from, even though it has
    // written one by the time it returns.
    EXPECT_FALSE(m_profile.GetUserConfig().Read());
    const std::vector<uint8_t> written = FileBytes(kConfigPath);
    ASSERT_EQ(written.size(), 3320u);
    EXPECT_EQ(CheckUserConfigBytes(written.data(), written.size()), EUserConfigCheck_Ok);
    // The comparison starts at byte 4 because the word before it is the checksum, which is not
    // part of the settings being compared.
    EXPECT_EQ(std::memcmp(written.data() + 4, m_profile.GetDefaultSettings() + 4, 3316), 0);
    EXPECT_FALSE(m_files.HasEntry(kRefusedPath));
}

TEST_F(UserConfigFileTest, AValidFileIsReadAndCommitted)
{
    ASSERT_TRUE(m_files.AddFile(kConfigPath, MakeConfigFileBytes([](uint8_t* b) {
        StoreF32(b, SettingsLayout::kSensitivity, 1.2f);
        // Rewards take one byte each, indexed by reward number, so this sets the flag of reward 3.
        b[SettingsLayout::kRewardFlags + 3] = 3;
    })));
    EXPECT_TRUE(m_profile.GetUserConfig().Read());
    EXPECT_EQ(LoadF32(Settings(), SettingsLayout::kSensitivity), 1.2f);
    EXPECT_TRUE(m_profile.IsRewardUnlocked(3));
    // After a successful read the backup equals the live block over the full length, checksum word
    // included; this is what committed means here.
    EXPECT_EQ(std::memcmp(Settings(), m_profile.GetSettingsBackup(), 3320), 0);
}

TEST_F(UserConfigFileTest, ALongerFileIsAcceptedFromItsFirstBytes)
{
    std::vector<uint8_t> bytes = MakeConfigFileBytes([](uint8_t* b) { b[SettingsLayout::kMusicVolume] = 33; });
    // The extra byte is added after the checksum was stored. The file is 3321 bytes long, yet the
    // check still passes because it covers the first 3320.
    bytes.push_back(0x77);
    ASSERT_TRUE(m_files.AddFile(kConfigPath, bytes));
    EXPECT_TRUE(m_profile.GetUserConfig().Read());
    EXPECT_EQ(Settings()[SettingsLayout::kMusicVolume], 33);
}

/// One refused file: how it is damaged from a valid one.
struct RefusedConfigCase
{
    const char* m_name;
    // The function receives a complete file whose checksum is already right, so a case that wants
    // another kind of damage to be the cause must store the checksum again itself.
    void (*m_damage)(std::vector<uint8_t>& bytes);
};

class RefusedUserConfigTest : public UserConfigFileTest, public ::testing::WithParamInterface<RefusedConfigCase>
{
};

// The file holds music volume 12 and the settings in use hold 55, so the number found afterwards
// tells which side won. Read has to fail, leave the 55 alone, move the file aside and write a
// valid file in its place.
TEST_P(RefusedUserConfigTest, ARefusedFileIsKeptAsideAndTheSettingsInUseAreWritten)
{
    std::vector<uint8_t> bytes = MakeConfigFileBytes([](uint8_t* b) {
        b[SettingsLayout::kRewardFlags + 1] = 1;
        b[SettingsLayout::kMusicVolume] = 12;
    });
    GetParam().m_damage(bytes);
    ASSERT_TRUE(m_files.AddFile(kConfigPath, bytes));
    Settings()[SettingsLayout::kMusicVolume] = 55;
    m_profile.CommitSettings();

    EXPECT_FALSE(m_profile.GetUserConfig().Read());
    EXPECT_EQ(Settings()[SettingsLayout::kMusicVolume], 55) << "the settings in use stay";
    // The damaged file had the flag of reward 1 set; nothing from a refused file may reach the
    // live block.
    EXPECT_FALSE(m_profile.IsRewardEnabled(1));
    // The copy must match the damaged bytes exactly, including the short and the empty file.
    EXPECT_EQ(FileBytes(kRefusedPath), bytes) << "the refused file, earned rewards and all, is kept";
    const std::vector<uint8_t> written = FileBytes(kConfigPath);
    ASSERT_EQ(written.size(), 3320u);
    EXPECT_EQ(written[SettingsLayout::kMusicVolume], 55);
    EXPECT_EQ(CheckUserConfigBytes(written.data(), written.size()), EUserConfigCheck_Ok);
}

// "Short" is one byte under the 3320 needed. "ChangedByte" alters the data and leaves the checksum
// stale, while "ChangedChecksum" alters the checksum and leaves the data intact.
INSTANTIATE_TEST_SUITE_P(
    Damages, RefusedUserConfigTest,
    ::testing::Values(RefusedConfigCase{"Short", [](std::vector<uint8_t>& b) { b.resize(3319); }},
                      RefusedConfigCase{"Empty", [](std::vector<uint8_t>& b) { b.clear(); }},
                      RefusedConfigCase{"OldVersion",
                                        [](std::vector<uint8_t>& b) {
                                            StoreU32(b.data(), 4, 0x00010007);
                                            // With the checksum made right again, the changed word
                                            // at offset 4 is the one thing left to refuse the file
                                            // for.
                                            StoreU32(b.data(), 0, ComputeUserConfigChecksum(b.data(), 3320));
                                        }},
                      RefusedConfigCase{"ChangedByte", [](std::vector<uint8_t>& b) { b[1000] ^= 0x10; }},
                      RefusedConfigCase{"ChangedChecksum", [](std::vector<uint8_t>& b) { b[0] ^= 1; }}),
    [](const auto& entry) { return std::string(entry.param.m_name); });

// Each failed Read leaves a fresh valid file at the path, which the next AddFile replaces with
// other damage. The three differ in length and content, so a copy written over an earlier one, or
// stored under the wrong number, would show.
TEST_F(UserConfigFileTest, EachRefusedFileIsKeptBesideTheEarlierOnes)
{
    const std::vector<uint8_t> first(100, 1);
    const std::vector<uint8_t> second(200, 2);
    const std::vector<uint8_t> third(300, 3);
    for (const std::vector<uint8_t>* damaged : {&first, &second, &third})
    {
        ASSERT_TRUE(m_files.AddFile(kConfigPath, *damaged));
        EXPECT_FALSE(m_profile.GetUserConfig().Read());
    }
    EXPECT_EQ(FileBytes(kRefusedPath), first);
    EXPECT_EQ(FileBytes(kRefusedPath + ".2"), second);
    EXPECT_EQ(FileBytes(kRefusedPath + ".3"), third);
    const std::vector<uint8_t> written = FileBytes(kConfigPath);
    EXPECT_EQ(CheckUserConfigBytes(written.data(), written.size()), EUserConfigCheck_Ok);
}

TEST_F(UserConfigFileTest, ARefusedFileThatCannotBeMovedAsideIsNeverWrittenOver)
{
    DataReportCapture reports;
    // Copy 1 has the bare name and copies 2 to 99 have a number, so all 99 names are taken. The
    // single byte in each file is its own number, which shows later that none was replaced.
    for (int copy = 1; copy <= 99; ++copy)
        ASSERT_TRUE(m_files.AddFile(kRefusedPath + (copy == 1 ? "" : "." + std::to_string(copy)), {uint8_t(copy)}));
    // The length is right, so the file is refused for its content and not its size.
    const std::vector<uint8_t> damaged(3320, 7);
    ASSERT_TRUE(m_files.AddFile(kConfigPath, damaged));

    m_profile.Initialise();
    m_profile.EarnReward(4);
    EXPECT_EQ(FileBytes(kConfigPath), damaged) << "neither the start nor a later reward writes over it";
    EXPECT_EQ(FileBytes(kRefusedPath), std::vector<uint8_t>{1});
    EXPECT_EQ(FileBytes(kRefusedPath + ".99"), std::vector<uint8_t>{99});
    // One line is expected for the start and the reward together, not one for each.
    ASSERT_EQ(DataReportCapture::Lines().size(), 1u);
    EXPECT_NE(DataReportCapture::Lines()[0].find("(" + kConfigPath + ")"), std::string::npos)
        << "the line names the host file: " << DataReportCapture::Lines()[0];
    EXPECT_NE(DataReportCapture::Lines()[0].find("not written"), std::string::npos);
}

// With the folder impossible to make, both calls must answer false and leave the file that blocks
// it unchanged.
TEST_F(UserConfigFileTest, WithoutAFolderNothingIsReadOrWritten)
{
    // A file stands where the folder would be made.
    ASSERT_TRUE(m_files.AddFile("/home/player/Documents/My Games", {1, 2, 3}));
    EXPECT_FALSE(m_profile.GetUserConfig().Read());
    EXPECT_FALSE(m_profile.GetUserConfig().Write());
    EXPECT_FALSE(m_files.HasEntry(kConfigPath));
    EXPECT_EQ(FileBytes("/home/player/Documents/My Games"), (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(UserConfigFileTest, AWriteFailingHalfWayLeavesThePreviousFileWhole)
{
    ASSERT_TRUE(m_profile.GetUserConfig().Write());
    const std::vector<uint8_t> before = FileBytes(kConfigPath);
    // Changing a setting first makes the new bytes differ from the old ones, so a write that
    // reached the file would be noticed.
    Settings()[SettingsLayout::kMusicVolume] = 1;
    // The limit of 1000 lies well below the 3320 bytes to write, so the write breaks off partway.
    m_files.LimitWrites(1000);
    EXPECT_FALSE(m_profile.GetUserConfig().Write());
    m_files.ClearWriteLimit();
    EXPECT_EQ(FileBytes(kConfigPath), before);
}

/// One out-of-range field of an otherwise valid file, and the field's name in the report.
struct FieldCase
{
    const char* m_name;
    void (*m_edit)(uint8_t* block);
    // This must match the name SanitiseUserConfig returns, letter for letter.
    const char* m_field;
};

class UserConfigFieldTest : public UserConfigFileTest, public ::testing::WithParamInterface<FieldCase>
{
};

// The edit is tried twice. SanitiseUserConfig runs directly on a bare block to show that exactly
// one field, the named one, was changed; then the same edit goes through a file and Read, which
// must succeed. An edit that damages two fields would fail the first part.
TEST_P(UserConfigFieldTest, AFieldOutsideItsRangeTakesItsDefaultAndTheRestIsKept)
{
    ASSERT_TRUE(m_files.AddFile(kConfigPath, MakeConfigFileBytes([](uint8_t* b) {
        // The value 21 is valid and differs from the damaged field, so finding it afterwards shows
        // that the repair did not reset the whole block.
        b[SettingsLayout::kMusicVolume] = 21;
        GetParam().m_edit(b);
    })));
    uint8_t defaults[3320];
    std::memcpy(defaults, m_profile.GetDefaultSettings(), sizeof(defaults));
    std::vector<uint8_t> edited(3320);
    std::memcpy(edited.data(), m_profile.GetDefaultSettings(), 3320);
    GetParam().m_edit(edited.data());
    const std::vector<std::string> changed = SanitiseUserConfig(edited.data(), defaults);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0], GetParam().m_field);

    EXPECT_TRUE(m_profile.GetUserConfig().Read());
    EXPECT_EQ(Settings()[SettingsLayout::kMusicVolume], 21);
    // The whole field table is checked, so the repaired field must have received a valid value
    // too.
    for (const UserConfigField& field : UserConfigFields())
        EXPECT_TRUE(IsUserConfigFieldValid(Settings(), field)) << field.m_name;
}

// NaN has its own case because it compares false against both ends of a range. The track name case
// fills 32 bytes with letters, leaving no terminator. Names are 36 bytes apart, so 36 * 2 is the
// entry at index 2, which the report counts from one as "music track 3"; "play order 5" and
// "reward 11" use the index itself.
INSTANTIATE_TEST_SUITE_P(
    Fields, UserConfigFieldTest,
    ::testing::Values(
        FieldCase{"CameraMode", [](uint8_t* b) { StoreU32(b, SettingsLayout::kCameraMode, 75); }, "camera mode"},
        FieldCase{"GammaNaN",
                  [](uint8_t* b) { StoreF32(b, SettingsLayout::kGamma, std::numeric_limits<float>::quiet_NaN()); },
                  "gamma"},
        FieldCase{"SensitivityInfinite",
                  [](uint8_t* b) { StoreF32(b, SettingsLayout::kSensitivity, std::numeric_limits<float>::infinity()); },
                  "mouse sensitivity"},
        FieldCase{"DeadZoneHigh", [](uint8_t* b) { StoreF32(b, SettingsLayout::kDeadZone, 0.6f); }, "dead zone"},
        FieldCase{"DeviceBelowMinusOne", [](uint8_t* b) { b[SettingsLayout::kSoundDevice] = uint8_t(int8_t(-2)); },
                  "sound device"},
        FieldCase{"Channels", [](uint8_t* b) { StoreI16(b, SettingsLayout::kChannels, 40); }, "sound channels"},
        FieldCase{"TrackCount", [](uint8_t* b) { b[SettingsLayout::kNumberOfTracks] = 49; }, "number of tracks"},
        FieldCase{"PlayOrder", [](uint8_t* b) { b[SettingsLayout::kPlayOrder + 5] = 48; }, "play order 5"},
        FieldCase{"TrackName",
                  [](uint8_t* b) { std::memset(b + SettingsLayout::kMusicTracks + 36 * 2, 'A', 32); },
                  "music track 3"},
        FieldCase{"ModeText",
                  [](uint8_t* b) {
                      // This stores 32 units of two bytes each with no zero among them, so the
                      // text has no end inside those 64 bytes.
                      for (int i = 0; i < 32; ++i)
                          StoreU16(b, SettingsLayout::kDisplayMode + SettingsLayout::kModeText + 2 * i, u'W');
                  },
                  "display mode text"},
        FieldCase{"Reward", [](uint8_t* b) { b[SettingsLayout::kRewardFlags + 11] = 4; }, "reward 11"}),
    [](const auto& entry) { return std::string(entry.param.m_name); });
}  // namespace

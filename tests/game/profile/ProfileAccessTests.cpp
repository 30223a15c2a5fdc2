// The profile's views for the cameras and the player's controller: installed by Initialise, they
// answer from the profile's settings and progress, the camera choice is written back to the user
// configuration, and the least views return when the profile goes.
#include "control/camera/modes/CameraProfile.h"
#include "control/player/PlayerSeams.h"
#include "game/codec/ProfileChecksums.h"
#include "game/codec/ProfileLayout.h"
#include "game/profile/PlayerProfile.h"
#include "platform/null/MemoryHostFileSystem.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
const std::string kAccessConfigPath = "/home/player/Documents/My Games/Tamsol Pelorand/Config.QVRUser";

class ProfileAccessTest : public ::testing::Test
{
protected:
    ProfileAccessTest() { LevelData::Get().Reset(); }
    ~ProfileAccessTest() override { LevelData::Get().Reset(); }

    /// A configuration file of the defaults with `edit` applied, then a profile initialised on it.
    template <typename Edit>
    PlayerProfile& StartOn(Edit edit)
    {
        std::vector<uint8_t> bytes(m_profile->GetDefaultSettings(), m_profile->GetDefaultSettings() + 3320);
        edit(bytes.data());
        StoreU32(bytes.data(), 0, ComputeUserConfigChecksum(bytes.data(), 3320));
        EXPECT_TRUE(m_files.AddFile(kAccessConfigPath, bytes));
        m_profile->Initialise();
        return *m_profile;
    }

    MemoryHostFileSystem m_files;
    std::unique_ptr<PlayerProfile> m_profile = std::make_unique<PlayerProfile>(&m_files);
};

TEST_F(ProfileAccessTest, TheCamerasAndThePlayerReadTheStoredSettings)
{
    StartOn([](uint8_t* b) {
        StoreU32(b, SettingsLayout::kCameraMode, 77);
        b[SettingsLayout::kSpeedEffects] = 0;
        b[SettingsLayout::kInvertLook] = 1;
        b[SettingsLayout::kRewardFlags + 7] = 2;    // switched on
        b[SettingsLayout::kRewardFlags + 10] = 1;   // earned only
    });
    const CameraProfile& camera = CameraProfile::Get();
    EXPECT_EQ(camera.GetDefaultCamera(), 77);
    EXPECT_FALSE(camera.AreSpeedEffectsOn());
    EXPECT_TRUE(camera.IsRewardUnlocked(CameraProfile::kSwayReward));
    EXPECT_FALSE(camera.IsRewardUnlocked(CameraProfile::kNitroSupplyReward));
    const PlayerProfileAccess& player = PlayerProfileAccess::Get();
    EXPECT_TRUE(player.IsLookInverted());
    EXPECT_FALSE(player.IsRewardUnlocked(10));
    EXPECT_TRUE(player.IsRewardOn(10)) << "earned";
    EXPECT_TRUE(player.IsRewardUnlocked(7));
    EXPECT_FALSE(player.IsRewardOn(7)) << "switched on but not earned";
}

TEST_F(ProfileAccessTest, ThePlayerReadsTheWeaponsAndAmmunitionOfTheProgress)
{
    PlayerProfile& profile = StartOn([](uint8_t*) {});
    profile.UnlockWeapon(3);
    profile.SetWeaponAmmo(3, 45);
    const PlayerProfileAccess& player = PlayerProfileAccess::Get();
    EXPECT_TRUE(player.IsWeaponUnlocked(3));
    EXPECT_FALSE(player.IsWeaponUnlocked(4));
    EXPECT_EQ(player.GetWeaponAmmo(3), 45);
    profile.SwitchRewardOn(PlayerProfile::kInfiniteAmmoReward);
    EXPECT_EQ(player.GetWeaponAmmo(3), 999);
}

TEST_F(ProfileAccessTest, ACameraChangeIsWrittenToTheConfigurationAndSurvivesARevert)
{
    PlayerProfile& profile = StartOn([](uint8_t*) {});
    CameraProfile::Get().SetDefaultCamera(77);
    std::vector<uint8_t> written;
    ASSERT_TRUE(m_files.GetFileBytes(kAccessConfigPath, written));
    EXPECT_EQ(LoadU32(written.data(), SettingsLayout::kCameraMode), 77u);
    profile.RevertSettings();
    EXPECT_EQ(CameraProfile::Get().GetDefaultCamera(), 77);
}

TEST_F(ProfileAccessTest, TheLeastViewsReturnWhenTheProfileGoes)
{
    StartOn([](uint8_t* b) {
        b[SettingsLayout::kInvertLook] = 1;
        StoreU32(b, SettingsLayout::kCameraMode, 77);
    });
    ASSERT_TRUE(PlayerProfileAccess::Get().IsLookInverted());
    m_profile.reset();
    EXPECT_FALSE(PlayerProfileAccess::Get().IsLookInverted());
    EXPECT_EQ(CameraProfile::Get().GetDefaultCamera(), 74);
}
} // namespace

// The profile's views for the cameras and the player's controller: installed by Initialise, they
// answer from the profile's settings and progress, the camera choice is written back to the user
// configuration, and the least views return when the profile goes.
#include "control/camera/modes/CameraProfile.h"
#include "control/player/PlayerSeams.h"
#include "game/codec/ProfileBlocks.h"
#include "game/codec/ProfileChecksums.h"
#include "game/codec/ProfileLayout.h"
#include "game/garage/GarageData.h"
#include "game/profile/PlayerProfile.h"
#include "platform/null/MemoryHostFileSystem.h"
#include "world/GameWorld.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelData.h"
#include "world/seams/SimulationSeams.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Initialise finds the user configuration at this path of the in-memory file system, and a camera
// change is written back to it, so the file tests add and the file they read later are the same
// one.
const std::string kAccessConfigPath = "/home/player/Documents/My Games/Tamsol Pelorand/Config.QVRUser";

// Each test gets its own file system and profile. LevelData is process-wide, so it is reset before
// and after a test to keep one test's state from reaching the next.
class ProfileAccessTest : public ::testing::Test
{
protected:
    ProfileAccessTest() { LevelData::Get().Reset(); }
    ~ProfileAccessTest() override { LevelData::Get().Reset(); }

    /// A configuration file of the defaults with `edit` applied, then a profile initialised on it.
    template <typename Edit>
    PlayerProfile& StartOn(Edit edit)
    {
        // The edit works on a full copy of the 3320 default bytes, so a field it leaves alone
        // keeps its default value.
        std::vector<uint8_t> bytes(m_profile->GetDefaultSettings(), m_profile->GetDefaultSettings() + 3320);
        edit(bytes.data());
        // The checksum is computed over the edited bytes, so it has to follow the edit. It fills
        // the first four bytes, which an edit must leave alone because they are overwritten here.
        StoreU32(bytes.data(), 0, ComputeUserConfigChecksum(bytes.data(), 3320));
        EXPECT_TRUE(m_files.AddFile(kAccessConfigPath, bytes));
        // The file has to be in place before this call, which reads it and installs the views the
        // tests ask.
        m_profile->Initialise();
        return *m_profile;
    }

    // Declared before the profile, which keeps a pointer to it: members are destroyed in reverse
    // order, so the files outlive the profile.
    MemoryHostFileSystem m_files;
    // Held by pointer so that a test can destroy the profile halfway and see what the views answer
    // afterwards.
    std::unique_ptr<PlayerProfile> m_profile = std::make_unique<PlayerProfile>(&m_files);
};

TEST_F(ProfileAccessTest, TheCamerasAndThePlayerReadTheStoredSettings)
{
    StartOn([](uint8_t* b) {
        StoreU32(b, SettingsLayout::kCameraMode, 77);
        b[SettingsLayout::kSpeedEffects] = 0;
        b[SettingsLayout::kInvertLook] = 1;
        // A reward's byte carries two separate bits: 1 for earned and 2 for switched on. One
        // reward gets only the second and the other only the first, so a view that mixed them up
        // would fail.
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
    // The two queries follow the bits, not their own names: IsRewardUnlocked answers the
    // switched-on bit and IsRewardOn the earned bit. Reward 10 holds 1 and so answers false, then
    // true; reward 7 holds 2 and answers the other way round.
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
    // While the infinite ammunition reward is switched on, the view answers 999 in place of the
    // stored 45.
    EXPECT_EQ(player.GetWeaponAmmo(3), 999);
}

TEST_F(ProfileAccessTest, ACameraChangeIsWrittenToTheConfigurationAndSurvivesARevert)
{
    PlayerProfile& profile = StartOn([](uint8_t*) {});
    CameraProfile::Get().SetDefaultCamera(77);
    std::vector<uint8_t> written;
    ASSERT_TRUE(m_files.GetFileBytes(kAccessConfigPath, written));
    EXPECT_EQ(LoadU32(written.data(), SettingsLayout::kCameraMode), 77u);
    // Reverting puts the last accepted settings back. The camera stays at 77 only because the
    // change through the view reached the accepted settings too, not just the live ones.
    profile.RevertSettings();
    EXPECT_EQ(CameraProfile::Get().GetDefaultCamera(), 77);
}

TEST_F(ProfileAccessTest, TheLeastViewsReturnWhenTheProfileGoes)
{
    StartOn([](uint8_t* b) {
        b[SettingsLayout::kInvertLook] = 1;
        StoreU32(b, SettingsLayout::kCameraMode, 77);
    });
    // Shows that the profile's view is installed; without this the false answer after the reset
    // would prove nothing.
    ASSERT_TRUE(PlayerProfileAccess::Get().IsLookInverted());
    m_profile.reset();
    // The view is fetched again, since a reference taken before the reset would belong to the
    // profile that is gone.
    EXPECT_FALSE(PlayerProfileAccess::Get().IsLookInverted());
    EXPECT_EQ(CameraProfile::Get().GetDefaultCamera(), 74);
}
} // namespace

// The progress tree reads the stored pairs, at most 256 of them whatever count is stored, and a
// progress checkpoint stores the tree's pairs and the story flag reaches the completion byte.
TEST_F(ProfileAccessTest, TheMissionsReadTheStoredRecordOfAMissionTheProfileKeeps)
{
    PlayerProfile& profile = StartOn([](uint8_t*) {});
    // Shifts bind tighter than the bitwise or, so the record is 0x32050001: 1 in the lowest byte,
    // 5 in the third and 50 in the highest. A copy cut to 16 bits would lose the upper two.
    profile.SetMissionRecord(359, 1u | 5u << 16 | 50u << 24);
    uint32_t record = 7;
    EXPECT_TRUE(MissionProfileAccess::Get().GetMissionRecord(359, record));
    EXPECT_EQ(record, 1u | 5u << 16 | 50u << 24);
    EXPECT_FALSE(MissionProfileAccess::Get().GetMissionRecord(1, record)) << "a mission the profile has no place for";
    EXPECT_FALSE(MissionProfileAccess::Get().GetMissionRecord(-1, record));
    // A refused lookup also clears the output, so the value read for mission 359 does not linger.
    EXPECT_EQ(record, 0u);

    m_profile.reset();
    // A value that is not zero again, so the zero checked below must have been written by the
    // least view.
    record = 7;
    EXPECT_FALSE(MissionProfileAccess::Get().GetMissionRecord(359, record)) << "the least view again";
    EXPECT_EQ(record, 0u);
}

TEST_F(ProfileAccessTest, TheMissionsReadAndSaveTheStatusPairsOfTheProgress)
{
    PlayerProfile& profile = StartOn([](uint8_t*) {});
    uint32_t size = 0;
    uint8_t* const block = profile.GetProgressBlock(size);
    // The stored count of 300 is more than the table's 256 entries, so a reader that trusted it
    // would run past the table.
    StoreU32(block, ProgressLayout::kProgressCount, 300);
    for (uint32_t i = 0; i < ProgressLayout::kMaxProgressEntries; ++i)
    {
        // An entry takes 8 bytes, the mission id and then its status. Ids start one below the
        // index, so entry 0 holds -1 and entry 255 holds 254.
        StoreI32(block, ProgressLayout::kProgressEntries + 8 * size_t(i), int32_t(i) - 1);
        StoreI32(block, ProgressLayout::kProgressEntries + 8 * size_t(i) + 4, 2);
    }
    MissionProfileAccess& missions = MissionProfileAccess::Get();
    // Room for 400 pairs exceeds both the stored count and the table, so the answer of 256 can
    // only come from the table's limit.
    std::vector<MissionStatusPair> pairs(400);
    ASSERT_EQ(missions.ReadStatusPairs(pairs.data(), int32_t(pairs.size())), 256);
    EXPECT_EQ(pairs[255].m_missionId, 254);
    EXPECT_EQ(missions.ReadStatusPairs(pairs.data(), 3), 3) << "no more than the room given";

    const MissionStatusPair saved[] = {{-1, 5}, {11, 3}, {12, 1}};
    missions.SaveProgressCheckpoint(saved, 3);
    uint32_t status = 0;
    EXPECT_TRUE(profile.GetMissionStatus(11, status));
    EXPECT_EQ(status, 3u);
    EXPECT_TRUE(profile.GetMissionStatus(12, status));
    EXPECT_EQ(status, 1u);
    // The loop above had stored mission 13 with status 2. It is gone now, so a checkpoint replaces
    // the stored list and does not merge into it.
    EXPECT_FALSE(profile.GetMissionStatus(13, status));
    EXPECT_FALSE(profile.IsStoryComplete());
    missions.SetStoryFlag();
    EXPECT_TRUE(profile.IsStoryComplete());

    m_profile.reset();
    EXPECT_EQ(MissionProfileAccess::Get().ReadStatusPairs(pairs.data(), 256), 0) << "the least view again";
}

// The profile watches read the money, a mission's grade and the completion flag through the same view.
TEST_F(ProfileAccessTest, TheMissionsReadTheMoneyTheGradesAndTheStorysCompletion)
{
    PlayerProfile& profile = StartOn([](uint8_t*) {});
    const uint32_t graded = MissionTableId(0);
    profile.SetMoney(4500);
    profile.SetMissionGrade(graded, 3);
    profile.SetStoryComplete(true);
    const MissionProfileAccess& missions = MissionProfileAccess::Get();
    EXPECT_EQ(missions.GetMoney(), 4500);
    EXPECT_EQ(missions.GetMissionGrade(int32_t(graded)), 3);
    EXPECT_EQ(missions.GetMissionGrade(int32_t(MissionTableId(1))), 0) << "another mission";
    EXPECT_EQ(missions.GetMissionGrade(-1), 0) << "no mission";
    EXPECT_TRUE(missions.IsStoryComplete());
    // The flag is switched back while the same view is held, which shows that the view reads the
    // profile at each question and keeps no copy.
    profile.SetStoryComplete(false);
    EXPECT_FALSE(missions.IsStoryComplete());

    m_profile.reset();
    EXPECT_EQ(MissionProfileAccess::Get().GetMoney(), 0) << "the least view again";
}

namespace
{
/// A player standing where the test puts it.
class StandingPlayer final : public PlayerObject
{
public:
    void GetPosition(Vector4& out) const override { out = m_position; }
    Vector4 m_position{0.0f, 0.0f, 0.0f, 0.0f};
};
} // namespace

// A progress checkpoint keeps the garage nearest the player in the profile.
TEST_F(ProfileAccessTest, ACheckpointKeepsTheGarageNearestThePlayer)
{
    PlayerProfile& profile = StartOn([](uint8_t*) {});
    GameWorld world;
    StandingPlayer player;
    world.SetPlayer(&player);
    // The checkpoint call is given no position; it reaches the player through the game world
    // registered here.
    ServiceTable[EWorldService_GameWorld] = &world;
    // The order starts away from index 0 and changes the garage at each step, so a fixed or stale
    // index would fail.
    for (const int32_t garage : {2, 0, 1})
    {
        const Vector4 at = GarageData::GetGaragePosition(garage);
        // The player stands 30 units beside the garage, so the nearest one has to be found by
        // distance and not by an equal position.
        player.m_position = Vector4{at.x + 30.0f, at.y, at.z, 0.0f};
        MissionProfileAccess::Get().SaveProgressCheckpoint(nullptr, 0);
        EXPECT_EQ(profile.GetGarageIndex(), garage);
    }
    // The world and the player are locals, so both pointers are withdrawn before the objects go
    // out of scope.
    world.ClearPlayer();
    ServiceTable[EWorldService_GameWorld] = nullptr;
}

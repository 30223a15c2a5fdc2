#pragma once

#include "control/camera/modes/CameraProfile.h"
#include "control/input/KeyMappingScreen.h"
#include "control/input/Rumble.h"
#include "control/player/PlayerSeams.h"
#include "ui/hud/HudProfile.h"
#include "world/seams/MissionProgressTree.h"

class PlayerProfile;

/// The cameras' view of the player's profile: the speed effects switch, the driving camera the
/// player chose (written back when the player changes it) and the rewards.
class ProfileCameraSettings final : public CameraProfile
{
public:
    explicit ProfileCameraSettings(PlayerProfile& profile) : m_profile(profile) {}

    bool AreSpeedEffectsOn() const override;
    int32_t GetDefaultCamera() const override;
    void SetDefaultCamera(int32_t camera) override;
    float GetMouseSensitivity() const override;
    bool IsLookInverted() const override;
    bool IsRewardUnlocked(int32_t reward) const override;

private:
    PlayerProfile& m_profile;
};

/// The player controller's view of the profile: weapons, ammunition, rewards and inverted look.
class ProfilePlayerAccess final : public PlayerProfileAccess
{
public:
    explicit ProfilePlayerAccess(PlayerProfile& profile) : m_profile(profile) {}

    bool IsWeaponUnlocked(int32_t type) const override;
    int32_t GetWeaponAmmo(int32_t type) const override;
    /// Switched on (or, for 13-17, the pickups reached).
    bool IsRewardUnlocked(int32_t reward) const override;
    /// Earned.
    bool IsRewardOn(int32_t reward) const override;
    bool IsLookInverted() const override;

private:
    PlayerProfile& m_profile;
};

/// The rumble's view of the profile: 1 while the vibration byte is set.
class ProfileRumbleSettings final : public RumbleSettings
{
public:
    explicit ProfileRumbleSettings(PlayerProfile& profile) : m_profile(profile) {}

    float GetVibrationStrength() const override;

private:
    PlayerProfile& m_profile;
};

/// The key-mapping pages' view of the profile: the chosen device, its vibration and bindings.
class ProfileKeyMapping final : public KeyMappingProfile
{
public:
    explicit ProfileKeyMapping(PlayerProfile& profile) : m_profile(profile) {}

    void SetVibration(float strength) override;
    void SetInputDevice(int32_t deviceIndex) override;
    void LoadBindingFiles(int32_t deviceKind) override;
    void CaptureBindings() override;
    void Save() override;

private:
    PlayerProfile& m_profile;
};

/// The HUD's view of the profile: the distance driven its odometer shows and adds to, the rewards.
class ProfileHudAccess final : public HudProfile
{
public:
    explicit ProfileHudAccess(PlayerProfile& profile) : m_profile(profile) {}

    float GetDistanceValue() const override;
    void SetDistanceValue(float value) override;
    bool IsRewardUnlocked(int reward) const override;
    bool IsSavingNoticeShown() const override;

private:
    PlayerProfile& m_profile;
};

/// The mission progress tree's view of the profile: the status pairs of the progress block, the
/// rewards, the story flag and the progress saved as a mission of the story completes.
class ProfileMissionAccess final : public MissionProfileAccess
{
public:
    explicit ProfileMissionAccess(PlayerProfile& profile) : m_profile(profile) {}

    /// At most 256 pairs: a stored count beyond is not read past them.
    int32_t ReadStatusPairs(MissionStatusPair* out, int32_t capacity) const override;
    bool IsRewardUnlocked(int32_t reward) const override;
    bool GetMissionRecord(int32_t missionId, uint32_t& record) const override;
    void SetStoryFlag() override;
    /// The statuses, the player's weapons and the garage nearest the player.
    void SaveProgressCheckpoint(const MissionStatusPair* pairs, int32_t count) override;
    bool StartAutosaveWithNotice() override;
    int32_t GetMoney() const override;
    void SetMoney(int32_t amount) override;
    int32_t GetCopDifficulty() const override;
    void SetCopDifficulty(int32_t difficulty) override;
    bool IsStoryComplete() const override;
    void SetLevelIndex(int32_t index) override;
    int32_t GetMissionGrade(int32_t missionId) const override;
    void SetMissionGrade(int32_t missionId, int32_t grade) override;
    void SetMissionRecord(int32_t missionId, uint32_t record) override;
    int32_t GetExtraMissionGrade(int32_t missionId) const override;
    void SetExtraMissionGrade(int32_t missionId, int32_t grade) override;

private:
    void WriteStatusPairs(const MissionStatusPair* pairs, int32_t count);
    void KeepPlayerWeapons();
    void KeepNearestGarage();

    PlayerProfile& m_profile;
};

/// The views over one profile, installed for the cameras, the player, the rumble and the
/// key-mapping pages while it lives.
class ProfileAccess
{
public:
    explicit ProfileAccess(PlayerProfile& profile)
        : m_camera(profile), m_player(profile), m_rumble(profile), m_keyMapping(profile), m_hud(profile),
          m_missions(profile)
    {
    }
    ~ProfileAccess() { Uninstall(); }
    ProfileAccess(const ProfileAccess&) = delete;
    ProfileAccess& operator=(const ProfileAccess&) = delete;

    void Install();
    /// Puts the least views back, unless another profile's are installed.
    void Uninstall();

private:
    ProfileCameraSettings m_camera;
    ProfilePlayerAccess m_player;
    ProfileRumbleSettings m_rumble;
    ProfileKeyMapping m_keyMapping;
    ProfileHudAccess m_hud;
    ProfileMissionAccess m_missions;
    bool m_installed = false;
};

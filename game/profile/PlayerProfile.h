#pragma once

#include "core/app/seams/CollectedPickupQuery.h"
#include "core/app/seams/PlayerRewardQuery.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTypes.h"
#include "core/time/EventListener.h"
#include "game/codec/ProfileBlocks.h"
#include "game/codec/ProfileLayout.h"
#include "game/codec/UserConfigBlock.h"
#include "game/profile/DisplayModeList.h"
#include "game/profile/ProfileAccess.h"
#include "game/profile/UserConfig.h"

#include <array>
#include <cstdint>

class HostFileSystem;
class UiActionDefinitions;

/// The one record of everything the game keeps about its player: progress block A and garage
/// block B (the payload of a save file), the settings block (the user configuration file), a
/// committed backup of each, and the operations that read and change them. Service 162; it lives
/// from the root state's front-end services to their end. Main thread only.
class PlayerProfile : public EventListener, public PlayerRewardQuery, public CollectedPickupQuery
{
public:
    static constexpr int kRewardFlagCount = SettingsLayout::kRewardFlagCount;
    static constexpr int32_t kMaxMoney = ProgressLayout::kMaxMoney;
    static constexpr int32_t kMaxCopDifficulty = 3;
    static constexpr int kWeaponTypes = ProgressLayout::kWeaponTypes;
    /// What GetWeaponAmmo answers while the infinite-ammunition reward is switched on.
    static constexpr int32_t kUnlimitedAmmo = 999;
    static constexpr int kInfiniteAmmoReward = 2;
    static constexpr int kAllWeaponsReward = 10;
    /// The first and last rewards answered from the current era's pickups.
    static constexpr int kFirstPickupReward = 13;
    static constexpr int kLastPickupReward = 17;
    /// The stored sound device that stands for the system's default device.
    static constexpr int8_t kDefaultSoundDevice = -1;
    /// The health the player's character takes at the tenth pickup of an era.
    static constexpr float kPickupHealth = 1.5f;
    /// UTF-16 units of the pickup message buffer, terminator included.
    static constexpr int kMessageUnits = 256;

    /// Fresh blocks A and B and default settings, each committed to its backup. The user
    /// configuration is kept on the platform's file system, or on `files` when given.
    explicit PlayerProfile(HostFileSystem* files = nullptr);
    ~PlayerProfile() override;
    PlayerProfile(const PlayerProfile&) = delete;
    PlayerProfile& operator=(const PlayerProfile&) = delete;

    // ---- Life cycle ----------------------------------------------------------------------------
    /// Takes the platform's defaults and the plain input bindings, reads the user configuration
    /// (writing it anew when missing or refused), checks the display mode and sound device,
    /// applies the settings, hands its views to the cameras and the player's controller (until
    /// it is destroyed) and starts listening to events.
    virtual void Initialise();
    virtual void StopListening();
    /// The options menu's events and queries: the menu switches, accept and revert, then the six
    /// pages in turn (audio, display, game, cheats, controls, language).
    void OnEvent(const char* name, const char* argument) override;
    /// Like OnEvent; true when a page knew the name.
    bool HandleOptionEvent(const char* name, const char* argument);
    /// A new game: block A from offset 8 fresh, every garage slot empty.
    virtual void ResetProgress();
    virtual void ClearRewards();

    // ---- Blocks, commit and revert -------------------------------------------------------------
    uint8_t* GetProgressBlock(uint32_t& size);
    uint8_t* GetGarageBlock(uint32_t& size);
    uint8_t* GetSettingsBlock(uint32_t& size);
    const uint8_t* GetProgressBackup() const { return m_progressBackup.data(); }
    const uint8_t* GetGarageBackup() const { return m_garageBackup.data(); }
    const uint8_t* GetSettingsBackup() const { return m_settingsBackup.data(); }
    /// The settings as a new configuration would hold them.
    const uint8_t* GetDefaultSettings() const { return m_defaultSettings.data(); }
    void CommitSettings();
    void RevertSettings();
    void CommitProgressAndSettings();
    void CommitGarage();
    /// Returns block A and the settings to their backups, keeping every reward earned since.
    virtual void RevertKeepingEarnedRewards();
    virtual void RevertGarage();

    // ---- Rewards -------------------------------------------------------------------------------
    /// Marks reward 0-11 earned; a reward not earned before is written to the user configuration
    /// at once, the only place it lives.
    virtual void EarnReward(int reward);
    virtual void SwitchRewardOn(int reward);
    virtual void SwitchRewardOff(int reward);
    virtual void ToggleReward(int reward);
    /// Earned (rewards 0-11).
    virtual bool IsRewardEnabled(int reward) const;
    /// Switched on (0-11), or the current era's pickup threshold reached (13-17).
    bool IsRewardUnlocked(int reward) const override;
    /// Earns the rewards of the miles driven (666, 700, 800, 900).
    virtual void EarnDistanceRewards();

    // ---- Weapons, money and plain fields -------------------------------------------------------
    virtual void UnlockWeapon(int type);
    virtual void SetWeaponAmmo(int type, int32_t count);
    virtual bool IsWeaponUnlocked(int type) const;
    virtual int32_t GetWeaponAmmo(int type) const;
    virtual int32_t GetMoney() const;
    /// Stores the amount within 0..999999.
    virtual void SetMoney(int32_t amount);
    /// The cop difficulty option, 0-3; a value outside is kept within. Written to the file at once.
    int32_t GetCopDifficulty() const;
    void SetCopDifficulty(int32_t difficulty);
    /// Metres driven.
    virtual float GetDistanceDriven() const;
    virtual void SetDistanceDriven(float metres);
    /// The level the profile starts in.
    virtual int GetLevelIndex() const;
    virtual void SetLevelIndex(int index);
    virtual int32_t GetGarageIndex() const;
    virtual void SetGarageIndex(int32_t index);
    virtual uint32_t GetStoryStage() const;
    virtual void SetStoryStage(uint32_t stage);
    virtual bool IsStoryComplete() const;
    virtual void SetStoryComplete(bool complete);

    // ---- Missions ------------------------------------------------------------------------------
    virtual bool GetMissionRecord(uint32_t id, uint32_t& record) const;
    /// The status the progress entries hold for a mission; false when they hold none.
    bool GetMissionStatus(uint32_t id, uint32_t& status) const;
    virtual void SetMissionRecord(uint32_t id, uint32_t record);
    /// A mission's grade lies in its grade field (FindMissionGradeField); 0 for a mission without one.
    virtual int GetMissionGrade(uint32_t id) const;
    /// Keeps the grade's two low bits.
    virtual void SetMissionGrade(uint32_t id, int grade);
    virtual int GetExtraMissionGrade(uint32_t id) const;
    virtual void SetExtraMissionGrade(uint32_t id, int grade);

    // ---- Collected pickups ---------------------------------------------------------------------
    virtual int GetCollectedCount(int era) const;
    bool HasCollectedPickup(int32_t id, int32_t subId) const override;
    /// Stores the pickup in the current era's list and answers the progress message; a pickup past
    /// the list's 50 is not stored and answers "50/50" alone.
    const char16_t* AddCollectedPickup(int32_t id, int32_t subId) override;
    /// The autosave trigger's start with its notice; false without the trigger or a current save.
    bool StartAutosaveWithNotice() override;

    // ---- Controls and settings -----------------------------------------------------------------
    /// Copies the input action map's binding table into the settings.
    virtual void CaptureControllerSettings();
    /// Reloads the three domains from the files of a device kind and captures them; answers
    /// whether every file parsed.
    virtual bool ResetControlsToDefaults(int deviceKind);
    /// Commits the settings and hands them all to the running services (languages, renderer,
    /// display mode, platform, input, volumes, outside play the texture size and sound device),
    /// then writes the user configuration: whether it was written.
    virtual bool ApplySettings();
    /// Whether the live display mode differs from the one kept when the display page opened.
    bool HasDisplayModeChanged() const;
    void SetScreenOffset(int16_t x, int16_t y);
    // Each puts one group of the settings back to its defaults.
    void ResetAudioSettings();
    void ResetMusicSettings();
    void ResetDisplaySettings();
    /// Camera mode, motion blur and the camera switches.
    void ResetCameraSettings();
    /// The flags byte, its reserved byte and the traffic density.
    void ResetGameFlags();
    void ResetLanguageSettings();
    /// The ticks (milliseconds) until the new resolution reverts by itself.
    uint32_t GetConfirmDeadline() const { return m_confirmDeadline; }
    /// The music and effects volumes handed to the music's settings, whose listeners hear of it.
    void ApplyMusicSettings();
    /// Writes the settings block to the user configuration file.
    virtual bool WriteSettings();
    /// Keeps the driving camera the player changed to: in the settings and their backup (an
    /// options page left without accepting does not undo it), written to the file at once.
    void KeepDefaultCamera(int32_t camera);
    /// Configuration writes asked for so far (successful or not).
    int GetSettingsWriteCount() const { return m_settingsWrites; }
    UserConfig& GetUserConfig() { return m_userConfig; }
    const GameProfile::DisplayModeList& GetDisplayModes() const { return m_displayModes; }

    /// The pickup list of the era the level list reports: 0 for "Then" and while there is no level
    /// list, 1 for any other era.
    static int CurrentEra();

protected:
    /// The input action map the controls operations use; the service 164 by default.
    virtual UiActionDefinitions* GetActionMap() const;

private:
    bool HandleAudioOption(const char* name);
    bool HandleSoundDeviceOption(const char* name);
    bool HandleDisplayOption(const char* name);
    bool HandlePictureOption(const char* name);
    bool HandleGameOption(const char* name);
    bool HandleCheatOption(const char* name, const char* argument);
    bool HandleControlOption(const char* name);
    bool HandleLanguageOption(const char* name);
    /// Plays the menu's move sound.
    static void PlayChangeSound(bool loop = false);
    /// A current music track at or above 0 becomes -1, so that the playlist rebuilds its tracks.
    void ClearCurrentTrack();
    void ResetGroup(size_t offset, size_t size);
    uint8_t* DisplayMode() { return m_settings.data() + SettingsLayout::kDisplayMode; }
    /// The flag byte of a reward 0-11; null otherwise.
    uint8_t* RewardFlag(int reward);
    const uint8_t* RewardFlag(int reward) const;
    /// The defaults of the settings from the platform as it is now.
    UserConfigDefaults CaptureDefaults() const;
    /// A stored sound device the sound system does not list becomes the first listed one, or the
    /// default device when none is listed.
    void KeepSoundDeviceListed();
    /// Loads the three domains' files of a device kind into the action map.
    bool LoadBindingFiles(int deviceKind);
    void AppendText(const char16_t* text);

    std::array<uint8_t, ProgressLayout::kSize> m_progress{};
    std::array<uint8_t, GarageLayout::kSize> m_garage{};
    std::array<uint8_t, ProgressLayout::kSize> m_progressBackup{};
    std::array<uint8_t, GarageLayout::kSize> m_garageBackup{};
    std::array<uint8_t, SettingsLayout::kSize> m_settings{};
    std::array<uint8_t, SettingsLayout::kSize> m_settingsBackup{};
    std::array<uint8_t, SettingsLayout::kSize> m_defaultSettings{};
    GameProfile::DisplayModeList m_displayModes;
    uint32_t m_confirmDeadline = 0;
    std::array<uint8_t, SettingsLayout::kDisplayModeSize> m_displayModeBackup{};
    char16_t m_message[kMessageUnits] = {};
    int m_messageLength = 0;
    UserConfig m_userConfig;
    ProfileAccess m_access{*this};
    int m_settingsWrites = 0;
    bool m_listening = false;
};

TAMSOL_SERVICE_TYPE(EService_PlayerProfile, PlayerProfile);

#pragma once

#include "core/input/InputActionSource.h"
#include "core/input/InputBinding.h"
#include "core/registry/ServiceTypes.h"
#include "core/time/EventListener.h"
#include "ui/GuiQueryChannel.h"
#include "world/levels/LevelServiceSeams.h"

#include <cstdint>

// The front-end services the root game state makes and keeps for the whole game, at their least
// behaviour: each exists under its service number and answers the calls the game flow makes of it,
// doing nothing else yet. Their full behaviour comes with the save screens, sound banks, music,
// input action map, key mapping and player profile.

/// Remembers the save in use and writes it again. Service 188.
class ProfileAutosaveState
{
public:
    virtual ~ProfileAutosaveState() = default;
    /// Writes the profile's save at once (the save in use, or none yet).
    virtual void SaveNow() { ++m_saves; }
    int GetSaveCount() const { return m_saves; }

private:
    int m_saves = 0;
};

/// Starts profile autosaves and counts down the saving notice. Service 193.
class AutosaveTrigger
{
public:
    virtual ~AutosaveTrigger() = default;
    /// One game tick of the saving notice's countdown.
    virtual void UpdateNotice() {}
    /// Starts an autosave with its saving notice.
    virtual void StartWithNotice() { ++m_starts; }
    /// Whether the saving notice is up.
    virtual bool IsNoticeShown() const { return false; }
    int GetStartCount() const { return m_starts; }

private:
    int m_starts = 0;
};

/// The music's volume and ducking control. Service 30.
class MusicControl
{
public:
    virtual ~MusicControl() = default;
};

/// The input bindings of the three action domains. Service 164.
class InputActionMap
{
public:
    virtual ~InputActionMap() = default;
    /// Reads the descriptions of the actions the menus show.
    virtual void LoadUiDefinitions() {}
};

/// The key-mapping page of the options. Service 163.
class KeyMappingScreen
{
public:
    virtual ~KeyMappingScreen() = default;
    virtual void Initialise() {}
    /// One game tick.
    virtual void Update() {}
    /// Stops hearing events before the screen goes.
    virtual void StopListening() {}
};

/// The one player profile: at its least the level index, the money, the distance driven and the
/// reward flags, held in memory only. Service 162.
class PlayerProfile
{
public:
    static constexpr int kRewardCount = 18;
    static constexpr int32_t kMaxMoney = 999999;

    virtual ~PlayerProfile() = default;
    virtual void Initialise() {}
    virtual void StopListening() {}
    /// The level the profile starts in.
    virtual int GetLevelIndex() const { return m_levelIndex; }
    virtual void SetLevelIndex(int index) { m_levelIndex = index; }
    virtual int32_t GetMoney() const { return m_money; }
    /// Stores the money, kept between 0 and kMaxMoney.
    virtual void SetMoney(int32_t money) { m_money = money < 0 ? 0 : (money > kMaxMoney ? kMaxMoney : money); }
    /// Metres driven.
    virtual float GetDistanceDriven() const { return m_distance; }
    virtual void SetDistanceDriven(float metres) { m_distance = metres; }
    /// Whether the reward has been earned.
    virtual bool IsRewardEnabled(int reward) const { return Has(m_earned, reward); }
    /// Whether the reward is earned and switched on.
    virtual bool IsRewardUnlocked(int reward) const { return Has(m_switchedOn, reward); }
    virtual void EarnReward(int reward) { Set(m_earned, reward); }
    virtual void SwitchRewardOn(int reward) { Set(m_switchedOn, reward); }
    /// Writes the options and reward flags (the settings block) to the user configuration file.
    virtual void WriteSettings() { ++m_settingsWrites; }
    /// Resets the progress for a new game.
    virtual void ResetForNewGame() {}
    /// Puts the garage block back from its backup copy.
    virtual void RestoreGarageBackup() {}
    int GetSettingsWriteCount() const { return m_settingsWrites; }

private:
    static bool Has(uint32_t bits, int reward) { return reward >= 0 && reward < kRewardCount && (bits >> reward & 1u) != 0; }
    static void Set(uint32_t& bits, int reward)
    {
        if (reward >= 0 && reward < kRewardCount)
            bits |= 1u << reward;
    }

    int m_levelIndex = 0;
    int32_t m_money = 0;
    float m_distance = 0.0f;
    uint32_t m_earned = 0;
    uint32_t m_switchedOn = 0;
    int m_settingsWrites = 0;
};

/// The states of the front end's actions (an action domain). Service 119. Until the action map's
/// bindings reach it every action stays inactive.
class FrontendActionFlags : public InputActionSource
{
public:
    /// Every action state refilled, every action enabled.
    virtual void Reset() {}
    /// Re-reads the actions, once per game tick.
    virtual void Update() {}
    /// The one state every action answers: never pressed.
    const InputActionState* GetActionState(int /*action*/) override { return &m_inactive; }

private:
    InputActionState m_inactive;
};

TAMSOL_SERVICE_TYPE(EService_ProfileAutosaveState, ProfileAutosaveState);
TAMSOL_SERVICE_TYPE(EService_AutosaveTrigger, AutosaveTrigger);
TAMSOL_SERVICE_TYPE(EService_MusicControl, MusicControl);
TAMSOL_SERVICE_TYPE(EService_InputActionMap, InputActionMap);
TAMSOL_SERVICE_TYPE(EService_KeyMappingScreen, KeyMappingScreen);
TAMSOL_SERVICE_TYPE(EService_PlayerProfile, PlayerProfile);
TAMSOL_SERVICE_TYPE(EService_FrontendActionFlags, FrontendActionFlags);

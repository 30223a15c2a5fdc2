#pragma once

// The session controller on the real game world (its least services) with the front-end services
// it reads in the test's hands: the profile, the menus, the camera effects, the countdown, the
// autosave, the front end's action domain (whose pause and map actions the test presses), and a
// parent that logs the switches it is asked for.
#include "control/camera/CameraEffectManager.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/app/timing/GameClock.h"
#include "core/app/flow/GameFlowFlags.h"
#include "core/app/timing/GameSpeed.h"
#include "core/app/flow/RespawnPoint.h"
#include "core/input/InputBinding.h"
#include "core/registry/ServiceIds.h"
#include "game/session/SessionController.h"
#include "game/profile/PlayerProfile.h"
#include "game/profile/AutosaveTrigger.h"
#include "game/profile/ProfileAutosaveState.h"
#include "control/input/InputActionDomain.h"
#include "control/input/KeyMappingScreen.h"
#include "core/time/EventListener.h"
#include "ui/GuiQueryChannel.h"
#include "ui/MenuManager.h"
#include "game/ingame/FmvLauncher.h"
#include "world/seams/LoadingScreen.h"
#include "sound/SoundManager.h"
#include "sound/SoundSystem.h"
#include "tests/game/GameFlowFixture.h"
#include "world/seams/SimulationSeams.h"

#include <memory>
#include <string>
#include <vector>

/// Menus that need no layout files: a menu opens on any id and remembers the screen it was last
/// switched to, which is all the session asks of them.
class RememberingMenus final : public MenuManager
{
public:
    void OpenMenu(int id) override { m_open = id; }
    void CloseMenu(int id) override
    {
        if (id == m_open)
            m_open = kNoMenu;
    }
    bool IsOpen(int id) const override { return id == m_open; }
    bool IsAnyOpen() const override { return m_open != kNoMenu; }
    int GetOpenMenuId() const override { return m_open; }
    bool SwitchToScreen(const char* name, int id, uint32_t delay) override
    {
        (void)delay;
        const int menu = id == kOpenMenu ? m_open : id;
        if (menu < 0 || menu >= kMenus || name == nullptr)
            return false;
        m_screens[menu] = name;
        return true;
    }
    const char* GetScreenName(int id) const override
    {
        const int menu = id == kOpenMenu ? m_open : id;
        return menu >= 0 && menu < kMenus ? m_screens[menu].c_str() : "";
    }
    void Update(int id) override { (void)id; }
    bool IsLoaded(int id) const override { return id >= 0 && id < kMenus; }

private:
    static constexpr int kMenus = 4;
    int m_open = kNoMenu;
    std::string m_screens[kMenus];
};

/// The front end's actions with the pause and map actions pressed by the test.
class PressableFrontendActions final : public FrontendActionFlags
{
public:
    void Reset() override
    {
        ++m_resets;
        m_pause.m_value = 0.0f;
        m_map.m_value = 0.0f;
    }
    const InputActionState* GetActionState(int action) override
    {
        if (action == SessionController::kActionAltPause)
            return &m_pause;
        if (action == SessionController::kActionLaunchMap)
            return &m_map;
        return FrontendActionFlags::GetActionState(action);
    }

    InputActionState m_pause;
    InputActionState m_map;
    int m_resets = 0;
};

class NoticeAutosave final : public AutosaveTrigger
{
public:
    int GetNoticeState() const override { return m_shown ? kNoticeShown : 0; }
    bool m_shown = false;
};

class RecordingFilms final : public FmvLauncher
{
public:
    void Play(const char* name, bool /*loop*/, bool /*holdLastFrame*/) override { m_played = name; }
    std::string m_played;
};

/// The simulation actions the game world makes, counting their resets.
class CountingSimulationActions final : public SimulationActionFlags
{
public:
    void Reset() override { ++s_resets; }
    static inline int s_resets = 0;
};

/// The parent of the controller: logs "switch <id>".
class LoggingPlay final : public CompositeGameState
{
public:
    void SwitchTo(int serviceNumber) override { m_switches.push_back(serviceNumber); }
    std::vector<int> m_switches;
};

/// Hears every event posted.
class EventRecorder final : public EventListener
{
public:
    void OnEvent(const char* name, const char*) override { m_heard.push_back(name); }
    bool Heard(const std::string& name) const
    {
        for (const std::string& heard : m_heard)
            if (heard == name)
                return true;
        return false;
    }
    std::vector<std::string> m_heard;
};

class SessionFixture : public GameFlowFixture
{
protected:
    SessionFixture()
    {
        GameFlowFlags::Get() = GameFlowFlags{};
        RespawnPoint::Get() = RespawnPoint{};
        GameSpeed::Get().Reset();
        CountingSimulationActions::s_resets = 0;
        RegisterService(&CreateOnHeap<CountingSimulationActions, SimulationActionFlags>,
                        EService_SimulationActionFlags);
        SetService<PlayerProfile>(EService_PlayerProfile, &m_profile);
        SetService<MenuManager>(EService_MenuManager, &m_menus);
        SetService<CameraEffectManager>(EService_CameraEffectManager, &m_effects);
        SetService<LoadingScreen>(EService_LoadingScreenState, &m_loading);
        SetService<CountdownTimer>(EService_CountdownTimer, &m_countdown);
        SetService<AutosaveTrigger>(EService_AutosaveTrigger, &m_autosave);
        SetService<ProfileAutosaveState>(EService_ProfileAutosaveState, &m_save);
        SetService<FrontendActionFlags>(EService_FrontendActionFlags, &m_actions);
        SetService<FmvLauncher>(EService_FmvLauncher, &m_films);
        SetService<GameClock>(EService_GameClock, &m_gameClock);
        SetService<SoundSystem>(EService_SoundSystem, &m_soundSystem);
        SetService<SoundManager>(EService_SoundManager, &m_playSounds);
        (void)StoreCreatedService<SpoolableResourceManager>(EService_SpoolableResourceManager);
        m_session = std::make_unique<SessionController>();
        m_session->SetParent(&m_parent);
        m_session->Enter();
        m_stepTicks = m_session->GetWorldStepEntry().GetPeriod();
        m_events.Subscribe(&m_recorder);
    }

    ~SessionFixture() override
    {
        m_events.Unsubscribe(&m_recorder);
        m_session->Exit();
        m_session.reset();
        DestroyService<SpoolableResourceManager>(EService_SpoolableResourceManager);
        SetService<PlayerProfile>(EService_PlayerProfile, nullptr);
        SetService<MenuManager>(EService_MenuManager, nullptr);
        SetService<CameraEffectManager>(EService_CameraEffectManager, nullptr);
        SetService<LoadingScreen>(EService_LoadingScreenState, nullptr);
        SetService<CountdownTimer>(EService_CountdownTimer, nullptr);
        SetService<AutosaveTrigger>(EService_AutosaveTrigger, nullptr);
        SetService<ProfileAutosaveState>(EService_ProfileAutosaveState, nullptr);
        SetService<FrontendActionFlags>(EService_FrontendActionFlags, nullptr);
        SetService<FmvLauncher>(EService_FmvLauncher, nullptr);
        SetService<GameClock>(EService_GameClock, nullptr);
        SetService<SoundSystem>(EService_SoundSystem, nullptr);
        SetService<SoundManager>(EService_SoundManager, nullptr);
        GameFlowFlags::Get() = GameFlowFlags{};
        RespawnPoint::Get() = RespawnPoint{};
        GameSpeed::Get().Reset();
    }

    /// One period of the world step at normal speed, in counter ticks.
    int64_t StepTicks() const { return m_stepTicks; }
    /// Game ticks: the session's checks once each.
    void Ticks(int count)
    {
        for (int i = 0; i < count; ++i)
            m_session->Update();
    }
    /// A press of the pause action in one game tick.
    void PressPause()
    {
        m_actions.m_pause.m_value = 1.0f;
        m_session->Update();
        m_actions.m_pause.m_value = 0.0f;
    }
    void Post(const char* text) { m_events.Post(text); }
    bool Frozen() const { return GameFlowFlags::Get().m_worldFrozen; }

    GameClock m_gameClock{};
    SoundSystem m_soundSystem; ///< device-less
    SoundManager m_playSounds;
    PlayerProfile m_profile;
    RememberingMenus m_menus;
    CameraEffectManager m_effects;
    LoadingScreen m_loading;
    CountdownTimer m_countdown;
    NoticeAutosave m_autosave;
    ProfileAutosaveState m_save;
    PressableFrontendActions m_actions;
    RecordingFilms m_films;
    LoggingPlay m_parent;
    EventRecorder m_recorder;
    std::unique_ptr<SessionController> m_session;
    int64_t m_stepTicks = 0;
};

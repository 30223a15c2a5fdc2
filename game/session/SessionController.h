#pragma once

#include "core/app/flow/GameState.h"
#include "core/app/flow/SessionTickerOwner.h"
#include "core/input/InputActionHandle.h"
#include "core/text/TextRef.h"
#include "core/time/EventListener.h"
#include "core/time/TickEntry.h"
#include "core/time/Ticker.h"
#include "game/session/ParkedRow.h"
#include "game/session/PlayerCarLitterDisturbers.h"
#include "game/session/PauseMenuHandler.h"
#include "game/session/WorldRelocationPlayer.h"
#include "game/session/WorldRelocationWorld.h"

#include <cstdint>

class InputContext;

/// The state current while the player plays (service 148, a child of play). It owns the running
/// game world (service 171, made and started with the controller, ended with it) and a ticker of
/// its own with one entry, the world step, at 120 × the game speed's factors; the game root
/// advances that ticker while the controller is current. Once per game tick it runs the session's
/// checks (milestones, the money reward, the era switch, teleport requests, the cutscene skip,
/// pause and map input) and the pause menu, and its listener reacts to the events of play.
class SessionController final : public GameState, public SessionTickerOwner, private EventListener
{
public:
    static constexpr float kWorldStepRate = 120.0f;
    static constexpr float kTickSeconds = 1.0f / kWorldStepRate;
    /// The Escape key's input code.
    static constexpr uint32_t kEscapeKey = 1;
    static constexpr int32_t kMoneyReward = 6;
    /// A milestone's message stays this long, its timer a second more.
    static constexpr float kMessageShownSeconds = 7.0f;
    static constexpr float kMessageSeconds = 8.0f;
    /// The menu flag of the map page.
    static constexpr uint32_t kMapMenuFlag = 2;
    /// The sound group the mission-failed page puts back to full volume.
    static constexpr int kFailurePageSoundGroup = 3;
    /// Countdown kinds: a skip, and the action button.
    static constexpr int kSkipCountdown = 1;
    static constexpr int kActionButtonCountdown = 4;

    // The action ids the controller reads.
    static constexpr int kActionLaunchMap = 15;
    static constexpr int kActionAltPause = 16;
    static constexpr int kActionCutSceneSkip = 45;
    static constexpr int kActionButton = 50;

    /// Makes (when the level has none) the physics world and makes and starts the game world, the
    /// program's scene, the overlays; listens to the events of play. The flags of the last play's
    /// pages (frozen world, failure page shown, map close request) start cleared.
    SessionController();
    /// Clears the camera effects, stops listening, hides the overlays, releases the era's models
    /// and vehicle, ends the scene and the game world.
    ~SessionController() override;
    SessionController(const SessionController&) = delete;
    SessionController& operator=(const SessionController&) = delete;

    /// Adds the world step to the session ticker at the game speed's rate; on play's first entry,
    /// restarts the spooler's step cycle and, entered after the frame's first game tick, leaves
    /// the world step to the next frame's first tick.
    void Enter() override;
    /// The session's checks of one game tick.
    void Update() override;
    /// Both game speed factors back to 1; the world step leaves the session ticker.
    void Exit() override;

    void AdvanceSessionTicker(int64_t step) override;

    /// One world step: the spooler's blocking slice; missing required data sends play to the
    /// streaming wait; otherwise, unless the world is frozen, the game world, the camera effects
    /// and the subtitles step. The interpolation fraction becomes 0.
    void StepWorld();
    /// Every advance of the session ticker: unless the world is frozen, the interpolation fraction
    /// becomes the world step's phase.
    void StoreTickPhase();

    const TickEntry& GetWorldStepEntry() const { return m_worldStep; }
    /// World steps in which the game world updated.
    int32_t GetWorldSteps() const { return m_worldSteps; }
    PauseMenuHandler& GetPauseMenu() { return m_pauseMenu; }
    bool IsMapOpen() const { return m_mapOpen; }
    bool IsPauseControlEnabled() const { return m_pauseControl; }
    bool IsMissionFailedPending() const { return m_missionFailedPending; }
    float GetMessageTimer() const { return m_messageTimer; }

private:
    /// The world-step entry of the session ticker.
    class WorldStepEntry final : public TickEntry
    {
    public:
        explicit WorldStepEntry(SessionController& owner) : m_owner(owner) {}
        void Fire() override { m_owner.StepWorld(); }
        void Advance(int64_t /*step*/) override { m_owner.StoreTickPhase(); }

    private:
        SessionController& m_owner;
    };

    void OnEvent(const char* name, const char* argument) override;
    /// The event table; false when the name is not one of play's.
    bool HandleMenuEvent(const char* name, const char* argument);
    bool HandleFlowEvent(const char* name);

    void UpdateMilestones();
    void UpdateEraSwitch();
    void UpdateMoneyReward();
    void UpdateCutsceneSkip();
    /// Whether anything blocks pause and map input this tick.
    bool IsPauseInputBlocked() const;
    void UpdatePauseInput();
    /// The map is no longer open (its menu page closed): the map menu flag goes.
    void CloseMapPage();
    void UpdateMapInput();
    /// Escape went down since the last tick, as the pause describer's context reads it.
    bool EscapeWentDown();
    /// "vedit_enter": a test run ends with its backed-up set-up; at a garage the garage follows, far
    /// from every garage a teleport to the nearest comes first.
    void EnterGarage();
    /// On "playerdead" or on "Play" while the page waits: the mission-failed page (deferred while
    /// the pause menu is open and it has not been deferred yet), and the death penalty.
    void ShowMissionFailedPage();
    void ApplyDeathPenalty();
    void ResetFrontendActions();
    void SwitchParentTo(int service);
    /// Whether the game tick under way is the first of its frame (true without a game root).
    static bool IsFirstTickOfFrame();

    float m_messageTimer = 0.0f;
    TextRef m_message;
    bool m_pauseControl = true;
    bool m_missionFailedPending = false;
    bool m_pauseMenuOpen = false;
    PauseMenuHandler m_pauseMenu;
    WorldStepEntry m_worldStep{*this};
    Ticker m_ticker;
    // Bound to their action domains once the game world has made them.
    InputActionHandle m_altPause{kActionAltPause, nullptr};
    InputActionHandle m_launchMap{kActionLaunchMap, nullptr};
    InputActionHandle m_cutSceneSkip{kActionCutSceneSkip, nullptr};
    InputActionHandle m_actionButton{kActionButton, nullptr};
    /// Escape, read through an input context its pause describer fills; updated each tick.
    InputContext* m_pauseInput = nullptr;
    bool m_mapOpen = false;

    WorldRelocationPlayer m_relocationPlayer;
    WorldRelocationWorld m_relocationWorld;
    /// The parked row on the kerb west of the start.
    ParkedRow m_parkedRow;
    /// The player's car blows the litter about.
    PlayerCarLitterDisturbers m_litterDisturbers;
    int32_t m_worldSteps = 0;
    /// A switch to the streaming wait is asked for: no world updates until the controller is
    /// entered again.
    bool m_waitRequested = false;
    /// Whether play has been entered in this session.
    bool m_playStarted = false;
    /// Play was first entered after a frame's first game tick: the world step joins the session
    /// ticker on the next frame's first tick.
    bool m_worldStepDeferred = false;
    bool m_madePhysics = false;
    bool m_subscribed = false;
    bool m_sceneBegun = false;
};

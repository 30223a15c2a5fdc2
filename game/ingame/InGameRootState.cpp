/*
 * Builds the services a level needs, tears them down again and turns flow events into a departure
 * from the level. Enter and Exit mirror each other: services and child states are removed in the
 * reverse of the order they were made. The events that leave the level name the next state, switch
 * to the leave state and then silence sounds and subtitles; the release itself is finished there.
 * When the whole game shuts down, Exit drives that release itself with bounded waits, and its
 * outcome decides whether the game session may be destroyed.
 */
#include "game/ingame/InGameRootState.h"

#include "control/camera/CameraEffectManager.h"
#include "core/app/application/DevReport.h"
#include "core/app/flow/GameShutdownFlag.h"
#include "core/app/views/RendererService.h"
#include "game/flow/FlowServices.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "core/time/BoundedWait.h"
#include "core/time/EventDispatcher.h"
#include "game/flow/FlowTargets.h"
#include "game/flow/GameFlowStates.h"
#include "game/flow/NextStateReceivers.h"
#include "game/ingame/LeaveLevelState.h"
#include "game/codec/ProfileLayout.h"
#include "game/profile/PlayerProfile.h"
#include "game/ingame/FmvLauncher.h"
#include "control/input/Rumble.h"
#include "sound/SoundManager.h"
#include "ui/hud/SubtitlePlayer.h"
#include "world/seams/LoadingScreen.h"
#include "world/frame/GameSession.h"
#include "world/levels/LevelList.h"

#include <cstring>
#include <strings.h>

namespace
{
// Its length must match kLevelSwitchPrefixLength (12), which OnEvent uses both to compare and to
// find the digits.
constexpr const char* kLevelSwitchPrefix = "levelswitch_";

/// The level number after the prefix: its leading decimal digits (none: 0). False for a negative
/// number, or for one too long to be any level's.
bool ParseLevelNumber(const char* text, int& level)
{
    // Tested after each digit, so the value stays below ten million and cannot overflow an int.
    // Reading stops at the first other character: "12x" gives 12 and an empty text gives 0.
    constexpr int kLimit = 1000000;
    level = 0;
    if (*text == '-')
        return false;
    for (; *text >= '0' && *text <= '9'; ++text)
    {
        level = level * 10 + (*text - '0');
        if (level >= kLimit)
            return false;
    }
    return true;
}

/// The subtitle option as the player set it: bit 0x40 of the profile's settings flags.
class ProfileSubtitleOption final : public SubtitleOption
{
public:
    // Subtitles count as on whenever the option cannot be read: no profile, no settings block, or
    // a block too short to hold the flags byte. The size test has to come before the byte is read.
    bool AreSubtitlesOn() const override
    {
        PlayerProfile* const profile = GetService<PlayerProfile>(EService_PlayerProfile);
        if (profile == nullptr)
            return true;
        uint32_t size = 0;
        const uint8_t* const settings = profile->GetSettingsBlock(size);
        return settings == nullptr || size <= SettingsLayout::kFlags ||
               (settings[SettingsLayout::kFlags] & SubtitlePlayer::kSubtitlesOnFlag) != 0;
    }
};
// The subtitle player is given this object's address in Enter. With static storage it outlives
// every player created there.
const ProfileSubtitleOption s_subtitleOption;
} // namespace

void InGameRootState::Enter()
{
    // The children are added before the base class's Enter at the end of this method, which
    // therefore finds both them and the level services in place.
    AddChild(EService_LevelLoadState);
    AddChild(EService_LevelStartState);
    AddChild(EService_PlayState);
    AddChild(EService_LeaveLevelState);
    if (Rumble* rumble = StoreCreatedService<Rumble>(EService_Rumble))
        rumble->Init();
    if (CameraEffectManager* effects = StoreCreatedService<CameraEffectManager>(EService_CameraEffectManager))
        effects->Start();
    if (SubtitlePlayer* subtitles = StoreCreatedService<SubtitlePlayer>(EService_SubtitlePlayer))
        subtitles->SetOption(&s_subtitleOption);
    StoreCreatedService<FmvLauncher>(EService_FmvLauncher);
    if (GameSession* session = StoreCreatedService<GameSession>(EService_GameSession))
    {
        GameSession* started = nullptr;
        session->Start(started);
    }
    // The result is kept so that Exit unsubscribes only after a subscription that succeeded.
    if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
        m_subscribed = events->Subscribe(this);
    CompositeGameState::Enter();
}

// Carries out the leave state's work in one go: wait until the level is idle, begin the leave,
// wait until it can be released. Each check run by the waits also gives the spooler a time slice,
// so the waiting itself moves the streaming on.
bool InGameRootState::LeaveLevelAtOnce()
{
    auto* const leave = dynamic_cast<LeaveLevelState*>(GetService<GameState>(EService_LeaveLevelState));
    // Without a leave state there is nothing to wait for, and the session may be destroyed.
    if (leave == nullptr)
        return true;
    // No frame is drawn while the game waits here: the level's device buffers are unloaded at once
    // instead of after the frame delay a release waits for in play.
    RequestRenderMode(ERenderMode_ImmediateUnload);
    // A leave already under way (the game quits in the leave state) is not begun again: the level
    // is no longer idle, it is being released.
    if (!leave->HasBegunLeaving())
    {
        // Giving up here means BeginLeave is not called, and the false result makes Exit keep the
        // session.
        if (!WaitBounded([leave] { return leave->IsLevelIdle(); }, "the level to settle before leaving it",
                         kQuitWaitSeconds))
            return false;
        leave->BeginLeave();
    }
    return WaitBounded([leave] { return leave->IsReadyToRelease(); }, "the level's release", kQuitWaitSeconds);
}

void InGameRootState::Exit()
{
    CompositeGameState::Exit();
    // Unsubscribing comes before the teardown, so no flow event arrives while the services and
    // children are disappearing.
    if (m_subscribed)
    {
        if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
            events->Unsubscribe(this);
        m_subscribed = false;
    }
    bool released = true;
    // Outside a shutdown no wait happens here and the session is destroyed directly. The leave
    // state moves the flow on only once the level is ready to release.
    if (IsGameShuttingDown())
        released = LeaveLevelAtOnce();
    // A session whose release never came is kept: a read in flight may still write into it.
    if (released)
        DestroyService<GameSession>(EService_GameSession);
    DestroyService<FmvLauncher>(EService_FmvLauncher);
    DestroyService<SubtitlePlayer>(EService_SubtitlePlayer);
    DestroyService<CameraEffectManager>(EService_CameraEffectManager);
    DestroyService<Rumble>(EService_Rumble);
    RemoveChild(EService_LeaveLevelState);
    RemoveChild(EService_PlayState);
    RemoveChild(EService_LevelStartState);
    RemoveChild(EService_LevelLoadState);
    // The jobs still queued are run to the end with immediate unloading on, and only then does the
    // render mode return to normal. Swapping these steps would let the last unloads fall under the
    // normal mode.
    RequestRenderMode(ERenderMode_ImmediateUnload);
    RunJobsUntilIdle("the job queue as the level ends");
    RequestRenderMode(ERenderMode_Normal);
}

void InGameRootState::StopSoundsAndSubtitles()
{
    if (SoundManager* sounds = GetService<SoundManager>(EService_SoundManager))
        sounds->StopAll();
    if (SubtitlePlayer* subtitles = GetService<SubtitlePlayer>(EService_SubtitlePlayer))
        subtitles->Stop();
}

void InGameRootState::Leave(int nextState)
{
    // The next state is sent before the switch, so it is known by the time the leave state runs.
    // If the game flow has no such child, the leave state falls back to the font reload.
    SendNextState(nextState);
    SwitchTo(EService_LeaveLevelState);
}

void InGameRootState::OnEvent(const char* name, const char* /*argument*/)
{
    if (name == nullptr)
        return;
    // This event only silences the level here; it sets no target and leaves no state.
    if (std::strcmp(name, "restart") == 0)
    {
        StopSoundsAndSubtitles();
    }
    else if (std::strcmp(name, "reload") == 0)
    {
        // The target level is set before leaving, as in the level-switch branch below, so it is in
        // place when the flow reaches the font reload state.
        SetLevelSwitchTarget(kProfileLevel);
        Leave(EService_FontReloadState);
        StopSoundsAndSubtitles();
    }
    else if (strncasecmp(name, kLevelSwitchPrefix, kLevelSwitchPrefixLength) == 0)
    {
        const char* const digits = name + kLevelSwitchPrefixLength;
        int level = 0;
        // Checked before anything changes, so a bad number leaves the current level running.
        // "levelswitch_" with no digits means level 0, and "LEVELSWITCH_7" is accepted as level 7
        // if the list is that long.
        if (!ParseLevelNumber(digits, level) || level >= LevelList::GetLevelCount())
        {
            TAMSOL_DEV_REPORT("\"%s\" names no level of the level list; ignored\n", name);
            return;
        }
        SetLevelSwitchTarget(level);
        Leave(EService_FontReloadState);
        StopSoundsAndSubtitles();
    }
    else if (std::strcmp(name, "frontend") == 0)
    {
        // Does the steps of Leave by hand, because the return to the front end has to be flagged
        // before the switch. No level target is set on this path.
        SendNextState(EService_LogoScreenState);
        SetReturningToFrontEnd(true);
        SwitchTo(EService_LeaveLevelState);
        StopSoundsAndSubtitles();
    }
}

// Constructing this object at program start registers the factory under the state's service id, so
// the state can be created without other code naming the class.
static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<InGameRootState, GameState>, EService_InGameRootState);
}};

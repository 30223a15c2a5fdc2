/*
 * Runs one film at a time between a request and a notification. Play only stores the film's
 * settings; Enter builds the player from them and hooks into the viewport drawing; Update polls
 * the skip keys and steps the player until it reports the end; Exit takes all of that down. A
 * mission film sends Update once more through Exit, Play and Enter before the listener hears of
 * the end. A film is therefore handed over before the state is entered.
 */
#include "game/flow/FmvPlaybackState.h"

#include "control/input/InputActionDomain.h"
#include "core/app/flow/CompositeGameState.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/app/views/ViewportUpdater.h"
#include "core/input/InputActions.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "game/flow/ExtrasMoviePlayer.h"
#include "game/flow/FlowRenderParameters.h"
#include "world/levels/LevelList.h"

#include <cstring>
#include <strings.h>

namespace
{
/// Renderer parameter 27 while a film plays and after it.
/// The countdown a skip starts: a timed kind, a second long.
constexpr int kSkipCountdownKind = 2;
constexpr uint32_t kSkipCountdownMilliseconds = 1000;

bool StartsWith(const char* name, const char* prefix)
{
    return strncasecmp(name, prefix, std::strlen(prefix)) == 0;
}

} // namespace

void ResetFilmActionDomains()
{
    if (auto* simulation = GetService<SimulationActionFlags>(EService_SimulationActionFlags))
        simulation->Reset();
    if (auto* visuals = GetService<VisualsActionFlags>(EService_VisualsActionFlags))
        visuals->Reset();
    if (auto* frontend = GetService<FrontendActionFlags>(EService_FrontendActionFlags))
        frontend->Reset();
}

FmvPlaybackState::FmvPlaybackState() = default;

FmvPlaybackState::~FmvPlaybackState()
{
    // Exit clears m_drawing, so this removes the hook only when the state is destroyed while still
    // entered.
    if (m_drawing)
        if (ViewportUpdater* viewports = GetService<ViewportUpdater>(EService_ViewportUpdater))
            viewports->RemoveHook(this);
}

void FmvPlaybackState::Play(const char* name, bool loop, bool holdLastFrame, float lengthLimit)
{
    m_name[0] = '\0';
    m_subtitleName[0] = '\0';
    m_subtitleFlag = false;
    // A null name takes the length kNameChars, which fails the test below just like a name too
    // long for the buffer.
    const size_t length = name != nullptr ? std::strlen(name) : kNameChars;
    if (length < kNameChars)
    {
        if (StartsWith(name, kMissionPrefix))
            holdLastFrame = false;
        // The subtitles of "X.XMV" are "X.SBN"; a name too short for that has none.
        if (length >= 3)
        {
            // INTRO.XMV has 9 characters: the first 6 are kept and the 4 bytes of SBN with its
            // terminator follow, giving INTRO.SBN.
            std::memcpy(m_subtitleName, name, length - 3);
            std::memcpy(m_subtitleName + length - 3, "SBN", 4);
        }
        if (StartsWith(name, kObjectivesPrefix))
        {
            // The subtitles keep the requested name while the picture is one of two fixed films;
            // without a level list it is kObjectivesThen.
            const LevelList* const levels = GetService<LevelList>(EService_LevelList);
            const bool now = levels != nullptr && levels->GetEra() == LevelList::kEraNow;
            std::strcpy(m_name, now ? kObjectivesNow : kObjectivesThen);
        }
        else
        {
            std::memcpy(m_name, name, length + 1);
            m_subtitleFlag = true;
        }
    }
    // The first Update lowers this to -1, which passes the test for a skip at once.
    m_skipCountdown = 0;
    m_loop = loop;
    m_holdLastFrame = holdLastFrame;
    m_lengthLimit = lengthLimit;
}

void FmvPlaybackState::Enter()
{
    InputActionSource* const frontend = GetService<FrontendActionFlags>(EService_FrontendActionFlags);
    m_skip = InputActionHandle(EInputAction_Movie_Skip, frontend);
    m_start = InputActionHandle(EInputAction_Menu_Start, frontend);
    m_movie = std::make_unique<ExtrasMoviePlayer>();
    // A name refused by Play opens nothing: the film ends at the next update.
    m_movie->Start(m_name, m_subtitleName, m_loop, m_holdLastFrame, m_lengthLimit, m_subtitleFlag);
    SetVideoPlaybackParameter(kVideoStatePlaying);
    if (ViewportUpdater* viewports = GetService<ViewportUpdater>(EService_ViewportUpdater))
    {
        viewports->AddHook(this);
        m_drawing = true;
    }
}

bool FmvPlaybackState::SkipPressed() const
{
    return m_skip.IsPressed() || m_start.IsPressed();
}

void FmvPlaybackState::Update()
{
    if (m_movie == nullptr)
        return;
    --m_skipCountdown;
    CountdownTimer* const countdown = GetService<CountdownTimer>(EService_CountdownTimer);
    // While the countdown of an earlier skip runs, further presses are ignored; without a
    // countdown service nothing holds them back.
    if (m_skipCountdown < 0 && SkipPressed() && (countdown == nullptr || !countdown->IsRunning()))
    {
        if (countdown != nullptr)
            countdown->Start(kSkipCountdownKind, kSkipCountdownMilliseconds);
        m_movie->RequestStop();
        ResetFilmActionDomains();
    }
    // A key held down counts once: the handles stay blocked while their actions are active.
    m_skip.Latch();
    m_start.Latch();
    m_movie->Update();
    if (!m_movie->Step())
        return;
    if (StartsWith(m_name, kMissionPrefix))
    {
        // The era's objectives film follows the mission film, with the mission's name after the prefix.
        VideoFinishedListener* const listener = m_listener;
        // A stored name has at most 63 characters, so exchanging the 12-character prefix for the
        // 15-character one gives at most 66, well within 128.
        char next[kNameChars * 2];
        std::strcpy(next, kObjectivesPrefix);
        std::strcat(next, m_name + std::strlen(kMissionPrefix));
        // Exit clears m_listener, hence the copy taken above and put back after Enter. The new
        // m_name no longer starts with the mission prefix, so this happens once per mission film.
        Exit();
        Play(next, false, true, -1.0f);
        Enter();
        m_listener = listener;
        return;
    }
    // Told before the switch, because Exit forgets the listener.
    if (m_listener != nullptr)
        m_listener->OnVideoFinished();
    if (CompositeGameState* root = GetParent())
        root->SwitchTo(EService_GameFlowProxyState);
}

void FmvPlaybackState::Exit()
{
    if (m_drawing)
    {
        if (ViewportUpdater* viewports = GetService<ViewportUpdater>(EService_ViewportUpdater))
            viewports->RemoveHook(this);
        m_drawing = false;
    }
    SetVideoPlaybackParameter(kVideoStateEnded);
    m_movie.reset();
    m_listener = nullptr;
}

void FmvPlaybackState::Draw(RenderView* view)
{
    if (m_movie != nullptr && view != nullptr)
        m_movie->Draw(*view);
}

static const StaticRegistration s_registration{
    [] { RegisterService(&CreateOnHeap<FmvPlaybackState, GameState>, EService_FmvPlaybackState); }};

/*
 * Runs a film as an interruption of play. Play silences the game, hands the film to the playback
 * state with itself as listener and switches the root state there; OnVideoFinished undoes those
 * steps and asks the root for the previous state. Two flags carry what was paused from the first
 * call to the second. Services that are absent are skipped one by one.
 */
#include "game/ingame/FmvLauncher.h"

#include "core/app/flow/CompositeGameState.h"
#include "core/app/flow/FilmNames.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "core/time/EventDispatcher.h"
#include "game/session/PlayServices.h"
#include "world/seams/FilmStarter.h"
#include "world/seams/LoadingScreen.h"
#include "sound/SoundManager.h"
#include "sound/music/MusicChannel.h"
#include "sound/music/MusicPlaylist.h"
#include "sound/music/MusicControl.h"

namespace
{
FmvPlaybackState* PlaybackState()
{
    // The service is looked up as a GameState, so the cast gives null when there is none or when
    // it is of another type.
    return dynamic_cast<FmvPlaybackState*>(GetService<GameState>(EService_FmvPlaybackState));
}

/// The films missions start go to the launcher of play.
void PlayThroughLauncher(const char* name, bool loop, bool holdLastFrame)
{
    if (FmvLauncher* const launcher = GetService<FmvLauncher>(EService_FmvLauncher))
        launcher->Play(name, loop, holdLastFrame);
}

bool IsMusicPlaying()
{
    const MusicControl* const music = GetService<MusicControl>(EService_MusicControl);
    return music != nullptr && music->IsPlaying() && !music->IsPaused();
}
} // namespace

void FmvLauncher::Play(const char* name, bool loop, bool holdLastFrame)
{
    // Comes first because the name handed to the playback state below is read back through
    // GetPending.
    FilmNames::BeginFilm(name);
    PostEvent("suspendviewports true");
    if (LoadingScreen* loading = GetLoadingScreen())
        loading->Hide();
    SoundManager* const sound = GetService<SoundManager>(EService_SoundManager);
    // Noted only when the sound was running, so a pause made by somebody else before the film is
    // still in force after it.
    m_soundPausedHere = sound != nullptr && !sound->IsPaused();
    if (m_soundPausedHere)
        sound->Pause();
    MusicChannel* const music = GetService<MusicChannel>(EService_MusicChannel);
    // A null channel leaves the flag false, which is what makes the call on music below valid.
    m_musicPausedHere = music != nullptr && IsMusicPlaying();
    if (m_musicPausedHere)
        music->Pause();
    ShowOverlaysAndHud(false);
    if (FmvPlaybackState* films = PlaybackState())
    {
        films->Play(FilmNames::GetPending(), loop, holdLastFrame, -1.0f);
        films->SetListener(this);
    }
    // The switch comes last, when the film and its listener are already set.
    if (CompositeGameState* root = GetCompositeState(EService_RootGameState))
        root->SwitchTo(EService_FmvPlaybackState);
}

void FmvLauncher::OnVideoFinished()
{
    FilmNames::FinishFilm();
    // Detached before the state is restored, so the playback state no longer calls this launcher
    // for a film that is over.
    if (FmvPlaybackState* films = PlaybackState())
        films->SetListener(nullptr);
    ResetFilmActionDomains();
    ShowOverlaysAndHud(true);
    if (m_musicPausedHere)
        if (MusicChannel* music = GetService<MusicChannel>(EService_MusicChannel))
            music->Resume();
    if (m_soundPausedHere)
        if (SoundManager* sound = GetService<SoundManager>(EService_SoundManager))
            sound->Resume();
    // Cleared so that a further finish call resumes nothing.
    m_soundPausedHere = false;
    m_musicPausedHere = false;
    PostEvent("suspendviewports false");
    if (CompositeGameState* root = GetCompositeState(EService_RootGameState))
        root->RequestPrevious();
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<FmvLauncher>, EService_FmvLauncher);
    FilmStarter::Install(&PlayThroughLauncher);
}};

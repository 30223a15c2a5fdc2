/*
 * Plays films and steers the music from a mission. File names are checked once, while the
 * properties are read, and a refused name makes the node succeed without acting. A film hides the
 * game visuals when triggered, and the poll brings them back before the mission goes on. The music
 * nodes finish within their start and leave the playlist to carry on by itself.
 */
#include "missions/nodes/presentation/FilmAndMusicNodes.h"

#include "core/app/flow/CompositeGameState.h"
#include "core/app/flow/FilmNames.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "missions/graph/NodeClassRegistration.h"
#include "world/seams/FilmStarter.h"
#include "missions/files/PropertyReader.h"
#include "missions/nodes/presentation/PresentationNodeSupport.h"
#include "sound/music/MusicPlaylist.h"
#include "world/seams/InGameAccess.h"
#include "world/WorldServiceIds.h"

#include <cstdio>
#include <cstring>

namespace
{
void ShowGameVisuals(bool shown)
{
    InGameAccess::SetVisualsShown(shown);
}

bool IsFilmPlaying()
{
    // There is no film object to ask, so the root state's current child tells. Without a root
    // state no film counts as playing.
    const CompositeGameState* const root = GetCompositeState(EService_RootGameState);
    return root != nullptr && root->GetCurrentStateId() == PlayFmvNode::kVideoState;
}

MusicPlaylist* Playlist()
{
    return GetService<MusicPlaylist>(EService_MusicPlaylist);
}
} // namespace

// ---- Films --------------------------------------------------------------------------------------

void PlayFmvNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    m_path[0] = '\0';
    const char* name = nullptr;
    reader.BindString("FMV Filename", name);
    // The folder takes 4 of the 255 characters, which leaves 251 for the name; the array's extra
    // element holds the terminator.
    const uint32_t nameChars = kPathChars - uint32_t(std::strlen(kFolder));
    // The last argument is false here and true for music, whose names may hold a backslash past
    // the first character.
    m_refused = !IsSafeMissionFileName(name, nameChars, false);
    if (!m_refused)
        std::snprintf(m_path, sizeof m_path, "%s%s", kFolder, name);
    m_started = false;
}

void PlayFmvNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    if (m_refused)
    {
        outcome = EMissionNodeOutcome_Success;
        proceed = 0;
        return;
    }
    outcome = EMissionNodeOutcome_Pending;
}

void PlayFmvNode::OnTrigger()
{
    // A second trigger while the node is registered must not launch the film again.
    if (IsRegistered())
        return;
    ShowGameVisuals(false);
    m_started = FilmStarter::Play(m_path, false, false);
}

int32_t PlayFmvNode::Poll()
{
    // Without a launcher no film plays: the node goes on at once.
    const bool waiting = m_started && !IsFilmPlaying() && std::strcmp(FilmNames::GetLastFinished(), m_path) != 0;
    // The wait bridges the gap between the launch and the first sign of the film: it ends when the
    // root enters the video state or this path is the last one finished.
    if (waiting)
        return 1;
    // This also undoes the hiding when the launch failed, since m_started is then false and the
    // first poll gets here.
    ShowGameVisuals(true);
    FireOutputs(EMissionNodeOutcome_Success);
    // Without the stop, the next poll would fire the wires again.
    Stop();
    return 1;
}

// ---- Music --------------------------------------------------------------------------------------

void AmbientMusicNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    m_path[0] = '\0';
    const char* name = nullptr;
    reader.BindString("File Name", name);
    m_refused = !IsSafeMissionFileName(name, kPathChars, true);
    if (!m_refused)
        std::snprintf(m_path, sizeof m_path, "%s", name);
}

void AmbientMusicNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    if (!m_refused)
        if (MusicPlaylist* const playlist = Playlist())
            playlist->SetScriptTrack(m_path);
    outcome = EMissionNodeOutcome_Success;
    proceed = 0;
}

void MusicControlNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    m_activity = 0;
    m_track = 0;
    reader.BindEnum("Activity", m_activity);
    reader.BindInteger("Track", m_track);
}

void MusicControlNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    // Set before the lookup, so that a missing playlist also counts as success.
    outcome = EMissionNodeOutcome_Success;
    proceed = 0;
    MusicPlaylist* const playlist = Playlist();
    if (playlist == nullptr)
        return;
    switch (m_activity)
    {
    case 1:
        playlist->SetEnabled(false);
        break;
    case 2:
        playlist->SetEnabled(true);
        break;
    case 3:
        // The number is 1-based and passed on as read; do not subtract 1 here.
        playlist->SelectTrack(m_track);
        break;
    // Other values, including the default 0, change nothing and still succeed.
    default:
        break;
    }
}

static const StaticRegistration s_registration{[] {
    RegisterNodeClass<PlayFmvNode, EObjectPool_MissionNodesA>();
    RegisterNodeClass<AmbientMusicNode, EObjectPool_MissionNodesA>();
    RegisterNodeClass<MusicControlNode, EObjectPool_MissionNodesA>();
}};

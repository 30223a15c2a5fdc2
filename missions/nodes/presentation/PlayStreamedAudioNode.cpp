/*
 * Streams a spoken line through the music channel by lending it a play list of one track, owned by
 * the node. TryStart saves the channel's index, flags and mission play list before taking it over,
 * and OnStop puts them back. OnUpdate retries a start that was refused and ends the node when the
 * track is over, the timer has run out or the game is fast-forwarding. m_started marks that the
 * channel is borrowed and has to be returned.
 */
#include "missions/nodes/presentation/PlayStreamedAudioNode.h"

#include "core/app/flow/GameFlowFlags.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "missions/files/PropertyReader.h"
#include "missions/graph/NodeClassRegistration.h"
#include "missions/nodes/presentation/PresentationNodeSupport.h"
#include "sound/music/MusicChannel.h"
#include "sound/music/MusicPlaylist.h"
#include "ui/hud/SubtitlePlayer.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace
{
MusicChannel* Channel()
{
    return GetService<MusicChannel>(EService_MusicChannel);
}

bool IsFastForwarding()
{
    return GameFlowFlags::Get().m_fastForward;
}
} // namespace

bool PlayStreamedAudioNode::TrackNameOf(const char* audio, char (&name)[kNameChars + 1])
{
    const size_t prefix = std::strlen(kPrefix);
    if (audio == nullptr || std::strncmp(audio, kPrefix, prefix) != 0)
        return false;
    char upper[256] = {};
    size_t length = 0;
    for (const char* c = audio + prefix; *c != '\0'; ++c)
    {
        if (length + 1 >= sizeof upper)
            return false;
        // Upper-cased before the search for the extension, so ".xa" is found in any case:
        // "LANG:Intro.xa" gives "INTRO". The cast matters because toupper is undefined for
        // negative char values.
        upper[length++] = char(std::toupper(static_cast<unsigned char>(*c)));
    }
    if (char* const extension = std::strstr(upper, kExtension))
        *extension = '\0';
    // Checked after the cut, so the extension does not count towards the length, and "LANG:.xa" is
    // refused as empty.
    if (!IsSafeMissionFileName(upper, kNameChars, false))
        return false;
    const size_t kept = std::strlen(upper); // at most kNameChars: checked above
    std::memcpy(name, upper, kept);
    name[kept] = '\0';
    return true;
}

void PlayStreamedAudioNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    const char* audio = nullptr;
    reader.BindString("Audio", audio);
    m_hasTrack = TrackNameOf(audio, m_name);
    char path[MusicTrack::kPathLength] = {};
    if (m_hasTrack)
        std::snprintf(path, sizeof path, "%s%s%s", kPrefix, m_name, kExtension);
    m_track = MusicTrack(path);
    m_playlist = PlaylistOrder{};
    m_playlist.m_count = 1;
    m_playlist.m_order[0] = 0;
    m_playlist.m_order[1] = PlaylistOrder::kStop;
    // The list points at this node's own track, so the node must stay in place while the channel
    // uses the list.
    m_playlist.m_tracks = &m_track;
    m_timer = kDefaultTimer;
    reader.BindScalar("Timer", m_timer);
    m_elapsed = 0.0f;
    m_started = false;
}

bool PlayStreamedAudioNode::TryStart()
{
    MusicChannel* const channel = Channel();
    if (!m_hasTrack || channel == nullptr || IsFastForwarding())
        return false;
    // Another mission track has the channel. Refusing here, before anything is saved or changed,
    // leaves that track playing and lets OnUpdate try again.
    if (channel->IsPlaying() && channel->GetIndex() == kMissionPlaylist)
        return false;
    // Has to be read before SetPlaylist and Play below, which replace these very values.
    m_previousIndex = channel->GetIndex();
    m_previousFlags = channel->GetFlags();
    m_previousPlaylist = channel->GetPlaylist(kMissionPlaylist);
    // The result is ignored: the line plays even when its subtitles cannot be loaded.
    if (SubtitlePlayer* const subtitles = GetService<SubtitlePlayer>(EService_SubtitlePlayer))
        (void)subtitles->Load(m_name);
    channel->SetPlaylist(kMissionPlaylist, &m_playlist);
    channel->Play(kMissionPlaylist, MusicChannel::kFlagStop);
    m_started = true;
    return true;
}

void PlayStreamedAudioNode::OnStart(uint8_t& /*proceed*/, int32_t& outcome)
{
    outcome = EMissionNodeOutcome_None;
    if (IsRegistered())
        return;
    m_elapsed = 0.0f;
    m_updates = 0;
    (void)TryStart();
}

int32_t PlayStreamedAudioNode::OnUpdate(uint8_t& proceed, int32_t& outcome)
{
    outcome = EMissionNodeOutcome_None;
    ++m_updates;
    m_elapsed = float(m_updates) * kUpdateSeconds; // counted, so that n updates are n sixths
    // With the default timer of 60 seconds the 360th update ends the node.
    if (m_elapsed < m_timer && !IsFastForwarding())
    {
        if (!m_started)
            (void)TryStart();
        const MusicChannel* const channel = Channel();
        const bool playing = channel != nullptr && channel->IsPlaying();
        // A track that has not started keeps the node waiting until the timer runs out, even when
        // the name was refused and no start can succeed.
        if (!m_started || playing)
            return kUpdateTicks;
    }
    outcome = EMissionNodeOutcome_Success;
    proceed = 0;
    return kUpdateTicks;
}

void PlayStreamedAudioNode::OnStop()
{
    // Without a start of its own the node must not touch the channel or the subtitles, which may
    // belong to something else.
    if (!m_started)
        return;
    m_started = false;
    if (MusicChannel* const channel = Channel())
    {
        // The old list goes back before Play or Stop, so that the channel no longer refers to this
        // node's list.
        channel->SetPlaylist(kMissionPlaylist, m_previousPlaylist);
        // An earlier index equal to the mission list means that list was selected but not playing,
        // since TryStart refuses a playing one. It is therefore stopped, not played.
        if (m_previousIndex == MusicChannel::kStopped || m_previousIndex == kMissionPlaylist)
            channel->Stop();
        else
            channel->Play(m_previousIndex, m_previousFlags);
    }
    if (SubtitlePlayer* const subtitles = GetService<SubtitlePlayer>(EService_SubtitlePlayer))
        subtitles->Stop();
}

static const StaticRegistration s_registration{
    [] { RegisterNodeClass<PlayStreamedAudioNode, EObjectPool_MissionNodesB>(); }};

/*
 * Plays a film by moving frames from a video stream into a texture that drawers read through a
 * handle. The order is Initialise, Open, Play, then Update and UpdateTexture repeatedly until
 * Update gives false, and Close before another film. Update decodes and copies, while
 * UpdateTexture makes a missing texture and picks up the handle after a decode. Film and texture
 * have separate lifetimes, so a texture made early survives Open. A failure leaves its reason in
 * the refusal text, which closing does not clear.
 */
#include "sound/video/BinkVideoPlayer.h"

#include "core/files/FileSystem.h"
#include "core/platform/PlatformService.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "platform/PlatformBackends.h"
#include "platform/video/VideoSystem.h"
#include "render/resources/VideoTexture.h"
#include "sound/SoundSystem.h"

#include <cstring>

namespace
{
/// The sound system's groups the film's volume is made of.
constexpr int kMasterGroup = 3;
constexpr int kEffectsGroup = 0;

/// Opens the film with the track: the game path resolved, and a prefixed path missing from its
/// folder taken from under the root, as the data files are.
template <class Action>
auto WithHostPath(const char* path, Action&& action) -> decltype(action(""))
{
    FileSystem* const files = GetService<FileSystem>(EService_FileSystem);
    FileSystem::PathBuffer resolved;
    // The action still runs once with null when the path cannot be resolved, so the caller's
    // failure path is the same in every case.
    if (files == nullptr || path == nullptr || files->ResolvePath(path, resolved) == nullptr)
        return action(nullptr);
    auto result = action(resolved);
    const char* const colon = std::strchr(path, ':');
    // The second try drops everything up to the first colon, so "x:films/a" is looked up as
    // "films/a" under the root. It follows any failed first try, including a file that was found
    // but did not open.
    if (!result && colon != nullptr && files->ResolveUnderRoot(colon + 1, resolved) != nullptr)
        result = action(resolved);
    return result;
}
} // namespace

BinkVideoPlayer::BinkVideoPlayer() = default;

BinkVideoPlayer::~BinkVideoPlayer()
{
    Shutdown();
}

int BinkVideoPlayer::TrackForLanguage(int language)
{
    return language >= 1 && language <= 4 ? language : 0;
}

void BinkVideoPlayer::Reset()
{
    ResetFilm();
    ReleaseTexture();
}

// The refusal text is left alone, so it can still be read after Close. The sound track is chosen
// afresh from the platform's audio language, or track 0 without a platform service.
void BinkVideoPlayer::ResetFilm()
{
    if (m_stream != nullptr)
        m_stream->Close();
    m_stream.reset();
    m_width = 0;
    m_height = 0;
    m_playing = false;
    m_loop = false;
    m_firstFrame = false;
    m_frameDecoded = false;
    m_textureRefreshed = false;
    m_holdLastFrame = false;
    m_holding = false;
    m_trackVolume = 0;
    m_updatesWithoutTexture = 0;
    const PlatformService* const platform = GetService<PlatformService>(EService_PlatformService);
    m_soundTrack = TrackForLanguage(platform != nullptr ? platform->AudioLanguage() : 0);
}

bool BinkVideoPlayer::Initialise()
{
    m_ready = true;
    Reset();
    return true;
}

void BinkVideoPlayer::Shutdown()
{
    Close();
    m_ready = false;
}

bool BinkVideoPlayer::Open(const char* path)
{
    // An open film is never replaced: the caller must Close it first, even when it has finished
    // playing. This early return also keeps the earlier refusal text.
    if (!m_ready || m_stream != nullptr || m_playing)
        return false;
    // A texture made before the film was opened (the menus make theirs first) is kept.
    ResetFilm();
    m_refusal.clear();
    PlatformBackends* const platform = GetPlatform();
    VideoSystem* const video = platform != nullptr ? platform->GetVideo() : nullptr;
    if (video == nullptr)
    {
        m_refusal = kNoFilmRefusal;
        return false;
    }
    SoundSystem* const sound = GetService<SoundSystem>(EService_SoundSystem);
    AudioDevice* const device = sound != nullptr ? sound->GetDevice() : nullptr;
    video->SetSoundOutput(device);
    // The language's track is copied because the action below overwrites m_soundTrack and may run
    // twice; the second try must start from the original choice.
    const int language = m_soundTrack;
    // Records whether the video system was given a file at all, since its refusal text only
    // concerns this film in that case.
    bool asked = false;
    m_stream = WithHostPath(path, [&](const char* hostPath) -> std::unique_ptr<VideoStream> {
        if (hostPath == nullptr)
            return nullptr;
        asked = true;
        // A negative count means the file cannot be used. With 3 tracks, language track 2 is kept
        // and language track 4 falls back to 0.
        const int tracks = video->CountSoundTracks(hostPath);
        if (tracks < 0)
            return nullptr;
        // A track the film lacks plays track 0; a film without sound plays silently.
        m_soundTrack = language < tracks ? language : 0;
        if (tracks == 0)
            m_soundTrack = -1;
        return video->Open(hostPath, device != nullptr ? m_soundTrack : -1);
    });
    if (m_stream == nullptr)
    {
        ResetFilm();
        // The video system's reason for a file it was given; none found is no such film.
        const char* const refusal = asked ? video->GetRefusal() : nullptr;
        m_refusal = refusal != nullptr && refusal[0] != '\0' ? refusal : kNoFilmRefusal;
        return false;
    }
    VideoInfo info;
    m_stream->GetInfo(info);
    m_width = info.m_width;
    m_height = info.m_height;
    const float master = sound != nullptr ? sound->GetGroupVolume(kMasterGroup) : 1.0f;
    const float effects = sound != nullptr ? sound->GetGroupVolume(kEffectsGroup) : 1.0f;
    // The two levels multiply, so 0.5 and 0.5 give a quarter of full volume, 8192 of 32768. They
    // are read only here, so a later change of group volume does not reach an open film.
    m_trackVolume = int(master * effects * float(VideoStream::kFullVolume));
    m_stream->SetTrackVolume(m_trackVolume);
    return true;
}

bool BinkVideoPlayer::Play(bool loop, bool holdLastFrame)
{
    if (!m_ready || m_stream == nullptr || m_playing)
        return false;
    m_loop = loop;
    m_holdLastFrame = holdLastFrame;
    m_holding = false;
    m_playing = true;
    m_firstFrame = true;
    if (!m_stream->DecodeFrame())
    {
        // The stream stays open after this failure, so Close is needed before Open will accept
        // another film.
        m_playing = false;
        m_refusal = kFrameRefusal;
        return false;
    }
    m_stream->NextFrame();
    return true;
}

bool BinkVideoPlayer::CreateTexture()
{
    // Calling this again keeps the existing texture, which lets both the menus and UpdateTexture
    // ask for it freely.
    if (m_texture == nullptr)
        m_texture = VideoTexture::Create(kTextureWidth, kTextureHeight);
    return m_texture != nullptr;
}

void BinkVideoPlayer::ReleaseTexture()
{
    m_texture.reset();
    m_drawHandle = kNoDrawHandle;
    m_textureRefreshed = false;
}

bool BinkVideoPlayer::Update()
{
    if (!m_ready || m_stream == nullptr || !m_playing)
        return false;
    if (m_texture == nullptr)
    {
        // A film whose texture cannot be made would never show nor end: it ends, refused.
        if (++m_updatesWithoutTexture <= kMostUpdatesWithoutTexture)
            return true;
        m_playing = false;
        m_refusal = kTextureRefusal;
        return false;
    }
    // While waiting for the next frame's time, or holding the last one, the film still counts as
    // running.
    if (m_stream->IsWaiting() || m_holding)
        return true;
    // A frame that cannot be had (a damaged file, a frame of another size) ends the film.
    if (!m_stream->DecodeFrame())
    {
        m_playing = false;
        m_refusal = kFrameRefusal;
        ReleaseTexture();
        return false;
    }
    uint8_t* pixels = nullptr;
    uint32_t pitch = 0;
    // If the lock fails the film moves on without showing this frame, and the first-frame flag
    // stays set for the next successful copy.
    if (m_texture->Lock(pixels, pitch))
    {
        (void)m_stream->CopyToBuffer(pixels, pitch, m_texture->GetHeight(), m_firstFrame);
        m_firstFrame = false;
        m_texture->Unlock();
    }
    // A looping film steps on even from its last frame; otherwise the last frame either ends the
    // film or is held.
    if (!m_stream->IsLastFrame() || m_loop)
        m_stream->NextFrame();
    else if (!m_holdLastFrame)
    {
        // The film has ended: its texture goes (it would otherwise be lost with the film).
        m_playing = false;
        ReleaseTexture();
        return false;
    }
    else
        m_holding = true;
    m_frameDecoded = true;
    return true;
}

void BinkVideoPlayer::UpdateTexture()
{
    if (!m_playing)
        return;
    // A texture made here has no frame in it yet, so the handle is left for a later call, once
    // Update has decoded into it.
    if (m_texture == nullptr)
    {
        (void)CreateTexture();
        return;
    }
    if (m_frameDecoded)
    {
        m_drawHandle = m_texture->GetDrawHandle();
        m_textureRefreshed = true;
        m_frameDecoded = false;
    }
}

bool BinkVideoPlayer::GetVideoInfo(VideoFrameInfo& out) const
{
    if (!m_ready || m_stream == nullptr || m_texture == nullptr || !m_playing)
        return false;
    out.m_frame = m_stream->GetFrameNumber();
    out.m_videoWidth = float(m_width);
    out.m_videoHeight = float(m_height);
    out.m_textureWidth = kTextureWidth;
    out.m_textureHeight = kTextureHeight;
    out.m_flagA = true;
    out.m_flagB = true;
    // The handle is asked of the texture directly, so it does not depend on UpdateTexture having
    // run since the last decode.
    out.m_texture = m_texture->GetDrawHandle();
    return true;
}

bool BinkVideoPlayer::Close()
{
    Reset();
    return m_ready;
}

// The subtitle clock has the same conditions as GetVideoInfo, so it gives false, leaving the
// argument untouched, until the film has a texture.
bool BinkVideoPlayer::CurrentFrame(uint32_t& frame)
{
    VideoFrameInfo info;
    if (!GetVideoInfo(info))
        return false;
    frame = info.m_frame;
    return true;
}

// Registration happens during static initialisation, so the object type can be created by its
// number without this class being named elsewhere.
static const StaticRegistration s_registration{
    [] { RegisterObjectType(&CreateOnHeap<BinkVideoPlayer>, EObjectType_BinkVideoPlayer); }};

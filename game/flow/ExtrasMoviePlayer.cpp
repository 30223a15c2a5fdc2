/*
 * Plays one film with optional subtitles and a fade-out, changing the sound volumes and the
 * subtitle option for its duration and putting them back afterwards. Start opens the film and
 * saves what it changes; after that the owner calls Update, Step and Draw repeatedly until Step
 * answers true. Step moves a small state machine from making the view through playing and fading
 * to closing and restoring. Update lowers the fade value that Step tests, and that same value
 * drives the picture's alpha and the music volume, so both calls are needed for a fade to finish.
 */
#include "game/flow/ExtrasMoviePlayer.h"

#include "core/app/views/RendererService.h"
#include "core/files/FileSlots.h"
#include "core/platform/PlatformService.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "core/text/TextRendererQuads.h"
#include "game/codec/ProfileLayout.h"
#include "game/profile/PlayerProfile.h"
#include "game/flow/FlowRenderParameters.h"
#include "render/services/ViewTextTarget.h"
#include "sound/SoundBank.h"
#include "sound/SoundSystem.h"
#include "sound/music/MusicControl.h"
#include "sound/music/MusicStreamer.h"
#include "sound/video/SubtitleStream.h"
#include "ui/hud/SubtitlePlayer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

namespace
{
/// The extras film that shows its subtitles even when the player switched them off, in the
/// languages other than the first.
constexpr const char* kMakingOfFilm = "FMV\\THEMAKINGOF.XMV";

/// The profile's live settings, or null.
uint8_t* Settings(uint32_t& size)
{
    PlayerProfile* const profile = GetService<PlayerProfile>(EService_PlayerProfile);
    uint8_t* const settings = profile != nullptr ? profile->GetSettingsBlock(size) : nullptr;
    // The flags byte is read at index kFlags, so the block must be at least one byte longer than
    // that offset.
    return settings != nullptr && size > SettingsLayout::kFlags ? settings : nullptr;
}

/// Asks the renderer for a render mode; without a renderer every mode is taken.
bool AcceptsRenderMode(uint32_t mode)
{
    RendererService* const renderer = GetService<RendererService>(EService_RendererService);
    return renderer == nullptr || renderer->SetRenderMode(mode);
}

} // namespace

ExtrasMoviePlayer::ExtrasMoviePlayer() = default;

// Also covers a player destroyed in mid-film: the option and volumes come back here. After a
// normal end RestoreSettings finds nothing left to undo.
ExtrasMoviePlayer::~ExtrasMoviePlayer()
{
    m_player.Close();
    if (m_subtitles != nullptr)
        m_subtitles->Unload();
    RestoreSettings();
}

void ExtrasMoviePlayer::Start(const char* videoName, const char* subtitleName, bool loop, bool holdLastFrame,
                              float lengthLimit, bool subtitleFlag)
{
    // The subtitle option, switched on for the making-of film in the other languages.
    uint32_t size = 0;
    uint8_t* const settings = Settings(size);
    // Without settings the option counts as on, so nothing is switched and nothing needs undoing.
    m_savedSubtitleOption =
        settings == nullptr || (settings[SettingsLayout::kFlags] & SubtitlePlayer::kSubtitlesOnFlag) != 0;
    const PlatformService* const platform = GetService<PlatformService>(EService_PlatformService);
    const int textLanguage = platform != nullptr ? platform->TextLanguage() : 0;
    // The bit is set only when it was clear, which is why RestoreSettings can undo this by simply
    // clearing it.
    if (settings != nullptr && !m_savedSubtitleOption && textLanguage != 0 && videoName != nullptr &&
        strcasecmp(videoName, kMakingOfFilm) == 0)
    {
        settings[SettingsLayout::kFlags] |= SubtitlePlayer::kSubtitlesOnFlag;
        m_subtitleOptionChanged = true;
    }
    // Read again after the step above, so a forced option counts as on for the subtitle stream.
    const bool subtitlesOn =
        settings == nullptr || (settings[SettingsLayout::kFlags] & SubtitlePlayer::kSubtitlesOnFlag) != 0;

    // The film's sound plays at the effects volume, the music at the music volume.
    if (SoundBank* banks = GetService<SoundBank>(EService_SoundBank))
        banks->Update();
    if (SoundSystem* sound = GetService<SoundSystem>(EService_SoundSystem))
    {
        // Both volumes are saved before either is overwritten, and m_volumesSaved tells
        // RestoreSettings that the saved values are real.
        m_savedGroupVolumes[0] = sound->GetGroupVolume(kFilmGroup);
        m_savedGroupVolumes[1] = sound->GetGroupVolume(kMusicGroup);
        m_volumesSaved = true;
        if (settings != nullptr)
        {
            // The settings hold percentages: a stored 80 becomes a group volume of 0.8.
            sound->SetGroupVolume(kFilmGroup, float(settings[SettingsLayout::kEffectsVolume]) * 0.01f);
            sound->SetGroupVolume(kMusicGroup, float(settings[SettingsLayout::kMusicVolume]) * 0.01f);
        }
    }

    m_name = videoName != nullptr ? videoName : "";
    m_player.Initialise();
    if (!m_player.Open(videoName))
    {
        // A film that cannot be opened goes straight to the finished step; the next Step call
        // restores the volumes and the option and answers true.
        ReportRefusal();
        m_step = EStep_Finished;
        return;
    }
    m_loop = loop;
    m_holdLastFrame = holdLastFrame;
    m_lengthLimit = lengthLimit;
    m_fade = 1.0f;
    m_step = EStep_MakeView;
    // SubtitleTextPath replaces the last three characters, so shorter names are turned away. The
    // film itself plays on without subtitles.
    if (subtitleName == nullptr || std::strlen(subtitleName) < 3 || !SubtitleFileExists(subtitleName))
        return;
    m_textName = SubtitleTextPath(subtitleName);
    m_subtitles = std::make_unique<SubtitleStream>();
    if (!m_subtitles->Load(&m_player, subtitleName, m_textName.c_str()))
    {
        // Dropping the stream makes the later null checks skip subtitles, while the film carries
        // on.
        m_subtitles.reset();
        return;
    }
    m_subtitles->SetShowAll(subtitlesOn);
    m_subtitles->SetDrawBox(subtitleFlag);
}

std::string SubtitleTextPath(const char* subtitleName)
{
    // "X.SBN" has "LANG:X.TXT"; a name with a folder prefix of its own ("TERR:FMV\LEGAL.SBN")
    // has its texts in the locale's folder of the rest ("LANG:FMV\LEGAL.TXT").
    const char* const colon = std::strchr(subtitleName, ':');
    std::string path = std::string("LANG:") + (colon != nullptr ? colon + 1 : subtitleName);
    if (path.size() >= 3)
        path.replace(path.size() - 3, 3, "TXT");
    return path;
}

// Tests for the file by opening it, and closes the slot at once so that none stays occupied.
bool SubtitleFileExists(const char* subtitleName)
{
    const int slot = FileSlotOpen(subtitleName, EFileSlotMode_Read);
    if (slot == kNoFileSlot)
        return false;
    FileSlotClose(slot);
    return true;
}

// The texture is refreshed only between the making of the view and the close. The fade runs on
// below zero, so the music volume is clamped at 0; once finished, the streamer's volume is left
// alone.
void ExtrasMoviePlayer::Update()
{
    if (m_viewMade)
        m_player.UpdateTexture();
    if (m_step == EStep_Fading)
        m_fade -= kFadeStep;
    if (m_step != EStep_Finished)
        if (MusicControl* music = GetService<MusicControl>(EService_MusicControl))
            if (MusicStreamer* streamer = music->GetStreamer())
                streamer->SetVolume(std::max(m_fade, 0.0f));
}

void ExtrasMoviePlayer::RequestStop()
{
    // A stop asked before the film runs (a skip in its first ticks) is taken when it starts.
    if (m_step == EStep_MakeView || m_step == EStep_Play)
        m_stopRequested = true;
    else if (m_step == EStep_Running)
        m_step = EStep_Fading;
}

// Handles one step per call; a new value of m_step takes effect on the next call. Answers true
// only when everything has been put back.
bool ExtrasMoviePlayer::Step()
{
    switch (m_step)
    {
    case EStep_MakeView:
        m_viewMade = true;
        m_step = EStep_Play;
        break;
    case EStep_Play:
        // A refused render mode leaves the step unchanged, so the request is repeated on the next
        // call.
        if (AcceptsRenderMode(ERenderMode_ScreenCapture))
        {
            SetMoviePlayingParameter(1);
            // A film that will not start is closed at once. A stop requested earlier starts the
            // fade from its full 1.0, since Update lowers it only while fading.
            m_step = !m_player.Play(m_loop, m_holdLastFrame) ? EStep_Close
                     : m_stopRequested                       ? EStep_Fading
                                                             : EStep_Running;
        }
        break;
    case EStep_Running:
    case EStep_Fading:
    {
        // A length limit of zero or less means none. Reaching the limit starts a fade, whereas a
        // film whose own update answers false is closed without one.
        VideoFrameInfo info;
        if (m_lengthLimit > 0.0f && m_player.GetVideoInfo(info) &&
            float(info.m_frame) * SubtitleStream::kSecondsPerFrame >= m_lengthLimit)
            m_step = EStep_Fading;
        // The fade is summed tick by tick; the tolerance keeps its last step at -0.2 from counting as below.
        if (!(m_fade >= kFadeEnd - kFadeTolerance && m_player.Update()))
            m_step = EStep_Close;
        break;
    }
    case EStep_Close:
        ReportRefusal();
        // Cleared before the texture is released, so that Update no longer touches it.
        m_viewMade = false;
        m_player.ReleaseTexture();
        m_player.Close();
        if (m_subtitles != nullptr)
            m_subtitles->Unload();
        m_step = EStep_Restore;
        break;
    case EStep_Restore:
        // The movie parameter stays set until the renderer accepts the normal mode; a refusal is
        // retried on the next call.
        if (AcceptsRenderMode(ERenderMode_Normal))
        {
            SetMoviePlayingParameter(0);
            m_step = EStep_Finished;
        }
        break;
    case EStep_Finished:
        // Further calls are harmless: the stream is already gone, RestoreSettings has cleared its
        // marks, and the answer stays true.
        m_subtitles.reset();
        RestoreSettings();
        return true;
    }
    return false;
}

void ExtrasMoviePlayer::ReportRefusal() const
{
    const char* const refusal = m_player.GetRefusal();
    if (refusal[0] != '\0')
        std::fprintf(stderr, "film %s: %s\n", m_name.c_str(), refusal);
}

// Undoes the changes made by Start. Each part clears its own mark, so the call from the last step
// and the one from the destructor do not restore twice.
void ExtrasMoviePlayer::RestoreSettings()
{
    if (m_subtitleOptionChanged)
    {
        uint32_t size = 0;
        // The block is fetched afresh instead of keeping the pointer from Start; if the profile is
        // gone, there is nothing to change back.
        if (uint8_t* settings = Settings(size))
            settings[SettingsLayout::kFlags] &= uint8_t(~SubtitlePlayer::kSubtitlesOnFlag);
        m_subtitleOptionChanged = false;
    }
    if (m_volumesSaved)
    {
        if (SoundSystem* sound = GetService<SoundSystem>(EService_SoundSystem))
        {
            sound->SetGroupVolume(kMusicGroup, m_savedGroupVolumes[1]);
            sound->SetGroupVolume(kFilmGroup, m_savedGroupVolumes[0]);
        }
        m_volumesSaved = false;
    }
}

void ExtrasMoviePlayer::Draw(RenderView& view)
{
    ViewTextTarget target(view);
    VideoFrameInfo info;
    if (m_player.GetVideoInfo(info) && info.m_textureWidth != 0 && info.m_textureHeight != 0)
    {
        // Centres the film vertically in a unit-sized screen: a video three quarters of
        // kFullHeight high gets margins of 0.125 and a quad height of 0.75.
        const float margin = (1.0f - info.m_videoHeight / kFullHeight) * 0.5f;
        TextQuadBatch batch;
        TextQuad& quad = batch.m_vertices[0];
        quad.m_red = 1.0f;
        quad.m_green = 1.0f;
        quad.m_blue = 1.0f;
        quad.m_alpha = std::max(m_fade, 0.0f);
        quad.m_x = 0.0f;
        quad.m_y = margin;
        quad.m_width = 1.0f;
        quad.m_height = 1.0f - 2.0f * margin;
        quad.m_u0 = 0.0f;
        quad.m_v0 = 0.0f;
        // The texture can be larger than the picture, so only the used part is mapped: 640 video
        // pixels in a 1024-pixel texture end at u = 0.625.
        quad.m_u1 = info.m_videoWidth / float(info.m_textureWidth);
        quad.m_v1 = info.m_videoHeight / float(info.m_textureHeight);
        batch.m_count = 1;
        batch.m_quads = batch.m_vertices;
        batch.m_textureId = info.m_texture;
        target.DrawTextQuads(batch);
    }
    if (m_subtitles != nullptr)
        m_subtitles->Draw(target);
}

static const StaticRegistration s_registration{
    [] { RegisterObjectType(&CreateOnHeap<ExtrasMoviePlayer>, EObjectType_ExtrasMoviePlayer); }};

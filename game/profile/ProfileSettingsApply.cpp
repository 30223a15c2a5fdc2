/*
 * Keeps the player's settings as one block of raw bytes and does two jobs with it: putting groups
 * of settings back to their defaults, and passing the block on to the running systems. A reset
 * copies a byte range from m_defaultSettings to the same offset in m_settings and leaves the
 * services alone; ApplySettings does the passing on. It settles the languages and commits first,
 * then goes through texts, renderer, display, input and sound, skipping a service that is not
 * registered, and writes the settings last.
 */
#include "game/profile/PlayerProfile.h"

#include "control/input/UiActionDefinitions.h"
#include "core/input/InputService.h"
#include "core/platform/PlatformService.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "game/profile/ProfileRenderer.h"
#include "control/input/InputActionDomain.h"
#include "control/input/KeyMappingScreen.h"
#include "core/time/EventListener.h"
#include "ui/GuiQueryChannel.h"
#include "sound/SoundBank.h"
#include "sound/SoundSystem.h"
#include "ui/MenuManager.h"
#include "ui/MenuSoundLoader.h"
#include "world/frame/InGameState.h"
#include "world/resident/TextTableSlots.h"
#include "world/seams/SimulationSeams.h"

#include <cstring>

namespace
{
using namespace SettingsLayout;

/// The sound groups the volumes drive.
constexpr int kEffectsGroups[] = {0, 1};
constexpr int kMusicGroup = 2;
constexpr int kMasterGroup = 3;
// Volumes are stored in percent and the sound groups take a fraction: a stored 80 becomes 0.8.
constexpr float kPercent = 0.01f;
// The device gamma runs against the stored one: a stored 1.0 gives 3.0 - 1.0 = 2.0, and a stored
// 1.5 gives 1.5.
constexpr float kGammaBase = 3.0f;
/// The settings groups the page defaults replace.
constexpr size_t kAudioBytes = 12;
// Exclusive end: the + 2 takes in the two bytes that start at kPlaylistPosition.
constexpr size_t kMusicBlockEnd = kPlaylistPosition + 2;
constexpr size_t kDisplayGroup = kDisplayByte0;
constexpr size_t kDisplayGroupSize = 104;
constexpr size_t kCameraGroupEnd = kSpeedEffects + 1;
constexpr size_t kGameFlagsSize = 8;

void PostEvent(const char* text)
{
    if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
        events->Post(text);
}

// Play is recognised by the InGameState service being registered, so the answer can change between
// two calls.
bool IsInPlay()
{
    return GetService<InGameState>(EWorldService_InGameState) != nullptr;
}
} // namespace

void PlayerProfile::PlayChangeSound(bool loop)
{
    if (MenuSoundLoader* sounds = GetService<MenuSoundLoader>(EService_MenuSoundLoader))
        sounds->PlaySound(0, loop);
}

// Both arrays share one layout, so a single offset serves source and target. The range is not
// checked here; callers must keep offset + size inside both arrays.
void PlayerProfile::ResetGroup(size_t offset, size_t size)
{
    std::memcpy(m_settings.data() + offset, m_defaultSettings.data() + offset, size);
}

void PlayerProfile::ResetAudioSettings()
{
    ResetGroup(kSoundOutputMode, kAudioBytes);
}

void PlayerProfile::ResetMusicSettings()
{
    ResetGroup(kMusicTracks, kMusicBlockEnd - kMusicTracks);
}

void PlayerProfile::ResetDisplaySettings()
{
    ResetGroup(kDisplayGroup, kDisplayGroupSize);
    // Comes after the copy so that the text is formatted from the settings as they now stand.
    GameProfile::DisplayModeList::FormatModeText(DisplayMode());
}

void PlayerProfile::ResetCameraSettings()
{
    ResetGroup(kCameraMode, kCameraGroupEnd - kCameraMode);
}

void PlayerProfile::ResetGameFlags()
{
    ResetGroup(kFlags, kGameFlagsSize);
}

void PlayerProfile::ResetLanguageSettings()
{
    // Each language is copied as its own single byte, so the two need not be neighbours in the
    // layout.
    ResetGroup(kAudioLanguage, 1);
    ResetGroup(kTextLanguage, 1);
}

// Compares width, height, refresh and format, and one difference is enough: the same size at
// another refresh rate counts as a change. The backup holds the mode alone, so its fields are read
// without the kDisplayMode offset.
bool PlayerProfile::HasDisplayModeChanged() const
{
    for (size_t field : {kModeWidth, kModeHeight, kModeRefresh, kModeFormat})
    {
        if (LoadU32(m_settings.data(), kDisplayMode + field) != LoadU32(m_displayModeBackup.data(), field))
            return true;
    }
    return false;
}

void PlayerProfile::SetScreenOffset(int16_t x, int16_t y)
{
    StoreI16(m_settings.data(), kScreenOffsetX, x);
    StoreI16(m_settings.data(), kScreenOffsetY, y);
}

// A negative index stands for no current track. Values from 0 up become -1; one that is already
// negative is left as it is.
void PlayerProfile::ClearCurrentTrack()
{
    if (LoadI16(m_settings.data(), kCurrentTrack) >= 0)
        StoreI16(m_settings.data(), kCurrentTrack, -1);
}

// The result is that of WriteSettings alone. Refusals by the platform, the display modes or the
// sound device are dropped on purpose and do not stop the later steps.
bool PlayerProfile::ApplySettings()
{
    PlatformService* const platform = PlatformService::Get();
    if (platform != nullptr)
    {
        // The platform's languages replace the stored ones before the commit, so the commit, the
        // text reload and the final write work from the same two bytes. Without a platform the
        // stored bytes stand.
        m_settings[kTextLanguage] = uint8_t(platform->TextLanguage());
        m_settings[kAudioLanguage] = uint8_t(platform->AudioLanguage());
    }
    CommitSettings();
    if (platform != nullptr)
    {
        (void)platform->SetAudioLanguage(m_settings[kAudioLanguage]);
        (void)platform->SetTextLanguage(m_settings[kTextLanguage]);
    }
    // The loaded menus and the kept text tables follow the text language.
    if (MenuManager* menus = GetService<MenuManager>(EService_MenuManager))
        menus->ReloadTexts();
    if (TextTableSlots* slots = GetService<TextTableSlots>(EService_TextTableSlots))
        slots->ReloadOnLanguageChange(m_settings[kTextLanguage]);

    ProfileRenderOptions render;
    render.m_antialiasing = m_settings[kAntiAliasing] != 0;
    render.m_verticalSync = m_settings[kVerticalSync] != 0;
    render.m_deviceGamma = kGammaBase - LoadF32(m_settings.data(), kGamma);
    render.m_normalMaps = m_settings[kNormalMaps] != 0;
    render.m_shadows = m_settings[kShadows] != 0;
    // Stored levels count from 0 and the renderer's from 1: a stored 2 is passed as 3.
    render.m_shaderLevel = uint32_t(m_settings[kShaderLevel]) + 1;
    ApplyRendererOptions(render);
    // During play the texture size is left alone; the stored value takes effect at the next
    // ApplySettings outside play.
    if (!IsInPlay())
        ApplyRendererTextureSize(LoadU32(m_settings.data(), kTextureResolution));
    // Validation goes first, so that Apply receives a mode that has been through it.
    m_displayModes.Validate(DisplayMode());
    (void)m_displayModes.Apply(DisplayMode());
    if (platform != nullptr)
    {
        (void)platform->SetDisplayOption0(m_settings[kDisplayByte0]);
        (void)platform->SetDisplayOption1(m_settings[kDisplayByte1]);
        (void)platform->SetDisplayAspect(m_settings[kAspect]);
    }
    SetScreenOffset(LoadI16(m_settings.data(), kScreenOffsetX), LoadI16(m_settings.data(), kScreenOffsetY));
    // Posted once mode, aspect and offset are set, so that listeners don't work from the old
    // values.
    PostEvent("update_viewports");

    // The remembered input device, when it is there, brings its own bindings; without an input
    // service there is no device to choose and the stored bindings stand.
    InputService* const input = GetService<InputService>(EService_InputService);
    const bool deviceSelected = input == nullptr || input->SelectVibrationDevice(m_settings[kInputDeviceKind]);
    UiActionDefinitions* const map = GetActionMap();
    // When the device cannot be selected, the stored table is not installed.
    if (map != nullptr && deviceSelected)
        map->SetBindingTable(m_settings.data() + kBindingTable);
    const bool vibration = m_settings[kVibration] != 0;
    if (input != nullptr)
    {
        input->SetVibration(0, vibration ? 1.0f : 0.0f);
        input->SetMouseSensitivity(LoadF32(m_settings.data(), kSensitivity));
    }
    if (platform != nullptr)
    {
        platform->SetVibration(vibration);
        (void)platform->SetSoundOutputMode(m_settings[kSoundOutputMode]);
    }

    if (SoundSystem* sound = GetService<SoundSystem>(EService_SoundSystem))
    {
        for (int group : kEffectsGroups)
            sound->SetGroupVolume(group, float(m_settings[kEffectsVolume]) * kPercent);
        sound->SetGroupVolume(kMusicGroup, float(m_settings[kMusicVolume]) * kPercent);
        sound->SetGroupVolume(kMasterGroup, float(m_settings[kMasterVolume]) * kPercent);
    }
    // The sound device is made anew only outside play, when one of its settings changed.
    SoundBank* const banks = GetService<SoundBank>(EService_SoundBank);
    // The device byte is read as signed, so a stored 255 is passed as -1.
    if (banks != nullptr && !IsInPlay())
    {
        (void)banks->ApplyDeviceSettings(int8_t(m_settings[kSoundDevice]), LoadU32(m_settings.data(), kSampleRate),
                                         m_settings[kEax] != 0, int16_t(LoadU16(m_settings.data(), kChannels)));
    }
    // Must precede ApplyMusicSettings, which then starts with no current track.
    ClearCurrentTrack();
    ApplyMusicSettings();
    return WriteSettings();
}

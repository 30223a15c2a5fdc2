/*
 * Handles the options menus for PlayerProfile: event names change the settings bytes in m_settings
 * or are queries answered through QueryAnswers. HandleOptionEvent deals with menu changes, accept
 * and restore itself, then offers the name to the audio, display, game, cheat, control and
 * language handlers until one returns true. Changes land in m_settings at once, while
 * ApplySettings and RevertSettings decide whether they stay. Query branches return early, so they
 * do not reach the change sound at the end of a handler.
 */
#include "game/profile/PlayerProfile.h"

#include "core/app/flow/GameFlowFlags.h"
#include "core/input/InputService.h"
#include "core/platform/PlatformService.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "game/profile/ProfileRenderer.h"
#include "sound/SoundSystem.h"
#include "game/session/QueryAnswers.h"
#include "render/services/VisualEffectSeams.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"
#include "ui/GuiQueryChannel.h"
#include "ui/MenuManager.h"
#include "platform/host/HostClock.h"
#include "platform/PlatformBackends.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace
{
using namespace SettingsLayout;

constexpr int kOptionsMenu = 3;
constexpr int kPauseOrFrontMenu = 0;
// Passed where a menu number is expected, so the call is not tied to menu 0 or 3.
constexpr int kOpenMenu = -2;
// Serves both as a menu state and as the value of some "val_" answers, beside 0 for off and 1 for
// on.
constexpr int kDisabledState = 2;
constexpr uint32_t kConfirmMilliseconds = 10000;
constexpr int kVolumeStep = 5;
constexpr int kLanguageCount = 14;
constexpr int kAspectCount = 3;
constexpr uint32_t kSampleRates[] = {11025, 22050, 44100, 48000};
constexpr uint32_t kTextureSizes[] = {256, 512, 1024, 2048};
constexpr int kChannelStep = 16;
// With a step of 16 the cycle is 32, 48, 64; a step past either end comes in at the other.
constexpr int kMinChannels = 32;
constexpr int kMaxChannels = 64;
// The order of "defaultcamera_toggle": 74, 77, 81, then 74 again.
constexpr uint32_t kCameraModes[] = {74, 77, 81};
// One bit of the shared kFlags byte, so the toggle flips it with XOR and leaves the other bits
// alone.
constexpr uint8_t kSubtitleBit = 0x40;
// This and the next number are positions in kRewardNames, "zerocost" and "shortestday"; reordering
// that table would break them.
constexpr int kZeroCostReward = 6;
constexpr int kShortestDayReward = 9;
/// The language order of "next_locale" and "prev_locale", by language index.
constexpr int kNextLanguage[kLanguageCount] = {1, 2, 3, 4, 5, 6, 8, 9, 7, 10, 11, 12, 13, 0};
// The exact inverse of kNextLanguage, to be changed along with it. The order is not plain
// counting: next goes 6, 8, 7, 9, so previous goes 9, 7, 8, 6.
constexpr int kPreviousLanguage[kLanguageCount] = {13, 0, 1, 2, 3, 4, 5, 8, 6, 7, 9, 10, 11, 12};

/// The cheats page's switches, by reward.
constexpr const char* kRewardNames[] = {"doppelganger",  "indestructablecars", "infiniteammo", "infinitenitro",
                                        "invincibility", "weakcopcars",        "zerocost",     "gangwarfare",
                                        "nightnight",    "shortestday"};

void Post(const char* text)
{
    if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
        events->Post(text);
}
uint32_t NowMilliseconds()
{
    PlatformBackends* const platform = GetPlatform();
    // Without a platform the time stays at 0; callers use differences of this value, not the value
    // itself.
    return platform != nullptr ? platform->GetClock().GetTickCount() : 0;
}
SoundSystem* Sound()
{
    return GetService<SoundSystem>(EService_SoundSystem);
}
// Only checks whether the pad or the joystick slot is filled; the device itself is not asked about
// vibration.
bool AnyDeviceVibrates()
{
    const InputService* const input = GetService<InputService>(EService_InputService);
    return input != nullptr && (input->SlotKind(InputService::kPadSlot) != InputService::ESlotKind_Empty ||
                                input->SlotKind(InputService::kJoystickSlot) != InputService::ESlotKind_Empty);
}

/// The index of a value in a cycle; -1 when it is not in it.
template <typename T, size_t N>
int IndexIn(const T (&cycle)[N], T value)
{
    const auto* found = std::find(std::begin(cycle), std::end(cycle), value);
    return found == std::end(cycle) ? -1 : int(found - std::begin(cycle));
}

/// The next (step 1) or previous (step -1) value of a cycle; a value outside it stays.
template <typename T, size_t N>
T StepCycle(const T (&cycle)[N], T value, int step)
{
    const int index = IndexIn(cycle, value);
    // Adding N keeps the sum from going negative: from index 0 of four values, step -1 gives (0 +
    // 4 - 1) % 4 = 3, the last one.
    return index < 0 ? value : cycle[(index + int(N) + step) % int(N)];
}

/// A float of the settings moved by a step and clamped.
void StepFloat(uint8_t* block, size_t offset, float step, float low, float high)
{
    // The clamp also brings a stored value that was out of range back into it on the first step.
    StoreF32(block, offset, std::clamp(LoadF32(block, offset) + step, low, high));
}

/// A reward number 0-11 written in decimal; -1 for anything else.
int ParseReward(const char* text)
{
    if (text == nullptr || *text < '0' || *text > '9')
        return -1;
    int value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
    {
        value = value * 10 + (*text - '0');
        // Tested after every digit, so a long number stops at the first value out of range and
        // cannot overflow.
        if (value >= PlayerProfile::kRewardFlagCount)
            return -1;
    }
    // The digits must end the text: "5" gives 5, "5x" gives -1.
    return *text == 0 ? value : -1;
}

/// A language's index after one step of the order; an index outside it gives 0, and a step
/// repeats past languages the test refuses (all refused: the language stays).
template <typename Available>
int StepLanguage(int language, bool next, Available isAvailable)
{
    int candidate = language;
    // As many tries as languages walk the whole cycle once, so the starting language is tested
    // last. From an index such as 20 the first candidate is 0.
    for (int tries = 0; tries < kLanguageCount; ++tries)
    {
        candidate = candidate >= 0 && candidate < kLanguageCount
                        ? (next ? kNextLanguage[candidate] : kPreviousLanguage[candidate])
                        : 0;
        if (isAvailable(candidate))
            return candidate;
    }
    return language;
}
} // namespace

void PlayerProfile::OnEvent(const char* name, const char* argument)
{
    (void)HandleOptionEvent(name, argument);
}

bool PlayerProfile::HandleOptionEvent(const char* name, const char* argument)
{
    // Also protects the string comparisons below, which need a real string.
    if (name == nullptr)
        return false;
    MenuManager* const menus = GetService<MenuManager>(EService_MenuManager);
    // These two names are compared without regard to case; the ones further down must match
    // exactly.
    if (strcasecmp(name, "LaunchOptionsMenu") == 0 || strcasecmp(name, "QuitOptionsMenu") == 0)
    {
        const bool launch = strcasecmp(name, "LaunchOptionsMenu") == 0;
        if (menus != nullptr)
        {
            // Launching closes menu 0 and opens 3, quitting does the reverse. The event counts as
            // handled even when there is no menu manager.
            menus->CloseMenu(launch ? kPauseOrFrontMenu : kOptionsMenu);
            menus->OpenMenu(launch ? kOptionsMenu : kPauseOrFrontMenu);
        }
        return true;
    }
    if (std::strcmp(name, "settings_accept") == 0)
    {
        (void)ApplySettings();
        return true;
    }
    if (std::strcmp(name, "settings_restore") == 0 || std::strcmp(name, "settings_restore_dropback") == 0)
    {
        // Both names undo the changes; the "dropback" one then also leaves the current screen.
        RevertSettings();
        if (menus != nullptr && std::strcmp(name, "settings_restore_dropback") == 0)
            menus->Back(kOpenMenu, true);
        return true;
    }
    // The order matters only for speed as long as no two handlers know the same name; the first
    // true ends the search.
    return HandleAudioOption(name) || HandleDisplayOption(name) || HandleGameOption(name) ||
           HandleCheatOption(name, argument) || HandleControlOption(name) || HandleLanguageOption(name);
}

/// The sample rate, the channels and the sound card.
bool PlayerProfile::HandleSoundDeviceOption(const char* name)
{
    uint8_t* const s = m_settings.data();
    auto is = [name](const char* text) { return std::strcmp(name, text) == 0; };
    if (is("val_frequency"))
    {
        // A rate outside the table gives no answer, yet the event counts as handled and is not
        // offered to the other handlers.
        const int index = IndexIn(kSampleRates, LoadU32(s, kSampleRate));
        if (index >= 0)
            QueryAnswers::Int(index);
        return true;
    }
    else if (is("next_frequency") || is("prev_frequency"))
        StoreU32(s, kSampleRate, StepCycle(kSampleRates, LoadU32(s, kSampleRate), is("next_frequency") ? 1 : -1));
    else if (is("num_samples_down") || is("num_samples_up"))
    {
        // Wraps instead of stopping: 64 + 16 = 80 becomes 32, and 32 - 16 = 16 becomes 64.
        int channels = LoadI16(s, kChannels) + (is("num_samples_up") ? kChannelStep : -kChannelStep);
        if (channels < kMinChannels)
            channels = kMaxChannels;
        else if (channels > kMaxChannels)
            channels = kMinChannels;
        StoreI16(s, kChannels, int16_t(channels));
    }
    else if (is("val_num_samples"))
    {
        QueryAnswers::Int(LoadI16(s, kChannels));
        return true;
    }
    else if (is("prev_soundcard") || is("next_soundcard"))
    {
        const SoundSystem* const sound = Sound();
        const int count = sound != nullptr ? sound->GetDeviceCount() : 0;
        // The byte is read as signed so that negative device numbers work. The cycle runs from
        // kDefaultSoundDevice to count - 1 and wraps at both ends.
        int device = int8_t(s[kSoundDevice]) + (is("next_soundcard") ? 1 : -1);
        if (device < kDefaultSoundDevice)
            device = count - 1;
        else if (device >= count)
            device = kDefaultSoundDevice;
        s[kSoundDevice] = uint8_t(int8_t(device));
    }
    else if (is("txt_soundcard"))
    {
        // Static, so the text still exists after the handler has returned. The next query
        // overwrites it.
        static char16_t text[64];
        const SoundSystem* const sound = Sound();
        const char* const narrow = sound != nullptr ? sound->GetDeviceName(int8_t(s[kSoundDevice])) : nullptr;
        size_t length = 0;
        // Copies at most 63 characters to leave room for the ending zero. Going through uint8_t
        // keeps bytes above 127 from turning into large 16-bit values.
        for (; narrow != nullptr && narrow[length] != 0 && length + 1 < std::size(text); ++length)
            text[length] = char16_t(uint8_t(narrow[length]));
        text[length] = 0;
        QueryAnswers::Text(text);
        return true;
    }
    else
        return false;
    // Reached by the branches that changed something; the queries have returned by now.
    PlayChangeSound();
    return true;
}

bool PlayerProfile::HandleAudioOption(const char* name)
{
    // The device options get the name first and play their own change sound, so nothing more is
    // due here.
    if (HandleSoundDeviceOption(name))
        return true;
    uint8_t* const s = m_settings.data();
    auto is = [name](const char* text) { return std::strcmp(name, text) == 0; };
    if (is("settings_default_audio"))
        ResetAudioSettings();
    else if (is("settings_default_music"))
        ResetMusicSettings();
    else if (is("volup") || is("voldown") || is("musicup") || is("musicdown"))
    {
        const bool music = is("musicup") || is("musicdown");
        const int step = is("volup") || is("musicup") ? kVolumeStep : -kVolumeStep;
        uint8_t& volume = s[music ? kMusicVolume : kEffectsVolume];
        // Worked out as int and clamped before it goes back into the byte: 98 + 5 gives 100, and 3
        // - 5 gives 0 instead of wrapping to 254.
        volume = uint8_t(std::clamp(int(volume) + step, 0, 100));
        if (SoundSystem* sound = Sound())
        {
            // The sound system takes 0 to 1, so a stored 75 becomes 0.75. Music is group 2; the
            // effects volume drives groups 0 and 1 alike.
            if (music)
                sound->SetGroupVolume(2, float(volume) * 0.01f);
            else
            {
                sound->SetGroupVolume(0, float(volume) * 0.01f);
                sound->SetGroupVolume(1, float(volume) * 0.01f);
            }
        }
        ApplyMusicSettings();
        // Tells the sound which volume moved, then returns so that the plain change sound below
        // does not play as well.
        PlayChangeSound(music);
        return true;
    }
    else if (is("val_volume") || is("val_music"))
    {
        QueryAnswers::Float(float(s[is("val_music") ? kMusicVolume : kEffectsVolume]));
        return true;
    }
    else if (is("nextsd") || is("prevsd"))
    {
        // Indexed by the current mode: next runs 0, 1, 2, 0 and previous the other way. Mode 3 can
        // be left but not reached: next leads to 0, previous to 1.
        static constexpr int kNextMode[] = {1, 2, 0, 0};
        static constexpr int kPreviousMode[] = {2, 0, 1, 1};
        const int mode = s[kSoundOutputMode];
        PlatformService* const platform = PlatformService::Get();
        if (mode >= 0 && mode < 4 && platform != nullptr)
        {
            (void)platform->SetSoundOutputMode(is("nextsd") ? kNextMode[mode] : kPreviousMode[mode]);
            // Read back from the platform, so the setting holds the mode really in use even if the
            // change was refused.
            s[kSoundOutputMode] = uint8_t(platform->GetSoundOutputMode());
        }
    }
    else if (is("stat_sd"))
    {
        QueryAnswers::Int(s[kSoundOutputMode]);
        return true;
    }
    else if (is("eax_toggle"))
        s[kEax] = s[kEax] != 0 ? 0 : 1;
    else if (is("val_eax"))
    {
        const SoundSystem* const sound = Sound();
        // Answers 0 while the effect is unavailable, although the stored switch keeps its value
        // for when it is.
        QueryAnswers::Int(sound != nullptr && sound->IsListenerEffectAvailable() && s[kEax] != 0 ? 1 : 0);
        return true;
    }
    else if (is("stat_eax"))
    {
        const SoundSystem* const sound = Sound();
        if (sound == nullptr || !sound->IsListenerEffectAvailable())
            QueryAnswers::State(kDisabledState);
        return true;
    }
    else
        return false;
    PlayChangeSound();
    return true;
}

bool PlayerProfile::HandleDisplayOption(const char* name)
{
    uint8_t* const s = m_settings.data();
    auto is = [name](const char* text) { return std::strcmp(name, text) == 0; };
    if (is("settings_default_display"))
        ResetDisplaySettings();
    else if (is("display_settings_accept"))
    {
        // Only a changed mode needs the confirmation page: it is validated, applied at once, and
        // the player has ten seconds to keep it. Otherwise the settings are accepted directly.
        if (HasDisplayModeChanged())
        {
            // Validation works on the stored mode itself and comes first, so that Apply gets the
            // result.
            m_displayModes.Validate(DisplayMode());
            (void)m_displayModes.Apply(DisplayMode());
            if (MenuManager* menus = GetService<MenuManager>(EService_MenuManager))
                (void)menus->OpenScreen("ScrResW", kOpenMenu, false);
            m_confirmDeadline = NowMilliseconds() + kConfirmMilliseconds;
        }
        else
            Post("settings_accept");
        return true;
    }
    else if (is("next_aspect") || is("prev_aspect"))
    {
        // Each of the three is tried once; when the platform offers none the aspect stays.
        const PlatformService* const platform = PlatformService::Get();
        // One step back is written as two forward, which keeps the remainder from going negative:
        // from 0, (0 + 2) % 3 = 2.
        const int step = is("next_aspect") ? 1 : kAspectCount - 1;
        int aspect = s[kAspect];
        for (int tries = 0; tries < kAspectCount && platform != nullptr; ++tries)
        {
            aspect = (aspect % kAspectCount + step) % kAspectCount;
            if (platform->IsDisplayAspectAvailable(aspect))
            {
                s[kAspect] = uint8_t(aspect);
                break;
            }
        }
    }
    else if (is("stat_fe_aspect"))
    {
        QueryAnswers::Int(s[kAspect]);
        return true;
    }
    else if (is("prev_res") || is("next_res"))
    {
        const int index =
            is("next_res") ? m_displayModes.NextMode(DisplayMode()) : m_displayModes.PreviousMode(DisplayMode());
        // Without a mode at that index the stored one stays.
        if (const uint8_t* mode = m_displayModes.GetMode(index))
            std::memcpy(DisplayMode(), mode, kDisplayModeSize);
    }
    else if (is("val_res"))
    {
        // The mode record holds its text as 16-bit units in a byte block. They are read one by one
        // into a static buffer with one more unit for the ending zero.
        static char16_t text[kModeTextUnits + 1];
        for (int unit = 0; unit < kModeTextUnits; ++unit)
            text[unit] = char16_t(LoadU16(DisplayMode(), kModeText + 2 * size_t(unit)));
        text[kModeTextUnits] = 0;
        QueryAnswers::Text(text);
        return true;
    }
    else if (is("screenres_backup"))
    {
        std::memcpy(m_displayModeBackup.data(), DisplayMode(), kDisplayModeSize);
        return true;
    }
    else if (is("screenres_wait_count"))
    {
        // Differences of the 32-bit tick count stay right across its wrap.
        const int32_t left = int32_t(m_confirmDeadline - NowMilliseconds());
        // Rounds up for display: 9500 ms left shows 10, and the last 999 ms show 1 rather than 0.
        QueryAnswers::Int(left / 1000 + 1);
        return true;
    }
    else if (is("screenres_waiting"))
    {
        // This query doubles as the timer: once the deadline is reached it posts the revert that
        // also leaves the page, and before that it does nothing.
        if (int32_t(NowMilliseconds() - m_confirmDeadline) >= 0)
        {
            Post("settings_restore_dropback");
            (void)ApplySettings();
        }
        return true;
    }
    else if (is("screenres_accept"))
    {
        // The new mode stays: the confirmation ends at the page's next wait, whose revert to the
        // settings just accepted changes nothing.
        (void)ApplySettings();
        m_confirmDeadline = NowMilliseconds();
        return true;
    }
    else if (is("screenres_discard"))
    {
        // A refusal posts the plain restore, without the step back that the timeout asks for.
        Post("settings_restore");
        (void)ApplySettings();
        return true;
    }
    else
        return HandlePictureOption(name);
    PlayChangeSound();
    return true;
}

/// Texture resolution, shadows, anti-aliasing, vertical sync, normal maps, shader level and gamma.
bool PlayerProfile::HandlePictureOption(const char* name)
{
    auto is = [name](const char* text) { return std::strcmp(name, text) == 0; };
    uint8_t* const s = m_settings.data();
    // Treats any value other than 0 as on, so a stored 3 becomes 0 and then 1.
    auto flip = [s](size_t offset) { s[offset] = s[offset] != 0 ? 0 : 1; };
    if (is("next_texres") || is("prev_texres"))
    {
        StoreU32(s, kTextureResolution,
                 StepCycle(kTextureSizes, LoadU32(s, kTextureResolution), is("next_texres") ? 1 : -1));
        // Returns here, so a change of texture size makes no change sound, unlike the other
        // changes in this handler.
        return true;
    }
    else if (is("val_texres"))
    {
        const int index = IndexIn(kTextureSizes, LoadU32(s, kTextureResolution));
        if (index >= 0)
            QueryAnswers::Int(index);
        return true;
    }
    else if (is("shadows_toggle"))
        flip(kShadows);
    else if (is("val_shadows"))
    {
        QueryAnswers::Int(s[kShadows]);
        return true;
    }
    else if (is("antialias_toggle"))
    {
        // Without support the switch is forced to off, which also clears an "on" from a settings
        // block made elsewhere.
        if (RendererSupportsAntialiasing())
            flip(kAntiAliasing);
        else
            s[kAntiAliasing] = 0;
    }
    else if (is("val_antialias"))
    {
        QueryAnswers::Int(s[kAntiAliasing]);
        return true;
    }
    else if (is("stat_antialias"))
    {
        if (!RendererSupportsAntialiasing())
            QueryAnswers::State(kDisabledState);
        return true;
    }
    else if (is("vertsync_toggle"))
        flip(kVerticalSync);
    else if (is("val_vertsync"))
    {
        QueryAnswers::Int(s[kVerticalSync]);
        return true;
    }
    else if (is("normalmap_toggle"))
        flip(kNormalMaps);
    else if (is("val_normalmap"))
    {
        QueryAnswers::Int(s[kNormalMaps]);
        return true;
    }
    else if (is("prev_shader") || is("next_shader"))
    {
        // Wraps at both ends: with three levels, 2 goes up to 0 and 0 goes down to 2. The count is
        // asked from the renderer each time.
        const int count = int(RendererShaderLevelCount());
        int level = int(s[kShaderLevel]) + (is("next_shader") ? 1 : -1);
        if (level < 0)
            level = count - 1;
        else if (level > count - 1)
            level = 0;
        s[kShaderLevel] = uint8_t(level);
    }
    else if (is("val_shader"))
    {
        QueryAnswers::Int(s[kShaderLevel]);
        return true;
    }
    else if (is("stat_shader"))
    {
        // With a single level there is nothing to choose, so the line is shown as disabled;
        // otherwise no state is answered.
        if (RendererShaderLevelCount() == 1)
            QueryAnswers::State(kDisabledState);
        return true;
    }
    else if (is("gamma_down") || is("gamma_up"))
        StepFloat(s, kGamma, is("gamma_up") ? 0.1f : -0.1f, 0.5f, 2.5f);
    else if (is("val_gamma"))
    {
        // Turns the range 0.5 to 2.5 into 0 to 100: a gamma of 1.5 gives 50.
        QueryAnswers::Float((LoadF32(s, kGamma) - 0.5f) * 50.0f);
        return true;
    }
    else
        return false;
    PlayChangeSound();
    return true;
}

bool PlayerProfile::HandleGameOption(const char* name)
{
    uint8_t* const s = m_settings.data();
    auto is = [name](const char* text) { return std::strcmp(name, text) == 0; };
    auto flip = [s](size_t offset) { s[offset] = s[offset] != 0 ? 0 : 1; };
    // Returns true so that a query can be answered and reported as handled in one statement.
    auto answer = [](int32_t value) {
        QueryAnswers::Int(value);
        return true;
    };
    if (is("settings_default_game"))
    {
        // Vibration, inverted look and sensitivity are reset one by one here, besides the game
        // flags and the camera.
        ResetGameFlags();
        ResetCameraSettings();
        s[kVibration] = 0;
        s[kInvertLook] = 0;
        StoreF32(s, kSensitivity, 1.0f);
    }
    else if (is("traffic_density_down") || is("traffic_density_up"))
        StepFloat(s, kTrafficDensity, is("traffic_density_up") ? 0.05f : -0.05f, 0.5f, 1.0f);
    else if (is("val_traffic_density"))
    {
        // Turns the range 0.5 to 1.0 into 0 to 100: a density of 0.75 gives 50.
        QueryAnswers::Float((LoadF32(s, kTrafficDensity) - 0.5f) * 200.0f);
        return true;
    }
    else if (is("crash_effects_toggle") || is("speed_effects_toggle"))
    {
        // Returns without the change sound, unlike the other toggles of this page.
        flip(is("crash_effects_toggle") ? kCrashEffects : kSpeedEffects);
        return true;
    }
    else if (is("val_crash_effects") || is("val_speed_effects"))
        return answer(s[is("val_crash_effects") ? kCrashEffects : kSpeedEffects]);
    else if (is("vib_toggle"))
        flip(kVibration);
    else if (is("val_vib_onoff"))
        return answer(AnyDeviceVibrates() ? s[kVibration] : kDisabledState);
    else if (is("stat_vib"))
    {
        if (!AnyDeviceVibrates())
            QueryAnswers::State(kDisabledState);
        return true;
    }
    else if (is("invert_toggle"))
        flip(kInvertLook);
    else if (is("stat_invert"))
    {
        // The state runs opposite to the setting: 1 while the look is not inverted, 0 while it is.
        // The "val_" query below answers the stored value instead.
        QueryAnswers::State(s[kInvertLook] == 0 ? 1 : 0);
        return true;
    }
    else if (is("val_inverty_onoff"))
        return answer(s[kInvertLook]);
    else if (is("mouse_sensitivity_up") || is("mouse_sensitivity_down"))
        StepFloat(s, kSensitivity, is("mouse_sensitivity_up") ? 0.1f : -0.1f, 0.5f, 1.5f);
    else if (is("val_mouse_sensitivity"))
    {
        // Turns the range 0.5 to 1.5 into 0 to 100, so the default of 1.0 sits at 50.
        QueryAnswers::Float((LoadF32(s, kSensitivity) - 0.5f) * 100.0f);
        return true;
    }
    else if (is("tc_motionblur_up") || is("tc_motionblur_down"))
        StepFloat(s, kMotionBlur, is("tc_motionblur_up") ? 0.1f : -0.1f, 0.0f, 0.8f);
    else if (is("val_tc_motionblur"))
    {
        // Motion blur ends at 0.8, so the factor 125 makes that 100; 0.4 gives 50.
        QueryAnswers::Float(LoadF32(s, kMotionBlur) * 125.0f);
        return true;
    }
    else if (is("subtitles_toggle"))
        s[kFlags] ^= kSubtitleBit;
    else if (is("val_subtitles"))
        return answer((s[kFlags] & kSubtitleBit) != 0 ? 1 : 0);
    else if (is("defaultcamera_toggle"))
    {
        const int index = IndexIn(kCameraModes, LoadU32(s, kCameraMode));
        // StepCycle would keep a mode it does not know, so such a value is sent to the first
        // camera mode instead of staying stuck.
        StoreU32(s, kCameraMode, index < 0 ? kCameraModes[0] : StepCycle(kCameraModes, LoadU32(s, kCameraMode), 1));
    }
    else
        return false;
    PlayChangeSound();
    return true;
}

bool PlayerProfile::HandleCheatOption(const char* name, const char* argument)
{
    if (std::strcmp(name, "settings_default_cheat") == 0)
    {
        PlayChangeSound();
        ClearRewards();
        return true;
    }
    if (std::strncmp(name, "stat_cheat", 10) == 0)
    {
        // "stat_cheat 5" or "stat_cheat5": a number outside the rewards answers nothing.
        const int reward = ParseReward(name[10] != 0 ? name + 10 : argument);
        // An enabled reward gets no state answer; only one that is not enabled is marked as
        // disabled.
        if (reward >= 0 && !IsRewardEnabled(reward))
            QueryAnswers::State(kDisabledState);
        return true;
    }
    // Compares the name with every switch, so a new entry in kRewardNames brings its "val_" query
    // and its "_toggle" event with it.
    for (int reward = 0; reward < int(std::size(kRewardNames)); ++reward)
    {
        const size_t length = std::strlen(kRewardNames[reward]);
        if (std::strncmp(name, "val_", 4) == 0 && std::strcmp(name + 4, kRewardNames[reward]) == 0)
        {
            // Three answers: 2 when the reward is not enabled, 1 when it is switched on, 0 when it
            // is enabled but off.
            QueryAnswers::Int(!IsRewardEnabled(reward) ? kDisabledState : IsRewardUnlocked(reward) ? 1 : 0);
            return true;
        }
        // The name must be the reward followed by exactly "_toggle", as in "zerocost_toggle"; the
        // length marks where the ending starts.
        if (std::strncmp(name, kRewardNames[reward], length) == 0 && std::strcmp(name + length, "_toggle") == 0)
        {
            // The flag is raised before the toggle and whichever way the switch goes.
            if (reward == kZeroCostReward)
                GameFlowFlags::Get().m_moneyRewardHold = true;
            ToggleReward(reward);
            if (reward == kShortestDayReward)
            {
                // The clock's pace follows the reward from the next tick on.
                if (TimeOfDay* clock = GetService<TimeOfDay>(EWorldService_TimeOfDay))
                    clock->UpdateRate();
            }
            PlayChangeSound();
            return true;
        }
    }
    return false;
}

bool PlayerProfile::HandleControlOption(const char* name)
{
    uint8_t* const s = m_settings.data();
    if (std::strcmp(name, "settings_default_control") == 0)
    {
        // Kept aside and put back after the reset, so default controls leave vibration as the
        // player set it. Restoring the game page's defaults is what turns it off.
        const uint8_t vibration = s[kVibration];
        // The range runs from kReserved1992 up to, but not including, kFlags, so the subtitle bit
        // survives.
        ResetGroup(kReserved1992, kFlags - kReserved1992);
        CaptureControllerSettings();
        s[kVibration] = vibration;
    }
    else if (std::strcmp(name, "increase_deadzone") == 0 || std::strcmp(name, "decrease_deadzone") == 0)
        StepFloat(s, kDeadZone, name[0] == 'i' ? 0.01f : -0.01f, 0.0f, 0.5f);
    else if (std::strcmp(name, "val_deadzone") == 0)
    {
        // The dead zone goes from 0 to 0.5, answered as a whole percentage: 0.25 gives 25. The
        // cast drops any fraction.
        QueryAnswers::Int(int32_t(LoadF32(s, kDeadZone) * 100.0f));
        return true;
    }
    else
        return false;
    PlayChangeSound();
    return true;
}

bool PlayerProfile::HandleLanguageOption(const char* name)
{
    uint8_t* const s = m_settings.data();
    PlatformService* const platform = PlatformService::Get();
    if (std::strcmp(name, "settings_default_lang") == 0)
        ResetLanguageSettings();
    else if (std::strcmp(name, "next_locale") == 0 || std::strcmp(name, "prev_locale") == 0)
    {
        // Only two names reach this point, so the first letter is enough to tell them apart.
        const bool next = name[0] == 'n';
        // Without a platform every language counts as available, so the choice can still be
        // changed.
        auto speechAvailable = [platform](int language) {
            return platform == nullptr || platform->IsAudioLanguageAvailable(language);
        };
        auto textAvailable = [platform](int language) {
            return platform == nullptr || platform->IsTextLanguageAvailable(language);
        };
        // Speech and text step separately, each past the languages it lacks, so the two can end up
        // on different languages.
        s[kAudioLanguage] = uint8_t(StepLanguage(s[kAudioLanguage], next, speechAvailable));
        s[kTextLanguage] = uint8_t(StepLanguage(s[kTextLanguage], next, textAvailable));
        if (platform != nullptr)
        {
            (void)platform->SetAudioLanguage(s[kAudioLanguage]);
            (void)platform->SetTextLanguage(s[kTextLanguage]);
        }
    }
    else if (std::strcmp(name, "val_locale") == 0)
    {
        // Answers with the text language, even when the speech language is another one.
        QueryAnswers::Int(s[kTextLanguage]);
        return true;
    }
    else
        return false;
    PlayChangeSound();
    return true;
}

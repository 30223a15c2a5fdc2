// The options pages' events and queries as the profile answers them: each page's steps, cycles and
// clamps, the cheats page's earned and switched-on rewards, the language order, the display mode
// list's order and the new resolution's confirmation.
#include "core/platform/GameConfigScan.h"
#include "core/platform/PlatformService.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "game/codec/ProfileLayout.h"
#include "game/profile/DisplayModeList.h"
#include "game/profile/PlayerProfile.h"
#include "platform/null/MemoryHostFileSystem.h"
#include "platform/null/NullParts.h"
#include "sound/SoundSystem.h"
#include "sound/music/MusicProfile.h"
#include "tests/support/NullPlatformScope.h"
#include "ui/GuiQueryChannel.h"
#include "ui/MenuManager.h"
#include "ui/MenuSoundLoader.h"
#include "world/levels/LevelData.h"

#include "effects/world/MoodTimeOfDay.h"
#include "vehicles/bodies/VehicleDamageServices.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
using namespace SettingsLayout;

/// The last answer of each form.
class OptionsChannel final : public GuiQueryChannel
{
public:
    // Each setter fills its own field, so a test can tell in which form an answer came as well as
    // its value.
    void SetState(int32_t value) override { m_state = value; }
    void SetInt(int32_t value) override { m_int = value; }
    void SetFloat(float value) override { m_float = value; }
    // A null text is kept as an empty string, which still differs from the "?" that marks no
    // answer.
    void SetText(const char16_t* text) override { m_text = text != nullptr ? text : u""; }
    void Clear()
    {
        // Values that the tests' expected answers do not use, so finding one of them afterwards
        // means that the query gave no answer in that form.
        m_state = m_int = -99;
        m_float = -99.0f;
        m_text = u"?";
    }
    int32_t m_state = -99;
    int32_t m_int = -99;
    float m_float = -99.0f;
    std::u16string m_text = u"?";
};

// Takes the place of the menu sounds and records each request's index and loop flag, so that a
// test can tell a silent event from one that clicks.
class OptionsSounds final : public MenuSoundLoader
{
public:
    void PlaySound(int index, bool loop) override { m_played.push_back({index, loop}); }
    std::vector<std::pair<int, bool>> m_played;
};

// Records the calls as text in one list, so the order across different calls can be compared as
// well. No real menu is opened or closed.
class OptionsMenus final : public MenuManager
{
public:
    bool OpenScreen(const char* name, int id, bool immediate) override
    {
        // The call becomes one string, such as "open ScrResW -2"; " now" is added only for an
        // immediate change.
        m_calls.push_back(std::string("open ") + name + " " + std::to_string(id) + (immediate ? " now" : ""));
        return true;
    }
    void Back(int id, bool immediate) override
    {
        m_calls.push_back("back " + std::to_string(id) + (immediate ? " now" : ""));
    }
    void OpenMenu(int id) override { m_calls.push_back("openmenu " + std::to_string(id)); }
    void CloseMenu(int id) override { m_calls.push_back("closemenu " + std::to_string(id)); }
    std::vector<std::string> m_calls;
};

// The profile is placed among recording services. Tests send it page events directly through Ask,
// read changes in its live settings block and read its answers in the channel.
class ProfileOptionsTest : public testing::Test
{
protected:
    ProfileOptionsTest()
    {
        LevelData::Get().Reset();
        // With every language on offer, stepping shows the plain order; the tests of skipping swap
        // in a platform service of their own.
        m_offered.m_textLanguages.fill(true);
        m_offered.m_audioLanguages.fill(true);
        m_platformService.ApplyGameConfig(&m_offered);
        SetService<PlatformService>(EService_PlatformService, &m_platformService);
        SetService<GuiQueryChannel>(EService_GuiQueryChannel, &m_channel);
        SetService<MenuManager>(EService_MenuManager, &m_menus);
        // The holder of this service is remembered and put back at the end, while the other
        // services are simply cleared.
        m_menuSounds = GetService<MenuSoundLoader>(EService_MenuSoundLoader);
        SetService<MenuSoundLoader>(EService_MenuSoundLoader, &m_sounds);
        SetService<EventDispatcher>(EService_EventDispatcher, &m_events);
        (void)m_events.Subscribe(&m_profile);
    }
    // This body runs before the members are destroyed, so the profile is unsubscribed and the
    // services are withdrawn while the objects behind them still exist.
    ~ProfileOptionsTest() override
    {
        m_events.Unsubscribe(&m_profile);
        SetService<EventDispatcher>(EService_EventDispatcher, nullptr);
        SetService<MenuSoundLoader>(EService_MenuSoundLoader, m_menuSounds);
        SetService<MenuManager>(EService_MenuManager, nullptr);
        SetService<GuiQueryChannel>(EService_GuiQueryChannel, nullptr);
        SetService<PlatformService>(EService_PlatformService, nullptr);
        LevelData::Get().Reset();
    }

    uint8_t* Settings()
    {
        uint32_t size = 0;
        // This is the live block, not a copy: a write through the pointer changes the setting at
        // once, without an event, a sound or a file write.
        return m_profile.GetSettingsBlock(size);
    }
    OptionsChannel& Ask(const char* name, const char* argument = "")
    {
        // Old answers are wiped first, so whatever the channel holds on return came from this one
        // event. The event goes straight to the profile and not through the dispatcher.
        m_channel.Clear();
        m_profile.OnEvent(name, argument);
        return m_channel;
    }

    // Declared first, so the platform is up before the other members are built and goes down after
    // the last of them.
    NullPlatformScope m_platform{MakeNullParts()};
    GameConfigScan m_offered;
    PlatformService m_platformService;
    OptionsChannel m_channel;
    OptionsMenus m_menus;
    MenuSoundLoader* m_menuSounds = nullptr;
    OptionsSounds m_sounds;
    MemoryHostFileSystem m_files;
    EventDispatcher m_events;
    // Declared after the files it points to. It is built before the constructor's body registers
    // the services, so it has to look them up when an event arrives.
    PlayerProfile m_profile{&m_files};
};

// One row of the table below: a starting value, the event sent, a check of the settings or the
// answer, and whether a sound must be heard.
struct OptionsCase
{
    const char* m_what;
    std::function<void(uint8_t*)> m_setup;
    const char* m_event;
    std::function<void(uint8_t*, const OptionsChannel&)> m_check;
    bool m_sound;
};

float OptionFloat(const uint8_t* s, size_t offset)
{
    return LoadF32(s, offset);
}
} // namespace

// Percentages move by 5 and stop at their ends: 98 goes to 100 and not 103, and 3 goes to 0. Lists
// wrap instead: 48000 is followed by 11025, a texture size of 2048 by 256, and 64 channels by 32.
// A sample rate outside the list, 32000, stays as it is and its query gives no answer, yet the
// step still sounds.
TEST_F(ProfileOptionsTest, EveryPageStepsCyclesAndClampsItsSettings)
{
    // Some queries answer a share of the range and not the stored number: a traffic density of 0.7
    // reads 40 and 1.0 reads 100, which fits a range from 0.5, as 0.2 / 0.5 is 40 percent. The
    // texture query answers a place in the list, so 2048 reads 3. A toggle changes its own bit
    // alone: flags 0x01 become 0x41. A reward that is not earned reads 2 even when it is switched
    // on.
    const std::vector<OptionsCase> cases = {
        {"volup at 98", [](uint8_t* s) { s[kEffectsVolume] = 98; }, "volup",
         [](uint8_t* s, auto&) { EXPECT_EQ(s[kEffectsVolume], 100); }, true},
        {"voldown at 3", [](uint8_t* s) { s[kEffectsVolume] = 3; }, "voldown",
         [](uint8_t* s, auto&) { EXPECT_EQ(s[kEffectsVolume], 0); }, true},
        {"musicup at 100", [](uint8_t* s) { s[kMusicVolume] = 100; }, "musicup",
         [](uint8_t* s, auto&) { EXPECT_EQ(s[kMusicVolume], 100); }, true},
        {"val_volume", [](uint8_t* s) { s[kEffectsVolume] = 35; }, "val_volume",
         [](uint8_t*, auto& c) { EXPECT_FLOAT_EQ(c.m_float, 35.0f); }, false},
        {"num_samples_up at 64", [](uint8_t* s) { StoreI16(s, kChannels, 64); }, "num_samples_up",
         [](uint8_t* s, auto&) { EXPECT_EQ(LoadI16(s, kChannels), 32); }, true},
        {"num_samples_down at 32", [](uint8_t* s) { StoreI16(s, kChannels, 32); }, "num_samples_down",
         [](uint8_t* s, auto&) { EXPECT_EQ(LoadI16(s, kChannels), 64); }, true},
        {"next_frequency at 48000", [](uint8_t* s) { StoreU32(s, kSampleRate, 48000); }, "next_frequency",
         [](uint8_t* s, auto&) { EXPECT_EQ(LoadU32(s, kSampleRate), 11025u); }, true},
        {"next_frequency at 32000", [](uint8_t* s) { StoreU32(s, kSampleRate, 32000); }, "next_frequency",
         [](uint8_t* s, auto&) { EXPECT_EQ(LoadU32(s, kSampleRate), 32000u); }, true},
        {"val_frequency at 32000", [](uint8_t* s) { StoreU32(s, kSampleRate, 32000); }, "val_frequency",
         [](uint8_t*, auto& c) { EXPECT_EQ(c.m_int, -99) << "no answer"; }, false},
        {"next_texres at 2048", [](uint8_t* s) { StoreU32(s, kTextureResolution, 2048); }, "next_texres",
         [](uint8_t* s, auto&) { EXPECT_EQ(LoadU32(s, kTextureResolution), 256u); }, false},
        {"val_texres at 2048", [](uint8_t* s) { StoreU32(s, kTextureResolution, 2048); }, "val_texres",
         [](uint8_t*, auto& c) { EXPECT_EQ(c.m_int, 3); }, false},
        {"gamma_up at 2.45", [](uint8_t* s) { StoreF32(s, kGamma, 2.45f); }, "gamma_up",
         [](uint8_t* s, auto&) { EXPECT_FLOAT_EQ(OptionFloat(s, kGamma), 2.5f); }, true},
        {"val_gamma at 2.0", [](uint8_t* s) { StoreF32(s, kGamma, 2.0f); }, "val_gamma",
         [](uint8_t*, auto& c) { EXPECT_FLOAT_EQ(c.m_float, 75.0f); }, false},
        {"val_traffic_density at 0.7", [](uint8_t* s) { StoreF32(s, kTrafficDensity, 0.7f); }, "val_traffic_density",
         [](uint8_t*, auto& c) { EXPECT_NEAR(c.m_float, 40.0f, 0.01f); }, false},
        {"val_traffic_density at 1.0", [](uint8_t* s) { StoreF32(s, kTrafficDensity, 1.0f); }, "val_traffic_density",
         [](uint8_t*, auto& c) { EXPECT_FLOAT_EQ(c.m_float, 100.0f); }, false},
        {"traffic_density_up at 0.98", [](uint8_t* s) { StoreF32(s, kTrafficDensity, 0.98f); }, "traffic_density_up",
         [](uint8_t* s, auto&) { EXPECT_FLOAT_EQ(OptionFloat(s, kTrafficDensity), 1.0f); }, true},
        {"defaultcamera_toggle at 81", [](uint8_t* s) { StoreU32(s, kCameraMode, 81); }, "defaultcamera_toggle",
         [](uint8_t* s, auto&) { EXPECT_EQ(LoadU32(s, kCameraMode), 74u); }, true},
        {"defaultcamera_toggle at 75", [](uint8_t* s) { StoreU32(s, kCameraMode, 75); }, "defaultcamera_toggle",
         [](uint8_t* s, auto&) { EXPECT_EQ(LoadU32(s, kCameraMode), 74u); }, true},
        {"tc_motionblur_up at 0.75", [](uint8_t* s) { StoreF32(s, kMotionBlur, 0.75f); }, "tc_motionblur_up",
         [](uint8_t* s, auto&) { EXPECT_FLOAT_EQ(OptionFloat(s, kMotionBlur), 0.8f); }, true},
        {"mouse_sensitivity_down at 0.55", [](uint8_t* s) { StoreF32(s, kSensitivity, 0.55f); },
         "mouse_sensitivity_down", [](uint8_t* s, auto&) { EXPECT_FLOAT_EQ(OptionFloat(s, kSensitivity), 0.5f); },
         true},
        {"subtitles_toggle", [](uint8_t* s) { s[kFlags] = 0x01; }, "subtitles_toggle",
         [](uint8_t* s, auto&) { EXPECT_EQ(s[kFlags], 0x41); }, true},
        {"stat_invert while off", [](uint8_t* s) { s[kInvertLook] = 0; }, "stat_invert",
         [](uint8_t*, auto& c) { EXPECT_EQ(c.m_state, 1); }, false},
        {"increase_deadzone at 0.495", [](uint8_t* s) { StoreF32(s, kDeadZone, 0.495f); }, "increase_deadzone",
         [](uint8_t* s, auto&) { EXPECT_FLOAT_EQ(OptionFloat(s, kDeadZone), 0.5f); }, true},
        {"val_deadzone at 0.25", [](uint8_t* s) { StoreF32(s, kDeadZone, 0.25f); }, "val_deadzone",
         [](uint8_t*, auto& c) { EXPECT_EQ(c.m_int, 25); }, false},
        {"crash_effects_toggle is silent", [](uint8_t* s) { s[kCrashEffects] = 1; }, "crash_effects_toggle",
         [](uint8_t* s, auto&) { EXPECT_EQ(s[kCrashEffects], 0); }, false},
        {"val_shortestday not earned but switched on", [](uint8_t* s) { s[kRewardFlags + 9] = 0x02; },
         "val_shortestday", [](uint8_t*, auto& c) { EXPECT_EQ(c.m_int, 2); }, false},
        {"val_invincibility earned and on", [](uint8_t* s) { s[kRewardFlags + 4] = 0x03; }, "val_invincibility",
         [](uint8_t*, auto& c) { EXPECT_EQ(c.m_int, 1); }, false},
        {"invincibility_toggle", [](uint8_t* s) { s[kRewardFlags + 4] = 0x01; }, "invincibility_toggle",
         [](uint8_t* s, auto&) { EXPECT_EQ(s[kRewardFlags + 4], 0x03); }, true},
        {"settings_default_cheat", [](uint8_t* s) { s[kRewardFlags + 3] = 0x03; }, "settings_default_cheat",
         [](uint8_t* s, auto&) { EXPECT_EQ(s[kRewardFlags + 3], 0); }, true},
    };
    for (const OptionsCase& c : cases)
    {
        SCOPED_TRACE(c.m_what);
        // The settings are not reset between rows, so each row must set every value that its own
        // check depends on.
        c.m_setup(Settings());
        m_sounds.m_played.clear();
        // The two arguments may be evaluated in either order. That does no harm, because the check
        // reads through the settings pointer only after the event has been handled.
        c.m_check(Settings(), Ask(c.m_event));
        // Silence is checked as strictly as sound: a query that clicked would fail just like a
        // step that did not.
        EXPECT_EQ(!m_sounds.m_played.empty(), c.m_sound);
    }
    // Only the music volume's change sound loops.
    m_sounds.m_played.clear();
    (void)Ask("musicdown");
    // Guards the access to element 0 below, and shows that one step asks for one sound.
    ASSERT_EQ(m_sounds.m_played.size(), 1u);
    EXPECT_EQ(m_sounds.m_played[0], std::make_pair(0, true));
}

TEST_F(ProfileOptionsTest, CheatStateQueriesAnswerOnlyForTheTwelveRewards)
{
    // Earns reward 5 alone, so the neighbouring reward 4 can serve as the one not earned.
    Settings()[kRewardFlags + 5] = 0x01;
    EXPECT_EQ(Ask("stat_cheat", "4").m_state, 2) << "not earned";
    EXPECT_EQ(Ask("stat_cheat", "5").m_state, -99) << "earned: enabled";
    // The reward's number may also be joined to the event's name, with the argument left empty.
    EXPECT_EQ(Ask("stat_cheat4").m_state, 2);
    // Numbers 0 to 11 are rewards, so 12 is the first one past the end. The others are a negative
    // number, one too large for 32 bits, digits with a letter behind them, and nothing at all;
    // none may be taken for a reward.
    for (const char* outside : {"12", "-1", "99999999999", "4x", ""})
        EXPECT_EQ(Ask("stat_cheat", outside).m_state, -99) << outside;
}

TEST_F(ProfileOptionsTest, LanguagesStepThroughTheirOrderSkippingTheUnavailable)
{
    // Sets both languages to the same start and expects them to move together, which holds here
    // because the platform offers all of them for text and for audio.
    auto step = [this](int from, const char* event) {
        Settings()[kTextLanguage] = uint8_t(from);
        Settings()[kAudioLanguage] = uint8_t(from);
        (void)Ask(event);
        EXPECT_EQ(Settings()[kAudioLanguage], Settings()[kTextLanguage]);
        return int(Settings()[kTextLanguage]);
    };
    // The order is not numeric: 6 is followed by 8, then 7, then 9. Language 13 is the last and
    // wraps to 0, and stepping back from 0 returns to 13.
    EXPECT_EQ(step(6, "next_locale"), 8);
    EXPECT_EQ(step(8, "next_locale"), 7);
    EXPECT_EQ(step(7, "next_locale"), 9);
    EXPECT_EQ(step(13, "next_locale"), 0);
    EXPECT_EQ(step(1, "prev_locale"), 0);
    EXPECT_EQ(step(0, "prev_locale"), 13);
    // 200 has no place in the order, so stepping from it lands on language 0.
    EXPECT_EQ(step(200, "prev_locale"), 0);
    EXPECT_EQ(m_platformService.TextLanguage(), 0) << "set on the platform at once";

    // Offers texts only in languages 0 and 3 but audio in all of them, so the two settings have to
    // part.
    class FewLanguages final : public PlatformService
    {
    public:
        bool IsTextLanguageAvailable(int language) const override { return language == 0 || language == 3; }
        bool IsAudioLanguageAvailable(int) const override { return true; }
    } few;
    SetService<PlatformService>(EService_PlatformService, &few);
    Settings()[kTextLanguage] = Settings()[kAudioLanguage] = 0;
    (void)Ask("next_locale");
    EXPECT_EQ(Settings()[kTextLanguage], 3) << "1 and 2 are not offered";
    // The audio language takes its own step to 1; it does not follow the text language to 3.
    EXPECT_EQ(Settings()[kAudioLanguage], 1);
    // The replacement is a local of this test, so the fixture's service returns before it is
    // destroyed.
    SetService<PlatformService>(EService_PlatformService, &m_platformService);
}

TEST_F(ProfileOptionsTest, AspectSteppingKeepsTheAspectWhenNoneIsOffered)
{
    PlatformService& platform = m_platformService;
    Settings()[kAspect] = 1;
    (void)Ask("next_aspect");
    // Which aspect comes next depends on what the platform offers, so the check asks the platform
    // and does not expect a fixed number.
    const int offered = Settings()[kAspect];
    EXPECT_TRUE(platform.IsDisplayAspectAvailable(offered));
    for (int aspect = 0; aspect < 3; ++aspect)
    {
        if (!platform.IsDisplayAspectAvailable(aspect))
            continue;
        Settings()[kAspect] = uint8_t(aspect);
    }
    // A platform that offers none: the stepping ends and the aspect stays.
    class NoAspects final : public PlatformService
    {
    public:
        // With no aspect on offer, a step that searched until it found one would never end. It
        // must give up after going round and leave the value 2 alone.
        bool IsDisplayAspectAvailable(int) const override { return false; }
    } none;
    SetService<PlatformService>(EService_PlatformService, &none);
    Settings()[kAspect] = 2;
    (void)Ask("prev_aspect");
    EXPECT_EQ(Settings()[kAspect], 2);
    SetService<PlatformService>(EService_PlatformService, &m_platformService);
}

TEST(ProfileDisplayModeListTest, ModesAreInsertedBeforeTheFirstAtLeastAsLargeEntry)
{
    GameProfile::DisplayModeList list;
    // The outer list has one entry per adapter, and the empty first one is passed over. Each mode
    // gives width, height, refresh rate, format and its own index. The outcome fits a comparison
    // of width, height and rate together: 800x600 goes in front, while 1280x1024 at 75 Hz finds no
    // entry that matches it in all three and goes to the end, even behind 1600x1200.
    list.Build(
        {{}, {{1280, 1024, 60, 22, 0}, {1600, 1200, 60, 22, 1}, {1280, 1024, 75, 22, 2}, {800, 600, 60, 22, 3}}});
    ASSERT_EQ(list.GetCount(), 4) << "the second adapter's modes";
    // Reads the text stored in the record as 16-bit units, up to the closing zero or the field's
    // full length.
    auto text = [&list](int index) {
        std::u16string out;
        for (int unit = 0; unit < kModeTextUnits; ++unit)
        {
            const char16_t c = char16_t(LoadU16(list.GetMode(index), kModeText + 2 * size_t(unit)));
            if (c == 0)
                break;
            out += c;
        }
        return out;
    };
    EXPECT_EQ(text(0), u"800x600 60Hz 32bit");
    EXPECT_EQ(text(1), u"1280x1024 60Hz 32bit");
    EXPECT_EQ(text(2), u"1600x1200 60Hz 32bit");
    EXPECT_EQ(text(3), u"1280x1024 75Hz 32bit") << "a faster mode lands after every entry of its size";
    // The record keeps the index it was given, 2, which is not its place in the sorted list, 3.
    EXPECT_EQ(LoadU32(list.GetMode(3), kModeIndex), 2u);
    EXPECT_EQ(list.GetDefaultMode(), 0) << "no 1024 by 768: entry 0";
    // A format of 0 matches any format, so the entry at place 2 is found; asking for 23 finds
    // nothing, because that mode is listed with 22.
    EXPECT_EQ(list.FindMode(1600, 1200, 60, 0), 2);
    EXPECT_EQ(list.FindMode(1600, 1200, 60, 23), -1);

    // Stepping wraps; a mode not listed steps to the first or the last; Validate replaces it.
    GameProfile::DisplayModeList::Record unknown{};
    // No entry is 999 wide, so this record stands for a stored mode that the adapter does not
    // list.
    StoreU32(unknown.data(), kModeWidth, 999);
    StoreU32(unknown.data(), kModeFormat, 22);
    EXPECT_EQ(list.NextMode(unknown.data()), 0);
    EXPECT_EQ(list.PreviousMode(unknown.data()), 3);
    EXPECT_EQ(list.NextMode(list.GetMode(3)), 0);
    EXPECT_EQ(list.PreviousMode(list.GetMode(0)), 3);
    EXPECT_FALSE(list.Apply(unknown.data()));
    // Validate overwrites the unlisted record with the default mode, here entry 0, hence the width
    // of 800.
    list.Validate(unknown.data());
    EXPECT_EQ(LoadU32(unknown.data(), kModeWidth), 800u);

    GameProfile::DisplayModeList empty;
    empty.Validate(unknown.data());
    EXPECT_EQ(LoadU32(unknown.data(), kModeWidth), 800u) << "nothing to copy";
    // The record now holds a mode that the first list knows, yet an empty list must still refuse
    // it.
    EXPECT_FALSE(empty.Apply(unknown.data()));
    EXPECT_EQ(empty.NextMode(unknown.data()), -1);
}

TEST(ProfileDisplayModeListTest, TheDefaultIsTheFirst1024By768At60HzPreferringFormat22)
{
    GameProfile::DisplayModeList list;
    list.Build({{{1024, 768, 60, 23, 0}, {1024, 768, 60, 22, 1}, {640, 480, 60, 22, 2}}});
    EXPECT_EQ(LoadU32(list.GetMode(list.GetDefaultMode()), kModeFormat), 22u);
    // The same size without a format 22 entry: the 1024x768 mode in format 23 is still chosen over
    // the smaller mode that does have 22.
    GameProfile::DisplayModeList sixteen;
    sixteen.Build({{{1024, 768, 60, 23, 0}, {640, 480, 60, 22, 1}}});
    EXPECT_EQ(LoadU32(sixteen.GetMode(sixteen.GetDefaultMode()), kModeWidth), 1024u);
    GameProfile::DisplayModeList::Record record{};
    StoreU32(record.data(), kModeWidth, 1024);
    StoreU32(record.data(), kModeHeight, 768);
    StoreU32(record.data(), kModeRefresh, 60);
    // The format decides the end of the text, and a format without a suffix of its own, such as
    // 21, adds nothing.
    for (const auto& [format, suffix] : std::vector<std::pair<uint32_t, std::u16string>>{
             {22, u" 32bit"}, {24, u" 16bit"}, {35, u" 32bit HD"}, {21, u""}})
    {
        StoreU32(record.data(), kModeFormat, format);
        // The same record is used for each format, so a shorter text must bring its own closing
        // zero; otherwise the tail of the longer " 32bit HD" would be read after it.
        GameProfile::DisplayModeList::FormatModeText(record.data());
        std::u16string text;
        for (int unit = 0; LoadU16(record.data(), kModeText + 2 * size_t(unit)) != 0; ++unit)
            text += char16_t(LoadU16(record.data(), kModeText + 2 * size_t(unit)));
        EXPECT_EQ(text, u"1024x768 60Hz" + suffix);
    }
}

TEST_F(ProfileOptionsTest, ANewResolutionWaitsTenSecondsForItsConfirmation)
{
    // The null adapter offers several modes; the display page starts from the one in use.
    ASSERT_GT(m_profile.GetDisplayModes().GetCount(), 1);
    (void)Ask("screenres_backup");
    (void)Ask("display_settings_accept");
    EXPECT_TRUE(m_menus.m_calls.empty()) << "no change: no confirmation screen";

    // The clock runs at 10,000 counts per millisecond, so this sets it to tick 0xFFFFF000. A
    // 32-bit tick count wraps 4096 ms later, which is inside the ten seconds of waiting.
    m_platform.Clock().SetCounter(int64_t(0xFFFFF000u) * 10'000); // just before the tick count wraps
    (void)Ask("next_res");
    ASSERT_TRUE(m_profile.HasDisplayModeChanged());
    (void)Ask("display_settings_accept");
    // A changed mode opens the confirmation screen and starts the wait; the unchanged mode above
    // opened nothing.
    ASSERT_EQ(m_menus.m_calls, std::vector<std::string>{"open ScrResW -2"});
    m_platform.Clock().AdvanceSeconds(0.5);
    // The seconds left are rounded up: 9.5 reads as 10, and later 0.5 reads as 1, so the page does
    // not show 0 while time remains.
    EXPECT_EQ(Ask("screenres_wait_count").m_int, 10) << "9.5 s left";
    m_platform.Clock().AdvanceSeconds(9.0);
    // 9.5 s have passed and the tick count has wrapped after about 4.1 s of them. The answer holds
    // only if the elapsed time is taken as an unsigned 32-bit difference.
    EXPECT_EQ(Ask("screenres_wait_count").m_int, 1) << "across the wrap";
    (void)Ask("screenres_waiting");
    // The page keeps sending this event while it waits, and before the time is up it must change
    // nothing.
    EXPECT_EQ(m_menus.m_calls.size(), 1u) << "not yet";
    m_platform.Clock().AdvanceSeconds(0.5);
    (void)Ask("screenres_waiting");
    // Exactly ten seconds have now passed, so the limit itself already counts as run out, and the
    // screen is left at once.
    EXPECT_EQ(m_menus.m_calls.back(), "back -2 now");
    EXPECT_FALSE(m_profile.HasDisplayModeChanged()) << "the previous mode is back";
}

TEST_F(ProfileOptionsTest, TheOptionsMenuComesAndGoesInPlaceOfMenuZero)
{
    (void)Ask("launchoptionsmenu");
    (void)Ask("QuitOptionsMenu");
    // The menu on show is closed before the other one opens, in both directions, so menus 0 and 3
    // are not open together.
    EXPECT_EQ(m_menus.m_calls, (std::vector<std::string>{"closemenu 0", "openmenu 3", "closemenu 3", "openmenu 0"}));
}

TEST_F(ProfileOptionsTest, AcceptingWritesTheConfigurationAndRevertingPutsTheAcceptedBack)
{
    Settings()[kEffectsVolume] = 40;
    // Counted before the event, so the check below measures this one accept and not the writes
    // made earlier.
    const int writes = m_profile.GetSettingsWriteCount();
    (void)Ask("settings_accept");
    EXPECT_EQ(m_profile.GetSettingsWriteCount(), writes + 1);
    (void)Ask("volup");
    EXPECT_EQ(Settings()[kEffectsVolume], 45);
    (void)Ask("settings_restore");
    // The value returns to the accepted 40, not to the default and not to the 45 that was stepped
    // to but never accepted.
    EXPECT_EQ(Settings()[kEffectsVolume], 40);
    // Neither accepting nor restoring moves between menus; the comparison with an empty list would
    // show any such call.
    EXPECT_EQ(m_menus.m_calls, std::vector<std::string>{});
}

namespace
{
class OptionsMusicListener final : public MusicProfileListener
{
public:
    void OnMusicProfileChanged() override
    {
        ++m_heard;
        // The volume is read inside the notice itself, so the test fails if listeners are told
        // before the new value is in place.
        m_percent = MusicProfile::Get().GetSettings().m_volumes.m_musicPercent;
    }
    int m_heard = 0;
    int m_percent = -1;
};
} // namespace

TEST_F(ProfileOptionsTest, TheMusicVolumeChangedOnTheAudioPageIsHeardAtOnce)
{
    SoundSystem sound; // device-less
    SetService<SoundSystem>(EService_SoundSystem, &sound);
    OptionsMusicListener listener;
    // Without a registered listener the counts below would say nothing, so a refusal ends the test
    // here.
    ASSERT_TRUE(MusicProfile::Get().AddListener(&listener));
    Settings()[kMusicVolume] = 60;
    (void)Ask("musicup");
    (void)Ask("musicup");
    // One notice for each step, and two steps of 5 take the volume from 60 to 70.
    EXPECT_EQ(listener.m_heard, 2);
    EXPECT_EQ(listener.m_percent, 70) << "the music plays by the new volume";
    // The sound system takes a fraction where the setting is a percentage: 70 becomes 0.7 for
    // group 2.
    EXPECT_FLOAT_EQ(sound.GetGroupVolume(2), 0.7f);
    Settings()[kEffectsVolume] = 50;
    (void)Ask("voldown");
    // The effects volume drives groups 0 and 1 together: 50 less one step of 5 is 45, or 0.45 in
    // each.
    EXPECT_FLOAT_EQ(sound.GetGroupVolume(0), 0.45f);
    EXPECT_FLOAT_EQ(sound.GetGroupVolume(1), 0.45f);
    // The listener and the sound system are locals, so both are withdrawn before they are
    // destroyed.
    MusicProfile::Get().RemoveListener(&listener);
    SetService<SoundSystem>(EService_SoundSystem, nullptr);
}

TEST_F(ProfileOptionsTest, AKeptResolutionStaysWhenTheConfirmationEnds)
{
    // With a single mode the step would come back to the same one, and no confirmation would
    // follow.
    ASSERT_GT(m_profile.GetDisplayModes().GetCount(), 1);
    (void)Ask("screenres_backup");
    (void)Ask("next_res");
    const uint32_t width = LoadU32(Settings(), kDisplayMode + kModeWidth);
    // The refresh rate is kept beside the width, because neighbouring modes may share a size and
    // differ only in rate.
    const uint32_t refresh = LoadU32(Settings(), kDisplayMode + kModeRefresh);
    (void)Ask("display_settings_accept");
    // Taken after the display page's own accept, so the one further write belongs to keeping the
    // resolution.
    const int writes = m_profile.GetSettingsWriteCount();
    (void)Ask("screenres_accept");
    EXPECT_EQ(m_profile.GetSettingsWriteCount(), writes + 1);
    (void)Ask("screenres_waiting");
    // The clock is not moved in this test, so the page leaves because the mode was kept and not
    // because the wait ran out.
    EXPECT_EQ(m_menus.m_calls.back(), "back -2 now") << "the page leaves at once";
    EXPECT_EQ(LoadU32(Settings(), kDisplayMode + kModeWidth), width);
    EXPECT_EQ(LoadU32(Settings(), kDisplayMode + kModeRefresh), refresh);
}

TEST_F(ProfileOptionsTest, TheShortestDaySwitchChangesTheClocksStepAtOnce)
{
    // The running game's clock over the profile's rewards, as the game root installs them.
    MoodTimeOfDay clock;
    // Works out the step before any rewards are installed, which gives the usual rate to compare
    // with.
    clock.UpdateRate();
    const float usual = clock.GetStep();
    // Registers the clock so that the profile's toggle can reach it, and the next line gives the
    // clock the profile as its source of rewards. Both links are needed for the change to arrive.
    SetService<TimeOfDay>(EWorldService_TimeOfDay, &clock);
    VehicleDamageServices::SetRewards(&m_profile);
    // The reward is earned first, so that the toggles below act on a reward the player really has.
    m_profile.EarnReward(MoodTimeOfDay::kRewardShortestDay);

    Ask("shortestday_toggle");
    // The test does not call UpdateRate again, so a changed step shows that the toggle itself made
    // the clock work out its rate anew.
    const float shortest = clock.GetStep();
    Ask("shortestday_toggle");
    const float again = clock.GetStep();
    // The links to the local clock and the profile are cut before the checks, and the steps were
    // copied beforehand for that reason.
    VehicleDamageServices::SetRewards(nullptr);
    SetService<TimeOfDay>(EWorldService_TimeOfDay, nullptr);

    // The shortest day runs the clock at twenty times its usual step, and the second toggle brings
    // exactly the usual step back.
    EXPECT_FLOAT_EQ(shortest, usual * 20.0f);
    EXPECT_FLOAT_EQ(again, usual);
}

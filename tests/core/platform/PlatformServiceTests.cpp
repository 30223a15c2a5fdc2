/*
 * Exercises the platform service against headless backends: an in-memory file system, a manual
 * clock and a process that records what is asked of it. A fixture installs these globally and puts
 * the previous ones back afterwards, so a test sets up files, arguments or controllers first, then
 * starts a service and queries it. Init supplies the territory, the command line options and the
 * pad library, and a scanned configuration then sets languages, aspects and font scale. Most tests
 * hand over the scan directly, while the last two load it through the real file system path.
 * Destroying the service is part of the behaviour under test, since it withdraws the locale and
 * may start the media-centre shell.
 */
#include "core/files/FileSystemLocale.h"
#include "core/platform/GameConfigScan.h"
#include "core/platform/PlatformService.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "platform/input/ControllerSystem.h"
#include "platform/PlatformBackends.h"
#include "platform/null/NullParts.h"
#include "platform/null/ManualHostClock.h"
#include "platform/null/MemoryHostFileSystem.h"
#include "platform/null/NullControllerSystem.h"
#include "platform/null/NullHostProcess.h"
#include "tests/support/FileSystemTestScope.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
constexpr const char* kExecutablePath = "/opt/Tamsol/bin/tamsol";
// Keeps its trailing slash, both because RootFolder is expected to return it so and because
// PutGameIni appends the file name directly.
constexpr const char* kRootFolder = "/opt/Tamsol/bin/";

/// Headless backends with the program at kExecutablePath and no controllers installed.
class PlatformServiceTest : public testing::Test
{
protected:
    // The members are initialised in the order of their declaration, so m_backends is complete
    // before its address is installed. Each install call returns what was there before, which the
    // destructor needs.
    PlatformServiceTest()
        : m_backends(MakeNullParts()), m_previousPlatform(InstallPlatform(&m_backends)),
          m_previousControllers(InstallControllerSystem(nullptr)),
          m_previousLocale(InstallFileSystemLocale(nullptr))
    {
        Files().SetExecutablePath(kExecutablePath);
    }

    ~PlatformServiceTest() override
    {
        // The previous platform goes back while m_backends is still alive, as members are
        // destroyed only after this body. Services held in a test body are already gone by then,
        // so they still had the test's backends when they shut down.
        InstallFileSystemLocale(m_previousLocale);
        InstallControllerSystem(m_previousControllers);
        InstallPlatform(m_previousPlatform);
    }

    // These three casts are unchecked and hold only while m_backends comes from MakeNullParts.
    // Other backends here would make them undefined behaviour.
    NullHostProcess& Process() { return static_cast<NullHostProcess&>(m_backends.GetProcess()); }
    MemoryHostFileSystem& Files() { return static_cast<MemoryHostFileSystem&>(m_backends.GetFileSystem()); }
    ManualHostClock& Clock() { return static_cast<ManualHostClock&>(m_backends.GetClock()); }

    // Call this before starting a service, because the tests expect the territory to be known as
    // soon as Init returns.
    void PutGameIni(const std::string& text)
    {
        Files().AddFile(std::string(kRootFolder) + "GAME.INI", std::vector<uint8_t>(text.begin(), text.end()));
    }

    /// A service initialised with the given arguments after the program path.
    std::unique_ptr<PlatformService> Start(const std::vector<std::u16string>& options = {})
    {
        // The first argument stands for the program's own path and is not read as an option, so
        // the options under test have to follow it.
        std::vector<std::u16string> arguments{u"/opt/Tamsol/bin/tamsol"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        // The arguments must be in place before Init, since no later call hands them to the
        // service.
        Process().SetArguments(arguments);
        auto service = std::make_unique<PlatformService>();
        service->Init();
        return service;
    }

    /// A started service that has taken the game configuration in the text.
    std::unique_ptr<PlatformService> StartWithConfig(const std::string& text)
    {
        std::unique_ptr<PlatformService> service = Start();
        const GameConfigScan scan = ScanGameConfig(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        // The scan is a local that ends with this function while the service lives on, so
        // ApplyGameConfig must not keep the pointer.
        service->ApplyGameConfig(&scan);
        return service;
    }

    // Must stay the first member: the initialiser of m_previousPlatform takes its address and
    // installs it.
    PlatformBackends m_backends;
    PlatformBackends* m_previousPlatform;
    ControllerSystem* m_previousControllers;
    const FileSystemLocale* m_previousLocale;
};

// Covers the state after Init alone, with no GAME.INI and no configuration applied. Tests that
// apply one measure their changes against these values.
TEST_F(PlatformServiceTest, StartsWithEnglish4By3AndTheFixedSettings)
{
    const std::unique_ptr<PlatformService> service = Start();
    EXPECT_EQ(service->TerritoryId(), ETerritory_Americas);
    EXPECT_STREQ(service->TerritoryName(), "AMERICAS");
    EXPECT_EQ(service->TextLanguage(), ELanguage_English);
    EXPECT_EQ(service->AudioLanguage(), ELanguage_English);
    for (int language = 0; language < ELanguage_Count; ++language)
    {
        // Compares for every language, so one that is wrongly available fails as surely as English
        // missing. The streamed number tells which one it was.
        EXPECT_EQ(service->IsTextLanguageAvailable(language), language == ELanguage_English) << language;
        EXPECT_EQ(service->IsAudioLanguageAvailable(language), language == ELanguage_English) << language;
    }
    EXPECT_TRUE(service->IsDisplayAspectAvailable(EDisplayAspect_FourByThree));
    EXPECT_FALSE(service->IsDisplayAspectAvailable(EDisplayAspect_Letterbox));
    EXPECT_FALSE(service->IsDisplayAspectAvailable(EDisplayAspect_SixteenByNine));
    EXPECT_EQ(service->GetDisplayAspect(), EDisplayAspect_FourByThree);
    EXPECT_EQ(service->GetSoundSetting(), PlatformService::kSoundSettingInitial);
    EXPECT_FLOAT_EQ(service->FontScale(), 1.0f);
    EXPECT_EQ(service->ScreenWidth(), 640);
    EXPECT_EQ(service->ScreenHeight(), 480);
    EXPECT_STREQ(service->GetPlatformText(), "");
    EXPECT_STREQ(service->RootFolder(), kRootFolder);
    EXPECT_STREQ(service->ExecutableName(), "tamsol");
}

// The two display options take only 0 and the sound setting only 2. A refused value returns false
// and leaves the current one alone.
TEST_F(PlatformServiceTest, FixedOptionsAcceptOnlyTheirOneValue)
{
    const std::unique_ptr<PlatformService> service = Start();
    EXPECT_TRUE(service->SetDisplayOption0(0));
    EXPECT_FALSE(service->SetDisplayOption0(1));
    EXPECT_FALSE(service->CheckDisplayOption0(3));
    EXPECT_TRUE(service->CheckDisplayOption0(0));
    EXPECT_FALSE(service->SetDisplayOption1(2));
    EXPECT_EQ(service->GetDisplayOption0(), 0);
    EXPECT_EQ(service->GetDisplayOption1(), 0);
    EXPECT_FALSE(service->SetSoundSetting(1));
    EXPECT_TRUE(service->SetSoundSetting(2));
    EXPECT_EQ(service->GetSoundSetting(), PlatformService::kSoundSettingInitial);

    // Unlike the languages, the aspect can be set without being available: only 4:3 is offered
    // before a configuration is applied, yet 16:9 is accepted.
    EXPECT_TRUE(service->SetDisplayAspect(EDisplayAspect_SixteenByNine));
    EXPECT_EQ(service->GetDisplayAspect(), EDisplayAspect_SixteenByNine);
    // Numbers just outside the range on both sides must answer false rather than index the table.
    EXPECT_FALSE(service->IsDisplayAspectAvailable(-1));
    EXPECT_FALSE(service->IsDisplayAspectAvailable(EDisplayAspect_Count));

    service->SetStoredToggle(true);
    service->SetStoredValue(7);
    EXPECT_TRUE(service->GetStoredToggle());
    EXPECT_EQ(service->GetStoredValue(), 7);
    // Storing the toggle and the first value must not spill into the second one.
    EXPECT_EQ(service->GetSecondStoredValue(), 0);
}

// ---- Command line -------------------------------------------------------------------------

struct CommandLineCase
{
    const char* m_name;
    // Options only, since Start puts the program path in front of them.
    std::vector<std::u16string> m_options;
    // An empty path differs from none: "-save:" with nothing after it still counts as an override.
    std::optional<std::u16string> m_savePath;   ///< none: no "-save:" taken
    // Whether "-mce" is expected to be recognised, which shows only in the launch count after the
    // service is destroyed.
    bool m_mediaCenter;
};

// Takes the parameter through WithParamInterface because the fixture already derives from
// testing::Test. TestWithParam would bring in a second Test base.
class PlatformCommandLineTest : public PlatformServiceTest, public testing::WithParamInterface<CommandLineCase>
{
};

// "-save:" matches in any case and the last one wins, while "-mce" must match exactly. A pair of
// quotes around the path is removed, but a single one stays. Paths are cut to 259 characters,
// which leaves room for the terminator in a buffer of 260. The cut comes before the quotes are
// looked at, so a quote and 300 letters end as the quote and 258 letters.
const CommandLineCase kCommandLineCases[] = {
    {"NoOptions", {}, std::nullopt, false},
    {"CapitalSaveOptionWithQuotedPath", {u"-SAVE:\"/home/me/My Saves/Slot 1.QVRSave\""},
     u"/home/me/My Saves/Slot 1.QVRSave", false},
    {"PathWithoutQuotes", {u"-Save:slot2"}, u"slot2", false},
    {"OnlyOneQuoteIsKept", {u"-save:\"slot3"}, u"\"slot3", false},
    {"EmptyPath", {u"-save:"}, u"", false},
    {"LastSaveWins", {u"-save:first", u"-mce", u"-save:second"}, u"second", true},
    {"MediaCenterExactlyOnly", {u"-MCE"}, std::nullopt, false},
    {"MediaCenterWithMoreIsNotIt", {u"-mcex", u"mce", u"-save"}, std::nullopt, false},
    {"NonAsciiPath", {u"-save:C:\\Spiele\\Stra\u00dfe.QVRSave"}, u"C:\\Spiele\\Stra\u00dfe.QVRSave", false},
    {"LongPathIsCut", {u"-save:" + std::u16string(300, u'a')}, std::u16string(259, u'a'), false},
    // Cutting takes the closing quote away, so the opening one stays.
    {"CutBeforeUnquoting", {u"-save:\"" + std::u16string(300, u'b') + u"\""}, u"\"" + std::u16string(258, u'b'),
     false},
};

TEST_P(PlatformCommandLineTest, TakesTheSavePathAndTheMediaCentreFlag)
{
    const CommandLineCase& c = GetParam();
    // The process has to report a media centre in every case, so that the launch count depends on
    // "-mce" alone.
    Process().SetMediaCenter(true);
    std::unique_ptr<PlatformService> service = Start(c.m_options);

    // A null buffer of size zero only asks whether there is an override.
    EXPECT_EQ(service->GetSavePathOverride(nullptr, 0), c.m_savePath.has_value());
    char16_t buffer[260];
    // Filling the buffer with a marker shows that the call really writes: without an override it
    // must still leave an empty, terminated string.
    std::fill(std::begin(buffer), std::end(buffer), u'?');
    EXPECT_EQ(service->GetSavePathOverride(buffer, 260), c.m_savePath.has_value());
    EXPECT_EQ(std::u16string(buffer), c.m_savePath.value_or(u""));

    // The media-centre shell comes back when the service goes, only after "-mce".
    service.reset();
    EXPECT_EQ(Process().GetMediaCenterLaunchCount(), c.m_mediaCenter ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(CommandLines, PlatformCommandLineTest, testing::ValuesIn(kCommandLineCases),
                         [](const testing::TestParamInfo<CommandLineCase>& entry) { return entry.param.m_name; });

// The first argument is skipped even when it looks like an option. "-save:notme" in that place has
// no effect, while "-mce" after it is taken, which proves that only one argument was passed over.
TEST_F(PlatformServiceTest, TheProgramPathIsNotAnOption)
{
    Process().SetArguments({u"-save:notme", u"-mce"});
    Process().SetMediaCenter(true);
    auto service = std::make_unique<PlatformService>();
    service->Init();
    EXPECT_FALSE(service->GetSavePathOverride(nullptr, 0));
    service.reset();
    EXPECT_EQ(Process().GetMediaCenterLaunchCount(), 1);
}

TEST_F(PlatformServiceTest, MediaCentreShellIsNotStartedOutsideAMediaCentre)
{
    Process().SetMediaCenter(false);
    // The service is destroyed at once, because the shell would be started by its end and not by
    // Init. The option alone is not enough: the process must also report a media centre.
    Start({u"-mce"}).reset();
    EXPECT_EQ(Process().GetMediaCenterLaunchCount(), 0);
}

TEST_F(PlatformServiceTest, SavePathIsCutToTheCallersBuffer)
{
    const std::unique_ptr<PlatformService> service = Start({u"-save:ABCDEFGH"});
    char16_t buffer[8] = {u'?', u'?', u'?', u'?', u'?', u'?', u'?', u'?'};
    // Room for five means four characters and the terminator, so "ABCDEFGH" becomes "ABCD". The
    // element after those five must keep its marker.
    EXPECT_TRUE(service->GetSavePathOverride(buffer, 5));
    EXPECT_EQ(std::u16string(buffer), u"ABCD");
    EXPECT_EQ(buffer[5], u'?');
    // No room at all: nothing is written.
    EXPECT_TRUE(service->GetSavePathOverride(buffer, 0));
    EXPECT_EQ(buffer[0], u'A');

    const std::unique_ptr<PlatformService> none = Start();
    EXPECT_FALSE(none->GetSavePathOverride(buffer, 8));
    // With no override, a buffer that has room is cleared, so the "ABCD" from the earlier call
    // does not linger.
    EXPECT_EQ(buffer[0], u'\0');
}

// ---- GAME.INI -----------------------------------------------------------------------------

struct GameIniCase
{
    const char* m_name;
    // A missing file and an empty one are separate cases, though both end in the Americas.
    std::optional<std::string> m_text;   ///< none: no file
    int m_territory;
};

class GameIniTest : public PlatformServiceTest, public testing::WithParamInterface<GameIniCase>
{
};

// The tag must stand complete at the very start of the file, in either case, and whatever follows
// it is ignored. Anything else falls back to the Americas. The last text is 8 + 8 = 16 characters,
// one more than the 15 its name mentions, and the tag still lies within them.
const GameIniCase kGameIniCases[] = {
    {"Missing", std::nullopt, ETerritory_Americas},
    {"Empty", "", ETerritory_Americas},
    {"Americas", "[AMERICAS]\r\n", ETerritory_Americas},
    {"EuropeInSmallLetters", "[europe]\r\n", ETerritory_Europe},
    {"Europa", "[EUROPA]\r\n", ETerritory_Americas},
    {"Asia", "[Asia]", ETerritory_Asia},
    {"JapanWithMoreOnTheLine", "[JAPAN] version 2\r\n", ETerritory_Japan},
    {"OnlyTheStartCounts", " [EUROPE]\r\n", ETerritory_Americas},
    {"LaterLinesAreNotRead", "; territory\r\n[ASIA]\r\n", ETerritory_Americas},
    {"CutTag", "[JAPA", ETerritory_Americas},
    {"TagPastTheFirst15Characters", "[EUROPE]" + std::string(8, ' '), ETerritory_Europe},
};

TEST_P(GameIniTest, NamesTheTerritory)
{
    const GameIniCase& c = GetParam();
    // The file is written before Start, and only when the case has one, so that "Missing" really
    // runs without it.
    if (c.m_text)
        PutGameIni(*c.m_text);
    const std::unique_ptr<PlatformService> service = Start();
    EXPECT_EQ(service->TerritoryId(), c.m_territory);
    EXPECT_STREQ(service->TerritoryName(), GetTerritoryName(c.m_territory));
}

INSTANTIATE_TEST_SUITE_P(GameIniFiles, GameIniTest, testing::ValuesIn(kGameIniCases),
                         [](const testing::TestParamInfo<GameIniCase>& entry) { return entry.param.m_name; });

// ---- Game configuration ---------------------------------------------------------------------

TEST_F(PlatformServiceTest, FirstConfiguredLanguageLeadsAndUnavailableAudioFallsBack)
{
    // French leads because its entry comes first, though English is listed too. The first language
    // is also tried for audio, but only German audio is marked, so the audio falls back to English
    // and not to the one language that was configured.
    const std::unique_ptr<PlatformService> service = StartWithConfig("LANGUAGE=FRE\nLANGUAGE=ENG\nAUDIO=GER\n");

    EXPECT_EQ(service->TextLanguage(), ELanguage_French);
    EXPECT_STREQ(service->TextLanguageName(), "FRENCH");
    EXPECT_TRUE(service->IsTextLanguageAvailable(ELanguage_English));
    EXPECT_TRUE(service->IsTextLanguageAvailable(ELanguage_French));
    EXPECT_FALSE(service->IsTextLanguageAvailable(ELanguage_German));
    EXPECT_TRUE(service->IsAudioLanguageAvailable(ELanguage_German));
    EXPECT_FALSE(service->IsAudioLanguageAvailable(ELanguage_French));
    EXPECT_EQ(service->AudioLanguage(), ELanguage_English);
    EXPECT_STREQ(service->AudioLanguageName(), "ENGLISH");
    // Applying a configuration changes the sound setting even though the text says nothing about
    // sound.
    EXPECT_EQ(service->GetSoundSetting(), PlatformService::kSoundSettingConfigured);
}

TEST_F(PlatformServiceTest, ExtraAudioLanguagesAllMarkTheFirstExtra)
{
    const std::unique_ptr<PlatformService> service = StartWithConfig("AUDIO=OTHER3\n");
    // The scan marks OTHER3 audio as OTHER1, so the service offers only that number. It is also
    // the first language found, and being available, it becomes the audio language.
    EXPECT_TRUE(service->IsAudioLanguageAvailable(ELanguage_Other1));
    EXPECT_FALSE(service->IsAudioLanguageAvailable(ELanguage_Other3));
    EXPECT_EQ(service->AudioLanguage(), ELanguage_Other1);
    EXPECT_STREQ(service->AudioLanguageName(), "OTHER1");
    // OTHER1 is not a text language here, so the text falls back.
    EXPECT_EQ(service->TextLanguage(), ELanguage_English);
}

TEST_F(PlatformServiceTest, LanguagesChangeOnlyToAvailableOnes)
{
    const std::unique_ptr<PlatformService> service = StartWithConfig("LANGUAGE=ENG LANGUAGE=GER AUDIO=ENG AUDIO=SPA");

    // A refused change returns false and keeps the current language. The same holds for numbers
    // outside the range, such as -1 and ELanguage_Count.
    EXPECT_FALSE(service->SetTextLanguage(ELanguage_Italian));
    EXPECT_EQ(service->TextLanguage(), ELanguage_English);
    EXPECT_TRUE(service->SetTextLanguage(ELanguage_German));
    EXPECT_EQ(service->TextLanguage(), ELanguage_German);
    EXPECT_FALSE(service->SetTextLanguage(ELanguage_Count));
    EXPECT_FALSE(service->SetTextLanguage(-1));
    EXPECT_EQ(service->TextLanguage(), ELanguage_German);

    // Text and audio have separate lists: German was just accepted for text but has no audio
    // entry.
    EXPECT_FALSE(service->SetAudioLanguage(ELanguage_German));
    EXPECT_TRUE(service->SetAudioLanguage(ELanguage_Spanish));
    EXPECT_EQ(service->AudioLanguage(), ELanguage_Spanish);
    EXPECT_FALSE(service->IsAudioLanguageAvailable(99));
}

TEST_F(PlatformServiceTest, AspectsAndFontScaleComeFromTheConfiguration)
{
    const std::unique_ptr<PlatformService> service = StartWithConfig("DISPLAYASPECT=16:9\nFONTSCALE=1.25\n");
    // 4:3 stays available although the text names only 16:9, so a configuration adds to it rather
    // than replacing it.
    EXPECT_TRUE(service->IsDisplayAspectAvailable(EDisplayAspect_FourByThree));
    EXPECT_FALSE(service->IsDisplayAspectAvailable(EDisplayAspect_Letterbox));
    EXPECT_TRUE(service->IsDisplayAspectAvailable(EDisplayAspect_SixteenByNine));
    // The aspect itself is the options' to change.
    EXPECT_EQ(service->GetDisplayAspect(), EDisplayAspect_FourByThree);
    EXPECT_FLOAT_EQ(service->FontScale(), 1.25f);
}

// ---- The file system's locale --------------------------------------------------------------

TEST_F(PlatformServiceTest, IsTheFileSystemsLocaleWhileItLives)
{
    // Written before the service starts, so that Init finds the territory which the locale must
    // report later.
    PutGameIni("[JAPAN]\r\n");
    std::unique_ptr<PlatformService> service = StartWithConfig("LANGUAGE=JAP\nAUDIO=KOR\n");

    const FileSystemLocale* locale = GetFileSystemLocale();
    // The cast compares addresses of the same base type, as the FileSystemLocale part of the
    // service need not lie at its start.
    ASSERT_EQ(locale, static_cast<const FileSystemLocale*>(service.get()));
    EXPECT_STREQ(locale->TerritoryName(), "JAPAN");
    EXPECT_STREQ(locale->TextLanguageName(), "JAPANESE");
    // The first language became the audio language too, but Japanese audio is not offered.
    EXPECT_STREQ(locale->AudioLanguageName(), "ENGLISH");
    // The fixture installed no locale, so null must be back once the service is gone. A pointer
    // left behind would refer to a destroyed object.
    service.reset();
    EXPECT_EQ(GetFileSystemLocale(), nullptr);
}

TEST_F(PlatformServiceTest, IsMadeByItsServiceNumber)
{
    // Builds the service through the registry instead of the fixture's helpers, so it checks that
    // the number leads to a usable PlatformService.
    PlatformService* service = CreateService<PlatformService>(EService_PlatformService);
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->TerritoryId(), ETerritory_Americas);
    // The raw pointer is owned by the test and has to be released here, before the fixture takes
    // the backends away.
    DeleteObject(service);
}

TEST_F(PlatformServiceTest, LocalTimeCountsMonthsFromZero)
{
    LocalTimeRecord time;
    time.m_year = 2024;
    // The clock's record counts months from one and the service's result from zero, so December
    // goes in as 12 and comes out as 11. The other fields pass through unchanged.
    time.m_month = 12;
    time.m_day = 31;
    time.m_hour = 23;
    time.m_minute = 59;
    time.m_second = 58;
    Clock().SetLocalTime(time);
    const std::unique_ptr<PlatformService> service = Start();
    PlatformLocalTime out;
    ASSERT_TRUE(service->GetLocalTime(out));
    EXPECT_EQ(out.m_year, 2024);
    EXPECT_EQ(out.m_month, 11);
    EXPECT_EQ(out.m_day, 31);
    EXPECT_EQ(out.m_hour, 23);
    EXPECT_EQ(out.m_minute, 59);
    EXPECT_EQ(out.m_second, 58);
}

// ---- Pad library ---------------------------------------------------------------------------

/// Controllers whose pad library is there, with one pad that records what it is asked.
class RecordingControllers final : public ControllerSystem
{
public:
    // Answering true lets Init take the library as loaded, so the test needs no LoadXInput call of
    // its own before using the pads.
    bool IsPadLibraryLoaded() override { return true; }
    uint32_t PadGetState(uint32_t user, PadState& out) override
    {
        m_lastUser = user;
        // An arbitrary mark that the caller can recognise, proving that the state was filled in
        // here.
        out.m_buttons = 0x1000;
        return kPadOk;
    }
    uint32_t PadSetState(uint32_t user, const PadVibration& vibration) override
    {
        m_lastUser = user;
        m_vibration = vibration;
        return kPadOk;
    }
    uint32_t PadGetCapabilities(uint32_t user, uint32_t flags, PadCapabilities& out) override
    {
        m_lastUser = user;
        m_lastFlags = flags;
        out.m_subType = 2;
        return kPadOk;
    }

    // 99 is a number no test passes as a user, so finding it later means that no pad call arrived.
    uint32_t m_lastUser = 99;
    uint32_t m_lastFlags = 0;
    PadVibration m_vibration;
};

TEST_F(PlatformServiceTest, WithoutAPadLibraryEveryPadIsDisconnected)
{
    NullControllerSystem controllers;
    // Installed before Start, because the service looks for the pad library while it initialises.
    InstallControllerSystem(&controllers);
    const std::unique_ptr<PlatformService> service = Start();
    EXPECT_FALSE(service->IsXInputLoaded());
    PadState state;
    PadCapabilities capabilities;
    EXPECT_EQ(service->XInputGetState(0, state), kPadNotConnected);
    EXPECT_EQ(service->XInputSetState(0, PadVibration{}), kPadNotConnected);
    EXPECT_EQ(service->XInputGetCapabilities(0, 1, capabilities), kPadNotConnected);

    // Without any controllers at all, likewise.
    InstallControllerSystem(nullptr);
    // An explicit attempt to load must fail quietly when there is no controller system to ask, and
    // the pads stay disconnected.
    EXPECT_FALSE(service->LoadXInput());
    EXPECT_EQ(service->XInputGetState(0, state), kPadNotConnected);
}

TEST_F(PlatformServiceTest, ALoadedPadLibraryServesThePadsUntilFreed)
{
    // Declared before the service so that it outlives it: the service is destroyed first and may
    // still reach the controllers while shutting down.
    RecordingControllers controllers;
    InstallControllerSystem(&controllers);
    const std::unique_ptr<PlatformService> service = Start();
    ASSERT_TRUE(service->IsXInputLoaded());

    PadState state;
    EXPECT_EQ(service->XInputGetState(1, state), kPadOk);
    EXPECT_EQ(state.m_buttons, 0x1000);
    // Each call uses a different user number, so a fixed or stale index in the forwarding would
    // show.
    EXPECT_EQ(controllers.m_lastUser, 1u);
    EXPECT_EQ(service->XInputSetState(2, PadVibration{100, 65535}), kPadOk);
    // The second value of the pair must arrive whole. 65535 is the largest a 16-bit motor speed
    // can hold.
    EXPECT_EQ(controllers.m_vibration.m_rightMotor, 65535);
    PadCapabilities capabilities;
    EXPECT_EQ(service->XInputGetCapabilities(3, 1, capabilities), kPadOk);
    EXPECT_EQ(controllers.m_lastFlags, 1u);
    EXPECT_EQ(capabilities.m_subType, 2);

    service->Shutdown();
    EXPECT_FALSE(service->IsXInputLoaded());
    // Puts the mark back so that the next call can be shown to stop inside the service: it answers
    // disconnected and the recorder still holds 99.
    controllers.m_lastUser = 99;
    EXPECT_EQ(service->XInputGetState(0, state), kPadNotConnected);
    EXPECT_EQ(controllers.m_lastUser, 99u);
    // Shutdown is not final for the pad library: loading it again brings the pads back on the same
    // service.
    EXPECT_TRUE(service->LoadXInput());
    EXPECT_EQ(service->XInputGetState(0, state), kPadOk);
}

// ---- Reading the configuration through the file slots -------------------------------------

/// The territory's configuration read the way the game reads it: through the file system.
class PlatformGameConfigFileTest : public testing::Test
{
protected:
    PlatformGameConfigFileTest() : m_previousControllers(InstallControllerSystem(nullptr)) {}
    // Only the controllers are put back here. The file system belongs to m_scope, which is
    // destroyed after this body.
    ~PlatformGameConfigFileTest() override { InstallControllerSystem(m_previousControllers); }

    FileSystemTestScope m_scope{EPlatformBackend_Null};
    ControllerSystem* m_previousControllers;
};

TEST_F(PlatformGameConfigFileTest, ReadsTheTerritorysFile)
{
    ASSERT_TRUE(m_scope.IsReady());
    // Places the program inside the scope's folder, so that the root folder the service derives
    // from it is the one holding GAME.INI. This must come before Init.
    m_scope.Memory()->SetExecutablePath(m_scope.HostPath("tamsol"));
    m_scope.Put("GAME.INI", "[EUROPE]\r\n");
    // Ends exactly at a key and value, so nothing follows the last number in the file.
    m_scope.Put("TERRITORY/EUROPE/GAMECONFIG.TXT", "LANGUAGE=GER\r\nLANGUAGE=ENG\r\nAUDIO=GER\r\n"
                                                   "DISPLAYASPECT=Letterbox\r\nFONTSCALE=0.75");
    PlatformService service;
    service.Init();
    // Stops the test here if the territory is wrong, since it selects the folder that
    // LoadGameConfig reads from and the later checks would fail for that reason alone.
    ASSERT_EQ(service.TerritoryId(), ETerritory_Europe);
    service.LoadGameConfig();

    EXPECT_EQ(service.TextLanguage(), ELanguage_German);
    // German comes first and has an audio entry as well, so it serves for both, without the
    // fallback to English.
    EXPECT_EQ(service.AudioLanguage(), ELanguage_German);
    EXPECT_TRUE(service.IsTextLanguageAvailable(ELanguage_English));
    EXPECT_TRUE(service.IsDisplayAspectAvailable(EDisplayAspect_Letterbox));
    EXPECT_FLOAT_EQ(service.FontScale(), 0.75f);
    EXPECT_EQ(service.GetSoundSetting(), PlatformService::kSoundSettingConfigured);
    // Loading has to close its file again, or a slot would stay taken.
    EXPECT_EQ(FileSlotTable::Instance().OpenCount(), 0);
}

TEST_F(PlatformGameConfigFileTest, AMissingFileLeavesEnglishAnd4By3)
{
    ASSERT_TRUE(m_scope.IsReady());
    m_scope.Memory()->SetExecutablePath(m_scope.HostPath("tamsol"));
    m_scope.Put("GAME.INI", "[ASIA]\r\n");
    m_scope.Put("TERRITORY/EUROPE/GAMECONFIG.TXT", "LANGUAGE=GER\r\n");   // another territory's
    PlatformService service;
    service.Init();
    // The territory is Asia, which has no configuration file. Loading must not fall back to
    // Europe's file, whose German would show in the checks below.
    service.LoadGameConfig();

    EXPECT_EQ(service.TextLanguage(), ELanguage_English);
    EXPECT_FALSE(service.IsTextLanguageAvailable(ELanguage_German));
    EXPECT_FALSE(service.IsDisplayAspectAvailable(EDisplayAspect_Letterbox));
    EXPECT_FLOAT_EQ(service.FontScale(), 1.0f);
    // The setting moves on even when no file was found, so it tells that loading was attempted,
    // not that it succeeded.
    EXPECT_EQ(service.GetSoundSetting(), PlatformService::kSoundSettingConfigured);
}
}  // namespace

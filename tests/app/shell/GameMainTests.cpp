/*
 * Runs the game's entry point from start to return on scripted backends and checks what it did
 * with its windows, message boxes, process lock and global state. A test first sets what the
 * backends will answer, then calls GameMain, which returns only once the run is over, and
 * afterwards reads what the backends recorded. Runs meant to reach the frame loop queue their
 * messages through QueueRun beforehand, since the quit message at its end is what stops them.
 * Starts that are refused or fail early queue nothing, and also check that no service, lock or
 * window handle stays behind.
 */
#include "app/GameMain.h"
#include "app/ParentalControl.h"
#include "core/app/application/ApplicationGlobals.h"
#include "core/maths/QuickRandom.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "effects/particles/ParticleEmitter.h"
#include "tests/support/app/GameMainFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
/// Services that exist only while the game runs.
constexpr int kRunServices[] = {
    EService_GameRoot,         EService_FileSystem,       EService_RenderManager,  EService_RendererService,
    EService_PlatformService,  EService_JobQueue,         EService_Application,    EService_Ticker,
    EService_AssetKindService, EService_EventDispatcher,  EService_EventNameTable, EService_UiPointerRouter,
    EService_ForwardingSlot,   EService_PointerState,     EService_WindowService,
};

// The helpers are protected rather than private so that the parameterised refusal tests, which
// derive from this fixture, can use them too.
class GameMainTest : public GameMainFixture
{
protected:
    /// Lets the device wait find nothing waiting, then ends the run after the given frames.
    void QueueRun(int frames)
    {
        Windows().QueueBreak();
        // The count starts at 1 because the frame that meets the quit message runs as well:
        // QueueRun(3) queues the device wait's break, two more breaks and the quit, which gives
        // three frames. QueueRun(1) adds nothing here.
        for (int i = 1; i < frames; ++i)
        {
            Windows().QueueBreak();
        }
        Windows().QueueMessage(EScriptedMessage_Quit);
    }

    void ExpectNothingLeft()
    {
        // EXPECT rather than ASSERT lets the loop go on after a failure, so one run names every
        // slot still filled, by its number.
        for (int service : kRunServices)
        {
            EXPECT_EQ(ServiceTable[service], nullptr) << service;
        }
        EXPECT_FALSE(Process().IsHoldingInstance());
        EXPECT_FALSE(MainLoopRunning);
        EXPECT_EQ(MainWindowHandle, nullptr);
    }
};
} // namespace

TEST_F(GameMainTest, RunsTheGameWindowAndTearsEverythingDown)
{
    Process().SetArguments({u"/games/tamsol", u"-save:\u00e9t\u00e9"});
    QueueRun(3);

    EXPECT_EQ(GameMain(), 0);

    // ASSERT stops the test here if no window was made, since front() on an empty list is
    // undefined.
    ASSERT_EQ(Windows().GetWindows().size(), 1u);
    const NullWindowRecord& window = Windows().GetWindows().front();
    EXPECT_EQ(window.m_className, "GorbinMainWnd");
    EXPECT_EQ(window.m_title, "Tamsol: Pelorand");
    EXPECT_EQ(window.m_width, 640);
    EXPECT_EQ(window.m_height, 480);
    EXPECT_TRUE(window.m_destroyed);
    EXPECT_EQ(Windows().GetRegisteredClasses(), (std::vector<std::string>{"GorbinMainWnd"}));
    EXPECT_EQ(Windows().GetUnregisterCount(), 1);
    EXPECT_EQ(Windows().GetForegroundQueryCount(), 3) << "three frames ran";
    EXPECT_TRUE(Windows().GetMessageBoxes().empty());
    EXPECT_FALSE(WindowedMode);
    EXPECT_EQ(Process().GetLockName(), "Global\\Tamsol");
    // The arguments go in as UTF-16 and are kept as UTF-8, so the single unit 00E9 comes out as
    // the two bytes C3 A9.
    EXPECT_EQ(ProgramArguments, (std::vector<std::string>{"/games/tamsol", "-save:\xC3\xA9t\xC3\xA9"}));
    ExpectNothingLeft();
}

TEST_F(GameMainTest, ASecondRunInTheProgramDrawsTheNumbersTheFirstDrew)
{
    // The first run from a fresh program's generators; the second after draws that moved them on
    // (another run's smoke and tyres): both leave the generators where they stood.
    SetQuickRandomSeed(0);
    ParticleEmitterRandom::SetSeed(0);
    QueueRun(3);
    EXPECT_EQ(GameMain(), 0);
    const uint32_t firstQuick = GetQuickRandomSeed();
    const uint32_t firstEmitter = ParticleEmitterRandom::GetSeed();

    // Seeds other than 0 make the comparison mean something: if a run simply carried on from the
    // generators as it found them, the second would start elsewhere than the first and its end
    // values would differ.
    SetQuickRandomSeed(0x5eed1234u);
    ParticleEmitterRandom::SetSeed(0x0ddba11u);
    QueueRun(3);
    EXPECT_EQ(GameMain(), 0);
    EXPECT_EQ(GetQuickRandomSeed(), firstQuick);
    EXPECT_EQ(ParticleEmitterRandom::GetSeed(), firstEmitter);
    // The generators are global to the test program, so they are put back for the tests that
    // follow. The checks above don't abort on failure, so this is reached even then.
    SetQuickRandomSeed(0);
    ParticleEmitterRandom::SetSeed(0);
}

TEST_F(GameMainTest, ASecondCopyEndsWithoutWindowSayingInOneLineThatAnotherRuns)
{
    Process().SetSingleInstanceResult(ESingleInstanceResult_AlreadyRunning);

    testing::internal::CaptureStderr();
    EXPECT_EQ(GameMain(), 0);
    // The whole captured text is compared, so a second line on stderr would fail the test as well.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "tamsol: another copy of the game is running; this one ends\n");

    EXPECT_TRUE(Windows().GetWindows().empty());
    EXPECT_TRUE(Windows().GetRegisteredClasses().empty());
    EXPECT_TRUE(Windows().GetMessageBoxes().empty());
    EXPECT_EQ(Process().GetParentalCheckCount(), 1) << "the parental check still comes first";
    ExpectNothingLeft();
}

TEST_F(GameMainTest, AFailedLockStillRunsTheGame)
{
    Process().SetSingleInstanceResult(ESingleInstanceResult_Failed);
    QueueRun(1);

    // The result is left unchecked here; the window made is the proof that the start went on past
    // the lock.
    GameMain();

    EXPECT_EQ(Windows().GetWindows().size(), 1u);
}

TEST_F(GameMainTest, UnavailableParentalControlsDoNotStopTheGame)
{
    // Unavailable differs from Refused: a refusal shows a message box and ends before any window,
    // while this answer lets the start go on without a word.
    Process().SetParentalAccess(EParentalAccess_Unavailable);
    QueueRun(1);

    GameMain();

    EXPECT_EQ(Windows().GetWindows().size(), 1u);
    EXPECT_TRUE(Windows().GetMessageBoxes().empty());
}

/// The user's language byte and the refusal it must show.
struct RefusalCase
{
    // Becomes the suffix of the test's name, so it must be unique and hold only characters that
    // GoogleTest allows there.
    const char* m_name;
    uint8_t m_language;
    const char* m_text;
    const char* m_caption;
};

// Takes WithParamInterface instead of TestWithParam because GameMainTest already brings in
// testing::Test, and a second copy of that base would be ambiguous.
class ParentalRefusalTest : public GameMainTest, public ::testing::WithParamInterface<RefusalCase>
{
};

TEST_P(ParentalRefusalTest, ShowsTheRefusalInTheUsersLanguageAndEnds)
{
    Process().SetArguments({u"/games/tamsol", u"-mce"});
    Process().SetParentalAccess(EParentalAccess_Refused);
    Process().SetUserInterfaceLanguage(GetParam().m_language);

    EXPECT_EQ(GameMain(), 0);

    // The path checked is the first program argument alone, without the switch after it.
    EXPECT_EQ(Process().GetCheckedGamePath(), u"/games/tamsol");
    ASSERT_EQ(Windows().GetMessageBoxes().size(), 1u);
    const RecordedMessageBox& box = Windows().GetMessageBoxes().front();
    EXPECT_EQ(box.m_text, GetParam().m_text);
    EXPECT_EQ(box.m_caption, GetParam().m_caption);
    EXPECT_EQ(box.m_owner, nullptr);
    EXPECT_EQ(box.m_icon, EMessageBoxIcon_Error);
    EXPECT_TRUE(Windows().GetWindows().empty());
    ExpectNothingLeft();
}

// Four languages have a text of their own; 9 and 0x19 both expect the English one, the second
// standing for a language without a row. Accented letters are spelt as UTF-8 bytes, and a hex
// escape runs on through following hex digits, so a letter from a to f straight after one would
// need a split literal.
INSTANTIATE_TEST_SUITE_P(
    Languages, ParentalRefusalTest,
    ::testing::Values(
        RefusalCase{"German", 7, "Sie haben nicht die Erlaubnis, dieses Spiel zu spielen.", "KINDERSICHERUNG"},
        RefusalCase{"Spanish", 10, "No tienes permiso para jugar a este juego.", "CONTROL PARENTAL"},
        RefusalCase{"French", 12, "Vous n\xE2\x80\x99\xC3\xAAtes pas autoris\xC3\xA9 \xC3\xA0 jouer \xC3\xA0 ce jeu.",
                    "CONTR\xC3\x94LE PARENTAL"},
        RefusalCase{"Italian", 16, "Non hai il permesso di utilizzare a questo gioco.", "CONTROLLO GENITORI"},
        RefusalCase{"English", 9, "You do not have the required permissions to play this game.", "PARENTAL CONTROL"},
        RefusalCase{"Unlisted", 0x19, "You do not have the required permissions to play this game.",
                    "PARENTAL CONTROL"}),
    [](const ::testing::TestParamInfo<RefusalCase>& entry) { return std::string(entry.param.m_name); });

TEST_F(GameMainTest, WithoutARendererTheWindowIsNeverShownAndNoFrameRuns)
{
    // Only device creation fails, and that comes after the window is made, so the window is
    // recorded as destroyed but never shown.
    m_platform.Graphics().QueueResult(EGraphicsCall_CreateDevice, kDeviceNotAvailable);

    EXPECT_EQ(GameMain(), 0);

    ASSERT_EQ(Windows().GetMessageBoxes().size(), 1u);
    EXPECT_EQ(Windows().GetMessageBoxes().front().m_text,
              "Failed to create DirectX.\n\nNo supported display adapter present.");
    ASSERT_EQ(Windows().GetWindows().size(), 1u);
    EXPECT_FALSE(Windows().GetWindows().front().m_shown);
    EXPECT_TRUE(Windows().GetWindows().front().m_destroyed);
    EXPECT_EQ(Windows().GetForegroundQueryCount(), 0);
    ExpectNothingLeft();
}

TEST_F(GameMainTest, AFailedWindowClassEndsQuietly)
{
    Windows().SetRegisterClassFails(true);

    EXPECT_EQ(GameMain(), 0);

    EXPECT_TRUE(Windows().GetWindows().empty());
    EXPECT_TRUE(Windows().GetMessageBoxes().empty());
    ExpectNothingLeft();
}

TEST_F(GameMainTest, AFailedWindowEndsQuietlyAndGivesTheClassBack)
{
    Windows().SetCreateWindowFails(true);

    EXPECT_EQ(GameMain(), 0);

    EXPECT_TRUE(Windows().GetWindows().empty());
    // The class is registered before the window is created, so a failed window still has it to
    // unregister.
    EXPECT_EQ(Windows().GetUnregisterCount(), 1);
    EXPECT_TRUE(Windows().GetMessageBoxes().empty());
    ExpectNothingLeft();
}

TEST(ParentalRefusalTable, EveryLanguageOutsideTheTableGetsTheEnglishRow)
{
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never
    // end.
    for (int language = 0; language < 256; ++language)
    {
        const ParentalRefusalMessage& message = ParentalRefusalFor(uint8_t(language));
        const bool ownRow = language == 7 || language == 10 || language == 12 || language == 16;
        // Checks both directions: the four languages with their own row must not get the English
        // caption, and the other 252 values must.
        EXPECT_EQ(message.m_caption == "PARENTAL CONTROL", !ownRow) << language;
    }
}

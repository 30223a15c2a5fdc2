/*
 * Covers the process services of the POSIX host: the single-instance lock, the user's language,
 * the decoding of UTF-8 and the program's arguments. The lock tests put several process objects on
 * one temporary folder, so that they compete for the same lock file inside a single test program.
 * Language and decoding are tested with tables of values through static functions, and the order
 * of the locale variables with the real environment, which is put back afterwards.
 */
#include "platform/posix/PosixHostProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
class PosixHostProcessLockTest : public ::testing::Test
{
protected:
    // A failed assert in SetUp keeps the test body from running, so no test works with a folder
    // that was not made.
    void SetUp() override { ASSERT_TRUE(m_folder.IsMade()); }

    TempFolder m_folder;
};
} // namespace

TEST_F(PosixHostProcessLockTest, ASecondHolderOfTheSameNameFindsItRunning)
{
    // Both objects live in one process, so the lock has to belong to its holder: a lock owned by
    // the process as a whole would let the second one in.
    PosixHostProcess first(m_folder.Path());
    PosixHostProcess second(m_folder.Path());

    EXPECT_EQ(first.AcquireSingleInstance("Global\\Tamsol"), ESingleInstanceResult_First);
    EXPECT_EQ(second.AcquireSingleInstance("Global\\Tamsol"), ESingleInstanceResult_AlreadyRunning);
    // Being refused one name does not spoil the object for another.
    EXPECT_EQ(second.AcquireSingleInstance("Global\\Other"), ESingleInstanceResult_First)
        << "another name is another lock";
}

TEST_F(PosixHostProcessLockTest, TheLockIsFreeAgainAfterReleaseOrDestruction)
{
    // Declared outside the inner scope so that it outlives the first holder and can try again
    // after its destruction.
    PosixHostProcess second(m_folder.Path());
    {
        PosixHostProcess first(m_folder.Path());
        ASSERT_EQ(first.AcquireSingleInstance("Global\\Tamsol"), ESingleInstanceResult_First);
        first.ReleaseSingleInstance();
        EXPECT_EQ(second.AcquireSingleInstance("Global\\Tamsol"), ESingleInstanceResult_First);
        // Needed for the next step: without it the first object would find the name taken.
        second.ReleaseSingleInstance();
        // Taken again and not released by hand, so only the destructor at the end of the scope can
        // free it.
        ASSERT_EQ(first.AcquireSingleInstance("Global\\Tamsol"), ESingleInstanceResult_First);
    }
    EXPECT_EQ(second.AcquireSingleInstance("Global\\Tamsol"), ESingleInstanceResult_First);
}

TEST_F(PosixHostProcessLockTest, AnUnusableLockFolderFailsWithoutHoldingAnything)
{
    // The folder does not exist, and the result must be a failure of its own kind, not a claim
    // that another instance is running.
    PosixHostProcess process(m_folder.Path() + "/missing");

    EXPECT_EQ(process.AcquireSingleInstance("Global\\Tamsol"), ESingleInstanceResult_Failed);
}

TEST_F(PosixHostProcessLockTest, ALinkPlantedAtTheLockPathIsNotFollowed)
{
    const std::string target = m_folder.WriteFile("target", "keep");
    PosixHostProcess process(m_folder.Path());
    // The link sits exactly where the lock file would be created. Following it would open the
    // target, whose text is checked below to be unchanged.
    ASSERT_EQ(symlink(target.c_str(), process.LockPathFor("Global\\Tamsol").c_str()), 0);

    EXPECT_EQ(process.AcquireSingleInstance("Global\\Tamsol"), ESingleInstanceResult_Failed);
    EXPECT_EQ(m_folder.ReadFile("target"), "keep");
}

TEST(PosixHostProcessTest, LockPathsStayInTheirFolderAndCarryTheUserInTheSharedOne)
{
    const PosixHostProcess own("/run/user/1000");
    // The part up to the backslash is dropped and does not appear in the file name.
    EXPECT_EQ(own.LockPathFor("Global\\Tamsol"), "/run/user/1000/Tamsol.lock");
    // Dots and slashes each become an underscore. The six characters of "../../" give six
    // underscores and the slash after "etc" one more, so the name cannot leave the folder.
    EXPECT_EQ(own.LockPathFor("../../etc/x"), "/run/user/1000/______etc_x.lock");

    // An empty folder selects /tmp, which all users share, so the user id in the name keeps their
    // locks apart.
    const PosixHostProcess shared{std::string()};
    EXPECT_EQ(shared.LockPathFor("Global\\Tamsol"), "/tmp/tamsol-" + std::to_string(getuid()) + ".lock");
}

/// A locale value and the language byte it names.
struct LocaleCase
{
    const char* m_locale;
    uint8_t m_language;
};

class LocaleLanguageTest : public ::testing::TestWithParam<LocaleCase>
{
};

TEST_P(LocaleLanguageTest, TheLanguagePartOfTheLocaleChoosesTheByte)
{
    EXPECT_EQ(PosixHostProcess::LanguageFromLocale(GetParam().m_locale), GetParam().m_language);
}

// Region, encoding and modifier are ignored, so "it_IT@euro" is Italian. English is also the
// answer for anything unknown or empty. The last case shows that the language part must match as a
// whole: "fra" does not pass for "fr".
INSTANTIATE_TEST_SUITE_P(
    Locales, LocaleLanguageTest,
    ::testing::Values(LocaleCase{"fr_FR.UTF-8", EUserLanguage_French}, LocaleCase{"de_DE", EUserLanguage_German},
                      LocaleCase{"es", EUserLanguage_Spanish}, LocaleCase{"it_IT@euro", EUserLanguage_Italian},
                      LocaleCase{"EN_gb", EUserLanguage_English}, LocaleCase{"ja_JP.eucJP", EUserLanguage_Japanese},
                      LocaleCase{"C", EUserLanguage_English}, LocaleCase{"POSIX", EUserLanguage_English},
                      LocaleCase{"", EUserLanguage_English}, LocaleCase{"ru_RU.UTF-8", EUserLanguage_English},
                      LocaleCase{"fra_FR", EUserLanguage_English}),
    [](const testing::TestParamInfo<LocaleCase>& entry) {
        // Locale values contain dots and at signs, or nothing at all, which gtest does not accept
        // in a test name, so the name is built by a helper.
        return TestNames::Join("Locale", entry.param.m_locale, "Language", entry.param.m_language);
    });

namespace
{
/// Keeps the locale variables as they were and puts them back at the end of the scope.
class LocaleVariables
{
public:
    LocaleVariables()
    {
        for (int i = 0; i < kCount; ++i)
        {
            // The value is copied, because the pointer from getenv may no longer be valid once the
            // variable is set again.
            const char* value = std::getenv(kNames[i]);
            // Remembers whether the variable existed, since the saved text alone cannot tell an
            // unset variable from an empty one.
            m_had[i] = value != nullptr;
            m_saved[i] = value != nullptr ? value : "";
        }
    }
    ~LocaleVariables()
    {
        for (int i = 0; i < kCount; ++i)
        {
            // A variable that was unset is removed again and not set to an empty text.
            if (m_had[i])
                setenv(kNames[i], m_saved[i].c_str(), 1);
            else
                unsetenv(kNames[i]);
        }
    }

private:
    // Has to match the number of names below: with a larger count the rest would be null pointers
    // passed to getenv.
    static constexpr int kCount = 3;
    static constexpr const char* kNames[kCount] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    bool m_had[kCount] = {};
    std::string m_saved[kCount];
};
} // namespace

TEST(PosixHostProcessTest, TheStrongestLocaleVariableWins)
{
    // Declared before the first change, so the old values come back even if the test ends early.
    LocaleVariables variables;
    PosixHostProcess process;

    // The variables are ranked LC_ALL, LC_MESSAGES, LANG. Each step changes which one is the
    // strongest with a value, and the three languages differ, so the answer shows which was read.
    setenv("LANG", "de_DE.UTF-8", 1);
    setenv("LC_MESSAGES", "fr_FR.UTF-8", 1);
    unsetenv("LC_ALL");
    EXPECT_EQ(process.GetUserInterfaceLanguage(), EUserLanguage_French);
    setenv("LC_ALL", "it_IT.UTF-8", 1);
    EXPECT_EQ(process.GetUserInterfaceLanguage(), EUserLanguage_Italian);
    setenv("LC_ALL", "", 1);
    unsetenv("LC_MESSAGES");
    EXPECT_EQ(process.GetUserInterfaceLanguage(), EUserLanguage_German) << "empty values do not count";
}

/// UTF-8 bytes and the UTF-16 text they decode to.
struct Utf8Case
{
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char* m_name;
    std::string m_bytes;
    std::u16string m_text;
};

class Utf8DecodeTest : public ::testing::TestWithParam<Utf8Case>
{
};

TEST_P(Utf8DecodeTest, DecodesWellFormedTextAndReplacesEachBadByte)
{
    EXPECT_EQ(PosixHostProcess::DecodeUtf8(GetParam().m_bytes), GetParam().m_text);
}

// Malformed input gives one U+FFFD per byte, not one per sequence. C0 AF is a slash written too
// long, ED A0 80 would be the surrogate D800, and F4 90 80 80 would be 110000, just above the last
// code point 10FFFF. U+1F3AE lies above FFFF and becomes the two units D83C DFAE.
INSTANTIATE_TEST_SUITE_P(
    Texts, Utf8DecodeTest,
    ::testing::Values(Utf8Case{"Ascii", "-save:\"a b\"", u"-save:\"a b\""},
                      Utf8Case{"TwoAndThreeBytes", "\xC3\xA9t\xE2\x80\x99", u"\u00e9t\u2019"},
                      Utf8Case{"SurrogatePair", "\xF0\x9F\x8E\xAE", u"\U0001F3AE"},
                      Utf8Case{"Overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
                      Utf8Case{"EncodedSurrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
                      Utf8Case{"Truncated", "a\xE2\x80", u"a\uFFFD\uFFFD"},
                      Utf8Case{"BeyondTheLastCodePoint", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
                      Utf8Case{"LoneContinuation", "\x80x", u"\uFFFDx"}),
    [](const ::testing::TestParamInfo<Utf8Case>& entry) { return std::string(entry.param.m_name); });

TEST(PosixHostProcessTest, TheArgumentsStartWithTheProgramAndAreAllowedToPlay)
{
    PosixHostProcess process;
    std::vector<std::u16string> arguments;

    ASSERT_TRUE(process.GetArguments(arguments));
    ASSERT_FALSE(arguments.empty());
    // Searches inside the argument, because the program may have been started with a path in front
    // of its name.
    EXPECT_NE(arguments.front().find(u"platform_tests"), std::u16string::npos);
    EXPECT_EQ(process.VerifyParentalAccess(arguments.front()), EParentalAccess_Allowed);
    EXPECT_FALSE(process.IsMediaCenter());
}

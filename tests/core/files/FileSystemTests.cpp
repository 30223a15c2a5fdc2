/*
 * Pins down how game paths become host paths and which file such a path then opens.
 * ResolvePathTest calls ResolvePath directly with a fixed root and a fake locale: a prefix in
 * either case stands for a folder built from the locale's names, and the result is upper-cased
 * behind the root, except that LIVE: paths pass unchanged. FileSystemOpenTest goes through the
 * slots on both backends, where a file missing from its prefixed folder is looked for under the
 * root. The locale is installed globally, so the fixture puts the previous one back after a test.
 */
#include "core/files/FileSlots.h"
#include "core/files/FileSystem.h"
#include "core/files/FileSystemLocale.h"
#include "tests/support/FileSystemTestScope.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// Mixed case on purpose: the expected results show that the root is upper-cased along with the
// path.
constexpr const char* kRoot = "/opt/Tamsol/";

/// A file system over kRoot with the fake locale installed.
class ResolvePathTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The file system is handed a pointer to a fixture member, so the previous locale has to
        // return before the fixture is destroyed.
        m_previousLocale = InstallFileSystemLocale(&m_locale);
        ASSERT_TRUE(m_files.Init(kRoot));
    }
    void TearDown() override { InstallFileSystemLocale(m_previousLocale); }

    /// The resolved path, or "<null>".
    std::string Resolve(const char* path)
    {
        FileSystem::PathBuffer out;
        // Filled with a non-zero byte so that the terminator, or the empty string left after a
        // refusal, must come from ResolvePath itself.
        std::memset(out, 'x', sizeof(out));
        const char* result = m_files.ResolvePath(path, out);
        if (result == nullptr)
        {
            EXPECT_EQ(out[0], '\0');
            return "<null>";
        }
        // This compares pointers, not text: on success the answer is the caller's own buffer.
        EXPECT_EQ(result, out);
        return result;
    }

    FakeFileSystemLocale m_locale;
    const FileSystemLocale* m_previousLocale = nullptr;
    FileSystem m_files;
};

struct ResolveCase
{
    const char* m_path;
    const char* m_expected;
};

// The fake locale starts with EUROPE, FRENCH for text and GERMAN for audio, which tells LANG: and
// AUDIO: apart. A near miss such as "TER:" or "LANGUAGE:" is no prefix and stays in the path,
// colon included.
constexpr ResolveCase kResolveCases[] = {
    {"TERR:GameConfig.txt", "/OPT/TAMSOL/TERRITORY\\EUROPE\\GAMECONFIG.TXT"},
    {"terr:a\\b.bin", "/OPT/TAMSOL/TERRITORY\\EUROPE\\A\\B.BIN"},
    {"LANG:TEXT\\GENERIC.TXT", "/OPT/TAMSOL/TERRITORY\\EUROPE\\LOCALE\\FRENCH\\TEXT\\GENERIC.TXT"},
    {"LaNg:text\\generic.txt", "/OPT/TAMSOL/TERRITORY\\EUROPE\\LOCALE\\FRENCH\\TEXT\\GENERIC.TXT"},
    {"AUDIO:Speech\\Intro.wav", "/OPT/TAMSOL/TERRITORY\\EUROPE\\LOCALE\\GERMAN\\SPEECH\\INTRO.WAV"},
    {"audio:x", "/OPT/TAMSOL/TERRITORY\\EUROPE\\LOCALE\\GERMAN\\X"},
    {"LIVE:Downloads\\Pack.chunk", "LIVE:Downloads\\Pack.chunk"},
    {"live:lower\\Case", "live:lower\\Case"},
    {"Cities\\Levels.txt", "/OPT/TAMSOL/CITIES\\LEVELS.TXT"},
    {"", "/OPT/TAMSOL/"},
    {"TER:x", "/OPT/TAMSOL/TER:X"},
    {"LANGUAGE:x", "/OPT/TAMSOL/LANGUAGE:X"},
};

TEST_F(ResolvePathTest, PrefixesExpandWithTheLocaleAndUpperCaseAllButLivePaths)
{
    for (const ResolveCase& c : kResolveCases)
        EXPECT_EQ(Resolve(c.m_path), c.m_expected) << c.m_path;
}

TEST_F(ResolvePathTest, FollowsTheLocaleAsItChanges)
{
    // Changed after Init, so the names have to be fetched at resolve time; the lower-case
    // territory is upper-cased like the rest.
    m_locale.m_territory = "japan";
    m_locale.m_textLanguage = "JAPANESE";
    EXPECT_EQ(Resolve("LANG:A"), "/OPT/TAMSOL/TERRITORY\\JAPAN\\LOCALE\\JAPANESE\\A");
}

TEST_F(ResolvePathTest, PrefixedPathsDoNotResolveWithoutNames)
{
    // An empty audio name blocks AUDIO: alone, as the text language is still set. Without a
    // locale, TERR: and LANG: fail too, while plain and LIVE: paths need no names.
    m_locale.m_audioLanguage = "";
    EXPECT_EQ(Resolve("AUDIO:x"), "<null>");
    EXPECT_EQ(Resolve("LANG:x"), "/OPT/TAMSOL/TERRITORY\\EUROPE\\LOCALE\\FRENCH\\X");

    InstallFileSystemLocale(nullptr);
    EXPECT_EQ(Resolve("TERR:x"), "<null>");
    EXPECT_EQ(Resolve("LANG:x"), "<null>");
    EXPECT_EQ(Resolve("plain"), "/OPT/TAMSOL/PLAIN");
    EXPECT_EQ(Resolve("LIVE:x"), "LIVE:x");
    EXPECT_EQ(Resolve(nullptr), "<null>");
}

TEST_F(ResolvePathTest, AResultThatWouldNotFitIsRefusedWithoutOverrun)
{
    // The limit includes the terminator, so 1 and the root's 12 characters are taken off; one more
    // character than this is refused.
    const size_t room = FileSystem::kMaxPathChars - 1 - std::strlen(kRoot);
    const std::string fits(room, 'a');
    EXPECT_EQ(Resolve(fits.c_str()), "/OPT/TAMSOL/" + std::string(room, 'A'));
    EXPECT_EQ(Resolve((fits + "b").c_str()), "<null>");

    // The expansion of a prefix counts too.
    const std::string prefixed = "LANG:" + std::string(room - std::strlen("TERRITORY\\EUROPE\\LOCALE\\FRENCH\\"), 'c');
    EXPECT_NE(Resolve(prefixed.c_str()), "<null>");
    EXPECT_EQ(Resolve((prefixed + "c").c_str()), "<null>");
    // A LIVE: path gets no root in front but has to fit the same buffer.
    EXPECT_EQ(Resolve(("LIVE:" + std::string(FileSystem::kMaxPathChars, 'd')).c_str()), "<null>");
}

TEST(FileSystemInit, TakesARootThatFitsAndRefusesOneThatDoesNot)
{
    FileSystem files;
    EXPECT_EQ(files.BlockSize(), 2048u);
    EXPECT_FALSE(files.Init(nullptr));
    // The root limit includes the terminator as well: a root of exactly that many characters is
    // refused, one fewer is taken.
    EXPECT_FALSE(files.Init(std::string(FileSystem::kMaxRootChars, 'r').c_str()));
    EXPECT_FALSE(files.IsInitialised());
    EXPECT_TRUE(files.Init(std::string(FileSystem::kMaxRootChars - 1, 'r').c_str()));
    EXPECT_TRUE(files.IsInitialised());
    EXPECT_FALSE(files.IsReading());
    files.Shutdown();
    EXPECT_FALSE(files.IsInitialised());
}

/// Opening through the slots on both backends: which file a game path finds.
class FileSystemOpenTest : public ::testing::TestWithParam<EPlatformBackend>
{
protected:
    void SetUp() override { ASSERT_TRUE(m_scope.IsReady()); }

    /// The first bytes of the file the path opens, or "<none>".
    std::string OpenedText(const char* path)
    {
        const int slot = FileSlotOpen(path, EFileSlotMode_Read);
        if (slot == kNoFileSlot)
            return "<none>";
        // A full block is needed even though 16 bytes are asked for, since the slot delivers whole
        // blocks. The zero padding behind the short text also ends the string returned below.
        char block[FileSystem::kBlockSize] = {};
        EXPECT_TRUE(FileSlotRead(slot, block, 16, sizeof(block)));
        EXPECT_TRUE(FileSlotWait(slot));
        FileSlotClose(slot);
        return block;
    }

    FileSystemTestScope m_scope{GetParam()};
};

struct OpenCase
{
    const char* m_path;
    const char* m_expected;
};

constexpr OpenCase kOpenCases[] = {
    {"LANG:TEXT\\GENERIC.TXT", "french generic"},
    {"lang:Text\\Only.txt", "root only"},   // missing from the locale folder: found under the root
    {"TERR:GAMECONFIG.TXT", "europe config"},
    {"AUDIO:TEXT\\GENERIC.TXT", "<none>"},  // missing from the audio folder and the root
    {"AUDIO:Text\\Only.txt", "root only"},
    {"LIVE:TEXT\\ONLY.TXT", "root only"},   // not a host path: taken from under the root
    {"text\\only.txt", "root only"},
    {"Missing.txt", "<none>"},
    {"TERR:..\\..\\Climbed.txt", "<none>"}, // ".." is refused, so no path climbs out of its folder
    {"LANG:..\\GAMECONFIG.TXT", "<none>"},
};

TEST_P(FileSystemOpenTest, PathsFindTheirFileOrFallBackToTheRoot)
{
    m_scope.Put("Territory/Europe/Locale/French/Text/Generic.txt", "french generic");
    m_scope.Put("Territory/Europe/GameConfig.txt", "europe config");
    m_scope.Put("TEXT/ONLY.TXT", "root only");
    // Two steps up from TERRITORY/EUROPE is the root, so the climbing case would find this file if
    // ".." were followed.
    m_scope.Put("Climbed.txt", "never read");

    for (const OpenCase& c : kOpenCases)
        EXPECT_EQ(OpenedText(c.m_path), c.m_expected) << c.m_path;
    // Paths that found nothing must not leave a slot open either.
    EXPECT_EQ(FileSlotTable::Instance().OpenCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, FileSystemOpenTest,
                         ::testing::Values(EPlatformBackend_Real, EPlatformBackend_Null),
                         [](const auto& entry) { return entry.param == EPlatformBackend_Real ? "Posix" : "Memory"; });
} // namespace

/*
 * Resolves paths in the game's spelling, with backslashes, drive letters and free letter case, and
 * compares the answers with the names a small tree really has. SetUp writes that tree, and Resolve
 * sends a path through ToHostPath and returns the host path. The suites are parameterised by
 * backend: HostPathTest runs on the real file system and on the in-memory one, while the listing
 * cache is checked on the real one. Order matters in the later tests, which look at a folder,
 * change it and look again.
 */
#include "tests/platform/FileSystemFixture.h"

#include <unistd.h>

namespace
{
class HostPathTest : public FileSystemTest
{
protected:
    void SetUp() override
    {
        FileSystemTest::SetUp();
        Put("Data/Territory/Europe/Text/Generic.txt", "generic");
        Put("Data/readme.TXT", "readme");
        // Data/a.txt and Data/A.TXT differ in case alone, so the real backend needs a host file
        // system that tells case apart.
        Put("Data/a.txt", "lower");
        Put("Data/A.TXT", "upper");
    }

    // A failed resolve is recorded with EXPECT, since ASSERT cannot be used in a function that
    // returns a value; the caller then compares whatever host holds.
    std::string Resolve(const std::string& gamePath)
    {
        std::string host;
        EXPECT_TRUE(Files().ToHostPath(gamePath, host)) << gamePath;
        return host;
    }
};

struct PathCase
{
    const char* m_gameTail;   ///< after the upper-cased root
    const char* m_hostTail;   ///< after the root as it is stored
};
}

TEST_P(HostPathTest, ComponentsMatchTheStoredNamesWithoutRegardToCase)
{
    // Both separators count, and empty or "." components vanish. For a.Txt neither stored name
    // matches exactly, and A.TXT wins because 'A' (65) sorts before 'a' (97).
    const PathCase cases[] = {
        {"DATA\\TERRITORY\\EUROPE\\TEXT\\GENERIC.TXT", "Data/Territory/Europe/Text/Generic.txt"},
        {"data/territory//europe/./text\\generic.txt", "Data/Territory/Europe/Text/Generic.txt"},
        {"DATA\\", "Data"},
        {"DATA\\README.TXT", "Data/readme.TXT"},
        // An exact match wins; otherwise the smallest of the names equal without case.
        {"Data\\a.txt", "Data/a.txt"},
        {"Data\\A.TXT", "Data/A.TXT"},
        {"DATA\\a.Txt", "Data/A.TXT"},
        // Missing components, and all after them, keep the game's spelling.
        {"DATA\\My Games\\Tamsol Pelorand\\Name.QVRSave", "Data/My Games/Tamsol Pelorand/Name.QVRSave"},
        {"DATA\\TERRITORY\\ASIA\\TEXT\\GENERIC.TXT", "Data/Territory/ASIA/TEXT/GENERIC.TXT"},
        {"DATA\\README.TXT\\INSIDE", "Data/readme.TXT/INSIDE"},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(Resolve(Game(c.m_gameTail)), Host(c.m_hostTail)) << c.m_gameTail;

    // The root itself, spelled by the game in upper case, resolves to the stored folder.
    EXPECT_EQ(Resolve(Game("")), m_root);
    EXPECT_EQ(Resolve("\\"), "/");
}

TEST_P(HostPathTest, DriveLetterPathsLieUnderTheDriveFolderWhateverTheLetter)
{
    const std::string drive = Host("state/tamsol-pelorand");
    // Here the first field is the whole game path and the second is appended to the drive folder,
    // so a bare drive maps to that folder itself.
    const PathCase cases[] = {
        {"D:\\HeapDump.txt", "/HeapDump.txt"},
        {"d:HeapDump.txt", "/HeapDump.txt"},
        {"C:/Logs\\Frame.txt", "/Logs/Frame.txt"},
        {"Z:\\", ""},
        {"D:", ""},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(Resolve(c.m_gameTail), drive + c.m_hostTail) << c.m_gameTail;
}

TEST_P(HostPathTest, RelativePathsLieUnderTheCurrentFolder)
{
    if (IsPosix())
    {
        char previous[4096];
        ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
        ASSERT_EQ(chdir(Host("Data").c_str()), 0);
        std::string host;
        const bool resolved = Files().ToHostPath("TERRITORY\\EUROPE", host);
        // Restored before the result is asserted: a failing ASSERT leaves the function at once and
        // would leave later tests running inside Data.
        ASSERT_EQ(chdir(previous), 0);
        ASSERT_TRUE(resolved);
        EXPECT_EQ(host, Host("Data/Territory/Europe"));
    }
    else
    {
        m_memory->SetCurrentFolder(Host("Data"));
        EXPECT_EQ(Resolve("TERRITORY\\EUROPE"), Host("Data/Territory/Europe"));
    }
}

TEST_P(HostPathTest, PathsThatCouldClimbOutOfTheirFolderAreRefused)
{
    // A ".." is refused even where the path would stay inside the root, as with TERRITORY. The
    // string with an embedded null needs its length, 8, because the constructor would otherwise
    // stop after 5 characters.
    const std::string refused[] = {
        "",
        "..",
        Game("DATA\\..\\..\\etc\\passwd"),
        Game("DATA\\TERRITORY\\.."),
        "D:..\\escape.txt",
        "D:\\Logs\\..\\..\\escape.txt",
        "LIVE:TEXT\\GENERIC.TXT",          // a prefix nobody resolved
        Game("DATA\\C:\\Windows"),          // a drive in the middle
        Game("DATA\\name:stream"),
        std::string("\\DATA\0\\x", 8),
        "Data\\..\\..",
    };
    for (const std::string& path : refused)
    {
        // Starts non-empty, so the check below proves that a refusal clears the output.
        std::string host = "unchanged";
        EXPECT_FALSE(Files().ToHostPath(path, host)) << path;
        EXPECT_TRUE(host.empty()) << path;
        EXPECT_EQ(Files().OpenFile(path, EOpenMode_WriteOpenAlways), nullptr) << path;
    }
}

TEST_P(HostPathTest, NamesTheGameCreatesRenamesOrDeletesAreFoundAtOnce)
{
    // Look first, so the folder's listing is known before it changes.
    EXPECT_EQ(Resolve(Game("DATA\\SAVE.BIN")), Host("Data/SAVE.BIN"));

    ASSERT_NE(Files().OpenFile(Host("Data/save.bin"), EOpenMode_WriteCreateNew), nullptr);
    EXPECT_EQ(Resolve(Game("DATA\\SAVE.BIN")), Host("Data/save.bin"));

    // The source uses the game's spelling and the target the host's. Two folders change: SAVE.BIN
    // becomes an unknown name in Data again, and MOVED.BIN must be found in Territory.
    ASSERT_TRUE(Files().RenameFile(Game("DATA\\SAVE.BIN"), Host("Data/Territory/Moved.bin")));
    EXPECT_EQ(Resolve(Game("DATA\\SAVE.BIN")), Host("Data/SAVE.BIN"));
    EXPECT_EQ(Resolve(Game("DATA\\TERRITORY\\MOVED.BIN")), Host("Data/Territory/Moved.bin"));

    ASSERT_TRUE(Files().DeleteFile(Game("DATA\\TERRITORY\\MOVED.BIN")));
    EXPECT_EQ(Resolve(Game("DATA\\TERRITORY\\MOVED.BIN")), Host("Data/Territory/MOVED.BIN"));

    EXPECT_EQ(Files().CreateDirectoryTree(Host("Data/Saves/Slot")), ECreateDirectoryResult_Created);
    EXPECT_EQ(Resolve(Game("DATA\\SAVES\\SLOT")), Host("Data/Saves/Slot"));

    ASSERT_TRUE(Files().AppendText(Host("Data/Saves/log.txt"), "line\n"));
    EXPECT_EQ(Resolve(Game("DATA\\SAVES\\LOG.TXT")), Host("Data/Saves/log.txt"));
}

namespace
{
/// The POSIX backend's listing cache; the memory backend keeps no listings.
using ListingCacheTest = HostPathTest;
}

TEST_P(ListingCacheTest, AFolderListedOnceDoesNotSeeChangesMadeBehindTheGame)
{
    EXPECT_EQ(Resolve(Game("DATA\\OUTSIDE.BIN")), Host("Data/OUTSIDE.BIN"));
    Put("Data/outside.bin", "made by someone else");
    EXPECT_EQ(Resolve(Game("DATA\\OUTSIDE.BIN")), Host("Data/OUTSIDE.BIN"));
    // The game's own change in that folder drops the listing, and the file appears.
    ASSERT_TRUE(Files().DeleteFile(Host("Data/a.txt")));
    EXPECT_EQ(Resolve(Game("DATA\\OUTSIDE.BIN")), Host("Data/outside.bin"));
}

INSTANTIATE_TEST_SUITE_P(Backends, HostPathTest, ::testing::Values(EPlatformBackend_Real, EPlatformBackend_Null),
                         BackendName);
// The alias gives these tests a suite name of their own, which lets them run on the real backend
// alone.
INSTANTIATE_TEST_SUITE_P(Posix, ListingCacheTest, ::testing::Values(EPlatformBackend_Real), BackendName);

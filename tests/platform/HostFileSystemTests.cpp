/*
 * Holds the POSIX and the in-memory file system to the same expectations, so that tests run on the
 * memory one can stand for the real one. Each test sets up and inspects files through the
 * fixture's Put, Contents and Exists, which go round the interface under test, and calls the
 * interface itself through Files(). Paths are given either as the host spells them or through
 * Game, in upper case with backslashes, which must find entries of any case. Where the backends
 * cannot agree on a value, such as the current time, the test branches on the backend.
 */
#include "tests/platform/FileSystemFixture.h"

#include "platform/choice/PlatformChoice.h"
#include "platform/null/MemoryHostFileSystem.h"
#include "platform/posix/PosixHostFileSystem.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <sys/stat.h>

namespace
{
using HostFileSystemTest = FileSystemTest;

// Asks for 16 bytes more than the file's size, so the read has to stop at the end by itself and
// report the true count; a size reported too small would show as extra text. It reads from the
// current position, so a freshly opened file gives its whole content.
std::string ReadAll(HostFile& file)
{
    std::string bytes(static_cast<size_t>(file.GetSize()) + 16, '\0');
    uint32_t got = 0;
    EXPECT_TRUE(file.Read(bytes.data(), static_cast<uint32_t>(bytes.size()), got));
    bytes.resize(got);
    return bytes;
}

// A write that succeeds but stores fewer bytes counts as a failure.
bool WriteText(HostFile& file, const std::string& text)
{
    uint32_t written = 0;
    return file.Write(text.data(), static_cast<uint32_t>(text.size()), written) && written == text.size();
}

struct OpenCase
{
    EOpenMode m_mode;
    // When set, the test first puts a file with "old content" in place.
    bool m_fileExists;
    bool m_opens;
    const char* m_contentsAfterWritingX;   ///< null when the mode does not write or does not open
};
}

// Runs each of the four modes with the file missing and with it present. Opening an existing file
// with WriteOpenAlways keeps its content and starts at position 0, so writing X over "old content"
// leaves "Xld content", while WriteTruncateExisting leaves just "X".
TEST_P(HostFileSystemTest, OpenModesTreatExistingAndMissingFilesAsTheirNamesSay)
{
    const OpenCase cases[] = {
        {EOpenMode_Read, false, false, nullptr},
        {EOpenMode_Read, true, true, nullptr},
        {EOpenMode_WriteTruncateExisting, false, false, nullptr},
        {EOpenMode_WriteTruncateExisting, true, true, "X"},
        {EOpenMode_WriteCreateNew, false, true, "X"},
        {EOpenMode_WriteCreateNew, true, false, nullptr},
        {EOpenMode_WriteOpenAlways, false, true, "X"},
        {EOpenMode_WriteOpenAlways, true, true, "Xld content"},
    };
    int index = 0;
    for (const OpenCase& c : cases)
    {
        // Each case has a file of its own, so one case's result cannot become the next one's
        // starting point.
        const std::string name = "Case" + std::to_string(index++) + ".bin";
        if (c.m_fileExists)
            Put(name, "old content");
        std::unique_ptr<HostFile> file = Files().OpenFile(Game(name), c.m_mode);
        ASSERT_EQ(file != nullptr, c.m_opens) << name;
        if (file == nullptr)
        {
            // A failed open must neither create the missing file nor remove the one that was
            // there.
            EXPECT_EQ(Exists(name), c.m_fileExists) << name;
            continue;
        }
        if (c.m_mode == EOpenMode_Read)
        {
            EXPECT_EQ(ReadAll(*file), "old content");
            // Starts at a value other than 0 to show that a refused write sets the count itself.
            uint32_t written = 7;
            EXPECT_FALSE(file->Write("x", 1, written)) << "a file opened for reading took a write";
            EXPECT_EQ(written, 0u);
            continue;
        }
        EXPECT_TRUE(WriteText(*file, "X"));
        EXPECT_TRUE(file->Close());
        // A second close reports failure, so callers can tell that the file was closed already.
        EXPECT_FALSE(file->Close());
        // Only cases opened for writing get here, and they must carry a text: comparing a string
        // with a null pointer is undefined.
        EXPECT_EQ(Contents(name), c.m_contentsAfterWritingX) << name;
    }
}

TEST_P(HostFileSystemTest, AFileReadsWritesSeeksAndTruncatesWhereItsPositionIs)
{
    std::unique_ptr<HostFile> file = Files().OpenFile(Host("Save.bin"), EOpenMode_WriteCreateNew);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(WriteText(*file, "0123456789"));
    EXPECT_EQ(file->GetPosition(), 10u);
    ASSERT_TRUE(file->SetPosition(4));
    // Overwrites two bytes in the middle, giving "0123ab6789" with the position at 6. The size
    // stays 10 until SetEndOfFile cuts the file at the position, which leaves "0123ab".
    EXPECT_TRUE(WriteText(*file, "ab"));
    EXPECT_EQ(file->GetSize(), 10u);
    ASSERT_TRUE(file->SetEndOfFile());
    EXPECT_EQ(file->GetSize(), 6u);
    ASSERT_TRUE(file->SetPosition(8));   // past the end: the gap reads as zeros
    EXPECT_TRUE(WriteText(*file, "Z"));
    EXPECT_TRUE(file->Flush());
    EXPECT_TRUE(file->Close());
    // The length of 9 has to be given, because a string built from the bare literal would end at
    // the first zero byte and lose the gap and the Z.
    EXPECT_EQ(Contents("Save.bin"), std::string("0123ab\0\0Z", 9));

    // Created as Save.bin and opened as SAVE.BIN, so the lookup must ignore case on a host whose
    // own file names do not.
    file = Files().OpenFile(Game("SAVE.BIN"), EOpenMode_Read);
    ASSERT_NE(file, nullptr);
    char bytes[16] = {};
    uint32_t got = 0;
    // Four bytes from position 2 lead to position 6, which leaves 3 of the 9 bytes for the next
    // read. A read at the very end still succeeds, with a count of 0.
    ASSERT_TRUE(file->SetPosition(2));
    EXPECT_TRUE(file->Read(bytes, 4, got));
    EXPECT_EQ(got, 4u);
    EXPECT_EQ(std::string(bytes, 4), "23ab");
    EXPECT_TRUE(file->Read(bytes, sizeof bytes, got));   // only the end of the file is short
    EXPECT_EQ(got, 3u);
    EXPECT_TRUE(file->Read(bytes, sizeof bytes, got));
    EXPECT_EQ(got, 0u);
    EXPECT_FALSE(file->SetEndOfFile()) << "a file opened for reading was truncated";
}

TEST_P(HostFileSystemTest, FileTimesAreTakenInUtc)
{
    const int64_t kSecondsAt20260314_152609 = 1773501969;   // a Saturday
    // Must come before the file is opened and written, since the memory file system stamps it with
    // this time.
    if (m_memory != nullptr)
        m_memory->SetNow(kSecondsAt20260314_152609);
    std::unique_ptr<HostFile> file = Files().OpenFile(Host("Timed.bin"), EOpenMode_WriteCreateNew);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(WriteText(*file, "x"));
    HostFileTimes times;
    ASSERT_TRUE(file->GetTimes(times));

    FileTimeRecord expected;
    if (IsPosix())
    {
        // The real clock cannot be set, so the expected time is the one the host recorded for the
        // file. Comparing with the current time could fail when a second passes in between.
        struct stat status{};
        ASSERT_EQ(stat(Host("Timed.bin").c_str(), &status), 0);
        expected = FileTimeFromUnix(status.st_mtim.tv_sec, static_cast<uint32_t>(status.st_mtim.tv_nsec));
    }
    else
    {
        expected = FileTimeFromUnix(kSecondsAt20260314_152609, 0);
        EXPECT_EQ(expected.m_year, 2026);
        EXPECT_EQ(expected.m_month, 3);
        EXPECT_EQ(expected.m_day, 14);
        // The time is day 20,526 after 1970-01-01, a Thursday, which is 4 when Sunday is 0:
        // (20,526 + 4) mod 7 = 6. The remaining 55,569 s are 15:26:09.
        EXPECT_EQ(expected.m_dayOfWeek, 6);
        EXPECT_EQ(expected.m_hour, 15);
        EXPECT_EQ(expected.m_minute, 26);
        EXPECT_EQ(expected.m_second, 9);
    }
    EXPECT_EQ(times.m_lastWrite.m_year, expected.m_year);
    EXPECT_EQ(times.m_lastWrite.m_month, expected.m_month);
    EXPECT_EQ(times.m_lastWrite.m_day, expected.m_day);
    EXPECT_EQ(times.m_lastWrite.m_hour, expected.m_hour);
    EXPECT_EQ(times.m_lastWrite.m_minute, expected.m_minute);
    EXPECT_EQ(times.m_lastWrite.m_second, expected.m_second);
    // The POSIX stat structure has no creation time to compare with, so the test only asks that
    // the field is filled in.
    EXPECT_NE(times.m_creation.m_year, 0);
}

// The extension is given without its dot, matches in any case and must be the last one, so neither
// "Three.QVRSave.tmp" nor the dotless "QVRSave" is listed. The search does not go down into
// folders: "inside.QVRSave" stays out.
TEST_P(HostFileSystemTest, AListingNamesTheEntriesWithTheExtensionAndSaysWhichAreFolders)
{
    Put("Saves/One.QVRSave", "1");
    Put("Saves/two.qvrsave", "2");
    Put("Saves/Folder.QVRSave/inside.QVRSave", "deeper");
    Put("Saves/Three.QVRSave.tmp", "temporary");
    Put("Saves/notes.txt", "other");
    Put("Saves/QVRSave", "no dot");

    std::set<std::string> files;
    std::set<std::string> folders;
    HostFindData found;
    // FindFirst already delivers an entry when it succeeds, hence the do loop that stores before
    // it asks for the next one.
    const int32_t search = Files().FindFirst(Game("SAVES"), "QVRSave", found);
    ASSERT_NE(search, HostFileSystem::kNoSearch);
    do
        (found.m_isFolder ? folders : files).insert(found.m_name);
    while (Files().FindNext(search, found));
    EXPECT_FALSE(Files().FindNext(search, found));
    Files().FindClose(search);

    // Compared as sets because the order of the entries is not part of what is promised.
    EXPECT_EQ(files, (std::set<std::string>{"One.QVRSave", "two.qvrsave"}));
    EXPECT_EQ(folders, (std::set<std::string>{"Folder.QVRSave"}));

    EXPECT_EQ(Files().FindFirst(Game("SAVES"), "PNG", found), HostFileSystem::kNoSearch);
    EXPECT_EQ(Files().FindFirst(Game("MISSING"), "QVRSave", found), HostFileSystem::kNoSearch);
    // The number of a closed search must not go on working, even though the found record is still
    // there.
    EXPECT_FALSE(Files().FindNext(search, found)) << "a closed search went on";

    int32_t everything = Files().FindFirst(Game("SAVES"), "", found);
    ASSERT_NE(everything, HostFileSystem::kNoSearch);
    // Starts at 1 for the entry FindFirst delivered. The six are the direct children of Saves,
    // five files and one folder, without the host's "." and ".." entries.
    int count = 1;
    while (Files().FindNext(everything, found))
        ++count;
    Files().FindClose(everything);
    EXPECT_EQ(count, 6);
}

TEST_P(HostFileSystemTest, FoldersAreMadeWithTheirParentsAndReportWhetherTheyWereThere)
{
    Put("Blocker", "a file where a folder is wanted");
    EXPECT_EQ(Files().CreateDirectoryTree(Host("Documents/My Games/Tamsol Pelorand")), ECreateDirectoryResult_Created);
    EXPECT_TRUE(Exists("Documents/My Games/Tamsol Pelorand"));
    // The same folder in the game's spelling must be found and not made a second time in upper
    // case; a trailing backslash makes no difference.
    EXPECT_EQ(Files().CreateDirectoryTree(Game("DOCUMENTS\\MY GAMES\\TAMSOL PELORAND")),
              ECreateDirectoryResult_AlreadyExists);
    EXPECT_EQ(Files().CreateDirectoryTree(Game("DOCUMENTS\\MY GAMES\\TAMSOL PELORAND\\")),
              ECreateDirectoryResult_AlreadyExists);
    // A file in the way fails the call both as the last part of the path and as a parent. A path
    // with a ".." part is refused as well.
    EXPECT_EQ(Files().CreateDirectoryTree(Host("Blocker")), ECreateDirectoryResult_Failed);
    EXPECT_EQ(Files().CreateDirectoryTree(Host("Blocker/Below")), ECreateDirectoryResult_Failed);
    EXPECT_EQ(Files().CreateDirectoryTree(Game("X\\..\\Y")), ECreateDirectoryResult_Failed);
}

TEST_P(HostFileSystemTest, DeletingRenamingAndExistenceConcernFilesOnly)
{
    Put("Folder/file.txt", "content");
    Put("Folder/target.txt", "old target");
    EXPECT_TRUE(Files().FileExists(Game("FOLDER\\FILE.TXT")));
    // FileExists answers true for a folder too, while DeleteFile and RenameFile below refuse one.
    EXPECT_TRUE(Files().FileExists(Game("FOLDER")));
    EXPECT_FALSE(Files().FileExists(Game("FOLDER\\NONE.TXT")));

    EXPECT_FALSE(Files().DeleteFile(Game("FOLDER"))) << "a folder was deleted as a file";
    EXPECT_FALSE(Files().DeleteFile(Game("FOLDER\\NONE.TXT")));
    EXPECT_FALSE(Files().RenameFile(Game("FOLDER"), Host("Renamed")));
    EXPECT_FALSE(Files().RenameFile(Game("FOLDER\\NONE.TXT"), Host("Folder/x.txt")));

    // Renaming onto an existing file replaces it: the target must hold "content" afterwards and no
    // longer "old target".
    ASSERT_TRUE(Files().RenameFile(Game("FOLDER\\FILE.TXT"), Game("FOLDER\\TARGET.TXT")));
    EXPECT_FALSE(Exists("Folder/file.txt"));
    EXPECT_EQ(Contents("Folder/target.txt"), "content");

    ASSERT_TRUE(Files().DeleteFile(Game("FOLDER\\TARGET.TXT")));
    EXPECT_FALSE(Exists("Folder/target.txt"));
    EXPECT_TRUE(Exists("Folder"));
}

TEST_P(HostFileSystemTest, AppendedTextGoesToTheEndAndMakesTheDriveFolder)
{
    // The folder behind drive D: does not exist yet, so the first append has to make it with its
    // parents.
    EXPECT_FALSE(Exists("state"));
    ASSERT_TRUE(Files().AppendText("D:\\HeapDump.txt", "HeapBig: out of memory\r\n"));
    // Another spelling of the same name must add to the first file and not start a second one. The
    // line ends are kept as given, without translation.
    ASSERT_TRUE(Files().AppendText("D:\\HEAPDUMP.TXT", "Memory map:\r\n"));
    EXPECT_EQ(Contents("state/tamsol-pelorand/HeapDump.txt"), "HeapBig: out of memory\r\nMemory map:\r\n");

    Put("log.txt", "first\n");
    ASSERT_TRUE(Files().AppendText(Game("LOG.TXT"), "second\n"));
    EXPECT_EQ(Contents("log.txt"), "first\nsecond\n");
    // Only the drive folder is made on demand; a missing folder elsewhere makes the append fail.
    EXPECT_FALSE(Files().AppendText(Game("NO FOLDER\\log.txt"), "x"));
}

INSTANTIATE_TEST_SUITE_P(Backends, HostFileSystemTest,
                         ::testing::Values(EPlatformBackend_Real, EPlatformBackend_Null), BackendName);

TEST(PlatformBackends, FileSystemIsPosixOrMemoryAsChosen)
{
    PlatformBackends nullPlatform(MakeChosenParts(PlatformChoice::All(EPlatformBackend_Null)));
    EXPECT_NE(dynamic_cast<MemoryHostFileSystem*>(&nullPlatform.GetFileSystem()), nullptr);
    PlatformBackends realPlatform(MakeChosenParts(PlatformChoice::All(EPlatformBackend_Real)));
    EXPECT_NE(dynamic_cast<PosixHostFileSystem*>(&realPlatform.GetFileSystem()), nullptr);

    // The choice is made for each part, so a memory file system can be combined with real parts
    // for the rest.
    PlatformChoice mixed = PlatformChoice::All(EPlatformBackend_Real);
    mixed.m_fileSystem = EPlatformBackend_Null;
    PlatformBackends mixedPlatform(MakeChosenParts(mixed));
    EXPECT_NE(dynamic_cast<MemoryHostFileSystem*>(&mixedPlatform.GetFileSystem()), nullptr);
}

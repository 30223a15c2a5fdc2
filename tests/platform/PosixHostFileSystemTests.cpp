/*
 * Runs the POSIX file system against real folders, environment variables and a named pipe. The
 * folder tests set the variables first and build the object or call the static lookup afterwards,
 * while the environment scopes are still open. Files are made below a temporary folder, so the
 * results do not depend on the home folder of whoever runs the tests.
 */
#include "tests/support/TempFolder.h"

#include "platform/files/AsyncReadFile.h"
#include "platform/posix/PosixHostFileSystem.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
// One setting of the environment and the folder it should lead to. Null and the empty string
// differ here: a null home unsets HOME, while an empty one makes the temp folder itself the home.
struct FolderCase
{
    const char* m_description;
    const char* m_documents;         ///< XDG_DOCUMENTS_DIR, or null for unset
    const char* m_userDirsLine;      ///< the line of user-dirs.dirs, or null for no file
    const char* m_home;              ///< HOME, relative to the temp folder ("" = the folder itself), or null
    const char* m_expected;          ///< relative to the temp folder, or null when none is found
};
}

TEST(PosixHostFileSystem, DocumentsFolderComesFromTheEnvironmentThenUserDirsThenHome)
{
    TempFolder temp;
    ASSERT_TRUE(temp.IsMade());
    const std::string root = temp.Path();
    const std::string absoluteDocuments = root + "/Elsewhere/Docs";
    const std::string absoluteLine = "XDG_DOCUMENTS_DIR=\"" + absoluteDocuments + "\"";
    // Absolute, but with a step up in the middle, so it must be rejected for the climb and not for
    // being relative.
    const std::string climbing = root + "/../x";
    const FolderCase cases[] = {
        {"environment wins", absoluteDocuments.c_str(), "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"", "", "/Elsewhere/Docs"},
        {"user-dirs with $HOME", nullptr, "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"", "", "/Papers"},
        {"user-dirs absolute", nullptr, absoluteLine.c_str(), "", "/Elsewhere/Docs"},
        {"no user-dirs", nullptr, nullptr, "", "/Documents"},
        {"relative environment ignored", "Docs", nullptr, "", "/Documents"},
        {"climbing environment ignored", climbing.c_str(), nullptr, "", "/Documents"},
        {"no home at all", nullptr, nullptr, nullptr, nullptr},
    };
    for (const FolderCase& c : cases)
    {
        // Removes the file of the previous case, which would otherwise answer for a case that
        // should have none.
        std::filesystem::remove_all(root + "/config");
        // The comment line and the indentation are there on purpose: the reader has to skip the
        // one and accept the other.
        if (c.m_userDirsLine != nullptr)
            temp.WriteFile("config/user-dirs.dirs", std::string("# comment\n  ") + c.m_userDirsLine + "\n");
        EnvironmentScope documents("XDG_DOCUMENTS_DIR", c.m_documents);
        // Points the lookup at the temp folder in every case, so the user's own user-dirs file is
        // never read.
        EnvironmentScope config("XDG_CONFIG_HOME", (root + "/config").c_str());
        // Kept in a named string so that the pointer passed on the next line stays valid.
        const std::string home = c.m_home != nullptr ? root + c.m_home : std::string();
        EnvironmentScope homeScope("HOME", c.m_home != nullptr ? home.c_str() : nullptr);

        PosixHostFileSystem files;
        std::string folder;
        const bool found = files.GetDocumentsFolder(folder);
        // Stops at a mismatch, since the path comparison below only makes sense when a folder was
        // both expected and found.
        ASSERT_EQ(found, c.m_expected != nullptr) << c.m_description;
        if (found)
        {
            EXPECT_EQ(folder, root + c.m_expected) << c.m_description;
        }
    }
}

TEST(PosixHostFileSystem, DriveFolderIsInTheStateHome)
{
    {
        EnvironmentScope state("XDG_STATE_HOME", "/var/state");
        EXPECT_EQ(PosixHostFileSystem::DriveFolderFromEnvironment(), "/var/state/tamsol-pelorand");
    }
    {
        // Without a state home the folder falls back to .local/state under HOME, and the slash at
        // the end of HOME is not doubled.
        EnvironmentScope state("XDG_STATE_HOME", nullptr);
        EnvironmentScope home("HOME", "/home/player/");
        EXPECT_EQ(PosixHostFileSystem::DriveFolderFromEnvironment(), "/home/player/.local/state/tamsol-pelorand");
    }
    {
        // A relative state home is ignored and there is no HOME to fall back on, so the result is
        // empty. Drive paths then have nowhere to go and must fail instead of landing in the
        // current folder.
        EnvironmentScope state("XDG_STATE_HOME", "relative/state");
        EnvironmentScope home("HOME", nullptr);
        EXPECT_EQ(PosixHostFileSystem::DriveFolderFromEnvironment(), "");
        PosixHostFileSystem files;
        std::string host;
        EXPECT_FALSE(files.ToHostPath("D:\\HeapDump.txt", host)) << "a drive path went somewhere unnamed";
        EXPECT_FALSE(files.AppendText("D:\\HeapDump.txt", "x"));
    }
}

TEST(PosixHostFileSystem, ExecutablePathIsThisProgram)
{
    PosixHostFileSystem files;
    std::string path;
    ASSERT_TRUE(files.GetExecutablePath(path));
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '/');
    // Ties the test to the name of the test program: renaming the binary means changing this line
    // too.
    EXPECT_EQ(std::filesystem::path(path).filename(), "platform_tests");
    EXPECT_TRUE(files.FileExists(path));
}

TEST(PosixHostFileSystem, ANamedPipeIsRefusedWithoutHanging)
{
    TempFolder temp;
    ASSERT_TRUE(temp.IsMade());
    const std::string pipe = temp.Path() + "/Pipe.bin";
    // Opening a pipe normally waits until the other end is opened, and nobody opens it here, so a
    // plain open would block the test for good. The owner may read and write it, so permissions
    // are not the reason for the refusal.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    PosixHostFileSystem files;
    EXPECT_EQ(files.OpenFile(pipe, EOpenMode_Read), nullptr);
    EXPECT_EQ(files.OpenFile(pipe, EOpenMode_WriteOpenAlways), nullptr);
    // The asynchronous reader opens files by its own call, so it is checked separately.
    std::unique_ptr<AsyncReadFile> async = files.CreateAsyncReadFile();
    EXPECT_FALSE(async->Open(pipe));
}

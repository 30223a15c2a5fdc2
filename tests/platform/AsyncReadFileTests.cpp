/*
 * Runs the same asynchronous read interface against two file systems: one on real files, whose
 * reads a worker finishes, and one in memory, whose reads follow a script. In both, a test opens a
 * file, issues a read into its own buffer and polls GetReadResult until the result is no longer
 * pending. The buffer has to stay alive until that result arrives or the file is closed. The
 * checks cover byte counts, the end of the file, refusals, failures and bytes that must stay
 * untouched.
 */
#include "tests/support/TempFolder.h"

#include "platform/files/AsyncReadFile.h"
#include "platform/null/MemoryAsyncReadFile.h"
#include "platform/null/MemoryHostFileSystem.h"
#include "platform/posix/PosixHostFileSystem.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sched.h>
#include <sys/mman.h>
#include <vector>

namespace
{
constexpr uint8_t kUntouched = 0xCD;   ///< fills destinations so that stray writes show

std::string Pattern(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>('A' + (i * 7 + i / 251) % 26);
    return bytes;
}

/// Polls until the read is no longer pending; the worker finishes it on its own.
ReadResult WaitForResult(AsyncReadFile& file)
{
    ReadResult result = file.GetReadResult();
    while (result.m_result == EReadResult_Pending)
    {
        // Gives the processor to the worker instead of spinning through the whole time slice.
        sched_yield();
        result = file.GetReadResult();
    }
    return result;
}

class PosixAsyncReadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.IsMade());
        // 5000 bytes is no multiple of 2048 or 4096, so reads in such blocks run into the end of
        // the file: 5000 - 4096 leaves 904.
        m_block = Pattern(5000);
        // Written in mixed case with a slash, while the tests ask for upper or lower case with
        // backslashes; the file system has to match the two.
        m_temp.WriteFile("Data/Block.bin", m_block);
        m_temp.WriteFile("Data/One.bin", "Q");
    }

    /// The game's spelling of a file below the temporary folder.
    std::string Game(const std::string& tail) const { return m_temp.Path() + "\\" + tail; }

    // Declared first and so destroyed last, after the file system that worked inside the folder.
    TempFolder m_temp;
    std::string m_block;
    PosixHostFileSystem m_files;
};

struct ReadCase
{
    const char* m_file;
    uint32_t m_offset;
    uint32_t m_length;
    EReadResult m_result;
    uint32_t m_transferred;
};
}

TEST_F(PosixAsyncReadTest, ReadsTellHowManyBytesTheyTransferredAndWhetherTheFileEnded)
{
    // The end is reported when fewer bytes arrive than were asked for. 100 + 4900 stops exactly at
    // 5000 and is complete, 4096 + 2048 gets 904 bytes, and an offset of 6144 lies past the end
    // and gets none. A length of zero is complete.
    const ReadCase cases[] = {
        {"DATA\\BLOCK.BIN", 0, 4096, EReadResult_Complete, 4096},
        {"DATA\\BLOCK.BIN", 100, 4900, EReadResult_Complete, 4900},
        {"DATA\\BLOCK.BIN", 4096, 2048, EReadResult_EndOfFile, 904},
        {"DATA\\BLOCK.BIN", 6144, 2048, EReadResult_EndOfFile, 0},
        {"DATA\\BLOCK.BIN", 0, 0, EReadResult_Complete, 0},
        {"data\\one.bin", 0, 2048, EReadResult_EndOfFile, 1},
    };
    // One object serves all the cases, so each Open after the first also replaces a file that is
    // still open.
    std::unique_ptr<AsyncReadFile> file = m_files.CreateAsyncReadFile();
    for (const ReadCase& c : cases)
    {
        ASSERT_TRUE(file->Open(Game(c.m_file))) << c.m_file;
        const std::string contents = std::string(c.m_file) == "data\\one.bin" ? "Q" : m_block;
        EXPECT_EQ(file->GetSize(), contents.size());

        // The 16 spare bytes reveal a write past the requested length. They also give the
        // zero-length case a real pointer, since a null destination is refused.
        std::vector<uint8_t> destination(c.m_length + 16, kUntouched);
        ASSERT_EQ(file->IssueRead(c.m_offset, destination.data(), c.m_length), EIssueResult_Issued);
        const ReadResult result = WaitForResult(*file);
        EXPECT_EQ(result.m_result, c.m_result) << c.m_file << " @" << c.m_offset;
        EXPECT_EQ(result.m_bytesTransferred, c.m_transferred) << c.m_file << " @" << c.m_offset;
        EXPECT_EQ(result.m_errorCode, 0);
        // substr throws when its start lies past the end, so the offset of 6144 is held to 5000
        // and gives an empty string.
        EXPECT_EQ(std::string(destination.begin(), destination.begin() + c.m_transferred),
                  contents.substr(std::min<size_t>(c.m_offset, contents.size()), c.m_transferred));
        for (size_t i = c.m_transferred; i < destination.size(); ++i)
            ASSERT_EQ(destination[i], kUntouched) << "byte " << i << " past the transfer was written";

        // A finished result stays until the next read.
        const ReadResult again = file->GetReadResult();
        // Polling does not use the result up.
        EXPECT_EQ(again.m_result, result.m_result);
        EXPECT_EQ(again.m_bytesTransferred, result.m_bytesTransferred);
    }
}

TEST_F(PosixAsyncReadTest, AReadTheHostRefusesFailsWithItsErrorCode)
{
    std::unique_ptr<AsyncReadFile> file = m_files.CreateAsyncReadFile();
    ASSERT_TRUE(file->Open(Game("DATA\\BLOCK.BIN")));
    const long page = sysconf(_SC_PAGESIZE);
    // A page without access rights: when the kernel itself copies into it, the read call fails
    // with EFAULT instead of raising a signal, which gives a dependable host error.
    void* forbidden = mmap(nullptr, static_cast<size_t>(page), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(forbidden, MAP_FAILED);
    ASSERT_EQ(file->IssueRead(0, forbidden, 2048), EIssueResult_Issued);
    const ReadResult result = WaitForResult(*file);
    // Unmapped after the result is in, because until then the worker may still use the address.
    munmap(forbidden, static_cast<size_t>(page));
    EXPECT_EQ(result.m_result, EReadResult_Failed);
    EXPECT_EQ(result.m_errorCode, EFAULT);
    EXPECT_EQ(result.m_bytesTransferred, 0u);

    // The same file reads again once the fault is gone.
    std::vector<uint8_t> destination(2048);
    ASSERT_EQ(file->IssueRead(0, destination.data(), 2048), EIssueResult_Issued);
    EXPECT_EQ(WaitForResult(*file).m_result, EReadResult_Complete);
}

TEST_F(PosixAsyncReadTest, OpeningAndIssuingRefuseWhatCannotBeRead)
{
    std::unique_ptr<AsyncReadFile> file = m_files.CreateAsyncReadFile();
    uint8_t buffer[16];
    // A file that has not been opened answers at once with a failure, not with pending, so a
    // polling loop ends.
    EXPECT_EQ(file->GetReadResult().m_result, EReadResult_Failed);
    EXPECT_EQ(file->IssueRead(0, buffer, sizeof buffer), EIssueResult_Failed) << "a closed file issued a read";
    // A missing file, a folder and a path that climbs through \"..\" are all refused, even though
    // the last would lead to an existing file.
    EXPECT_FALSE(file->Open(Game("DATA\\MISSING.BIN")));
    EXPECT_FALSE(file->Open(Game("DATA")));
    EXPECT_FALSE(file->Open(Game("DATA\\..\\DATA\\BLOCK.BIN")));
    EXPECT_FALSE(file->IsOpen());
    EXPECT_EQ(file->GetSize(), 0u);

    ASSERT_TRUE(file->Open(Game("DATA\\BLOCK.BIN")));
    const ReadResult none = file->GetReadResult();
    EXPECT_EQ(none.m_result, EReadResult_Failed);
    // A code of its own tells \"nothing was asked for\" apart from an error of the host.
    EXPECT_EQ(none.m_errorCode, AsyncReadFile::kNoReadIssued);
    EXPECT_EQ(file->IssueRead(0, nullptr, 16), EIssueResult_Failed);
    EXPECT_TRUE(file->SetHostPosition(2048));
    file->Close();
    EXPECT_FALSE(file->SetHostPosition(0));
}

TEST_F(PosixAsyncReadTest, ReadsOfSeveralFilesAllFinishThroughTheOneWorker)
{
    constexpr int kFiles = 6;
    std::vector<std::unique_ptr<AsyncReadFile>> files;
    // Sized before the first read is issued, so the buffers do not move while the worker writes
    // into them.
    std::vector<std::vector<uint8_t>> destinations(kFiles, std::vector<uint8_t>(2048, kUntouched));
    for (int i = 0; i < kFiles; ++i)
    {
        files.push_back(m_files.CreateAsyncReadFile());
        ASSERT_TRUE(files.back()->Open(Game("DATA\\BLOCK.BIN")));
        // The highest offset is 5 * 512 = 2560, and 2560 + 2048 = 4608 stays below 5000, so no
        // read meets the end of the file.
        ASSERT_EQ(files.back()->IssueRead(static_cast<uint32_t>(i) * 512, destinations[i].data(), 2048),
                  EIssueResult_Issued);
    }
    for (int i = 0; i < kFiles; ++i)
    {
        // Waits in the order of issue; a read that finished earlier simply keeps its result until
        // its turn.
        const ReadResult result = WaitForResult(*files[i]);
        EXPECT_EQ(result.m_result, EReadResult_Complete);
        EXPECT_EQ(std::string(destinations[i].begin(), destinations[i].end()), m_block.substr(i * 512, 2048));
    }
}

TEST_F(PosixAsyncReadTest, ClosingWithAReadInFlightLeavesTheDestinationAlone)
{
    // Eight megabytes make it likely that the read is still running when Close is called, and the
    // four rounds repeat the chance.
    const std::string large = Pattern(8 * 1024 * 1024);
    m_temp.WriteFile("Data/Large.bin", large);
    std::unique_ptr<AsyncReadFile> file = m_files.CreateAsyncReadFile();
    for (int round = 0; round < 4; ++round)
    {
        ASSERT_TRUE(file->Open(Game("DATA\\LARGE.BIN")));
        auto destination = std::make_unique<std::vector<uint8_t>>(large.size());
        ASSERT_EQ(file->IssueRead(0, destination->data(), static_cast<uint32_t>(large.size())), EIssueResult_Issued);
        // Once Close returns, the buffer belongs to the test again, so Close must end the worker's
        // use of it first.
        file->Close();
        // Freed at once: a worker still writing into it would be caught by the address sanitizer.
        destination.reset();
        EXPECT_FALSE(file->IsOpen());
    }
}

namespace
{
class MemoryAsyncReadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_block = Pattern(5000);
        ASSERT_TRUE(m_files.AddFile("/game/DATA/BLOCK.BIN", std::vector<uint8_t>(m_block.begin(), m_block.end())));
        ASSERT_TRUE(m_files.AddFile("/game/DATA/OTHER.BIN", std::vector<uint8_t>(m_block.begin(), m_block.end())));
        // m_file is declared after m_files and is therefore destroyed before the file system that
        // made it.
        m_file = m_files.CreateAsyncReadFile();
        ASSERT_TRUE(m_file->Open("\\GAME\\DATA\\BLOCK.BIN"));
    }

    MemoryHostFileSystem m_files;
    std::string m_block;
    std::unique_ptr<AsyncReadFile> m_file;
};
}

TEST_F(MemoryAsyncReadTest, ASlowReadStaysPendingForItsPollsAndLeavesTheDestinationAlone)
{
    MemoryReadScript slow;
    // Time is counted in polls here: three answers are pending and the fourth brings the data.
    slow.m_pendingPolls = 3;
    ASSERT_TRUE(m_files.SetReadScript("/GAME/DATA/block.bin", slow));

    std::vector<uint8_t> destination(2048, kUntouched);
    ASSERT_EQ(m_file->IssueRead(2048, destination.data(), 2048), EIssueResult_Issued);
    for (int poll = 0; poll < 3; ++poll)
    {
        ASSERT_EQ(m_file->GetReadResult().m_result, EReadResult_Pending) << "poll " << poll;
        EXPECT_EQ(destination[0], kUntouched);
        // The refused second read neither disturbs the one in flight nor counts as a poll.
        EXPECT_EQ(m_file->IssueRead(0, destination.data(), 16), EIssueResult_Failed) << "two reads in flight";
    }
    const ReadResult result = m_file->GetReadResult();
    EXPECT_EQ(result.m_result, EReadResult_Complete);
    EXPECT_EQ(result.m_bytesTransferred, 2048u);
    EXPECT_EQ(std::string(destination.begin(), destination.end()), m_block.substr(2048, 2048));

    // Each read waits its polls; another file without a script of its own does not.
    ASSERT_EQ(m_file->IssueRead(0, destination.data(), 16), EIssueResult_Issued);
    // The script's poll count starts afresh for the second read instead of being used up by the
    // first.
    EXPECT_EQ(m_file->GetReadResult().m_result, EReadResult_Pending);
    std::unique_ptr<AsyncReadFile> other = m_files.CreateAsyncReadFile();
    ASSERT_TRUE(other->Open("/game/data/other.bin"));
    ASSERT_EQ(other->IssueRead(0, destination.data(), 16), EIssueResult_Issued);
    EXPECT_EQ(other->GetReadResult().m_result, EReadResult_Complete);
}

TEST_F(MemoryAsyncReadTest, ScriptedFailuresAreUsedUpOneAfterAnother)
{
    MemoryReadScript failing;
    // The two counters run in turn: issues one and two are refused, the third is accepted but its
    // read fails, and the fourth succeeds.
    failing.m_failingIssues = 2;
    failing.m_failingReads = 1;
    failing.m_failureCode = 23;
    ASSERT_TRUE(m_files.SetReadScript("\\GAME\\DATA\\BLOCK.BIN", failing));

    std::vector<uint8_t> destination(4096, kUntouched);
    EXPECT_EQ(m_file->IssueRead(0, destination.data(), 4096), EIssueResult_Failed);
    EXPECT_EQ(m_file->IssueRead(0, destination.data(), 4096), EIssueResult_Failed);
    ASSERT_EQ(m_file->IssueRead(0, destination.data(), 4096), EIssueResult_Issued);
    const ReadResult failed = m_file->GetReadResult();
    EXPECT_EQ(failed.m_result, EReadResult_Failed);
    EXPECT_EQ(failed.m_errorCode, 23);
    // A failed read leaves the destination as it was.
    EXPECT_EQ(destination[0], kUntouched);

    ASSERT_EQ(m_file->IssueRead(0, destination.data(), 4096), EIssueResult_Issued);
    EXPECT_EQ(m_file->GetReadResult().m_result, EReadResult_Complete);
    EXPECT_EQ(std::string(destination.begin(), destination.end()), m_block.substr(0, 4096));
}

TEST_F(MemoryAsyncReadTest, LongReadsCanBeRefusedForResourcesAndReadsCanEndEarly)
{
    constexpr uint32_t kResourceLimit = 262'144;
    std::vector<uint8_t> big(kResourceLimit + 2048);
    ASSERT_TRUE(m_files.AddFile("/game/DATA/BIG.BIN", big));
    MemoryReadScript limited;
    // The limit itself is still allowed: 262144 bytes pass, while 264192 are refused.
    limited.m_noResourcesAbove = kResourceLimit;
    // Applies to files without a script of their own. BLOCK.BIN gets one below, which takes effect
    // although SetUp has already opened the file.
    m_files.SetDefaultReadScript(limited);

    std::unique_ptr<AsyncReadFile> file = m_files.CreateAsyncReadFile();
    ASSERT_TRUE(file->Open("\\GAME\\DATA\\BIG.BIN"));
    std::vector<uint8_t> destination(big.size());
    EXPECT_EQ(file->IssueRead(0, destination.data(), static_cast<uint32_t>(big.size())), EIssueResult_NoResources);
    ASSERT_EQ(file->IssueRead(0, destination.data(), kResourceLimit), EIssueResult_Issued);
    EXPECT_EQ(file->GetReadResult().m_result, EReadResult_Complete);

    MemoryReadScript shortReads;
    shortReads.m_shortReadBytes = 100;
    ASSERT_TRUE(m_files.SetReadScript("\\GAME\\DATA\\BLOCK.BIN", shortReads));
    ASSERT_EQ(m_file->IssueRead(0, destination.data(), 2048), EIssueResult_Issued);
    const ReadResult cut = m_file->GetReadResult();
    // A shortened read looks like the end of the file, although 5000 bytes would have filled the
    // request.
    EXPECT_EQ(cut.m_result, EReadResult_EndOfFile);
    EXPECT_EQ(cut.m_bytesTransferred, 100u);

    const std::vector<MemoryReadRecord> issued = m_files.GetIssuedReads();
    ASSERT_EQ(issued.size(), 2u) << "refused reads are not recorded";
    // The record keeps the path under which the file was added, not the spelling used to open it.
    EXPECT_EQ(issued[0].m_hostPath, "/game/DATA/BIG.BIN");
    EXPECT_EQ(issued[0].m_length, kResourceLimit);
    EXPECT_EQ(issued[1].m_hostPath, "/game/DATA/BLOCK.BIN");
    EXPECT_EQ(issued[1].m_offset, 0u);
    EXPECT_EQ(issued[1].m_length, 2048u);
}

TEST_F(MemoryAsyncReadTest, ReadsEndAtTheEndOfTheFileAndTheHostPositionIsKept)
{
    std::vector<uint8_t> destination(2048, kUntouched);
    ASSERT_EQ(m_file->IssueRead(4096, destination.data(), 2048), EIssueResult_Issued);
    const ReadResult result = m_file->GetReadResult();
    EXPECT_EQ(result.m_result, EReadResult_EndOfFile);
    EXPECT_EQ(result.m_bytesTransferred, 904u);
    // The first byte after the 904 transferred.
    EXPECT_EQ(destination[904], kUntouched);

    // 6144 lies past the 5000 bytes of the file and is accepted all the same.
    ASSERT_TRUE(m_file->SetHostPosition(6144));
    // GetHostPosition is reached through the memory class; the cast holds because m_files made
    // this object.
    EXPECT_EQ(static_cast<MemoryAsyncReadFile&>(*m_file).GetHostPosition(), 6144u);
    m_file->Close();
    EXPECT_EQ(m_file->IssueRead(0, destination.data(), 16), EIssueResult_Failed);
}

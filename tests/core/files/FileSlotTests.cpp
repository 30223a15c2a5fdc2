/*
 * Checks that files read through numbered slots arrive intact in whole 2048-byte blocks, and that
 * bad requests and failing hosts are answered without harm to the caller's memory. The tests put
 * files into a FileSystemTestScope, open them, start a read with FileSlotRead and drive it with
 * FileSlotIsBusy or FileSlotWait. Starting a read merely queues it; polling issues it, and polling
 * one slot also moves on reads queued earlier by others. The first group runs on both backends,
 * the next scripts delays, failures and refusals on the memory backend, and the last polls from
 * two threads.
 */
#include "core/files/FileSlots.h"
#include "core/files/FileSystem.h"
#include "core/files/HostFileDevice.h"
#include "core/registry/ObjectPool.h"
#include "core/registry/ObjectPoolIds.h"
#include "tests/support/FileSystemTestScope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr uint32_t kBlock = FileSystem::kBlockSize;
// Differs from the zero used as padding, so a byte that was not written can be told from one that
// was padded.
constexpr uint8_t kUntouched = 0xCD;

// Rounds up to whole blocks: 300 gives 2347 / 2048 = 1 block or 2048, 5000 gives 3 blocks or 6144,
// and 0 stays 0.
uint32_t RoundUp(uint32_t bytes)
{
    return (bytes + kBlock - 1) / kBlock * kBlock;
}

/// The file's bytes as the slots deliver them: padded with zeros to whole blocks.
std::vector<uint8_t> Padded(std::vector<uint8_t> bytes)
{
    // The rounded size is not below the current one, so this just appends zeros: 300 bytes gain
    // 1748.
    bytes.resize(RoundUp(static_cast<uint32_t>(bytes.size())), 0);
    return bytes;
}

/// Reads `length` bytes from `position` through the slot and waits; the bytes, or empty when
/// the read was refused or failed.
std::vector<uint8_t> ReadAt(int slot, int32_t position, uint32_t length)
{
    // The slot wants capacity for whole blocks, so the buffer is rounded up even when `length` is
    // not.
    std::vector<uint8_t> buffer(RoundUp(length), kUntouched);
    // Seeking clamps to the padded size and answers -1 for a closed slot, so an answer other than
    // the requested position means it was not reached.
    if (FileSlotSeek(slot, position) != position)
        return {};
    if (!FileSlotRead(slot, buffer.data(), length, static_cast<uint32_t>(buffer.size())) || !FileSlotWait(slot))
        return {};
    return buffer;
}

// ---- Behaviour common to both backends ------------------------------------------------------

class FileSlotTest : public ::testing::TestWithParam<EPlatformBackend>
{
protected:
    void SetUp() override { ASSERT_TRUE(m_scope.IsReady()); }

    int Open(const char* path)
    {
        // A helper that returns a value cannot use ASSERT, so a failed open is recorded here and
        // the caller goes on with kNoFileSlot.
        const int slot = FileSlotOpen(path, EFileSlotMode_Read);
        EXPECT_NE(slot, kNoFileSlot) << path;
        return slot;
    }

    FileSystemTestScope m_scope{GetParam()};
};

TEST_P(FileSlotTest, AOneByteFileReadsAsOneBlockWithAZeroTail)
{
    m_scope.Put("One.bin", std::vector<uint8_t>{0x5A});
    // The name differs in case from the one stored, so the lookup has to ignore case on either
    // backend.
    const int slot = Open("ONE.BIN");
    EXPECT_EQ(FileSlotSize(slot), 2048);

    std::vector<uint8_t> block(kBlock, kUntouched);
    // The length is 1, but the capacity must hold the block that is really delivered.
    ASSERT_TRUE(FileSlotRead(slot, block.data(), 1, kBlock));
    EXPECT_TRUE(FileSlotWait(slot));
    EXPECT_FALSE(FileSlotHasFailed(slot));
    EXPECT_EQ(block[0], 0x5A);
    EXPECT_EQ(std::count(block.begin() + 1, block.end(), 0), 2047);

    // The position is now 2048, the end of the padded file: a further read is refused at once.
    std::vector<uint8_t> second(kBlock, kUntouched);
    EXPECT_FALSE(FileSlotRead(slot, second.data(), 1, kBlock));
    EXPECT_FALSE(FileSlotIsBusy(slot));
    // A refused read marks the slot as failed although nothing was queued, so a caller that checks
    // just the flag still learns of it.
    EXPECT_TRUE(FileSlotHasFailed(slot));
    EXPECT_EQ(std::count(second.begin(), second.end(), kUntouched), 2048);
    FileSlotClose(slot);
}

TEST_P(FileSlotTest, SeekMovesWithinTheBlockPaddedSize)
{
    m_scope.Put("Five.bin", PatternBytes(5000));
    const int slot = Open("five.bin");
    HostFileDevice* device = FileSlotTable::Instance().Device(slot);
    ASSERT_NE(device, nullptr);
    // The device keeps both sizes: the true 5000 bytes and the padded 6144, which is three blocks.
    // Seeks are bounded by the padded one.
    EXPECT_EQ(device->FileSize(), 5000u);
    EXPECT_EQ(device->Size(), 6144);

    struct SeekCase
    {
        int32_t m_offset;
        uint32_t m_origin;
        int32_t m_expected;
    };
    // The cases share one device and run in order, since those from the current position build on
    // the case before: 4096 + 1000 = 5096, then 5096 - 6000 clamps to 0. An offset from the end is
    // subtracted, so 100 gives 6144 - 100 = 6044, while -10 would pass the end and clamps to 6144.
    // An unknown origin answers -1, and the host pointer flag may be combined with an origin.
    const SeekCase cases[] = {
        {100, HostFileDevice::ESeekOrigin_End, 6044},
        {-5, HostFileDevice::ESeekOrigin_Start, 0},
        {4096, HostFileDevice::ESeekOrigin_Start, 4096},
        {1000, HostFileDevice::ESeekOrigin_Current, 5096},
        {-6000, HostFileDevice::ESeekOrigin_Current, 0},
        {99999, HostFileDevice::ESeekOrigin_Start, 6144},
        {-10, HostFileDevice::ESeekOrigin_End, 6144},
        {7, 3, -1},
        {2048, HostFileDevice::ESeekOrigin_Start | HostFileDevice::kSeekMovesHostPointer, 2048},
        {0, 0x7FFFFFFFu, -1},
    };
    for (const SeekCase& c : cases)
        EXPECT_EQ(device->Seek(c.m_offset, c.m_origin), c.m_expected) << c.m_offset << " from " << c.m_origin;

    // A read starts at the block holding the position.
    EXPECT_EQ(FileSlotSeek(slot, 2100), 2100);
    std::vector<uint8_t> block(kBlock);
    ASSERT_TRUE(FileSlotRead(slot, block.data(), kBlock, kBlock));
    ASSERT_TRUE(FileSlotWait(slot));
    const std::vector<uint8_t> expected = PatternBytes(5000);
    // The block covers bytes 2048 to 4095, all inside the 5000-byte file, so no padding takes part
    // in the comparison.
    EXPECT_TRUE(std::equal(block.begin(), block.end(), expected.begin() + 2048));
    FileSlotClose(slot);
    // A closed slot number is still answered, with -1 for size and seek.
    EXPECT_EQ(FileSlotSize(slot), -1);
    EXPECT_EQ(FileSlotSeek(slot, 0), -1);
}

TEST_P(FileSlotTest, AReadNeverWritesOutsideTheCapacityItWasGiven)
{
    m_scope.Put("Small.bin", PatternBytes(300));
    const int slot = Open("Small.bin");

    // Guard bytes on both sides of the destination show any write outside it.
    constexpr size_t kGuard = 64;
    // Guard, one block, guard: 64 + 2048 + 64 = 2176 bytes, with the destination starting at 64.
    std::vector<uint8_t> memory(kGuard + kBlock + kGuard, kUntouched);
    uint8_t* const destination = memory.data() + kGuard;

    // A destination sized to the length, not to the block, is refused untouched.
    EXPECT_FALSE(FileSlotRead(slot, destination, 300, 300));
    // One byte short of the block is refused as well; the requested length of 300 does not count,
    // since the whole block would be written.
    EXPECT_FALSE(FileSlotRead(slot, destination, 300, kBlock - 1));
    EXPECT_FALSE(FileSlotRead(slot, nullptr, 300, kBlock));
    EXPECT_TRUE(FileSlotHasFailed(slot));
    EXPECT_FALSE(FileSlotIsBusy(slot));
    // Reading nothing succeeds at once and writes nothing, not even before the destination.
    EXPECT_TRUE(FileSlotRead(slot, destination, 0, 0));
    EXPECT_FALSE(FileSlotIsBusy(slot));
    EXPECT_FALSE(FileSlotHasFailed(slot));
    // Covers the three refused reads and the empty one together: no byte of guards or destination
    // has changed.
    EXPECT_EQ(std::count(memory.begin(), memory.end(), kUntouched), static_cast<long>(memory.size()));

    ASSERT_TRUE(FileSlotRead(slot, destination, 300, kBlock));
    EXPECT_TRUE(FileSlotWait(slot));
    const std::vector<uint8_t> expected = Padded(PatternBytes(300));
    EXPECT_TRUE(std::equal(destination, destination + kBlock, expected.begin()));
    EXPECT_EQ(std::count(memory.begin(), memory.begin() + kGuard, kUntouched), static_cast<long>(kGuard));
    EXPECT_EQ(std::count(memory.end() - kGuard, memory.end(), kUntouched), static_cast<long>(kGuard));
    FileSlotClose(slot);
}

TEST_P(FileSlotTest, StreamedReadsMatchTheFileByteForByte)
{
    // Large enough to be delivered in several pieces by either backend, with a ragged end.
    const std::vector<uint8_t> first = PatternBytes(700 * 1024 + 123, 7);
    const std::vector<uint8_t> second = PatternBytes(90 * 1024 + 1, 99);
    m_scope.Put("Data/First.chunk", first);
    m_scope.Put("Data/Second.chunk", second);
    const int a = Open("DATA\\FIRST.CHUNK");
    const int b = Open("DATA\\SECOND.CHUNK");
    const std::vector<uint8_t> paddedFirst = Padded(first);
    const std::vector<uint8_t> paddedSecond = Padded(second);

    // The whole file in one read.
    EXPECT_EQ(ReadAt(a, 0, static_cast<uint32_t>(first.size())), paddedFirst);

    // Pieces of both files with their reads queued together, polled through one slot only.
    constexpr uint32_t kPiece = 64 * 1024;
    std::vector<uint8_t> fromFirst(paddedFirst.size(), kUntouched);
    std::vector<uint8_t> fromSecond(paddedSecond.size(), kUntouched);
    for (uint32_t offset = 0; offset < fromFirst.size(); offset += kPiece)
    {
        const uint32_t firstLength = std::min<uint32_t>(kPiece, static_cast<uint32_t>(fromFirst.size()) - offset);
        ASSERT_EQ(FileSlotSeek(a, static_cast<int32_t>(offset)), static_cast<int32_t>(offset));
        ASSERT_TRUE(FileSlotRead(a, fromFirst.data() + offset, firstLength, firstLength));
        // The second file is finished after two pieces, 65536 and 28672 bytes, while the first
        // takes eleven, so the later rounds read the first alone.
        if (offset < fromSecond.size())
        {
            const uint32_t secondLength =
                std::min<uint32_t>(kPiece, static_cast<uint32_t>(fromSecond.size()) - offset);
            ASSERT_EQ(FileSlotSeek(b, static_cast<int32_t>(offset)), static_cast<int32_t>(offset));
            ASSERT_TRUE(FileSlotRead(b, fromSecond.data() + offset, secondLength, secondLength));
            // The second file's read was queued behind the first's, so waiting for it drives both;
            // the wait on the first slot below then confirms its result.
            EXPECT_TRUE(FileSlotWait(b));
        }
        EXPECT_TRUE(FileSlotWait(a));
    }
    EXPECT_EQ(fromFirst, paddedFirst);
    EXPECT_EQ(fromSecond, paddedSecond);
    EXPECT_FALSE(m_scope.Files().IsReading());
    EXPECT_EQ(m_scope.Files().QueuedCount(), 0u);
    FileSlotClose(a);
    FileSlotClose(b);
}

TEST_P(FileSlotTest, SlotsRunOutAtThirtyTwoAndTheTableGoesWithTheLastClose)
{
    m_scope.Put("A.bin", PatternBytes(10));
    // Slots open for reading; write mode is refused even though the file exists.
    EXPECT_EQ(FileSlotOpen("A.bin", EFileSlotMode_Write), kNoFileSlot);
    EXPECT_EQ(FileSlotOpen("Missing.bin", EFileSlotMode_Read), kNoFileSlot);
    // A failed open leaves no table (and no devices) behind.
    EXPECT_FALSE(FileSlotTable::Instance().IsMade());
    EXPECT_EQ(ObjectPool::FreeCount(EObjectPool_FileDevices), FileSystemTestScope::kReservedDevices);

    std::vector<int> slots;
    // With nothing open, slots are handed out from 0 upwards, so the numbers equal the loop index
    // up to 31.
    for (int i = 0; i < kFileSlotCount; ++i)
        slots.push_back(FileSlotOpen("A.bin", EFileSlotMode_Read));
    for (int i = 0; i < kFileSlotCount; ++i)
        EXPECT_EQ(slots[i], i);
    EXPECT_EQ(FileSlotOpen("A.bin", EFileSlotMode_Read), kNoFileSlot);
    // The refused thirty-third open must not keep a device, so exactly one per open slot is
    // missing from the pool.
    EXPECT_EQ(ObjectPool::FreeCount(EObjectPool_FileDevices), FileSystemTestScope::kReservedDevices - kFileSlotCount);

    // A freed slot is the next one handed out.
    FileSlotClose(5);
    EXPECT_EQ(FileSlotOpen("A.bin", EFileSlotMode_Read), 5);
    FileSlotClose(5);
    FileSlotClose(5);   // closing a slot twice changes nothing
    // Slot 5 was closed twice but is counted once; a second count would drop the table while other
    // slots are still open.
    EXPECT_EQ(FileSlotTable::Instance().OpenCount(), kFileSlotCount - 1);

    // This also closes slot 5 once more, which is harmless as shown above.
    for (int slot : slots)
        FileSlotClose(slot);
    EXPECT_FALSE(FileSlotTable::Instance().IsMade());
    EXPECT_EQ(ObjectPool::FreeCount(EObjectPool_FileDevices), FileSystemTestScope::kReservedDevices);
    // With the table gone, a slot reads as failed and not busy, so a loop that waits for it to
    // finish would end.
    EXPECT_TRUE(FileSlotHasFailed(0));
    EXPECT_FALSE(FileSlotIsBusy(0));

    // Opening again makes the table afresh and numbering restarts at 0.
    EXPECT_EQ(FileSlotOpen("A.bin", EFileSlotMode_Read), 0);
    EXPECT_TRUE(FileSlotTable::Instance().IsMade());
    FileSlotClose(0);
}

TEST_P(FileSlotTest, ClosingASlotWaitsForItsRead)
{
    const std::vector<uint8_t> bytes = PatternBytes(300 * 1024);
    m_scope.Put("Big.bin", bytes);
    // Memory() is null on the real backend, where the read runs at the host's own pace; the delay
    // applies to the memory backend alone.
    if (MemoryHostFileSystem* memory = m_scope.Memory())
    {
        MemoryReadScript slow;
        slow.m_pendingPolls = 20;
        memory->SetDefaultReadScript(slow);
    }
    const int slot = Open("Big.bin");
    std::vector<uint8_t> buffer(bytes.size(), kUntouched);
    // The file is exactly 150 blocks, so the buffer needs no padding and its size serves as both
    // length and capacity.
    ASSERT_TRUE(FileSlotRead(slot, buffer.data(), static_cast<uint32_t>(buffer.size()),
                             static_cast<uint32_t>(buffer.size())));
    FileSlotClose(slot);
    // Nothing polled the read before the close, so a full buffer shows that the close itself drove
    // it to the end. Otherwise the host could still write into memory its owner has since
    // released.
    EXPECT_EQ(buffer, bytes);
    EXPECT_EQ(m_scope.Files().QueuedCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Backends, FileSlotTest, ::testing::Values(EPlatformBackend_Real, EPlatformBackend_Null),
                         [](const auto& entry) { return entry.param == EPlatformBackend_Real ? "Posix" : "Memory"; });

// ---- Scripted reads on the memory backend ---------------------------------------------------

class ScriptedFileSlotTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_scope.IsReady());
        // The scope owns the memory host; the fixture keeps a plain pointer to it, valid as long
        // as m_scope.
        m_memory = m_scope.Memory();
    }

    /// Puts a file, opens it and starts reading it whole into m_buffer.
    int StartWholeRead(const std::string& name, const std::vector<uint8_t>& bytes, const MemoryReadScript& script)
    {
        m_scope.Put(name, bytes);
        m_scope.Script(name, script);
        const int slot = FileSlotOpen(name.c_str(), EFileSlotMode_Read);
        EXPECT_NE(slot, kNoFileSlot);
        // This is the destination of the read started next, so the vector must not be resized
        // while that read is pending. A test that calls the helper twice has to finish the first
        // read beforehand.
        m_buffer.assign(RoundUp(static_cast<uint32_t>(bytes.size())), kUntouched);
        EXPECT_TRUE(FileSlotRead(slot, m_buffer.data(), static_cast<uint32_t>(bytes.size()),
                                 static_cast<uint32_t>(m_buffer.size())));
        return slot;
    }

    FileSystemTestScope m_scope{EPlatformBackend_Null};
    MemoryHostFileSystem* m_memory = nullptr;
    std::vector<uint8_t> m_buffer;
};

TEST_F(ScriptedFileSlotTest, PollingTheLaterReadCompletesTheEarlierFirst)
{
    MemoryReadScript slow;
    slow.m_pendingPolls = 3;
    // The files are already padded to 4096 bytes, so the whole buffers can be compared with them
    // after reading 4000.
    const std::vector<uint8_t> bytesA = Padded(PatternBytes(4000, 1));
    const std::vector<uint8_t> bytesB = Padded(PatternBytes(4000, 2));
    m_scope.Put("A.bin", bytesA);
    m_scope.Put("B.bin", bytesB);
    m_scope.Script("A.bin", slow);
    m_scope.Script("B.bin", slow);
    const int a = FileSlotOpen("A.bin", EFileSlotMode_Read);
    const int b = FileSlotOpen("B.bin", EFileSlotMode_Read);
    std::vector<uint8_t> bufferA(4096, kUntouched), bufferB(4096, kUntouched);
    ASSERT_TRUE(FileSlotRead(a, bufferA.data(), 4000, 4096));
    ASSERT_TRUE(FileSlotRead(b, bufferB.data(), 4000, 4096));
    EXPECT_TRUE(m_memory->GetIssuedReads().empty()) << "nothing is issued before a poll";

    // Only B is polled. The memory host writes a destination when its read completes, so the
    // buffers show what has completed without polling A.
    int polls = 0;
    // Three busy answers come while A is pending. The fourth poll completes A and issues B at
    // once, and B stays pending for that poll and two more, which makes six.
    while (FileSlotIsBusy(b))
    {
        ASSERT_LT(++polls, 100);
        const std::vector<MemoryReadRecord> issued = m_memory->GetIssuedReads();
        // Fatal, because the first record is read on the next line.
        ASSERT_FALSE(issued.empty());
        EXPECT_EQ(issued[0].m_hostPath, m_scope.HostPath("A.bin"));
        if (issued.size() == 1)
            EXPECT_EQ(bufferA[0], kUntouched) << "A completes only after B's first poll";
        else
            EXPECT_EQ(bufferA, bytesA) << "B is issued only after A has completed";
    }
    // Each read answers "pending" three times, then completes; the seventh poll finds B done.
    EXPECT_EQ(polls, 6);
    const std::vector<MemoryReadRecord> issued = m_memory->GetIssuedReads();
    ASSERT_EQ(issued.size(), 2u);
    EXPECT_EQ(issued[1].m_hostPath, m_scope.HostPath("B.bin"));
    EXPECT_EQ(issued[0].m_length, 4096u);
    EXPECT_EQ(bufferA, bytesA);
    EXPECT_EQ(bufferB, bytesB);
    EXPECT_FALSE(FileSlotIsBusy(a));
}

TEST_F(ScriptedFileSlotTest, IsReadingFromIssueToCompletion)
{
    MemoryReadScript slow;
    slow.m_pendingPolls = 2;
    const int slot = StartWholeRead("Slow.bin", PatternBytes(100), slow);
    // The read is queued but not issued yet, so the file system does not count as reading; the
    // poll on the next line issues it.
    EXPECT_FALSE(m_scope.Files().IsReading());
    EXPECT_TRUE(FileSlotIsBusy(slot));
    EXPECT_TRUE(m_scope.Files().IsReading());
    EXPECT_TRUE(FileSlotWait(slot));
    EXPECT_FALSE(m_scope.Files().IsReading());
}

TEST_F(ScriptedFileSlotTest, AFailedBlockIsReadAgainAndReportedEachTime)
{
    MemoryReadScript flaky;
    // One failure fewer than the limit, so the last permitted attempt succeeds.
    flaky.m_failingReads = HostFileDevice::kFailedAttemptLimit - 1;
    const std::vector<uint8_t> bytes = PatternBytes(5000);
    const int slot = StartWholeRead("Flaky.bin", bytes, flaky);
    EXPECT_FALSE(m_scope.Files().IsRetryingRead());
    EXPECT_TRUE(FileSlotIsBusy(slot));
    EXPECT_TRUE(m_scope.Files().IsRetryingRead()) << "asking again for the failed block";
    EXPECT_TRUE(FileSlotWait(slot));
    EXPECT_FALSE(m_scope.Files().IsRetryingRead());
    // One error event per failed attempt; the successful one adds none.
    EXPECT_EQ(m_scope.FileErrors(), static_cast<int>(HostFileDevice::kFailedAttemptLimit - 1));
    EXPECT_EQ(m_buffer, Padded(bytes));
    // The failed attempts are recorded too: limit - 1 failures plus the one that delivers all
    // three blocks.
    EXPECT_EQ(m_memory->GetIssuedReads().size(), HostFileDevice::kFailedAttemptLimit);
}

TEST_F(ScriptedFileSlotTest, AReadThatKeepsFailingIsGivenUpAndReported)
{
    MemoryReadScript broken;
    // Exactly as many failures as the limit, so the read is given up and the script has none left
    // for the second try at the end.
    broken.m_failingReads = HostFileDevice::kFailedAttemptLimit;
    const std::vector<uint8_t> bytes = PatternBytes(5000);
    const int slot = StartWholeRead("Broken.bin", bytes, broken);
    EXPECT_FALSE(FileSlotWait(slot));
    EXPECT_TRUE(FileSlotHasFailed(slot));
    EXPECT_FALSE(FileSlotIsBusy(slot));
    EXPECT_FALSE(m_scope.Files().IsReading());
    EXPECT_FALSE(m_scope.Files().IsRetryingRead()) << "given up, no longer asking";
    EXPECT_EQ(m_scope.FileErrors(), static_cast<int>(HostFileDevice::kFailedAttemptLimit));
    // The abandoned read must leave the queue, or it would hold up whatever is queued behind it.
    EXPECT_EQ(m_scope.Files().QueuedCount(), 0u);

    // The slot stays usable: once the host recovers, the same read succeeds.
    EXPECT_EQ(ReadAt(slot, 0, 5000), Padded(bytes));
    EXPECT_FALSE(FileSlotHasFailed(slot));
}

TEST_F(ScriptedFileSlotTest, ABlockTheHostWillNotTakeIsGivenUpToo)
{
    MemoryReadScript refused;
    // The host turns the request down before taking it, unlike a read that is accepted and then
    // fails. That is why no issued read is recorded below.
    refused.m_failingIssues = 1000;
    const int slot = StartWholeRead("Refused.bin", PatternBytes(100), refused);
    EXPECT_FALSE(FileSlotWait(slot));
    EXPECT_TRUE(m_memory->GetIssuedReads().empty());

    // A few refusals in a row are only retried.
    MemoryReadScript hesitant;
    // One refusal fewer than the limit, so the next request is accepted and the read completes.
    hesitant.m_failingIssues = HostFileDevice::kFailedAttemptLimit - 1;
    const int other = StartWholeRead("Hesitant.bin", PatternBytes(100), hesitant);
    EXPECT_TRUE(FileSlotWait(other));
    EXPECT_EQ(m_buffer, Padded(PatternBytes(100)));
}

TEST_F(ScriptedFileSlotTest, AReadTooLargeForTheHostIsSplitIntoPieces)
{
    MemoryReadScript limited;
    // The host takes no request longer than the largest piece, while the file pads to 301 blocks
    // or 616448 bytes.
    limited.m_noResourcesAbove = HostFileDevice::kLargestChunkBytes;
    const std::vector<uint8_t> bytes = PatternBytes(600 * 1024 + 5, 3);
    const int slot = StartWholeRead("Large.bin", bytes, limited);
    EXPECT_TRUE(FileSlotWait(slot));
    EXPECT_EQ(m_buffer, Padded(bytes));

    const std::vector<MemoryReadRecord> issued = m_memory->GetIssuedReads();
    ASSERT_EQ(issued.size(), 3u);
    const uint32_t piece = HostFileDevice::kLargestChunkBytes;
    EXPECT_EQ(issued[0].m_offset, 0u);
    EXPECT_EQ(issued[0].m_length, piece);
    EXPECT_EQ(issued[1].m_offset, piece);
    EXPECT_EQ(issued[1].m_length, piece);
    EXPECT_EQ(issued[2].m_offset, 2 * piece);
    // The last piece carries what is left of the padded length, so the zero tail belongs to the
    // delivery.
    EXPECT_EQ(issued[2].m_length, RoundUp(static_cast<uint32_t>(bytes.size())) - 2 * piece);

    // A host that refuses even a piece gives the read up instead of asking for ever.
    MemoryReadScript starved;
    // A read of 10000 bytes needs five blocks, or 10240 bytes, which stays above what this host
    // takes.
    starved.m_noResourcesAbove = 4096;
    const int other = StartWholeRead("Starved.bin", PatternBytes(10000), starved);
    EXPECT_FALSE(FileSlotWait(other));
}

TEST_F(ScriptedFileSlotTest, ShortDeliveriesAreContinuedNotCountedAsWhole)
{
    MemoryReadScript trickle;
    // Each delivery ends after 1000 bytes, so the read has to be resumed in the middle of blocks,
    // at 1000, 2000 and so on.
    trickle.m_shortReadBytes = 1000;
    trickle.m_pendingPolls = 1;
    const std::vector<uint8_t> bytes = PatternBytes(10000, 5);
    const int slot = StartWholeRead("Trickle.bin", bytes, trickle);
    EXPECT_TRUE(FileSlotWait(slot));
    EXPECT_EQ(m_buffer, Padded(bytes));
    EXPECT_EQ(m_scope.FileErrors(), 0);

    const std::vector<MemoryReadRecord> issued = m_memory->GetIssuedReads();
    // Ten reads cover the 10000 real bytes; the 240 bytes of zero padding cost no further request.
    ASSERT_EQ(issued.size(), 10u);
    for (size_t i = 0; i < issued.size(); ++i)
        EXPECT_EQ(issued[i].m_offset, 1000 * i);
}

TEST_F(ScriptedFileSlotTest, AFileCutShortAfterOpeningFailsInsteadOfReadingGarbage)
{
    const std::vector<uint8_t> bytes = PatternBytes(10000);
    // This merely queues the read, which is what leaves time to replace the file before the first
    // poll. The slot still goes by the size found at opening.
    const int slot = StartWholeRead("Shrinking.bin", bytes, MemoryReadScript());
    // The file loses its tail before the read is issued.
    m_scope.Put("Shrinking.bin", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 3000));
    EXPECT_FALSE(FileSlotWait(slot));
    // Each attempt meets the missing tail and counts as a failure, up to the limit; the shortfall
    // is not passed off as zero padding.
    EXPECT_EQ(m_scope.FileErrors(), static_cast<int>(HostFileDevice::kFailedAttemptLimit));
    // The 3000 bytes that still exist are delivered all the same, so a failed read can leave the
    // buffer partly filled.
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 3000, m_buffer.begin()));
}

/// Polls its slot from inside the error event, as a listener on the music thread might.
class PollingListener final : public EventListener
{
public:
    explicit PollingListener(int slot) : m_slot(slot) {}
    void OnEvent(const char*, const char*) override
    {
        // Counted before polling, so an error raised again from inside the poll would show as a
        // second event.
        ++m_events;
        // Re-enters the file system while it is still reporting the error; the answer does not
        // matter here.
        FileSlotIsBusy(m_slot);
    }
    int m_slot;
    int m_events = 0;
};

TEST_F(ScriptedFileSlotTest, AnErrorListenerMayPollWithoutRepeatingTheError)
{
    MemoryReadScript flaky;
    flaky.m_failingReads = 1;
    const int slot = StartWholeRead("Flaky.bin", PatternBytes(3000), flaky);
    PollingListener listener(slot);
    EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher);
    ASSERT_TRUE(events->Subscribe(&listener));
    EXPECT_TRUE(FileSlotWait(slot));
    // The listener lives on this stack frame and must be taken off the dispatcher before the test
    // ends.
    events->Unsubscribe(&listener);
    EXPECT_EQ(listener.m_events, 1);
    EXPECT_EQ(m_buffer, Padded(PatternBytes(3000)));
}

TEST_F(ScriptedFileSlotTest, AReadAlreadyUnderWayIsNotStartedTwice)
{
    MemoryReadScript slow;
    slow.m_pendingPolls = 5;
    const int slot = StartWholeRead("Slow.bin", PatternBytes(3000), slow);
    // Two blocks are enough for 3000 bytes, so the refusal below is due to the pending read and
    // not to the capacity.
    std::vector<uint8_t> other(kBlock * 2);
    EXPECT_FALSE(FileSlotRead(slot, other.data(), 3000, static_cast<uint32_t>(other.size())));
    // The refused second request leaves the first one running, and its result still arrives in
    // m_buffer.
    EXPECT_TRUE(FileSlotWait(slot));
    EXPECT_EQ(m_scope.Files().QueuedCount(), 0u);
    EXPECT_EQ(m_buffer, Padded(PatternBytes(3000)));
}

// ---- Two threads polling on the POSIX backend -----------------------------------------------

TEST(FileSlotThreads, ReadsPolledFromTwoThreadsBothArriveIntact)
{
    FileSystemTestScope scope(EPlatformBackend_Real);
    ASSERT_TRUE(scope.IsReady());
    // A whole number of blocks, so the streamed copy is compared unpadded; the level file has a
    // ragged end and is compared with its padding.
    const std::vector<uint8_t> music = PatternBytes(512 * 1024, 11);
    const std::vector<uint8_t> level = PatternBytes(1024 * 1024 + 77, 13);
    scope.Put("Music.bin", music);
    scope.Put("Level.bin", level);
    // Slots are opened and closed on the main thread; the other thread only reads its own.
    const int musicSlot = FileSlotOpen("MUSIC.BIN", EFileSlotMode_Read);
    const int levelSlot = FileSlotOpen("LEVEL.BIN", EFileSlotMode_Read);
    ASSERT_NE(musicSlot, kNoFileSlot);
    ASSERT_NE(levelSlot, kNoFileSlot);

    // Eight blocks at a time, so the music file takes 32 reads that keep mixing with the main
    // thread's.
    constexpr uint32_t kQuarter = 16 * 1024;
    std::vector<uint8_t> streamed(music.size(), kUntouched);
    // Written by the music thread alone and read after the join, so it needs no lock. Once false
    // it short-circuits the remaining reads.
    bool streamOk = true;
    std::thread musicThread([&] {
        for (uint32_t offset = 0; offset < streamed.size(); offset += kQuarter)
        {
            streamOk = streamOk && FileSlotSeek(musicSlot, static_cast<int32_t>(offset)) == static_cast<int32_t>(offset) &&
                       FileSlotRead(musicSlot, streamed.data() + offset, kQuarter, kQuarter) && FileSlotWait(musicSlot);
        }
    });
    std::vector<uint8_t> loaded;
    // The whole file is read four times over, so the main thread keeps polling while the other one
    // streams.
    for (int round = 0; round < 4; ++round)
        loaded = ReadAt(levelSlot, 0, static_cast<uint32_t>(level.size()));
    // Joined before the results are read and the slots closed, because the thread uses both until
    // it ends.
    musicThread.join();

    EXPECT_TRUE(streamOk);
    EXPECT_EQ(streamed, music);
    EXPECT_EQ(loaded, Padded(level));
    FileSlotClose(musicSlot);
    FileSlotClose(levelSlot);
}
} // namespace

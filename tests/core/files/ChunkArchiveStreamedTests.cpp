/*
 * Checks how ChunkArchive opens a file and loads single entries into buffers that the caller owns.
 * A test puts a written archive into the scope's file system, opens it with OpenStreamed, which
 * loads no entry yet, and then calls LoadEntry. The read of an unpacked entry may still be under
 * way when LoadEntry returns, so PollRead has to be called until it is no longer busy; a packed
 * entry is complete on return. The parameterised tests run on the real and the memory backend,
 * while the failed read tests need the memory backend, whose reads can be scripted.
 */
#include "core/files/ChunkArchive.h"
#include "core/files/ChunkArchiveWriter.h"
#include "core/files/FileSlots.h"
#include "core/files/FourCC.h"
#include "core/files/HostFileDevice.h"
#include "tests/core/files/ChunkArchiveTestData.h"
#include "tests/support/FileSystemTestScope.h"
#include "tests/support/PollUntil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace ChunkTest;

namespace
{
/// Loads the entry into a fresh guarded buffer of its buffer size and waits for it; the buffer.
std::unique_ptr<GuardedBuffer> LoadAndWait(ChunkArchive& archive, uint32_t index, bool keep = true)
{
    auto buffer = std::make_unique<GuardedBuffer>(archive.EntryBufferSize(index));
    uint8_t* const loaded = archive.LoadEntry(index, buffer->Data(), uint32_t(buffer->Size()), keep);
    EXPECT_EQ(loaded, buffer->Data()) << ChunkArchiveErrorText(archive.LastError());
    // The lambda writes each answer here, so the last one is still known after the wait and a
    // failed read can be told from a finished one.
    EChunkRead state = EChunkRead_Busy;
    PollUntil("a streamed entry read", [&] { return (state = archive.PollRead(buffer->Data())) != EChunkRead_Busy; });
    EXPECT_EQ(state, EChunkRead_Done);
    // The guards are checked only after the read has ended, since until then it may still write to
    // the buffer.
    EXPECT_TRUE(buffer->GuardsIntact());
    // With keep set the archive now points into this buffer, so the caller must hold on to it for
    // as long as it asks for the entry's data.
    return buffer;
}

class ChunkArchiveStreamedTest : public ::testing::TestWithParam<EPlatformBackend>
{
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a scope
    // that is not ready.
    void SetUp() override { ASSERT_TRUE(m_scope.IsReady()); }

    FileSystemTestScope m_scope{GetParam()};
};

std::string BackendName(const ::testing::TestParamInfo<EPlatformBackend>& info)
{
    return info.param == EPlatformBackend_Real ? "Posix" : "Memory";
}
} // namespace

TEST_P(ChunkArchiveStreamedTest, UnpackedEntriesOn2048ByteBlocksReadBackByteExact)
{
    for (const uint8_t shift : {uint8_t(4), uint8_t(11)})
    {
        SCOPED_TRACE("shift " + std::to_string(shift));
        // The last entry has 2048 bytes of data, but its 17-character name brings it to 2065, so
        // it needs a second block. The third has neither data nor name.
        const std::vector<EntrySpec> entries = {
            {fourCC("GEPM"), 3, Noise(10, 1), "abcde", shift},
            {fourCC("OCGD"), 5, Text(5000, 2), "occluders", shift},
            {fourCC("MDXB"), 9, {}, "", shift},
            {fourCC("MDXN"), 1, Noise(2048, 3), "exactly one block", shift},
        };
        const auto bytes = Write(EChunkLayout_Streamed, entries);
        m_scope.Put("DATA.CHK", bytes);

        ChunkArchive archive;
        ASSERT_TRUE(archive.OpenStreamed("DATA.CHK")) << ChunkArchiveErrorText(archive.LastError());
        EXPECT_TRUE(archive.IsStreamed());
        EXPECT_FALSE(archive.IsPacked());
        ASSERT_EQ(archive.EntryCount(), entries.size());
        for (uint32_t i = 0; i < entries.size(); ++i)
        {
            EXPECT_EQ(archive.Entry(i)->m_offset % kBlock, 0u);
            EXPECT_EQ(archive.EntryData(i), nullptr);   // nothing is loaded until asked for
            const auto buffer = LoadAndWait(archive, i);
            ExpectEntry(archive, i, entries[i]);
            EXPECT_EQ(archive.EntryData(i), buffer->Data());
            const auto stored = StoredBlock(entries[i]);
            EXPECT_EQ(std::vector<uint8_t>(buffer->Data(), buffer->Data() + stored.size()), stored);
            archive.Close();   // the buffer goes: the archive must not keep pointing into it
            // The next pass needs an open archive again. The buffer is freed only at the end of
            // this pass, after Close has dropped the pointer to it.
            ASSERT_TRUE(archive.OpenStreamed("DATA.CHK"));
        }
    }
}

TEST_P(ChunkArchiveStreamedTest, ArchiveWithoutEntriesOpens)
{
    m_scope.Put("EMPTY.CHK", Write(EChunkLayout_Streamed, {}));
    ChunkArchive archive;
    ASSERT_TRUE(archive.OpenStreamed("EMPTY.CHK"));
    EXPECT_EQ(archive.EntryCount(), 0u);
}

TEST_P(ChunkArchiveStreamedTest, ATableLongerThanOneBlockIsReadWhole)
{
    // All entries share one tag, and the version is the index cut to eight bits, so entry 299
    // carries 43. The seed and the name differ for each index, which shows up an entry read from
    // the wrong place.
    std::vector<EntrySpec> entries;
    for (uint32_t i = 0; i < 300; ++i)   // 16 + 300 * 16 bytes of table: three blocks
        entries.push_back({fourCC("LOCT"), uint8_t(i), Noise(8 + i % 5, i), "t" + std::to_string(i), 2});
    m_scope.Put("LONG.CHK", Write(EChunkLayout_Streamed, entries));

    ChunkArchive archive;
    ASSERT_TRUE(archive.OpenStreamed("LONG.CHK"));
    ASSERT_EQ(archive.EntryCount(), entries.size());
    // These indexes sit around the block borders of the table. Entry 127 lies at 16 + 127 * 16 =
    // 2048, the first byte of the second block, and entry 299 at 4800, in the third.
    for (const uint32_t i : {0u, 127u, 128u, 299u})
    {
        const auto buffer = LoadAndWait(archive, i);
        ExpectEntry(archive, i, entries[i]);
    }
}

TEST_P(ChunkArchiveStreamedTest, WithoutKeepTheEntryIsInTheBufferButNotRecorded)
{
    const std::vector<EntrySpec> entries = {{fourCC("GEPM"), 3, Text(3000, 5), "x", 4}};
    m_scope.Put("DATA.CHK", Write(EChunkLayout_Streamed, entries));
    ChunkArchive archive;
    ASSERT_TRUE(archive.OpenStreamed("DATA.CHK"));
    const auto buffer = LoadAndWait(archive, 0, false);
    // With keep off the archive forgets where the entry went, so the caller's own buffer is the
    // only way to reach the bytes.
    EXPECT_EQ(archive.EntryData(0), nullptr);
    EXPECT_EQ(std::vector<uint8_t>(buffer->Data(), buffer->Data() + 3000), entries[0].m_data);
}

TEST_P(ChunkArchiveStreamedTest, PackedEntriesInEachFormExpandToTheirStoredBlocks)
{
    // Each of the three pack forms comes twice. The 4090 bytes of the third entry and its
    // six-letter name add up to 4096, exactly two blocks, and the fifth entry is empty.
    const std::vector<EntrySpec> entries = {
        {fourCC("GEPM"), 3, Text(20000, 1), "compressed", 4, EChunkPackForm_Compressed},
        {fourCC("OCGD"), 5, Noise(3000, 2), "copy", 4, EChunkPackForm_Copy},
        {fourCC("MDXB"), 9, Noise(4090, 3), "stored", 2, EChunkPackForm_Stored},
        {fourCC("LOCT"), 1, Text(100000, 4), "long stream", 4, EChunkPackForm_Compressed},
        {fourCC("MDXN"), 1, {}, "", 4, EChunkPackForm_Stored},
        {fourCC("FBNK"), 2, Noise(5, 5), "", 4, EChunkPackForm_Copy},
    };
    // The writer is made here so that it can be asked for the written forms afterwards. Write then
    // uses this writer's layout and not its own layout argument, so the two must agree.
    ChunkArchiveWriter writer(EChunkLayout_Packed);
    const auto bytes = Write(EChunkLayout_Packed, entries, &writer);
    // Without this check a writer that chose another form would leave one of the forms untested,
    // although every load below still passed.
    for (uint32_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(writer.WrittenForm(i), entries[i].m_form) << i;
    m_scope.Put("PACKED.CHK", bytes);

    ChunkArchive archive;
    ASSERT_TRUE(archive.OpenStreamed("PACKED.CHK")) << ChunkArchiveErrorText(archive.LastError());
    EXPECT_TRUE(archive.IsPacked());
    ASSERT_EQ(archive.EntryCount(), entries.size());
    for (uint32_t i = 0; i < entries.size(); ++i)
    {
        SCOPED_TRACE(entries[i].m_name);
        EXPECT_EQ(archive.Entry(i)->m_offset % kBlock, 0u);
        // A packed entry is read and expanded before LoadEntry returns.
        GuardedBuffer buffer(archive.EntryBufferSize(i));
        ASSERT_EQ(archive.LoadEntry(i, buffer.Data(), uint32_t(buffer.Size()), true), buffer.Data())
            << ChunkArchiveErrorText(archive.LastError());
        EXPECT_TRUE(buffer.GuardsIntact());
        ExpectEntry(archive, i, entries[i]);
        const auto stored = StoredBlock(entries[i]);
        EXPECT_EQ(std::vector<uint8_t>(buffer.Data(), buffer.Data() + stored.size()), stored);
    }
    // The compressed entries take fewer bytes in the file than their stored blocks.
    EXPECT_LT(archive.Entry(1)->m_offset - archive.Entry(0)->m_offset, archive.EntryStoredSize(0));
}

TEST_P(ChunkArchiveStreamedTest, SeveralBuffersCanWaitOnOneArchive)
{
    const std::vector<EntrySpec> entries = {
        {fourCC("AAAA"), 1, Noise(5000, 1), "a", 4},
        {fourCC("BBBB"), 1, Noise(3000, 2), "b", 4},
        {fourCC("CCCC"), 1, Noise(7000, 3), "c", 4},
    };
    m_scope.Put("DATA.CHK", Write(EChunkLayout_Streamed, entries));
    // Memory() is null on the real backend, where reads cannot be slowed down by a script.
    if (m_scope.Memory() != nullptr)
    {
        MemoryReadScript slow;
        slow.m_pendingPolls = 3;   // each read stays under way for a few polls
        m_scope.Script("DATA.CHK", slow);
    }
    ChunkArchive archive;
    ASSERT_TRUE(archive.OpenStreamed("DATA.CHK"));
    std::vector<std::unique_ptr<GuardedBuffer>> buffers;
    // The order differs from that of the table, so buffers[0] holds entry 2. No read is waited for
    // before the next one is issued.
    for (const uint32_t i : {2u, 0u, 1u})
    {
        // Each buffer is allocated on its own, so its address stays the same when the vector grows
        // during a read.
        buffers.push_back(std::make_unique<GuardedBuffer>(archive.EntryBufferSize(i)));
        ASSERT_NE(archive.LoadEntry(i, buffers.back()->Data(), uint32_t(buffers.back()->Size()), true), nullptr);
    }
    // Only the scripted reads are sure to be still under way here; on the real backend the first
    // could have ended already. Entry 1 is smaller than entry 2, so buffers[0] is large enough and
    // the refusal can come only from the pending read.
    if (m_scope.Memory() != nullptr)
    {
        // The same buffer cannot take a second read while its first is under way.
        EXPECT_EQ(archive.LoadEntry(1, buffers[0]->Data(), uint32_t(buffers[0]->Size()), true), nullptr);
        EXPECT_EQ(archive.LastError(), EChunkArchiveError_BufferBusy);
    }

    // The |= polls every buffer in each round, even after one has answered busy. A failed read
    // also ends the wait, but it records no data, so ExpectEntry catches it.
    PollUntil("three streamed entry reads", [&] {
        bool busy = false;
        for (auto& buffer : buffers)
            busy |= archive.PollRead(buffer->Data()) == EChunkRead_Busy;
        return !busy;
    });
    for (uint32_t i = 0; i < entries.size(); ++i)
        ExpectEntry(archive, i, entries[i]);
    EXPECT_EQ(archive.EntryData(2), buffers[0]->Data());
}

TEST_P(ChunkArchiveStreamedTest, RefusesLoadsItCannotMakeWithoutTouchingTheBuffer)
{
    const std::vector<EntrySpec> entries = {{fourCC("GEPM"), 3, Noise(3000, 1), "x", 4}};
    m_scope.Put("DATA.CHK", Write(EChunkLayout_Streamed, entries));
    ChunkArchive archive;
    // This is just what entry 0 needs: 3000 bytes and a one-letter name round up to two blocks, or
    // 4096 bytes.
    GuardedBuffer buffer(4096);
    EXPECT_EQ(archive.LoadEntry(0, buffer.Data(), 4096, true), nullptr);
    EXPECT_EQ(archive.LastError(), EChunkArchiveError_NotOpen);
    ASSERT_TRUE(archive.OpenStreamed("DATA.CHK"));
    EXPECT_EQ(archive.LoadEntry(1, buffer.Data(), 4096, true), nullptr);
    EXPECT_EQ(archive.LastError(), EChunkArchiveError_BadIndex);
    EXPECT_EQ(archive.LoadEntry(0, buffer.Data(), 2048, true), nullptr);   // the entry needs 4096
    EXPECT_EQ(archive.LastError(), EChunkArchiveError_BufferTooSmall);
    EXPECT_EQ(archive.LoadEntry(0, nullptr, 4096, true), nullptr);
    // No refused load may leave a read behind. With nothing under way, PollRead without a buffer
    // answers Done.
    EXPECT_EQ(archive.PollRead(), EChunkRead_Done);
    EXPECT_EQ(archive.EntryData(0), nullptr);
    // 0xCD is the content of a buffer nobody has written to. One pass after all the refusals
    // covers every one of them.
    for (size_t i = 0; i < buffer.Size(); ++i)
        ASSERT_EQ(buffer.Data()[i], 0xCD) << i;
    EXPECT_TRUE(buffer.GuardsIntact());
}

TEST_P(ChunkArchiveStreamedTest, MissingOrEmptyFilesDoNotOpen)
{
    ChunkArchive archive;
    EXPECT_FALSE(archive.OpenStreamed("NOWHERE.CHK"));
    EXPECT_EQ(archive.LastError(), EChunkArchiveError_CannotOpen);
    m_scope.Put("ZERO.CHK", std::vector<uint8_t>{});
    EXPECT_FALSE(archive.OpenStreamed("ZERO.CHK"));
    EXPECT_EQ(archive.LastError(), EChunkArchiveError_TooSmall);
    EXPECT_FALSE(archive.IsOpen());
    // The archive object still exists here, so it is the failed open and not the destructor that
    // must give the slot back.
    EXPECT_FALSE(archive.IsStreamed());   // the slot is given back
    EXPECT_FALSE(FileSlotTable::Instance().IsMade());
}

// The Null backend is the one that appears as Memory in the test names.
INSTANTIATE_TEST_SUITE_P(Backends, ChunkArchiveStreamedTest,
                         ::testing::Values(EPlatformBackend_Real, EPlatformBackend_Null), BackendName);

// ---- Reads the file system gives up on (memory backend) -----------------------------------------

class ChunkArchiveFailedReadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both files are put without a script, so they can still be opened. The entries are
        // members and therefore filled before SetUp runs.
        ASSERT_TRUE(m_scope.IsReady());
        m_scope.Put("UNPACKED.CHK", Write(EChunkLayout_Streamed, m_entries));
        m_scope.Put("PACKED.CHK", Write(EChunkLayout_Packed, m_entries));
    }

    /// From now on every read of the file fails as often as the device tries it: refused when it
    /// is issued, or finishing with an error.
    void FailReads(const char* name, bool whenIssued)
    {
        // Call this only after OpenStreamed, which has to read the header and the table from the
        // same file and would fail too. Only one of the two counters is set, so each test meets
        // one kind of failure.
        MemoryReadScript failing;
        (whenIssued ? failing.m_failingIssues : failing.m_failingReads) = 1000;
        m_scope.Script(name, failing);
    }

    FileSystemTestScope m_scope{EPlatformBackend_Null};
    // The same list goes into both files. In the packed one it gives a compressed and a copied
    // entry, so the failure is tried with both forms.
    std::vector<EntrySpec> m_entries = {
        {fourCC("GEPM"), 3, Text(9000, 1), "compressed", 4, EChunkPackForm_Compressed},
        {fourCC("OCGD"), 5, Noise(3000, 2), "copy", 4, EChunkPackForm_Copy},
    };
};

TEST_F(ChunkArchiveFailedReadTest, AnUnpackedReadGivenUpIsReportedAndRecordsNothing)
{
    ChunkArchive archive;
    ASSERT_TRUE(archive.OpenStreamed("UNPACKED.CHK"));
    FailReads("UNPACKED.CHK", false);
    GuardedBuffer buffer(archive.EntryBufferSize(0));
    // The read is issued without trouble, so LoadEntry succeeds; the error appears only when the
    // archive is polled.
    ASSERT_EQ(archive.LoadEntry(0, buffer.Data(), uint32_t(buffer.Size()), true), buffer.Data());
    EChunkRead state = EChunkRead_Busy;
    PollUntil("a failing streamed read", [&] { return (state = archive.PollRead()) != EChunkRead_Busy; });
    EXPECT_EQ(state, EChunkRead_Failed);
    EXPECT_EQ(archive.EntryData(0), nullptr);
    // The failure is handed over once; the archive then reads again.
    EXPECT_EQ(archive.PollRead(), EChunkRead_Done);
    EXPECT_TRUE(buffer.GuardsIntact());
}

TEST_F(ChunkArchiveFailedReadTest, APackedReadGivenUpFailsTheLoadWithoutSpinning)
{
    ChunkArchive archive;
    ASSERT_TRUE(archive.OpenStreamed("PACKED.CHK"));
    FailReads("PACKED.CHK", true);
    for (uint32_t i = 0; i < m_entries.size(); ++i)
    {
        GuardedBuffer buffer(archive.EntryBufferSize(i));
        // A packed load waits for its own read, so the failure is the answer of LoadEntry itself
        // and there is nothing to poll. The second pass shows that the first failure does not
        // block the archive: it must report ReadFailed again, not a pending read.
        EXPECT_EQ(archive.LoadEntry(i, buffer.Data(), uint32_t(buffer.Size()), true), nullptr);
        EXPECT_EQ(archive.LastError(), EChunkArchiveError_ReadFailed);
        EXPECT_EQ(archive.EntryData(i), nullptr);
        EXPECT_TRUE(buffer.GuardsIntact());
    }
}

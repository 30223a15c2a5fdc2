/*
 * Drives ChunkLoader end to end: an entry of a streamed or packed outer archive is read into the
 * loader's buffer, opened there as an inner archive, and its entries are handed to the resource
 * mapped to their tag. The fixture writes OUTER.CHK into a test file system and opens it; a test
 * then maps resources with Init, starts a load, polls until it ends, and compares what
 * RecordingResource noted with the entries that were written. Attached resources hold the buffer,
 * so DetachAll and more polls come before the next load. Scripted reads bring on failures.
 */
#include "core/memory/BufferAllocator.h"
#include "core/files/ChunkArchive.h"
#include "core/files/ChunkArchiveWriter.h"
#include "core/files/ChunkLoader.h"
#include "core/files/ChunkResource.h"
#include "core/registry/DeleteObject.h"
#include "core/files/FourCC.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "tests/core/files/ChunkArchiveTestData.h"
#include "tests/support/FileSystemTestScope.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

using namespace ChunkTest;

namespace
{
constexpr uint32_t kTagA = fourCC("GEPM");
constexpr uint32_t kTagB = fourCC("OCGD");
constexpr uint32_t kTagUnmapped = fourCC("LOCT");

/// What a resource was handed.
struct Attachment
{
    uint32_t m_index = 0;
    bool m_withArgument = false;
    uint32_t m_argument = 0;
    std::vector<uint8_t> m_data;
    // Points into the loader's buffer and serves for address checks alone; the bytes are copied to
    // m_data, which stays readable after the buffer is replaced or freed.
    const uint8_t* m_address = nullptr;
    std::string m_name;
};

/// A resource that records every call, in its own list and in a log shared by several resources.
class RecordingResource final : public ChunkResource
{
public:
    RecordingResource(uint32_t tag, std::string label, std::vector<std::string>& log)
        : ChunkResource(tag), m_label(std::move(label)), m_log(log)
    {
    }

    void AttachChunk(const ChunkArchive& archive, uint32_t index) override { Record(archive, index, false, 0); }
    void AttachChunkWithArgument(uint32_t argument, const ChunkArchive& archive, uint32_t index) override
    {
        Record(archive, index, true, argument);
    }
    // Rearms the countdown just as an attach does, so that a loader waiting after DetachAll meets
    // the same number of unready answers again.
    void DetachChunk() override
    {
        ++m_detaches;
        m_log.push_back(m_label + " detach");
        m_unreadyPolls = m_pollsBeforeReady;
    }
    // Counts down on being asked, not with time: with m_pollsBeforeReady at 3 the answers after an
    // attach are false, false, false, then true until the next attach or detach.
    bool IsReady() override
    {
        ++m_readyQueries;
        if (m_unreadyPolls == 0)
            return true;
        --m_unreadyPolls;
        return false;
    }
    void OnLoaderDestroyed(ChunkInterface*& chunk) override
    {
        EXPECT_EQ(chunk, static_cast<ChunkInterface*>(this));
        ++m_loaderDestroyed;
    }
    // The index is that of the loaded outer entry: B, attached as inner entry 1, is still notified
    // with 0 after outer entry 0 was loaded.
    void OnEntryNotified(ChunkInterface* chunk, uint32_t index) override
    {
        EXPECT_EQ(chunk, static_cast<ChunkInterface*>(this));
        m_log.push_back(m_label + " notified " + std::to_string(index));
    }
    void OnBeforeDetach(ChunkInterface* chunk) override
    {
        EXPECT_EQ(chunk, static_cast<ChunkInterface*>(this));
        m_log.push_back(m_label + " before detach");
    }

    std::vector<Attachment> m_attachments;
    int m_detaches = 0;
    int m_readyQueries = 0;
    int m_loaderDestroyed = 0;
    uint32_t m_pollsBeforeReady = 0;   ///< IsReady answers false this often after each attach or detach

private:
    void Record(const ChunkArchive& archive, uint32_t index, bool withArgument, uint32_t argument)
    {
        Attachment attachment;
        attachment.m_index = index;
        attachment.m_withArgument = withArgument;
        attachment.m_argument = argument;
        const DataBounds bounds = archive.EntryBounds(index);
        attachment.m_address = bounds.Data();
        attachment.m_data.assign(bounds.Data(), bounds.Data() + bounds.Size());
        attachment.m_name = std::string(archive.EntryName(index));
        m_attachments.push_back(attachment);
        m_log.push_back(m_label + " attach " + std::to_string(index));
        // Set, not added: two attaches in one load leave 3 unready answers, not 6.
        m_unreadyPolls = m_pollsBeforeReady;
    }

    std::string m_label;
    std::vector<std::string>& m_log;
    uint32_t m_unreadyPolls = 0;
};

/// A resource without a chunk interface: loaders pass it by.
class NullResource final : public ChunkResource
{
public:
    NullResource() : ChunkResource(kTagA) {}
    ChunkInterface* GetChunkInterface() override { return nullptr; }
    void AttachChunk(const ChunkArchive&, uint32_t) override { ADD_FAILURE() << "a null resource was attached"; }
    void DetachChunk() override {}
};

/// Lends aligned memory like the city streamer's loan, and can refuse.
class LoanAllocator final : public BufferAllocator
{
public:
    // Notes the request before it decides, so that a refused one is counted too: after one refusal
    // and one loan m_requests holds two.
    void* Allocate(uint32_t size, uint32_t alignment) override
    {
        m_requests.push_back({size, alignment});
        if (m_refuse)
            return nullptr;
        ++m_outstanding;
        return ::operator new(size, std::align_val_t(alignment));
    }
    // Free is not told the alignment, but an aligned operator new must be matched by an operator
    // delete with the same one, so blocks have to be requested with kBufferAlignment. Null leaves
    // the count alone.
    void Free(void* pointer) override
    {
        if (pointer == nullptr)
            return;
        --m_outstanding;
        // Every block this allocator lends is aligned to 16.
        ::operator delete(pointer, std::align_val_t(ChunkLoader::kBufferAlignment));
    }

    struct Request
    {
        uint32_t m_size;
        uint32_t m_alignment;
    };
    std::vector<Request> m_requests;
    int m_outstanding = 0;
    bool m_refuse = false;
};

/// Polls until the loader answers true; the polls it took, or -1.
int PollUntilDone(ChunkLoader& loader, int limit = 10000)
{
    // Starts at 1 so that a finished load gives a positive number and ASSERT_GT against 0 catches
    // the timeout. A positive result does not prove success: Poll also answers true once a failed
    // load is over, so look at HasLoadFailed or the attachments as well.
    for (int polls = 1; polls <= limit; ++polls)
    {
        if (loader.Poll())
            return polls;
    }
    return -1;
}

/// Polls until the load fails; true when it failed before the loader answered true.
bool PollUntilFailed(ChunkLoader& loader, int limit = 100000)
{
    // The failure has to show on a poll that answered false; if Poll answers true first, the
    // helper reports false. The loader must by then be idle with nothing attached, so a partly
    // dispatched archive does not pass.
    for (int polls = 0; polls < limit; ++polls)
    {
        if (loader.Poll())
            return false;
        if (loader.HasLoadFailed())
            return loader.State() == ChunkLoader::EState_Idle && loader.AttachedCount() == 0;
    }
    return false;
}

// Builds a complete archive as bytes, which then serve as the data of one outer entry.
std::vector<uint8_t> Inner(const std::vector<EntrySpec>& entries)
{
    return Write(EChunkLayout_Image, entries);
}

// Holds the outer archive and the resources the tests map. Loaders are declared inside the tests
// and so go before these members; that order matters because a loader calls OnLoaderDestroyed on
// its resources when it is destroyed.
class ChunkLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_scope.IsReady());
        // Tests refer to these by position: m_a takes 0 and 3, m_b takes 1, and 2 has a tag nobody
        // maps. The last number of a row is the alignment shift; 11 in the fourth row stands for 1
        // << 11 = 2048 bytes, which the dispatch test checks.
        m_innerEntries = {
            {kTagA, 3, Noise(100, 1), "first", 4},
            {kTagB, 4, Text(3000, 2), "second", 4},
            {kTagUnmapped, 1, Noise(50, 3), "skipped", 4},
            {kTagA, 3, Noise(200, 4), "fourth", 11},
        };
        // Positions matter here too: entry 0 loads normally, 1 fails because it is noise, 2 opens
        // but attaches nothing, and 3 is too big for a 2048 byte buffer. A new entry belongs at
        // the end.
        Put(EChunkLayout_Streamed,
            {
                {fourCC("LVL0"), 1, Inner(m_innerEntries), "level", 4},
                {fourCC("JUNK"), 1, Noise(700, 5), "not an archive", 4},
                {fourCC("NONE"), 1, Inner({{kTagUnmapped, 1, Noise(10, 6), "", 4}}), "no mapped tags", 4},
                {fourCC("BIG_"), 1, Inner({{kTagB, 1, Noise(9000, 7), "big", 4}}), "big", 4},
            });
    }

    // Replaces the outer archive and reopens it, so a test can call it again with contents of its
    // own. A failed ASSERT leaves just this helper, not the calling test.
    void Put(EChunkLayout layout, const std::vector<EntrySpec>& outer)
    {
        m_scope.Put("OUTER.CHK", Write(layout, outer));
        m_archive.Close();
        ASSERT_TRUE(m_archive.OpenStreamed("OUTER.CHK")) << ChunkArchiveErrorText(m_archive.LastError());
    }

    // The vector dies when this returns, so the loader has to take what it needs from the range
    // during Init; the resources themselves must live on. With bufferSize 0 no buffer exists until
    // the first load, otherwise Init makes it.
    bool InitWith(ChunkLoader& loader, std::vector<ChunkResource*> resources, uint32_t bufferSize = 0,
                  BufferAllocator* allocator = nullptr)
    {
        return loader.Init(resources.data(), resources.data() + resources.size(), bufferSize, allocator);
    }

    // Expects the attachments in the order of innerIndices. They pile up over loads, so call this
    // after a single load, and before the loader frees or replaces its buffer, since addresses are
    // compared with the current one.
    void ExpectAttached(const RecordingResource& resource, const std::vector<uint32_t>& innerIndices,
                        const ChunkLoader& loader)
    {
        ASSERT_EQ(resource.m_attachments.size(), innerIndices.size());
        for (size_t i = 0; i < innerIndices.size(); ++i)
        {
            const Attachment& attachment = resource.m_attachments[i];
            const EntrySpec& expected = m_innerEntries[innerIndices[i]];
            EXPECT_EQ(attachment.m_index, innerIndices[i]);
            EXPECT_EQ(attachment.m_data, expected.m_data);
            EXPECT_EQ(attachment.m_name, expected.m_name);
            // Used in place, inside the loader's buffer.
            EXPECT_GE(attachment.m_address, loader.Buffer());
            EXPECT_LE(attachment.m_address + attachment.m_data.size(), loader.Buffer() + loader.BufferSize());
        }
    }

    FileSystemTestScope m_scope{EPlatformBackend_Null};
    ChunkArchive m_archive;
    std::vector<EntrySpec> m_innerEntries;
    std::vector<std::string> m_log;
    RecordingResource m_a{kTagA, "A", m_log};
    RecordingResource m_b{kTagB, "B", m_log};
};
} // namespace

TEST_F(ChunkLoaderTest, DispatchesInnerEntriesToTheResourceOfTheirTag)
{
    ChunkLoader loader;
    ASSERT_TRUE(InitWith(loader, {&m_a, &m_b}));
    EXPECT_EQ(loader.MappedCount(), 2u);
    EXPECT_EQ(loader.Buffer(), nullptr);
    ASSERT_TRUE(loader.LoadEntry(&m_archive, 0));
    EXPECT_EQ(loader.State(), ChunkLoader::EState_Reading);
    EXPECT_TRUE(loader.IsBusy());
    EXPECT_FALSE(loader.IsIdle());
    EXPECT_EQ(loader.BufferSize(), m_archive.EntryBufferSize(0));

    ASSERT_GT(PollUntilDone(loader), 0);
    EXPECT_FALSE(loader.HasLoadFailed());
    ExpectAttached(m_a, {0, 3}, loader);
    ExpectAttached(m_b, {1}, loader);
    EXPECT_FALSE(m_a.m_attachments[0].m_withArgument);
    EXPECT_EQ(m_log, (std::vector<std::string>{"A attach 0", "B attach 1", "A attach 3"}));
    // Measured from the start of the buffer, because the buffer itself is requested with an
    // alignment of just 16; the address as such need not be a multiple of 2048.
    EXPECT_EQ((m_a.m_attachments[1].m_address - loader.Buffer()) % 2048, 0);   // shift 11, inside the image
    EXPECT_EQ(loader.AttachedCount(), 3u);
    EXPECT_EQ(loader.State(), ChunkLoader::EState_Idle);
    // Resources in use keep the loader busy, but it has nothing in flight.
    EXPECT_TRUE(loader.IsBusy());
    EXPECT_TRUE(loader.IsIdle());
    loader.DetachAll();
    PollUntilDone(loader);
}

TEST_F(ChunkLoaderTest, ALaterResourceOfTheSameTagReplacesTheEarlier)
{
    RecordingResource secondA(kTagA, "A2", m_log);
    NullResource none;
    ChunkLoader loader;
    // Null pointers and resources without an interface are skipped, and the last resource of a tag
    // wins, so four list items give one mapping.
    ASSERT_TRUE(InitWith(loader, {&m_a, &none, nullptr, &secondA}));
    EXPECT_EQ(loader.MappedCount(), 1u);
    ASSERT_TRUE(loader.LoadEntry(&m_archive, 0));
    ASSERT_GT(PollUntilDone(loader), 0);
    EXPECT_TRUE(m_a.m_attachments.empty());
    ExpectAttached(secondA, {0, 3}, loader);
    loader.DetachAll();
    PollUntilDone(loader);
}

TEST_F(ChunkLoaderTest, ALoadWithAnArgumentAttachesWithIt)
{
    ChunkLoader loader;
    ASSERT_TRUE(InitWith(loader, {&m_a}));
    ASSERT_TRUE(loader.LoadEntryWithArgument(0x12345678u, &m_archive, 0));
    ASSERT_GT(PollUntilDone(loader), 0);
    ASSERT_EQ(m_a.m_attachments.size(), 2u);
    for (const Attachment& attachment : m_a.m_attachments)
    {
        EXPECT_TRUE(attachment.m_withArgument);
        EXPECT_EQ(attachment.m_argument, 0x12345678u);
    }
    loader.DetachAll();
    PollUntilDone(loader);
}

TEST_F(ChunkLoaderTest, AttachingAndDetachingWaitForEveryResourceToBeReady)
{
    m_a.m_pollsBeforeReady = 3;
    ChunkLoader loader;
    ASSERT_TRUE(InitWith(loader, {&m_a, &m_b}));
    ASSERT_TRUE(loader.LoadEntry(&m_archive, 0));
    EXPECT_EQ(PollUntilDone(loader), 4);   // the read and dispatch, then three polls A is not ready
    loader.NotifyEntry();
    loader.NotifyBeforeDetach();

    // Drops the attach and notify lines, leaving the detaches alone to be compared.
    m_log.clear();
    loader.DetachAll();
    EXPECT_TRUE(loader.IsDetaching());
    EXPECT_EQ(loader.AttachedCount(), 0u);
    // The last attached first; A, attached twice, waits for readiness once.
    EXPECT_EQ(m_log, (std::vector<std::string>{"A detach", "B detach", "A detach"}));
    // This poll uses up one of A's three unready answers; two more and the final true make the 3
    // polls counted below.
    EXPECT_FALSE(loader.Poll());
    EXPECT_TRUE(loader.IsBusy());
    EXPECT_EQ(PollUntilDone(loader), 3);
    EXPECT_FALSE(loader.IsBusy());
    EXPECT_TRUE(loader.IsIdle());
    EXPECT_FALSE(loader.IsDetaching());
}

TEST_F(ChunkLoaderTest, NotificationsReachEachAttachedResource)
{
    ChunkLoader loader;
    ASSERT_TRUE(InitWith(loader, {&m_a, &m_b}));
    ASSERT_TRUE(loader.LoadEntry(&m_archive, 0));
    ASSERT_GT(PollUntilDone(loader), 0);
    m_log.clear();
    // One call for each attachment, not for each resource: A holds inner entries 0 and 3 and so
    // hears twice, B once.
    loader.NotifyEntry();
    loader.NotifyBeforeDetach();
    EXPECT_EQ(m_log, (std::vector<std::string>{"A notified 0", "B notified 0", "A notified 0", "A before detach",
                                               "B before detach", "A before detach"}));
    loader.DetachAll();
    PollUntilDone(loader);
}

TEST_F(ChunkLoaderTest, AnInnerArchiveWithoutMappedTagsAttachesNothing)
{
    ChunkLoader loader;
    ASSERT_TRUE(InitWith(loader, {&m_a, &m_b}));
    // Attaching nothing is a success, and with nobody holding the buffer no DetachAll is needed.
    ASSERT_TRUE(loader.LoadEntry(&m_archive, 2));
    ASSERT_GT(PollUntilDone(loader), 0);
    EXPECT_FALSE(loader.HasLoadFailed());
    EXPECT_EQ(loader.AttachedCount(), 0u);
    EXPECT_FALSE(loader.IsBusy());
    EXPECT_TRUE(m_log.empty());
}

TEST_F(ChunkLoaderTest, AnEntryThatIsNoArchiveFailsOnceAndLeavesTheLoaderIdle)
{
    ChunkLoader loader;
    ASSERT_TRUE(InitWith(loader, {&m_a, &m_b}));
    ASSERT_TRUE(loader.LoadEntry(&m_archive, 1));
    EXPECT_TRUE(PollUntilFailed(loader));
    EXPECT_FALSE(loader.IsBusy());
    // The failure is reported once; the next poll finds an idle loader and answers true.
    EXPECT_TRUE(loader.Poll());
    EXPECT_TRUE(m_log.empty());
}

TEST_F(ChunkLoaderTest, AFailedReadDoesNotHandOnWhatTheBufferStillHolds)
{
    ChunkLoader loader;
    ASSERT_TRUE(InitWith(loader, {&m_a, &m_b}));
    ASSERT_TRUE(loader.LoadEntry(&m_archive, 0));
    ASSERT_GT(PollUntilDone(loader), 0);
    loader.DetachAll();
    ASSERT_GT(PollUntilDone(loader), 0);
    m_log.clear();

    // The buffer still holds the level's inner archive when the same entry's next read fails.
    MemoryReadScript failing;
    failing.m_failingReads = 1000;
    // Scripted after the first load, which needs working reads to fill the buffer. The second load
    // of the same entry needs the same size, so the old archive is still there to be mistaken for
    // new data.
    m_scope.Script("OUTER.CHK", failing);
    ASSERT_TRUE(loader.LoadEntry(&m_archive, 0));
    EXPECT_TRUE(PollUntilFailed(loader));
    EXPECT_TRUE(m_log.empty());
    EXPECT_EQ(loader.AttachedCount(), 0u);
    EXPECT_FALSE(loader.IsBusy());
}

TEST_F(ChunkLoaderTest, AnArchiveClosedUnderTheReadFailsTheLoad)
{
    MemoryReadScript slow;
    // Keeps the read pending long enough for Close to fall in the middle of it.
    slow.m_pendingPolls = 50;
    m_scope.Script("OUTER.CHK", slow);
    ChunkLoader loader;
    ASSERT_TRUE(InitWith(loader, {&m_a, &m_b}));
    ASSERT_TRUE(loader.LoadEntry(&m_archive, 0));
    EXPECT_FALSE(loader.Poll());
    m_archive.Close();
    EXPECT_TRUE(PollUntilFailed(loader));
    EXPECT_TRUE(m_log.empty());
}

TEST_F(ChunkLoaderTest, ABufferTooSmallForTheNextEntryIsMadeAgain)
{
    ChunkLoader loader;
    ASSERT_TRUE(InitWith(loader, {&m_a, &m_b}, 2048));
    EXPECT_NE(loader.Buffer(), nullptr);
    EXPECT_EQ(loader.BufferSize(), 2048u);
    ASSERT_TRUE(loader.LoadEntry(&m_archive, 2));   // fits the buffer it has
    ASSERT_GT(PollUntilDone(loader), 0);
    EXPECT_EQ(loader.BufferSize(), 2048u);

    ASSERT_TRUE(loader.LoadEntry(&m_archive, 3));   // needs 10240 bytes
    EXPECT_EQ(loader.BufferSize(), m_archive.EntryBufferSize(3));
    ASSERT_GT(PollUntilDone(loader), 0);
    ASSERT_EQ(m_b.m_attachments.size(), 1u);
    EXPECT_EQ(m_b.m_attachments[0].m_data, Noise(9000, 7));
    loader.DetachAll();
    PollUntilDone(loader);
}

TEST_F(ChunkLoaderTest, NoNewLoadWhileResourcesHoldTheBuffer)
{
    ChunkLoader loader;
    ASSERT_TRUE(InitWith(loader, {&m_a, &m_b}));
    ASSERT_TRUE(loader.LoadEntry(&m_archive, 0));
    EXPECT_FALSE(loader.LoadEntry(&m_archive, 2));   // still reading
    ASSERT_GT(PollUntilDone(loader), 0);
    EXPECT_FALSE(loader.LoadEntry(&m_archive, 2));   // attached
    // A refused Init keeps the old mapping: the count stays 2, where m_b alone would have given 1.
    EXPECT_FALSE(InitWith(loader, {&m_b}));
    EXPECT_EQ(loader.MappedCount(), 2u);
    loader.DetachAll();
    ASSERT_GT(PollUntilDone(loader), 0);
    EXPECT_TRUE(loader.LoadEntry(&m_archive, 2));
    ASSERT_GT(PollUntilDone(loader), 0);
    // Entry 2 attached nothing, so the loader is free here and the refusals come from the bad
    // index and the null archive.
    EXPECT_FALSE(loader.LoadEntry(&m_archive, 99));
    EXPECT_FALSE(loader.LoadEntry(nullptr, 0));
}

TEST_F(ChunkLoaderTest, AtMostSixteenTagsAreMapped)
{
    std::vector<std::unique_ptr<RecordingResource>> resources;
    std::vector<ChunkResource*> list;
    for (uint32_t i = 0; i < ChunkLoader::kMaxResources + 1; ++i)
    {
        // Adds i to the top byte, which gives one distinct tag more than the loader can map.
        resources.push_back(std::make_unique<RecordingResource>(fourCC("TG00") + (i << 24), "r", m_log));
        list.push_back(resources.back().get());
    }
    ChunkLoader loader;
    // One tag too many fails the whole Init; the tags that would have fitted are not kept.
    EXPECT_FALSE(loader.Init(list.data(), list.data() + list.size(), 0, nullptr));
    EXPECT_EQ(loader.MappedCount(), 0u);
    // Sixteen tags fit, also when more resources repeat one of them.
    list.back() = resources.front().get();
    EXPECT_TRUE(loader.Init(list.data(), list.data() + list.size(), 0, nullptr));
    EXPECT_EQ(loader.MappedCount(), ChunkLoader::kMaxResources);
}

namespace
{
/// A resource that hands out a fresh chunk interface for every request, as a culler with set slots
/// does: each request takes one of its slots.
class HandingOutResource final : public ChunkResource
{
public:
    HandingOutResource() : ChunkResource(kTagA) {}
    ChunkInterface* GetChunkInterface() override
    {
        // A loader that asked once to test for null and again to store the result would reach 2.
        ++m_requests;
        return this;
    }
    void AttachChunk(const ChunkArchive&, uint32_t) override {}
    void DetachChunk() override {}

    int m_requests = 0;
};
} // namespace

TEST_F(ChunkLoaderTest, EachResourceIsAskedForItsChunkInterfaceOnce)
{
    HandingOutResource handing;
    ChunkLoader loader;
    ASSERT_TRUE(InitWith(loader, {&m_b, &handing}));
    EXPECT_EQ(handing.m_requests, 1);
    EXPECT_EQ(loader.MappedCount(), 2u);
}

TEST_F(ChunkLoaderTest, AnInnerArchiveWithMoreEntriesThanCanBeAttachedIsRefusedWhole)
{
    std::vector<EntrySpec> many;
    for (uint32_t i = 0; i < ChunkLoader::kMaxAttached + 1; ++i)
        many.push_back({kTagA, 1, Noise(16, i), "", 4});
    // Exactly kMaxAttached entries, the largest inner archive that still loads.
    std::vector<EntrySpec> sixteen(many.begin(), many.end() - 1);
    Put(EChunkLayout_Streamed, {{fourCC("MANY"), 1, Inner(many), "", 4}, {fourCC("SIXT"), 1, Inner(sixteen), "", 4}});

    ChunkLoader loader;
    ASSERT_TRUE(InitWith(loader, {&m_a}));
    ASSERT_TRUE(loader.LoadEntry(&m_archive, 0));
    EXPECT_TRUE(PollUntilFailed(loader));
    EXPECT_TRUE(m_a.m_attachments.empty());

    // The refused load has left the loader usable, without a new Init.
    ASSERT_TRUE(loader.LoadEntry(&m_archive, 1));
    ASSERT_GT(PollUntilDone(loader), 0);
    EXPECT_EQ(m_a.m_attachments.size(), ChunkLoader::kMaxAttached);
    EXPECT_EQ(loader.AttachedCount(), ChunkLoader::kMaxAttached);
    loader.DetachAll();
    EXPECT_EQ(m_a.m_detaches, int(ChunkLoader::kMaxAttached));
    PollUntilDone(loader);
}

TEST_F(ChunkLoaderTest, TheBufferComesFromTheAllocatorWhenOneIsGiven)
{
    // Outlives the loader in the inner block, whose destructor gives the buffer back to it.
    LoanAllocator allocator;
    allocator.m_refuse = true;
    {
        ChunkLoader loader;
        ASSERT_TRUE(InitWith(loader, {&m_a, &m_b}, 0, &allocator));
        // Nothing is lent: nothing happens.
        EXPECT_FALSE(loader.LoadEntry(&m_archive, 0));
        EXPECT_EQ(loader.Buffer(), nullptr);
        EXPECT_FALSE(loader.IsBusy());
        EXPECT_TRUE(loader.Poll());
        // One request so far: Init with size 0 asked for nothing, and Poll did not retry the
        // refused load.
        ASSERT_EQ(allocator.m_requests.size(), 1u);

        allocator.m_refuse = false;
        ASSERT_TRUE(loader.LoadEntry(&m_archive, 0));
        ASSERT_EQ(allocator.m_requests.size(), 2u);
        EXPECT_EQ(allocator.m_requests[1].m_size, m_archive.EntryBufferSize(0));
        EXPECT_EQ(allocator.m_requests[1].m_alignment, 16u);
        EXPECT_EQ(allocator.m_outstanding, 1);
        ASSERT_GT(PollUntilDone(loader), 0);
        ExpectAttached(m_a, {0, 3}, loader);
        loader.DetachAll();
        PollUntilDone(loader);
    }
    EXPECT_EQ(allocator.m_outstanding, 0);   // given back by the destructor
}

TEST_F(ChunkLoaderTest, ObjectTypeOneIsTheLoaderAndItsDestructionIsAnnounced)
{
    ChunkLoader* const loader = CreateObjectOfType<ChunkLoader>(EObjectType_ChunkLoader);
    ASSERT_NE(loader, nullptr);
    ASSERT_TRUE(InitWith(*loader, {&m_a, &m_b}));
    ASSERT_TRUE(loader->LoadEntry(&m_archive, 0));
    // Destroyed in the middle of its read: the read must not land in the freed buffer.
    DeleteObject(loader);
    // Nothing was attached yet, so being mapped is enough to be told.
    EXPECT_EQ(m_a.m_loaderDestroyed, 1);
    EXPECT_EQ(m_b.m_loaderDestroyed, 1);
    // The archive lives on and must not be left with a read under way.
    EXPECT_EQ(m_archive.PollRead(), EChunkRead_Done);
}

TEST_F(ChunkLoaderTest, LoadsAPackedEntryAfterItsExpansion)
{
    // The level sits at index 1 here, behind an entry stored in another form. Its inner archive
    // can be opened only once it is expanded, so getting the same attachments as from the streamed
    // layout shows that the loader waited for that.
    Put(EChunkLayout_Packed, {
                                 {fourCC("JUNK"), 1, Noise(3000, 9), "", 4, EChunkPackForm_Copy},
                                 {fourCC("LVL0"), 1, Inner(m_innerEntries), "level", 4, EChunkPackForm_Compressed},
                             });
    ChunkLoader loader;
    ASSERT_TRUE(InitWith(loader, {&m_a, &m_b}));
    ASSERT_TRUE(loader.LoadEntry(&m_archive, 1));
    ASSERT_GT(PollUntilDone(loader), 0);
    ExpectAttached(m_a, {0, 3}, loader);
    ExpectAttached(m_b, {1}, loader);
    loader.DetachAll();
    PollUntilDone(loader);
}

#include "core/app/application/DevReport.h"
#include "core/memory/HeapBig.h"
#include "platform/PlatformBackends.h"
#include "platform/null/NullParts.h"
#include "platform/null/MemoryHostFileSystem.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
/// Where the memory file system puts the drive folder's dump file.
const char* const kDumpHostPath = "/state/tamsol-pelorand/HeapDump.txt";
constexpr uintptr_t kRegionAlignment = 4096;

struct MapEntry
{
    uintptr_t m_address = 0;
    bool m_used = false;
    int64_t m_size = 0;

    bool operator==(const MapEntry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const MapEntry& entry)
{
    return out << std::hex << entry.m_address << std::dec << (entry.m_used ? " USED " : " FREE ") << entry.m_size;
}

std::vector<std::string> s_reports;

void CollectReport(const char* message, const char*, const char*, int)
{
    s_reports.push_back(message);
}

/// A region of memory aligned to 4096, with the heap and a headless platform whose files are in
/// memory, so that the dump file can be read back.
class HeapBigTest : public testing::Test
{
protected:
    static constexpr size_t kRegionBytes = 64 * 1024;

    HeapBigTest()
        : m_backends(MakeNullParts()), m_previousPlatform(InstallPlatform(&m_backends)),
          m_previousHook(SetDevReportHook(CollectReport)), m_storage(kRegionBytes + 2 * kRegionAlignment)
    {
        s_reports.clear();
    }

    ~HeapBigTest() override
    {
        SetDevReportHook(m_previousHook);
        InstallPlatform(m_previousPlatform);
    }

    /// The region start plus skew bytes.
    uint8_t* Region(size_t skew = 0)
    {
        const uintptr_t start = (uintptr_t(m_storage.data()) + kRegionAlignment - 1) & ~(kRegionAlignment - 1);
        return reinterpret_cast<uint8_t*>(start) + skew;
    }

    MemoryHostFileSystem& Files() { return static_cast<MemoryHostFileSystem&>(m_backends.GetFileSystem()); }

    std::string DumpText()
    {
        std::vector<uint8_t> bytes;
        if (!Files().GetFileBytes(kDumpHostPath, bytes))
            return std::string();
        return std::string(bytes.begin(), bytes.end());
    }

    /// Dumps afresh and parses the map's block lines; checks the chain against the region on the way.
    std::vector<MapEntry> Map()
    {
        Files().DeleteFile("D:\\HeapDump.txt");
        m_heap.Dump();
        std::vector<MapEntry> entries;
        std::istringstream lines(DumpText());
        std::string line;
        while (std::getline(lines, line))
        {
            char kind[8] = {};
            void* address = nullptr;
            long long size = 0;
            if (std::sscanf(line.c_str(), "%p\t%7[A-Z]\t%lld bytes", &address, kind, &size) == 3)
                entries.push_back({uintptr_t(address), std::string(kind) == "USED", size});
        }
        return entries;
    }

    /// Every block follows the one before it directly, and the last ends where the end block is.
    void ExpectContiguous(const std::vector<MapEntry>& map, uintptr_t root, size_t regionBytes)
    {
        uintptr_t expected = root;
        for (const MapEntry& entry : map)
        {
            EXPECT_EQ(entry.m_address, expected) << entry;
            EXPECT_GE(entry.m_size, 0);
            expected = entry.m_address + HeapBig::kHeaderBytes + uintptr_t(entry.m_size);
        }
        EXPECT_EQ(expected + HeapBig::kHeaderBytes, root + regionBytes);
    }

    PlatformBackends m_backends;
    PlatformBackends* m_previousPlatform;
    DevReportHook m_previousHook;
    std::vector<uint8_t> m_storage;
    HeapBig m_heap;
};

uintptr_t Address(const void* p)
{
    return uintptr_t(p);
}
}

// ---------------------------------------------------------------------------------------------

struct InitialiseCase
{
    const char* m_name;
    size_t m_skew;          ///< bytes past a 4096 boundary
    uint32_t m_size;
    int m_result;
    int64_t m_firstBlockBytes; ///< data bytes of the one free block, when it succeeds
};

class HeapBigInitialise : public HeapBigTest, public testing::WithParamInterface<InitialiseCase>
{
};

TEST_P(HeapBigInitialise, RoundsTheRegionAndLaysOutOneFreeBlock)
{
    const InitialiseCase& c = GetParam();
    ASSERT_EQ(m_heap.Initialise(Region(c.m_skew), c.m_size), c.m_result);
    if (c.m_result != 0)
    {
        EXPECT_EQ(m_heap.AllocateAligned(16, 16), nullptr);
        return;
    }
    const uintptr_t root = (Address(Region(c.m_skew)) + 15) & ~uintptr_t(15);
    const std::vector<MapEntry> map = Map();
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map[0], (MapEntry{root, false, c.m_firstBlockBytes}));
}

INSTANTIATE_TEST_SUITE_P(Regions, HeapBigInitialise,
                         testing::Values(InitialiseCase{"Aligned", 0, 4096, 0, 4096 - 32},
                                         InitialiseCase{"EightPastLosesEightAndRoundsDown", 8, 1000, 0, 992 - 32},
                                         InitialiseCase{"ThirtyTwoBytesEightPastKeepSixteen", 8, 32, -2, 0},
                                         InitialiseCase{"SixteenBytes", 0, 16, -2, 0},
                                         InitialiseCase{"ThirtyTwoBytesHoldAnEmptyBlock", 0, 32, 0, 0}),
                         [](const testing::TestParamInfo<InitialiseCase>& entry) { return entry.param.m_name; });

TEST_F(HeapBigTest, NullRegionIsRefused)
{
    EXPECT_EQ(m_heap.Initialise(nullptr, 4096), -1);
}

TEST_F(HeapBigTest, InvalidRequestsAnswerNull)
{
    EXPECT_EQ(m_heap.AllocateAligned(16, 100), nullptr); // not initialised yet
    m_heap.Free(Region(16));                              // ignored before initialising
    ASSERT_EQ(m_heap.Initialise(Region(), 4096), 0);
    EXPECT_EQ(m_heap.AllocateAligned(0, 100), nullptr);
    EXPECT_EQ(m_heap.AllocateAligned(48, 100), nullptr);
    EXPECT_EQ(m_heap.AllocateAligned(16, 0), nullptr);
    EXPECT_EQ(m_heap.AllocateAligned(16, -5), nullptr);
    EXPECT_EQ(Map(), (std::vector<MapEntry>{{Address(Region()), false, 4096 - 32}}));
}

// ---------------------------------------------------------------------------------------------

TEST_F(HeapBigTest, HundredBytesTakeOneHundredAndTwelveAndComeBackAtOnce)
{
    ASSERT_EQ(m_heap.Initialise(Region(), 4096), 0);
    uint8_t* first = static_cast<uint8_t*>(m_heap.AllocateAligned(16, 100));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, Region() + HeapBig::kHeaderBytes);
    const std::vector<MapEntry> afterAllocate = Map();
    ASSERT_EQ(afterAllocate.size(), 2u);
    EXPECT_EQ(afterAllocate[0], (MapEntry{Address(Region()), true, 112}));

    // Freed, it waits as the pending block; the same size comes back without touching the chain.
    m_heap.Free(first);
    EXPECT_EQ(Map(), afterAllocate);
    EXPECT_EQ(m_heap.AllocateAligned(16, 112), first);
    EXPECT_EQ(Map(), afterAllocate);
}

TEST_F(HeapBigTest, PendingBlockIsMergedOnlyWhenTheNextIsFreed)
{
    ASSERT_EQ(m_heap.Initialise(Region(), 4096), 0);
    void* a = m_heap.AllocateAligned(16, 256);
    void* b = m_heap.AllocateAligned(16, 256);
    void* c = m_heap.AllocateAligned(16, 256);
    ASSERT_TRUE(a && b && c);

    m_heap.Free(a);
    EXPECT_TRUE(Map()[0].m_used);
    m_heap.Free(b); // merges a, b waits
    std::vector<MapEntry> map = Map();
    EXPECT_EQ(map[0], (MapEntry{Address(a) - 16, false, 256}));
    EXPECT_TRUE(map[1].m_used);
    m_heap.Free(c); // merges b into a, c waits
    map = Map();
    EXPECT_EQ(map[0], (MapEntry{Address(a) - 16, false, 256 + 16 + 256}));
    EXPECT_EQ(map[1], (MapEntry{Address(c) - 16, true, 256}));
    ExpectContiguous(map, Address(Region()), 4096);
}

TEST_F(HeapBigTest, MismatchingRequestMergesThePendingBlockFirst)
{
    ASSERT_EQ(m_heap.Initialise(Region(), 4096), 0);
    void* a = m_heap.AllocateAligned(16, 256);
    ASSERT_NE(a, nullptr);
    m_heap.Free(a);
    // Pending a (256 bytes) is too small: it merges with the free rest and is then the best fit.
    EXPECT_EQ(m_heap.AllocateAligned(16, 512), a);
    const std::vector<MapEntry> map = Map();
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map[0], (MapEntry{Address(a) - 16, true, 512}));
    ExpectContiguous(map, Address(Region()), 4096);
}

TEST_F(HeapBigTest, BestFitTakesTheSmallestAndOnTiesTheLowest)
{
    ASSERT_EQ(m_heap.Initialise(Region(), 8192), 0);
    void* a = m_heap.AllocateAligned(16, 256);
    void* keep1 = m_heap.AllocateAligned(16, 16);
    void* b = m_heap.AllocateAligned(16, 256);
    void* keep2 = m_heap.AllocateAligned(16, 16);
    void* c = m_heap.AllocateAligned(16, 512);
    void* keep3 = m_heap.AllocateAligned(16, 16);
    ASSERT_TRUE(a && b && c && keep1 && keep2 && keep3);
    m_heap.Free(c);
    m_heap.Free(b);
    m_heap.Free(a); // c and b merged; a pending

    // 200 rounds to 208: a mismatches and is merged; free blocks are 256 (a), 256 (b), 512 (c), the rest.
    EXPECT_EQ(m_heap.AllocateAligned(16, 200), a);
    EXPECT_EQ(m_heap.AllocateAligned(16, 200), b);
    EXPECT_EQ(m_heap.AllocateAligned(16, 300), c);
    // 48 bytes left in a and b are slivers, used with the block; 208 left in c become a block.
    const std::vector<MapEntry> map = Map();
    EXPECT_EQ(map[0], (MapEntry{Address(a) - 16, true, 256}));
    EXPECT_EQ(map[2], (MapEntry{Address(b) - 16, true, 256}));
    EXPECT_EQ(map[4], (MapEntry{Address(c) - 16, true, 304}));
    EXPECT_EQ(map[5], (MapEntry{Address(c) + 304, false, 192}));
    ExpectContiguous(map, Address(Region()), 8192);
}

// ---------------------------------------------------------------------------------------------
// Aligned requests: a gap below 81 bytes goes to the block before; a larger one stays free.

struct GapCase
{
    const char* m_name;
    int32_t m_firstBytes;                 ///< size of the 16-aligned block allocated first
    std::vector<MapEntry> m_expected;     ///< addresses relative to the region start
};

class HeapBigAlignmentGap : public HeapBigTest, public testing::WithParamInterface<GapCase>
{
};

TEST_P(HeapBigAlignmentGap, GoesToThePreviousBlockOrStaysFree)
{
    const GapCase& c = GetParam();
    ASSERT_EQ(m_heap.Initialise(Region(), 16384), 0);
    ASSERT_NE(m_heap.AllocateAligned(16, c.m_firstBytes), nullptr);
    void* aligned = m_heap.AllocateAligned(2048, 100);
    ASSERT_NE(aligned, nullptr);
    EXPECT_EQ(Address(aligned) % 2048, 0u);
    std::vector<MapEntry> map = Map();
    ExpectContiguous(map, Address(Region()), 16384);
    for (MapEntry& entry : map)
        entry.m_address -= Address(Region());
    map.pop_back(); // the free rest
    EXPECT_EQ(map, c.m_expected);
}

INSTANTIATE_TEST_SUITE_P(
    Gaps, HeapBigAlignmentGap,
    testing::Values(
        // First block 0-1983; the aligned header would sit at 2032, 48 bytes after the rest's header.
        GapCase{"SmallGapJoinsTheUsedBlockBefore", 1968, {{0, true, 1968 + 48}, {2032, true, 112}}},
        GapCase{"LargeGapStaysAFreeBlock", 1904, {{0, true, 1904}, {1920, false, 96}, {2032, true, 112}}}),
    [](const testing::TestParamInfo<GapCase>& entry) { return entry.param.m_name; });

TEST_F(HeapBigTest, AlignedAllocationFromTheFirstBlockWithAHeaderSizedGapKeepsTheChain)
{
    // The first header sits 32 bytes before a 2048 boundary: aligning its data leaves a gap of
    // exactly one header, a free block of 0 bytes that must not end the chain.
    uint8_t* start = Region(2048 - 32);
    ASSERT_EQ(m_heap.Initialise(start, 8192), 0);
    void* aligned = m_heap.AllocateAligned(2048, 100);
    ASSERT_NE(aligned, nullptr);
    EXPECT_EQ(Address(aligned), Address(start) + 32);
    std::vector<MapEntry> map = Map();
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(map[0], (MapEntry{Address(start), false, 0}));
    EXPECT_EQ(map[1], (MapEntry{Address(start) + 16, true, 112}));
    ExpectContiguous(map, Address(start), 8192);

    // The empty block merges like any free block and gives its header back.
    void* other = m_heap.AllocateAligned(16, 500);
    void* last = m_heap.AllocateAligned(16, 16);
    ASSERT_TRUE(other && last);
    m_heap.Free(aligned);
    m_heap.Free(other); // the empty block absorbs 'aligned'
    m_heap.Free(last);  // and then 'other'
    map = Map();
    ExpectContiguous(map, Address(start), 8192);
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(map[0], (MapEntry{Address(start), false, 0 + 16 + 112 + 16 + 512}));
    EXPECT_EQ(map[1], (MapEntry{Address(last) - 16, true, 16}));
}

TEST_F(HeapBigTest, FreeingThePendingBlockTwiceIsIgnored)
{
    ASSERT_EQ(m_heap.Initialise(Region(), 4096), 0);
    void* a = m_heap.AllocateAligned(16, 256);
    void* b = m_heap.AllocateAligned(16, 256);
    ASSERT_TRUE(a && b);
    m_heap.Free(a);
    m_heap.Free(a);
    m_heap.Free(b); // merges a once
    m_heap.Free(b);
    std::vector<MapEntry> map = Map();
    ExpectContiguous(map, Address(Region()), 4096);
    EXPECT_EQ(map[0], (MapEntry{Address(a) - 16, false, 256}));
    // b is still pending and comes back for the same size.
    EXPECT_EQ(m_heap.AllocateAligned(16, 256), b);
    // Foreign pointers and free blocks are ignored too.
    int outside = 0;
    m_heap.Free(&outside);
    m_heap.Free(a);
    m_heap.Free(Region() + 24); // inside the region but not at a block
    EXPECT_EQ(Map(), (std::vector<MapEntry>{{Address(a) - 16, false, 256},
                                            {Address(b) - 16, true, 256},
                                            {Address(b) + 256, false, 4096 - 32 - 2 * 256 - 2 * 16}}));
}

// ---------------------------------------------------------------------------------------------

TEST_F(HeapBigTest, RunningOutAppendsTheReportAndTheMapAndAnswersNull)
{
    ASSERT_EQ(m_heap.Initialise(Region(), 1024), 0);
    void* a = m_heap.AllocateAligned(16, 100);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(m_heap.AllocateAligned(16, 2000), nullptr);

    char line[128];
    std::snprintf(line, sizeof(line), "HeapBig: root heap: %p, out of memory (%u bytes)\n",
                  static_cast<void*>(Region()), 2000u);
    char used[64];
    char freeBlock[64];
    std::snprintf(used, sizeof(used), "%p\tUSED\t112 bytes\r\n", static_cast<void*>(Region()));
    std::snprintf(freeBlock, sizeof(freeBlock), "%p\tFREE\t864 bytes\r\n", static_cast<void*>(Region() + 128));
    const std::string expected = std::string(line) + "\r\nMemory map:\r\n\r\n" + used + freeBlock +
                                 "\r\nTotal used memory:        112 bytes\r\n"
                                 "Total free memory:        864 bytes\r\n\r\n";
    EXPECT_EQ(DumpText(), expected);
    ASSERT_EQ(s_reports.size(), 1u);
    EXPECT_EQ(s_reports[0], line);

    // A second failure appends again.
    EXPECT_EQ(m_heap.AllocateAligned(16, 1000), nullptr);
    EXPECT_EQ(DumpText().size(), 2 * expected.size());
}

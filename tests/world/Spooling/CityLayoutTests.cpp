// The city layout: the index read from the layout file, its checks against damaged and hostile
// layouts, the entity look-ups, the zone sizes and the zone stores.
#include "core/files/ChunkArchiveWriter.h"
#include "core/files/ChunkLoader.h"
#include "core/files/FourCC.h"
#include "core/registry/ServiceRegistry.h"
#include "core/time/PerfTimer.h"
#include "platform/host/HostClock.h"
#include "tests/support/HangGuard.h"
#include "tests/support/HeadlessParts.h"
#include "tests/world/Spooling/SpoolTestSupport.h"
#include "tools/content/CityLayoutWriter.h"
#include "tools/content/DemoLayoutData.h"
#include "world/Spooling/CityLayoutIndex.h"
#include "world/Spooling/CityLayoutReader.h"
#include "world/chunks/CityServiceCache.h"

#include <gtest/gtest.h>
#include <utility>

namespace
{
/// A 3 x 3 layout with super region 1 over the northern row and three interiors, the last with an
/// inner part.
CityLayoutSpec LayoutTestSpec()
{
    // The numbers that the tests below count on: 9 regions make a 3 x 3 grid, and super region
    // numbers 0 and 1 are valid. An interior is x, z, radius and an inner value; a value above 0
    // gives it an inner part, here for interior 2, whose inner entity is 128 + 2 = 130.
    CityLayoutSpec spec;
    spec.m_regionCount = 9;
    spec.m_superRegionCount = 2;
    spec.m_cells = {1, 1, 1, 0, 0, 0, 0, 0, 0};
    spec.m_interiors = {{100.0f, 0.0f, 40.0f, 0.0f}, {-300.0f, 200.0f, 20.0f, 0.0f}, {0.0f, 500.0f, 30.0f, 1.0f}};
    return spec;
}

// Gives the bare index. A failed write is noted with EXPECT, as ASSERT cannot be used in a
// function that returns a value; the caller then goes on with whatever bytes there are.
std::vector<uint8_t> LayoutIndexBytes(const CityLayoutSpec& spec)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(CityLayoutWriter::WriteIndex(spec, bytes, error)) << error;
    return bytes;
}

// Gives the whole layout file, an archive in which the index is one entry among the blocks.
std::vector<uint8_t> LayoutFileBytes(const CityLayoutSpec& spec)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(CityLayoutWriter::WriteFile(spec, bytes, error)) << error;
    return bytes;
}

// Passes bounds onto the caller's bytes, not a copy. Callers therefore keep the vector in a
// variable for as long as they use the index.
CityLayoutIndex::EFault ReadLayoutIndex(const std::vector<uint8_t>& bytes, CityLayoutIndex& index)
{
    return index.Read(DataBounds(bytes.data(), bytes.size()));
}

/// A loader that counts its polls and answers them as told.
class PollCountingLoader : public ChunkLoader
{
public:
    // Each call counts, also the ones answered with false, so a test can tell how often a store
    // asked.
    bool Poll() override
    {
        ++m_polls;
        return m_done;
    }
    int m_polls = 0;
    bool m_done = false;
};

/// A game folder with the layout reader and the cache that makes its loaders.
class LayoutReaderFixture : public ::testing::Test
{
protected:
    LayoutReaderFixture() : LayoutReaderFixture(EPlatformBackend_Null) {}
    /// The same over the file system parts `files` gives.
    template <typename Files>
    explicit LayoutReaderFixture(Files&& files) : m_files(std::forward<Files>(files))
    {
        // The cache has to be there before a test loads a layout, because the reader's loaders
        // come from it.
        StoreCreatedService<CityServiceCache>(EService_CityServiceCache);
    }
    ~LayoutReaderFixture() override
    {
        // The reader goes before the cache that made its loaders. Left to the member's own
        // destructor, it would go after this body, when the cache is already gone.
        m_reader.reset();
        DestroyServiceInSlot<CityServiceCache>(EService_CityServiceCache);
    }

    // Declared first, so the registry is ready before the other members and the service stored in
    // the constructor, and outlives them all.
    ServiceRegistryScope m_registry;
    FileSystemTestScope m_files;
    DevReportCapture m_reports;
    std::unique_ptr<CityLayoutReader> m_reader = std::make_unique<CityLayoutReader>();
};
} // namespace

TEST(CityLayoutIndex, GridSizeRoundsCountsJustBelowASquareUp)
{
    // 195 is one short of 14 x 14 = 196 and its root, about 13.96, goes up to 14; the root of 193,
    // about 13.89, goes down to 13.
    EXPECT_EQ(CityLayoutIndex::GridSizeFor(195), 14u);
    EXPECT_EQ(CityLayoutIndex::GridSizeFor(193), 13u);
    EXPECT_EQ(CityLayoutIndex::GridSizeFor(9), 3u);
    EXPECT_EQ(CityLayoutIndex::GridSizeFor(225), 15u);
    EXPECT_EQ(CityLayoutIndex::GridSizeFor(0), 0u);
}

TEST(CityLayoutIndex, ReadsCountsCellsInteriorsAndFindsEachEntitysEntry)
{
    CityLayoutSpec spec = LayoutTestSpec();
    // 195 regions still make a 14 x 14 grid, so the cell table needs 196 entries, one more than
    // there are regions.
    spec.m_regionCount = 195;
    spec.m_cells.assign(14 * 14, 0);
    // Row 13, column 5, in the last row. It is the one cell that is not 0, so a wrong row length
    // or an offset of one would read 0.
    spec.m_cells[14 * 13 + 5] = 1;
    CityLayoutIndex index;
    const std::vector<uint8_t> bytes = LayoutIndexBytes(spec);
    ASSERT_EQ(ReadLayoutIndex(bytes, index), CityLayoutIndex::EFault_None);
    EXPECT_EQ(index.GridSize(), 14u);
    EXPECT_EQ(index.SuperRegionCount(), 2u);
    EXPECT_EQ(index.InteriorCount(), 3u);
    EXPECT_EQ(index.CellSuperRegion(14 * 13 + 5), 1);
    EXPECT_EQ(index.CellSuperRegion(14 * 13 + 4), 0);
    CityLayoutIndex::Interior interior;
    ASSERT_TRUE(index.GetInterior(1, interior));
    EXPECT_EQ(interior.m_x, -300.0f);
    EXPECT_EQ(interior.m_z, 200.0f);
    EXPECT_EQ(interior.m_radius, 20.0f);
    // Interiors are numbered 0 to 2, so 3 is the first one past the end.
    EXPECT_FALSE(index.GetInterior(3, interior));

    // Entries as the writer lays them out: 1 GEGR, 2 GESR, 3-197 GEIR, 198-200 IRCT, 201 GESR.
    EXPECT_EQ(index.FindEntry(CityLayoutIndex::EStoreKind_Regions0, 0), 1);
    EXPECT_EQ(index.FindEntry(CityLayoutIndex::EStoreKind_Regions0, 1), 2);
    EXPECT_EQ(index.FindEntry(CityLayoutIndex::EStoreKind_Regions0, 2), -1) << "no such super region";
    // Region 194 is the last: its entry is 3 + 194 = 197. Region 195 would be the free cell of the
    // grid, which has no entry.
    EXPECT_EQ(index.FindEntry(CityLayoutIndex::EStoreKind_Regions, 194), 197);
    EXPECT_EQ(index.FindEntry(CityLayoutIndex::EStoreKind_Regions, 195), -1);
    EXPECT_EQ(index.FindEntry(CityLayoutIndex::EStoreKind_Interiors, 2), 200);
    // 128 would be the inner part of interior 0, whose inner value is 0.
    EXPECT_EQ(index.FindEntry(CityLayoutIndex::EStoreKind_Interiors, 128), -1) << "no inner part";
    // Inner interior 130 lies in the second block of "IRLU"; a store of kind 0 finds it there too.
    EXPECT_EQ(index.FindEntry(CityLayoutIndex::EStoreKind_Interiors, 130), 201);
    // The store kind does not narrow the search for an inner index: both kinds end at the same
    // entry.
    EXPECT_EQ(index.FindEntry(CityLayoutIndex::EStoreKind_Regions0, 130), 201);
}

TEST(CityLayoutIndex, AnInnerIndexIsLookedUpOnlyInTheSecondBlock)
{
    // A first block that (wrongly) lists 130 must not be where 130 is found.
    CityLayoutSpec spec = LayoutTestSpec();
    CityLayoutIndex index;
    std::vector<uint8_t> bytes = LayoutIndexBytes(spec);
    ASSERT_EQ(ReadLayoutIndex(bytes, index), CityLayoutIndex::EFault_None);
    // The entry found while the index is sound; after the change below the answer must be the same
    // one.
    const int32_t inner = index.FindEntry(CityLayoutIndex::EStoreKind_Interiors, 130);
    ASSERT_GE(inner, 0);
    // Outer interior 0's pair is the first of "IRLU": make its entity index 130.
    ChunkArchive archive;
    ASSERT_TRUE(archive.AttachImage(bytes.data(), bytes.size()));
    for (uint32_t i = 0; i < archive.EntryCount(); ++i)
        if (archive.EntryTag(i) == fourCC("IRLU"))
        {
            const DataBounds pairs = archive.EntryBounds(i);
            const uint32_t value = 130;
            // Overwrites the first four bytes of the pair, its entity index. The copy avoids
            // writing a 32-bit value through a byte pointer that may not be aligned for it.
            std::memcpy(const_cast<uint8_t*>(pairs.Data()), &value, 4);
        }
    // The changed index is still accepted, as reading does not check the lists' entity numbers.
    // That leaves it to the look-up to keep to the second block.
    ASSERT_EQ(ReadLayoutIndex(bytes, index), CityLayoutIndex::EFault_None);
    EXPECT_EQ(index.FindEntry(CityLayoutIndex::EStoreKind_Interiors, 130), inner);
}

namespace
{
/// A damaged index and what reading it gives.
struct LayoutFaultCase
{
    const char* m_name;
    std::function<void(CityLayoutSpec&)> m_damage;
    CityLayoutIndex::EFault m_fault;
};

class CityLayoutFaults : public ::testing::TestWithParam<LayoutFaultCase>
{
};
} // namespace

TEST_P(CityLayoutFaults, RefusesTheLayout)
{
    // The damage is done to the description before it is written, so the bytes differ from a sound
    // index in that one respect.
    CityLayoutSpec spec = LayoutTestSpec();
    GetParam().m_damage(spec);
    CityLayoutIndex index;
    const std::vector<uint8_t> bytes = LayoutIndexBytes(spec);
    EXPECT_EQ(ReadLayoutIndex(bytes, index), GetParam().m_fault);
    // A refused index must also count as not loaded, so that nobody goes on to use it after
    // overlooking the fault.
    EXPECT_EQ(index.IsLoaded(), GetParam().m_fault == CityLayoutIndex::EFault_None);
}

// 19 super regions pass and 20 do not. A count of 17 interiors gives the same fault whether or not
// the table has that many records, so the count is checked ahead of the table's bounds; a count of
// 4 over 3 records passes the limit and fails on the bounds. Cell 4 names super region 2 where the
// two that exist are 0 and 1.
INSTANTIATE_TEST_SUITE_P(
    Damaged, CityLayoutFaults,
    ::testing::Values(
        LayoutFaultCase{"Sound", [](CityLayoutSpec&) {}, CityLayoutIndex::EFault_None},
        LayoutFaultCase{"NineteenSuperRegions", [](CityLayoutSpec& s) { s.m_superRegionCount = 19; },
                        CityLayoutIndex::EFault_None},
        LayoutFaultCase{"TwentySuperRegions", [](CityLayoutSpec& s) { s.m_superRegionCount = 20; },
                        CityLayoutIndex::EFault_TooManySuperRegions},
        LayoutFaultCase{"SeventeenInteriors", [](CityLayoutSpec& s) { s.m_interiors.resize(17); },
                        CityLayoutIndex::EFault_TooManyInteriors},
        LayoutFaultCase{"InteriorCountPastTable", [](CityLayoutSpec& s) { s.m_interiorCountOverride = 17; },
                        CityLayoutIndex::EFault_TooManyInteriors},
        LayoutFaultCase{"TwoHundredTwentySixRegions",
                        [](CityLayoutSpec& s) { s.m_regionCount = 226, s.m_cells.assign(225, 0); },
                        CityLayoutIndex::EFault_TooManyRegions},
        LayoutFaultCase{"FourSuperRegionZones", [](CityLayoutSpec& s) { s.m_superRegionZones = 4; },
                        CityLayoutIndex::EFault_TooManyZones},
        LayoutFaultCase{"CellTablePastIndex", [](CityLayoutSpec& s) { s.m_cellTableOffset = 100000; },
                        CityLayoutIndex::EFault_CellTablePastIndex},
        LayoutFaultCase{"InteriorTablePastIndex", [](CityLayoutSpec& s) { s.m_interiorTableOffset = 0x7FFFFFF0; },
                        CityLayoutIndex::EFault_InteriorTablePastIndex},
        LayoutFaultCase{"InteriorTableOneRecordShort", [](CityLayoutSpec& s) { s.m_interiorCountOverride = 4; },
                        CityLayoutIndex::EFault_InteriorTablePastIndex},
        LayoutFaultCase{"CellNamesAMissingSuperRegion", [](CityLayoutSpec& s) { s.m_cells[4] = 2; },
                        CityLayoutIndex::EFault_CellPastSuperRegions}),
    [](const ::testing::TestParamInfo<LayoutFaultCase>& param) { return std::string(param.param.m_name); });

namespace
{
/// A lookup table shorter than what is looked up, and the entity that then has no block.
struct ShortTableCase
{
    const char* m_name;
    std::function<void(CityLayoutSpec&)> m_damage;
    int m_storeKind;
    int32_t m_entity;
};

class CityLayoutShortTables : public ::testing::TestWithParam<ShortTableCase>
{
};
} // namespace

TEST_P(CityLayoutShortTables, GiveTheEntityNoBlock)
{
    CityLayoutSpec spec = LayoutTestSpec();
    CityLayoutIndex index;
    // The same index object first reads the undamaged bytes, which shows that the entity is found
    // and that its later absence comes from the short table.
    const std::vector<uint8_t> whole = LayoutIndexBytes(spec);
    ASSERT_EQ(ReadLayoutIndex(whole, index), CityLayoutIndex::EFault_None);
    EXPECT_GE(index.FindEntry(GetParam().m_storeKind, GetParam().m_entity), 1) << "found while whole";
    GetParam().m_damage(spec);
    const std::vector<uint8_t> damaged = LayoutIndexBytes(spec);
    // A short list is no fault of the layout as a whole: it is accepted, and just the entities
    // past the list's end are without a block.
    ASSERT_EQ(ReadLayoutIndex(damaged, index), CityLayoutIndex::EFault_None);
    EXPECT_EQ(index.FindEntry(GetParam().m_storeKind, GetParam().m_entity), -1);
}

// Each list ends right before the entity asked for. One word covers super region 0, eight pairs
// cover regions 0 to 7, and five interior pairs cover the three outer ones and the first two of
// the inner block, so 130, the sixth, is cut off.
INSTANTIATE_TEST_SUITE_P(
    Short, CityLayoutShortTables,
    ::testing::Values(
        ShortTableCase{"SuperRegionList", [](CityLayoutSpec& s) { s.m_superRegionListWords = 1; },
                       CityLayoutIndex::EStoreKind_Regions0, 1},
        ShortTableCase{"RegionList", [](CityLayoutSpec& s) { s.m_regionListPairs = 8; },
                       CityLayoutIndex::EStoreKind_Regions, 8},
        ShortTableCase{"InteriorListSecondBlock", [](CityLayoutSpec& s) { s.m_interiorListPairs = 5; },
                       CityLayoutIndex::EStoreKind_Interiors, 130}),
    [](const ::testing::TestParamInfo<ShortTableCase>& param) { return std::string(param.param.m_name); });

TEST(CityLayoutDemo, TheDemoTableGivesTheDemoCity)
{
    CityLayoutSpec spec;
    std::string error;
    ASSERT_TRUE(DemoLayoutData::ReadTable(TAMSOL_DATA_SRC_DIR, spec, error)) << error;
    EXPECT_EQ(spec.m_regionCount, 9u);
    EXPECT_EQ(spec.m_superRegionCount, 2u);
    EXPECT_EQ(spec.m_cells, (std::vector<uint8_t>{1, 1, 1, 0, 0, 0, 0, 0, 0}));
    ASSERT_EQ(spec.m_interiors.size(), 1u);
    // An inner value of 0 or below means that there is no inner part, so the check does not insist
    // on exactly 0.
    EXPECT_LE(spec.m_interiors[0].m_innerValue, 0.0f) << "the underpass has no inner part";
    // Nine regions need three rows of cells and the text gives one.
    EXPECT_FALSE(DemoLayoutData::ParseTable("Regions 9\nSuperRegions 1\nCells 0 0 0\n", spec, error))
        << "rows missing";
    // The message has to point at a line of the table, not just say that it failed.
    EXPECT_NE(error.find("line"), std::string::npos);
}

namespace
{
/// A clock each of whose readings comes a second after the last: a wait bounded in seconds gives up
/// after that many polls.
class SecondPerReadingClock final : public HostClock
{
public:
    // Reading the counter is what moves time: each call adds one full frequency, which is one
    // second.
    int64_t GetCounter() override { return m_counter += kFrequency; }
    int64_t GetCounterFrequency() override { return kFrequency; }
    // Turns the counter into milliseconds without moving it: after one reading 10,000,000 / 10,000
    // = 1000.
    uint32_t GetTickCount() override { return uint32_t(m_counter / (kFrequency / 1000)); }
    // Returns at once and adds no time, so a waiting loop is bounded by its clock readings and the
    // test does not really wait.
    void Sleep(uint32_t) override {}
    void YieldThread() override {}
    void GetLocalTime(LocalTimeRecord& out) override { out = LocalTimeRecord(); }

private:
    static constexpr int64_t kFrequency = 10'000'000;
    int64_t m_counter = 0;
};

PlatformParts PartsWithSecondPerReadingClock()
{
    PlatformParts parts = HeadlessParts(EPlatformBackend_Null);
    // Replaces just the clock; the rest of the headless parts stay as they were made.
    parts.m_clock = std::make_unique<SecondPerReadingClock>();
    return parts;
}

/// The layout reader over files in memory whose reads the test holds back, and a clock that runs.
class StalledLayoutFixture : public LayoutReaderFixture
{
protected:
    // The frequency is queried here because the base constructor has just put the new clock in
    // place; a frequency taken from another clock would make the seconds come out wrong.
    StalledLayoutFixture() : LayoutReaderFixture(PartsWithSecondPerReadingClock()) { PerfTimer::QueryFrequency(); }
};
} // namespace

TEST_F(StalledLayoutFixture, AnIndexReadThatDoesNotFinishGivesNoLayoutAndOneReport)
{
    m_files.Put("Cities/city.lay", LayoutFileBytes(LayoutTestSpec()));
    // Every read stays under way for a million polls: the header's read is waited out, the index's
    // far outlasts what level entry waits (it ends only so that the file can be closed afterwards).
    MemoryReadScript stalled;
    stalled.m_pendingPolls = 1'000'000;
    m_files.Script("Cities/city.lay", stalled);
    const CityLayoutIndex* index = nullptr;
    {
        // Covers the load alone. If the wait had no end, the guard would name this step instead of
        // leaving the run hanging.
        HangGuard guard("loading a city layout whose index read does not finish");
        index = m_reader->Load("Cities\\city.lay");
    }
    EXPECT_EQ(index, nullptr);
    EXPECT_EQ(m_reader->GetIndex(), nullptr);
    // ASSERT, because the next check reads the first report. Exactly one means that giving up is
    // not reported again on the way out.
    ASSERT_EQ(RaisedReports().size(), 1u);
    EXPECT_NE(RaisedReports()[0].m_message.find("gave up waiting for the index of the city layout"), std::string::npos)
        << RaisedReports()[0].m_message;
}

TEST_F(LayoutReaderFixture, LoadsTheLayoutAndSizesItsZones)
{
    CityLayoutSpec spec = LayoutTestSpec();
    spec.m_block.assign(3000, 0);   // not an archive; only its size matters here
    m_files.Put("Cities/city.lay", LayoutFileBytes(spec));
    // The file was put in with a forward slash and is asked for with a backslash; both name the
    // same file.
    const CityLayoutIndex* index = m_reader->Load("Cities\\city.lay");
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->GridSize(), 3u);
    // Sizes are whole 2048-byte blocks of each tag's largest entry.
    EXPECT_EQ(m_reader->GetRegionZoneSize(), 4096u);
    EXPECT_EQ(m_reader->GetSuperRegionZoneSize(), 4096u);
    EXPECT_EQ(m_reader->GetPermanentZoneSize(), 4096u);
    EXPECT_EQ(m_reader->GetInteriorZoneSize(), 4096u);
    CityZoneStore* store = m_reader->CreateZoneStore(CityLayoutIndex::EStoreKind_Regions, 4096);
    ASSERT_NE(store, nullptr);
    ASSERT_NE(store->Loader(), nullptr);
    EXPECT_EQ(store->GetBuffer(), nullptr) << "not lent";
    // Lend and Unlend answer whether the store was already in the state asked for: the first Lend
    // says false, the second true.
    EXPECT_FALSE(store->Lend());
    EXPECT_NE(store->GetBuffer(), nullptr) << "the zone's memory while lent";
    EXPECT_TRUE(store->Lend());
    // One Unlend ends the loan although Lend was called twice, so loans are not counted. The
    // second Unlend finds nothing lent and says true.
    EXPECT_FALSE(store->Unlend());
    EXPECT_TRUE(store->Unlend());
    m_reader->DestroyZoneStore(store);
    EXPECT_EQ(m_reader->StoreCount(), 0u);
}

TEST_F(LayoutReaderFixture, AZoneStoreLoadsAnEntitysBlockAndUnloadsIt)
{
    m_files.Put("Cities/city.lay", LayoutFileBytes(LayoutTestSpec()));
    ASSERT_NE(m_reader->Load("Cities\\city.lay"), nullptr);
    CityZoneStore* store = m_reader->CreateZoneStore(CityLayoutIndex::EStoreKind_Regions, 2048);
    ASSERT_NE(store, nullptr);
    // Starts the load and returns; the store stays in the loading state until it is polled.
    ASSERT_TRUE(store->LoadEntity(4));
    EXPECT_EQ(store->State(), CityZoneStore::EState_Loading);
    int polls = 0;
    // The condition does the work: asking whether all stores are idle moves their loads on. The
    // limit turns a load that never ends into a failed check instead of a hang.
    while (!m_reader->AllStoresIdle() && polls < 100)
        ++polls;
    EXPECT_LT(polls, 100);
    EXPECT_EQ(store->State(), CityZoneStore::EState_Idle);
    EXPECT_FALSE(store->HasLoadFailed());
    store->Unload();
    // Unloading may take further polls. What must not happen is that the reader calls all stores
    // idle while this one is still unloading.
    EXPECT_FALSE(m_reader->AllStoresIdle() && store->State() == CityZoneStore::EState_Unloading);
    // The count runs on from the first loop, hence the higher limit.
    while (!m_reader->AllStoresIdle() && polls < 200)
        ++polls;
    EXPECT_EQ(store->State(), CityZoneStore::EState_Idle);
    // Region 9 does not exist: nothing loads and the store notes it.
    EXPECT_FALSE(store->LoadEntity(9));
    EXPECT_TRUE(store->HasLoadFailed());
    // The refused load left nothing under way, so a failed store does not hold up whoever waits
    // for all stores.
    EXPECT_TRUE(m_reader->AllStoresIdle());
}

TEST_F(LayoutReaderFixture, EntriesPastTheArchiveGiveNoBlock)
{
    // The index of a 3 x 3 layout in a file that holds only the index and the permanent region.
    std::vector<uint8_t> index = LayoutIndexBytes(LayoutTestSpec());
    // A valid image archive without entries, used as the contents of the permanent region.
    std::vector<uint8_t> block;
    std::string error;
    ChunkArchiveWriter empty(EChunkLayout_Image);
    ASSERT_TRUE(empty.Write(block, error));
    ChunkArchiveWriter writer(EChunkLayout_Streamed);
    // The order fixes the entry numbers: the index becomes entry 0 and the permanent region entry
    // 1. The index itself still names entries from 2 on, which this file does not have.
    ASSERT_TRUE(writer.AddEntry(fourCC("GEGL"), 1, index.data(), uint32_t(index.size()), "GEGL"));
    ASSERT_TRUE(writer.AddEntry(fourCC("GEGR"), 1, block.data(), uint32_t(block.size()), "PermRegion"));
    std::vector<uint8_t> file;
    ASSERT_TRUE(writer.Write(file, error)) << error;
    m_files.Put("Cities/city.lay", file);
    ASSERT_NE(m_reader->Load("Cities\\city.lay"), nullptr);
    // The one block that both the index names and the file holds.
    EXPECT_EQ(m_reader->FindEntry(CityLayoutIndex::EStoreKind_Regions0, 0), 1);
    EXPECT_EQ(m_reader->FindEntry(CityLayoutIndex::EStoreKind_Regions0, 1), -1);
    // The index puts region 0 at entry 3, past the file's last entry 1, so the reader refuses what
    // the index alone would have answered.
    EXPECT_EQ(m_reader->FindEntry(CityLayoutIndex::EStoreKind_Regions, 0), -1);
    // No region entry exists in the file, so there is no largest one to size the zone by.
    EXPECT_EQ(m_reader->GetRegionZoneSize(), 0u);
}

TEST_F(LayoutReaderFixture, AnIndexOfAnotherVersionOrNoFileGivesNoLayout)
{
    CityLayoutSpec spec = LayoutTestSpec();
    // The rest of the layout is sound, so the version alone makes the reader turn it down.
    spec.m_indexVersion = 2;
    m_files.Put("Cities/city.lay", LayoutFileBytes(spec));
    EXPECT_EQ(m_reader->Load("Cities\\city.lay"), nullptr);
    EXPECT_TRUE(DevReportCapture::Holds("Cities\\city.lay"));
    EXPECT_EQ(m_reader->GetIndex(), nullptr);
    // Cleared so that the check below can be met only by a report from the second load.
    RaisedReports().clear();
    EXPECT_EQ(m_reader->Load("Cities\\none.lay"), nullptr);
    EXPECT_TRUE(DevReportCapture::Holds("Cities\\none.lay"));
}

TEST_F(LayoutReaderFixture, AnIdleStoreFinishesWithoutPolling)
{
    PollCountingLoader loader;
    // Built directly, not through CreateZoneStore, so that it uses the counting loader. The loader
    // is declared first and therefore outlives the store that points to it.
    CityZoneStore store(*m_reader, &loader, CityLayoutIndex::EStoreKind_Regions, 2048);
    // Nothing is under way, so the store is finished at once and the loader is left alone.
    EXPECT_TRUE(store.Finish(true));
    EXPECT_EQ(loader.m_polls, 0);
    store.Unload();
    // After Unload there is work in flight: Finish asks the loader once and passes on that it is
    // not done.
    EXPECT_FALSE(store.Finish(true));
    EXPECT_EQ(loader.m_polls, 1);
    // The reader knows of this store although it did not create it, so starting the unload is what
    // enters it in the in-flight list.
    EXPECT_FALSE(m_reader->AllStoresIdle());
    loader.m_done = true;
    EXPECT_TRUE(store.Finish(true));
    EXPECT_EQ(store.State(), CityZoneStore::EState_Idle);
    EXPECT_TRUE(m_reader->AllStoresIdle()) << "left the in-flight list";
}

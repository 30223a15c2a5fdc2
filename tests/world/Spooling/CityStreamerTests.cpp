// The city streamer: request records scheduled by urgency against a fake package, the city's own
// entities streamed into the zones of a builder-made layout around stream viewers, the flush and
// the zone loan.
#include "core/files/ChunkLoader.h"
#include "core/registry/ServiceRegistry.h"
#include "tests/world/Spooling/SpoolTestSupport.h"
#include "tools/content/CityLayoutWriter.h"
#include "world/Spooling/CityLayoutReader.h"
#include "world/Spooling/CityStreamer.h"
#include "world/Spooling/SpoolPackage.h"
#include "world/Spooling/StreamViewer.h"
#include "world/chunks/CityServiceCache.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

namespace
{
/// A loader that is never busy and whose reads end at once, unless a test holds them.
class StreamerTestLoader final : public ChunkLoader
{
public:
    bool Poll() override { return m_readsEnd; }
    bool IsBusy() const override { return m_busy; }
    bool m_readsEnd = true;
    bool m_busy = false;
};

/// A package that hands out its loaders freely and counts the loads it starts.
class StreamerTestPackage final : public SpoolPackage
{
public:
    explicit StreamerTestPackage(uint32_t loaders) : m_loaders(loaders)
    {
        for (StreamerTestLoader& loader : m_loaders)
            m_free.push_back(&loader);
    }
    SpoolKindOwner* GetOwner() const override { return m_owner; }
    bool IsResident(uint16_t) const override { return false; }
    bool IsShared(uint16_t) const override { return false; }
    ChunkLoader* TakeFreeLoader(uint16_t, uint32_t) override
    {
        if (m_free.empty())
            return nullptr;
        ChunkLoader* const loader = m_free.back();
        m_free.pop_back();
        return loader;
    }
    void ReturnLoader(ChunkLoader* loader, uint16_t) override { m_free.push_back(loader); }
    ChunkLoader* ShareTakeover(uint16_t) override { return nullptr; }
    bool StartLoad(uint16_t id, ChunkLoader*) override
    {
        m_started.push_back(id);
        return true;
    }
    void TakeOverDisplaced(ChunkLoader*, uint16_t) override {}
    bool MarkResident(ChunkLoader* loader, uint16_t) override
    {
        m_free.push_back(loader);
        return true;
    }
    /// A swap takes over the loader of the asset it displaces: each id its own, busy at first.
    ChunkLoader* AcquireDisplacedLoader(uint16_t id, int32_t, uint32_t) override
    {
        auto [found, made] = m_displacedLoaders.try_emplace(id);
        if (made)
            found->second.m_busy = true;
        return &found->second;
    }
    bool BeginRegistration(uint16_t) override { return false; }
    bool ReleaseTakeover(ChunkLoader*, uint16_t id, int32_t) override
    {
        m_releasedTakeovers.push_back(id);
        return true;
    }
    void HoldReads(bool hold)
    {
        for (StreamerTestLoader& loader : m_loaders)
            loader.m_readsEnd = !hold;
    }

    SpoolKindOwner* m_owner = nullptr;
    std::map<uint16_t, StreamerTestLoader> m_displacedLoaders;
    std::vector<uint16_t> m_releasedTakeovers;
    std::vector<StreamerTestLoader> m_loaders;
    std::vector<ChunkLoader*> m_free;
    std::vector<uint16_t> m_started;
};

/// A host with no other requests and no eviction.
class StreamerTestHost final : public StreamRecordHost
{
public:
    uint32_t GetRequestCount(int, uint16_t) const override { return 0; }
    void MarkSwapDue(int) override {}
    int32_t EvictFor(int, uint16_t, float) override { return -1; }
    void ForgetEvicted(int, int32_t) override {}
    void ReleaseEvicted(int, int32_t) override {}
};

/// A streamer without a layout, scheduling requests of one kind's fake package.
class StreamerRequestFixture : public ::testing::Test
{
protected:
    StreamerRequestFixture()
    {
        m_package.m_owner = &m_owner;
        for (int kind = 0; kind < EResourceKind_Count; ++kind)
            m_packages[kind] = &m_package;
        m_streamer->Setup("", &m_host, m_packages);
    }
    ~StreamerRequestFixture() override { m_streamer.reset(); }

    void Request(StreamEntityRecord& record, uint16_t id, int kind, int mode = ERequestMode_Pinned,
                 const SpoolPosition* position = nullptr)
    {
        record.Reinitialise();
        record.m_hasPosition = position != nullptr;
        record.m_x = position != nullptr ? position->m_x : 0.0f;
        record.m_z = position != nullptr ? position->m_z : 0.0f;
        record.m_active = true;
        record.m_package = &m_package;
        record.m_kind = kind;
        record.m_mode = mode;
        record.m_loadTime = 0.5f;
        record.SetId(id);
        m_streamer->AddRequest(&record);
    }

    ServiceRegistryScope m_registry;
    DevReportCapture m_reports;
    RecordingOwner m_owner;
    StreamerTestPackage m_package{16};
    SpoolPackage* m_packages[EResourceKind_Count] = {};
    StreamerTestHost m_host;
    std::unique_ptr<CityStreamer> m_streamer = std::make_unique<CityStreamer>();
};
} // namespace

TEST_F(StreamerRequestFixture, WithoutALayoutOnlyRequestsAreScheduledAndAWarningNamesTheFile)
{
    EXPECT_FALSE(m_streamer->HasLayout());
    EXPECT_TRUE(DevReportCapture::Holds("No city layout")) << "the file name is in the report";
    EXPECT_EQ(m_streamer->Update(0.0084f, true), ESpoolStatus_Idle) << "no permanent region is waited for";
    EXPECT_EQ(m_streamer->GetNeededCount(), 0u);
}

TEST_F(StreamerRequestFixture, ARequestWithoutPositionIsNeededNowAndHoldsTheStatusUntilLoaded)
{
    StreamEntityRecord record;
    Request(record, 7, EResourceKind_Animation);
    EXPECT_EQ(record.m_priority, 0.0f);
    EXPECT_EQ(m_streamer->Update(0.0084f, true), ESpoolStatus_RequiredDataNotPresent);
    EXPECT_EQ(m_streamer->LoadingRecord(), &record);
    int steps = 0;
    while (m_streamer->Update(0.0084f, true) != ESpoolStatus_Idle && steps < 20)
        ++steps;
    EXPECT_LT(steps, 20);
    EXPECT_EQ(record.m_state, EStreamEntityState_Res);
    EXPECT_TRUE(m_owner.Logged("AddEntity 7 1"));
}

TEST_F(StreamerRequestFixture, TwoRequestsForOneIdLoadOnce)
{
    StreamEntityRecord first;
    StreamEntityRecord second;
    Request(first, 9, EResourceKind_Animation);
    Request(second, 9, EResourceKind_Animation);
    for (int step = 0; step < 10; ++step)
        m_streamer->Update(0.0084f, true);
    EXPECT_EQ(m_package.m_started, (std::vector<uint16_t>{9}));
    EXPECT_EQ(first.m_state, EStreamEntityState_Res);
    EXPECT_EQ(second.m_state, EStreamEntityState_Res) << "resident once the first started loading";
}

TEST_F(StreamerRequestFixture, ASeventhVehicleRequestWaitsUntilOneOfTheFirstSixIsTaken)
{
    StreamEntityRecord records[7];
    for (uint16_t i = 0; i < 7; ++i)
        Request(records[i], uint16_t(20 + i), EResourceKind_Vehicle);
    m_streamer->Update(0.0084f, true);
    for (int i = 0; i < 6; ++i)
        EXPECT_NE(records[i].m_state, EStreamEntityState_NotNd) << i;
    EXPECT_EQ(records[6].m_state, EStreamEntityState_NotNd);
    // Once one of the six is resident (list C) the seventh is a candidate.
    int steps = 0;
    while (records[6].m_state == EStreamEntityState_NotNd && steps < 10)
    {
        m_streamer->Update(0.0084f, true);
        ++steps;
    }
    EXPECT_NE(records[6].m_state, EStreamEntityState_NotNd);
    const int resident = int(std::count_if(std::begin(records), std::end(records) - 1, [](const StreamEntityRecord& r) {
        return r.m_state == EStreamEntityState_Res;
    }));
    EXPECT_GE(resident, 1);
}

TEST_F(StreamerRequestFixture, APositionedRequestIsDueWhenTheMainViewerArrivesWithinReach)
{
    StreamViewer viewer;
    viewer.AttachTo(m_streamer.get(), 0.0f, 0.0f, 40.0f, true);
    StreamEntityRecord near;
    StreamEntityRecord far;
    const SpoolPosition nearPlace{100.0f, 0.0f};
    const SpoolPosition farPlace{610.0f, 0.0f};
    Request(near, 1, EResourceKind_Animation, ERequestMode_Pinned, &nearPlace);
    Request(far, 2, EResourceKind_Animation, ERequestMode_Pinned, &farPlace);
    EXPECT_EQ(near.m_priority, 0.0f) << "within 210";
    EXPECT_FLOAT_EQ(far.m_priority, 10.0f) << "(610 - 210) / 40";
    // The priorities follow the main viewer each step.
    viewer.SetPosition(410.0f, 0.0f);
    m_streamer->Update(0.0084f, true);
    EXPECT_EQ(far.m_priority, 0.0f);
}

namespace
{
/// A candidate list and what the due-time walk makes of it.
struct DueTimeCase
{
    const char* m_name;
    std::vector<std::pair<float, float>> m_candidates;   ///< (priority, estimate)
    bool m_idle;
    int32_t m_lastLate;
    float m_slack;
    bool m_missed;
};

class StreamerDueTimes : public ::testing::TestWithParam<DueTimeCase>
{
};
} // namespace

TEST_P(StreamerDueTimes, GiveTheLastLateIndexSlackAndDeadlineFlag)
{
    const DueTimeCase& c = GetParam();
    const CityStreamer::DueTimes due = CityStreamer::ComputeDueTimes(c.m_candidates, 0.01f, c.m_idle);
    EXPECT_EQ(due.m_lastLate, c.m_lastLate);
    EXPECT_NEAR(due.m_slack, c.m_slack, 1e-4f);
    EXPECT_EQ(due.m_deadlineMissed, c.m_missed);
}

INSTANTIATE_TEST_SUITE_P(
    Candidates, StreamerDueTimes,
    ::testing::Values(DueTimeCase{"OneCandidateIsNeverLate", {{0.0f, 1.0f}}, true, -1, 100.0f, false},
                      DueTimeCase{"AllInTime", {{5.0f, 1.0f}, {10.0f, 1.0f}}, true, -1, 3.99f, false},
                      DueTimeCase{"AllInTimeWhileLoading", {{5.0f, 1.0f}, {10.0f, 1.0f}}, false, -1, 100.0f, false},
                      DueTimeCase{"FirstLate", {{0.5f, 1.0f}, {10.0f, 1.0f}}, true, 0, 0.0f, true},
                      DueTimeCase{"SecondLate", {{5.0f, 1.0f}, {1.5f, 1.0f}, {50.0f, 1.0f}}, true, 1, 0.0f, true},
                      DueTimeCase{"LastOfSeveralLate", {{0.0f, 1.0f}, {1.0f, 1.0f}, {2.5f, 1.0f}}, true, 2, 0.0f, true}),
    [](const ::testing::TestParamInfo<DueTimeCase>& param) { return std::string(param.param.m_name); });

namespace
{
/// A game folder with a builder-made layout, the cache that makes the zones' loaders, and a
/// streamer set up on it.
class StreamerCityFixture : public ::testing::Test
{
protected:
    StreamerCityFixture() : m_files(EPlatformBackend_Null)
    {
        StoreCreatedService<CityServiceCache>(EService_CityServiceCache);
    }
    ~StreamerCityFixture() override
    {
        m_viewer.reset();
        m_streamer.reset();
        DestroyServiceInSlot<CityServiceCache>(EService_CityServiceCache);
    }

    /// A 3 x 3 city (super region 1 over the northern row) with the given interiors.
    static CityLayoutSpec SmallCity(std::vector<CityLayoutSpec::Interior> interiors = {})
    {
        CityLayoutSpec spec;
        spec.m_regionCount = 9;
        spec.m_superRegionCount = 2;
        spec.m_cells = {1, 1, 1, 0, 0, 0, 0, 0, 0};
        spec.m_interiors = std::move(interiors);
        return spec;
    }

    void Start(const CityLayoutSpec& spec, float x, float z)
    {
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(CityLayoutWriter::WriteFile(spec, bytes, error)) << error;
        m_files.Put("Cities/city.lay", bytes);
        m_streamer->Setup("Cities\\city.lay", &m_host, m_packages);
        ASSERT_TRUE(m_streamer->HasLayout());
        m_viewer = std::make_unique<StreamViewer>();
        m_viewer->AttachTo(m_streamer.get(), x, z, 40.0f, true);
    }
    /// Runs slices until the test holds; false when `limit` were not enough.
    bool StreamUntil(const std::function<bool()>& test, int limit = 400)
    {
        for (int step = 0; step < limit; ++step)
        {
            m_status = m_streamer->Update(0.0084f, true);
            if (test())
                return true;
        }
        return false;
    }
    bool RegionLoaded(uint32_t row, uint32_t column) const
    {
        return CityStreamer::IsLoaded(m_streamer->GetRegionRecord(row, column));
    }
    int ZoneOf(const StreamEntityRecord& record) const
    {
        for (uint32_t i = 0; i < CityStreamer::kZoneCount; ++i)
            if (m_streamer->GetZone(i).m_record == &record)
                return int(i);
        return -1;
    }

    ServiceRegistryScope m_registry;
    FileSystemTestScope m_files;
    DevReportCapture m_reports;
    StreamerTestHost m_host;
    SpoolPackage* m_packages[EResourceKind_Count] = {};
    std::unique_ptr<CityStreamer> m_streamer = std::make_unique<CityStreamer>();
    std::unique_ptr<StreamViewer> m_viewer;
    ESpoolStatus m_status = ESpoolStatus_Uninitialised;
};
} // namespace

TEST_F(StreamerCityFixture, TheStatusWaitsForThePermanentRegionAndTheRegionsNeededNow)
{
    // The viewer stands in the middle of the south-west cell (row 0 from x, column 2 from z).
    Start(SmallCity(), -768.0f, -768.0f);
    EXPECT_EQ(m_streamer->Update(0.0084f, true), ESpoolStatus_RequiredDataNotPresent);
    ASSERT_TRUE(StreamUntil([&] { return m_status != ESpoolStatus_RequiredDataNotPresent; }));
    EXPECT_TRUE(CityStreamer::IsLoaded(m_streamer->GetPermRegionRecord()));
    EXPECT_TRUE(RegionLoaded(0, 2));
    EXPECT_EQ(m_streamer->GetRegionRecord(0, 2).m_priority, 0.0f);
    // Six of the nine regions fit the zones: the farthest, the north-east, is not among them.
    ASSERT_TRUE(StreamUntil([&] {
        int loaded = 0;
        for (uint32_t r = 0; r < 3; ++r)
            for (uint32_t c = 0; c < 3; ++c)
                loaded += RegionLoaded(r, c) ? 1 : 0;
        return loaded == 6 && CityStreamer::IsLoaded(m_streamer->GetSuperRegionRecord(1));
    }));
    EXPECT_FALSE(RegionLoaded(2, 0));
    EXPECT_EQ(m_streamer->GetZone(0).m_record, &m_streamer->GetPermRegionRecord());
    EXPECT_TRUE(m_streamer->GetZone(0).m_active) << "needed now and loaded";
}

TEST_F(StreamerCityFixture, GridCellsPastTheRegionCountHaveNoRegionToLoad)
{
    // 35 regions give a grid of 6 x 6: the last cell, region number 35, is not in the layout.
    CityLayoutSpec spec = SmallCity();
    spec.m_regionCount = 35;
    spec.m_cells.assign(36, 0);
    Start(spec, 0.0f, 0.0f);

    EXPECT_EQ(m_streamer->GetRegionRecord(5, 5).m_entityIndex, StreamEntityRecord::kNone);
    EXPECT_EQ(m_streamer->GetRegionRecord(4, 5).m_entityIndex, 34);
    EXPECT_EQ(m_streamer->GetRegionRecord(5, 4).m_entityIndex, 29);
    EXPECT_EQ(m_streamer->GetRegionRecord(0, 0).m_entityIndex, 0);
}

TEST_F(StreamerCityFixture, AnInnerInteriorTakesTheZoneOfAnotherWhileOneIsLoaded)
{
    // Two interiors with inner parts, far apart; the viewer stands at the first.
    Start(SmallCity({{-700.0f, -700.0f, 30.0f, 1.0f}, {700.0f, 700.0f, 30.0f, 1.0f}}), -700.0f, -700.0f);
    const StreamEntityRecord& first = m_streamer->GetIntInteriorRecord(0);
    const StreamEntityRecord& second = m_streamer->GetIntInteriorRecord(1);
    ASSERT_TRUE(StreamUntil([&] { return CityStreamer::IsLoaded(first); }));
    const int zone = ZoneOf(first);
    ASSERT_GE(zone, 2);
    ASSERT_LE(zone, 4);
    m_viewer->SetPosition(700.0f, 700.0f);
    ASSERT_TRUE(StreamUntil([&] { return CityStreamer::IsLoaded(second); }, 2000));
    EXPECT_EQ(ZoneOf(second), zone) << "the zone that held the first inner interior";
    EXPECT_FALSE(CityStreamer::IsLoaded(first));
}

TEST_F(StreamerCityFixture, OfTwoOuterInteriorsNeededAtOnceTheOneWithoutTheZoneIsNotWaitedFor)
{
    // Both within the viewer's reach: the one interior zone takes the first, and play goes on; the
    // second loads once the viewer has gone far enough from the first for it to be needed later.
    Start(SmallCity({{-700.0f, -700.0f, 30.0f, 0.0f}, {-500.0f, -700.0f, 30.0f, 0.0f}}), -600.0f, -700.0f);
    const StreamEntityRecord& first = m_streamer->GetExtInteriorRecord(0);
    const StreamEntityRecord& second = m_streamer->GetExtInteriorRecord(1);
    ASSERT_TRUE(StreamUntil([&] { return m_status != ESpoolStatus_RequiredDataNotPresent; }, 2000))
        << "the wait ended";
    EXPECT_EQ(first.m_priority, 0.0f);
    EXPECT_EQ(second.m_priority, 0.0f);
    EXPECT_NE(CityStreamer::IsLoaded(first), CityStreamer::IsLoaded(second)) << "one of them holds the zone";
    const bool firstHeld = CityStreamer::IsLoaded(first);
    m_viewer->SetPosition(firstHeld ? -300.0f : -900.0f, -700.0f);
    const StreamEntityRecord& waiting = firstHeld ? second : first;
    ASSERT_TRUE(StreamUntil([&] { return CityStreamer::IsLoaded(waiting); }, 2000));
    EXPECT_EQ(waiting.m_priority, 0.0f) << "needed now where the viewer went";
    EXPECT_NE(m_status, ESpoolStatus_RequiredDataNotPresent);
}

TEST_F(StreamerCityFixture, AJumpOfMoreThan543UnitsResetsTheOldWindow)
{
    // A 15 x 15 city; the viewer starts in cell (2, 2) and moves east along x.
    CityLayoutSpec spec;
    spec.m_regionCount = 225;
    spec.m_superRegionCount = 1;
    spec.m_cells.assign(225, 0);
    const float start = -5760.0f + 2.5f * 768.0f;
    Start(spec, start, 5760.0f - 2.5f * 768.0f);
    m_streamer->Update(0.0084f, true);
    const StreamEntityRecord& behind = m_streamer->GetRegionRecord(0, 2);
    ASSERT_LT(behind.m_priority, StreamEntityRecord::kNotNeeded);
    const float before = behind.m_priority;
    // 500 units: not a jump, and row 0 is outside the new window: its urgency stays as it was.
    m_viewer->SetPosition(start + 500.0f, 5760.0f - 2.5f * 768.0f);
    m_streamer->Update(0.0084f, true);
    EXPECT_EQ(behind.m_priority, before);
    // Back, then 600 units: a jump frees the old surroundings.
    m_viewer->SetPosition(start, 5760.0f - 2.5f * 768.0f);
    m_streamer->Update(0.0084f, true);
    m_viewer->SetPosition(start + 600.0f, 5760.0f - 2.5f * 768.0f);
    m_streamer->Update(0.0084f, true);
    EXPECT_EQ(behind.m_priority, StreamEntityRecord::kNotNeeded);
}

TEST_F(StreamerCityFixture, AFlushWaitsForEveryZoneAndALentZone)
{
    Start(SmallCity({{700.0f, 0.0f, 40.0f, 0.0f}}), 0.0f, -700.0f);
    ASSERT_TRUE(StreamUntil([&] { return CityStreamer::IsLoaded(m_streamer->GetExtInteriorRecord(0)); }));
    ASSERT_EQ(m_streamer->BeginZoneLoan(this) == 0 ||
                  StreamUntil([&] { return m_streamer->BeginZoneLoan(this) == 0; }, 50),
              true);
    m_streamer->BeginFlush();
    EXPECT_EQ(m_streamer->Update(0.0084f, true), ESpoolStatus_ShuttingDown);
    for (int step = 0; step < 20; ++step)
        EXPECT_EQ(m_streamer->Update(0.0084f, true), ESpoolStatus_ShuttingDown) << "the zone is lent";
    EXPECT_EQ(m_streamer->EndZoneLoan(), 0);
    ASSERT_TRUE(StreamUntil([&] { return m_status == ESpoolStatus_OKToRelease; }, 50));
    for (uint32_t i = 0; i < CityStreamer::kZoneCount; ++i)
        EXPECT_EQ(m_streamer->GetZone(i).m_record, nullptr) << i;
}

TEST_F(StreamerCityFixture, TheZoneLoanGoesThroughItsStates)
{
    CityLayoutSpec spec = SmallCity();
    spec.m_block.assign(64 * 1024, 0);   // large zones; not archives, so their loads fail harmlessly
    Start(spec, 0.0f, 0.0f);
    EXPECT_EQ(m_streamer->GetLoanState(), EZoneLoanState_None);
    EXPECT_EQ(m_streamer->AllocateLoan(64), nullptr) << "nothing is lent yet";
    ASSERT_EQ(m_streamer->BeginZoneLoan(this), 0) << "a free super-region zone is lent at once";
    EXPECT_EQ(m_streamer->GetLoanState(), EZoneLoanState_Open);
    EXPECT_TRUE(m_streamer->IsHeapOnLoan());
    void* block = m_streamer->AllocateLoan(64);
    ASSERT_NE(block, nullptr);
    void* other = m_streamer->GetLoanAllocator().Allocate(128, 64);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(other) % 64, 0u);
    m_streamer->FreeLoan(&spec);   // not a block of the loan: nothing happens
    EXPECT_EQ(m_streamer->GetLoanBlockCount(), 2u);
    EXPECT_EQ(m_streamer->EndZoneLoan(), 1) << "blocks are out";
    EXPECT_EQ(m_streamer->GetLoanState(), EZoneLoanState_Closing);
    EXPECT_EQ(m_streamer->BeginZoneLoan(this), 1) << "closing";
    m_streamer->FreeLoan(block);
    m_streamer->FreeLoanEntry(other);
    EXPECT_EQ(m_streamer->GetLoanState(), EZoneLoanState_Returned);
    EXPECT_FALSE(m_streamer->IsHeapOnLoan());
    // Returned: a second loan may start; the map of 1024 blocks refuses the 1025th.
    ASSERT_EQ(m_streamer->BeginZoneLoan(this), 0);
    std::vector<void*> blocks;
    for (int i = 0; i < 1024; ++i)
        blocks.push_back(m_streamer->AllocateLoan(16));
    EXPECT_EQ(std::count(blocks.begin(), blocks.end(), nullptr), 0);
    EXPECT_EQ(m_streamer->AllocateLoan(16), nullptr);
    EXPECT_EQ(m_streamer->GetLoanBlockCount(), 1024u);
    for (void* each : blocks)
        m_streamer->FreeLoan(each);
    EXPECT_EQ(m_streamer->EndZoneLoan(), 0);
}

TEST_F(StreamerCityFixture, TheLoanWaitsWhileItsZoneEmpties)
{
    Start(SmallCity(), 0.0f, 700.0f);
    ASSERT_TRUE(StreamUntil([&] { return CityStreamer::IsLoaded(m_streamer->GetSuperRegionRecord(1)); }));
    // Only zone 2 is in use; the viewer moves away so the super region is no longer needed now.
    m_viewer->SetPosition(0.0f, -1100.0f);
    m_streamer->Update(0.0084f, true);
    const int answer = m_streamer->BeginZoneLoan(this);
    if (answer == 1)
    {
        EXPECT_EQ(m_streamer->GetLoanState(), EZoneLoanState_Evicting);
    }
    ASSERT_TRUE(answer == 0 || StreamUntil([&] { return m_streamer->BeginZoneLoan(this) == 0; }, 50));
    EXPECT_EQ(m_streamer->GetLoanState(), EZoneLoanState_Open);
    EXPECT_TRUE(m_streamer->GetZone(uint32_t(m_streamer->GetLoanZone())).m_store->IsLent());
    EXPECT_EQ(m_streamer->EndZoneLoan(), 0);
    EXPECT_FALSE(m_streamer->GetZone(2).m_store->IsLent());
}

namespace
{
/// Residents the eviction may pick, and the priority of what asks for room.
struct EvictionCase
{
    const char* m_name;
    /// Distances from the main viewer at the origin of the residents with ids 1 and 2, and of a
    /// second resident with id 2 (0: none).
    float m_first;
    float m_second;
    float m_secondAgain;
    float m_asking;
    int32_t m_victim;
};

/// A streamer whose residents the eviction chooses from, the main viewer at the origin.
class StreamerEvictionFixture : public StreamerRequestFixture
{
protected:
    /// Loads a pinned request near the viewer at the origin, then moves it out to `distance`.
    void MakeResidentAt(StreamEntityRecord& record, uint16_t id, float distance)
    {
        const SpoolPosition near{10.0f, 0.0f};
        Request(record, id, EResourceKind_Animation, ERequestMode_Pinned, &near);
        for (int step = 0; step < 20 && record.m_state != EStreamEntityState_Res; ++step)
            m_streamer->Update(0.0084f, true);
        ASSERT_EQ(record.m_state, EStreamEntityState_Res) << id;
        record.m_x = distance;
    }

    StreamViewer m_viewer;
};

class StreamerEvictionChoice : public StreamerEvictionFixture, public ::testing::WithParamInterface<EvictionCase>
{
};
} // namespace

TEST_P(StreamerEvictionChoice, PicksTheFarthestIdWhoseEveryRecordIsFartherByMoreThanATenth)
{
    const EvictionCase& c = GetParam();
    m_viewer.AttachTo(m_streamer.get(), 0.0f, 0.0f, 40.0f, true);
    StreamEntityRecord records[3];
    const float distances[3] = {c.m_first, c.m_second, c.m_secondAgain};
    const uint16_t ids[3] = {1, 2, 2};
    for (int i = 0; i < 3; ++i)
    {
        if (distances[i] > 0.0f)
        {
            ASSERT_NO_FATAL_FAILURE(MakeResidentAt(records[i], ids[i], distances[i]));
        }
    }
    m_streamer->Update(0.0084f, true);
    EXPECT_EQ(m_streamer->PickEvictionVictim(EResourceKind_Animation, 9, c.m_asking), c.m_victim);
    m_viewer.Detach();
}

// Priorities are (distance - 210) / 40, and 0 within 210.
INSTANTIATE_TEST_SUITE_P(
    Cases, StreamerEvictionChoice,
    ::testing::Values(EvictionCase{"TheFarthestWins", 410.0f, 610.0f, 0.0f, 0.0f, 2},
                      EvictionCase{"AGapOfATenthIsNotEnough", 214.0f, 0.0f, 0.0f, 0.0f, StreamEntityRecord::kNone},
                      EvictionCase{"AGapAboveATenthIs", 215.0f, 0.0f, 0.0f, 0.0f, 1},
                      EvictionCase{"AnIdWithANearerRecordIsKept", 410.0f, 810.0f, 300.0f, 0.0f, 1},
                      EvictionCase{"ResidentsNeededNowAreKept", 100.0f, 200.0f, 0.0f, -1.0f,
                                   StreamEntityRecord::kNone}),
    [](const ::testing::TestParamInfo<EvictionCase>& param) { return std::string(param.param.m_name); });

TEST_F(StreamerEvictionFixture, NothingIsPickedOnceTheEvictedTableIsFullAndAPickedIdIsReleasedOnce)
{
    m_viewer.AttachTo(m_streamer.get(), 0.0f, 0.0f, 40.0f, true);
    StreamEntityRecord records[CityStreamer::kMaxEvicted + 1];
    for (uint16_t i = 0; i <= CityStreamer::kMaxEvicted; ++i)
    {
        ASSERT_NO_FATAL_FAILURE(MakeResidentAt(records[i], uint16_t(i + 1), 1000.0f + 100.0f * float(i)));
    }
    m_streamer->Update(0.0084f, true);
    std::vector<int32_t> picked;
    for (uint32_t i = 0; i < CityStreamer::kMaxEvicted; ++i)
        picked.push_back(m_streamer->PickEvictionVictim(EResourceKind_Animation, 99, 0.0f));
    EXPECT_EQ(picked.front(), int32_t(CityStreamer::kMaxEvicted + 1)) << "the farthest first";
    EXPECT_EQ(picked.back(), 2) << "each id once";
    EXPECT_EQ(m_streamer->PickEvictionVictim(EResourceKind_Animation, 99, 0.0f), StreamEntityRecord::kNone)
        << "the table is full although id 1 is still far";
    // Released, the farthest goes back to be asked for again, and its place in the table is free.
    m_streamer->ReleaseEvicted(EResourceKind_Animation, int32_t(CityStreamer::kMaxEvicted + 1));
    EXPECT_EQ(records[CityStreamer::kMaxEvicted].m_state, EStreamEntityState_NotNd);
    EXPECT_FALSE(m_streamer->IsEvicted(EResourceKind_Animation, uint16_t(CityStreamer::kMaxEvicted + 1)));
    EXPECT_EQ(m_streamer->PickEvictionVictim(EResourceKind_Animation, 99, 0.0f), 1);
    m_viewer.Detach();
}

TEST_F(StreamerEvictionFixture, AnIdStillLoadingIsNotPickedUntilItsLoadEnds)
{
    m_viewer.AttachTo(m_streamer.get(), 0.0f, 0.0f, 40.0f, true);
    StreamEntityRecord nearer;
    ASSERT_NO_FATAL_FAILURE(MakeResidentAt(nearer, 1, 410.0f));
    // Two requests of id 2: one starts loading and is held, the other shares the load and is resident.
    m_package.HoldReads(true);
    const SpoolPosition near{10.0f, 0.0f};
    StreamEntityRecord requests[2];
    for (StreamEntityRecord& request : requests)
        Request(request, 2, EResourceKind_Animation, ERequestMode_Pinned, &near);
    m_streamer->Update(0.0084f, true);
    ASSERT_NE(m_streamer->LoadingRecord(), nullptr);
    StreamEntityRecord& loading = m_streamer->LoadingRecord() == &requests[0] ? requests[0] : requests[1];
    StreamEntityRecord& resident = &loading == &requests[0] ? requests[1] : requests[0];
    ASSERT_EQ(resident.m_state, EStreamEntityState_Res);
    loading.m_x = 610.0f;
    resident.m_x = 610.0f;
    m_streamer->Update(0.0084f, true);

    struct Case
    {
        const char* m_name;
        bool m_readsEnd;
        int32_t m_victim;
    };
    const Case cases[] = {{"id 2 still loading", false, 1}, {"id 2 loaded", true, 2}};
    for (const Case& c : cases)
    {
        m_package.HoldReads(!c.m_readsEnd);
        for (int step = 0; step < 10 && c.m_readsEnd && loading.m_state != EStreamEntityState_Res; ++step)
            m_streamer->Update(0.0084f, true);
        EXPECT_EQ(m_streamer->PickEvictionVictim(EResourceKind_Animation, 9, 0.0f), c.m_victim) << c.m_name;
        m_streamer->ForgetEvicted(EResourceKind_Animation, c.m_victim);
    }
    m_viewer.Detach();
}

TEST_F(StreamerRequestFixture, CancellingSwapsResetsOnlyTheKindsUnsettledSwapsAndKeepsTheLoadingOne)
{
    // Every swap displaces asset 40 and takes over its (busy) loader.
    m_owner.m_slot = 40;
    m_package.HoldReads(true);
    struct Swap
    {
        const char* m_name;
        uint16_t m_id;
        int m_kind;
        StreamEntityRecord m_record;
    };
    Swap swaps[] = {{"unsettled", 30, EResourceKind_Vehicle, {}},
                    {"loading", 31, EResourceKind_Vehicle, {}},
                    {"other kind", 32, EResourceKind_Character, {}}};
    const SpoolPosition near{10.0f, 0.0f};
    for (Swap& swap : swaps)
    {
        Request(swap.m_record, swap.m_id, swap.m_kind, ERequestMode_Replaceable, &near);
        swap.m_record.m_replace = true;
    }
    for (int step = 0; step < 3; ++step)
        m_streamer->Update(0.0084f, true);
    for (const Swap& swap : swaps)
        ASSERT_EQ(swap.m_record.m_state, EStreamEntityState_InZone) << swap.m_name;
    // The displaced asset of the second lets its loader go: the swap loads into it, and is held.
    m_package.m_displacedLoaders[31].m_busy = false;
    m_package.m_displacedLoaders[31].m_readsEnd = false;
    for (int step = 0; step < 10 && swaps[1].m_record.m_state != EStreamEntityState_Load; ++step)
        m_streamer->Update(0.0084f, true);
    ASSERT_EQ(swaps[1].m_record.m_state, EStreamEntityState_Load);
    ASSERT_EQ(m_streamer->LoadingRecord(), &swaps[1].m_record);

    m_streamer->CancelSwapRequests(EResourceKind_Vehicle);
    EXPECT_EQ(swaps[0].m_record.m_loader, nullptr) << "reset, its takeover given back";
    EXPECT_FALSE(swaps[0].m_record.m_active);
    EXPECT_EQ(m_package.m_releasedTakeovers, (std::vector<uint16_t>{30}));
    EXPECT_EQ(swaps[1].m_record.m_state, EStreamEntityState_Load) << "the loading swap goes on";
    EXPECT_FALSE(swaps[1].m_record.m_replace);
    EXPECT_EQ(swaps[2].m_record.m_state, EStreamEntityState_InZone) << "another kind's swap is not touched";
    EXPECT_TRUE(swaps[2].m_record.m_replace);

    // The loading swap's read ends and the streamer finishes it; the cancelled one is not scheduled again.
    m_package.m_displacedLoaders[31].m_readsEnd = true;
    for (int step = 0; step < 10 && m_streamer->LoadingRecord() != nullptr; ++step)
        m_streamer->Update(0.0084f, true);
    EXPECT_EQ(m_streamer->LoadingRecord(), nullptr);
    EXPECT_NE(swaps[1].m_record.m_state, EStreamEntityState_Load);
    EXPECT_EQ(swaps[0].m_record.m_loader, nullptr);
    EXPECT_EQ(m_package.m_releasedTakeovers, (std::vector<uint16_t>{30}));
}

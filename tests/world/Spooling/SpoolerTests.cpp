// The spooler over builder-made packages: pinned counts, releases kept, queued or dropped, the
// development reports, the load estimates, the slice rule and the ambient sets.
#include "core/maths/RandomGenerator.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "tests/world/Spooling/SpoolTestSupport.h"
#include "tools/content/DemoMissionData.h"
#include "world/GameWorld.h"
#include "world/Spooling/CityStreamer.h"
#include "world/WorldServiceIds.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace
{
// Requests and warnings use this backslash spelling, while Put stores the same file under forward
// slashes. The missing-id test quotes the vehicle path inside its expected messages, so a renamed
// path has to change there too.
constexpr const char* kAnimationPath = "Cities\\Demo\\Anim.sp";
constexpr const char* kVehiclePath = "Cities\\Demo\\Vehicles.sp";
// The owner logs are compared as plain text such as "AddEntity 7 1", with the 7 written out, so
// changing this value alone breaks those checks.
constexpr uint16_t kAsset = 7;

// Shared start for the spooler tests. The two kinds behave differently on purpose: an animation is
// freed by its last release, while a vehicle stays as replaceable, and the number of vehicle
// loaders decides when a request must ask the owner for a slot.
class SpoolerTest : public SpoolerFixture
{
protected:
    /// An animation package of ids 7 and 8 with one loader, a vehicle package of ids 11 and 45 with
    /// `vehicleLoaders` loaders; the spooler running.
    void StartWithPackages(uint8_t vehicleLoaders = 2)
    {
        Put("Cities/Demo/Anim.sp", SpoolPackageBytes({kAsset, 8}, 1));
        Put("Cities/Demo/Vehicles.sp", SpoolPackageBytes({11, 45}, vehicleLoaders));
        // The packages have to be in the file store before this call, since the spooler opens them
        // by path while starting.
        StartSpooler({{EResourceKind_Animation, kAnimationPath}, {EResourceKind_Vehicle, kVehiclePath}});
        // A failed ASSERT in a helper leaves only the helper, and the calling test carries on.
        // Later failures after this one are usually just its consequences.
        ASSERT_TRUE(Running());
    }
    bool Loads(int kind, uint16_t id)
    {
        // Steps the spooler until the id is loaded and passes on whether that happened. Callers
        // wrap it in ASSERT_TRUE because the checks after it mean nothing without the asset.
        return RunUntil([&] { return m_spooler->IsLoaded(kind, id); });
    }
};
} // namespace

TEST_F(SpoolerTest, TwoPinnedRequestsAndAReleaseKeepTheAssetTheSecondReleaseFreesIt)
{
    StartWithPackages();
    // Two pinned requests for one id add up in the count, and each needs its own release: 2, then
    // 1 with the asset kept, then 0 with the asset gone.
    m_spooler->RequestEntity(EResourceKind_Animation, kAsset, ERequestMode_Pinned);
    m_spooler->RequestEntity(EResourceKind_Animation, kAsset, ERequestMode_Pinned);
    EXPECT_EQ(m_spooler->GetRequestCount(EResourceKind_Animation, kAsset), 2u);
    ASSERT_TRUE(Loads(EResourceKind_Animation, kAsset));
    // The logged numbers are the id and the request mode; 1 is pinned and 2 is replaceable.
    EXPECT_TRUE(m_owners[EResourceKind_Animation].Logged("AddEntity 7 1"));

    m_spooler->ReleaseEntity(EResourceKind_Animation, kAsset);
    EXPECT_EQ(m_spooler->GetRequestCount(EResourceKind_Animation, kAsset), 1u);
    EXPECT_TRUE(m_spooler->IsLoaded(EResourceKind_Animation, kAsset));
    // No update runs between this release and the checks, so freeing a loaded asset has to take
    // effect within the call: the count, the owner's slot, the record and the loader are all
    // settled when it returns.
    m_spooler->ReleaseEntity(EResourceKind_Animation, kAsset);
    EXPECT_EQ(m_spooler->GetRequestCount(EResourceKind_Animation, kAsset), 0u);
    EXPECT_FALSE(m_spooler->IsLoaded(EResourceKind_Animation, kAsset));
    EXPECT_TRUE(m_owners[EResourceKind_Animation].Logged("ReleaseSlot 7"));
    EXPECT_EQ(m_spooler->ActiveRecordCount(), 0u);
    EXPECT_EQ(m_spooler->Package(EResourceKind_Animation).GetFreeLoaderCount(0), 1u) << "the loader came back";
}

TEST_F(SpoolerTest, TheLastPinnedReleaseKeepsAVehicleAsReplaceable)
{
    StartWithPackages();
    m_spooler->RequestEntity(EResourceKind_Vehicle, 11, ERequestMode_Pinned);
    ASSERT_TRUE(Loads(EResourceKind_Vehicle, 11));
    // Unlike an animation, the vehicle is not freed at count 0. The owner is told to switch it to
    // mode 2, replaceable, so it stays usable until something else needs its place.
    m_spooler->ReleaseEntity(EResourceKind_Vehicle, 11);
    EXPECT_TRUE(m_spooler->IsLoaded(EResourceKind_Vehicle, 11));
    EXPECT_TRUE(m_owners[EResourceKind_Vehicle].Logged("SetEntityMode 11 2"));
    EXPECT_FALSE(m_owners[EResourceKind_Vehicle].Logged("ReleaseSlot 11"));
}

TEST_F(SpoolerTest, AReplaceableRequestForALoadedOrLoadingIdDoesNothing)
{
    StartWithPackages();
    m_spooler->RequestEntity(EResourceKind_Animation, kAsset, ERequestMode_Pinned);
    // Waits for the load to be under way, because the request alone does not show that reading has
    // begun. The replaceable request then meets the loading state first and the loaded state
    // further down.
    ASSERT_TRUE(RunUntil([&] { return m_spooler->IsLoading(EResourceKind_Animation, kAsset); }));
    m_spooler->RequestEntity(EResourceKind_Animation, kAsset, ERequestMode_Replaceable);
    EXPECT_EQ(m_spooler->ActiveRecordCount(), 1u) << "loading";
    ASSERT_TRUE(Loads(EResourceKind_Animation, kAsset));
    m_spooler->RequestEntity(EResourceKind_Animation, kAsset, ERequestMode_Replaceable);
    // The one record is the pinned one, which stays active after its load. A count of 2 would mean
    // the replaceable request had opened a record of its own.
    EXPECT_EQ(m_spooler->ActiveRecordCount(), 1u) << "loaded";
}

TEST_F(SpoolerTest, APinnedRequestTakesOverAReplaceableLoadInFlightWithoutASecondLoad)
{
    StartWithPackages();
    // The read script is set before the request so that this load runs under it and can still be
    // caught in flight when the pinned request arrives.
    m_files.Script("Cities/Demo/Anim.sp", MemoryReadScript{20});
    m_spooler->RequestEntity(EResourceKind_Animation, kAsset, ERequestMode_Replaceable);
    ASSERT_TRUE(RunUntil([&] { return m_spooler->IsLoading(EResourceKind_Animation, kAsset); }));
    // The pinned request must join the running load. One active record afterwards shows that no
    // second load was started for the same id.
    m_spooler->RequestEntity(EResourceKind_Animation, kAsset, ERequestMode_Pinned);
    EXPECT_EQ(m_spooler->ActiveRecordCount(), 1u);
    ASSERT_TRUE(Loads(EResourceKind_Animation, kAsset));
    const auto& log = m_owners[EResourceKind_Animation].m_log;
    // The asset reaches the owner exactly once and already as pinned. An entry with mode 2 would
    // mean the owner was given the mode of the first request, leaving a pinned asset open to
    // replacement.
    EXPECT_EQ(std::count(log.begin(), log.end(), "AddEntity 7 1"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "AddEntity 7 2"), 0);
    EXPECT_TRUE(m_spooler->HasActiveRequest(EResourceKind_Animation, kAsset)) << "the pinned record stays";
}

TEST_F(SpoolerTest, ReleasesWhileLoadingAreQueuedAndTheSixtyFifthIsDropped)
{
    StartWithPackages();
    m_files.Script("Cities/Demo/Anim.sp", MemoryReadScript{50});
    m_spooler->RequestEntity(EResourceKind_Animation, kAsset, ERequestMode_Pinned);
    ASSERT_TRUE(RunUntil([&] { return m_spooler->IsLoading(EResourceKind_Animation, kAsset); }));
    // One request receives 65 releases while it loads. The queue takes 64 and the last is lost.
    // Queued releases do not touch the count yet, which is why it still reads 1 below.
    for (int release = 0; release < 65; ++release)
        m_spooler->ReleaseEntity(EResourceKind_Animation, kAsset);
    EXPECT_EQ(m_spooler->QueuedReleaseCount(), 64u);
    EXPECT_EQ(m_spooler->GetRequestCount(EResourceKind_Animation, kAsset), 1u);
    // Once loaded, the first queued release is carried out; the rest find no request and go.
    ASSERT_TRUE(RunUntil([&] { return m_spooler->QueuedReleaseCount() == 0; }));
    // The first queued release takes the count from 1 to 0 and frees the asset. The other 63 must
    // not push the count below zero, so it ends at 0.
    EXPECT_FALSE(m_spooler->IsLoaded(EResourceKind_Animation, kAsset));
    EXPECT_EQ(m_spooler->GetRequestCount(EResourceKind_Animation, kAsset), 0u);
}

TEST_F(SpoolerTest, AnIdMissingFromThePackageGivesTheWarningsVerbatimAndNoRecord)
{
    StartWithPackages();
    // The checks below index the reports from 0, so those raised while starting have to go first.
    RaisedReports().clear(); // the kinds the test opens no package for
    const SpoolPosition position{12.5f, -3.25f};
    // The id is in neither list of the vehicle package. The same request is made with and without
    // a position because each has its own wording and its own reported location.
    m_spooler->RequestEntity(EResourceKind_Vehicle, 0x99, &position, ERequestMode_Pinned);
    m_spooler->RequestEntity(EResourceKind_Vehicle, 0x99, nullptr, ERequestMode_Pinned);
    // A refused request leaves nothing behind: no record and no count, so the caller owes no
    // release for it.
    EXPECT_EQ(m_spooler->ActiveRecordCount(), 0u);
    EXPECT_EQ(m_spooler->GetRequestCount(EResourceKind_Vehicle, 0x99), 0u);
    // ASSERT rather than EXPECT, since the next checks read both entries and would run past the
    // end of a shorter list.
    ASSERT_EQ(RaisedReports().size(), 2u);
    // The id is printed as four hex digits, 0x99 as 0x0099, and the coordinates with two decimals,
    // 12.5 as 12.50. Without a position the whole "x, z" part is left out.
    EXPECT_EQ(RaisedReports()[0].m_message,
              "Warning: Vehicle 0x0099 is not present in the package Cities\\Demo\\Vehicles.sp, x: 12.50, z: -3.25, "
              "please check where calling code obtained the ID from.");
    // The file, function and line carried by the report are fixed values and are compared exactly,
    // so they must not follow the place of the code that raises it.
    EXPECT_EQ(RaisedReports()[0].m_line, 762);
    EXPECT_EQ(RaisedReports()[0].m_file, "Spooling\\SpoolableResourceManager");
    EXPECT_EQ(RaisedReports()[0].m_function, "SpoolableResourceManager::RequestEntityInternal");
    EXPECT_EQ(RaisedReports()[1].m_message,
              "Warning: Vehicle 0x0099 is not present in the package Cities\\Demo\\Vehicles.sp, please check where "
              "calling code obtained the ID from.");
    EXPECT_EQ(RaisedReports()[1].m_line, 767);

    // A release of an id the package does not list, for which a pinned record exists: the package
    // has been swapped under the request.
    m_spooler->ReleaseEntity(EResourceKind_Vehicle, 0x99, &position, ERequestMode_Replaceable);
    m_spooler->ReleaseEntity(EResourceKind_Vehicle, 0x99, nullptr, ERequestMode_Replaceable);
    ASSERT_EQ(RaisedReports().size(), 4u);
    EXPECT_EQ(RaisedReports()[2].m_line, 1816);
    EXPECT_EQ(RaisedReports()[2].m_function, "SpoolableResourceManager::ReleaseEntityInternal");
    // A release reports the same text as a request, with and without a position. Only the reported
    // function and line tell the two apart, hence the comparison with entries 0 and 1.
    EXPECT_EQ(RaisedReports()[2].m_message, RaisedReports()[0].m_message);
    EXPECT_EQ(RaisedReports()[3].m_line, 1821);
    EXPECT_EQ(RaisedReports()[3].m_message, RaisedReports()[1].m_message);
}

TEST_F(SpoolerTest, LoadEstimatesComeFromTheMissionPackagesTableAndPastItAre210)
{
    StartWithPackages();
    // 210 is the fixed part of each time estimate. With no mission table there is no cost to add,
    // so it is the whole answer.
    EXPECT_FLOAT_EQ(m_spooler->EstimateLoadTime(0), 210.0f) << "no table attached";
    std::vector<uint8_t> mission;
    std::string error;
    ASSERT_TRUE(DemoMissionData::BuildMissionPackage(TAMSOL_DATA_SRC_DIR, false, mission, error)) << error;
    Put("Cities/Demo/Now/Missions.sp", mission);
    // The cache gives mission loaders the spooler as a receiver once it is the service.
    ServiceTable[EService_SpoolableResourceManager] = m_spooler.get();
    m_spooler->SetPackageFile(EResourceKind_Mission, "Cities\\Demo\\Now\\Missions.sp");
    // The estimates read the table that arrives with the mission package, so they are only
    // meaningful once the package is ready.
    ASSERT_TRUE(RunUntil([&] { return m_spooler->IsPackageReady(EResourceKind_Mission); }));
    // Row 0: the mission itself, one vehicle (group 0 of the vehicle package) and two characters
    // (no package: 0). The rows go by mission id: Delivery (11) brings one car; row 1 nothing.
    const float vehicle = m_spooler->Package(EResourceKind_Vehicle).LoadCost(1, 0);
    const float missionCost = m_spooler->Package(EResourceKind_Mission).LoadCost(1, 0);
    // The lower bounds keep the sums from passing trivially: with both costs at zero, each
    // estimate would match whatever was added up.
    EXPECT_GT(vehicle, 0.5f);
    EXPECT_GT(missionCost, 0.5f) << "the demo's missions fill the package's buffer";
    EXPECT_FLOAT_EQ(m_spooler->EstimateLoadCost(0), vehicle + missionCost);
    EXPECT_FLOAT_EQ(m_spooler->EstimateLoadCost(11), vehicle + missionCost);
    // Time is cost times 63 plus the fixed 210, so a cost of 2 would give 126 + 210 = 336.
    EXPECT_FLOAT_EQ(m_spooler->EstimateLoadTime(0), (vehicle + missionCost) * 63.0f + 210.0f);
    // This row brings no car, so only the cost of the mission package itself remains.
    EXPECT_FLOAT_EQ(m_spooler->EstimateLoadTime(1), missionCost * 63.0f + 210.0f);
    // An index past the table falls back to the fixed part instead of reading beyond the rows,
    // whether just outside the demo's table or far away like 4000.
    EXPECT_FLOAT_EQ(m_spooler->EstimateLoadTime(15), 210.0f) << "past the table";
    EXPECT_FLOAT_EQ(m_spooler->EstimateLoadTime(4000), 210.0f);
    // The service table holds a bare pointer, which must not outlive the spooler owned by the
    // fixture.
    ServiceTable[EService_SpoolableResourceManager] = nullptr;
}

namespace
{
/// A streamer that logs the slices it is given.
class SliceLog final : public CityStreamer
{
public:
    // Records the call and does not pass it to the base class, so no real streaming work runs in
    // the slice tests.
    ESpoolStatus Update(float budget, bool schedule) override
    {
        m_slices.push_back({budget, schedule});
        return m_status;
    }
    void CancelSwapRequests(int kind) override { m_cancelled.push_back(kind); }
    // Each entry is the budget and the schedule flag of one call, in call order.
    std::vector<std::pair<float, bool>> m_slices;
    std::vector<int> m_cancelled;
    // It stays Idle throughout these tests, so a blocked status read from the spooler does not
    // come from the streamer.
    ESpoolStatus m_status = ESpoolStatus_Idle;
};

// Runs the spooler against the logging streamer, with one vehicle loader so that a single load
// uses up the package.
class SpoolerSliceTest : public SpoolerTest
{
protected:
    void SetUp() override
    {
        // The streamer is registered before the spooler starts, so calls made during the start
        // already reach it. The tests clear the log before counting.
        ServiceTable[EWorldService_CityStreamer] = &m_streamer;
        StartWithPackages(1);
    }
    void TearDown() override
    {
        // The spooler goes first, while the table still names a live streamer that it may reach as
        // it is destroyed.
        m_spooler.reset();
        ServiceTable[EWorldService_CityStreamer] = nullptr;
    }
    SliceLog m_streamer;
};
} // namespace

TEST_F(SpoolerSliceTest, WithTheStepFlagSetTheStreamerSchedulesOnEveryEighthCall)
{
    m_streamer.m_slices.clear();
    // Sixteen calls are two whole cycles of eight. The start has left the cycle at some unknown
    // point, so the test counts the scheduled calls, which must be 2 from any starting point,
    // rather than naming them.
    for (int call = 0; call < 16; ++call)
        m_spooler->Update(true);
    ASSERT_EQ(m_streamer.m_slices.size(), 16u);
    int scheduled = 0;
    for (size_t call = 0; call < 16; ++call)
    {
        const auto [budget, schedule] = m_streamer.m_slices[call];
        scheduled += schedule ? 1 : 0;
        // Budget and flag go together: a call that schedules gets the large budget, and the others
        // get none.
        if (schedule)
            EXPECT_FLOAT_EQ(budget, 0.0583f) << call;
        else
            EXPECT_FLOAT_EQ(budget, 0.0f) << call;
    }
    EXPECT_EQ(scheduled, 2);
    // Starved, or from a loading state: the small slice every time.
    m_streamer.m_slices.clear();
    // Without the step flag the cycle plays no part. Two calls in a row both get the small budget
    // and both schedule.
    m_spooler->Update(false);
    m_spooler->Update(false);
    EXPECT_EQ(m_streamer.m_slices, (std::vector<std::pair<float, bool>>{{0.0084f, true}, {0.0084f, true}}));
}

TEST_F(SpoolerSliceTest, ARestartedStepCycleGivesTheLargeSliceOnTheSecondStepWhateverSlicesCameBefore)
{
    // Loading slices of any number, then play's world steps: the large slice comes on the second
    // step and every eighth after it.
    for (int loadingSlices : {0, 1, 3, 7, 8, 13})
    {
        // The different counts would leave the step cycle at different points if loading slices
        // moved it, including exactly on and just short of a whole cycle of eight.
        for (int slice = 0; slice < loadingSlices; ++slice)
            m_spooler->Update(false);
        // The restart is what makes the result independent of the slices before it. The log is
        // cleared afterwards so that entry 0 is the first world step.
        m_spooler->RestartStepCycle();
        m_streamer.m_slices.clear();
        for (int step = 0; step < 17; ++step)
            m_spooler->Update(true);
        ASSERT_EQ(m_streamer.m_slices.size(), 17u);
        // With 17 steps, numbered from 0, the large slice falls on 1 and 9. Step 16 opens the
        // third cycle and must still be a small one.
        for (size_t step = 0; step < 17; ++step)
            EXPECT_EQ(m_streamer.m_slices[step].second, step % 8 == 1)
                << "step " << step << " after " << loadingSlices << " loading slices";
        EXPECT_FLOAT_EQ(m_streamer.m_slices[0].first, 0.0f);
        EXPECT_FLOAT_EQ(m_streamer.m_slices[1].first, 0.0583f);
    }
}

namespace
{
/// The streamer, logging the kinds whose swaps it is told to cancel.
class CancelLog final : public CityStreamer
{
public:
    void CancelSwapRequests(int kind) override
    {
        // Logs and then passes the call on, unlike the slice log, because this test also needs the
        // real streamer to carry out the cancel.
        m_cancelled.push_back(kind);
        CityStreamer::CancelSwapRequests(kind);
    }
    std::vector<int> m_cancelled;
};
} // namespace

TEST_F(SpoolerTest, APinnedVehicleRequestTakingASlotCancelsTheKindsSwapsOnTheNextSlice)
{
    CancelLog streamer;
    ServiceTable[EWorldService_CityStreamer] = &streamer;
    StartWithPackages(1);
    m_spooler->RequestEntity(EResourceKind_Vehicle, 11, ERequestMode_Pinned);
    ASSERT_TRUE(Loads(EResourceKind_Vehicle, 11));
    // The false result does not mean the request was lost: the swap reads as requested straight
    // afterwards, and no cancel has been sent.
    EXPECT_FALSE(m_spooler->RequestAmbientSwap(EResourceKind_Vehicle));
    EXPECT_TRUE(m_spooler->IsSwapRequested(EResourceKind_Vehicle));
    EXPECT_TRUE(streamer.m_cancelled.empty());

    // 45 finds no free loader: it asks the owner for a slot, which stops the ambient swaps.
    m_spooler->RequestEntity(EResourceKind_Vehicle, 45, ERequestMode_Pinned);
    m_spooler->Update(false);
    // The one loader is held by the pinned 11, so the pinned request for 45 has to turn to the
    // owner: id 45, mode 1, last flag set.
    EXPECT_TRUE(m_owners[EResourceKind_Vehicle].Logged("AcquireSlot 45 1 1"));
    EXPECT_TRUE(m_owners[EResourceKind_Vehicle].Logged("ResetAmbient"));
    // Compared as a whole list: exactly one cancel, and for the vehicle kind only.
    EXPECT_EQ(streamer.m_cancelled, std::vector<int>{EResourceKind_Vehicle});
    // Both marks must be gone after the slice. A swap left requested or due would go on competing
    // with the pinned request for the slot.
    EXPECT_FALSE(m_spooler->IsSwapRequested(EResourceKind_Vehicle));
    EXPECT_FALSE(m_spooler->IsSwapDue(EResourceKind_Vehicle));
    // The streamer is a local of this test and dies before the fixture does, so the spooler has to
    // be destroyed here, while the table entry is still valid.
    m_spooler.reset();
    ServiceTable[EWorldService_CityStreamer] = nullptr;
}

TEST_F(SpoolerSliceTest, AnAmbientSetBlocksTheStatusUntil240AttemptsFail)
{
    const uint16_t ids[] = {0x99}; // not in the package: never a candidate
    const uint8_t weights[] = {3};
    m_spooler->SetAmbientSet(EResourceKind_Vehicle, ids, weights, 1);
    m_spooler->Update(true);
    // An ambient set that is not yet filled holds the status back, even when nothing in it can be
    // loaded.
    EXPECT_EQ(m_spooler->GetSpoolStatus(), ESpoolStatus_RequiredDataNotPresent);
    // Starts at 1 for the update made above. The limit of 1000 ends the loop if the status never
    // clears.
    int slices = 1;
    while (m_spooler->GetSpoolStatus() != ESpoolStatus_Idle && slices < 1000)
    {
        m_spooler->Update(true);
        ++slices;
    }
    EXPECT_EQ(m_spooler->GetSpoolStatus(), ESpoolStatus_Idle);
    // The 240 failed attempts take one slice each, and up to three more are allowed for starting
    // and for noticing the end.
    EXPECT_GE(slices, 241);
    EXPECT_LE(slices, 243);
    // The set gave up and was not filled, so it must not count as complete. The argument false
    // picks the vehicle set, true the character set.
    EXPECT_FALSE(m_spooler->Ambient(false).m_complete);
}

TEST_F(SpoolerSliceTest, AnAmbientSetIsDrawnByWeightFromTheFixedSeedAndCompletesWhenNoLoaderIsLeft)
{
    const uint16_t ids[] = {11, 45};
    const uint8_t weights[] = {3, 5};
    m_spooler->SetAmbientSet(EResourceKind_Vehicle, ids, weights, 2);
    // A second generator with the same seed repeats the spooler's draw. This holds only while
    // nothing else draws from the spooler's generator before the ambient set does.
    RandomGenerator same(SpoolableResourceManager::kRandomSeed);
    // The weights add up to 8, so a draw of 0 to 2 picks 11 and 3 to 7 picks 45: 2 gives 11, 3
    // gives 45.
    const uint32_t draw = same.Next() % 8;
    const uint16_t expected = draw < 3 ? 11 : 45;
    m_spooler->Update(true);
    EXPECT_TRUE(m_spooler->HasActiveRequest(EResourceKind_Vehicle, expected));
    EXPECT_FALSE(m_spooler->HasActiveRequest(EResourceKind_Vehicle, expected == 11 ? 45 : 11));
    EXPECT_EQ(m_spooler->GetSpoolStatus(), ESpoolStatus_RequiredDataNotPresent) << "filling";
    // Its one loader taken, the set is complete and blocks no more.
    ASSERT_NE(m_spooler->Package(EResourceKind_Vehicle).TakeFreeLoader(expected, 0), nullptr);
    m_spooler->Update(true);
    EXPECT_TRUE(m_spooler->Ambient(false).m_complete);
    EXPECT_EQ(m_spooler->GetSpoolStatus(), ESpoolStatus_Idle);
}

TEST_F(SpoolerSliceTest, AnAmbientVehicleTheGameWorldWithholdsIsNeverAskedFor)
{
    const uint16_t ids[] = {11, 45};
    const uint8_t weights[] = {3, 5};
    RandomGenerator same(SpoolableResourceManager::kRandomSeed);
    // The same draw as in the test above, used here to withhold precisely the model that would
    // otherwise be chosen. Withholding a fixed id might miss the draw and prove nothing.
    const uint16_t drawn = same.Next() % 8 < 3 ? 11 : 45;
    const uint16_t other = drawn == 11 ? 45 : 11;
    GameWorld world;
    ServiceTable[EWorldService_GameWorld] = &world;
    // The model the draw would take is withheld: the other one is asked for.
    world.WithholdTrafficModel(drawn);
    m_spooler->SetAmbientSet(EResourceKind_Vehicle, ids, weights, 2);
    m_spooler->Update(true);
    EXPECT_FALSE(m_spooler->HasActiveRequest(EResourceKind_Vehicle, drawn));
    EXPECT_TRUE(m_spooler->HasActiveRequest(EResourceKind_Vehicle, other));
    // One refusal could be luck of the draw, so twenty more slices give the withheld model further
    // chances to be picked.
    for (int slice = 0; slice < 20; ++slice)
        m_spooler->Update(true);
    EXPECT_FALSE(m_spooler->HasActiveRequest(EResourceKind_Vehicle, drawn)) << "however often the slice comes";
    // The world is a local and is gone before TearDown destroys the spooler, so the table must
    // stop naming it first.
    ServiceTable[EWorldService_GameWorld] = nullptr;
}

TEST_F(SpoolerSliceTest, ASetAmbientSetCountAboveTwentyIsCutToTwenty)
{
    // The arrays really hold 40 entries, so the cut is checked without reading past them. The ids
    // and weights are all zero, as only the count matters here.
    uint16_t ids[40] = {};
    uint8_t weights[40] = {};
    m_spooler->SetAmbientSet(EResourceKind_Character, ids, weights, 40);
    uint32_t count = 0;
    // Writes the number of ids kept into count. True selects the character set.
    m_spooler->GetAmbientIds(true, count);
    EXPECT_EQ(count, 20u);
}

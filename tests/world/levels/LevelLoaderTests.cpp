// The level loader on the memory file backend: the order of its requests, failures, unloading,
// and the level start's queue.
#include "core/app/application/DevReport.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "physics/world/PhysicsWorldService.h"
#include "tests/support/FileSystemTestScope.h"
#include "tests/support/ServiceRegistryScope.h"
#include "tests/support/world/DataReportCapture.h"
#include "tests/support/world/LevelArchives.h"
#include "tests/support/world/TestLevelList.h"
#include "world/chunks/KindCodeMapper.h"
#include "world/levels/LevelLoader.h"
#include "ui/MenuManager.h"
#include "world/static/Litter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Log = std::vector<std::string>;

// The report hook is a lambda without captures, so it cannot reach the fixture and writes to this
// list instead. The list outlives each test, which is why the fixture's constructor empties it.
std::vector<std::string>& DevReports()
{
    static std::vector<std::string> s_reports;
    return s_reports;
}

/// Menus whose readiness the test sets.
class ReadyingMenus final : public MenuManager
{
public:
    // Keeps the name so that a test can compare it with the PauseMenu key of the level it started.
    void LoadPauseMenu(const char* name) override { m_pauseMenu = name; }
    // True unless a test changes it, so in the other tests the loader waits for its files alone.
    bool AreMenusReady() override { return m_ready; }
    void UnloadLevelMenu(int which) override { m_unloaded.push_back(which); }
    bool m_ready = true;
    std::string m_pauseMenu;
    std::vector<int> m_unloaded;
};

// Sets up what a LevelLoader needs: a service registry, a memory file system and a menu manager in
// the service table. Tests put archives, queue them and then poll IsLevelLoaded, which is what
// moves the loading forward. The receiver logs each attach, finish and release, so a whole run can
// be compared as one list of words.
class LevelLoaderTest : public ::testing::Test
{
protected:
    LevelLoaderTest()
    {
        DevReports().clear();
        m_previousHook = SetDevReportHook(
            [](const char* message, const char*, const char*, int) { DevReports().push_back(message); });
        // Cast to the base class first, because the table holds untyped pointers and a reader will
        // take the entry as a MenuManager.
        ServiceTable[EService_MenuManager] = static_cast<MenuManager*>(&m_menus);
    }
    ~LevelLoaderTest() override
    {
        // The loader goes first, because its destructor takes back what is attached to m_receiver
        // and so needs the receiver and the services still in place.
        m_loader.reset();
        // m_menus is destroyed with the fixture, so its entry would otherwise dangle into the next
        // test.
        ServiceTable[EService_MenuManager] = nullptr;
        SetDevReportHook(m_previousHook);
        // The level list is shared by the whole run, and a level loaded here would still be there
        // for later tests.
        LevelData::Get().Reset();
    }

    // Each mark becomes one entry of the archive and comes back in the receiver's log, as in
    // "attach 1", so the log tells which archive was attached.
    void Put(const std::string& relative, const std::vector<uint8_t>& marks) { m_files.Put(relative, MarkedArchive(marks)); }
    /// Queues the archive at the game path `path` with the logging receiver.
    bool Queue(const char* path, bool perEntry = false, bool reverse = false)
    {
        // The receivers are passed as a range, here of one. With perEntry set, one call can add
        // several requests, and reverse queues the entries from the last to the first.
        ChunkResource* const receivers[] = {&m_receiver};
        return m_loader->ResourceLoadRequest(std::begin(receivers), std::end(receivers), true, path, perEntry, reverse);
    }
    /// Starts the queue as StartLevel does, without the level's own files.
    void StartQueue()
    {
        // IsLevelLoaded starts the next request once the one at the cursor is done; the first
        // is started by polling an empty request in front of it.
        ASSERT_TRUE(m_loader->ResourceLoadRequest(nullptr, nullptr, true, "", false, false));
    }
    /// Polls until the level is loaded; answers the polls taken, or -1.
    int PollUntilLoaded(int limit = 1000)
    {
        // The limit turns a load that never ends into -1 instead of a hanging test. Counting
        // starts at 1, so a level that is loaded at the first poll answers 1.
        for (int polls = 1; polls <= limit; ++polls)
            if (m_loader->IsLevelLoaded())
                return polls;
        return -1;
    }
    // After StartQueue the empty request has index 0, so the first archive a test queues is 1.
    uint32_t State(uint32_t index) const { return m_loader->GetRequest(index).m_state; }

    ServiceRegistryScope m_registry;
    FileSystemTestScope m_files{EPlatformBackend_Null};
    DataReportCapture m_reports;
    DevReportHook m_previousHook = nullptr;
    ReadyingMenus m_menus;
    LoggingReceiver m_receiver;
    // Declared last, so that the files, menus and receiver it works with are built before it.
    std::unique_ptr<LevelLoader> m_loader = std::make_unique<LevelLoader>();
};
} // namespace

TEST_F(LevelLoaderTest, RequestsLoadStrictlyOneAfterAnotherInQueueOrder)
{
    ASSERT_TRUE(m_files.IsReady());
    Put("A.chunk", {1});
    Put("B.chunk", {2});
    Put("C.chunk", {3});
    m_files.Script("B.chunk", MemoryReadScript{5});
    StartQueue();
    ASSERT_TRUE(Queue("A.chunk") && Queue("B.chunk") && Queue("C.chunk"));
    // The empty request and the three archives.
    ASSERT_EQ(m_loader->GetRequestCount(), 4u);

    // The loop condition is itself the poll, so the states are checked once after each step. The
    // bound of 200 keeps a stuck queue from looping forever.
    for (int poll = 0; poll < 200 && !m_loader->IsLevelLoaded(); ++poll)
    {
        // Everything before the cursor is done, nothing after it has started.
        const uint32_t cursor = m_loader->GetCursor();
        for (uint32_t i = 0; i < m_loader->GetRequestCount(); ++i)
        {
            if (i < cursor)
            {
                // Asks that the request is at rest instead of that it is Loaded, since the empty
                // request at 0 has no archive to load. The three real ones are checked for Loaded
                // after the loop.
                EXPECT_TRUE(State(i) != LevelLoader::ERequestState_Loading &&
                            State(i) != LevelLoader::ERequestState_Releasing)
                    << i;
            }
            else if (i > cursor)
            {
                EXPECT_EQ(State(i), LevelLoader::ERequestState_Idle) << i;
            }
        }
    }
    // Shows the order from the receiver's side: each archive is finished before the next one is
    // attached.
    EXPECT_EQ(m_receiver.m_log, (Log{"attach 1", "finished", "attach 2", "finished", "attach 3", "finished"}));
    for (uint32_t i = 1; i < 4; ++i)
        EXPECT_EQ(State(i), LevelLoader::ERequestState_Loaded) << i;
}

TEST_F(LevelLoaderTest, AMissingOrDamagedArchiveEndsInStateFourAndLoadingGoesOn)
{
    ASSERT_TRUE(m_files.IsReady());
    Put("Good.chunk", {7});
    std::vector<uint8_t> cut = MarkedArchive({8});
    // Half of a valid archive, so the file is found but its content stops short. That is a
    // different failure from the missing file queued before it.
    cut.resize(cut.size() / 2);
    m_files.Put("Cut.chunk", cut);
    StartQueue();
    ASSERT_TRUE(Queue("Missing.chunk") && Queue("Cut.chunk") && Queue("Good.chunk"));
    ASSERT_NE(PollUntilLoaded(), -1);
    EXPECT_EQ(State(1), LevelLoader::ERequestState_Failed);
    EXPECT_EQ(State(2), LevelLoader::ERequestState_Failed) << "a read that fails is no load";
    EXPECT_EQ(State(3), LevelLoader::ERequestState_Loaded);
    // The two failed requests reached the receiver with nothing, neither an attach nor a finish.
    EXPECT_EQ(m_receiver.m_log, (Log{"attach 7", "finished"}));
    EXPECT_TRUE(DataReportCapture::Holds("Missing.chunk"));
}

struct EntryCase
{
    const char* m_name;
    bool m_reverse;
    std::vector<uint32_t> m_entries;
};

class LevelLoaderEntryTest : public LevelLoaderTest, public ::testing::WithParamInterface<EntryCase>
{
};

// The requests are counted without a single poll, so the archive has been divided into its entries
// by the time the call returns. StartQueue is not used, so index 0 is already an entry.
TEST_P(LevelLoaderEntryTest, AnArchiveOfNEntriesGivesNRequests)
{
    ASSERT_TRUE(m_files.IsReady());
    Put("Many.chunk", {10, 11, 12, 13});
    ASSERT_TRUE(Queue("Many.chunk", true, GetParam().m_reverse));
    ASSERT_EQ(m_loader->GetRequestCount(), GetParam().m_entries.size());
    for (uint32_t i = 0; i < m_loader->GetRequestCount(); ++i)
    {
        EXPECT_EQ(m_loader->GetRequest(i).m_entryIndex, GetParam().m_entries[i]);
        // The requests share one path and differ in the entry index alone.
        EXPECT_STREQ(m_loader->GetRequest(i).m_path, "Many.chunk");
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, LevelLoaderEntryTest,
                         ::testing::Values(EntryCase{"InOrder", false, {0, 1, 2, 3}},
                                           EntryCase{"Reversed", true, {3, 2, 1, 0}}),
                         [](const ::testing::TestParamInfo<EntryCase>& entry) { return std::string(entry.param.m_name); });

TEST_F(LevelLoaderTest, TheLevelIsNotLoadedWhileTheMenusAreNotReady)
{
    ASSERT_TRUE(m_files.IsReady());
    Put("A.chunk", {1});
    StartQueue();
    ASSERT_TRUE(Queue("A.chunk"));
    m_menus.m_ready = false;
    // Keeps polling long after the one small archive can be done, so that what holds the result
    // back is the menus.
    for (int poll = 0; poll < 50; ++poll)
        EXPECT_FALSE(m_loader->IsLevelLoaded());
    EXPECT_EQ(State(1), LevelLoader::ERequestState_Loaded) << "the files are done all the same";
    m_menus.m_ready = true;
    // A single poll is enough once the menus are ready, because no file work is left.
    EXPECT_TRUE(m_loader->IsLevelLoaded());
}

TEST_F(LevelLoaderTest, UnloadingReleasesTheLoadedRequestsAndLeavesAFailedOnesReceiversAlone)
{
    ASSERT_TRUE(m_files.IsReady());
    Put("A.chunk", {1});
    // A receiver of its own for the missing file, so that a call made for the failed request would
    // not be mixed into m_receiver's log.
    LoggingReceiver other;
    StartQueue();
    ChunkResource* const receivers[] = {&other};
    ASSERT_TRUE(m_loader->ResourceLoadRequest(std::begin(receivers), std::end(receivers), true, "Missing.chunk", false,
                                              false));
    ASSERT_TRUE(Queue("A.chunk"));
    ASSERT_NE(PollUntilLoaded(), -1);

    m_loader->UnloadLevel();
    // A failed request has nothing to take back and is idle at once. The loaded one goes to
    // Releasing and needs more polls.
    EXPECT_EQ(State(1), LevelLoader::ERequestState_Idle);
    EXPECT_EQ(State(2), LevelLoader::ERequestState_Releasing);
    // The same polling that loads also carries out the release, so unloading is complete when this
    // answers, not when UnloadLevel returns.
    ASSERT_NE(PollUntilLoaded(), -1);
    EXPECT_EQ(State(2), LevelLoader::ERequestState_Idle);
    EXPECT_EQ(m_receiver.m_log, (Log{"attach 1", "finished", "unloading", "detach"}));
    EXPECT_TRUE(other.m_log.empty());
    // The level menu is unloaded once, with the number 0.
    EXPECT_EQ(m_menus.m_unloaded, (std::vector<int>{0}));
    m_loader.reset();   // before the receiver it maps goes
}

TEST_F(LevelLoaderTest, UnloadingWhileARequestLoadsFinishesItThenReleasesIt)
{
    ASSERT_TRUE(m_files.IsReady());
    Put("Slow.chunk", {4});
    Put("Later.chunk", {5});
    m_files.Script("Slow.chunk", MemoryReadScript{20});
    StartQueue();
    ASSERT_TRUE(Queue("Slow.chunk") && Queue("Later.chunk"));
    // One poll gets past the empty request and starts Slow.chunk, whose read script keeps it from
    // being done in that same poll.
    m_loader->IsLevelLoaded();
    ASSERT_EQ(State(1), LevelLoader::ERequestState_Loading);

    m_loader->UnloadLevel();
    // The whole log is there without a poll in between, so UnloadLevel itself waited for the
    // running request and released it. A receiver therefore sees a complete attach and finish
    // before it is told to unload.
    EXPECT_EQ(m_receiver.m_log, (Log{"attach 4", "finished", "unloading", "detach"}));
    EXPECT_EQ(State(2), LevelLoader::ERequestState_Idle) << "a request not started is never started";
    ASSERT_NE(PollUntilLoaded(), -1);
    // Still four lines: the polls after the unload neither load the archive again nor release it
    // twice.
    EXPECT_EQ(m_receiver.m_log.size(), 4u);
}

TEST_F(LevelLoaderTest, TheDestructorTakesBackWhatIsAttachedBeforeItDeletesTheLoaders)
{
    ASSERT_TRUE(m_files.IsReady());
    Put("A.chunk", {1});
    StartQueue();
    ASSERT_TRUE(Queue("A.chunk"));
    ASSERT_NE(PollUntilLoaded(), -1);
    // UnloadLevel is not called first, so the destructor has to do the release. The receiver
    // belongs to the fixture and outlives the loader, which lets its log be read afterwards.
    m_loader.reset();
    EXPECT_EQ(m_receiver.m_log, (Log{"attach 1", "finished", "unloading", "detach"}));
}

TEST_F(LevelLoaderTest, MoreThan32RequestsAreRefusedWithAReport)
{
    ASSERT_TRUE(m_files.IsReady());
    Put("Many.chunk", std::vector<uint8_t>(40, 1));
    // The archive has 40 entries for 32 places. The call answers false, yet the first 32 requests
    // stay queued, so false does not mean that nothing was added.
    EXPECT_FALSE(Queue("Many.chunk", true));
    EXPECT_EQ(m_loader->GetRequestCount(), LevelLoader::kMaxRequests);
    ASSERT_FALSE(DevReports().empty());
    EXPECT_NE(DevReports().back().find("holds 32 requests"), std::string::npos);
}

TEST_F(LevelLoaderTest, APathLongerThanARequestHoldsIsRefused)
{
    // kPathBytes characters leave no room for the closing zero, so the longest path that fits is
    // one shorter. The refusal leaves the queue empty.
    const std::string path(LevelLoader::kPathBytes, 'p');
    EXPECT_FALSE(Queue(path.c_str()));
    EXPECT_EQ(m_loader->GetRequestCount(), 0u);
}

/// The level start over a level file of our own: the services it makes and the files it queues.
class LevelStartTest : public LevelLoaderTest
{
protected:
    // A failed ASSERT returns from this helper and not from the test, so StartLevel is skipped but
    // the test's own checks still run.
    void StartLevel(const std::string& levelKeys)
    {
        ASSERT_TRUE(LoadTestLevelText("LEVEL \"L\", \"l.lay\"\n" + levelKeys + "\nEND\n"));
        m_loader->StartLevel();
    }
};

TEST_F(LevelStartTest, TheLevelStartQueuesTheLevelsFilesInOrderAndMakesItsServices)
{
    ASSERT_TRUE(m_files.IsReady());
    // The archives are put with forward slashes and requested with backslashes, so the file system
    // has to treat the two as the same path.
    Put("skies/sky_trapped.qws", {1});
    Put("skies/night.qws", {2, 3});
    Put("sfx/particleeffects.ppx", {4, 5});
    Put("Cities/Map.chunk", {6});
    Put("HUD/Demo.GFX", {7});
    // A litter service names its era's file.
    RegisterService(&CreateOnHeap<Litter>, EWorldService_Litter);
    StartLevel("Era \"Then\" Sky \"skies\\night.qws\" Map \"Cities\\Map.chunk\" HUD \"HUD\\Demo\" PauseMenu \"GUI\\P\"");

    struct Expected
    {
        const char* m_path;
        uint32_t m_entry;
    };
    // An archive divided by entries takes one place per entry: night.qws has two and fills
    // requests 1 and 2, and the particle effects fill 4 and 5. The litter path contains the
    // level's era, and the HUD path is the level's name with ".GFX" added.
    const Expected expected[] = {{"skies\\sky_trapped.qws", 0}, {"skies\\night.qws", 0},   {"skies\\night.qws", 1},
                                 {"litter\\Then\\litter.qxl", 0}, {"sfx\\particleeffects.ppx", 0},
                                 {"sfx\\particleeffects.ppx", 1}, {"sfx\\sfx.pmu", 0},        {"Cities\\Map.chunk", 0},
                                 {"HUD\\Demo.GFX", 0}};
    ASSERT_EQ(m_loader->GetRequestCount(), std::size(expected));
    for (uint32_t i = 0; i < std::size(expected); ++i)
    {
        EXPECT_STREQ(m_loader->GetRequest(i).m_path, expected[i].m_path) << i;
        EXPECT_EQ(m_loader->GetRequest(i).m_entryIndex, expected[i].m_entry) << i;
    }
    EXPECT_EQ(m_menus.m_pauseMenu, "GUI\\P");
    EXPECT_NE(ServiceTable[kPhysicsWorldServiceNumber], nullptr);
    ASSERT_NE(ServiceTable[EService_KindCodeMapper], nullptr);
    EXPECT_EQ(GetService<KindCodeMapper>(EService_KindCodeMapper)->MapDefault(0), 1);

    ASSERT_NE(PollUntilLoaded(), -1);
    // The two 4s are requests 3 and 6, litter.qxl and sfx.pmu, which were not put in the file
    // system. The requests after them load all the same.
    const uint32_t states[] = {3, 3, 3, 4, 3, 3, 4, 3, 3};
    for (uint32_t i = 0; i < std::size(states); ++i)
        EXPECT_EQ(State(i), states[i]) << m_loader->GetRequest(i).m_path;

    EXPECT_NE(ServiceTable[EWorldService_Litter], nullptr);
    // The services the level start made belong to the loader, and their table entries are empty
    // again once it is destroyed.
    m_loader.reset();
    EXPECT_EQ(ServiceTable[EWorldService_Litter], nullptr);
    EXPECT_EQ(ServiceTable[kPhysicsWorldServiceNumber], nullptr);
    EXPECT_EQ(ServiceTable[EService_KindCodeMapper], nullptr);
}

TEST_F(LevelStartTest, ALevelWithoutSkyOrHudHasThoseRequestsFailAndAnOverlongHudNameIsRefused)
{
    ASSERT_TRUE(m_files.IsReady());
    // A litter service that cannot be made.
    RegisterService([]() -> void* { return nullptr; }, EWorldService_Litter);
    // The longest name a level record can keep. It is accepted as a key, but with ".GFX" added it
    // no longer fits.
    StartLevel("HUD \"" + std::string(LevelRecord::kNameBytes - 1, 'h') + "\"");
    // Against the nine requests of the full level, the second sky entry, the second particle entry
    // and the HUD are gone, which leaves six. Sky and litter keep their places with an empty path.
    ASSERT_EQ(m_loader->GetRequestCount(), 6u) << "no request for the HUD pictures";
    EXPECT_STREQ(m_loader->GetRequest(1).m_path, "") << "no sky";
    EXPECT_STREQ(m_loader->GetRequest(2).m_path, "") << "no litter service, no litter file";
    ASSERT_FALSE(DevReports().empty());
    EXPECT_NE(DevReports().back().find("HUD name"), std::string::npos);
    ASSERT_NE(PollUntilLoaded(), -1);
    EXPECT_EQ(State(1), LevelLoader::ERequestState_Failed);
    EXPECT_FALSE(DataReportCapture::Holds("\"\"")) << "a file the level does not name is not reported";
}

TEST_F(LevelStartTest, ASecondStartIsRefusedAndChangesNothing)
{
    ASSERT_TRUE(m_files.IsReady());
    StartLevel("");
    const uint32_t count = m_loader->GetRequestCount();
    // The address is kept because a second start that made a new physics service would leave the
    // entry filled but pointing elsewhere.
    void* const physics = ServiceTable[kPhysicsWorldServiceNumber];
    m_loader->StartLevel();
    EXPECT_EQ(m_loader->GetRequestCount(), count);
    EXPECT_EQ(ServiceTable[kPhysicsWorldServiceNumber], physics);
    ASSERT_FALSE(DevReports().empty());
    EXPECT_NE(DevReports().back().find("second start is refused"), std::string::npos);
}

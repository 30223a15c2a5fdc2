// Spool packages over builder-made files: the index read, its damage refused, the states, the
// loader groups and the takeover bookkeeping.
#include "core/files/ChunkLoader.h"
#include "core/files/FourCC.h"
#include "tests/world/Spooling/SpoolTestSupport.h"
#include "tools/content/DemoMissionData.h"
#include "tools/content/DemoVehicleData.h"
#include "world/Spooling/TextTableChunkManager.h"
#include "world/Spooling/SpoolPackage.h"
#include "world/chunks/CityServiceCache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <iterator>
#include <thread>

namespace
{
// Drives spool packages from bytes in memory to loaders that can be taken, marked resident and
// freed. A test builds a package, may overwrite bytes of its index in place, then puts it in the
// game folder, opens it and updates it until it settles. Settling means ready or closed, and a
// refused package also ends closed, so a test that needs a usable package checks readiness as
// well. The later tests take loaders by hand and follow which ids they hold. The reports raised on
// the way are collected in one list shared by the whole program.
constexpr const char* kPackagePath = "Cities\\Demo\\Test.sp";
// The same file as kPackagePath, spelled as the path below the game folder that Put takes; the two
// must change together.
constexpr const char* kPackageFile = "Cities/Demo/Test.sp";

/// A package opened directly, with a cache of its own.
class SpoolPackageTest : public ::testing::Test
{
protected:
    // The null backend is the default; a derived fixture passes another one before the file system
    // scope is built.
    explicit SpoolPackageTest(EPlatformBackend backend = EPlatformBackend_Null) : m_files(backend) {}
    ~SpoolPackageTest() override { m_package.ReleaseLoaders(); }

    /// Opens the package and updates it until it is ready or closed; the updates taken.
    int OpenAndSettle(const std::vector<uint8_t>& bytes)
    {
        // The file has to be in place before Open, which can refuse a missing one at once.
        m_files.Put(kPackageFile, bytes);
        m_package.Open(kPackagePath, EResourceKind_Character, &m_cache);
        return Settle();
    }
    /// Updates until the package is ready or closed, waiting a little between updates for reads on
    /// a real disk; the updates taken, or -1.
    int Settle(int limit = 2000)
    {
        // A package that is already closed returns 0 without an update, so a result of 0 or more
        // says that it settled, not that it is ready.
        for (int update = 0; update < limit; ++update)
        {
            if (m_package.IsClosedOrReady())
                return update;
            // The first eleven updates run back to back, and from then on each is followed by a
            // sleep of 1 ms, so the default limit gives a slow disk about two seconds.
            m_package.Update();
            if (update > 10)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return -1;
    }
    /// The index bytes of a package, where they lie in the file: the inner archive's "SSLP" entry.
    static uint8_t* IndexIn(std::vector<uint8_t>& bytes)
    {
        // Both archives must view the buffer in place, not a copy, or the offset taken below would
        // mean nothing. The pointer holds only until the vector reallocates.
        ChunkArchive outer;
        EXPECT_TRUE(outer.AttachImage(bytes.data(), bytes.size()));
        ChunkArchive inner;
        EXPECT_TRUE(inner.AttachImage(outer.EntryData(0), outer.EntrySize(0)));
        const uint8_t* const at = inner.EntryData(0);
        // The entry pointer is const; adding its offset to the vector's own pointer gives a
        // writable one without a cast.
        return bytes.data() + (at - bytes.data());
    }

    // Members are destroyed from the last to the first, so the package goes before the cache it
    // was opened with, the files it reads and the service registry.
    ServiceRegistryScope m_registry;
    FileSystemTestScope m_files;
    DevReportCapture m_reports;
    CityServiceCache m_cache;
    SpoolPackage m_package;
};

// The same fixture over the real platform backend, where a read can take several updates to
// arrive.
class SpoolPackagePosixTest : public SpoolPackageTest
{
protected:
    SpoolPackagePosixTest() : SpoolPackageTest(EPlatformBackend_Real) {}
};
} // namespace

// Steps the package by hand instead of calling Settle, because it has to note the state before
// each update.
TEST_F(SpoolPackagePosixTest, ABuilderMadePackageRunsThroughEveryStateBackToClosed)
{
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(DemoSpoolData::BuildVehiclePackage(bytes, error)) << error;
    m_files.Put(kPackageFile, bytes);
    std::vector<int> states = {m_package.State()};
    m_package.Open(kPackagePath, EResourceKind_Vehicle, &m_cache);
    bool closing = false;
    for (int update = 0; update < 4000; ++update)
    {
        // Only changes are noted, so a state that lasts many updates appears once. A state entered
        // and left within a single update would be missing from the list.
        if (states.back() != m_package.State())
            states.push_back(m_package.State());
        if (m_package.State() == EPackageState_Closed)
            break;
        // The flag keeps BeginClose to one call, even if the package still counts as ready on a
        // later turn.
        if (m_package.IsPackageReady() && !closing)
        {
            EXPECT_TRUE(m_package.IsListed(DemoSpoolData::kVehicleIdNow));
            EXPECT_TRUE(m_package.IsListed(DemoSpoolData::kVehicleIdThen));
            // Entry 0 of the outer archive carries the index, so the assets' entries come after
            // it.
            EXPECT_EQ(m_package.GetEntryIndex(DemoSpoolData::kVehicleIdThen), 2u);
            // One loader for each packaged vehicle.
            EXPECT_EQ(m_package.GetFreeLoaderCount(0), uint32_t(std::size(DemoVehicleData::kPackagedVehicles)));
            m_package.BeginClose();
            closing = true;
            // Goes round without an update, so that the state BeginClose leaves is noted before it
            // can move on.
            continue;
        }
        m_package.Update();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // Closed is 0 at both ends; each state between them is passed exactly once and in rising
    // order.
    EXPECT_EQ(states, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 0}));
    EXPECT_TRUE(RaisedReports().empty());
}

TEST_F(SpoolPackagePosixTest, EveryLoaderOfTheDemosTextPackageHoldsOneOfTheGamesTextHandlers)
{
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(DemoMissionData::BuildTextPackage(TAMSOL_DATA_SRC_DIR, bytes, error)) << error;
    // The cache is filled before the package opens with it, and released only after the package
    // has closed again.
    m_cache.Fetch();
    m_files.Put(kPackageFile, bytes);
    m_package.Open(kPackagePath, EResourceKind_Localisation, &m_cache);
    ASSERT_GE(Settle(), 0);
    // Settle also succeeds for a refused package, so readiness needs its own check.
    ASSERT_TRUE(m_package.IsPackageReady());
    // The index loader holds a handler too: the package's loaders and it take all six, no more.
    const auto* const tables = GetService<TextTableChunkManager>(EWorldService_TextTableChunkManager);
    ASSERT_NE(tables, nullptr);
    EXPECT_EQ(tables->InUseCount(), TextTableChunkManager::kEntries);
    EXPECT_EQ(m_package.GetFreeLoaderCount(0), uint32_t(TextTableChunkManager::kEntries - 1));
    // The message after the check is evaluated only when the check fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(RaisedReports().empty()) << RaisedReports().front().m_message;
    m_package.BeginClose();
    ASSERT_GE(Settle(), 0);
    m_cache.Release();
}

// With no index read, the queries must still answer: nothing is listed and a load costs nothing.
TEST_F(SpoolPackageTest, APackageNeverOpenedIsClosedOrReadyAndListsNothing)
{
    EXPECT_TRUE(m_package.IsClosedOrReady());
    EXPECT_FALSE(m_package.IsListed(4));
    EXPECT_EQ(m_package.LoadCost(1, 0), 0.0f);
}

TEST_F(SpoolPackageTest, LoadCostOfOneAssetOfA2100000ByteGroupIsOneAndAHalfSeconds)
{
    std::vector<uint8_t> bytes = SpoolPackageBytes({7}, 1);
    const uint32_t big = 2100000;
    // Bytes 8 to 11 of the index hold the buffer size of group 0, which the cost is worked out
    // from. The asset itself stays tiny.
    std::memcpy(IndexIn(bytes) + 8, &big, sizeof big);
    ASSERT_GE(OpenAndSettle(bytes), 0);
    ASSERT_TRUE(m_package.IsPackageReady());
    EXPECT_FLOAT_EQ(m_package.LoadCost(1, 0), 1.5f);
    // The product is not wrapped at 32 bits.
    EXPECT_FLOAT_EQ(m_package.LoadCost(4096, 0), 4096.0f + 2048.0f);
}

// One byte to overwrite in the index of a good package, and a part of the report it must raise.
// The offset counts from the start of the index.
struct DamageCase
{
    const char* m_name;
    uint32_t m_offset;
    uint8_t m_value;
    const char* m_report;
};

class SpoolIndexDamageTest : public SpoolPackageTest, public ::testing::WithParamInterface<DamageCase>
{
};

// Damage to the index as a whole refuses the package: id 7 is not listed although its own record
// was left alone.
TEST_P(SpoolIndexDamageTest, ADamagedIndexLeavesThePackageClosedWithAReportNamingTheFile)
{
    std::vector<uint8_t> bytes = SpoolPackageBytes({7, 8}, 2);
    IndexIn(bytes)[GetParam().m_offset] = GetParam().m_value;
    ASSERT_GE(OpenAndSettle(bytes), 0);
    EXPECT_EQ(m_package.State(), EPackageState_Closed);
    EXPECT_FALSE(m_package.IsListed(7));
    EXPECT_TRUE(DevReportCapture::Holds(kPackagePath));
    EXPECT_TRUE(DevReportCapture::Holds(GetParam().m_report));
}

// The package has 2 loaders in group 0, and 15 written at byte 25 makes 17 in all, one over the
// limit. The 0x40 goes into the high byte of the id count, far beyond the two records present. The
// last argument names each case; googletest accepts only letters, digits and underscores there,
// and no name twice.
INSTANTIATE_TEST_SUITE_P(Damage, SpoolIndexDamageTest,
                         ::testing::Values(DamageCase{"SeventeenLoaders", 25, 15, "more than 16 loaders"},
                                           DamageCase{"CountPastTheEntry", 3, 0x40, "more ids than its entry"}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.m_name); });

// One byte to overwrite in a single asset record, which costs the package that asset and not the
// rest.
struct UnlistCase
{
    const char* m_name;
    uint32_t m_offset; ///< in the second record
    uint8_t m_value;
    const char* m_report;
    const char* m_id; ///< the id the report names
};

class SpoolAssetDamageTest : public SpoolPackageTest, public ::testing::WithParamInterface<UnlistCase>
{
};

TEST_P(SpoolAssetDamageTest, ADamagedRecordIsUnlistedWithAReportAndTheOthersServe)
{
    std::vector<uint8_t> bytes = SpoolPackageBytes({7, 8}, 2);
    // Records of 6 bytes follow a header of 28, so the second one starts at 34; offset 2 in it is
    // byte 36 of the index.
    IndexIn(bytes)[28 + 6 + GetParam().m_offset] = GetParam().m_value;
    ASSERT_GE(OpenAndSettle(bytes), 0);
    ASSERT_TRUE(m_package.IsPackageReady());
    EXPECT_TRUE(m_package.IsListed(7));
    EXPECT_FALSE(m_package.IsListed(8));
    EXPECT_TRUE(DevReportCapture::Holds(std::string("leaves out id ") + GetParam().m_id));
    EXPECT_TRUE(DevReportCapture::Holds(GetParam().m_report));
}

// The id is two bytes, low byte first, so a 7 at offset 0 turns 0x0008 into 0x0007. The first
// record keeps id 7, the second is left out as its duplicate, and nothing is left to list as 8.
// That is why this report names 0x0007 where the others name 0x0008.
INSTANTIATE_TEST_SUITE_P(Damage, SpoolAssetDamageTest,
                         ::testing::Values(UnlistCase{"EntryPastTheArchive", 2, 9, "past the archive", "0x0008"},
                                           UnlistCase{"GroupTwo", 4, 2, "neither 0 nor 1", "0x0008"},
                                           UnlistCase{"DuplicateId", 0, 7, "listed twice", "0x0007"}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.m_name); });

// Even an archive without entries takes more than the 16 bytes set here. The package still becomes
// ready, with nothing listed.
TEST_F(SpoolPackageTest, AnAssetLargerThanItsGroupsBufferIsUnlisted)
{
    std::vector<uint8_t> bytes = SpoolPackageBytes({7}, 1);
    const uint32_t tiny = 16;
    std::memcpy(IndexIn(bytes) + 8, &tiny, sizeof tiny);
    ASSERT_GE(OpenAndSettle(bytes), 0);
    ASSERT_TRUE(m_package.IsPackageReady());
    EXPECT_FALSE(m_package.IsListed(7));
    EXPECT_TRUE(DevReportCapture::Holds("larger than its group's buffer"));
}

TEST_F(SpoolPackageTest, AMissingFileOrAnEmptyNameOrAnIndexWithoutSslpEndsClosedWithAReport)
{
    m_package.Open(kPackagePath, EResourceKind_Vehicle, &m_cache);
    // Open alone settles this case; no update is needed.
    EXPECT_EQ(m_package.State(), EPackageState_Closed);
    EXPECT_TRUE(DevReportCapture::Holds(kPackagePath));

    SpoolPackage unnamed;
    unnamed.Open("", EResourceKind_Localisation, &m_cache);
    EXPECT_EQ(unnamed.State(), EPackageState_Closed);
    // There is no path to report, so the message names the package's kind.
    EXPECT_TRUE(DevReportCapture::Holds("Localisation package has no file"));

    // An index entry that holds something else.
    ChunkArchiveWriter inner(EChunkLayout_Image);
    // 32 bytes are enough for the 28 byte index header, so it is the tag that is refused and not
    // the size.
    const uint8_t data[32] = {};
    ASSERT_TRUE(inner.AddEntry(fourCC("XXXX"), 1, data, sizeof data));
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(inner.Write(image, error));
    ChunkArchiveWriter outer(EChunkLayout_Streamed);
    ASSERT_TRUE(outer.AddEntry(fourCC("SSIC"), 1, image.data(), uint32_t(image.size())));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(outer.Write(bytes, error));
    // Drops the reports of the two cases above. The package is then opened a second time, which it
    // allows because the failed Open left it closed.
    RaisedReports().clear();
    ASSERT_GE(OpenAndSettle(bytes), 0);
    EXPECT_EQ(m_package.State(), EPackageState_Closed);
    EXPECT_TRUE(DevReportCapture::Holds("holds no \"SSLP\" index"));
}

// Follows a takeover, in which a new id gets the loader of a resident one. The arguments are the
// new id, the displaced id and the group.
TEST_F(SpoolPackageTest, ADisplacedIdOfTheOtherGroupIsRefused)
{
    DemoSpoolData::PackageSpec spec;
    spec.m_assets = {SpoolAsset(7, 0), SpoolAsset(8, 1)};
    spec.m_loaderCount[0] = 1;
    spec.m_loaderCount[1] = 1;
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(DemoSpoolData::BuildPackage(spec, bytes, error)) << error;
    ASSERT_GE(OpenAndSettle(bytes), 0);
    ChunkLoader* const loader = m_package.TakeFreeLoader(8, 1);
    ASSERT_NE(loader, nullptr);
    ASSERT_TRUE(m_package.MarkResident(loader, 8));
    EXPECT_EQ(m_package.AcquireDisplacedLoader(7, 8, 0), nullptr) << "7 is of group 0, 8 of group 1";
    // Neither 9 nor 10 is in the index, so the takeover does not depend on the new id being
    // listed.
    EXPECT_EQ(m_package.AcquireDisplacedLoader(9, 8, 1), loader);
    EXPECT_TRUE(m_package.IsDisplaced(8));
    EXPECT_EQ(m_package.AcquireDisplacedLoader(10, 8, 1), nullptr) << "already taken over";
}

namespace
{
/// A resource whose detach finishes when the test says so.
class SlowResource final : public ChunkResource
{
public:
    SlowResource() : ChunkResource(fourCC("SLOW")) {}
    void AttachChunk(const ChunkArchive&, uint32_t) override { m_attached = true; }
    void DetachChunk() override { m_attached = false; }
    bool IsReady() override { return m_ready; }
    bool m_attached = false;
    // Starts true so that the attach can finish; the test turns it false just before the unload to
    // hold the detach back.
    bool m_ready = true;
};
} // namespace

TEST_F(SpoolPackageTest, UnloadingABusyLoaderWaitsForItsPollBeforeTheLoaderIsFreeAgain)
{
    // The asset holds a chunk of the slow resource's tag; the package's loaders get the resource
    // through a loader of their own made here, as the cache would.
    std::vector<uint8_t> bytes = SpoolPackageBytes({7}, 1);
    ASSERT_GE(OpenAndSettle(bytes), 0);
    // This is the package's only loader, so the free count shows directly whether it has come
    // back.
    ChunkLoader* const loader = m_package.TakeFreeLoader(7, 0);
    ASSERT_NE(loader, nullptr);
    SlowResource slow;
    ChunkResource* const resources[] = {&slow};
    // Gives the loader the slow resource, which receives the chunk because both carry the tag
    // "SLOW".
    ASSERT_TRUE(loader->Init(std::begin(resources), std::end(resources), 0, nullptr));
    // A loader whose detach is awaited: attach a chunk by hand through an inner archive.
    ChunkArchiveWriter inner(EChunkLayout_Image);
    const uint8_t data[16] = {};
    ASSERT_TRUE(inner.AddEntry(fourCC("SLOW"), 1, data, sizeof data));
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(inner.Write(image, error));
    ChunkArchiveWriter outer(EChunkLayout_Streamed);
    ASSERT_TRUE(outer.AddEntry(fourCC("SPAS"), 1, image.data(), uint32_t(image.size())));
    std::vector<uint8_t> file;
    ASSERT_TRUE(outer.Write(file, error));
    m_files.Put("Slow.sp", file);
    ChunkArchive archive;
    ASSERT_TRUE(archive.OpenStreamed("Slow.sp"));
    ASSERT_TRUE(loader->LoadEntry(&archive, 0));
    // The loop stops at the first poll that reports the load finished; 200 only bounds a load that
    // hangs.
    for (int poll = 0; poll < 200 && !loader->Poll(); ++poll)
    {
    }
    ASSERT_TRUE(slow.m_attached);
    ASSERT_TRUE(m_package.MarkResident(loader, 7));
    ASSERT_EQ(m_package.GetFreeLoaderCount(0), 0u);

    slow.m_ready = false;
    // While the detach is pending, the id stays resident and its loader is not handed out, even
    // across an update.
    EXPECT_EQ(m_package.UnloadResident(7), 1) << "the detach is not finished";
    m_package.Update();
    EXPECT_EQ(m_package.GetFreeLoaderCount(0), 0u);
    EXPECT_TRUE(m_package.IsResident(7));
    slow.m_ready = true;
    // Finishing the detach and freeing the loader may take more than one update, so up to four are
    // allowed.
    for (int update = 0; update < 4 && m_package.GetFreeLoaderCount(0) == 0; ++update)
        m_package.Update();
    EXPECT_EQ(m_package.GetFreeLoaderCount(0), 1u);
    EXPECT_FALSE(m_package.IsResident(7));
    // The loaders go before the resource they mapped.
    m_package.ReleaseLoaders();
    archive.Close();
}

// Fills the bookkeeping to 32 residents, two for each of the 16 loaders a package may have.
TEST_F(SpoolPackageTest, TwoIdsOnEachOfSixteenLoadersAreAllRecordedAndEveryLoaderComesBack)
{
    std::vector<uint16_t> ids;
    for (uint16_t id = 1; id <= 32; ++id)
        ids.push_back(id);
    ASSERT_GE(OpenAndSettle(SpoolPackageBytes(ids, 16)), 0);
    ChunkLoader* loaders[16] = {};
    for (uint16_t id = 1; id <= 16; ++id)
    {
        // Loader 0 gets id 1 here and id 17 in the next loop, loader 15 gets 16 and 32.
        loaders[id - 1] = m_package.TakeFreeLoader(id, 0);
        ASSERT_NE(loaders[id - 1], nullptr);
        ASSERT_TRUE(m_package.MarkResident(loaders[id - 1], id));
    }
    // While a takeover registers, the displaced id and the new one share a loader.
    for (uint16_t id = 17; id <= 32; ++id)
        EXPECT_TRUE(m_package.MarkResident(loaders[id - 17], id)) << id;
    for (uint16_t id = 1; id <= 32; ++id)
        EXPECT_TRUE(m_package.IsResident(id)) << id;
    m_package.UnloadAll();
    // 16 and not 32: a loader that held two ids is counted as free once. No update is needed, as
    // no detach is held back here.
    EXPECT_EQ(m_package.GetFreeLoaderCount(0), 16u);
    for (uint16_t id = 1; id <= 32; ++id)
        EXPECT_FALSE(m_package.IsResident(id)) << id;
}

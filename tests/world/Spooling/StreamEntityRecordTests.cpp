// Request records stepped by hand against a fake package and a recording owner: the states of the
// displacement protocol, one step at a time.
#include "core/files/ChunkLoader.h"
#include "tests/world/Spooling/SpoolTestSupport.h"
#include "world/Spooling/SpoolPackage.h"
#include "world/Spooling/StreamEntityRecord.h"

#include <utility>

#include <gtest/gtest.h>

namespace
{
/// A loader whose busy and poll answers the test sets.
class FakeLoader final : public ChunkLoader
{
public:
    // Poll answers m_done, which lets a test hold a record in its waiting state for as many steps
    // as it likes.
    bool Poll() override { return m_done; }
    bool IsBusy() const override { return m_busy; }
    void DetachAll() override { m_detached = true; }
    void NotifyBeforeDetach() override {}
    bool m_done = true;
    bool m_busy = false;
    bool m_detached = false;
};

/// A package whose bookkeeping the test sets: one free loader unless taken, resident and shared ids.
class FakePackage final : public SpoolPackage
{
public:
    // The asset being displaced counts as resident too. Ids are 16-bit and unsigned, so a field
    // left at -1 matches none of them, not even 0xFFFF.
    bool IsResident(uint16_t id) const override { return id == m_resident || id == m_displacedId; }
    // The user count has to be checked as well: m_sharer starts at 0, which would otherwise make
    // id 0 look shared before any takeover.
    bool IsShared(uint16_t id) const override { return m_users != 0 && id == m_sharer; }
    SpoolKindOwner* GetOwner() const override { return m_owner; }
    // Hands out the single loader once. Until ReturnLoader puts it back, further calls get null,
    // which drives a record towards displacement.
    ChunkLoader* TakeFreeLoader(uint16_t, uint32_t) override
    {
        ChunkLoader* const loader = m_free;
        m_free = nullptr;
        return loader;
    }
    void ReturnLoader(ChunkLoader* loader, uint16_t) override { m_free = loader; }
    // Joins a takeover already begun for the same id and counts one more user. With none running,
    // or for another id, it gives null and the record has to ask for a slot itself.
    ChunkLoader* ShareTakeover(uint16_t id) override
    {
        if (m_users == 0 || id != m_sharer)
            return nullptr;
        ++m_users;
        return &m_displacedLoader;
    }
    // Begins a takeover: the displaced id must match and nobody may be using the loader. The
    // caller becomes the first user, and later records of the same id come in through
    // ShareTakeover.
    ChunkLoader* AcquireDisplacedLoader(uint16_t id, int32_t displaced, uint32_t) override
    {
        if (displaced != m_displacedId || m_users != 0)
            return nullptr;
        m_sharer = id;
        m_users = 1;
        return &m_displacedLoader;
    }
    int32_t GetDisplaced(uint16_t id) const override { return m_users != 0 && id == m_sharer ? m_displacedId : -1; }
    // True for the first caller only. The flag then stays set, turning others away, until
    // EndRegistration clears it.
    bool BeginRegistration(uint16_t) override { return !std::exchange(m_registering, true); }
    void EndRegistration(uint16_t) override { m_registering = false; }
    // True only when the last user lets go: with two users the first call gives false and the
    // second true. The zero check keeps the unsigned count from wrapping round to 65535.
    bool ReleaseTakeover(ChunkLoader*, uint16_t, int32_t) override
    {
        if (m_users == 0)
            return false;
        return --m_users == 0;
    }
    // Only notes what was queued, so a test can see which loader and which id would be unloaded.
    void QueueUnload(ChunkLoader* loader, int32_t displaced) override
    {
        m_queuedLoader = loader;
        m_queuedId = displaced;
    }

    SpoolKindOwner* m_owner = nullptr;
    FakeLoader m_loader;
    FakeLoader m_displacedLoader;
    // Tests set this to null to stand for a package with every loader taken.
    ChunkLoader* m_free = &m_loader;
    int32_t m_resident = -1;
    int32_t m_displacedId = -1;
    uint16_t m_sharer = 0;
    uint16_t m_users = 0;
    bool m_registering = false;
    ChunkLoader* m_queuedLoader = nullptr;
    int32_t m_queuedId = -1;
};

/// A host that counts pinned requests as told and logs swap-due marks.
class FakeHost final : public StreamRecordHost
{
public:
    uint32_t GetRequestCount(int, uint16_t id) const override { return id == m_pinnedId ? 1 : 0; }
    void MarkSwapDue(int kind) override { m_swapDue.push_back(kind); }
    // Never offers an eviction, so a displaced id in these tests can only come from the owner's
    // slot.
    int32_t EvictFor(int, uint16_t, float) override { return -1; }
    void ForgetEvicted(int, int32_t) override {}
    void ReleaseEvicted(int, int32_t) override {}
    // The one id the host reports as still requested; -1 matches none.
    int32_t m_pinnedId = -1;
    std::vector<int> m_swapDue;
};

// One record, filled as a pinned animation request for id 7, with a package, owner and host that
// the tests steer between steps. Each call to Step moves the record once, so every state can be
// checked.
class StreamEntityRecordTest : public ::testing::Test
{
protected:
    StreamEntityRecordTest()
    {
        m_package.m_owner = &m_owner;
        Fill(m_record, 7);
    }
    ~StreamEntityRecordTest() override { m_package.m_free = nullptr; }
    void Fill(StreamEntityRecord& record, uint16_t id, int mode = ERequestMode_Pinned,
              int kind = EResourceKind_Animation)
    {
        // Reinitialise comes first because the assignments after it would otherwise be lost. This
        // also lets a test fill the same record again with other values.
        record.Reinitialise();
        record.m_active = true;
        record.m_mode = mode;
        record.SetId(id);
        record.m_package = &m_package;
        record.m_kind = kind;
        record.m_group = 0;
    }
    void Step(EZoneState zone) { m_record.Step(zone, m_host); }

    RecordingOwner m_owner;
    FakePackage m_package;
    FakeHost m_host;
    StreamEntityRecord m_record;
};
} // namespace

TEST_F(StreamEntityRecordTest, AResidentIdStaysNotNeededInAnyZone)
{
    // The asset is already there, so no zone may make the record ask for a loader, and the empty
    // owner log shows it never asked for a slot either.
    m_package.m_resident = 7;
    for (EZoneState zone : {EZoneState_NotNd, EZoneState_CourtZn, EZoneState_LdNow, EZoneState_Uninit})
    {
        Step(zone);
        EXPECT_EQ(m_record.m_state, EStreamEntityState_NotNd) << ZoneStateName(zone);
    }
    EXPECT_TRUE(m_owner.m_log.empty());
}

TEST_F(StreamEntityRecordTest, AFreeLoaderTakesTheRecordToBufAndNotNeededGivesItBack)
{
    // With a loader free, a single step is enough, and the owner has no part in it. Once the zone
    // no longer needs the asset, the loader goes back in the next step.
    Step(EZoneState_CourtZn);
    EXPECT_EQ(m_record.m_state, EStreamEntityState_Buf);
    EXPECT_EQ(m_record.m_loader, &m_package.m_loader);
    EXPECT_EQ(m_package.m_free, nullptr);
    Step(EZoneState_NotNd);
    EXPECT_EQ(m_record.m_state, EStreamEntityState_NotNd);
    EXPECT_EQ(m_package.m_free, &m_package.m_loader);
}

TEST_F(StreamEntityRecordTest, ATakeoverUnregistersTheDisplacedAssetBeforeTheLoadAndASecondRequestSharesIt)
{
    m_package.m_free = nullptr;
    m_package.m_displacedId = 3;
    m_package.m_displacedLoader.m_busy = true;   // it still carries 3
    // A second request of the id finds nothing yet and keeps looking.
    StreamEntityRecord second;
    Fill(second, 7);
    // The owner offers no slot yet, so this record stays in EntZone, ready to join whatever
    // takeover starts for its id.
    second.Step(EZoneState_LdNow, m_host);
    ASSERT_EQ(second.m_state, EStreamEntityState_EntZone);

    // From here the owner offers the slot of 3. The first record claims it and moves to InZone as
    // the first user of the displaced loader.
    m_owner.m_slot = 3;
    Step(EZoneState_LdNow);
    EXPECT_EQ(m_record.m_state, EStreamEntityState_InZone);
    EXPECT_TRUE(m_owner.Logged("AcquireSlot 7 1 1"));

    // The second record joins through ShareTakeover instead of asking for another slot, although
    // its zone is a different one, and it learns the displaced id from the package.
    second.Step(EZoneState_CourtZn, m_host);
    EXPECT_EQ(second.m_state, EStreamEntityState_InZone);
    EXPECT_EQ(m_package.m_users, 2) << "two records share the takeover";
    EXPECT_EQ(second.m_displaced, 3);

    Step(EZoneState_LdNow);
    EXPECT_EQ(m_record.m_state, EStreamEntityState_RlsNow);
    // The loader is made to report unfinished work, so the next step releases 3 from the owner,
    // detaches the loader's contents and then has to wait in Unreg.
    m_package.m_displacedLoader.m_done = false;
    Step(EZoneState_LdNow);
    EXPECT_TRUE(m_owner.Logged("ReleaseSlotOf 7 1 3"));
    EXPECT_TRUE(m_package.m_displacedLoader.m_detached);
    EXPECT_EQ(m_record.m_state, EStreamEntityState_Unreg);
    // Only when the loader reports done may the record go on to Buf. Loading sooner would put the
    // new asset into a loader still giving up the old one. The registration mark is dropped at the
    // same time.
    m_package.m_displacedLoader.m_done = true;
    Step(EZoneState_LdNow);
    EXPECT_EQ(m_record.m_state, EStreamEntityState_Buf);
    EXPECT_FALSE(m_package.m_registering);
}

TEST_F(StreamEntityRecordTest, ADisplacedIdStillPinnedIsHandedBackAtOnce)
{
    m_package.m_free = nullptr;
    m_package.m_displacedId = 3;
    m_owner.m_slot = 3;
    // The host still counts a pinned request for 3, so the slot may not be taken from it.
    m_host.m_pinnedId = 3;
    Step(EZoneState_LdNow);
    EXPECT_EQ(m_record.m_state, EStreamEntityState_EntZone);
    // Id 3 goes back to the owner and the record forgets it, returning to EntZone in the same step
    // to look for another slot.
    EXPECT_TRUE(m_owner.Logged("OnLoaded 7 1 3"));
    EXPECT_EQ(m_record.m_displaced, -1);
}

TEST_F(StreamEntityRecordTest, APinnedVehicleRequestAskingForASlotMarksTheKindsSwapsDue)
{
    m_package.m_free = nullptr;
    // The constructor filled the record as an animation, so it is filled again: the swap marks
    // concern the vehicle kind. The owner is left without a slot to offer.
    Fill(m_record, 11, ERequestMode_Pinned, EResourceKind_Vehicle);
    Step(EZoneState_LdNow);
    EXPECT_EQ(m_host.m_swapDue, std::vector<int>{EResourceKind_Vehicle});
    EXPECT_TRUE(m_owner.Logged("ResetAmbient"));
    EXPECT_EQ(m_record.m_state, EStreamEntityState_EntZone) << "no slot: it tries again";
}

TEST_F(StreamEntityRecordTest, MarkDuplicateResidentGivesTheLoaderBackAndLeavesTheRecordResident)
{
    Step(EZoneState_LdNow);
    ASSERT_EQ(m_record.m_state, EStreamEntityState_Buf);
    // For an asset that turned out to be resident already. The record ends as resident without a
    // loader of its own, and the loader is free for others.
    m_record.MarkDuplicateResident(m_host);
    EXPECT_EQ(m_record.m_state, EStreamEntityState_Res);
    EXPECT_EQ(m_record.m_loader, nullptr);
    EXPECT_EQ(m_package.m_free, &m_package.m_loader);
}

TEST_F(StreamEntityRecordTest, CancellingInUnregQueuesTheUnloadSoTheLoaderComesBack)
{
    m_package.m_free = nullptr;
    m_package.m_displacedId = 3;
    m_package.m_displacedLoader.m_busy = true;
    m_owner.m_slot = 3;
    // Three steps bring the record to Unreg: InZone, RlsNow, then the release with the loader
    // still unfinished.
    Step(EZoneState_LdNow);
    Step(EZoneState_LdNow);
    m_package.m_displacedLoader.m_done = false;
    Step(EZoneState_LdNow);
    ASSERT_EQ(m_record.m_state, EStreamEntityState_Unreg);
    // The loader cannot simply be returned, as it is still letting go of 3. The reset queues the
    // unload with that id, ends its share in the takeover and makes the record inactive.
    m_record.Reset(false, m_host);
    EXPECT_EQ(m_package.m_queuedLoader, &m_package.m_displacedLoader);
    EXPECT_EQ(m_package.m_queuedId, 3);
    EXPECT_FALSE(m_record.m_active);
    EXPECT_EQ(m_package.m_users, 0) << "the takeover is let go";
}

TEST(StreamEntityRecordSizes, AOneByteBlockCountsAsAWholeSectorInTheLoadTime)
{
    StreamEntityRecord record;
    // Sizes are counted in blocks of 2048 bytes, rounded up: 1 byte takes 1 block and 2049 bytes
    // take 2.
    record.SetBlockSize(1);
    EXPECT_EQ(record.m_blockSize, 1);
    EXPECT_EQ(record.m_zoneSize, 1);
    // The time is worked out from the whole block, not the single byte: 2048 / 2100000 + 0.5,
    // about 0.501.
    EXPECT_FLOAT_EQ(record.GetLoadTime(), 2048.0f / 2100000.0f + 0.5f);
    record.SetBlockSize(2049);
    EXPECT_EQ(record.m_blockSize, 2);
}

TEST(StreamEntityRecordNames, StatesAndZonesAreNamedAndOthersAreUnknown)
{
    EXPECT_STREQ(StreamEntityStateName(EStreamEntityState_RlsNow), "RlsNow");
    // Values outside the enumeration must still give readable text and never null. The kinds
    // answer "Uninitialised" where the others have a wording for unknown values.
    EXPECT_STREQ(StreamEntityStateName(10), "unknown state");
    EXPECT_STREQ(ZoneStateName(EZoneState_CourtZn), "CourtZn");
    EXPECT_STREQ(ZoneStateName(4), "unsupported zone");
    EXPECT_STREQ(ResourceKindName(EResourceKind_Localisation), "Localisation");
    EXPECT_STREQ(ResourceKindName(7), "Uninitialised");
    EXPECT_STREQ(SpoolStatusName(ESpoolStatus_OKToRelease), "OKToRelease");
    EXPECT_STREQ(SpoolStatusName(6), "Unknown_SpoolStatus");
}

TEST(SpoolKindOwners, TheAudioOwnerOffersAReplaceableBankButNotAPinnedOne)
{
    AudioSpoolOwner audio;
    // Nothing is held yet, so there is nothing to offer.
    EXPECT_EQ(audio.AcquireSlot(1, ERequestMode_Pinned, false), -1);
    EXPECT_TRUE(audio.AddEntity(5, ERequestMode_Pinned));
    // The pinned bank 5 is not given up, even with the last flag set. After its release, the
    // replaceable 9 is offered instead.
    EXPECT_EQ(audio.AcquireSlot(6, ERequestMode_Pinned, true), -1);
    audio.ReleaseSlot(5);
    EXPECT_FALSE(audio.AddEntity(9, ERequestMode_Replaceable));
    EXPECT_EQ(audio.AcquireSlot(6, ERequestMode_Pinned, true), 9);
    // Once 9 has been released, the owner must forget it, or it would offer the same bank twice.
    audio.ReleaseSlotOf(9, ERequestMode_Replaceable, -1);
    EXPECT_EQ(audio.AcquireSlot(6, ERequestMode_Pinned, true), -1);

    LocalisationSpoolOwner text;
    text.AddEntity(4, ERequestMode_Replaceable);
    EXPECT_EQ(text.HeldId(), 4);
    // The text owner does not offer the id it holds, although that id was added as replaceable.
    // This is where it differs from the audio owner.
    EXPECT_EQ(text.AcquireSlot(5, ERequestMode_Pinned, true), -1);
    text.ReleaseSlot(4);
    EXPECT_EQ(text.HeldId(), -1);
}

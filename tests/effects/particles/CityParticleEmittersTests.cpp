/*
 * Tests how looping particle effects placed in the city as packed entity records start, run on and
 * stop as the camera moves, visibility bits change, records stream in and props are hit. The base
 * fixture packs three effect definitions into an in-memory archive and installs the library that
 * reads it as a service, where the code under test finds effects by id. FixedEmitters replaces the
 * active entity set with a list the test fills; one case goes through the real chunk manager and
 * entity set instead. Services are global, so what was installed before is saved and put back.
 * Services must be in place before the emitters are built, and a camera must exist whenever an
 * event, not Update, makes them query.
 */
#include "effects/particles/CityParticleEmitters.h"

#include "core/files/ChunkArchive.h"
#include "core/files/ChunkArchiveWriter.h"
#include "core/maths/Crc32.h"
#include "core/registry/ServiceTable.h"
#include "effects/particles/ParticleEffectFileLibrary.h"
#include "world/static/PackedEntityRecord.h"
#include "tests/effects/ParticleEffectBytes.h"
#include "tests/effects/RecordingParticleResource.h"
#include "tests/support/world/ChunkBytes.h"
#include "tests/support/world/StaticSetBytes.h"
#include "tests/support/world/StaticSetSender.h"
#include "tools/content/PropTableWriter.h"
#include "tools/content/StaticRegionWriter.h"
#include "world/chunks/JnrChunk.h"
#include "world/chunks/ChunkManager.h"
#include "world/chunks/LevelChunkKinds.h"
#include "world/static/ActiveEntitySet.h"
#include "world/static/PortalVisibility.h"
#include "world/static/WorldProps.h"

#include <cstring>
#include <gtest/gtest.h>

namespace
{
constexpr uint32_t kFountain = 0x168D0AA2; // looping
constexpr uint32_t kPuff = 378342057;      // one-shot

/// A class 7 record of an effect id at a place.
struct EffectRecord
{
    // The header comes first and the payload follows at kHeaderBytes. The record is only ever a
    // cast view of these bytes, so copying the struct copies the whole record.
    uint8_t m_bytes[22] = {};

    EffectRecord(uint32_t id, float x, float z)
    {
        auto* const record = reinterpret_cast<PackedEntityRecord*>(m_bytes);
        record->SetEntityClass(CityParticleEmitters::kEffectClass);
        record->SetPosition({x, 0.0f, z, 1.0f}, true);
        // The id is stored as two 16-bit words, high half first: 0x168D0AA2 becomes 0x168D,
        // 0x0AA2. Swapping them would make GetEffectId return another id, which the library does
        // not know.
        const uint16_t words[4] = {uint16_t(id >> 16), uint16_t(id & 0xFFFF), 0, 0};
        std::memcpy(m_bytes + PackedEntityRecord::kHeaderBytes, words, sizeof(words));
    }
    const PackedEntityRecord* Get() const { return reinterpret_cast<const PackedEntityRecord*>(m_bytes); }
    /// Marks it switchable by bit `bit` of the region (x, z) of the portal visibility.
    EffectRecord& Switchable(int8_t regionX, int8_t regionZ, uint16_t bit)
    {
        // Without this flag the region and bit written below would not mark the record as
        // switchable. Returning the record itself lets a test chain the call inside an initializer
        // list.
        reinterpret_cast<PackedEntityRecord*>(m_bytes)->SetFlag(CityParticleEmitters::kSwitchableFlag, true);
        const uint16_t region = PackedEntityPayload::PackSignedBytePair(regionX, regionZ);
        std::memcpy(m_bytes + CityParticleEmitters::kRegionAt, &region, 2);
        std::memcpy(m_bytes + CityParticleEmitters::kBitAt, &bit, 2);
        return *this;
    }
};

/// A city of no records whose portal visibility has the bits it is given set.
class SwitchingWorld final : public PlacedEntityWorld
{
public:
    void VisitInCircle(const EntityCircleQuery&, EntityRecordVisitor&) override {}
    // Holds one region and one bit, so at most one bit is set at a time and giving it a new bit
    // clears the old one. A set bit means the entity is switched off.
    bool IsVisibilityBitSet(uint32_t regionKey, uint32_t bit) override { return regionKey == m_region && bit == m_bit; }
    const DataBounds* FindPrjt(uint32_t) override { return nullptr; }
    uint32_t GetSignalState(uint32_t) override { return 2; }
    Vector4 GetCameraPosition() override { return {0.0f, 0.0f, 0.0f, 1.0f}; }

    uint32_t m_region = 0xFFFFFFFFu;
    uint32_t m_bit = 0;
};

/// The emitters over a fixed list of entities instead of the active entity set.
class FixedEmitters final : public CityParticleEmitters
{
public:
    // The base is constructed before m_switching and destroyed after it, so neither its
    // constructor nor its destructor may call into the world it is given here.
    FixedEmitters() : CityParticleEmitters(m_switching) {}

    std::vector<EffectRecord> m_records;
    SwitchingWorld m_switching;

protected:
    // Stands in for the query of the entity set: it offers the records within kRadius of the
    // camera, the rim included. Height is ignored and the distance handed to the visitor is
    // squared, so a record at (10, 0) seen from the origin arrives with 100.
    void VisitEntities(const Vector4& camera, EntityRecordVisitor& visitor) override
    {
        for (const EffectRecord& r : m_records)
        {
            const Vector4 at = r.Get()->GetPosition();
            const float d = (at.x - camera.x) * (at.x - camera.x) + (at.z - camera.z) * (at.z - camera.z);
            if (d <= kRadius * kRadius)
                visitor.Visit(r.m_bytes, d);
        }
    }
};

// Supplies a particle library with a looping fountain, a one-shot puff and the looping effect that
// FocusEntityEffect asks for. Any other id, such as 77, is unknown to it.
class CityParticleEmittersTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The definitions go through the real file format: they are serialised, wrapped as an
        // archive entry, written to an image and attached again. The library is published as the
        // service last, when it is ready to start effects.
        ParticleEffectBytes bytes;
        bytes.AddDefinition(kFountain, kEffectFlagLooping, 3.0f,
                            {ParticleEffectBytes::MakeEmitter(20, 1, 1, kEmitterFlagEndless)});
        bytes.AddDefinition(kPuff, 0, 2.0f, {ParticleEffectBytes::MakeEmitter(20, 1, 1)});
        bytes.AddDefinition(FocusEntityEffect::kEffectId, kEffectFlagLooping, 2.0f,
                            {ParticleEffectBytes::MakeEmitter(20, 1, 1, kEmitterFlagEndless)});
        const std::vector<uint8_t> entry = bytes.Build();
        ChunkArchiveWriter writer;
        ASSERT_TRUE(writer.AddEntry(ParticleEffectFileLibrary::kTag, 0, entry.data(), uint32_t(entry.size())));
        std::string error;
        ASSERT_TRUE(writer.Write(m_image, error));
        ASSERT_TRUE(m_archive.AttachImage(m_image.data(), m_image.size()));
        m_library.AttachChunk(m_archive, 0);
        m_library.CreateParticlePool(&m_resource);
        m_previous = SetService<ParticleEffectLibrary>(EWorldService_ParticleEffectLibrary, &m_library);
    }
    void TearDown() override { SetService<ParticleEffectLibrary>(EWorldService_ParticleEffectLibrary, m_previous); }

    // Declared before m_library, hence destroyed after it: the library's particle pool is created
    // with the address of this resource.
    RecordingParticleResource m_resource;
    ParticleEffectFileLibrary m_library;
    ParticleEffectLibrary* m_previous = nullptr;
    std::vector<uint8_t> m_image;
    ChunkArchive m_archive;
};
} // namespace

// The last check passes the length explicitly and must agree with the first, where the end of the
// text is found from its terminator.
TEST(Crc32Test, KnownTexts)
{
    EXPECT_EQ(Crc32("abc"), 0x359A672Fu);
    EXPECT_EQ(Crc32("123456789"), 0xD202D277u);
    EXPECT_EQ(Crc32(""), 0xFFFFFFFFu);
    EXPECT_EQ(Crc32("abc", 3), 0x359A672Fu);
}

TEST_F(CityParticleEmittersTest, AStillCameraNeverQueriesAgainAndOneMetreAStepQueriesEverySecondStep)
{
    FixedEmitters emitters;
    Vector4 camera{0.0f, 1.0f, 0.0f, 1.0f};
    for (int step = 0; step < 10; ++step)
        emitters.Update(camera);
    EXPECT_EQ(emitters.GetQueryCount(), 1u) << "only the first update";
    // The camera goes from x = 0 to x = 10 in steps of 1. One metre from the last query is not
    // enough and two are, so queries happen at 2, 4, 6, 8 and 10: five, plus the very first
    // update, make 6.
    for (int step = 0; step < 10; ++step)
    {
        camera.x += 1.0f;
        emitters.Update(camera);
    }
    EXPECT_EQ(emitters.GetQueryCount(), 6u);
}

TEST_F(CityParticleEmittersTest, LoopingEffectsInRangeRunOnWithoutRestartingAndOneShotsAreIgnored)
{
    FixedEmitters emitters;
    // The fountains at 10 and at 60 are both within kRadius. The puff is nearer than either, so it
    // is left out for being a one-shot and not for its distance.
    emitters.m_records = {EffectRecord(kFountain, 10, 0), EffectRecord(kPuff, 5, 0), EffectRecord(kFountain, 60, 0),
                          EffectRecord(77, 1, 1)};
    emitters.Update({0.0f, 1.0f, 0.0f, 1.0f});
    ASSERT_EQ(emitters.GetCount(), 2u) << "the one-shot and the unknown id are left out";
    EXPECT_EQ(m_library.GetLiveInstances().m_count, 2u);
    // Kept as a copy to compare after later queries, when the emitter's own record may have been
    // updated or dropped.
    const ParticleEffectHandle first = emitters.GetRecord(0).m_handle;
    EXPECT_TRUE(first.IsValid());
    EXPECT_EQ(emitters.GetRecord(0).m_key, CityParticleEmitters::KeyOf(emitters.GetRecord(0).m_matrix));

    // Five metres is far enough to force a second query, so the effects survive because the query
    // recognises them as already running, not because it was skipped.
    emitters.Update({5.0f, 1.0f, 0.0f, 1.0f});
    ASSERT_EQ(emitters.GetCount(), 2u);
    // Both parts of the handle are compared, because a restarted effect could reuse the same
    // instance under a new serial.
    EXPECT_EQ(emitters.GetRecord(0).m_handle.m_instance, first.m_instance);
    EXPECT_EQ(emitters.GetRecord(0).m_handle.m_serial, first.m_serial) << "not restarted";
    EXPECT_EQ(m_library.GetLiveInstances().m_count, 2u);

    // Far away: both stop; their instances die once their particles are gone.
    emitters.Update({500.0f, 1.0f, 0.0f, 1.0f});
    EXPECT_EQ(emitters.GetCount(), 0u);
    // Dropping a record only stops its effect; the instance lives on in the library until its last
    // particle has gone. The library therefore has to be ticked before the live count falls to 0
    // and the old handle turns invalid.
    for (int step = 0; step < 400; ++step)
        m_library.Update();
    EXPECT_EQ(m_library.GetLiveInstances().m_count, 0u);
    EXPECT_FALSE(first.IsValid());
}

TEST_F(CityParticleEmittersTest, TheIdAndMatrixComeFromTheRecord)
{
    const EffectRecord record(kFountain, 12.0f, -30.0f);
    EXPECT_EQ(CityParticleEmitters::GetEffectId(*record.Get()), kFountain);
    const Matrix44 m = CityParticleEmitters::GetMatrix(*record.Get());
    // The tolerance leaves room for the rounding of a packed position. The translation sits in the
    // last row of the matrix.
    EXPECT_NEAR(m.m_rows[3].x, 12.0f, 0.05f);
    EXPECT_NEAR(m.m_rows[3].z, -30.0f, 0.05f);
}

TEST_F(CityParticleEmittersTest, TheFocusEffectStartsAbovethePlayerAndThenFollows)
{
    FocusEntityEffect focus;
    EXPECT_FALSE(focus.IsActive());
    // The first update starts the effect 2.25 above the given point. The second moves the same
    // instance and is the only one counted as a move, so GetMoves is 1 after two updates.
    focus.Update({1.0f, 0.0f, 2.0f, 1.0f});
    EXPECT_TRUE(focus.IsStarted());
    ASSERT_TRUE(focus.GetHandle().IsValid());
    EXPECT_FLOAT_EQ(focus.GetHandle().m_instance->GetPosition().y, 2.25f);
    focus.Update({3.0f, 0.0f, 2.0f, 1.0f});
    EXPECT_EQ(focus.GetMoves(), 1);
    EXPECT_FLOAT_EQ(focus.GetHandle().m_instance->GetPosition().x, 3.0f);
}

TEST_F(CityParticleEmittersTest, AnEntitySwitchedOffByThePortalVisibilityStartsNothingAndStopsWhenItIs)
{
    FixedEmitters emitters;
    // Both records name region (1, -2), so only the bit number, 7 or 8, tells them apart.
    emitters.m_records = {EffectRecord(kFountain, 10, 0).Switchable(1, -2, 7),
                          EffectRecord(kFountain, 20, 0).Switchable(1, -2, 8)};
    // The key is read from the record's own bytes, so the test does not repeat how a region pair
    // is packed into a key.
    emitters.m_switching.m_region =
        PlacedEntityBytes::RegionKey(emitters.m_records[0].m_bytes, CityParticleEmitters::kRegionAt);
    emitters.m_switching.m_bit = 7;
    emitters.Update({0.0f, 1.0f, 0.0f, 1.0f});
    ASSERT_EQ(emitters.GetCount(), 1u) << "bit 7 of its region is set: switched off";
    EXPECT_NEAR(emitters.GetRecord(0).m_matrix.m_rows[3].x, 20.0f, 0.05f);
    EXPECT_EQ(m_library.GetLiveInstances().m_count, 1u);

    // Its bit set too, the other one stops at the next query.
    emitters.m_switching.m_bit = 8;
    // Storing bit 8 has also cleared bit 7, so one query both starts the fountain at 10 and stops
    // the one at 20. The two-metre move is needed: changing a bit does not cause a query by
    // itself.
    emitters.Update({2.0f, 1.0f, 0.0f, 1.0f});
    EXPECT_EQ(emitters.GetCount(), 1u) << "the first is back on";
    EXPECT_NEAR(emitters.GetRecord(0).m_matrix.m_rows[3].x, 10.0f, 0.05f);
}

TEST_F(CityParticleEmittersTest, EntityRecordsArrivingBesideAStillCameraStartTheirEffectsAtOnce)
{
    // The camera the arrival queries at: the current one.
    FixedEmitters emitters;
    // This update uses up the first query while the list is still empty. Without it the next
    // update would find the fountain anyway and prove nothing about arrivals.
    emitters.Update({0.0f, 1.0f, 0.0f, 1.0f});
    EXPECT_EQ(emitters.GetCount(), 0u);
    emitters.m_records = {EffectRecord(kFountain, 10, 0)};
    emitters.Update({0.0f, 1.0f, 0.0f, 1.0f});
    EXPECT_EQ(emitters.GetCount(), 0u) << "a camera standing still does not look again by itself";

    // The least camera stands above the origin (no level list).
    ASSERT_NE(CreateCamera(), nullptr);
    // The event carries no camera position, so the query it may cause takes the current camera's;
    // that is why one was created first. Only the attached event leads to a query.
    emitters.OnResourceEvent({ResourceEvent::EEvent_Detached, nullptr, 0}, 0);
    EXPECT_EQ(emitters.GetCount(), 0u) << "records that go start nothing";
    emitters.OnResourceEvent({ResourceEvent::EEvent_Attached, nullptr, 0}, 0);
    DestroyCamera();
    ASSERT_EQ(emitters.GetCount(), 1u);
    EXPECT_TRUE(emitters.GetRecord(0).m_handle.IsValid());
}

namespace
{
/// ATRD data of one block (0, 0)-(100, 100) holding one class 7 record: every class before 8 starts
/// at the record, every later one after it.
std::vector<uint8_t> AtrdWithEffect(const EffectRecord& effect)
{
    // The header holds the offset of the class table, the number of classes and the corners of the
    // block. The table has one entry more than there are classes, so that the last class also has
    // an end.
    ChunkBytes b;
    const uint32_t table = 32;
    const uint32_t classes = 16;
    // With 16 classes the table has 17 offsets of 4 bytes, so the record starts at 32 + 68 = 100.
    const uint32_t data = table + (classes + 1) * 4;
    b.U32(0, table).U32(4, classes).F32(12, 0.0f).F32(16, 0.0f).F32(20, 100.0f).F32(24, 100.0f);
    b.U32(28, LevelChunkKinds::kEntityCheckWord);
    // Class c runs from entry c to entry c + 1. Entries 0 to 7 hold 100 and entries 8 to 16 hold
    // 122, which gives class 7 the 22 bytes of the record and leaves the others empty.
    for (uint32_t c = 0; c <= classes; ++c)
        b.U32(table + c * 4, c <= CityParticleEmitters::kEffectClass ? data : data + uint32_t(sizeof(effect.m_bytes)));
    for (uint32_t k = 0; k < sizeof(effect.m_bytes); ++k)
        b.U8(data + k, effect.m_bytes[k]);
    return b.m_bytes;
}
} // namespace

TEST_F(CityParticleEmittersTest, AnEffectEntityStreamingInBesideAStillCameraStartsThroughTheEntityRecordsManager)
{
    // The manager and the entity set are installed before the emitters exist, since the emitters
    // register as a listener while they are being constructed.
    ChunkManager trees(LevelChunkKinds::kAtrdRule, 4, 1);
    ActiveEntitySet entities;
    ChunkManager* const previousTrees = SetService<ChunkManager>(EService_ActiveEntityFacadeB, &trees);
    ActiveEntitySet* const previousSet = SetService<ActiveEntitySet>(EWorldService_ActiveEntitySet, &entities);
    ASSERT_NE(CreateCamera(), nullptr); // the least camera, above the origin
    {
        // The inner scope destroys the emitters while the manager is still alive, so that their
        // removal from its listeners can be checked afterwards.
        CityParticleEmitters emitters;
        EXPECT_EQ(trees.ListenerCount(), 1u) << "it listens to the entity records";
        const Vector4 still = GetCurrentCamera()->GetMatrix().m_rows[3];
        emitters.Update(still);
        EXPECT_EQ(emitters.GetCount(), 0u) << "nothing placed yet";

        EffectRecord fountain(kFountain, 0, 0);
        // Placed again at (20, 30), inside the block's bounds of 0 to 100 on both axes.
        reinterpret_cast<PackedEntityRecord*>(fountain.m_bytes)->SetPosition({20.0f, 0.0f, 30.0f, 1.0f}, false);
        ChunkImage image;
        image.Add(LevelChunkKinds::kAtrd, 2, AtrdWithEffect(fountain));
        ASSERT_TRUE(image.Attach());
        auto* const handler = static_cast<ChunkHandler*>(trees.GetChunkInterface());
        handler->AttachChunk(image.Archive(), 0);
        ASSERT_TRUE(handler->HasData());
        // The position is the same as in the first update, so this call causes no query of its
        // own; the fountain can only come from the attach above.
        emitters.Update(still);
        ASSERT_EQ(emitters.GetCount(), 1u) << "started at the arrival, the camera never moved";
        EXPECT_TRUE(emitters.GetRecord(0).m_handle.IsValid());
        EXPECT_NEAR(emitters.GetRecord(0).m_matrix.m_rows[3].z, 30.0f, 0.1f);
        // The handler lets go of its data and is given back to the manager while the image it was
        // attached from still exists.
        handler->DetachChunk();
        ChunkInterface* chunk = handler;
        trees.OnLoaderDestroyed(chunk);
    }
    EXPECT_EQ(trees.ListenerCount(), 0u);
    DestroyCamera();
    SetService<ActiveEntitySet>(EWorldService_ActiveEntitySet, previousSet);
    SetService<ChunkManager>(EService_ActiveEntityFacadeB, previousTrees);
}

namespace
{
// Model ids carry the table number in their upper half: with table 1 the whole model is 0x10000
// and its piece 0x10001.
constexpr uint32_t kHitTable = 1;
// The collision, placement and tree chunks must all carry this id, or they would not come together
// as the single set the fixture expects.
constexpr uint32_t kHitSet = 0x00040005;

/// A static instance of a model that shatters into one static piece on a hit, with the model's flags.
struct HitCase
{
    // Becomes the suffix of the generated test name, so it must be unique and free of spaces.
    const char* m_name;
    uint8_t m_modelFlags;
    // Also the number of effects expected to run, since the one fountain in the list is started by
    // the one query.
    uint32_t m_queriesAfterHit;
};

/// Real world props over a portal visibility of one set whose one placement is a model of the
/// case's flags, the emitters registered with the props among their hit listeners.
class CityParticleEmittersHitTest : public CityParticleEmittersTest, public testing::WithParamInterface<HitCase>
{
protected:
    void SetUp() override
    {
        CityParticleEmittersTest::SetUp();
        PropTableWriter writer(kHitTable);
        PropTableModel model;
        model.m_modelId = kHitTable << 16;
        model.m_physicsFlags = GetParam().m_modelFlags;
        model.m_breakMode = 2;
        PropTablePiece piece;
        piece.m_modelId = kHitTable << 16 | 1;
        piece.m_flags = 1; // stays where it stood
        piece.m_mass = writer.AddMass({});
        model.m_pieces.push_back(piece);
        writer.AddModel(model);
        m_table = writer.Write();
        m_props.SetPhysicsWorld(nullptr);
        // m_table is a member declared before m_props, so the bytes these bounds point at outlive
        // the props that were given them.
        m_props.AddModelTable(DataBounds(m_table.data(), m_table.size()));
        m_portals.SetPhysicsWorld(nullptr);
        m_previousPortals = SetService<PortalVisibility>(EWorldService_PortalVisibility, &m_portals);
        m_previousProps = SetService<WorldProps>(EWorldService_WorldProps, &m_props);
        // A collision region with no items: the placement may become a prop (the world has no physics).
        ASSERT_TRUE(m_sender.Send(LevelChunkKinds::kJnr, 6,
                                  JnrChunk::Build(StaticRegionWriter::Normal(64.0f, 4, 0.0f, 0.0f).Write(), kHitSet),
                                  m_portals));
        ASSERT_TRUE(m_sender.Send(
            LevelChunkKinds::kGebi, 10,
            StaticSetBytes::Block(kHitSet, {StaticSetBytes::Place(4.0f, 1.0f, 0.0f)}, {0, 0, 1, 1, 1}), m_portals));
        StaticSetBytes::TreeNode root;
        // The single node lists placement 0, the same index that HitInstance aims at and that the
        // test checks for activation.
        root.m_placements = {0};
        ASSERT_TRUE(m_sender.Send(LevelChunkKinds::kScnd, 3,
                                  StaticSetBytes::Tree(kHitSet, 64.0f, -32.0f, -32.0f, {root}), m_portals));
        ASSERT_EQ(m_portals.GetSetCount(), 1u);
    }
    void TearDown() override
    {
        // The services are put back in the reverse order of SetUp, and the base fixture's library
        // comes last.
        SetService<WorldProps>(EWorldService_WorldProps, m_previousProps);
        SetService<PortalVisibility>(EWorldService_PortalVisibility, m_previousPortals);
        CityParticleEmittersTest::TearDown();
    }

    PropImpact HitInstance()
    {
        // Init runs before the strength and impulse are filled in, so it cannot overwrite them.
        // The caller reads the outcome from the impact that OnHit returns.
        PropImpact impact;
        impact.Init();
        impact.m_strength = 0.5f;
        impact.m_impulse = {3.0f, 0.0f, 0.0f, 0.0f};
        return m_props.OnHit({PropHitTarget::EKind_StaticInstance, &m_portals.GetSet(0).GetBlock(), 0}, impact);
    }

    std::vector<uint8_t> m_table;
    StaticSetSender m_sender;
    PortalVisibility m_portals;
    WorldProps m_props;
    PortalVisibility* m_previousPortals = nullptr;
    WorldProps* m_previousProps = nullptr;
};
} // namespace

TEST_P(CityParticleEmittersHitTest, AStaticInstanceBrokenByAHitQueriesAtOnceOnlyWhenItsModelCarriesTheFlag)
{
    ASSERT_NE(CreateCamera(), nullptr); // the least camera, above the origin
    {
        // Update is never called here, so any query counted below was caused by the hit. The
        // emitters are built after SetUp has installed the props, which they register with, and
        // are gone before the camera is destroyed.
        FixedEmitters emitters;
        emitters.m_records = {EffectRecord(kFountain, 10, 0)};
        ASSERT_EQ(emitters.GetQueryCount(), 0u);
        const PropImpact hit = HitInstance();
        // Expected in each case, including the one without the flag: the instance always breaks,
        // so a missing query is down to the model's flag and not to a hit that failed.
        EXPECT_EQ(hit.m_result, uint32_t(EPropHitResult_Shattered))
            << "the props heard the hit and told their listeners";
        EXPECT_TRUE(m_portals.GetSet(0).IsActivated(0));
        EXPECT_EQ(emitters.GetQueryCount(), GetParam().m_queriesAfterHit);
        EXPECT_EQ(emitters.GetCount(), GetParam().m_queriesAfterHit) << "the fountain beside the still camera";
    }
    DestroyCamera();
}

// Hittable is set throughout so that the hit takes effect. The last case adds an unrelated flag,
// which would fail if the flags were compared as a whole instead of testing the one bit.
INSTANTIATE_TEST_SUITE_P(
    ModelFlags, CityParticleEmittersHitTest,
    testing::Values(HitCase{"Plain", EPropPhysicsFlag_Hittable, 0},
                    HitCase{"Flagged", EPropPhysicsFlag_Hittable | CityParticleEmitters::kQueryOnHitFlag, 1},
                    HitCase{"FlaggedAmongOthers",
                            EPropPhysicsFlag_Hittable | EPropPhysicsFlag_AccumulatesDamage |
                                CityParticleEmitters::kQueryOnHitFlag,
                            1}),
    [](const testing::TestParamInfo<HitCase>& hitCase) { return std::string(hitCase.param.m_name); });

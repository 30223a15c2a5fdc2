// The props service: the pool of 50 with disposable tails, activation around the viewer, moves, and
// hits on static instances of a loaded set in a real physics world (knocked loose into the instance
// lists, chains following, listeners told, an activated instance left alone), hits on the pieces
// the instance lists hold, the blast of a model that goes off as it breaks, the weight of a vehicle's
// push and the reach of prop bodies around the main stream viewer.
#include "core/app/WeaponFire.h"
#include "core/registry/ServiceTable.h"
#include "physics/collision/BroadphaseWorldApi.h"
#include "physics/collision/PhysicsDataBlob.h"
#include "physics/dynamics/ArticulationApi.h"
#include "physics/dynamics/ArticulationLink.h"
#include "physics/dynamics/ArticulationSystem.h"
#include "physics/world/BodyPool.h"
#include "physics/dynamics/JointFrame.h"
#include "physics/world/ContactReport.h"
#include "physics/world/PhysicsBody.h"
#include "tests/physics/world/PhysicsWorldFixture.h"
#include "tests/support/world/StaticSetBytes.h"
#include "tests/support/vehicles/LeastVehicleBody.h"
#include "tests/support/world/ChunkBytes.h"
#include "tests/support/world/StaticSetSender.h"
#include "tools/content/EntityRecordTreeWriter.h"
#include "tools/content/PhysicsBlobWriter.h"
#include "tools/content/PropTableWriter.h"
#include "tools/content/StaticRegionWriter.h"
#include "world/chunks/ChunkManager.h"
#include "world/chunks/JnrChunk.h"
#include "world/chunks/LevelChunkKinds.h"
#include "vehicles/bodies/VehicleEntityOwner.h"
#include "world/InGameContactDecision.h"
#include "world/Spooling/CityStreamer.h"
#include "world/Spooling/StreamViewer.h"
#include "world/seams/PresentationSeams.h"
#include "world/seams/SimulationSeams.h"
#include "world/static/ActiveEntitySet.h"
#include "world/static/LinkedEffects.h"
#include "world/static/PackedEntityRecord.h"
#include "world/static/WorldInstanceLists.h"
#include "world/static/PortalVisibility.h"
#include "world/static/WorldProps.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr uint32_t kPropsTable = 1;
constexpr uint32_t kPropsBareModel = kPropsTable << 16 | 4;    // no body
constexpr uint32_t kPropsPostModel = kPropsTable << 16 | 0;    // a body, knocked loose
constexpr uint32_t kPropsSet = 0x00020003;
constexpr float kPropsPostHeight = 2.0f;

std::vector<uint8_t> MakePropsTable()
{
    PropTableWriter writer(kPropsTable);
    PropTableModel bare;
    bare.m_modelId = kPropsBareModel;
    writer.AddModel(bare);
    PropTableModel post;
    post.m_modelId = kPropsPostModel;
    post.m_shape = 0;
    writer.AddModel(post);
    return writer.Write();
}

/// Registers a blob of one shape set, a box of the half extents about the body, under the props'
/// table; `storage` keeps the blob.
void RegisterPropsBox(PhysicsWorld& world, const Vector4& half, std::unique_ptr<uint64_t[]>& storage)
{
    PhysicsBlobWriter blob;
    PhysicsBlobShapeSet box;
    box.m_shapes.push_back(PhysicsBlobShape::Box(half, Matrix44::Identity(), 1));
    blob.AddShapeSet(box);
    const std::vector<uint8_t> bytes = blob.Write();
    storage.reset(new uint64_t[bytes.size() / 8 + 1]);
    std::memcpy(storage.get(), bytes.data(), bytes.size());
    PhysicsDataBlob* resolved = nullptr;
    ASSERT_TRUE(PhysicsDataBlob::Resolve(storage.get(), bytes.size(), resolved));
    ASSERT_EQ(RegisterDataBlob(world, resolved, kPropsTable), EPhysicsResult_Success);
}

class CountingPropOwner : public PropOwner
{
public:
    void OnCreated(Prop*, uint32_t, uint32_t) override { ++m_created; }
    void OnReleased(Prop*, uint32_t, uint32_t context) override
    {
        ++m_released;
        m_lastContext = context;
    }
    int m_created = 0;
    int m_released = 0;
    uint32_t m_lastContext = 0;
};

class RecordingPieceLists : public WorldInstanceLists
{
public:
    void AddPiece(const WorldInstancePiece& piece) override { m_pieces.push_back(piece); }
    std::vector<WorldInstancePiece> m_pieces;
};

class RecordingHitListener : public WorldHitListener
{
public:
    void OnWorldHit(const WorldHitEvent& event, uint32_t context) override
    {
        m_events.push_back(event);
        m_context = context;
    }
    std::vector<WorldHitEvent> m_events;
    uint32_t m_context = 0;
};

class PropsPoolFixture : public ::testing::Test
{
protected:
    PropsPoolFixture() : m_table(MakePropsTable())
    {
        m_props.SetPhysicsWorld(nullptr);
        m_props.AddModelTable(DataBounds(m_table.data(), m_table.size()));
    }

    PropHandle Spawn(float x, bool disposable, uint32_t context = 0)
    {
        PropSpawnParams params;
        params.Init();
        params.m_modelId = kPropsBareModel;
        params.m_matrix.m_rows[3] = {x, 0.0f, 0.0f, 1.0f};
        params.m_owner = &m_owner;
        params.m_ownerContext = context;
        params.m_flags = disposable ? PropSpawnParams::kFlagDisposable : 0;
        return m_props.CreateProp(params);
    }

    std::vector<uint8_t> m_table;
    CountingPropOwner m_owner;
    WorldProps m_props;
};

TEST_F(PropsPoolFixture, TheFiftyFirstNonDisposablePropFails)
{
    for (int i = 0; i < WorldProps::kDynamicPropCount; ++i)
        ASSERT_FALSE(Spawn(float(i), false).IsNull()) << i;
    EXPECT_TRUE(Spawn(60.0f, false).IsNull());
    EXPECT_TRUE(Spawn(60.0f, true).IsNull());
    EXPECT_EQ(m_props.GetActiveCount(), WorldProps::kDynamicPropCount);
    EXPECT_EQ(m_owner.m_released, 0);
}

TEST_F(PropsPoolFixture, ADisposableTailIsRecycledAndItsOwnerTold)
{
    const PropHandle disposable = Spawn(0.0f, true, 77);
    for (int i = 1; i < WorldProps::kDynamicPropCount; ++i)
        ASSERT_FALSE(Spawn(float(i), false).IsNull()) << i;
    const PropHandle late = Spawn(60.0f, false);
    ASSERT_FALSE(late.IsNull());
    EXPECT_EQ(m_owner.m_released, 1);
    EXPECT_EQ(m_owner.m_lastContext, 77u);
    EXPECT_FALSE(m_props.IsValid(disposable));
    EXPECT_TRUE(m_props.IsValid(late));
    // The recycled record carries a new serial: the old handle stays stale.
    EXPECT_EQ(late.m_prop, disposable.m_prop);
    m_props.SetPropRange(disposable, 5.0f);
    EXPECT_EQ(late.m_prop->m_range, -1.0f);
}

TEST_F(PropsPoolFixture, AnUnknownModelGivesTheNullHandle)
{
    PropSpawnParams params;
    params.Init();
    EXPECT_TRUE(m_props.CreateProp(params).IsNull());
    params.m_modelId = kPropsTable << 16 | 9;
    EXPECT_TRUE(m_props.CreateProp(params).IsNull());
}

TEST_F(PropsPoolFixture, ActivationKeepsItsStateInsideTheHysteresis)
{
    constexpr float kRadius = 10.0f;
    const Vector4 viewer{0.0f, 0.0f, 0.0f, 1.0f};
    const PropHandle edge = Spawn(kRadius, false);
    const PropHandle beyond = Spawn(kRadius * std::sqrt(1.051f), false);
    m_props.Update(viewer, kRadius * kRadius);
    EXPECT_NE(edge.m_prop->m_flags & Prop::kFlagActive, 0);
    EXPECT_EQ(beyond.m_prop->m_flags & Prop::kFlagActive, 0);

    // Inactive at 1.0 x radius stays inactive; within 0.95 it becomes active again.
    m_props.SetPropState(beyond, [&] {
        Matrix44 m = Matrix44::Identity();
        m.m_rows[3] = {kRadius, 0.0f, 0.0f, 1.0f};
        return m;
    }(), {}, {});
    m_props.Update(viewer, kRadius * kRadius);
    EXPECT_EQ(beyond.m_prop->m_flags & Prop::kFlagActive, 0);
    Matrix44 inside = Matrix44::Identity();
    inside.m_rows[3] = {kRadius * std::sqrt(0.949f), 0.0f, 0.0f, 1.0f};
    m_props.SetPropState(beyond, inside, {}, {});
    m_props.Update(viewer, kRadius * kRadius);
    EXPECT_NE(beyond.m_prop->m_flags & Prop::kFlagActive, 0);
    EXPECT_NE(edge.m_prop->m_flags & Prop::kFlagActive, 0);
}

TEST_F(PropsPoolFixture, ASecondMoveInOneTickDoesNothing)
{
    const PropHandle prop = Spawn(0.0f, false);
    m_props.Update({0.0f, 0.0f, 0.0f, 1.0f}, 100.0f);
    Matrix44 first = Matrix44::Identity();
    first.m_rows[3] = {2.0f, 0.0f, 0.0f, 1.0f};
    m_props.MoveProp(prop, first);
    EXPECT_EQ(prop.m_prop->m_matrix.m_rows[3].x, 2.0f);
    // One tick since creation: 2 m per tick.
    EXPECT_FLOAT_EQ(prop.m_prop->m_linearVelocity.x, 2.0f);
    Matrix44 second = first;
    second.m_rows[3].x = 9.0f;
    m_props.MoveProp(prop, second);
    EXPECT_EQ(prop.m_prop->m_matrix.m_rows[3].x, 2.0f);
    EXPECT_FLOAT_EQ(prop.m_prop->m_linearVelocity.x, 2.0f);
    m_props.Update({0.0f, 0.0f, 0.0f, 1.0f}, 100.0f);
    m_props.MoveProp(prop, second);
    EXPECT_EQ(prop.m_prop->m_matrix.m_rows[3].x, 9.0f);
    EXPECT_FLOAT_EQ(prop.m_prop->m_linearVelocity.x, 7.0f);
}

TEST_F(PropsPoolFixture, ReleasingBySourceTellsTheOwners)
{
    const PropHandle a = Spawn(0.0f, false);
    const PropHandle b = Spawn(1.0f, false);
    a.m_prop->m_source = 5;
    m_props.ReleasePropsOfSource(5);
    EXPECT_FALSE(m_props.IsValid(a));
    EXPECT_TRUE(m_props.IsValid(b));
    EXPECT_EQ(m_owner.m_released, 1);
    m_props.ReleaseProp(a, true);
    EXPECT_EQ(m_owner.m_released, 1);
}

/// A set of two chained lamp posts in the prop range, with their collision, in a real physics world.
class PropsInstanceFixture : public ::testing::Test
{
protected:
    PropsInstanceFixture()
        : m_world(PhysicsWorldCapacities{}, {0.0f, 0.0f, 0.0f, 0.0f}), m_table(MakePropsTable())
    {
    }

    ~PropsInstanceFixture() override
    {
        ServiceTable[EWorldService_PortalVisibility] = nullptr;
        ServiceTable[EWorldService_WorldInstanceLists] = nullptr;
    }

    void SetUp() override
    {
        ASSERT_EQ(m_world.GetCreateResult(), EPhysicsResult_Success);
        ASSERT_NO_FATAL_FAILURE(
            RegisterPropsBox(*m_world.Get(), {0.2f, kPropsPostHeight, 0.2f, 0.0f}, m_blobStorage));

        StaticRegionWriter region = StaticRegionWriter::Normal(64.0f, 4, 0.0f, 0.0f);
        for (uint32_t i = 0; i < 3; ++i)
            region.AddItem({uint16_t(kPropsTable * ShapeSetId::kEntriesPerSlot), uint16_t(i), 4.0f * float(i), 0.0f, 0.3f});
        const std::vector<uint8_t> regionBytes = region.Write();
        ASSERT_FALSE(regionBytes.empty());

        ServiceTable[EWorldService_PortalVisibility] = &m_portals;
        ServiceTable[EWorldService_WorldInstanceLists] = &m_lists;
        m_portals.SetPhysicsWorld(m_world.Get());
        m_props.SetPhysicsWorld(m_world.Get());
        m_props.AddModelTable(DataBounds(m_table.data(), m_table.size()));
        m_props.SetHitListener(&m_listener, 31);

        ASSERT_TRUE(m_sender.Send(LevelChunkKinds::kJnr, 6, JnrChunk::Build(regionBytes, kPropsSet), m_portals));
        // Placements 0 and 1 are one chain; 2 stands alone; all three may become props.
        std::vector<PackedPlacement> placements;
        for (uint32_t i = 0; i < 3; ++i)
        {
            PlacementFields fields;
            fields.m_x = 4.0f * float(i);
            fields.m_y = kPropsPostHeight;
            fields.m_modelTable = kPropsTable;
            fields.m_modelIndex = 0;
            fields.m_chainNext = i == 0 ? 1 : i == 1 ? 0 : 2;
            placements.push_back(PackedPlacement::Encode(fields));
        }
        ASSERT_TRUE(m_sender.Send(LevelChunkKinds::kGebi, 10, StaticSetBytes::Block(kPropsSet, placements, {0, 0, 3, 3, 3}),
                                  m_portals));
        StaticSetBytes::TreeNode root;
        root.m_placements = {0, 1, 2};
        ASSERT_TRUE(m_sender.Send(LevelChunkKinds::kScnd, 3, StaticSetBytes::Tree(kPropsSet, 64.0f, -32.0f, -32.0f, {root}),
                                  m_portals));
        ASSERT_EQ(m_portals.GetSetCount(), 1u);
    }

    PropImpact Hit(uint32_t index, float strength)
    {
        PropImpact impact;
        impact.Init();
        impact.m_strength = strength;
        impact.m_impulse = {3.0f, 0.0f, 0.0f, 0.0f};
        const VisibilitySet& set = m_portals.GetSet(0);
        return m_props.OnHit({PropHitTarget::EKind_StaticInstance, &set.GetBlock(), index}, impact);
    }

    ScopedPhysicsWorld m_world;
    std::vector<uint8_t> m_table;
    std::unique_ptr<uint64_t[]> m_blobStorage;
    StaticSetSender m_sender;
    PortalVisibility m_portals;
    RecordingPieceLists m_lists;
    RecordingHitListener m_listener;
    WorldProps m_props;
};

TEST_F(PropsInstanceFixture, AHitKnocksTheChainLooseIntoThePieceList)
{
    const PropImpact result = Hit(0, 0.5f);
    EXPECT_EQ(result.m_result, uint32_t(EPropHitResult_Moved));
    EXPECT_EQ(result.m_continues, 0);
    const VisibilitySet& set = m_portals.GetSet(0);
    EXPECT_TRUE(set.IsActivated(0));
    EXPECT_TRUE(set.IsActivated(1));
    EXPECT_FALSE(set.IsActivated(2));
    ASSERT_EQ(m_lists.m_pieces.size(), 2u);
    for (const WorldInstancePiece& piece : m_lists.m_pieces)
    {
        EXPECT_EQ(piece.m_kind, 0u);
        ASSERT_NE(piece.m_body, nullptr);
        EXPECT_EQ(piece.m_body->GetCollisionGroup(), WorldProps::kLooseGroup);
        EXPECT_EQ(piece.m_source, kPropsSet);
    }
    // The struck post is pushed along the impulse; the chained one follows with no push.
    EXPECT_GT(m_lists.m_pieces[0].m_body->GetLinearVelocity().x, 1.0f);
    EXPECT_NEAR(m_lists.m_pieces[1].m_body->GetPosition().x, 4.0f, 1e-4f);
    ASSERT_EQ(m_listener.m_events.size(), 2u);
    EXPECT_EQ(m_listener.m_events[0].m_kind, 0u);
    EXPECT_EQ(m_listener.m_events[1].m_target.m_index, 1u);
    EXPECT_EQ(m_listener.m_context, 31u);
}

TEST_F(PropsInstanceFixture, AHitOnAnActivatedInstanceDoesNothing)
{
    ASSERT_EQ(Hit(2, 0.5f).m_result, uint32_t(EPropHitResult_Moved));
    ASSERT_EQ(m_lists.m_pieces.size(), 1u);
    const PropImpact again = Hit(2, 5.0f);
    EXPECT_EQ(again.m_result, uint32_t(EPropHitResult_Nothing));
    EXPECT_EQ(again.m_continues, 1);
    EXPECT_EQ(m_lists.m_pieces.size(), 1u);
    EXPECT_EQ(m_listener.m_events.size(), 1u);
}

TEST_F(PropsInstanceFixture, AWeakHitLeavesTheInstanceStanding)
{
    const PropImpact weak = Hit(2, 0.29f);
    EXPECT_EQ(weak.m_result, uint32_t(EPropHitResult_Nothing));
    EXPECT_EQ(weak.m_continues, 1);
    EXPECT_FALSE(m_portals.GetSet(0).IsActivated(2));
    EXPECT_TRUE(m_lists.m_pieces.empty());
}

TEST_F(PropsInstanceFixture, AnActivatedInstanceBecomesAPropWithABody)
{
    VisibilitySet& set = m_portals.GetSet(0);
    PropSpawnParams params;
    params.Init();
    const PropHandle handle = m_props.ActivateInstanceAt(set, 2, params);
    ASSERT_FALSE(handle.IsNull());
    EXPECT_TRUE(set.IsActivated(2));
    ASSERT_NE(handle.m_prop->m_body, nullptr);
    EXPECT_NEAR(handle.m_prop->m_body->GetPosition().x, 8.0f, 1e-4f);
    EXPECT_EQ(handle.m_prop->m_source, kPropsSet);
    EXPECT_EQ(m_props.GetPropSlot(0), handle.m_prop);
}
} // namespace

namespace
{
constexpr uint32_t kPropsGateModel = kPropsTable << 16 | 7;
/// A gate whose joint has no direction.
constexpr uint32_t kPropsPointlessGateModel = kPropsTable << 16 | 8;
/// The gate: a 2 x 1 x 0.1 m board hinged along its west edge (x = -1 in its own axes).
constexpr float kPropsGateHalfWidth = 1.0f;

std::vector<uint8_t> MakeGateTable()
{
    PropTableWriter writer(kPropsTable);
    PropTableModel gate;
    gate.m_modelId = kPropsGateModel;
    gate.m_shape = 0;
    gate.m_knockMode = EPropKnockMode_Hinge;
    gate.m_hasJoint = true;
    gate.m_pivot = {-kPropsGateHalfWidth, 0.0f, 0.0f, 1.0f};
    gate.m_axis = {0.0f, 1.0f, 0.0f, 0.0f};
    writer.AddModel(gate);
    PropTableModel pointless = gate;
    pointless.m_modelId = kPropsPointlessGateModel;
    pointless.m_axis = {0.0f, 0.0f, 0.0f, 0.0f};
    writer.AddModel(pointless);
    return writer.Write();
}

/// A hinged gate made a prop in a real physics world.
class PropsGateFixture : public ::testing::Test
{
protected:
    PropsGateFixture() : m_world(PhysicsWorldCapacities{}, {0.0f, 0.0f, 0.0f, 0.0f}), m_table(MakeGateTable()) {}
    ~PropsGateFixture() override { ServiceTable[EWorldService_WorldInstanceLists] = nullptr; }

    void SetUp() override
    {
        ASSERT_EQ(m_world.GetCreateResult(), EPhysicsResult_Success);
        ASSERT_NO_FATAL_FAILURE(
            RegisterPropsBox(*m_world.Get(), {kPropsGateHalfWidth, 0.5f, 0.05f, 0.0f}, m_blobStorage));
        ServiceTable[EWorldService_WorldInstanceLists] = &m_lists;
        m_props.SetPhysicsWorld(m_world.Get());
        m_props.AddModelTable(DataBounds(m_table.data(), m_table.size()));
    }

    ScopedPhysicsWorld m_world;
    std::vector<uint8_t> m_table;
    std::unique_ptr<uint64_t[]> m_blobStorage;
    RecordingPieceLists m_lists;
    WorldProps m_props;
};
} // namespace

TEST_F(PropsGateFixture, AHitBelowTheLimitSwingsAHingedModelAboutItsJointWhichKeepsItsPlace)
{
    PropSpawnParams params;
    params.Init();
    params.m_modelId = kPropsGateModel;
    params.m_matrix.m_rows[3] = {5.0f, 1.0f, 3.0f, 1.0f};
    const PropHandle gate = m_props.CreateProp(params);
    ASSERT_FALSE(gate.IsNull());
    PropImpact impact;
    impact.Init();
    impact.m_strength = 0.5f;
    impact.m_impulse = {0.0f, 0.0f, 4.0f, 0.0f};
    const PropImpact result = m_props.OnHit({PropHitTarget::EKind_Prop, gate.m_prop, gate.m_serial}, impact);
    EXPECT_EQ(result.m_result, uint32_t(EPropHitResult_Moved));
    EXPECT_EQ(result.m_continues, 0);
    EXPECT_FALSE(m_props.IsValid(gate)) << "the prop gives way to its piece";
    ASSERT_EQ(m_lists.m_pieces.size(), 1u);
    PhysicsBody* const board = m_lists.m_pieces[0].m_body;
    ASSERT_NE(board, nullptr);
    ASSERT_NE(board->m_link, nullptr) << "articulated";
    EXPECT_EQ(board->m_link->m_jointType, EJointType_Hinge) << "hinged to the world";
    EXPECT_EQ(GetArticulationRoot(board), nullptr) << "not free";

    // Pushed at its free edge it turns about the hinge; the hinge line stays where it was.
    board->ApplyImpulseAtPoint({0.0f, 0.0f, 20.0f, 0.0f}, {kPropsGateHalfWidth, 0.0f, 0.0f, 0.0f});
    for (int step = 0; step < 30; ++step)
        m_world->Step(ScopedPhysicsWorld::kFixedStep);
    const Matrix44 moved = board->GetTransform();
    EXPECT_GT(PropRotationAngle(params.m_matrix, moved), 0.05f);
    EXPECT_NEAR(moved.m_rows[1].y, 1.0f, 1e-3f) << "about the vertical alone";
    const Vector4 hinge = moved.m_rows[3].Subtract(moved.m_rows[0].Scale3(kPropsGateHalfWidth));
    EXPECT_NEAR(hinge.x, 5.0f - kPropsGateHalfWidth, 0.02f);
    EXPECT_NEAR(hinge.z, 3.0f, 0.02f);
}

namespace
{
/// Hits a gate model made a prop at (5, 1, 3) into the given lists.
void KnockGate(WorldProps& props, uint32_t model)
{
    PropSpawnParams params;
    params.Init();
    params.m_modelId = model;
    params.m_matrix.m_rows[3] = {5.0f, 1.0f, 3.0f, 1.0f};
    const PropHandle gate = props.CreateProp(params);
    ASSERT_FALSE(gate.IsNull());
    PropImpact impact;
    impact.Init();
    impact.m_strength = 0.5f;
    impact.m_impulse = {0.0f, 0.0f, 4.0f, 0.0f};
    props.OnHit({PropHitTarget::EKind_Prop, gate.m_prop, gate.m_serial}, impact);
}
} // namespace

TEST_F(PropsGateFixture, AHingedPieceTakesItsArticulationWithItWhenTheListsLetItGo)
{
    WorldInstanceLists lists;
    lists.SetPhysicsWorld(m_world.Get());
    ServiceTable[EWorldService_WorldInstanceLists] = &lists;
    const ArticulationSystem& articulations = *m_world->m_articulations;

    // Dropped far from the viewer.
    ASSERT_NO_FATAL_FAILURE(KnockGate(m_props, kPropsGateModel));
    ASSERT_EQ(articulations.GetActiveCount(), 1);
    for (uint32_t step = 0; step < WorldInstanceLists::kPeriods[WorldInstanceLists::EList_PhysicsPieces]; ++step)
        lists.Update(5000.0f, 5000.0f, 10.0f);
    EXPECT_EQ(articulations.GetActiveCount(), 0) << "evicted with its piece";
    EXPECT_EQ(m_world->m_bodyPool->GetActiveCount(), 0);

    // Cleared with its list.
    ASSERT_NO_FATAL_FAILURE(KnockGate(m_props, kPropsGateModel));
    ASSERT_EQ(articulations.GetActiveCount(), 1);
    lists.ClearKind(WorldInstanceLists::EList_PhysicsPieces);
    EXPECT_EQ(articulations.GetActiveCount(), 0);
    EXPECT_EQ(m_world->m_bodyPool->GetActiveCount(), 0);
    for (int step = 0; step < 5; ++step)
        m_world->Step(ScopedPhysicsWorld::kFixedStep);

    // A joint without a direction takes no articulation: the piece falls free.
    ASSERT_NO_FATAL_FAILURE(KnockGate(m_props, kPropsPointlessGateModel));
    EXPECT_EQ(articulations.GetActiveCount(), 0);
    EXPECT_EQ(m_world->m_bodyPool->GetActiveCount(), 1);
    lists.ClearAll();
    EXPECT_EQ(m_world->m_bodyPool->GetActiveCount(), 0);
    ServiceTable[EWorldService_WorldInstanceLists] = &m_lists;
}

namespace
{
/// Props around a main stream viewer far from the origin (where a missing camera stands).
class PropsReachFixture : public PropsPoolFixture
{
protected:
    static constexpr float kViewerX = 1000.0f;

    PropsReachFixture()
    {
        ServiceTable[EWorldService_CityStreamer] = &m_streamer;
        m_viewer.AttachTo(&m_streamer, kViewerX, 0.0f, 40.0f, true);
        m_viewer.Update();
    }
    ~PropsReachFixture() override
    {
        m_viewer.Detach();
        ServiceTable[EWorldService_CityStreamer] = nullptr;
    }

    CityStreamer m_streamer;
    StreamViewer m_viewer;
};
} // namespace

TEST_F(PropsReachFixture, PropBodiesReachAsFarAsTheMainStreamViewersRadius)
{
    struct Case
    {
        float m_x;
        bool m_active;
    };
    // The main viewer's 210 m with 5 % hysteresis, not 150 m around the camera.
    const Case cases[] = {
        {kViewerX + 180.0f, true}, {kViewerX - 200.0f, true}, {kViewerX + 225.0f, false}, {10.0f, false}};
    std::vector<PropHandle> props;
    for (const Case& c : cases)
        props.push_back(Spawn(c.m_x, false));
    m_props.Update();
    for (size_t i = 0; i < props.size(); ++i)
        EXPECT_EQ((props[i].m_prop->m_flags & Prop::kFlagActive) != 0, cases[i].m_active) << "x " << cases[i].m_x;
}

namespace
{
constexpr uint32_t kPropsLoosePostModel = kPropsTable << 16 | 11;
constexpr uint32_t kPropsCrateModel = kPropsTable << 16 | 12;
constexpr uint32_t kPropsBlastingCrateModel = kPropsTable << 16 | 13;
constexpr uint32_t kPropsBendingSignModel = kPropsTable << 16 | 14;

/// A post knocked loose; two crates knocked loose by a weak hit and shattered into two shapeless
/// pieces by a strong one, the second blasting as it breaks; a sign that bends about its foot.
std::vector<uint8_t> MakeWorldInstanceTable()
{
    PropTableWriter writer(kPropsTable);
    writer.AddMass(PropTableMass{});
    PropTableModel post;
    post.m_modelId = kPropsLoosePostModel;
    post.m_shape = 0;
    writer.AddModel(post);
    for (const uint32_t id : {kPropsCrateModel, kPropsBlastingCrateModel})
    {
        PropTableModel crate;
        crate.m_modelId = id;
        crate.m_shape = 0;
        crate.m_breakMode = EPropBreakMode_ShatterAboveBendLimit;
        crate.m_physicsFlags =
            uint8_t(EPropPhysicsFlag_Hittable | (id == kPropsBlastingCrateModel ? EPropPhysicsFlag_BlastOnBreak : 0));
        for (uint32_t piece = 0; piece < 2; ++piece)
        {
            PropTablePiece part;
            part.m_modelId = kPropsTable << 16 | (20 + piece);
            crate.m_pieces.push_back(part);
        }
        writer.AddModel(crate);
    }
    PropTableModel sign;
    sign.m_modelId = kPropsBendingSignModel;
    sign.m_shape = 0;
    sign.m_knockMode = EPropKnockMode_Bend;
    sign.m_hasJoint = true;
    sign.m_pivot = {0.0f, -1.0f, 0.0f, 1.0f};
    sign.m_axis = {1.0f, 0.0f, 0.0f, 0.0f};
    writer.AddModel(sign);
    return writer.Write();
}

class RecordingWeaponFire final : public WeaponFire
{
public:
    void Explode(const Vector4& centre, float strength, float radius, uint32_t unused, uint32_t setting,
                 const void* spared) override
    {
        m_centres.push_back(centre);
        m_strength = strength;
        m_radius = radius;
        m_unused = unused;
        m_setting = setting;
        m_spared = spared;
    }
    std::vector<Vector4> m_centres;
    float m_strength = 0.0f;
    float m_radius = 0.0f;
    uint32_t m_unused = 0;
    uint32_t m_setting = 0;
    const void* m_spared = this;
};

/// Props whose pieces go to the real instance lists, in a real physics world, with a weapon fire
/// that records explosions.
class PropsPieceFixture : public ::testing::Test
{
protected:
    PropsPieceFixture() : m_world(PhysicsWorldCapacities{}, {0.0f, 0.0f, 0.0f, 0.0f}), m_table(MakeWorldInstanceTable())
    {
    }
    ~PropsPieceFixture() override
    {
        ServiceTable[EWorldService_WorldInstanceLists] = nullptr;
        ServiceTable[EWorldService_WeaponFire] = nullptr;
        ServiceTable[EWorldService_WorldProps] = nullptr;
    }

    void SetUp() override
    {
        ASSERT_EQ(m_world.GetCreateResult(), EPhysicsResult_Success);
        ASSERT_NO_FATAL_FAILURE(RegisterPropsBox(*m_world.Get(), {0.2f, 1.0f, 0.2f, 0.0f}, m_blobStorage));
        m_lists.SetPhysicsWorld(m_world.Get());
        ServiceTable[EWorldService_WorldInstanceLists] = &m_lists;
        ServiceTable[EWorldService_WeaponFire] = &m_weapons;
        m_props.SetPhysicsWorld(m_world.Get());
        m_props.AddModelTable(DataBounds(m_table.data(), m_table.size()));
        m_props.SetHitListener(&m_listener, 5);
    }

    PropHandle SpawnAt(uint32_t model, const Vector4& at)
    {
        PropSpawnParams params;
        params.Init();
        params.m_modelId = model;
        params.m_matrix.m_rows[3] = at;
        return m_props.CreateProp(params);
    }

    static PropImpact Impact(float strength)
    {
        PropImpact impact;
        impact.Init();
        impact.m_strength = strength;
        impact.m_impulse = {0.0f, 0.0f, 4.0f, 0.0f};
        return impact;
    }

    /// The model made a prop at (5, 1, 3) and hit into a piece of the instance lists.
    WorldInstance* MakePiece(uint32_t model, float strength)
    {
        const PropHandle prop = SpawnAt(model, {5.0f, 1.0f, 3.0f, 1.0f});
        if (prop.IsNull())
            return nullptr;
        m_props.OnHit({PropHitTarget::EKind_Prop, prop.m_prop, prop.m_serial}, Impact(strength));
        return m_lists.GetPieces().Count() == 1 ? &m_lists.GetPieces().Head()->m_value : nullptr;
    }

    ScopedPhysicsWorld m_world;
    std::vector<uint8_t> m_table;
    std::unique_ptr<uint64_t[]> m_blobStorage;
    WorldInstanceLists m_lists;
    RecordingWeaponFire m_weapons;
    RecordingHitListener m_listener;
    WorldProps m_props;
};

struct PieceHitCase
{
    const char* m_name;
    uint32_t m_model;
    /// The hit that makes the piece, then the hit on the piece.
    float m_firstStrength;
    float m_secondStrength;
    uint32_t m_result;
    uint8_t m_continues;
    uint32_t m_pieces;
    uint32_t m_debris;
    size_t m_worldInstanceEvents;
    size_t m_explosions;
    /// The piece body's collision group after the hit (-1: no piece body to look at).
    int32_t m_group;
};

void PrintTo(const PieceHitCase& c, std::ostream* out)
{
    *out << c.m_name;
}

class PropsPieceHitTest : public PropsPieceFixture, public ::testing::WithParamInterface<PieceHitCase>
{
};
} // namespace

TEST_P(PropsPieceHitTest, AHitOnAPieceOfTheInstanceListsIsDecidedAgain)
{
    const PieceHitCase& c = GetParam();
    WorldInstance* const piece = MakePiece(c.m_model, c.m_firstStrength);
    ASSERT_NE(piece, nullptr);
    ASSERT_NE(piece->m_body, nullptr);
    m_listener.m_events.clear();

    const PropImpact result = m_props.OnHit({PropHitTarget::EKind_WorldInstance, piece, 0}, Impact(c.m_secondStrength));
    EXPECT_EQ(result.m_result, c.m_result);
    EXPECT_EQ(result.m_continues, c.m_continues);
    EXPECT_EQ(m_lists.GetPieces().Count(), c.m_pieces);
    EXPECT_EQ(m_lists.GetDebris().Count(), c.m_debris);
    size_t worldInstanceEvents = 0;
    for (const WorldHitEvent& event : m_listener.m_events)
        worldInstanceEvents += event.m_kind == 1 ? 1 : 0;
    EXPECT_EQ(worldInstanceEvents, c.m_worldInstanceEvents);
    EXPECT_EQ(m_listener.m_events.size(), c.m_worldInstanceEvents);
    EXPECT_EQ(m_weapons.m_centres.size(), c.m_explosions);
    if (c.m_group >= 0)
    {
        ASSERT_EQ(m_lists.GetPieces().Count(), 1u);
        const WorldInstance& after = m_lists.GetPieces().Head()->m_value;
        ASSERT_NE(after.m_body, nullptr);
        EXPECT_EQ(after.m_body->GetCollisionGroup(), c.m_group);
        if (c.m_result == EPropHitResult_Moved)
        {
            EXPECT_GT(after.m_body->GetLinearVelocity().z, 1.0f) << "pushed along the impulse";
        }
    }
    // Every body the lists do not hold is gone.
    EXPECT_EQ(m_world->m_bodyPool->GetActiveCount(), int32_t(m_lists.GetPieces().Count()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PropsPieceHitTest,
    ::testing::Values(PieceHitCase{"LoosePostKnockedAgain", kPropsLoosePostModel, 0.5f, 0.5f, EPropHitResult_Moved, 0,
                                   1, 0, 1, 0, WorldProps::kLooseGroup},
                      PieceHitCase{"WeakHitLeavesThePiece", kPropsLoosePostModel, 0.5f, 0.1f, EPropHitResult_Nothing, 1,
                                   1, 0, 0, 0, -1},
                      PieceHitCase{"LooseCrateShatters", kPropsCrateModel, 0.5f, 1.0f, EPropHitResult_Shattered, 0, 0,
                                   2, 1, 0, -1},
                      PieceHitCase{"LooseBlastingCrateGoesOff", kPropsBlastingCrateModel, 0.5f, 1.0f,
                                   EPropHitResult_Shattered, 0, 0, 2, 1, 1, -1},
                      PieceHitCase{"BentSignSetFreeByAStrongHit", kPropsBendingSignModel, 0.5f, 1.0f,
                                   EPropHitResult_Nothing, 1, 1, 0, 0, 0, WorldProps::kLooseGroup}),
    [](const ::testing::TestParamInfo<PieceHitCase>& param) { return std::string(param.param.m_name); });

TEST_F(PropsPieceFixture, AModelThatBlastsAsItBreaksSetsOffAnExplosionWhereItShatters)
{
    const auto shatter = [&](uint32_t model, float x) {
        const PropHandle crate = SpawnAt(model, {x, 1.0f, 3.0f, 1.0f});
        ASSERT_FALSE(crate.IsNull());
        const PropImpact result =
            m_props.OnHit({PropHitTarget::EKind_Prop, crate.m_prop, crate.m_serial}, Impact(1.0f));
        EXPECT_EQ(result.m_result, uint32_t(EPropHitResult_Shattered));
    };
    ASSERT_NO_FATAL_FAILURE(shatter(kPropsCrateModel, 5.0f));
    EXPECT_TRUE(m_weapons.m_centres.empty()) << "a plain crate only breaks";
    ASSERT_NO_FATAL_FAILURE(shatter(kPropsBlastingCrateModel, 9.0f));
    ASSERT_EQ(m_weapons.m_centres.size(), 1u);
    EXPECT_NEAR(m_weapons.m_centres[0].x, 9.0f, 1e-4f);
    EXPECT_NEAR(m_weapons.m_centres[0].z, 3.0f, 1e-4f);
    EXPECT_EQ(m_weapons.m_strength, 2.0f);
    EXPECT_EQ(m_weapons.m_radius, 8.5f);
    EXPECT_EQ(m_weapons.m_unused, 6u);
    EXPECT_EQ(m_weapons.m_setting, 2u);
    EXPECT_EQ(m_weapons.m_spared, nullptr);
}

namespace
{
class PropsTestVehicleOwner final : public VehicleEntityOwner
{
public:
    VehicleBody* m_vehicle = nullptr;
    ContactListener* GetContactListener() override { return nullptr; }
    VehicleBody* GetVehicleBody() const override { return m_vehicle; }
};
} // namespace

TEST_F(PropsPieceFixture, AVehicleAtPhysicsLevelSixForcesItsHitOnAProp)
{
    ServiceTable[EWorldService_WorldProps] = &m_props;
    // A slow 100 kg push: far below the post's threshold of 0.3.
    PhysicsBody* pusher = nullptr;
    ASSERT_EQ(m_world->AddBody(m_world->m_broadphase->m_blobSlots.GetBlob(int32_t(kPropsTable))->GetShapeSet(0),
                               {5.0f, 1.0f, 1.0f, 1.0f}, Quaternion::Identity(), pusher),
              EPhysicsResult_Success);
    pusher->SetMass(100.0f);
    pusher->SetLinearVelocity({0.0f, 0.0f, 1.0f, 0.0f});
    LeastVehicleBody vehicle;
    PropsTestVehicleOwner owner;
    owner.m_vehicle = &vehicle;
    pusher->SetOwner(&owner);

    const auto push = [&](int32_t level) {
        vehicle.m_physicsLevel = level;
        const PropHandle post = SpawnAt(kPropsLoosePostModel, {5.0f, 1.0f, 3.0f, 1.0f});
        EXPECT_FALSE(post.IsNull());
        ContactReport contact{};
        contact.m_toWorld[0] = {1.0f, 0.0f, 0.0f, 0.0f};
        contact.m_toWorld[1] = {0.0f, 1.0f, 0.0f, 0.0f};
        contact.m_toWorld[2] = {0.0f, 0.0f, 1.0f, 0.0f};
        const int32_t answer = m_props.ContactDecision(pusher, post.m_prop->m_body, &contact);
        m_props.ReleaseProp(post, false);
        return answer;
    };
    EXPECT_EQ(push(0), EContactDecision_Respond) << "too weak";
    EXPECT_EQ(m_lists.GetPieces().Count(), 0u);
    EXPECT_EQ(push(6), EContactDecision_Ignore) << "forced: knocked loose, the contact dropped";
    EXPECT_EQ(m_lists.GetPieces().Count(), 1u);
    pusher->SetOwner(nullptr);
}

namespace
{
constexpr uint32_t kPropsLoopEffect = 0x00AB0001;
constexpr uint32_t kPropsHitEffect = 0x00AB0002;
constexpr uint32_t kPropsPieceEffect = 0x00AB0003;

/// A class-7 record naming the effect; with `looping` its flag bit 0 is set.
EntityRecordEntry LinkedEffectRecord(uint16_t number, uint32_t effectId, bool looping)
{
    EntityRecordEntry entry;
    entry.m_number = number;
    entry.m_bytes.assign(PackedEntityRecord::GetSize(LinkedEffects::kEffectClass), 0);
    PackedEntityRecord record{};
    record.SetEntityClass(LinkedEffects::kEffectClass);
    record.SetFlag(LinkedEffects::kStartsWithObjectFlag, looping);
    std::memcpy(entry.m_bytes.data(), &record, sizeof(record));
    const uint16_t words[2] = {uint16_t(effectId >> 16), uint16_t(effectId & 0xFFFF)};
    std::memcpy(entry.m_bytes.data() + PackedEntityRecord::kHeaderBytes, words, sizeof(words));
    return entry;
}

class RecordingEffects final : public ParticleEffectLibrary
{
public:
    struct Start
    {
        uint32_t m_id;
        bool m_looping;
        Vector4 m_at;
    };
    ParticleEffectHandle StartLoopingEffect(uint32_t id, const Matrix44& at) override
    {
        m_starts.push_back({id, true, at.m_rows[3]});
        return {Instance(), uint32_t(m_starts.size())};
    }
    ParticleEffectHandle StartOneShotEffect(uint32_t id, const Matrix44& at) override
    {
        m_starts.push_back({id, false, at.m_rows[3]});
        return {Instance(), uint32_t(m_starts.size())};
    }
    bool SetEffectTransform(const ParticleEffectHandle& handle, const Matrix44& at) override
    {
        m_moves.push_back({handle.m_serial, at.m_rows[3]});
        return true;
    }
    void KillEffect(ParticleEffectHandle& handle) override
    {
        m_kills.push_back(handle.m_serial);
        handle = {};
    }
    std::vector<Start> m_starts;
    std::vector<std::pair<uint32_t, Vector4>> m_moves;
    std::vector<uint32_t> m_kills;

private:
    /// A handle only names an instance here; nothing reads through it.
    ParticleEffectInstance* Instance() { return reinterpret_cast<ParticleEffectInstance*>(&m_token); }
    char m_token = 0;
};

/// The props' table with its models' linked effects loaded into the active entity set: the post
/// carries a looping effect from its creation, the sign a one-shot effect at a hit, and the crates'
/// first piece a one-shot effect as it flies off.
class PropsLinkedEffectFixture : public PropsPieceFixture
{
protected:
    ~PropsLinkedEffectFixture() override
    {
        if (m_handler != nullptr)
            m_handler->DetachChunk();
        ServiceTable[EWorldService_ActiveEntitySet] = nullptr;
        ServiceTable[EWorldService_ParticleEffectLibrary] = nullptr;
    }

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PropsPieceFixture::SetUp());
        std::vector<uint8_t> idList;
        std::string error;
        ASSERT_TRUE(EntityRecordTreeWriter::WriteIdList(
            {LinkedEffectRecord(uint16_t(kPropsLoosePostModel & 0x3FF), kPropsLoopEffect, true),
             LinkedEffectRecord(uint16_t(kPropsBendingSignModel & 0x3FF), kPropsHitEffect, false),
             LinkedEffectRecord(20, kPropsPieceEffect, false)},
            uint16_t(kPropsTable), idList, error))
            << error;
        m_image.Add(LevelChunkKinds::kAsrd, 2, idList);
        ASSERT_TRUE(m_image.Attach());
        m_handler = static_cast<ChunkHandler*>(m_asrd.GetChunkInterface());
        ASSERT_NE(m_handler, nullptr);
        m_handler->AttachChunk(m_image.Archive(), 0);
        ASSERT_TRUE(m_handler->HasData());
        m_set.SetStaticSources(&m_asrd, nullptr);
        ServiceTable[EWorldService_ActiveEntitySet] = &m_set;
        ServiceTable[EWorldService_ParticleEffectLibrary] = &m_effects;
    }

    ChunkManager m_asrd{LevelChunkKinds::kAsrdRule, 5, 1};
    ChunkImage m_image;
    ChunkHandler* m_handler = nullptr;
    ActiveEntitySet m_set;
    RecordingEffects m_effects;
};
} // namespace

TEST_F(PropsLinkedEffectFixture, APropCarriesItsLoopingEffectsAndKillsThemWhenItGoes)
{
    const PropHandle post = SpawnAt(kPropsLoosePostModel, {5.0f, 1.0f, 3.0f, 1.0f});
    ASSERT_FALSE(post.IsNull());
    ASSERT_EQ(m_effects.m_starts.size(), 1u);
    EXPECT_EQ(m_effects.m_starts[0].m_id, kPropsLoopEffect);
    EXPECT_TRUE(m_effects.m_starts[0].m_looping);
    EXPECT_NEAR(m_effects.m_starts[0].m_at.x, 5.0f, 1e-4f);

    // The effect follows the prop's steps.
    Matrix44 moved = Matrix44::Identity();
    moved.m_rows[3] = {7.0f, 1.0f, 3.0f, 1.0f};
    m_props.SetPropState(post, moved, {}, {});
    m_props.Update({7.0f, 0.0f, 3.0f, 1.0f}, 100.0f);
    ASSERT_FALSE(m_effects.m_moves.empty());
    EXPECT_EQ(m_effects.m_moves.back().first, 1u);
    EXPECT_NEAR(m_effects.m_moves.back().second.x, 7.0f, 1e-3f);

    m_props.ReleaseProp(post, false);
    ASSERT_EQ(m_effects.m_kills.size(), 1u);
    EXPECT_EQ(m_effects.m_kills[0], 1u);
    EXPECT_EQ(m_effects.m_starts.size(), 1u) << "a prop that goes starts nothing";
}

TEST_F(PropsLinkedEffectFixture, AHitStartsTheModelsOneShotEffectsAndAShatterItsPiecesOnes)
{
    struct Case
    {
        const char* m_name;
        uint32_t m_model;
        float m_strength;
        std::vector<uint32_t> m_oneShots;
    };
    const Case cases[] = {
        {"a weak hit starts nothing", kPropsBendingSignModel, 0.1f, {}},
        {"a bend starts the sign's effect", kPropsBendingSignModel, 0.5f, {kPropsHitEffect}},
        {"a shatter starts the first piece's effect", kPropsCrateModel, 1.0f, {kPropsPieceEffect}},
    };
    for (const Case& c : cases)
    {
        m_effects.m_starts.clear();
        const PropHandle prop = SpawnAt(c.m_model, {5.0f, 1.0f, 3.0f, 1.0f});
        ASSERT_FALSE(prop.IsNull()) << c.m_name;
        m_props.OnHit({PropHitTarget::EKind_Prop, prop.m_prop, prop.m_serial}, Impact(c.m_strength));
        std::vector<uint32_t> oneShots;
        for (const RecordingEffects::Start& start : m_effects.m_starts)
        {
            EXPECT_FALSE(start.m_looping) << c.m_name;
            EXPECT_NEAR(start.m_at.x, 5.0f, 1e-3f) << c.m_name;
            oneShots.push_back(start.m_id);
        }
        EXPECT_EQ(oneShots, c.m_oneShots) << c.m_name;
        m_props.ReleaseProp(prop, false);
        m_lists.ClearAll();
    }
}

TEST_F(PropsLinkedEffectFixture, AKnockedLoosePieceCarriesItsModelsLoopingEffectsUntilTheListsLetItGo)
{
    const PropHandle post = SpawnAt(kPropsLoosePostModel, {5.0f, 1.0f, 3.0f, 1.0f});
    ASSERT_FALSE(post.IsNull());
    m_props.OnHit({PropHitTarget::EKind_Prop, post.m_prop, post.m_serial}, Impact(0.5f));
    ASSERT_EQ(m_lists.GetPieces().Count(), 1u);
    // The prop's effect ends with it; the piece starts its own.
    ASSERT_EQ(m_effects.m_starts.size(), 2u);
    EXPECT_TRUE(m_effects.m_starts[1].m_looping);
    EXPECT_EQ(m_effects.m_starts[1].m_id, kPropsLoopEffect);
    EXPECT_NEAR(m_effects.m_starts[1].m_at.x, 5.0f, 1e-3f);
    EXPECT_EQ(m_effects.m_kills, (std::vector<uint32_t>{1}));
    EXPECT_EQ(m_lists.GetPieces().Head()->m_value.m_effects.m_count, 1u);
    m_lists.ClearAll();
    EXPECT_EQ(m_effects.m_kills, (std::vector<uint32_t>{1, 2}));
}

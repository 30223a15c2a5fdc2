// The props service: the pool of 50 with disposable tails, activation around the viewer, moves, and
// hits on static instances of a loaded set in a real physics world (knocked loose into the instance
// lists, chains following, listeners told, an activated instance left alone), hinged gates and the
// reach of prop bodies around the main stream viewer.
#include "tests/world/static/WorldPropsTestSupport.h"

namespace
{
// Pool tests without physics: the props use the bare model, so the service gets a null world. The
// table bytes and the owner are declared before m_props and are therefore destroyed after it,
// which matters because the service is given pointers to both.
class PropsPoolFixture : public ::testing::Test
{
protected:
    PropsPoolFixture() : m_table(MakePropsTable())
    {
        m_props.SetPhysicsWorld(nullptr);
        m_props.AddModelTable(DataBounds(m_table.data(), m_table.size()));
    }

    // Places a bodiless prop on the x axis, so its distance from a viewer at the origin is simply
    // |x|. The context comes back through the owner's callbacks and tells which prop was released.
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
    // Fills every record with props that may not be recycled. After that even a disposable request
    // fails, because being disposable lets a prop be taken from, not take from others.
    for (int i = 0; i < WorldProps::kDynamicPropCount; ++i)
        ASSERT_FALSE(Spawn(float(i), false).IsNull()) << i;
    EXPECT_TRUE(Spawn(60.0f, false).IsNull());
    EXPECT_TRUE(Spawn(60.0f, true).IsNull());
    EXPECT_EQ(m_props.GetActiveCount(), WorldProps::kDynamicPropCount);
    EXPECT_EQ(m_owner.m_released, 0);
}

TEST_F(PropsPoolFixture, ADisposableTailIsRecycledAndItsOwnerTold)
{
    // One disposable prop and 49 lasting ones fill the 50 records, so the next request can succeed
    // only by taking the disposable one. Context 77 proves that this prop's owner was told.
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
    // Both handles point at the same record, so only the serial tells them apart. The call through
    // the old handle must be ignored, leaving the new prop's range at the -1 it has when none was
    // set.
    m_props.SetPropRange(disposable, 5.0f);
    EXPECT_EQ(late.m_prop->m_range, -1.0f);
}

TEST_F(PropsPoolFixture, AnUnknownModelGivesTheNullHandle)
{
    PropSpawnParams params;
    params.Init();
    // First the id as Init leaves it, then a well-formed id in the registered table whose index 9
    // was never added. Neither finds a model.
    EXPECT_TRUE(m_props.CreateProp(params).IsNull());
    params.m_modelId = kPropsTable << 16 | 9;
    EXPECT_TRUE(m_props.CreateProp(params).IsNull());
}

TEST_F(PropsPoolFixture, ActivationKeepsItsStateInsideTheHysteresis)
{
    // Distances are compared squared, as the radius passed to Update is: here 100, with the outer
    // limit at 105 and the inner one at 95. Between the limits a prop keeps the state it had.
    constexpr float kRadius = 10.0f;
    const Vector4 viewer{0.0f, 0.0f, 0.0f, 1.0f};
    const PropHandle edge = Spawn(kRadius, false);
    // The squared distance is 100 * 1.051 = 105.1, just past the outer limit, so the first update
    // leaves this prop inactive while the one at exactly 100 is active.
    const PropHandle beyond = Spawn(kRadius * std::sqrt(1.051f), false);
    m_props.Update(viewer, kRadius * kRadius);
    EXPECT_NE(edge.m_prop->m_flags & Prop::kFlagActive, 0);
    EXPECT_EQ(beyond.m_prop->m_flags & Prop::kFlagActive, 0);

    // Inactive at 1.0 x radius stays inactive; within 0.95 it becomes active again.
    m_props.SetPropState(beyond, [&] {
        // Moves the inactive prop to squared distance 100, the very spot where the other prop is
        // active. The same distance with a different outcome shows that the earlier state decides.
        Matrix44 m = Matrix44::Identity();
        m.m_rows[3] = {kRadius, 0.0f, 0.0f, 1.0f};
        return m;
    }(), {}, {});
    m_props.Update(viewer, kRadius * kRadius);
    EXPECT_EQ(beyond.m_prop->m_flags & Prop::kFlagActive, 0);
    Matrix44 inside = Matrix44::Identity();
    // Squared distance 94.9 lies just inside the inner limit of 95, so the prop turns active.
    inside.m_rows[3] = {kRadius * std::sqrt(0.949f), 0.0f, 0.0f, 1.0f};
    m_props.SetPropState(beyond, inside, {}, {});
    m_props.Update(viewer, kRadius * kRadius);
    EXPECT_NE(beyond.m_prop->m_flags & Prop::kFlagActive, 0);
    EXPECT_NE(edge.m_prop->m_flags & Prop::kFlagActive, 0);
}

TEST_F(PropsPoolFixture, ASecondMoveInOneTickDoesNothing)
{
    const PropHandle prop = Spawn(0.0f, false);
    // Update advances the tick, which gives the first move a time span to derive a velocity from.
    m_props.Update({0.0f, 0.0f, 0.0f, 1.0f}, 100.0f);
    Matrix44 first = Matrix44::Identity();
    first.m_rows[3] = {2.0f, 0.0f, 0.0f, 1.0f};
    m_props.MoveProp(prop, first);
    EXPECT_EQ(prop.m_prop->m_matrix.m_rows[3].x, 2.0f);
    // One tick since creation: 2 m per tick.
    EXPECT_FLOAT_EQ(prop.m_prop->m_linearVelocity.x, 2.0f);
    // No update has run since the first move, so this one must change neither the matrix nor the
    // velocity.
    Matrix44 second = first;
    second.m_rows[3].x = 9.0f;
    m_props.MoveProp(prop, second);
    EXPECT_EQ(prop.m_prop->m_matrix.m_rows[3].x, 2.0f);
    EXPECT_FLOAT_EQ(prop.m_prop->m_linearVelocity.x, 2.0f);
    // A new tick lets the same move through. The velocity is measured from the last accepted
    // place: 9 - 2 = 7 m in one tick.
    m_props.Update({0.0f, 0.0f, 0.0f, 1.0f}, 100.0f);
    m_props.MoveProp(prop, second);
    EXPECT_EQ(prop.m_prop->m_matrix.m_rows[3].x, 9.0f);
    EXPECT_FLOAT_EQ(prop.m_prop->m_linearVelocity.x, 7.0f);
}

TEST_F(PropsPoolFixture, ReleasingBySourceTellsTheOwners)
{
    const PropHandle a = Spawn(0.0f, false);
    const PropHandle b = Spawn(1.0f, false);
    // Written straight into the record, since Spawn sets no source. The second prop keeps a
    // different source and must survive the release.
    a.m_prop->m_source = 5;
    m_props.ReleasePropsOfSource(5);
    EXPECT_FALSE(m_props.IsValid(a));
    EXPECT_TRUE(m_props.IsValid(b));
    EXPECT_EQ(m_owner.m_released, 1);
    // The handle is already stale here, so a second release must not reach the owner again and the
    // count stays at 1.
    m_props.ReleaseProp(a, true);
    EXPECT_EQ(m_owner.m_released, 1);
}

/// A set of two chained lamp posts in the prop range, with their collision, in a real physics world.
class PropsInstanceFixture : public ::testing::Test, protected PropsPhysicsWorld
{
protected:
    PropsInstanceFixture() : PropsPhysicsWorld(MakePropsTable()) {}

    // The service table is global and outlives the fixture, so its entries are cleared before the
    // members they point at are destroyed.
    ~PropsInstanceFixture() override
    {
        ServiceTable[EWorldService_PortalVisibility] = nullptr;
        ServiceTable[EWorldService_WorldInstanceLists] = nullptr;
    }

    // The setup lives here and not in the constructor because gtest's fatal assertions need a
    // function returning void. The collision box is registered first, then the services are wired
    // up, and last the set arrives as three chunks: collision, placements and tree.
    void SetUp() override
    {
        ASSERT_EQ(m_world.GetCreateResult(), EPhysicsResult_Success);
        ASSERT_NO_FATAL_FAILURE(
            RegisterPropsBox(*m_world.Get(), {0.2f, kPropsPostHeight, 0.2f, 0.0f}, m_blobStorage));

        // Three collision items stand at x = 0, 4 and 8, numbered like the placements below, so
        // item i and placement i describe the same post. The shape id is entry 0 of the slot for
        // kPropsTable, the shape the post model names.
        StaticRegionWriter region = StaticRegionWriter::Normal(64.0f, 4, 0.0f, 0.0f);
        for (uint32_t i = 0; i < 3; ++i)
            region.AddItem({uint16_t(kPropsTable * ShapeSetId::kEntriesPerSlot), uint16_t(i), 4.0f * float(i), 0.0f, 0.3f});
        const std::vector<uint8_t> regionBytes = region.Write();
        ASSERT_FALSE(regionBytes.empty());

        ServiceTable[EWorldService_PortalVisibility] = &m_portals;
        // The props service is never handed the lists directly; it finds them through this entry,
        // so pieces land in whatever list is published here when a hit occurs.
        ServiceTable[EWorldService_WorldInstanceLists] = &m_lists;
        m_portals.SetPhysicsWorld(m_world.Get());
        m_props.SetPhysicsWorld(m_world.Get());
        m_props.AddModelTable(DataBounds(m_table.data(), m_table.size()));
        // The listener gets 31 back as its context with each event, which the chain test checks.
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
            // The chain is a ring: 0 points to 1 and 1 back to 0. A placement that stands alone
            // points to itself, as 2 does.
            fields.m_chainNext = i == 0 ? 1 : i == 1 ? 0 : 2;
            placements.push_back(PackedPlacement::Encode(fields));
        }
        ASSERT_TRUE(m_sender.Send(LevelChunkKinds::kGebi, 10, StaticSetBytes::Block(kPropsSet, placements, {0, 0, 3, 3, 3}),
                                  m_portals));
        StaticSetBytes::TreeNode root;
        root.m_placements = {0, 1, 2};
        ASSERT_TRUE(m_sender.Send(LevelChunkKinds::kScnd, 3, StaticSetBytes::Tree(kPropsSet, 64.0f, -32.0f, -32.0f, {root}),
                                  m_portals));
        // One set means index 0 is the set under test, which Hit and the tests rely on.
        ASSERT_EQ(m_portals.GetSetCount(), 1u);
    }

    // Strikes a placement of the loaded set by its block and index. The impulse along x stays the
    // same, so the strength alone decides between tests whether the post gives way.
    PropImpact Hit(uint32_t index, float strength)
    {
        PropImpact impact;
        impact.Init();
        impact.m_strength = strength;
        impact.m_impulse = {3.0f, 0.0f, 0.0f, 0.0f};
        const VisibilitySet& set = m_portals.GetSet(0);
        return m_props.OnHit({PropHitTarget::EKind_StaticInstance, &set.GetBlock(), index}, impact);
    }

    // m_props is declared last and so is destroyed first, while the portals, lists and listener it
    // works with still exist.
    StaticSetSender m_sender;
    PortalVisibility m_portals;
    RecordingPieceLists m_lists;
    RecordingHitListener m_listener;
    WorldProps m_props;
};

TEST_F(PropsInstanceFixture, AHitKnocksTheChainLooseIntoThePieceList)
{
    // Striking placement 0 must free its chain partner 1 too, but not 2. A hit that moves
    // something reports m_continues as 0, whereas a hit without effect reports 1.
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
    // The second piece is still at x = 4, the place of placement 1, because no push is handed
    // along the chain.
    EXPECT_NEAR(m_lists.m_pieces[1].m_body->GetPosition().x, 4.0f, 1e-4f);
    // One event per freed post, the struck one first and the follower, index 1, after it.
    ASSERT_EQ(m_listener.m_events.size(), 2u);
    EXPECT_EQ(m_listener.m_events[0].m_kind, 0u);
    EXPECT_EQ(m_listener.m_events[1].m_target.m_index, 1u);
    EXPECT_EQ(m_listener.m_context, 31u);
}

TEST_F(PropsInstanceFixture, AHitOnAnActivatedInstanceDoesNothing)
{
    ASSERT_EQ(Hit(2, 0.5f).m_result, uint32_t(EPropHitResult_Moved));
    ASSERT_EQ(m_lists.m_pieces.size(), 1u);
    // Ten times the strength that freed the post has no effect, since its activated flag is tested
    // whatever the strength. Neither a second piece nor a second event may appear.
    const PropImpact again = Hit(2, 5.0f);
    EXPECT_EQ(again.m_result, uint32_t(EPropHitResult_Nothing));
    EXPECT_EQ(again.m_continues, 1);
    EXPECT_EQ(m_lists.m_pieces.size(), 1u);
    EXPECT_EQ(m_listener.m_events.size(), 1u);
}

TEST_F(PropsInstanceFixture, AWeakHitLeavesTheInstanceStanding)
{
    // The same post falls at strength 0.5 in the test above, so the limit lies above 0.29 and no
    // higher than 0.5.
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
    // The parameters are left as Init sets them, so the model, the place and the source come from
    // the set: placement 2 stands at x = 2 * 4 = 8. Activation marks the instance in the set,
    // which keeps later hits from freeing it a second time.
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

// Both models share shape 0, the hinge mode and the pivot, and differ only in id and axis. Any
// difference in behaviour between them therefore comes from the zero axis.
std::vector<uint8_t> MakeGateTable()
{
    PropTableWriter writer(kPropsTable);
    PropTableModel gate;
    gate.m_modelId = kPropsGateModel;
    gate.m_shape = 0;
    gate.m_knockMode = EPropKnockMode_Hinge;
    gate.m_hasJoint = true;
    // The pivot is in the model's own axes, so a gate placed at (5, 1, 3) unrotated has its hinge
    // at (4, 1, 3), and the axis makes it turn about the vertical.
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
class PropsGateFixture : public ::testing::Test, protected PropsPhysicsWorld
{
protected:
    PropsGateFixture() : PropsPhysicsWorld(MakeGateTable()) {}
    // Clears the global entry before m_lists is destroyed.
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
    // The target names the prop by record and serial, the same pair its handle holds. The hit
    // replaces the prop with a piece, after which the handle is no longer valid.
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
    // The recording lists never evict, so the board's pointer stays usable while the world steps.
    for (int step = 0; step < 30; ++step)
        m_world->Step(ScopedPhysicsWorld::kFixedStep);
    const Matrix44 moved = board->GetTransform();
    EXPECT_GT(PropRotationAngle(params.m_matrix, moved), 0.05f);
    // The y of the board's up axis stays 1 only if the board does not tilt.
    EXPECT_NEAR(moved.m_rows[1].y, 1.0f, 1e-3f) << "about the vertical alone";
    // Steps back from the centre along the board's own x axis to find the hinged edge. At rest
    // that is (5, 1, 3) - (1, 0, 0) = (4, 1, 3). Turned so that its x axis is (0.8, 0, 0.6), the
    // centre moves to (4.8, 1, 3.6) and the result is again (4, 1, 3).
    const Vector4 hinge = moved.m_rows[3].Subtract(moved.m_rows[0].Scale3(kPropsGateHalfWidth));
    EXPECT_NEAR(hinge.x, 5.0f - kPropsGateHalfWidth, 0.02f);
    EXPECT_NEAR(hinge.z, 3.0f, 0.02f);
}

namespace
{
/// Hits a gate model made a prop at (5, 1, 3) into the given lists.
void KnockGate(WorldProps& props, uint32_t model)
{
    // The result of the hit is dropped, because callers judge it by the articulation and body
    // counts. The piece goes to the lists published in the service table, so those must be set
    // beforehand.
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
    // Real lists replace the recording ones, as this test is about what happens when a piece is
    // let go. They get the same world as the props, so its pool counts show whether the body and
    // articulation were given back.
    WorldInstanceLists lists;
    lists.SetPhysicsWorld(m_world.Get());
    ServiceTable[EWorldService_WorldInstanceLists] = &lists;
    const ArticulationSystem& articulations = *m_world->m_articulations;

    // Dropped far from the viewer.
    ASSERT_NO_FATAL_FAILURE(KnockGate(m_props, kPropsGateModel));
    ASSERT_EQ(articulations.GetActiveCount(), 1);
    // Runs as many updates as the list's period, so the piece gets its turn wherever in the period
    // the counting begins. The viewer at (5000, 5000) is about 7 km from the gate.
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
    // Steps the world after the removal, so that a leftover reference to the body or its
    // articulation would be exercised.
    for (int step = 0; step < 5; ++step)
        m_world->Step(ScopedPhysicsWorld::kFixedStep);

    // A joint without a direction takes no articulation: the piece falls free.
    ASSERT_NO_FATAL_FAILURE(KnockGate(m_props, kPropsPointlessGateModel));
    // The piece still gets a body but no articulation, hence counts of 0 and 1. Clearing must then
    // return the body on its own.
    EXPECT_EQ(articulations.GetActiveCount(), 0);
    EXPECT_EQ(m_world->m_bodyPool->GetActiveCount(), 1);
    lists.ClearAll();
    EXPECT_EQ(m_world->m_bodyPool->GetActiveCount(), 0);
    // The local lists are destroyed when the test ends, so the global entry is pointed back at the
    // fixture's member.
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
        // The streamer is published before the viewer attaches and updates, so it has a main
        // viewer by the time the props service looks it up.
        ServiceTable[EWorldService_CityStreamer] = &m_streamer;
        m_viewer.AttachTo(&m_streamer, kViewerX, 0.0f, 40.0f, true);
        m_viewer.Update();
    }
    ~PropsReachFixture() override
    {
        // The viewer lets go of the streamer before the entry is cleared. The props service
        // belongs to the base fixture and outlives both members, so no pointer to them may stay in
        // the table.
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
        // Each position rules something out. 180 m and 200 m from the viewer lie past 150 m but
        // inside 210 m, and 225 m lies past the hysteresis too. x = 10 is 990 m from the viewer
        // but close to the origin, so it would be active if the origin were taken as the centre.
        float m_x;
        bool m_active;
    };
    // The main viewer's 210 m with 5 % hysteresis, not 150 m around the camera.
    const Case cases[] = {
        {kViewerX + 180.0f, true}, {kViewerX - 200.0f, true}, {kViewerX + 225.0f, false}, {10.0f, false}};
    std::vector<PropHandle> props;
    for (const Case& c : cases)
        props.push_back(Spawn(c.m_x, false));
    // Without arguments Update works out the centre and radius itself, here from the published
    // streamer's main viewer, where the pool tests pass both in.
    m_props.Update();
    for (size_t i = 0; i < props.size(); ++i)
        EXPECT_EQ((props[i].m_prop->m_flags & Prop::kFlagActive) != 0, cases[i].m_active) << "x " << cases[i].m_x;
}


// Portal visibility's sets: assembly from the chunk events in any order, refusals, the kind and
// current interior, removal on unload, the collision regions in a real physics world, the animation
// scan, sphere visits and the look-ups; and the service as the in-game state makes it.
#include "core/app/application/DevReport.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "physics/collision/Broadphase.h"
#include "physics/collision/StaticRegion.h"
#include "tests/physics/world/PhysicsWorldFixture.h"
#include "tests/support/ServiceRegistryScope.h"
#include "tests/support/world/StaticSetBytes.h"
#include "tools/content/StaticRegionWriter.h"
#include "world/chunks/ChunkManager.h"
#include "world/chunks/JnrChunk.h"
#include "world/chunks/LevelChunkKinds.h"
#include "world/chunks/SceneChunkManager.h"
#include "world/seams/PresentationSeams.h"
#include "world/static/PropAnimators.h"
#include "world/static/PortalVisibility.h"

#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>
#include <string>
#include <vector>

namespace
{
// Handed to each of the fixture's four chunk managers. The refusal test for the twelfth set takes
// twelve handlers from the block manager and twelve from the quadtree manager, none of which is
// given back before the test ends.
constexpr uint32_t kVisibilityHandlers = 32;
// Smaller than the number of sets portal visibility can hold, so a tenth exterior set can still
// complete while its region finds the physics world full.
constexpr uint32_t kVisibilityRegionSlots = 9;
constexpr int32_t kSceneType = LevelChunkKinds::kSceneObjectType;
constexpr int32_t kRoomsType = LevelChunkKinds::kRoomTableObjectType;

// The report hook is a lambda without captures and cannot reach a fixture member, so the reports
// live in a static. They outlast a test, which is why the fixture's constructor empties them.
std::vector<std::string>& VisibilityReports()
{
    static std::vector<std::string> s_reports;
    return s_reports;
}

// Matches a part of any report since the fixture was built. Nothing is cleared between the steps
// of a test, so a text reported by an earlier step still counts as found later on.
bool VisibilityReported(const std::string& text)
{
    for (const std::string& report : VisibilityReports())
        if (report.find(text) != std::string::npos)
            return true;
    return false;
}

PhysicsWorldCapacities VisibilityWorldCapacities()
{
    PhysicsWorldCapacities capacities;
    capacities.m_staticRegions = kVisibilityRegionSlots;
    return capacities;
}

/// `count` placements along x from (x0, 0, z0), one metre apart.
std::vector<PackedPlacement> VisibilityRow(uint32_t count, float x0 = 0.0f, float z0 = 0.0f)
{
    std::vector<PackedPlacement> placements;
    for (uint32_t i = 0; i < count; ++i)
        placements.push_back(StaticSetBytes::Place(x0 + float(i), 0.0f, z0));
    return placements;
}

/// A one-node quadtree over a 64 m cell at (x, z) listing the placements.
std::vector<uint8_t> VisibilityTree(uint32_t setId, std::vector<uint32_t> placements, float x = 0.0f, float z = 0.0f)
{
    StaticSetBytes::TreeNode root;
    root.m_placements = std::move(placements);
    return StaticSetBytes::Tree(setId, 64.0f, x, z, {root});
}

/// A collision region entry with no items around (x, z).
std::vector<uint8_t> VisibilityRegion(uint32_t setId, float x = 32.0f, float z = 32.0f)
{
    // The region is placed by its centre. The defaults (32, 32) are the middle of the 64 m cell
    // that VisibilityTree lays from its corner at (0, 0).
    return JnrChunk::Build(StaticRegionWriter::Normal(64.0f, 4, x, z).Write(), setId);
}

/// A two-room interior: the outside and one room holding the placements.
std::vector<uint8_t> VisibilityRooms(uint32_t setId, std::vector<uint16_t> placements)
{
    StaticSetBytes::Room outside;
    StaticSetBytes::Room room;
    room.m_placements = std::move(placements);
    room.m_boxes = {StaticSetBytes::Box(0.0f, 0.0f, 0.0f, 5.0f, 5.0f, 5.0f)};
    return StaticSetBytes::Rooms(setId, 0.0f, 0.0f, 10.0f, {outside, room});
}

/// Records the animated instances asked for; answers a handle for each.
class RecordingAnimators final : public PropAnimators
{
public:
    // Stands in for the real activation by setting the placement's bit in the set, which is what a
    // reset has to clear again. The serial is the number of activations so far, so the first
    // handle carries 1 and the second 2. Start records the serials, which shows that the scan
    // passes back the handles it was given, and in what order.
    AnimatorHandle ActivateAnimatedInstance(VisibilitySet& set, uint32_t placement, uint32_t) override
    {
        m_activated.push_back(placement);
        set.SetActivated(placement, true);
        return {this, uint32_t(m_activated.size())};
    }
    void Start(const AnimatorHandle& handle) override { m_started.push_back(handle.m_serial); }

    std::vector<uint32_t> m_activated;
    std::vector<uint32_t> m_started;
};

// Drives a PortalVisibility by hand. Initialise is not called, so the service does not listen to
// these managers: Load merely makes an attached handler, and nothing reaches the service until
// Send passes it an event. That lets a test choose the arrival order of the pieces freely. The
// Send helpers do both steps and return the handler, which a test keeps if it wants to unload that
// chunk later.
class VisibilityFixture : public ::testing::Test
{
protected:
    VisibilityFixture()
        : m_world(VisibilityWorldCapacities()), m_gebi(LevelChunkKinds::kGebiRule, kVisibilityHandlers, 1),
          m_jnr(LevelChunkKinds::kJnrRule, kVisibilityHandlers, 1), m_scnd(LevelChunkKinds::kScndRule, kVisibilityHandlers, 1),
          m_irdt(LevelChunkKinds::kIrdtRule, kVisibilityHandlers, 1)
    {
        // The old reports go before the hook is set and the service is made, so whatever the
        // service reports from its construction onwards belongs to this test.
        VisibilityReports().clear();
        m_previousHook = SetDevReportHook([](const char* message, const char*, const char*, int) {
            VisibilityReports().push_back(message);
        });
        m_portals = std::make_unique<PortalVisibility>();
        m_portals->SetPhysicsWorld(m_world.Get());
    }
    ~VisibilityFixture() override
    {
        // The service goes first, while the physics world, the chunk images and the report hook
        // are all still there: its destruction takes the regions of its sets out of the world.
        // Restoring the hook before this would send any last reports to the previous one.
        m_portals.reset();
        SetDevReportHook(m_previousHook);
    }

    // Takes a fresh handler from the manager and attaches an image holding one chunk. The images
    // stay in m_images until the fixture ends, as the attached handler works on the image's
    // archive; each has its own allocation, so growing the vector does not move it. The check is
    // an EXPECT because an ASSERT can be used in functions returning void and not in this one.
    ChunkHandler* Load(ChunkManager& manager, uint32_t tag, uint8_t version, const std::vector<uint8_t>& bytes)
    {
        auto* handler = static_cast<ChunkHandler*>(manager.GetChunkInterface());
        m_images.push_back(std::make_unique<ChunkImage>());
        m_images.back()->Add(tag, version, bytes);
        EXPECT_TRUE(m_images.back()->Attach());
        handler->AttachChunk(m_images.back()->Archive(), 0);
        return handler;
    }
    // The source says which piece arrives. Quadtrees and room tables share ESource_Scene, so for
    // them the object type has to tell one from the other; the other sources leave it at 0.
    void Send(ChunkHandler* handler, uint32_t source, int32_t type = 0,
              ResourceEvent::EEvent event = ResourceEvent::EEvent_Attached)
    {
        m_portals->OnResourceEvent(ResourceEvent{event, handler, type}, source);
    }
    ChunkHandler* SendBlock(const std::vector<uint8_t>& bytes)
    {
        ChunkHandler* handler = Load(m_gebi, LevelChunkKinds::kGebi, 10, bytes);
        Send(handler, PortalVisibility::ESource_InstanceBlock);
        return handler;
    }
    ChunkHandler* SendRegion(const std::vector<uint8_t>& bytes)
    {
        ChunkHandler* handler = Load(m_jnr, LevelChunkKinds::kJnr, 6, bytes);
        Send(handler, PortalVisibility::ESource_CollisionRegion);
        return handler;
    }
    ChunkHandler* SendTree(const std::vector<uint8_t>& bytes)
    {
        ChunkHandler* handler = Load(m_scnd, LevelChunkKinds::kScnd, 3, bytes);
        Send(handler, PortalVisibility::ESource_Scene, kSceneType);
        return handler;
    }
    ChunkHandler* SendRooms(const std::vector<uint8_t>& bytes)
    {
        ChunkHandler* handler = Load(m_irdt, LevelChunkKinds::kIrdt, 3, bytes);
        Send(handler, PortalVisibility::ESource_Scene, kRoomsType);
        return handler;
    }
    void Unload(ChunkHandler* handler, uint32_t source)
    {
        // The event goes out before the handler drops its chunk, so the service is told while the
        // data is still attached.
        Send(handler, source, 0, ResourceEvent::EEvent_Detached);
        handler->DetachChunk();
    }
    /// A complete exterior set of `count` placements at (x, z) with a region.
    void SendExterior(uint32_t setId, uint32_t count, float x = 0.0f, float z = 0.0f)
    {
        // The region wants a centre and the tree a corner, so half of the 64 m cell is added: a
        // set at x 200 gets a region around 232. The pieces follow one another without another id
        // between them, since a piece of a different set would restart the pending record.
        SendRegion(VisibilityRegion(setId, x + 32.0f, z + 32.0f));
        // Bound D is 1 here, so the block needs its region. The region has already been sent, and
        // the set completes with the tree below.
        SendBlock(StaticSetBytes::Block(setId, VisibilityRow(count, x, z), {0, 0, 0, 1, 1}));
        std::vector<uint32_t> all;
        for (uint32_t i = 0; i < count; ++i)
            all.push_back(i);
        SendTree(VisibilityTree(setId, all, x, z));
    }
    int32_t RegionsInWorld() const
    {
        int32_t present = 0;
        // Counts the regions that are present instead of taking m_regionCount as the answer, so a
        // slot whose region was removed does not count.
        for (int32_t i = 0; i < m_world->m_broadphase->m_regionCount; ++i)
            present += m_world->m_broadphase->m_regions[i].IsPresent() ? 1 : 0;
        return present;
    }

    ScopedPhysicsWorld m_world;
    ChunkManager m_gebi;
    ChunkManager m_jnr;
    ChunkManager m_scnd;
    ChunkManager m_irdt;
    std::vector<std::unique_ptr<ChunkImage>> m_images;
    std::unique_ptr<PortalVisibility> m_portals;
    DevReportHook m_previousHook = nullptr;
};

struct AssemblyOrderCase
{
    const char* m_name;
    /// B block, R region, T quadtree, in arrival order.
    const char* m_order;
    /// Bound D of the block (0: no region needed).
    uint16_t m_boundD;
};

class VisibilityAssemblyOrderTest : public VisibilityFixture, public ::testing::WithParamInterface<AssemblyOrderCase>
{
};
} // namespace

// The count is checked before each piece and must still be 0, so a set completing too early fails
// as surely as one that never completes. For "BRT" with D = 2, it is 0 before B, R and T and 1
// after T.
TEST_P(VisibilityAssemblyOrderTest, TheSetCompletesWithItsLastNeededPiece)
{
    const AssemblyOrderCase& c = GetParam();
    constexpr uint32_t kId = 0x00050007;
    const std::string order = c.m_order;
    for (size_t i = 0; i < order.size(); ++i)
    {
        EXPECT_EQ(m_portals->GetSetCount(), 0u) << "before piece " << i;
        // D and E get the same value, which leaves the range [D, E) empty. With D = 2 the block
        // waits for a region; with D = 0 a block and a tree are enough.
        if (order[i] == 'B')
            SendBlock(StaticSetBytes::Block(kId, VisibilityRow(4), {0, 0, 0, c.m_boundD, c.m_boundD}));
        else if (order[i] == 'R')
            SendRegion(VisibilityRegion(kId));
        else
            SendTree(VisibilityTree(kId, {0, 1, 2, 3}));
    }
    ASSERT_EQ(m_portals->GetSetCount(), 1u);
    const VisibilitySet& set = m_portals->GetSet(0);
    EXPECT_EQ(set.GetId(), kId);
    EXPECT_EQ(set.GetKind(), EVisibilitySetKind_Region);
    // Collision depends on whether a region arrived and not on whether the block needed one: in
    // the case RegionWhenNotNeeded the region came first and is still taken into the set and the
    // world.
    EXPECT_EQ(set.HasCollision(), order.find('R') != std::string::npos);
    EXPECT_EQ(RegionsInWorld(), set.HasCollision() ? 1 : 0);
    EXPECT_EQ(m_portals->GetPending().GetId(), VisibilitySet::kNoId) << "the pending record is cleared";
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_FALSE(set.IsActivated(i));
}

// The first six cases are all the orders of three pieces. With D = 0 the region must come before
// the set is whole: in the order "BTR" the set would already be complete after T, and the check
// before the third piece would fail.
INSTANTIATE_TEST_SUITE_P(Orders, VisibilityAssemblyOrderTest,
                         ::testing::Values(AssemblyOrderCase{"BlockRegionTree", "BRT", 2},
                                           AssemblyOrderCase{"BlockTreeRegion", "BTR", 2},
                                           AssemblyOrderCase{"RegionBlockTree", "RBT", 2},
                                           AssemblyOrderCase{"RegionTreeBlock", "RTB", 2},
                                           AssemblyOrderCase{"TreeBlockRegion", "TBR", 2},
                                           AssemblyOrderCase{"TreeRegionBlock", "TRB", 2},
                                           AssemblyOrderCase{"NoRegionNeededBlockFirst", "BT", 0},
                                           AssemblyOrderCase{"NoRegionNeededTreeFirst", "TB", 0},
                                           AssemblyOrderCase{"RegionWhenNotNeeded", "RBT", 0}),
                         [](const ::testing::TestParamInfo<AssemblyOrderCase>& entry) { return std::string(entry.param.m_name); });

// The counterpart of the orders above: block and tree are both there, but D = 2 asks for a region.
// The pieces stay in the pending record under id 3 instead of becoming a set without collision.
TEST_F(VisibilityFixture, ABlockWithRangeDWaitsForItsRegion)
{
    SendBlock(StaticSetBytes::Block(3, VisibilityRow(4), {0, 0, 0, 2, 2}));
    SendTree(VisibilityTree(3, {0, 1}));
    EXPECT_EQ(m_portals->GetSetCount(), 0u);
    EXPECT_EQ(m_portals->GetPending().GetId(), 3u);
}

namespace
{
struct KindCase
{
    const char* m_name;
    uint32_t m_id;
    EVisibilitySetKind m_kind;
};

class VisibilityKindTest : public VisibilityFixture, public ::testing::WithParamInterface<KindCase>
{
};
} // namespace

// The block is built without bounds, so no region is needed. An interior takes a room table where
// the other kinds take a quadtree, and it becomes the current interior as soon as it completes.
TEST_P(VisibilityKindTest, TheKindFollowsTheId)
{
    const KindCase& c = GetParam();
    EXPECT_EQ(VisibilitySet::KindOfId(c.m_id), c.m_kind);
    SendBlock(StaticSetBytes::Block(c.m_id, VisibilityRow(2)));
    if (c.m_kind == EVisibilitySetKind_Interior)
        SendRooms(VisibilityRooms(c.m_id, {0, 1}));
    else
        SendTree(VisibilityTree(c.m_id, {0, 1}));
    ASSERT_EQ(m_portals->GetSetCount(), 1u);
    EXPECT_EQ(m_portals->GetSet(0).GetKind(), c.m_kind);
    EXPECT_EQ(m_portals->GetCurrentInterior() != nullptr, c.m_kind == EVisibilitySetKind_Interior);
}

// Wide and interior sets are recognised by one exact id each. 0xFFFFFFFE shows that a very high id
// alone does not make a set special: it is an ordinary region.
INSTANTIATE_TEST_SUITE_P(Ids, VisibilityKindTest,
                         ::testing::Values(KindCase{"Region", 0x00010002, EVisibilitySetKind_Region},
                                           KindCase{"NoneLikeId", 0xFFFFFFFE, EVisibilitySetKind_Region},
                                           KindCase{"WideRegion", 0xFFFEFFFE, EVisibilitySetKind_WideRegion},
                                           KindCase{"Interior", 0xFFFDFFFD, EVisibilitySetKind_Interior}),
                         [](const ::testing::TestParamInfo<KindCase>& entry) { return std::string(entry.param.m_name); });

TEST_F(VisibilityFixture, ATwelfthSetIsRefusedWithAWarning)
{
    for (uint32_t id = 1; id <= PortalVisibility::kMaxSets; ++id)
    {
        SendBlock(StaticSetBytes::Block(id, VisibilityRow(2)));
        SendTree(VisibilityTree(id, {0, 1}));
    }
    ASSERT_EQ(m_portals->GetSetCount(), PortalVisibility::kMaxSets);
    // No report so far means that filling the last place is not a warning in itself, so the
    // "refused" found below can come from nothing but set 12.
    EXPECT_TRUE(VisibilityReports().empty());
    SendBlock(StaticSetBytes::Block(12, VisibilityRow(2)));
    SendTree(VisibilityTree(12, {0, 1}));
    EXPECT_EQ(m_portals->GetSetCount(), PortalVisibility::kMaxSets);
    EXPECT_EQ(m_portals->FindEntry(12), nullptr);
    EXPECT_TRUE(VisibilityReported("refused"));
    // The refused pieces are dropped from the pending record as well, so they cannot hang on and
    // mix with the next set to arrive.
    EXPECT_EQ(m_portals->GetPending().GetId(), VisibilitySet::kNoId);
}

// Both interiors carry the same id, so an unload cannot be matched by id; it has to find the set
// that holds the very block going away. The two blocks have 2 and 3 placements to tell them apart.
TEST_F(VisibilityFixture, UnloadingOneOfTwoInteriorsRemovesTheSetHoldingThatBlock)
{
    constexpr uint32_t kInterior = VisibilitySet::kInteriorId;
    ChunkHandler* first = SendBlock(StaticSetBytes::Block(kInterior, VisibilityRow(2)));
    SendRooms(VisibilityRooms(kInterior, {0, 1}));
    ChunkHandler* second = SendBlock(StaticSetBytes::Block(kInterior, VisibilityRow(3, 50.0f)));
    SendRooms(VisibilityRooms(kInterior, {0, 1, 2}));
    ASSERT_EQ(m_portals->GetSetCount(), 2u);
    EXPECT_EQ(m_portals->GetCurrentInterior(), &m_portals->GetSet(1)) << "the newest interior is the current one";
    // The address of the block's data identifies the set better than its index or id: the id is
    // shared, and an index can belong to another set after a removal.
    const uint8_t* const firstEntries = m_portals->GetSet(0).GetBlock().GetEntries();

    Unload(second, PortalVisibility::ESource_InstanceBlock);
    ASSERT_EQ(m_portals->GetSetCount(), 1u);
    EXPECT_EQ(m_portals->GetSet(0).GetBlock().GetEntries(), firstEntries) << "the other interior stays";
    EXPECT_EQ(m_portals->GetSet(0).GetBlock().GetCount(), 2u);
    // The current interior does not fall back to the older one, even though that set is still
    // loaded. Code using GetCurrentInterior must expect null while an interior is present.
    EXPECT_EQ(m_portals->GetCurrentInterior(), nullptr);

    Unload(first, PortalVisibility::ESource_InstanceBlock);
    EXPECT_EQ(m_portals->GetSetCount(), 0u);
}

TEST_F(VisibilityFixture, UnloadingAnyChunkOfASetRemovesItWithItsRegion)
{
    SendExterior(1, 3);
    ChunkHandler* region = SendRegion(VisibilityRegion(2));
    SendBlock(StaticSetBytes::Block(2, VisibilityRow(3), {0, 0, 0, 1, 1}));
    ChunkHandler* tree = SendTree(VisibilityTree(2, {0}));
    ASSERT_EQ(m_portals->GetSetCount(), 2u);
    EXPECT_EQ(RegionsInWorld(), 2);
    // Losing one piece is enough to remove set 2 whole, although its block and tree chunks are
    // still attached. Set 1 covers the same ground and keeps its own region, so the count in the
    // world goes from 2 to 1.
    Unload(region, PortalVisibility::ESource_CollisionRegion);
    ASSERT_EQ(m_portals->GetSetCount(), 1u);
    EXPECT_EQ(m_portals->GetSet(0).GetId(), 1u);
    EXPECT_EQ(RegionsInWorld(), 1);
    Unload(tree, PortalVisibility::ESource_Scene);   // no longer in a set: nothing happens
    EXPECT_EQ(m_portals->GetSetCount(), 1u);
}

// The block has no bounds, so a tree with the same id would complete the set at once. A count of 0
// after the tree therefore proves that the unload took the block out of the pending record.
TEST_F(VisibilityFixture, AnUnloadedPendingPieceLeavesThePendingRecord)
{
    ChunkHandler* block = SendBlock(StaticSetBytes::Block(4, VisibilityRow(2)));
    Unload(block, PortalVisibility::ESource_InstanceBlock);
    EXPECT_EQ(m_portals->GetPending().GetId(), VisibilitySet::kNoId);
    SendTree(VisibilityTree(4, {0, 1}));
    EXPECT_EQ(m_portals->GetSetCount(), 0u) << "the freed block must not complete a set";
}

// There is a single pending record. The tree of set 6 pushes out the waiting block of set 5 and is
// itself kept as the first piece of the new record, so the block of set 6 completes the set
// without the tree being sent again.
TEST_F(VisibilityFixture, APieceOfAnotherSetRestartsThePendingRecord)
{
    SendBlock(StaticSetBytes::Block(5, VisibilityRow(2)));
    SendTree(VisibilityTree(6, {0, 1}));
    EXPECT_EQ(m_portals->GetSetCount(), 0u);
    EXPECT_TRUE(VisibilityReported("incomplete"));
    SendBlock(StaticSetBytes::Block(6, VisibilityRow(2)));
    ASSERT_EQ(m_portals->GetSetCount(), 1u);
    EXPECT_EQ(m_portals->GetSet(0).GetId(), 6u);
}

TEST_F(VisibilityFixture, DamagedPiecesAndIndicesPastTheBlockAreRefused)
{
    // 4130 placements are two more than the 4128 a block may hold. The block is refused before it
    // enters the pending record, which stays empty.
    SendBlock(StaticSetBytes::Block(7, VisibilityRow(4130)));
    EXPECT_TRUE(VisibilityReported("4128"));
    EXPECT_EQ(m_portals->GetPending().GetId(), VisibilitySet::kNoId);

    SendBlock(StaticSetBytes::Block(7, VisibilityRow(2)));
    // A block of two placements has the indices 0 and 1, so 2 is the first one past its end. One
    // bad index refuses the whole set, not just that entry; the room table with index 5 below
    // meets the same rule.
    SendTree(VisibilityTree(7, {0, 2}));
    EXPECT_EQ(m_portals->GetSetCount(), 0u);
    EXPECT_TRUE(VisibilityReported("placement index past the instance block"));

    SendBlock(StaticSetBytes::Block(VisibilitySet::kInteriorId, VisibilityRow(2)));
    SendRooms(VisibilityRooms(VisibilitySet::kInteriorId, {0, 5}));
    EXPECT_EQ(m_portals->GetSetCount(), 0u);
}

// Ten sets, 100 m apart, compete for nine region slots. The tenth set is still added, since a
// missing region costs it the collision and not its place: index 8 (id 9) has collision and index
// 9 (id 10) has none.
TEST_F(VisibilityFixture, ARegionThePhysicsWorldRefusesLeavesTheSetWithoutCollision)
{
    for (uint32_t id = 1; id <= kVisibilityRegionSlots + 1; ++id)
        SendExterior(id, 2, float(id) * 100.0f);
    ASSERT_EQ(m_portals->GetSetCount(), kVisibilityRegionSlots + 1);
    EXPECT_EQ(RegionsInWorld(), int32_t(kVisibilityRegionSlots));
    EXPECT_TRUE(m_portals->GetSet(kVisibilityRegionSlots - 1).HasCollision());
    EXPECT_FALSE(m_portals->GetSet(kVisibilityRegionSlots).HasCollision());
    EXPECT_TRUE(VisibilityReported("without collision"));
    m_portals.reset();
    EXPECT_EQ(RegionsInWorld(), 0) << "destruction removes every set's region";
}

TEST_F(VisibilityFixture, LookUpsFindTheSetTheBlockAndThePlacement)
{
    SendExterior(0x00110022, 3);
    SendExterior(0x00330044, 4, 200.0f);
    const VisibilitySet* found = m_portals->FindEntry(0x00330044);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetBlock().GetCount(), 4u);
    EXPECT_EQ(m_portals->FindEntry(0x12345678), nullptr);
    const InstanceBlock* block = nullptr;
    uint32_t index = 0;
    // The look-up goes by address: it finds the block whose placements contain the pointer and
    // works out the index from the position, here 2 in the second block.
    ASSERT_TRUE(m_portals->FindInstanceBlock(&found->GetBlock().GetPlacement(2), block, index));
    EXPECT_EQ(block, &found->GetBlock());
    EXPECT_EQ(index, 2u);
    EXPECT_EQ(m_portals->GetInstanceBlockCount(), 2);
    EXPECT_EQ(m_portals->GetInstanceBlock(1), &found->GetBlock());
    EXPECT_EQ(m_portals->GetInstanceBlock(2), nullptr);
    // The address of the set object lies in no block's placement array, so the answer is false.
    EXPECT_FALSE(m_portals->FindInstanceBlock(found, block, index));
}

namespace
{
/// ANOD data of one record per model id (sorted ids), each with the modes byte.
std::vector<uint8_t> VisibilityAnimations(const std::vector<std::pair<uint16_t, uint8_t>>& records)
{
    ChunkBytes b(12);
    b.U32(4, uint32_t(records.size())).U32(8, 12);
    for (size_t i = 0; i < records.size(); ++i)
    {
        // Records follow the 12-byte header at a fixed stride. The model id is written at byte 28
        // of its record and the modes byte at 30. The ids are written in the order given, so the
        // caller has to pass them sorted.
        const size_t at = 12 + i * LevelChunkKinds::kAnodRecordBytes;
        b.U16(at + 24, 100).U16(at + 28, records[i].first).U8(at + 30, records[i].second).U8(at + 31, 0x11);
    }
    return b.m_bytes;
}

/// Packed 16-bit id of (table, index).
constexpr uint16_t VisibilityModel(uint32_t table, uint32_t index)
{
    // The index takes the low ten bits and the table the six above: (1, 5) becomes 1029 and (2, 7)
    // becomes 2055. An index of 1024 or more would spill into the table.
    return uint16_t(table << 10 | index);
}
} // namespace

TEST_F(VisibilityFixture, TheAnimationScanStartsLoopingModelsOfTheScannedRanges)
{
    ServiceRegistryScope registry;
    RecordingAnimators animators;
    ServiceTable[EWorldService_PropAnimators] = static_cast<PropAnimators*>(&animators);
    ChunkManager anod(LevelChunkKinds::kAnodRule, 5, 1);
    ServiceTable[EService_AnodChunkManager] = static_cast<ChunkManager*>(&anod);
    // Model (1, 5) loops in channel 1, (1, 6) plays once, (2, 7) ping-pongs in channel 2.
    Load(anod, LevelChunkKinds::kAnod, 4,
         VisibilityAnimations({{VisibilityModel(1, 5), 0x20}, {VisibilityModel(1, 6), 0x00}, {VisibilityModel(2, 7), 0x01}}));

    // Ranges A..E = 1, 2, 3, 4, 5 over 7 placements: scanned are 1, 3, 5, 6.
    std::vector<PackedPlacement> placements;
    // Placements 0, 2 and 4 have the looping model (1, 5) but lie in ranges that are not scanned.
    // Of the scanned ones, 3 has a model that plays once and 6 one without a record yet, which
    // leaves 1 and 5. The scanned ranges are [A, B), [C, D) and from E to the end.
    const uint32_t models[7][2] = {{1, 5}, {1, 5}, {1, 5}, {1, 6}, {1, 5}, {2, 7}, {1, 9}};
    for (const auto& model : models)
        placements.push_back(StaticSetBytes::Place(0.0f, 0.0f, 0.0f, model[0], model[1]));
    SendRegion(VisibilityRegion(9));
    SendBlock(StaticSetBytes::Block(9, placements, {1, 2, 3, 4, 5}));
    // The tree lists no placement at all and the scan still finds its models, so it walks the
    // block's ranges and not the tree's lists.
    SendTree(VisibilityTree(9, {}));
    ASSERT_EQ(m_portals->GetSetCount(), 1u);
    EXPECT_EQ(animators.m_activated, (std::vector<uint32_t>{1, 5}));
    EXPECT_EQ(animators.m_started, (std::vector<uint32_t>{1, 2}));

    // A reset clears the bits and scans again; an ANOD table arriving scans filtered by it.
    const InstanceBlock* block = &m_portals->GetSet(0).GetBlock();
    m_portals->ResetBlock(block);
    EXPECT_EQ(animators.m_activated, (std::vector<uint32_t>{1, 5, 1, 5}));
    // With its bit cleared, placement 1 could be activated again, so what keeps it out is the
    // filter: its model (1, 5) is not in the new table. Placement 6 has model (1, 9), which is.
    m_portals->GetSet(0).SetActivated(1, false);
    ChunkHandler* later = Load(anod, LevelChunkKinds::kAnod, 4, VisibilityAnimations({{VisibilityModel(1, 9), 0x02}}));
    Send(later, PortalVisibility::ESource_AnimationTable);
    EXPECT_EQ(animators.m_activated, (std::vector<uint32_t>{1, 5, 1, 5, 6})) << "only the new table's models";

    // The animators and the ANOD manager end with this test body, while the fixture destroys the
    // portal service afterwards. Clearing both slots keeps them from pointing at dead objects in
    // between.
    ServiceTable[EWorldService_PropAnimators] = nullptr;
    ServiceTable[EService_AnodChunkManager] = nullptr;
}

namespace
{
struct SphereVisit
{
    uint32_t m_set;
    uint32_t m_placement;
    float m_distanceSquared;
    float m_halfCell;
};

class RecordingSphereVisitor final : public StaticInstanceVisitor
{
public:
    bool Visit(const VisibilitySet& set, uint32_t placement, float distanceSquared, float halfCell) override
    {
        m_visits.push_back({set.GetId(), placement, distanceSquared, halfCell});
        // The visit is recorded before the answer is worked out, so m_stopAfter = 1 records one
        // visit and stops there. The default of 1000 is far beyond what these sets can yield.
        return m_visits.size() < m_stopAfter;
    }
    std::vector<SphereVisit> m_visits;
    size_t m_stopAfter = 1000;
};

} // namespace

/// An exterior set: root (0, 0) 64 m at the origin listing placement 0 at (5, 60); child A, level 1
/// cell (1, 0) ([32, 64] x [0, 32]) listing placements 1 (31, 10) and 2 (40, 10); child B, level 1
/// cell (0, 1) ([0, 32] x [32, 64]) listing placement 3, which lies at (10, 10) outside its cell.
/// Then an interior whose three placements lie at x 28, 29, 30 (z 11).
class VisibilitySphereTest : public VisibilityFixture
{
protected:
    void SetUp() override
    {
        const std::vector<PackedPlacement> placements = {StaticSetBytes::Place(5.0f, 0.0f, 60.0f),
                                                         StaticSetBytes::Place(31.0f, 0.0f, 10.0f),
                                                         StaticSetBytes::Place(40.0f, 0.0f, 10.0f),
                                                         StaticSetBytes::Place(10.0f, 0.0f, 10.0f)};
        StaticSetBytes::TreeNode root;
        root.m_placements = {0};
        // The entries are indices into the node list passed to Tree. Node 0 is the root and can be
        // nobody's child, so 0 means that there is no child.
        root.m_children = {1, 0, 2, 0};
        StaticSetBytes::TreeNode a;
        a.m_level = 1;
        a.m_cellX = 1;
        a.m_placements = {1, 2};
        StaticSetBytes::TreeNode b;
        b.m_level = 1;
        b.m_cellZ = 1;
        b.m_placements = {3};
        SendBlock(StaticSetBytes::Block(1, placements));
        SendTree(StaticSetBytes::Tree(1, 64.0f, 0.0f, 0.0f, {root, a, b}));
        SendBlock(StaticSetBytes::Block(VisibilitySet::kInteriorId, VisibilityRow(3, 28.0f, 11.0f)));
        // The room lists placement 0 alone, yet the first sphere test expects all three of the
        // block. An interior is searched through its block, not through the lists of its rooms.
        SendRooms(VisibilityRooms(VisibilitySet::kInteriorId, {0}));
        ASSERT_EQ(m_portals->GetSetCount(), 2u);
    }
};

TEST_F(VisibilitySphereTest, ANodeIsEnteredWhenItsWidenedSquareMeetsTheQuery)
{
    // The query square [24.5, 31.5] misses child A's cell ([32, 64]) but meets its widened square.
    RecordingSphereVisitor visitor;
    // Child A's cell is 32 m wide and is widened by half of that, so in x it reaches from 16 to 80
    // and meets the query. Placement 1 at x 31 is 3 m away, which gives the 9 below; placement 2
    // at x 40 is 12 m away and is left out.
    EXPECT_TRUE(m_portals->VisitInstancesInSphere({28.0f, 0.0f, 10.0f, 1.0f}, 3.5f, visitor));
    ASSERT_GE(visitor.m_visits.size(), 1u);
    EXPECT_EQ(visitor.m_visits[0].m_set, 1u);
    EXPECT_EQ(visitor.m_visits[0].m_placement, 1u);
    EXPECT_FLOAT_EQ(visitor.m_visits[0].m_distanceSquared, 9.0f);
    EXPECT_FLOAT_EQ(visitor.m_visits[0].m_halfCell, 16.0f);
    // The room set's placements at x 28, 29, 30 (z 11) are all within 3.5; rooms give half cell 0.
    ASSERT_EQ(visitor.m_visits.size(), 4u);
    for (uint32_t i = 1; i < 4; ++i)
    {
        EXPECT_EQ(visitor.m_visits[i].m_set, VisibilitySet::kInteriorId);
        EXPECT_EQ(visitor.m_visits[i].m_placement, i - 1);
        EXPECT_FLOAT_EQ(visitor.m_visits[i].m_halfCell, 0.0f);
    }
}

TEST_F(VisibilitySphereTest, ANodeWhoseWidenedSquareMissesIsNotEntered)
{
    // Placement 3 at (10, 10) is within the radius, but child B's widened square starts at z 16.
    RecordingSphereVisitor visitor;
    // The query square ends at z 12, short of the 16 where child B's widened square begins (32
    // less half of 32). Placement 3 is missed although it lies at the very centre: a placement is
    // found through its node, so it must stay within half a cell of that node's square.
    EXPECT_TRUE(m_portals->VisitInstancesInSphere({10.0f, 0.0f, 10.0f, 1.0f}, 2.0f, visitor));
    EXPECT_TRUE(visitor.m_visits.empty());
}

TEST_F(VisibilitySphereTest, ChildrenComeBeforeTheNodesOwnInstancesAndActivatedOnesCount)
{
    m_portals->GetSet(0).SetActivated(2, true);
    RecordingSphereVisitor visitor;
    // All four placements lie within 40 m: 0 at 25 m, 1 at about 32, 2 at about 36 and 3 at about
    // 31.6. The order expected below is thus the order of the walk, child A, child B and then the
    // root, and not that of distance. The interior is visited too, hence the filter by set.
    EXPECT_TRUE(m_portals->VisitInstancesInSphere({20.0f, 0.0f, 40.0f, 1.0f}, 40.0f, visitor));
    std::vector<uint32_t> order;
    for (const SphereVisit& visit : visitor.m_visits)
        if (visit.m_set == 1u)
            order.push_back(visit.m_placement);
    EXPECT_EQ(order, (std::vector<uint32_t>{1, 2, 3, 0}));
}

TEST_F(VisibilitySphereTest, AVisitorAnsweringFalseStopsEverything)
{
    RecordingSphereVisitor visitor;
    visitor.m_stopAfter = 1;
    // False from the visitor ends the search across sets as well, not just in the current tree:
    // the interior's placements are also in reach and are not visited.
    EXPECT_FALSE(m_portals->VisitInstancesInSphere({20.0f, 0.0f, 40.0f, 1.0f}, 40.0f, visitor));
    EXPECT_EQ(visitor.m_visits.size(), 1u);
}

namespace
{
/// The chunk managers as services, with chunks attached through them, and a physics world.
class VisibilityServiceFixture : public ::testing::Test
{
protected:
    static constexpr int kManagers[] = {EService_GebiChunkManager, EService_JnrChunkManager, EService_AnodChunkManager,
                                        EService_SceneChunkFacadeA, EService_SceneChunkFacadeB};

    VisibilityServiceFixture() : m_world(VisibilityWorldCapacities())
    {
        for (const int number : kManagers)
            StoreCreatedService(number);
        StoreCreatedService(EService_SceneChunkManager);
    }
    ~VisibilityServiceFixture() override
    {
        for (const int number : kManagers)
            DestroyServiceInSlot<ChunkManager>(number);
        // The scene manager has a type of its own, so it is destroyed apart from the rest, after
        // both facades.
        DestroyService<SceneChunkManager>(EService_SceneChunkManager);
    }
    // Does the same as Load of the other fixture but through the manager in a service slot, and no
    // event is sent by hand. An initialised portal service hears of the chunk from the manager
    // itself.
    ChunkHandler* Attach(int number, uint32_t tag, uint8_t version, const std::vector<uint8_t>& bytes)
    {
        auto* handler = static_cast<ChunkHandler*>(GetServiceInSlot<ChunkManager>(number)->GetChunkInterface());
        m_images.push_back(std::make_unique<ChunkImage>());
        m_images.back()->Add(tag, version, bytes);
        EXPECT_TRUE(m_images.back()->Attach());
        handler->AttachChunk(m_images.back()->Archive(), 0);
        return handler;
    }

    ServiceRegistryScope m_registry;
    ScopedPhysicsWorld m_world;
    std::vector<std::unique_ptr<ChunkImage>> m_images;
};
} // namespace

TEST_F(VisibilityServiceFixture, TheInGameStateMakesTheRealServiceWhichHearsTheManagers)
{
    auto* portals = StoreCreatedService<PortalVisibility>(EWorldService_PortalVisibility);
    ASSERT_NE(portals, nullptr);
    EXPECT_EQ(typeid(*portals), typeid(PortalVisibility)) << "service 88 is the real portal visibility";
    portals->SetPhysicsWorld(m_world.Get());
    portals->Initialise();

    Attach(EService_JnrChunkManager, LevelChunkKinds::kJnr, 6, VisibilityRegion(21));
    ChunkHandler* block = Attach(EService_GebiChunkManager, LevelChunkKinds::kGebi, 10,
                                 StaticSetBytes::Block(21, VisibilityRow(2), {0, 0, 0, 1, 1}));
    Attach(EService_SceneChunkFacadeA, LevelChunkKinds::kScnd, 3, VisibilityTree(21, {0, 1}));
    ASSERT_EQ(portals->GetSetCount(), 1u);
    EXPECT_TRUE(portals->GetSet(0).HasCollision());
    // Detaching the chunk is all that is done here; the manager passes the news on, and the set
    // goes together with its region.
    block->DetachChunk();
    EXPECT_EQ(portals->GetSetCount(), 0u);
    EXPECT_FALSE(m_world->m_broadphase->m_regions[0].IsPresent());

    DestroyService<PortalVisibility>(EWorldService_PortalVisibility);
    // The service must take itself off the managers' listener lists when it is destroyed, or the
    // next chunk event would call into a dead object.
    EXPECT_EQ(GetServiceInSlot<ChunkManager>(EService_GebiChunkManager)->ListenerCount(), 0u);
    EXPECT_EQ(GetServiceInSlot<ChunkManager>(EService_JnrChunkManager)->ListenerCount(), 0u);
}

TEST_F(VisibilityServiceFixture, ChunksAttachedBeforeInitialiseAreTakenThenAndItemMatricesDecode)
{
    // Two exterior sets and an interior, loaded before the service exists, their pieces interleaved.
    Attach(EService_GebiChunkManager, LevelChunkKinds::kGebi, 10,
           StaticSetBytes::Block(31, VisibilityRow(2, 7.0f, 9.0f), {0, 0, 0, 1, 1}));
    Attach(EService_GebiChunkManager, LevelChunkKinds::kGebi, 10, StaticSetBytes::Block(32, VisibilityRow(3)));
    Attach(EService_SceneChunkFacadeA, LevelChunkKinds::kScnd, 3, VisibilityTree(32, {0, 1, 2}));
    Attach(EService_SceneChunkFacadeA, LevelChunkKinds::kScnd, 3, VisibilityTree(31, {0, 1}));
    Attach(EService_JnrChunkManager, LevelChunkKinds::kJnr, 6, VisibilityRegion(31));
    Attach(EService_GebiChunkManager, LevelChunkKinds::kGebi, 10,
           StaticSetBytes::Block(VisibilitySet::kInteriorId, VisibilityRow(1)));
    Attach(EService_SceneChunkFacadeB, LevelChunkKinds::kIrdt, 3, VisibilityRooms(VisibilitySet::kInteriorId, {0}));

    PortalVisibility portals;
    portals.SetPhysicsWorld(m_world.Get());
    // Initialise catches up with chunks that are already attached. Taken strictly in arrival
    // order, the block of set 32 would push the waiting block of set 31 out of the pending record;
    // here the pieces are matched by id, and the sets come out in the order of their blocks: 31,
    // 32, interior. The physics world is set first so that set 31 can place its region.
    portals.Initialise();
    ASSERT_EQ(portals.GetSetCount(), 3u);
    EXPECT_EQ(portals.GetSet(0).GetId(), 31u);
    EXPECT_TRUE(portals.GetSet(0).HasCollision());
    EXPECT_EQ(portals.GetSet(1).GetId(), 32u);
    EXPECT_EQ(portals.GetSet(2).GetKind(), EVisibilitySetKind_Interior);
    EXPECT_EQ(portals.GetCurrentInterior(), &portals.GetSet(2));

    const Matrix44* matrix = PhysicsWorld::GetCachedItemMatrix(&portals.GetSet(0).GetBlock().GetPlacement(1));
    ASSERT_NE(matrix, nullptr);
    // The row starts at x 7 and places its items one metre apart, so placement 1 lies at 7 + 1 =
    // 8, with z 9.
    EXPECT_FLOAT_EQ(matrix->m_rows[3].x, 8.0f) << "the physics world reads items through the placement decoder";
    EXPECT_FLOAT_EQ(matrix->m_rows[3].z, 9.0f);
    portals.Initialise();
    EXPECT_EQ(portals.GetSetCount(), 3u) << "a second initialise takes no set twice";
}

TEST_F(VisibilityServiceFixture, ReleasingAnInstanceBlockForgetsTheItemMatricesCachedForItsPlacements)
{
    auto* portals = StoreCreatedService<PortalVisibility>(EWorldService_PortalVisibility);
    ASSERT_NE(portals, nullptr);
    portals->SetPhysicsWorld(m_world.Get());
    portals->Initialise();
    Attach(EService_JnrChunkManager, LevelChunkKinds::kJnr, 6, VisibilityRegion(23));
    ChunkHandler* block = Attach(EService_GebiChunkManager, LevelChunkKinds::kGebi, 10,
                                 StaticSetBytes::Block(23, VisibilityRow(2), {0, 0, 0, 1, 1}));
    Attach(EService_SceneChunkFacadeA, LevelChunkKinds::kScnd, 3, VisibilityTree(23, {0, 1}));
    ASSERT_EQ(portals->GetSetCount(), 1u);
    // The cache is asked by the placement's address. That address stays usable after the chunk is
    // detached, because the fixture keeps the image's bytes until it ends.
    const PackedPlacement* placement = &portals->GetSet(0).GetBlock().GetPlacement(1);
    const Matrix44* cached = PhysicsWorld::GetCachedItemMatrix(placement);
    ASSERT_NE(cached, nullptr);
    // Copied as a number, since the matrix behind the pointer need not survive the release of the
    // block.
    const float before = cached->m_rows[3].x;

    // The block goes; other data comes to the same address (here: its bytes are rewritten).
    block->DetachChunk();
    PlacementFields moved;
    // Placement 1 started at x 1, so the rewritten one decodes to 21. A matrix left over in the
    // cache would still answer 1 for the same address.
    moved.m_x = before + 20.0f;
    *const_cast<PackedPlacement*>(placement) = PackedPlacement::Encode(moved);
    cached = PhysicsWorld::GetCachedItemMatrix(placement);
    ASSERT_NE(cached, nullptr);
    EXPECT_FLOAT_EQ(cached->m_rows[3].x, before + 20.0f) << "no matrix of the released block is kept";
    DestroyService<PortalVisibility>(EWorldService_PortalVisibility);
}

// A static set's collision in a real physics world: a body pushed at a building placed in the set's
// collision region stops at it; once the building's placement is activated the body passes.
#include "physics/collision/BroadphaseWorldApi.h"
#include "physics/collision/PhysicsDataBlob.h"
#include "physics/world/PhysicsBody.h"
#include "tests/physics/world/PhysicsWorldFixture.h"
#include "tests/support/physics/CollisionTestBodies.h"
#include "tests/support/world/StaticSetBytes.h"
#include "tools/content/PhysicsBlobWriter.h"
#include "tools/content/StaticRegionWriter.h"
#include "world/chunks/ChunkManager.h"
#include "world/chunks/JnrChunk.h"
#include "world/chunks/LevelChunkKinds.h"
#include "world/static/PortalVisibility.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
constexpr uint32_t kBuildingSet = 0x00020003;
constexpr uint32_t kBuildingBlobSlot = 1;
constexpr float kBuildingHalfSize = 2.0f;   // metres
constexpr float kBuildingHeight = 2.0f;     // centre height, metres
constexpr float kCrateHalf = 0.5f;          // metres
constexpr float kPushSpeed = 5.0f;          // metres per second
// At 5 m/s an unhindered crate covers 12.5 m in this time, from x = -6 to about 6.5. That is well
// past the building's east face at x = 2, so a crate that ends short of the building was stopped
// by it.
constexpr int kPushSteps = 300;             // 2.5 s

// Builds one static set out of its three chunks and joins it to a physics world. The tests change
// only the activation of placement 0 and then push a crate to see whether the building is solid.
class BuildingFixture : public ::testing::Test
{
protected:
    BuildingFixture()
        : m_world(PhysicsWorldCapacities{}, {0.0f, 0.0f, 0.0f, 0.0f}), m_gebi(LevelChunkKinds::kGebiRule, 4, 1),
          m_jnr(LevelChunkKinds::kJnrRule, 4, 1), m_scnd(LevelChunkKinds::kScndRule, 4, 1)
    {
    }

    void SetUp() override
    {
        ASSERT_EQ(m_world.GetCreateResult(), EPhysicsResult_Success);
        PhysicsBlobWriter blob;
        PhysicsBlobShapeSet building;
        building.m_shapes.push_back(PhysicsBlobShape::Box(
            {kBuildingHalfSize, kBuildingHalfSize, kBuildingHalfSize, 0.0f}, Matrix44::Identity(), 1));
        blob.AddShapeSet(building);
        const std::vector<uint8_t> bytes = blob.Write();
        // Dividing by 8 and adding 1 gives enough 64-bit words for any size: 17 bytes take 3
        // words, 24 bytes in all. Words rather than bytes keep the blob aligned for Resolve.
        m_blobStorage.reset(new uint64_t[bytes.size() / 8 + 1]);
        std::memcpy(m_blobStorage.get(), bytes.data(), bytes.size());
        PhysicsDataBlob* resolved = nullptr;
        ASSERT_TRUE(PhysicsDataBlob::Resolve(m_blobStorage.get(), bytes.size(), resolved));
        ASSERT_EQ(RegisterDataBlob(*m_world.Get(), resolved, kBuildingBlobSlot), EPhysicsResult_Success);

        StaticRegionWriter region = StaticRegionWriter::Normal(64.0f, 4, 0.0f, 0.0f);
        // The shape set id is the first entry of the slot the blob was registered under, so the
        // two uses of kBuildingBlobSlot must agree. The 0 after it ties the item to placement 0,
        // the one the tests activate.
        region.AddItem({uint16_t(kBuildingBlobSlot * ShapeSetId::kEntriesPerSlot), 0, 0.0f, 0.0f, kBuildingHalfSize});
        const std::vector<uint8_t> regionBytes = region.Write();
        ASSERT_FALSE(regionBytes.empty());

        m_portals.SetPhysicsWorld(m_world.Get());
        Send(m_jnr, LevelChunkKinds::kJnr, 6, JnrChunk::Build(regionBytes, kBuildingSet),
             PortalVisibility::ESource_CollisionRegion, 0);
        // With the bounds 0, 0, 0, 1, 1 and one placement, the prop range [B, D) is [0, 1), so the
        // building is a prop.
        Send(m_gebi, LevelChunkKinds::kGebi, 10,
             StaticSetBytes::Block(kBuildingSet, {StaticSetBytes::Place(0.0f, kBuildingHeight, 0.0f)}, {0, 0, 0, 1, 1}),
             PortalVisibility::ESource_InstanceBlock, 0);
        // The root cell is 64 m wide and starts at -32 on both axes, so the building at the origin
        // lies in its middle.
        StaticSetBytes::TreeNode root;
        root.m_placements = {0};
        Send(m_scnd, LevelChunkKinds::kScnd, 3, StaticSetBytes::Tree(kBuildingSet, 64.0f, -32.0f, -32.0f, {root}),
             PortalVisibility::ESource_Scene, LevelChunkKinds::kSceneObjectType);
        ASSERT_EQ(m_portals.GetSetCount(), 1u);
        // Without this check the test of the activated placement could pass merely because the set
        // never had any collision.
        ASSERT_TRUE(m_portals.GetSet(0).HasCollision());
        m_crate.Add(ECollisionShapeKind_Box, {kCrateHalf, kCrateHalf, kCrateHalf, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, 1);
    }

    // Plays the part of the loader for one chunk: it wraps the bytes in an image, attaches that to
    // the manager's handler and only then reports the event to m_portals, so the handler already
    // has its data when the event arrives. A failed ASSERT ends this call alone, not SetUp.
    void Send(ChunkManager& manager, uint32_t tag, uint8_t version, const std::vector<uint8_t>& bytes, uint32_t source,
              int32_t type)
    {
        auto* handler = static_cast<ChunkHandler*>(manager.GetChunkInterface());
        m_images.push_back(std::make_unique<ChunkImage>());
        m_images.back()->Add(tag, version, bytes);
        ASSERT_TRUE(m_images.back()->Attach());
        handler->AttachChunk(m_images.back()->Archive(), 0);
        ASSERT_TRUE(handler->HasData());
        m_portals.OnResourceEvent(ResourceEvent{ResourceEvent::EEvent_Attached, handler, type}, source);
    }

    /// Pushes a crate from 6 m west of the building towards it and answers where it ends.
    float PushCrateAtTheBuilding()
    {
        PhysicsBody* body = nullptr;
        EXPECT_EQ(m_world->AddBody(&m_crate.m_set, {-6.0f, kBuildingHeight, 0.0f, 0.0f}, Quaternion::Identity(), body), 2);
        // A result of 0 fails both kinds of check, as it is neither below -2.4 nor above 2.5.
        if (body == nullptr)
            return 0.0f;
        body->SetMass(1.0f);
        body->SetInertia({1.0f, 1.0f, 1.0f, 0.0f});
        body->SetLinearVelocity({kPushSpeed, 0.0f, 0.0f, 0.0f});
        for (int step = 0; step < kPushSteps; ++step)
            m_world->Step(ScopedPhysicsWorld::kFixedStep);
        // The position is read first, since the body is not to be used once it has been removed.
        const float x = body->GetPosition().x;
        m_world->RemoveBody(body);
        return x;
    }

    ScopedPhysicsWorld m_world;
    ChunkManager m_gebi;
    ChunkManager m_jnr;
    ChunkManager m_scnd;
    std::unique_ptr<uint64_t[]> m_blobStorage;
    // Held by pointer so that an image stays at its address when the vector grows; the handlers
    // were given its archive.
    std::vector<std::unique_ptr<ChunkImage>> m_images;
    TestShapeSet m_crate;
    // Declared last and so destroyed first, while the handlers, images and physics world it was
    // given still exist.
    PortalVisibility m_portals;
};
} // namespace

TEST_F(BuildingFixture, ABodyPushedAtABuildingStopsAtIt)
{
    const float x = PushCrateAtTheBuilding();
    // The west face is at -2 and the crate reaches 0.5 ahead of its centre, so contact comes at
    // -2.5; the extra 0.1 allows for slight overlap.
    EXPECT_LT(x, -kBuildingHalfSize - kCrateHalf + 0.1f) << "the crate stops at the building's west face";
    EXPECT_GT(x, -6.0f);
}

TEST_F(BuildingFixture, AnActivatedPlacementNoLongerCollides)
{
    m_portals.GetSet(0).SetActivated(0, true);
    const float x = PushCrateAtTheBuilding();
    EXPECT_GT(x, kBuildingHalfSize + kCrateHalf) << "the crate passes where the building stood";
}

TEST_F(BuildingFixture, ResetBlockBringsTheBuildingBack)
{
    m_portals.GetSet(0).SetActivated(0, true);
    // The reset is addressed by the set's instance block. It has to clear the activated flag and
    // also make the building solid again, which the push below checks.
    m_portals.ResetBlock(&m_portals.GetSet(0).GetBlock());
    EXPECT_FALSE(m_portals.GetSet(0).IsActivated(0));
    EXPECT_LT(PushCrateAtTheBuilding(), -kBuildingHalfSize - kCrateHalf + 0.1f);
}

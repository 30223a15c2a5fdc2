#include "app/demo/DemoScene.h"

#include "physics/world/BodyPool.h"
#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsWorld.h"
#include "physics/world/PhysicsWorldHooks.h"
#include "physics/world/PhysicsWorldService.h"

#include "tests/support/FileSystemTestScope.h"

#include "tools/content/DemoPhysicsData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

static_assert(DemoScene::kCrateShapeSet == DemoPhysicsData::EShapeSet_Crate,
              "the scene names the crate entry the content builder writes");

namespace
{
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kFrames = 600;
/// How far a crate may rest from its place in the stack, metres. A crate landing on another settles a
/// few centimetres into it before both fall asleep (one impulse and a clamped push per contact and
/// sub-step), hence the allowance below the stack's ideal heights.
constexpr float kRestTolerance = 0.05f;
constexpr float kStackSettle = 0.1f;

/// Level ground at height 0, as the streamed city's pavement is under the stack.
void DemoSceneLevelGround(const Vector4&, GroundSample& out)
{
    out.m_normal = Vector4(0.0f, 1.0f, 0.0f, 0.0f);
    out.m_height = 0.0f;
    out.m_surface = 3;
}

/// The demo archive at its game path on the null backends and the game's physics world over level
/// ground.
class DemoSceneTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_files.IsReady());
        std::vector<uint8_t> archive;
        std::string error;
        ASSERT_TRUE(DemoPhysicsData::BuildArchive(archive, error)) << error;
        m_files.Put("Cities/Demo/Demo.chunk", archive);
        m_physics.Initialise(1.0f / 120.0f);
        ASSERT_NE(m_physics.GetWorld(), nullptr);
        World().SetGroundCallback(&DemoSceneLevelGround);
    }

    PhysicsWorld& World() { return *m_physics.GetWorld(); }

    FileSystemTestScope m_files{EPlatformBackend_Null};
    PhysicsWorldService m_physics;
    DemoScene m_scene;
};
} // namespace

TEST_F(DemoSceneTest, TheStackComesToRestAsleepOnTheGroundAfterTenSeconds)
{
    ASSERT_TRUE(m_scene.Initialise(World()));
    ASSERT_EQ(m_scene.GetCrateCount(), DemoScene::kCrateCount);
    const Vector4& half = m_scene.GetCrateHalfExtents();
    EXPECT_FLOAT_EQ(half.x, DemoPhysicsData::kCrateHalfExtent);
    EXPECT_FLOAT_EQ(half.y, DemoPhysicsData::kCrateHalfExtent);
    EXPECT_FLOAT_EQ(half.z, DemoPhysicsData::kCrateHalfExtent);
    EXPECT_FALSE(m_scene.AreCratesAsleep());

    for (int frame = 0; frame < kFrames; ++frame)
        m_scene.Step(kFrame);

    EXPECT_TRUE(m_scene.AreCratesAsleep());
    for (int32_t level = 0; level < m_scene.GetCrateCount(); ++level)
    {
        SCOPED_TRACE(level);
        const Matrix44& transform = m_scene.GetCrateTransform(level);
        const Vector4& centre = transform.m_rows[3];
        const float ideal = half.y * (1.0f + 2.0f * static_cast<float>(level));
        EXPECT_NEAR(centre.x, DemoScene::kStackX, kRestTolerance);
        EXPECT_NEAR(centre.z, DemoScene::kStackZ, kRestTolerance);
        EXPECT_LT(centre.y, ideal + kRestTolerance);
        EXPECT_GT(centre.y, ideal - kRestTolerance - (level > 0 ? kStackSettle : 0.0f));
        // Still upright: the local y axis points up.
        EXPECT_GT(transform.m_rows[1].y, 0.99f);
    }
}

TEST(DemoSceneWithoutData, WithoutTheArchiveNothingIsAddedToTheWorld)
{
    FileSystemTestScope files{EPlatformBackend_Null};
    ASSERT_TRUE(files.IsReady());
    PhysicsWorldService physics;
    physics.Initialise(1.0f / 120.0f);
    ASSERT_NE(physics.GetWorld(), nullptr);
    DemoScene scene;
    EXPECT_FALSE(scene.Initialise(*physics.GetWorld()));
    EXPECT_EQ(scene.GetCrateCount(), 0);
    EXPECT_EQ(physics.GetWorld()->m_bodyPool->GetActiveCount(), 0);
    EXPECT_EQ(physics.GetWorld()->GetGroundCallback(), nullptr);
}

TEST_F(DemoSceneTest, ShutdownTakesTheCratesOutOfTheWorld)
{
    ASSERT_TRUE(m_scene.Initialise(World()));
    m_scene.Shutdown();
    EXPECT_EQ(m_scene.GetCrateCount(), 0);
    EXPECT_EQ(World().m_bodyPool->GetActiveCount(), 0);
    EXPECT_EQ(World().GetGroundCallback(), &DemoSceneLevelGround) << "the scene leaves the world's ground alone";
    // The shapes' slot is free again: a second scene loads into it.
    ASSERT_TRUE(m_scene.Initialise(World()));
    EXPECT_EQ(World().m_bodyPool->GetActiveCount(), DemoScene::kCrateCount);
}

#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsWorld.h"
#include "physics/world/PhysicsWorldHooks.h"

#include "tests/physics/queries/RayQueryTestScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
constexpr float kHalf = 0.5f;
constexpr float kBoxMass = 1.0f;
/// Solid unit cube: m (2 h)² / 6.
constexpr float kInertia = kBoxMass * (2.0f * kHalf) * (2.0f * kHalf) / 6.0f;
constexpr float kFrame = 1.0f / 60.0f;
/// Ten seconds of frames: every box must be asleep by then.
constexpr int32_t kMaxFrames = 600;
/// How far a box may end up from where it was meant to come to rest, and how far into the ground its
/// lowest corner may ever be pushed.
constexpr float kRestTolerance = 0.05f;
/// With one impulse and a clamped push per contact and sub-step, a box landing on another settles a
/// few centimetres into it before both fall asleep; at most this much per level of the stack.
constexpr float kSettlePerLevel = 0.1f;
constexpr float kSinkTolerance = 0.05f;
/// Gap left between dropped boxes and under the lowest ones.
constexpr float kDropGap = 0.1f;

struct RestingBox
{
    PhysicsBody* m_body;
    Vector4 m_restPosition;
    int32_t m_level;
};

/// Boxes dropped on flat ground through the world's own step, with the game's surface table.
class BoxRest : public testing::Test
{
protected:
    BoxRest() : m_world(Capacities()) {}

    static PhysicsWorldCapacities Capacities()
    {
        PhysicsWorldCapacities capacities;
        capacities.m_bodies = 16;
        return capacities;
    }

    void SetUp() override
    {
        ASSERT_EQ(m_world.GetCreateResult(), 2);
        RayTestGround::Install(*m_world.Get(), 0.0f);
        m_world->SetSurfaceMaterialCallback(&SurfaceMaterialCallback);
        m_shapes.MakeBox({kHalf, kHalf, kHalf, 0.0f}, 0);
    }

    /// A box dropped from `kDropGap` per level above where it should rest, level 0 on the ground.
    void Drop(float x, float z, int32_t level, float yaw = 0.0f)
    {
        const float restY = kHalf + 2.0f * kHalf * static_cast<float>(level);
        const Vector4 rest(x, restY, z, 0.0f);
        PhysicsBody* body = nullptr;
        ASSERT_EQ(m_world->AddBody(&m_shapes.m_set, {x, restY + kDropGap * static_cast<float>(level + 1), z, 0.0f},
                                   Quaternion::FromAxisAngle({0.0f, 1.0f, 0.0f, 0.0f}, yaw), body),
                  2);
        body->SetMass(kBoxMass);
        body->SetInertia({kInertia, kInertia, kInertia, 0.0f});
        m_boxes.push_back({body, rest, level});
    }

    bool AllAsleep() const
    {
        return std::all_of(m_boxes.begin(), m_boxes.end(), [](const RestingBox& box) {
            return box.m_body->GetMotionState() == EMotionState_Asleep;
        });
    }

    /// The lowest corner of any box.
    float LowestCorner() const
    {
        float lowest = 1e9f;
        for (const RestingBox& box : m_boxes)
        {
            const Matrix44& m = box.m_body->GetTransform();
            const float reach = kHalf * (std::fabs(m.m_rows[0].y) + std::fabs(m.m_rows[1].y) + std::fabs(m.m_rows[2].y));
            lowest = std::min(lowest, m.m_rows[3].y - reach);
        }
        return lowest;
    }

    /// Steps frames until every box sleeps; answers the frames used (kMaxFrames when they never do).
    int32_t StepUntilAsleep()
    {
        int32_t frame = 0;
        for (; frame < kMaxFrames && !AllAsleep(); ++frame)
        {
            m_world->Step(kFrame);
            m_lowest = std::min(m_lowest, LowestCorner());
        }
        return frame;
    }

    void ExpectRestingWhereDropped() const
    {
        for (size_t index = 0; index < m_boxes.size(); ++index)
        {
            const RestingBox& box = m_boxes[index];
            EXPECT_EQ(box.m_body->GetMotionState(), EMotionState_Asleep) << "box " << index;
            const Vector4 position = box.m_body->GetPosition();
            EXPECT_NEAR(position.x, box.m_restPosition.x, kRestTolerance) << "box " << index;
            EXPECT_LT(position.y, box.m_restPosition.y + kRestTolerance) << "box " << index;
            EXPECT_GT(position.y, box.m_restPosition.y - kRestTolerance - kSettlePerLevel * static_cast<float>(box.m_level))
                << "box " << index;
            EXPECT_NEAR(position.z, box.m_restPosition.z, kRestTolerance) << "box " << index;
        }
        EXPECT_GT(m_lowest, -kSinkTolerance) << "a box sank into the ground";
    }

    ScopedPhysicsWorld m_world;
    RayTestShapes m_shapes;
    std::vector<RestingBox> m_boxes;
    float m_lowest = 1e9f;
};
} // namespace

TEST_F(BoxRest, BoxesSideBySideComeToRestAndSleep)
{
    for (int32_t column = 0; column < 4; ++column)
        Drop(1.2f * static_cast<float>(column), 0.0f, 0, 0.1f * static_cast<float>(column));
    EXPECT_LT(StepUntilAsleep(), kMaxFrames);
    ExpectRestingWhereDropped();
}

TEST_F(BoxRest, AStackComesToRestAndSleeps)
{
    for (int32_t level = 0; level < 3; ++level)
        Drop(0.0f, 0.0f, level);
    EXPECT_LT(StepUntilAsleep(), kMaxFrames);
    ExpectRestingWhereDropped();
}

TEST_F(BoxRest, StacksNextToEachOtherComeToRestAndSleep)
{
    for (int32_t column = 0; column < 3; ++column)
        for (int32_t level = 0; level < 2 + column % 2; ++level)
            Drop(1.05f * static_cast<float>(column), 0.3f * static_cast<float>(column), level);
    EXPECT_LT(StepUntilAsleep(), kMaxFrames);
    ExpectRestingWhereDropped();
}

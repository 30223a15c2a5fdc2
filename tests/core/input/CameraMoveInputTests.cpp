/*
 * Steps a camera move context through scripted key presses and checks the smoothed value it gives
 * for the left-right action. Each step polls the input service first and then updates the context,
 * so a queued key reaches the value within the same step. The value moves by a fraction of the
 * distance still to go, with a slower rate for rising than for falling, and ends exactly on its
 * target. A test has to call Make before it steps, as the context pointer starts out null.
 */
#include "core/input/CameraMoveInputDescriber.h"
#include "core/registry/DeleteObject.h"
#include "core/input/InputActions.h"
#include "core/input/InputContext.h"
#include "core/registry/ObjectPool.h"
#include "core/registry/ObjectPoolIds.h"
#include "tests/core/input/InputServiceFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr uint8_t kKeypad4 = 75;
constexpr uint8_t kKeypad6 = 77;
constexpr int kMoveLeftRight = EInputAction_Camera_Move_LeftRight;
constexpr int kMaxUpdates = 5000;

class CameraMoveInputTest : public InputServiceFixture
{
protected:
    CameraMoveInputTest()
    {
        for (int pool : {int(EObjectPool_InputContexts), int(EObjectPool_InputDescribers)})
        {
            // Reserves a pool just when it has no capacity yet, and remembers it, so that the
            // destructor gives back what this test took and leaves pools reserved elsewhere alone.
            if (ObjectPool::Table().Descriptor(pool).m_capacity == 0 && ObjectPool::Reserve(pool, 4) != nullptr)
                m_reserved.push_back(pool);
        }
        Start();
    }
    ~CameraMoveInputTest() override
    {
        // The context is deleted before the pools are released, while its storage still exists.
        if (m_context != nullptr)
            DeleteObject(m_context);
        for (int pool : m_reserved)
            ObjectPool::Release(pool);
    }

    void Make(int player)
    {
        m_context = CreateCameraInputContext(player);
        ASSERT_NE(m_context, nullptr);
    }
    float Step()
    {
        Poll();
        m_context->Update();
        return m_context->GetActionValue(kMoveLeftRight);
    }
    /// Steps until the value stops changing; the number of steps taken.
    int Settle()
    {
        float last = m_context->GetActionValue(kMoveLeftRight);
        for (int step = 1; step < kMaxUpdates; ++step)
        {
            const float value = Step();
            // An exact comparison is enough because the value snaps to its target. If it never
            // stands still, kMaxUpdates comes back and the callers' ASSERT_LT fails.
            if (value == last)
                return step;
            last = value;
        }
        return kMaxUpdates;
    }

    InputContext* m_context = nullptr;
    std::vector<int> m_reserved;
};

TEST_F(CameraMoveInputTest, HoldingAKeyRisesSlowlyAndSnapsToExactlyOne)
{
    Make(0);
    EXPECT_FLOAT_EQ(m_context->GetActionValue(kMoveLeftRight), 0.0f);
    Keys().QueueKey(kKeypad6, true);
    EXPECT_FLOAT_EQ(Step(), 0.005f);
    // The second step adds 0.005 of the remaining 0.995, giving 0.009975.
    EXPECT_FLOAT_EQ(Step(), 0.005f + 0.995f * 0.005f);
    ASSERT_LT(Settle(), kMaxUpdates);
    EXPECT_EQ(m_context->GetActionValue(kMoveLeftRight), 1.0f);

    // Release: falls by 0.05 of the remaining distance and snaps to exactly 0.
    Keys().QueueKey(kKeypad6, false);
    EXPECT_FLOAT_EQ(Step(), 0.95f);
    ASSERT_LT(Settle(), kMaxUpdates);
    EXPECT_EQ(m_context->GetActionValue(kMoveLeftRight), 0.0f);
}

TEST_F(CameraMoveInputTest, ReversingFallsUntilZeroIsPassedThenRises)
{
    Make(0);
    Keys().QueueKey(kKeypad6, true);
    Step();
    Settle();
    Keys().QueueKey(kKeypad6, false);
    Keys().QueueKey(kKeypad4, true);
    float value = Step();
    // With the opposite key down the target is -1, a distance of 2 from 1, so the first step falls
    // by 0.1 to 0.9.
    EXPECT_FLOAT_EQ(value, 1.0f - 2.0f * 0.05f);
    while (value > 0.0f)
    {
        const float before = value;
        value = Step();
        // The step that crosses zero is left unchecked here; its result is the starting point for
        // the last check.
        if (value > 0.0f)
        {
            EXPECT_FLOAT_EQ(value, before + (-1.0f - before) * 0.05f);
        }
    }
    // Past zero the magnitude grows, at the rise rate.
    const float before = value;
    EXPECT_FLOAT_EQ(Step(), before + (-1.0f - before) * 0.005f);
}

TEST_F(CameraMoveInputTest, SecondSpeedIsNeverActiveAndOtherPlayersReadNothing)
{
    Make(1);
    Keys().QueueKey(kKeypad6, true);
    for (int step = 0; step < 10; ++step)
        EXPECT_FLOAT_EQ(Step(), 0.0f);
    EXPECT_FALSE(m_context->IsActionActive(EInputAction_Camera_SecondSpeed));
    EXPECT_FALSE(m_context->WasActionActive(EInputAction_Camera_SecondSpeed));
    EXPECT_FLOAT_EQ(m_context->GetActionValue(EInputAction_Camera_SecondSpeed), 0.0f);
    // Walks the enum values in between, so every action numbered from the first to the last is
    // checked.
    for (int action = EInputAction_Camera_Move_BackForward; action <= EInputAction_Camera_Rotate_Z; ++action)
        EXPECT_FLOAT_EQ(m_context->GetActionValue(action), 0.0f) << action;
}
}  // namespace

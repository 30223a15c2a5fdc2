// Escape in play, read as the session reads it: through an input context its pause describer
// fills, made with the session in the pools the game root reserves. A press pauses; a key held
// while play was away (in the garage, say) is no press when play comes back.
#include "core/input/InputService.h"
#include "core/platform/PlatformService.h"
#include "core/registry/ObjectPool.h"
#include "core/registry/ObjectPoolIds.h"
#include "platform/null/ScriptedKeyboardMouseDevice.h"
#include "tests/game/session/SessionFixture.h"
#include "tests/support/NullPlatformScope.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr int kEscapeTestPoolSize = 4;

/// The input pools the game root reserves, reserved before the session is made.
class EscapeInputPools
{
protected:
    EscapeInputPools()
    {
        for (int pool : {int(EObjectPool_InputContexts), int(EObjectPool_InputDescribers)})
        {
            if (ObjectPool::Table().Descriptor(pool).m_capacity == 0 &&
                ObjectPool::Reserve(pool, kEscapeTestPoolSize) != nullptr)
                m_reserved.push_back(pool);
        }
    }
    ~EscapeInputPools()
    {
        for (int pool : m_reserved)
            ObjectPool::Release(pool);
    }
    std::vector<int> m_reserved;
};

class SessionEscapeTest : private EscapeInputPools, public SessionFixture
{
protected:
    SessionEscapeTest()
        : m_savedPlatformService(GetService<PlatformService>(EService_PlatformService)),
          m_savedInput(GetService<InputService>(EService_InputService))
    {
        SetService<PlatformService>(EService_PlatformService, &m_platformService);
        SetService<InputService>(EService_InputService, &m_input);
        (void)m_input.Start();
    }
    ~SessionEscapeTest() override
    {
        m_input.Stop();
        SetService<InputService>(EService_InputService, m_savedInput);
        SetService<PlatformService>(EService_PlatformService, m_savedPlatformService);
    }

    bool PoolsAreTheTests() const { return m_reserved.size() == 2; }
    /// The key goes down or up, and the input service reads it (8 ms on).
    void Key(bool down)
    {
        static_cast<ScriptedKeyboardMouseDevice&>(GetPlatform()->GetKeyboardMouse())
            .QueueKey(uint8_t(SessionController::kEscapeKey), down);
        m_platform.Clock().AdvanceSeconds(0.008);
        m_input.Update();
    }

    NullPlatformScope m_platform;
    PlatformService m_platformService;
    InputService m_input;

private:
    PlatformService* m_savedPlatformService;
    InputService* m_savedInput;
};
} // namespace

TEST_F(SessionEscapeTest, EscapePausesAndAKeyHeldWhilePlayWasAwayDoesNot)
{
    if (PoolsAreTheTests())
    {
        EXPECT_EQ(ObjectPool::FreeCount(EObjectPool_InputDescribers), kEscapeTestPoolSize - 1)
            << "the session's pause describer";
    }
    m_session->Exit();
    Key(true);
    m_session->Enter();
    Key(true);
    m_session->Update();
    EXPECT_FALSE(m_session->GetPauseMenu().IsOpen()) << "held since before play came back";
    Key(false);
    m_session->Update();
    Key(true);
    m_session->Update();
    EXPECT_TRUE(m_session->GetPauseMenu().IsOpen()) << "a press pauses";
}

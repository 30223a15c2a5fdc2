// The owned pools hand a dry pool's idle effect to the asker after asking each held effect once
// whether it is idle.
#include "effects/manager/EffectPool.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
/// An effect that counts the times the pool asks whether it is idle.
class CountedIdleEffect
{
public:
    void Restart() {}
    bool IsIdle() const
    {
        ++m_asked;
        return m_idle;
    }

    bool m_idle = false;
    mutable int m_asked = 0;
};

class FixedPriorityHolder final : public EffectOwner
{
public:
    int32_t GetEffectPriority() const override { return EffectOwner::kVehiclePriority; }
};
} // namespace

TEST(OwnedEffectPoolTest, ADryPoolAsksEachHeldEffectOnceWhetherItIsIdle)
{
    OwnedEffectPool<CountedIdleEffect, CountedIdleEffect, 2> pool;
    pool.AddFree(std::make_unique<CountedIdleEffect>());
    pool.AddFree(std::make_unique<CountedIdleEffect>());
    FixedPriorityHolder first;
    FixedPriorityHolder second;
    FixedPriorityHolder third;
    CountedIdleEffect* a = nullptr;
    CountedIdleEffect* b = nullptr;
    CountedIdleEffect* c = nullptr;
    pool.Acquire(&first, &a);
    pool.Acquire(&second, &b);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    b->m_idle = true;
    CountedIdleEffect* const idle = b;

    pool.Acquire(&third, &c);
    EXPECT_EQ(c, idle) << "the idle one goes to the asker";
    EXPECT_EQ(b, nullptr) << "its former holder's field is cleared";
    EXPECT_EQ(a->m_asked, 1);
    EXPECT_EQ(idle->m_asked, 1) << "one search, not two";
}

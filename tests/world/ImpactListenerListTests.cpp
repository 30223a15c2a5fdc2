// The impact listener list: at most five listeners, a report reaching those whose object is in it,
// and listeners that add or remove listeners while they hear a report.
#include "physics/world/PhysicsBody.h"
#include "world/ImpactListenerList.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
// One report as a listener got it. The values are copied, so a test can look at them after Notify
// has returned; a null m_other is a valid report, not an unset one.
struct Heard
{
    PhysicsBody* m_other = nullptr;
    Vector4 m_impulse{};
    float m_magnitude = 0.0f;
    bool m_weaponHit = false;
};

// Watches one object, fixed at construction, and keeps what it hears in order. m_onImpact is
// optional and lets a test act on the list from inside a report.
class TestListener final : public ImpactListener
{
public:
    explicit TestListener(PhysicsBody* watched) : m_watched(watched) {}
    PhysicsBody* GetWatchedObject() const override { return m_watched; }
    void OnImpact(PhysicsBody* other, const Vector4& impulse, float magnitude, bool weaponHit) override
    {
        // Stored before the callback runs, so a report counts as heard even when the callback
        // removes this very listener.
        m_heard.push_back(Heard{other, impulse, magnitude, weaponHit});
        if (m_onImpact)
            m_onImpact();
    }

    PhysicsBody* m_watched;
    std::vector<Heard> m_heard;
    std::function<void()> m_onImpact;
};

PhysicsBody s_bodies[3];
// The w of 7 tells the two possible lengths apart: over x, y and z it is sqrt(9 + 16) = 5, with w
// it would be sqrt(74), about 8.6.
const Vector4 kImpulse{3.0f, 4.0f, 0.0f, 7.0f};
} // namespace

TEST(ImpactListenerList, HoldsFiveAndRemovingOneMakesRoom)
{
    ImpactListenerList list;
    // All six exist before the first Add, and the vector is not resized later: the list is given
    // pointers to its elements, which a reallocation would leave dangling.
    std::vector<TestListener> listeners(6, TestListener(&s_bodies[0]));
    for (TestListener& listener : listeners)
        list.Add(&listener);
    EXPECT_EQ(list.GetCount(), 5);
    list.Notify(&s_bodies[0], &s_bodies[1], kImpulse, 0);
    EXPECT_TRUE(listeners[5].m_heard.empty()) << "the sixth was not added";
    list.Remove(&listeners[2]);
    // The removal brought the count to 4, so the listener refused before now fits and the count is
    // 5 again.
    list.Add(&listeners[5]);
    EXPECT_EQ(list.GetCount(), 5);
    list.Notify(&s_bodies[0], &s_bodies[1], kImpulse, 0);
    EXPECT_EQ(listeners[5].m_heard.size(), 1u);
    EXPECT_EQ(listeners[2].m_heard.size(), 1u) << "the removed one heard only the first report";
}

TEST(ImpactListenerList, AReportReachesTheListenersOfEitherObjectWithTheOtherOne)
{
    ImpactListenerList list;
    TestListener onA(&s_bodies[0]);
    TestListener onB(&s_bodies[1]);
    TestListener elsewhere(&s_bodies[2]);
    TestListener watchingNone(nullptr);
    for (TestListener* listener : {&onA, &onB, &elsewhere, &watchingNone})
        list.Add(listener);
    list.Notify(&s_bodies[0], &s_bodies[1], kImpulse, 0);
    ASSERT_EQ(onA.m_heard.size(), 1u);
    EXPECT_EQ(onA.m_heard[0].m_other, &s_bodies[1]);
    EXPECT_FLOAT_EQ(onA.m_heard[0].m_magnitude, 5.0f) << "the length over x, y and z";
    EXPECT_FLOAT_EQ(onA.m_heard[0].m_impulse.w, 7.0f);
    EXPECT_FALSE(onA.m_heard[0].m_weaponHit);
    ASSERT_EQ(onB.m_heard.size(), 1u);
    EXPECT_EQ(onB.m_heard[0].m_other, &s_bodies[0]);
    EXPECT_TRUE(elsewhere.m_heard.empty());
    EXPECT_TRUE(watchingNone.m_heard.empty()) << "a contact of nothing does not reach a listener watching none";

    // A weapon hit on A, B none; then a contact between nothing and nothing.
    list.Notify(&s_bodies[0], nullptr, kImpulse, 1);
    ASSERT_EQ(onA.m_heard.size(), 2u);
    EXPECT_EQ(onA.m_heard[1].m_other, nullptr);
    EXPECT_TRUE(onA.m_heard[1].m_weaponHit);
    list.Notify(nullptr, nullptr, kImpulse, 0);
    // Two from onA and one from onB. The report between nothing and nothing adds none, although
    // watchingNone's null equals both sides.
    EXPECT_EQ(onA.m_heard.size() + onB.m_heard.size() + watchingNone.m_heard.size(), 3u);
}

TEST(ImpactListenerList, ATwiceAddedListenerHearsTwiceAndOneRemoveClearsBoth)
{
    ImpactListenerList list;
    TestListener listener(&s_bodies[0]);
    list.Add(&listener);
    list.Add(&listener);
    // The watched object is the second argument here, so the match is tried on that side too.
    list.Notify(&s_bodies[1], &s_bodies[0], kImpulse, 0);
    EXPECT_EQ(listener.m_heard.size(), 2u);
    list.Remove(&listener);
    EXPECT_EQ(list.GetCount(), 0);
    list.Notify(&s_bodies[1], &s_bodies[0], kImpulse, 0);
    EXPECT_EQ(listener.m_heard.size(), 2u);
}

TEST(ImpactListenerList, ChangesMadeWhileHearingTakeEffectAfterTheReport)
{
    ImpactListenerList list;
    TestListener first(&s_bodies[0]);
    TestListener second(&s_bodies[0]);
    TestListener added(&s_bodies[0]);
    // The first removes itself and the second, and adds another.
    first.m_onImpact = [&] {
        list.Remove(&first);
        list.Remove(&second);
        list.Add(&added);
    };
    // Goes in ahead of the second: with listeners called in the order they were added, the second
    // is removed before its own turn comes, which is the case to test.
    list.Add(&first);
    list.Add(&second);
    list.Notify(&s_bodies[0], nullptr, kImpulse, 0);
    EXPECT_EQ(first.m_heard.size(), 1u);
    EXPECT_EQ(second.m_heard.size(), 1u) << "removed during the report, it still hears that report";
    EXPECT_TRUE(added.m_heard.empty()) << "added during the report, it hears the next one";
    // The list now holds the added listener alone, so the callback with its removals does not run
    // again.
    list.Notify(&s_bodies[0], nullptr, kImpulse, 0);
    EXPECT_EQ(first.m_heard.size(), 1u);
    EXPECT_EQ(second.m_heard.size(), 1u);
    EXPECT_EQ(added.m_heard.size(), 1u);
}

/*
 * Checks small framework services: a slot that passes an integer to its current target, a holder
 * for the window and module handles, and the game clock record. The first two are used directly
 * and then made through the service registry, while the clock is reached through its slot in the
 * service table. A test that fills a slot puts the previous occupant back.
 */
#include "core/app/application/ForwardingSlot.h"
#include "core/app/timing/GameClock.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/app/application/WindowService.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
class RecordingTarget final : public ForwardingTarget
{
public:
    void OnForward(int argument) override { m_received.push_back(argument); }
    std::vector<int> m_received;
};

TEST(ForwardingSlotTest, ForwardsOnlyWhileATargetIsSet)
{
    ForwardingSlot slot;
    RecordingTarget target;
    slot.Forward(1);
    slot.SetTarget(&target);
    slot.Forward(2);
    slot.Forward(-3);
    // Init drops the target, so 4 is lost just like the 1 sent before a target was set. Of the
    // five values only 2 and -3 arrive.
    slot.Init();
    slot.Forward(4);
    slot.SetTarget(&target);
    slot.SetTarget(nullptr);
    slot.Forward(5);
    EXPECT_EQ(target.m_received, (std::vector<int>{2, -3}));
}

TEST(WindowServiceTest, HandsOutTheWindowItWasGiven)
{
    WindowService service;
    EXPECT_EQ(service.Window(), nullptr);
    EXPECT_EQ(service.Instance(), nullptr);
    // An invented address is enough because the test only compares the handle.
    WindowHandle window = reinterpret_cast<WindowHandle>(uintptr_t{0x1000});
    int module = 0;
    service.Init(window, &module);
    EXPECT_EQ(service.Window(), window);
    EXPECT_EQ(service.Instance(), &module);
}

TEST(GameClockTest, IsAZeroedPlainRecordInItsSlot)
{
    GameClock* const previous = GetService<GameClock>(EService_GameClock);
    GameClock* clock = StoreCreatedService<GameClock>(EService_GameClock);
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(GameClock::Get(), clock);
    EXPECT_EQ(clock->m_interpolationFraction, 0.0f);
    EXPECT_EQ(clock->m_worldTickCount, 0);
    clock->m_interpolationFraction = 0.5f;
    clock->m_worldTickCount = 120;
    EXPECT_EQ(GameClock::Get()->m_worldTickCount, 120);
    // Destroying also empties the slot, and the clock pointer must not be used from here on.
    DestroyPlainService(EService_GameClock);
    EXPECT_EQ(GameClock::Get(), nullptr);
    SetService<GameClock>(EService_GameClock, previous);
}

TEST(SmallFrameworkServicesTest, AreMadeByTheirServiceNumbers)
{
    ForwardingSlot* slot = CreateService<ForwardingSlot>(EService_ForwardingSlot);
    WindowService* window = CreateService<WindowService>(EService_WindowService);
    ASSERT_NE(slot, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(slot->GetTarget(), nullptr);
    EXPECT_EQ(window->Window(), nullptr);
    // The objects came from CreateService, so the test has to delete them itself.
    DeleteObject(slot);
    DeleteObject(window);
}
}  // namespace

/*
 * Checks how pointer input travels from the router's entry points to the handlers, and how show
 * and hide requests reach the listener. The router goes through its views and, for each, through
 * its handlers, so the shared log shows both the contents and the order of deliveries. A listener
 * must be set for the router to act on input, list changes or show requests. The last tests put
 * the router in its service slot, where PointerState finds it and registers itself as that
 * listener.
 */
#include "core/app/pointer/PointerState.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "core/app/pointer/UiPointerRouter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
/// Stand-ins for render views: the router only passes them on.
RenderView* const kViewA = reinterpret_cast<RenderView*>(uintptr_t{0xA0});
// A second distinct address, so that the log shows which view a delivery was for.
RenderView* const kViewB = reinterpret_cast<RenderView*>(uintptr_t{0xB0});

// One handler call with its arguments. The defaulted comparison checks the floats exactly, which
// works because the coordinates are expected to pass through unchanged.
struct Delivery
{
    char m_handler;
    int m_kind;
    uint32_t m_flags;
    RenderView* m_view;
    float m_x;
    float m_y;

    bool operator==(const Delivery&) const = default;
};

/// Writes every event it is handed into a shared log, tagged with its name.
class RecordingHandler final : public UiPointerHandler
{
public:
    // The log is held by reference, so it has to outlive the handler. Sharing one log between
    // handlers is what makes their relative order visible.
    RecordingHandler(char name, std::vector<Delivery>& log) : m_name(name), m_log(log) {}

    void OnPointerEvent(int kind, uint32_t flags, RenderView* view, float x, float y) override
    {
        m_log.push_back({m_name, kind, flags, view, x, y});
    }

private:
    char m_name;
    std::vector<Delivery>& m_log;
};

class PointerRecordingListener final : public UiPointerListener
{
public:
    void OnShowPointer(int argument, bool show) override { m_calls.push_back({argument, show}); }

    std::vector<std::pair<int, bool>> m_calls;
};

class UiPointerRouterTest : public testing::Test
{
protected:
    UiPointerRouterTest()
    {
        // Init clears the listener, so it has to run before SetListener; the other way round the
        // router would ignore what the tests do.
        m_router.Init();
        m_router.SetListener(&m_listener);
    }

    UiPointerRouter m_router;
    PointerRecordingListener m_listener;
    // Declared before the two handlers, which bind a reference to it.
    std::vector<Delivery> m_log;
    RecordingHandler m_first{'1', m_log};
    RecordingHandler m_second{'2', m_log};
};

TEST_F(UiPointerRouterTest, EachHandlerSeesAnEventOncePerViewViewsOuter)
{
    m_router.AddView(kViewA);
    m_router.AddView(kViewB);
    m_router.AddHandler(&m_first);
    m_router.AddHandler(&m_second);

    m_router.OnButton0Pressed(true, false, 0.25f, 0.5f);

    // Two views and two handlers give four deliveries. The first view is finished for both
    // handlers before the second one starts. Only the first modifier was pressed, so only its flag
    // is set.
    const std::vector<Delivery> expected = {
        {'1', EPointerEvent_Button0Pressed, EPointerModifier_First, kViewA, 0.25f, 0.5f},
        {'2', EPointerEvent_Button0Pressed, EPointerModifier_First, kViewA, 0.25f, 0.5f},
        {'1', EPointerEvent_Button0Pressed, EPointerModifier_First, kViewB, 0.25f, 0.5f},
        {'2', EPointerEvent_Button0Pressed, EPointerModifier_First, kViewB, 0.25f, 0.5f},
    };
    EXPECT_EQ(m_log, expected);
}

using RouterEntry = void (UiPointerRouter::*)(bool, bool, float, float);

// Pairs an entry point with the kind it must report, so one loop can call them through member
// pointers.
struct EntryCase
{
    RouterEntry m_entry;
    int m_kind;
};

TEST_F(UiPointerRouterTest, EveryEntryDispatchesItsOwnKindAndModifiers)
{
    const EntryCase entries[] = {
        {&UiPointerRouter::OnButton0Pressed, EPointerEvent_Button0Pressed},
        {&UiPointerRouter::OnButton0Released, EPointerEvent_Button0Released},
        {&UiPointerRouter::OnButton0Other, EPointerEvent_Button0Other},
        {&UiPointerRouter::OnButton2Pressed, EPointerEvent_Button2Pressed},
        {&UiPointerRouter::OnButton2Released, EPointerEvent_Button2Released},
        {&UiPointerRouter::OnButton2Other, EPointerEvent_Button2Other},
        {&UiPointerRouter::OnButton1Pressed, EPointerEvent_Button1Pressed},
        {&UiPointerRouter::OnButton1Released, EPointerEvent_Button1Released},
        {&UiPointerRouter::OnButton1Other, EPointerEvent_Button1Other},
        {&UiPointerRouter::OnPointerMoved, EPointerEvent_Moved},
        {&UiPointerRouter::OnWheelUp, EPointerEvent_WheelUp},
        {&UiPointerRouter::OnWheelDown, EPointerEvent_WheelDown},
    };
    m_router.AddView(kViewA);
    m_router.AddHandler(&m_first);
    for (const EntryCase& entry : entries)
    {
        // Cleared on each pass, so that the comparison sees just the delivery of the current
        // entry.
        m_log.clear();
        (m_router.*entry.m_entry)(false, true, 0.75f, 0.125f);
        const std::vector<Delivery> expected = {{'1', entry.m_kind, EPointerModifier_Second, kViewA, 0.75f, 0.125f}};
        EXPECT_EQ(m_log, expected) << "kind " << entry.m_kind;
    }
    m_log.clear();
    // The loop sets only the second modifier. These two calls add the remaining edges: both flags
    // joined together, and none at all.
    m_router.OnPointerMoved(true, true, 0.0f, 0.0f);
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_EQ(m_log[0].m_flags, uint32_t{EPointerModifier_First | EPointerModifier_Second});
    m_log.clear();
    m_router.OnPointerMoved(false, false, 0.0f, 0.0f);
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_EQ(m_log[0].m_flags, 0u);
}

TEST_F(UiPointerRouterTest, RemovingTakesTheFirstEqualEntryOnly)
{
    m_router.AddView(kViewA);
    m_router.AddView(kViewB);
    m_router.AddView(kViewA);
    // This address was not added, so the count must stay at 3.
    m_router.RemoveView(reinterpret_cast<RenderView*>(uintptr_t{0xC0}));
    EXPECT_EQ(m_router.ViewCount(), 3u);
    // The list A, B, A becomes B, A. Removing the last match would leave A, B, and removing each
    // match would leave B alone; the delivery order below tells these apart.
    m_router.RemoveView(kViewA);
    m_router.AddHandler(&m_first);
    m_router.AddHandler(&m_second);
    m_router.RemoveHandler(&m_first);

    m_router.OnWheelUp(false, false, 0.5f, 0.5f);
    const std::vector<Delivery> expected = {
        {'2', EPointerEvent_WheelUp, 0u, kViewB, 0.5f, 0.5f},
        {'2', EPointerEvent_WheelUp, 0u, kViewA, 0.5f, 0.5f},
    };
    EXPECT_EQ(m_log, expected);
}

TEST_F(UiPointerRouterTest, WithoutAListenerNothingChangesAndNothingIsDelivered)
{
    m_router.AddView(kViewA);
    m_router.AddHandler(&m_first);
    // One view and one handler are already in the lists, so both a wrongly accepted addition and a
    // wrongly accepted removal would show.
    m_router.SetListener(nullptr);

    m_router.AddView(kViewB);
    m_router.AddHandler(&m_second);
    m_router.RemoveView(kViewA);
    m_router.RemoveHandler(&m_first);
    m_router.ShowPointer(0, true);
    m_router.OnButton1Pressed(false, false, 0.1f, 0.1f);
    EXPECT_EQ(m_router.ViewCount(), 1u);
    EXPECT_EQ(m_router.HandlerCount(), 1u);
    // Even the show counter stands still, so requests made without a listener are not caught up
    // later.
    EXPECT_EQ(m_router.GetShowCounter(), 0);
    EXPECT_TRUE(m_log.empty());

    // With the listener back, the lists kept before are used again.
    m_router.SetListener(&m_listener);
    m_router.OnButton1Pressed(false, false, 0.1f, 0.1f);
    const std::vector<Delivery> expected = {{'1', EPointerEvent_Button1Pressed, 0u, kViewA, 0.1f, 0.1f}};
    EXPECT_EQ(m_log, expected);
}

TEST_F(UiPointerRouterTest, TheListenerHearsOnlyWhenTheCountCrossesItsEdges)
{
    m_router.ShowPointer(7, false);   // 0 → -1: hide
    m_router.ShowPointer(8, false);   // -2
    m_router.ShowPointer(9, true);    // -1, a show that does not reach 0
    m_router.ShowPointer(10, true);   // 0: show
    m_router.ShowPointer(11, true);   // 1
    m_router.ShowPointer(12, false);  // 0, a hide that does not reach -1
    // Of six calls only the step from 0 to -1 and the one from -1 to 0 are reported, each with the
    // argument of the call that caused it.
    const std::vector<std::pair<int, bool>> expected = {{7, false}, {10, true}};
    EXPECT_EQ(m_listener.m_calls, expected);
    EXPECT_EQ(m_router.GetShowCounter(), 0);

    // Raises the counter to 1, so the check after Init proves a reset and not just an untouched
    // zero.
    m_router.ShowPointer(0, true);
    m_router.Init();
    EXPECT_EQ(m_router.GetShowCounter(), 0);
    EXPECT_EQ(m_router.GetListener(), nullptr);
}

TEST_F(UiPointerRouterTest, FullListsRefuseMore)
{
    // The same view can fill the list because duplicates are accepted. The one addition too many
    // is dropped.
    for (uint32_t i = 0; i < UiPointerRouter::kMaxViews + 1; ++i)
        m_router.AddView(kViewA);
    EXPECT_EQ(m_router.ViewCount(), UiPointerRouter::kMaxViews);
    // RecordingHandler has no default constructor, so the five initialisers must match
    // kMaxHandlers + 1 exactly. Changing the limit from 4 means changing this list too.
    RecordingHandler extra[UiPointerRouter::kMaxHandlers + 1] = {{'a', m_log}, {'b', m_log}, {'c', m_log},
                                                                 {'d', m_log}, {'e', m_log}};
    for (RecordingHandler& handler : extra)
        m_router.AddHandler(&handler);
    EXPECT_EQ(m_router.HandlerCount(), UiPointerRouter::kMaxHandlers);
}

/// The router in its service slot, as the pointer state finds it.
class PointerStateTest : public testing::Test
{
protected:
    PointerStateTest() : m_previous(GetService<UiPointerRouter>(EService_UiPointerRouter))
    {
        SetService<UiPointerRouter>(EService_UiPointerRouter, &m_router);
        m_router.Init();
    }
    // Puts the earlier router back before m_router dies, so the slot does not point at a dead
    // object.
    ~PointerStateTest() override { SetService<UiPointerRouter>(EService_UiPointerRouter, m_previous); }

    UiPointerRouter m_router;
    UiPointerRouter* m_previous;
};

TEST_F(PointerStateTest, ListensToTheRouterWhileItLivesAndKeepsTheShowFlag)
{
    {
        PointerState state;
        EXPECT_EQ(m_router.GetListener(), &state);
        EXPECT_FALSE(state.IsCursorVisible());
        // The hide has to come first. It takes the counter from 0 to -1, so that the show climbs
        // back to 0 and is reported. A show alone would go from 0 to 1, and the state would not
        // hear of it.
        m_router.ShowPointer(0, false);
        m_router.ShowPointer(0, true);
        EXPECT_TRUE(state.IsCursorVisible());
        m_router.ShowPointer(0, false);
        EXPECT_FALSE(state.IsCursorVisible());
    }
    // The state has to unregister in its destructor, or the router would call a dead listener.
    EXPECT_EQ(m_router.GetListener(), nullptr);
}

TEST(PointerStateWithoutRouterTest, StandsAloneWhenNoRouterExists)
{
    UiPointerRouter* const previous = GetService<UiPointerRouter>(EService_UiPointerRouter);
    // The slot stays empty until after the inner block, so both the constructor and the destructor
    // of the state run without a router.
    SetService<UiPointerRouter>(EService_UiPointerRouter, nullptr);
    {
        PointerState state;
        EXPECT_FALSE(state.IsCursorVisible());
    }
    SetService<UiPointerRouter>(EService_UiPointerRouter, previous);
}
}  // namespace

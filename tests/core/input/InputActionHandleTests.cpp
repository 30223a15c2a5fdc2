// An action handle reads its domain's state of the action: active while pressed and not blocked by
// the domain; without a domain or a state the action is never active.
#include "core/input/InputActionHandle.h"
#include "core/input/InputActions.h"
#include "core/input/InputBinding.h"

#include <gtest/gtest.h>

namespace
{
// Hands out a pointer to its own state for one action and null for any other, so a test can change
// the state in place between two questions to the handle.
class OneActionDomain final : public InputActionSource
{
public:
    const InputActionState* GetActionState(int action) override
    {
        return action == EInputAction_Alt_Pause ? &m_state : nullptr;
    }
    InputActionState m_state;
};
} // namespace

TEST(InputActionHandleTest, FollowsTheDomainsStateOfItsAction)
{
    OneActionDomain domain;
    InputActionHandle pause(EInputAction_Alt_Pause, &domain);
    EXPECT_FALSE(pause.IsActive());
    EXPECT_FALSE(pause.IsBlocked()) << "a handle starts unblocked";

    domain.m_state.m_value = 1.0f;
    EXPECT_TRUE(pause.IsActive()) << "the handle reads the state the domain keeps, not a copy";
    // The value stays at 1, so the blocked flag alone turns the answer to false.
    domain.m_state.m_blocked = true;
    EXPECT_FALSE(pause.IsActive()) << "held since the domain blocked it";
}

TEST(InputActionHandleTest, LatchHoldsBackAPressHeldThroughASwitchUntilItIsReleased)
{
    OneActionDomain domain;
    InputActionHandle pause(EInputAction_Alt_Pause, &domain);
    domain.m_state.m_value = 1.0f;
    // Latching while the value is 1 marks this press as an old one: IsActive still reports it,
    // IsPressed does not.
    pause.Latch();
    EXPECT_TRUE(pause.IsActive());
    EXPECT_FALSE(pause.IsPressed()) << "held while the handle was idle";

    domain.m_state.m_value = 0.0f;
    // Latches again while the value is 0, so that the following 1 reads as a new press.
    pause.Latch();
    domain.m_state.m_value = 1.0f;
    EXPECT_TRUE(pause.IsPressed()) << "a press after the release counts";
}

TEST(InputActionHandleTest, WithoutADomainOrAStateTheActionIsNeverActive)
{
    OneActionDomain domain;
    domain.m_state.m_value = 1.0f;
    // The domain's one state is at 1, so the false comes from the null state it returns for this
    // other action.
    EXPECT_FALSE(InputActionHandle(EInputAction_Launch_Map, &domain).IsActive());
    EXPECT_FALSE(InputActionHandle(EInputAction_Alt_Pause, nullptr).IsActive());
}

/*
 * Drives a CompositeGameState and, for the capacity limit, a bare ChildStateList, using real
 * services from the registry as the child states. SwitchTo, RequestNext and RequestPrevious only
 * note which child is wanted; ApplyPendingSwitch carries the request out and answers whether
 * anything switched. The logging states write their calls to one shared log, which lets a test
 * compare the exact order of enter, exit, update and destroy. The fixture registers the creators
 * before each test and destroys the services afterwards, while the registry scope is still in
 * place.
 */
#include "core/app/flow/ChildStateList.h"
#include "core/app/flow/CompositeGameState.h"
#include "core/app/flow/GameState.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "tests/support/ServiceRegistryScope.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Service numbers of the states these tests make; the scope restores whatever they had.
constexpr int kStateA = 190;
constexpr int kStateB = 191;
constexpr int kStateC = 192;
constexpr int kNested = 193;      ///< a composite child of the composite under test
constexpr int kNestedX = 195;
constexpr int kNestedY = 196;
constexpr int kNotAChild = 197;

// Shared by all the states, so it also collects what setup steps cause. SetUp empties it, and
// tests that check a later step clear it again just before that step.
std::vector<std::string> s_log;

/// A leaf state that logs what the list calls on it, as "<call> <number>".
class LoggingState final : public GameState
{
public:
    explicit LoggingState(int number) : m_number(number) {}
    // The entry proves that removing a child really destroys its state. TearDown adds such entries
    // too, which the next SetUp wipes.
    ~LoggingState() override { Log("destroy"); }

    void Update() override { Log("update"); }
    void Enter() override { Log("enter"); }
    void Exit() override { Log("exit"); }

private:
    void Log(const char* call) { s_log.push_back(std::string(call) + " " + std::to_string(m_number)); }
    int m_number;
};

/// A composite child whose own children are kNestedX and kNestedY.
class NestedComposite final : public CompositeGameState
{
public:
    void Enter() override
    {
        // Logged before the base call, so this entry comes ahead of the entry of the child that
        // the base enters.
        s_log.push_back("enter nested");
        CompositeGameState::Enter();
    }
    void Exit() override
    {
        // The base goes first, so the inner child's exit is logged before this composite's own.
        CompositeGameState::Exit();
        s_log.push_back("exit nested");
    }
};

/// A leaf state that does nothing.
class SilentState final : public GameState
{
public:
    void Update() override {}
    void Enter() override {}
    void Exit() override {}
};

// The number is a template argument because a registered creator takes no arguments; each number
// therefore gets a function of its own.
template <int Number>
void* CreateLoggingState()
{
    // The cast comes before the conversion to void* because the slot is read back as a GameState.
    // The untyped pointer must hold the address of that base.
    return static_cast<GameState*>(new LoggingState(Number));
}

class ChildStateListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_log.clear();
        for (const auto& [number, creator] : {std::pair{kStateA, &CreateLoggingState<kStateA>},
                                             std::pair{kStateB, &CreateLoggingState<kStateB>},
                                             std::pair{kStateC, &CreateLoggingState<kStateC>},
                                             std::pair{kNestedX, &CreateLoggingState<kNestedX>},
                                             std::pair{kNestedY, &CreateLoggingState<kNestedY>}})
        {
            RegisterService(creator, number);
        }
        RegisterService(&CreateOnHeap<NestedComposite, GameState>, kNested);
    }

    void TearDown() override
    {
        // The inner children go before the composite that holds them. No test fills all six slots
        // at this point, so the call is also made for empty ones.
        for (int number : {kNestedX, kNestedY, kNested, kStateA, kStateB, kStateC})
        {
            DestroyServiceInSlot<GameState>(number);
        }
    }

    /// A composite (the owner under test) with children A, B and C, in that order.
    void AddThree()
    {
        m_owner.AddChild(kStateA);
        m_owner.AddChild(kStateB);
        m_owner.AddChild(kStateC);
    }

    /// Applies the pending switch and answers the child current afterwards.
    int Switch()
    {
        // The answer is dropped here; tests that care whether a switch happened call
        // ApplyPendingSwitch themselves.
        m_owner.ApplyPendingSwitch();
        return m_owner.GetCurrentStateId();
    }

    // Declared before m_owner and so destroyed after it: the registry gets its former contents
    // back only once the composite is gone.
    ServiceRegistryScope m_registry;
    CompositeGameState m_owner;
};
} // namespace

TEST_F(ChildStateListTest, AddedChildLivesInTheServiceTableWithTheOwnerAsParent)
{
    GameState* child = m_owner.AddChild(kStateA);

    ASSERT_NE(child, nullptr);
    EXPECT_EQ(GetServiceInSlot<GameState>(kStateA), child);
    EXPECT_EQ(child->GetParent(), &m_owner);
    EXPECT_EQ(m_owner.GetCurrentStateId(), -1) << "nothing is current before Enter";
}

TEST_F(ChildStateListTest, EnterEntersTheFirstChildAndUpdateReachesIt)
{
    AddThree();

    m_owner.Enter();
    m_owner.Update();

    EXPECT_EQ(m_owner.GetCurrentStateId(), kStateA);
    EXPECT_EQ(s_log, (std::vector<std::string>{"enter 190", "update 190"}));
}

TEST_F(ChildStateListTest, RequestNextWalksThroughTheChildrenAndWrapsToTheTarget)
{
    AddThree();
    m_owner.Enter();
    // The target is the second child, so a wrap can be told from a plain return to the first: the
    // walk is A, B, C, B.
    m_owner.SetWrapTarget(kStateB);

    m_owner.RequestNext();
    EXPECT_EQ(Switch(), kStateB);
    m_owner.RequestNext();
    EXPECT_EQ(Switch(), kStateC);
    m_owner.RequestNext();
    EXPECT_EQ(Switch(), kStateB) << "past the last child the wrap target is requested";
}

TEST_F(ChildStateListTest, RequestsBeforeTheSwitchMoveFromTheRequestedChild)
{
    AddThree();
    m_owner.Enter();
    m_owner.SetWrapTarget(kStateB);

    // The three requests move the wanted child from A to B, then to C, then past the end to the
    // wrap target B. One switch then goes straight from A to B.
    m_owner.RequestNext();
    m_owner.RequestNext();
    m_owner.RequestNext();

    EXPECT_EQ(m_owner.GetCurrentStateId(), kStateA) << "requests alone switch nothing";
    EXPECT_EQ(Switch(), kStateB);
}

TEST_F(ChildStateListTest, RequestNextPastTheLastChildWithoutWrapTargetStays)
{
    AddThree();
    m_owner.Enter();
    // Goes straight to the last child. With no wrap target set, the next request has nowhere to go
    // and leaves nothing pending.
    m_owner.SwitchTo(kStateC);
    ASSERT_EQ(Switch(), kStateC);

    m_owner.RequestNext();

    EXPECT_FALSE(m_owner.ApplyPendingSwitch());
    EXPECT_EQ(m_owner.GetCurrentStateId(), kStateC);
}

TEST_F(ChildStateListTest, SwitchExitsTheOldChildBeforeEnteringTheNewOne)
{
    AddThree();
    m_owner.Enter();
    s_log.clear();

    m_owner.SwitchTo(kStateC);
    EXPECT_TRUE(m_owner.ApplyPendingSwitch());

    EXPECT_EQ(s_log, (std::vector<std::string>{"exit 190", "enter 192"}));
}

TEST_F(ChildStateListTest, RequestPreviousGoesBackToTheChildBeforeTheSwitch)
{
    AddThree();
    m_owner.Enter();
    m_owner.RequestNext();
    ASSERT_EQ(Switch(), kStateB);

    m_owner.RequestPrevious();

    EXPECT_EQ(Switch(), kStateA);
}

TEST_F(ChildStateListTest, RequestingTheCurrentChildPassesTheSwitchDown)
{
    m_owner.AddChild(kStateA);
    // The downcast holds because the creator registered for kNested makes a NestedComposite. A
    // refused child stays null through the cast, so the assertion below still catches it.
    auto* nested = static_cast<NestedComposite*>(m_owner.AddChild(kNested));
    ASSERT_NE(nested, nullptr);
    nested->AddChild(kNestedX);
    nested->AddChild(kNestedY);
    m_owner.Enter();
    m_owner.SwitchTo(kNested);
    ASSERT_EQ(Switch(), kNested);
    // Left pending in the inner composite on purpose, so the call at the top has something to pass
    // down.
    nested->SwitchTo(kNestedY);
    s_log.clear();

    m_owner.SwitchTo(kNested);   // already current: nothing pending at the top
    EXPECT_TRUE(m_owner.ApplyPendingSwitch()) << "the nested switch is applied through the top";
    EXPECT_FALSE(m_owner.ApplyPendingSwitch()) << "and nothing is left pending";

    EXPECT_EQ(m_owner.GetCurrentStateId(), kNested);
    EXPECT_EQ(nested->GetCurrentStateId(), kNestedY);
    EXPECT_EQ(s_log, (std::vector<std::string>{"exit 195", "enter 196"}));
    // The inner children are removed while their composite still exists; TearDown destroys the
    // composite itself later.
    nested->RemoveChild(kNestedY);
    nested->RemoveChild(kNestedX);
}

TEST_F(ChildStateListTest, SwitchesPendingAtTwoLevelsHappenOneLevelPerCall)
{
    m_owner.AddChild(kStateA);
    auto* nested = static_cast<NestedComposite*>(m_owner.AddChild(kNested));
    ASSERT_NE(nested, nullptr);
    nested->AddChild(kNestedX);
    nested->AddChild(kNestedY);
    m_owner.Enter();
    m_owner.SwitchTo(kNested);
    // The nested composite has not been entered yet, so this request only decides which child its
    // Enter picks: 196 in place of the first child, 195.
    nested->SwitchTo(kNestedY);
    s_log.clear();

    EXPECT_TRUE(m_owner.ApplyPendingSwitch());
    EXPECT_EQ(s_log, (std::vector<std::string>{"exit 190", "enter nested", "enter 196"}))
        << "the nested composite enters the child requested last";
    EXPECT_FALSE(m_owner.ApplyPendingSwitch());
    nested->RemoveChild(kNestedY);
    nested->RemoveChild(kNestedX);
}

TEST_F(ChildStateListTest, ExitThenEnterEntersTheChildRequestedLast)
{
    AddThree();
    m_owner.Enter();
    m_owner.Exit();
    // A request made after Exit is kept and decides which child the next Enter enters. Until then
    // neither ApplyPendingSwitch nor Update reaches a child, so the log holds a single entry.
    m_owner.SwitchTo(kStateC);
    s_log.clear();

    EXPECT_FALSE(m_owner.ApplyPendingSwitch()) << "an exited composite has nothing to switch";
    m_owner.Update();
    m_owner.Enter();

    EXPECT_EQ(s_log, (std::vector<std::string>{"enter 192"}));
    EXPECT_EQ(m_owner.GetCurrentStateId(), kStateC);
}

TEST_F(ChildStateListTest, RequestForANumberThatIsNoChildChangesNothing)
{
    AddThree();
    m_owner.Enter();
    // A valid request comes first, to show that the unknown number neither replaces nor cancels
    // it.
    m_owner.SwitchTo(kStateB);

    m_owner.SwitchTo(kNotAChild);
    m_owner.SetWrapTarget(kNotAChild);

    EXPECT_EQ(Switch(), kStateB);
}

TEST_F(ChildStateListTest, RemovingAChildDestroysItsServiceAndForgetsIt)
{
    AddThree();
    m_owner.Enter();
    // B is now the wrap target and, after the next line, the requested child as well, so its
    // removal has two roles to clear.
    m_owner.SetWrapTarget(kStateB);
    m_owner.RequestNext();   // B requested
    s_log.clear();

    m_owner.RemoveChild(kStateB);

    // There is no "exit 191", because B was requested but never entered.
    EXPECT_EQ(s_log, (std::vector<std::string>{"destroy 191"}));
    EXPECT_EQ(ServiceTable[kStateB], nullptr);
    EXPECT_FALSE(m_owner.ApplyPendingSwitch()) << "a request for the removed child is dropped";
    EXPECT_EQ(m_owner.GetCurrentStateId(), kStateA);
}

TEST_F(ChildStateListTest, AChildAddedAfterARemovalTakesOverNoRoleOfTheRemovedOne)
{
    AddThree();
    m_owner.Enter();
    m_owner.SetWrapTarget(kStateB);
    m_owner.RemoveChild(kStateB);
    m_owner.AddChild(kStateB);   // reuses the freed place; children are now A, C, B
    m_owner.SwitchTo(kStateC);

    // From C, second in the new order, the request reaches B at the end. The request after that
    // finds no wrap target and stays on B.
    m_owner.RequestNext();
    EXPECT_EQ(Switch(), kStateB);
    m_owner.RequestNext();
    EXPECT_EQ(Switch(), kStateB) << "the wrap target went with the removed child";
}

TEST_F(ChildStateListTest, TwelveChildrenFitAndTheThirteenthIsRefused)
{
    constexpr int kFirst = 170;
    ChildStateList list;
    // The inclusive bound registers one number more than fits: with twelve places, 170 to 182. The
    // refusal below therefore cannot come from a missing creator.
    for (int number = kFirst; number <= kFirst + int(ChildStateList::kMaxChildren); ++number)
    {
        RegisterService(&CreateOnHeap<SilentState, GameState>, number);
    }
    for (uint32_t i = 0; i < ChildStateList::kMaxChildren; ++i)
    {
        EXPECT_NE(list.AddChild(kFirst + int(i), &m_owner), nullptr) << i;
    }

    const int thirteenth = kFirst + int(ChildStateList::kMaxChildren);
    EXPECT_EQ(list.AddChild(thirteenth, &m_owner), nullptr);
    EXPECT_EQ(ServiceTable[thirteenth], nullptr) << "a refused child is not made";
    // These numbers are not in TearDown's list, so the test destroys the children here. The loop
    // also passes the refused number, which is not in the list.
    for (int number = kFirst; number <= thirteenth; ++number)
    {
        list.RemoveChild(number);
    }
}

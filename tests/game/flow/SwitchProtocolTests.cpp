#include "game/ingame/PlayStates.h"
#include "tests/game/GameFlowFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
/// One operation on the play state.
enum EOperation
{
    EOperation_SwitchTo,
    EOperation_Next,
    EOperation_Previous,
    EOperation_Apply,
};

struct Operation
{
    EOperation m_operation;
    int m_id;
};

/// Requests made on the play state (its children in their order 147, 148, 149, 150, 152, 151,
/// 141; 148 the wrap target; 147 current after Enter), then one ApplyPendingSwitch.
struct SwitchCase
{
    const char* m_name;
    std::vector<Operation> m_operations;
    bool m_switched;     ///< what the final ApplyPendingSwitch answers
    int m_current;       ///< the current child afterwards
};

const SwitchCase kSwitchCases[] = {
    {"TheLastRequestWins", {{EOperation_SwitchTo, 149}, {EOperation_SwitchTo, 150}}, true, 150},
    {"NextCountsFromTheRequestedChild", {{EOperation_SwitchTo, 149}, {EOperation_Next, 0}}, true, 150},
    {"NextFromTheFirstChild", {{EOperation_Next, 0}}, true, 148},
    {"PreviousRightAfterTheFirstEnterIsNoSwitch", {{EOperation_Previous, 0}}, false, 147},
    {"NextFromTheLastChildWrapsToTheSessionController",
     {{EOperation_SwitchTo, 141}, {EOperation_Apply, 0}, {EOperation_Next, 0}},
     true,
     148},
    {"PreviousGoesBackToTheChildBeforeTheSwitch",
     {{EOperation_SwitchTo, 148}, {EOperation_Apply, 0}, {EOperation_SwitchTo, 149}, {EOperation_Apply, 0},
      {EOperation_Previous, 0}},
     true,
     148},
    {"RequestingTheCurrentChildIsNoSwitch", {{EOperation_SwitchTo, 147}}, false, 147},
};

class SwitchProtocolTest : public GameFlowFixture, public ::testing::WithParamInterface<SwitchCase>
{
protected:
    SwitchProtocolTest()
    {
        RegisterLoggedState<EService_PlayStartState>();
        RegisterLoggedState<EService_StreamingWaitState>();
        RegisterLoggedState<EService_RespawnState>();
        RegisterLoggedState<EService_GarageState>();
        RegisterLoggedState<EService_TeleportState>();
        RegisterLoggedState<EService_MissionFailedState>();
    }
};
} // namespace

TEST_P(SwitchProtocolTest, RequestsOnlyRecordTheWishAndOneApplyCarriesItOut)
{
    PlayState play;
    play.Enter();
    ASSERT_EQ(play.GetCurrentStateId(), EService_PlayStartState);

    for (const Operation& operation : GetParam().m_operations)
    {
        const int before = play.GetCurrentStateId();
        switch (operation.m_operation)
        {
        case EOperation_SwitchTo:
            play.SwitchTo(operation.m_id);
            break;
        case EOperation_Next:
            play.RequestNext();
            break;
        case EOperation_Previous:
            play.RequestPrevious();
            break;
        case EOperation_Apply:
            ASSERT_TRUE(play.ApplyPendingSwitch());
            continue;
        }
        EXPECT_EQ(play.GetCurrentStateId(), before) << "a request switches nothing by itself";
    }
    EXPECT_EQ(play.ApplyPendingSwitch(), GetParam().m_switched);
    EXPECT_EQ(play.GetCurrentStateId(), GetParam().m_current);

    play.Exit();
    for (int child : {141, 151, 152, 150, 149, 148, 147})
        EXPECT_EQ(ServiceTable[child], nullptr) << child;
}

INSTANTIATE_TEST_SUITE_P(PlayChildren, SwitchProtocolTest, ::testing::ValuesIn(kSwitchCases),
                         [](const ::testing::TestParamInfo<SwitchCase>& entry) {
                             return std::string(entry.param.m_name);
                         });

TEST_F(SwitchProtocolTest, PlayAddsItsChildrenInOrderEntersThePlayStartAndRemovesThemInReverse)
{
    PlayState play;
    play.Enter();
    EXPECT_EQ(FlowLog(), (std::vector<std::string>{"create 147", "create 149", "create 150", "create 152",
                                                   "create 151", "create 141", "enter 147"}));
    FlowLog().clear();
    play.Exit();
    EXPECT_EQ(FlowLog(), (std::vector<std::string>{"exit 147", "destroy 141", "destroy 151", "destroy 152",
                                                   "destroy 150", "destroy 149", "destroy 147"}));
}

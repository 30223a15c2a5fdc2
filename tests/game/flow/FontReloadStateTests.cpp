// The font reload before a level: entering it selects the level to play (the level-switch target,
// else the profile's level) and asks the game flow for the in-game root at once, without waiting
// for an update of its own.
#include "core/app/flow/GameFlowFlags.h"
#include "game/flow/BootStates.h"
#include "game/flow/FlowTargets.h"
#include "tests/game/GameFlowFixture.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
/// The game flow: logs the switches it is asked for.
class FontReloadFlow final : public CompositeGameState
{
public:
    void SwitchTo(int serviceNumber) override { m_switches.push_back(serviceNumber); }
    std::vector<int> m_switches;
};

class FontReloadStateTest : public GameFlowFixture
{
protected:
    void SetUp() override
    {
        GameFlowFixture::SetUp();
        ASSERT_TRUE(LoadTestLevels(2, -1));
        m_reload.SetParent(&m_flow);
    }
    void TearDown() override
    {
        SetLevelSwitchTarget(kProfileLevel);
        GameFlowFlags::Get().m_worldFrozen = false;
        GameFlowFixture::TearDown();
    }

    FontReloadFlow m_flow;
    FontReloadState m_reload;
};
} // namespace

TEST_F(FontReloadStateTest, EnteringSelectsTheTargetLevelAndStartsTheInGameRootAtOnce)
{
    SetLevelSwitchTarget(1);
    GameFlowFlags::Get().m_worldFrozen = true;
    m_reload.Enter();

    EXPECT_EQ(LevelData::Get().GetCurrentIndex(), 1);
    EXPECT_EQ(m_flow.m_switches, std::vector<int>{EService_InGameRootState});
    EXPECT_FALSE(GameFlowFlags::Get().m_worldFrozen);
    m_reload.Update();
    EXPECT_EQ(m_flow.m_switches.size(), 1u) << "the update asks for nothing more";
}

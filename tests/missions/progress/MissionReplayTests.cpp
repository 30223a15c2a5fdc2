// A mission replay from the pause menu on the game's own progress tree: the replayed mission is
// offered alone with its data asked for at once and the replay is marked; while the mark stands a
// second replay is refused, as is a mission the tree does not hold; the mark cleared (the pause
// menu's quit), a replay starts again.
#include "core/app/flow/GameFlowFlags.h"
#include "tests/missions/progress/MissionProgressFixture.h"

#include <gtest/gtest.h>

namespace MissionProgressTesting
{
class MissionReplayTest : public MissionProgressTest
{
protected:
    void SetUp() override
    {
        MissionProgressTest::SetUp();
        GameFlowFlags::Get().m_missionReplayActive = false;
    }
    void TearDown() override
    {
        GameFlowFlags::Get().m_missionReplayActive = false;
        MissionProgressTest::TearDown();
    }
};

TEST_F(MissionReplayTest, AReplayStartsItsMissionAndMarksItsRunAndASecondIsRefusedUntilTheMarkGoes)
{
    m_profile.m_pairs = {{-1, 5}, {11, 3}, {12, 3}};
    Tree().MarkLevelMissions();
    Register(11);
    Register(12);
    const int32_t askedBefore = m_spooler.CountOf(12);

    ASSERT_TRUE(Tree().StartMissionReplay(12));
    EXPECT_TRUE(GameFlowFlags::Get().m_missionReplayActive) << "the replay is marked";
    EXPECT_EQ(Tree().GetMissionStatus(12), MissionProgressTreeService::EStatus_Available) << "a completed mission offered again";
    EXPECT_TRUE(Tree().IsDataRequested(12));
    EXPECT_EQ(m_spooler.CountOf(12), askedBefore + 1) << "its data asked for";

    const int32_t askedFor11 = m_spooler.CountOf(11);
    EXPECT_FALSE(Tree().StartMissionReplay(11)) << "one replay at a time";
    EXPECT_EQ(Tree().GetMissionStatus(11), MissionProgressTreeService::EStatus_Completed);
    EXPECT_EQ(m_spooler.CountOf(11), askedFor11);

    GameFlowFlags::Get().m_missionReplayActive = false;
    EXPECT_FALSE(Tree().StartMissionReplay(99)) << "a mission the tree does not hold";
    EXPECT_FALSE(GameFlowFlags::Get().m_missionReplayActive);
    EXPECT_TRUE(Tree().StartMissionReplay(11)) << "the mark cleared, a replay starts again";
    EXPECT_EQ(Tree().GetMissionStatus(11), MissionProgressTreeService::EStatus_Available);
}
} // namespace MissionProgressTesting

/*
 * Checks the order in which the in-game root creates its child states and services on Enter and
 * tears them down on Exit. The fixture registers logging versions of these classes, so each step
 * adds a line with the service id to one shared flow log. The log is cleared between phases, so
 * each comparison sees only what its own step caused.
 */
#include "control/camera/CameraEffectManager.h"
#include "game/ingame/FmvLauncher.h"
#include "game/ingame/InGameRootState.h"
#include "world/frame/GameSession.h"
#include "control/input/Rumble.h"
#include "ui/hud/SubtitlePlayer.h"
#include "world/seams/LoadingScreen.h"
#include "tests/game/GameFlowFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Log = std::vector<std::string>;

/// Subtitles that log their stop: what the flow events' common action reaches.
class LoggingSubtitles : public SubtitlePlayer
{
public:
    void Stop() override { LogFlow("stop subtitles"); }
};

/// The in-game root over logging children and logging in-game services.
class InGameRootOrderTest : public GameFlowFixture
{
protected:
    InGameRootOrderTest()
    {
        RegisterLoggedState<EService_LevelLoadState>();
        RegisterLoggedState<EService_LevelStartState>();
        RegisterLoggedState<EService_PlayState>();
        RegisterLoggedState<EService_LeaveLevelState>();
        RegisterLogged<Rumble, EService_Rumble>();
        RegisterLogged<CameraEffectManager, EService_CameraEffectManager>();
        // The logging class derives from the service's own type, so its creator is spelled out
        // with SubtitlePlayer as the type it is handed out as.
        RegisterService(&CreateOnHeap<Logged<LoggingSubtitles, EService_SubtitlePlayer>, SubtitlePlayer>,
                        EService_SubtitlePlayer);
        RegisterLogged<FmvLauncher, EService_FmvLauncher>();
        RegisterLogged<GameSession, EService_GameSession>();
    }
};
} // namespace

TEST_F(InGameRootOrderTest, EnterMakesTheLevelsServicesAndExitDestroysThemInTheirOrders)
{
    InGameRootState root;

    root.Enter();
    // The level-load state, 144, is created first but entered last, once all nine objects exist.
    EXPECT_EQ(FlowLog(), (Log{"create 144", "create 145", "create 146", "create 153", "create 113", "create 161",
                              "create 131", "create 158", "create 1", "enter 144"}));
    EXPECT_NE(GetService<SpoolableResourceManager>(EService_SpoolableResourceManager), nullptr)
        << "the session's start made the spooler";
    EXPECT_NE(GetService<LevelLoader>(EService_LevelLoader), nullptr);

    FlowLog().clear();
    m_events.Post("restart");
    EXPECT_EQ(FlowLog(), (Log{"stop subtitles"})) << "the flow events are heard while the root is current";

    FlowLog().clear();
    root.Exit();
    // After the current state's exit, destruction is the exact reverse of creation: 1, created
    // last, goes first and 144 goes last.
    EXPECT_EQ(FlowLog(), (Log{"exit 144", "destroy 1", "destroy 158", "destroy 131", "destroy 161", "destroy 113",
                              "destroy 153", "destroy 146", "destroy 145", "destroy 144"}));
    EXPECT_EQ(GetService<SpoolableResourceManager>(EService_SpoolableResourceManager), nullptr)
        << "the session took its services along";
    EXPECT_EQ(GetService<LevelLoader>(EService_LevelLoader), nullptr);

    FlowLog().clear();
    m_events.Post("restart");
    EXPECT_TRUE(FlowLog().empty()) << "no longer heard after Exit";
}

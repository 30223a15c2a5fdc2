// The game run as a player starts it, on the null backends with a clock that moves a fixed step a
// frame: it passes through the game flow's states into play, switches levels on a posted event, and
// leaves the level before it ends.
#include "app/GameMain.h"
#include "control/camera/modes/MainCamera.h"
#include "control/camera/CameraEffectManager.h"
#include "control/camera/ScreenFade.h"
#include "physics/world/PhysicsWorldService.h"
#include "core/app/flow/CompositeGameState.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/app/views/ViewportUpdater.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "core/time/PerfTimer.h"
#include "world/levels/LevelList.h"
#include "world/Spooling/SpoolableResourceManager.h"
#include "world/seams/CharacterRosterService.h"
#include "world/levels/LevelLoader.h"
#include "ui/MenuManager.h"
#include "platform/PlatformBackends.h"
#include "tests/support/ServiceRegistryScope.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/GameMainFixture.h"
#include "tests/support/app/PlaySessionScript.h"

#include "physics/world/PhysicsWorld.h"
#include "tools/content/DemoCityData.h"
#include "tools/content/DemoLevelData.h"
#include "tools/content/DemoRing.h"
#include "world/static/GroundBsp.h"
#include "world/static/PortalVisibility.h"
#include "world/static/VisibilitySet.h"
#include "world/seams/PresentationSeams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <typeinfo>
#include <vector>

namespace
{
/// What the run saw.
struct RunSeen
{
    std::vector<int> m_trace; ///< states as they became current, root first
    std::vector<int> m_lastPath;
    bool m_posted = false;
    bool m_secondPlay = false;
    int m_eraInSecondPlay = -1;
    bool m_nowAssetsLoaded = false;  ///< characters 4 and 88 and vehicle 11 when play first began
    bool m_thenAssetsLoaded = false; ///< characters 29 and 56 and vehicle 45 in the second play
    ESpoolStatus m_statusInPlay = ESpoolStatus_Uninitialised;
    int m_levelStarts = 0;
    int m_firstLevel = -1; ///< the level and era current when play first began
    int m_firstEra = -1;
    bool m_loadedBeforePlay = false;
    bool m_realPortalsInPlay = false;      ///< the static world is drawn by the portal visibility itself
    bool m_mainCameraInPlay = false;       ///< and seen through the game's camera
    bool m_groundHookInPlay = false;       ///< the level's physics world asks the ground service
    float m_groundOnPavement = 1.0f;       ///< the ground height it answers on the pavement south of the start
    float m_groundAtStart = 1.0f;          ///< and under the level's start, on the ring road
    std::vector<uint32_t> m_setsInPlay;    ///< the ids of the static sets held when play first began
    std::vector<uint32_t> m_requestStates; ///< the level loader's requests when play first began
    int m_levelEnds = 0;
    ESpoolStatus m_releasedStatus = ESpoolStatus_Uninitialised;
    bool m_effectsRunInPlay = false; ///< the camera effects tick on the main Ticker and draw through the view
    const CameraEffectManager* m_fadeOwner = nullptr; ///< where a one-tick fade was added in play
    bool m_fadeCleared = false;                       ///< and its manager's own tick cleared it
    /// In each play: the options (3) and the level's pause menu (0) loaded, and the pause menu's
    /// screens and first screen's name.
    std::vector<std::string> m_menusInPlay;
    bool m_quitPosted = false; ///< the second play and the fade's end seen: the run ends
};

std::string MenusInPlay()
{
    const auto* const menus = GetService<MenuManager>(EService_MenuManager);
    if (menus == nullptr || !menus->IsLoaded(3) || !menus->IsLoaded(0))
        return "not loaded";
    const MenuPageController* const pause = menus->GetController(0);
    return std::to_string(pause->ScreenCount()) + " " + pause->GetScreenName() + " group " +
           std::to_string(menus->TextureGroup(0));
}
RunSeen s_seen;

int CurrentOf(int composite)
{
    const CompositeGameState* state = GetCompositeState(composite);
    return state != nullptr ? state->GetCurrentStateId() : -1;
}

/// The countdown, ticked once per game tick by the root: it also watches the path of current
/// states (root, game flow, in-game root, play) and, in play the first time, posts "levelswitch_1";
/// in the second play, once the fade has gone, it ends the run.
class WatchingCountdown final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        const auto* const current = GetService<CameraEffectManager>(EService_CameraEffectManager);
        if (s_seen.m_fadeOwner != nullptr && current == s_seen.m_fadeOwner && current->GetActiveCount() == 0)
            s_seen.m_fadeCleared = true;
        const std::vector<int> path = {
            ServiceTable[EService_RootGameState] != nullptr ? int(EService_RootGameState) : -1,
            CurrentOf(EService_RootGameState),
            ServiceTable[EService_GameFlowState] != nullptr ? int(EService_GameFlowState) : -1,
            CurrentOf(EService_GameFlowState),
            CurrentOf(EService_InGameRootState),
            CurrentOf(EService_PlayState),
        };
        std::vector<int> previous = s_seen.m_lastPath;
        previous.resize(path.size(), -1);
        for (size_t depth = 0; depth < path.size(); ++depth)
        {
            if (path[depth] != previous[depth])
            {
                for (size_t deeper = depth; deeper < path.size(); ++deeper)
                    if (path[deeper] != -1)
                        s_seen.m_trace.push_back(path[deeper]);
                break;
            }
        }
        s_seen.m_lastPath = path;
        if (path.back() != EService_SessionController)
            return;
        if (!s_seen.m_posted)
        {
            // A fade of one tick on the camera effects' own entry is gone a game tick later.
            auto* const effects = GetService<CameraEffectManager>(EService_CameraEffectManager);
            const auto* const viewports = GetService<ViewportUpdater>(EService_ViewportUpdater);
            s_seen.m_effectsRunInPlay =
                effects != nullptr && effects->IsInTicker() && viewports != nullptr && viewports->HookCount() >= 1;
            if (effects != nullptr && effects->AddEffect(ScreenFade(0.0f, 0.0f, 0.0f, 1.0f / 120.0f, false), true,
                                                         ECameraEffectKind_RealTime) != nullptr)
                s_seen.m_fadeOwner = effects;
            const auto* spooler = GetService<SpoolableResourceManager>(EService_SpoolableResourceManager);
            s_seen.m_nowAssetsLoaded = spooler != nullptr && spooler->IsLoaded(EResourceKind_Character, 4) &&
                                       spooler->IsLoaded(EResourceKind_Character, 88) &&
                                       spooler->IsLoaded(EResourceKind_Vehicle, 11);
            s_seen.m_statusInPlay = spooler != nullptr ? spooler->GetSpoolStatus() : ESpoolStatus_Uninitialised;
            s_seen.m_firstLevel = LevelData::Get().GetCurrentIndex();
            s_seen.m_firstEra = LevelData::Get().GetLevelEra();
            if (LevelLoader* loader = GetService<LevelLoader>(EService_LevelLoader))
            {
                s_seen.m_loadedBeforePlay = loader->IsLevelLoaded();
                for (uint32_t i = 0; i < loader->GetRequestCount(); ++i)
                    s_seen.m_requestStates.push_back(loader->GetRequest(i).m_state);
            }
            const auto* physics = GetService<PhysicsWorldService>(kPhysicsWorldServiceNumber);
            const auto* portals = GetService<PortalVisibility>(EWorldService_PortalVisibility);
            s_seen.m_realPortalsInPlay = portals != nullptr && typeid(*portals) == typeid(PortalVisibility);
            const Camera* const camera = GetCurrentCamera();
            s_seen.m_mainCameraInPlay = camera != nullptr && typeid(*camera) == typeid(MainCamera);
            PhysicsWorld* const world =
                physics != nullptr ? const_cast<PhysicsWorldService*>(physics)->GetWorld() : nullptr;
            s_seen.m_groundHookInPlay = world != nullptr && world->GetGroundCallback() == &GroundBsp::PhysicsGround;
            if (GroundBsp* ground = GroundBsp::GetMade())
                s_seen.m_groundOnPavement = ground->GetHeightBelow(
                    Vector4(DemoRing::kStartPosition[0] - 40.0f, 10.0f, DemoRing::kStartPosition[2] - 16.0f, 1.0f));
            if (GroundBsp* ground = GroundBsp::GetMade())
                s_seen.m_groundAtStart = ground->GetHeightBelow(
                    Vector4(DemoRing::kStartPosition[0], 10.0f, DemoRing::kStartPosition[2], 1.0f));
            if (const auto* sets = GetService<PortalVisibility>(EWorldService_PortalVisibility))
                for (uint32_t i = 0; i < sets->GetSetCount(); ++i)
                    if (sets->GetSet(i).HasCollision())
                        s_seen.m_setsInPlay.push_back(sets->GetSet(i).GetId());
            s_seen.m_menusInPlay.push_back(MenusInPlay());
            s_seen.m_posted = true;
            GetService<EventDispatcher>(EService_EventDispatcher)->Post("levelswitch_1");
        }
        else if (!s_seen.m_secondPlay)
        {
            s_seen.m_secondPlay = true;
            s_seen.m_menusInPlay.push_back(MenusInPlay());
            s_seen.m_eraInSecondPlay = LevelData::Get().GetLevelEra();
            const auto* spooler = GetService<SpoolableResourceManager>(EService_SpoolableResourceManager);
            s_seen.m_thenAssetsLoaded = spooler != nullptr && spooler->IsLoaded(EResourceKind_Character, 29) &&
                                        spooler->IsLoaded(EResourceKind_Character, 56) &&
                                        spooler->IsLoaded(EResourceKind_Vehicle, 45);
        }
        if (s_seen.m_secondPlay && s_seen.m_fadeCleared)
            PostQuitOnce(s_seen.m_quitPosted);
    }
};

std::string StatesSeen()
{
    std::string states;
    for (int state : s_seen.m_trace)
        states += " " + std::to_string(state);
    return states;
}

/// The level loader, counting the level's starts and ends.
class CountingLevelLoader final : public LevelLoader
{
public:
    void StartLevel() override
    {
        ++s_seen.m_levelStarts;
        LevelLoader::StartLevel();
    }
    void UnloadLevel() override
    {
        ++s_seen.m_levelEnds;
        LevelLoader::UnloadLevel();
    }
};

/// The spooler, remembering its status when the session destroys it.
class WatchedSpooler final : public SpoolableResourceManager
{
public:
    ~WatchedSpooler() override { s_seen.m_releasedStatus = GetSpoolStatus(); }
};

/// The service slots of the game flow and the services it makes.
constexpr int kFlowServices[] = {
    1,   10,  11,  28,  30,  33,  34,  38,  50,  77,  79,  80,  81,  82,  83,  113, 115, 119,
    128, 131, 132, 133, 134, 135, 136, 137, 138, 141, 142, 144, 145, 146, 147, 148, 149, 150,
    151, 152, 153, 154, 156, 157, 158, 160, 161, 162, 163, 164, 185, 188, 193, 194, 198,
};
} // namespace

TEST(GameFlowRun, TheGameLoadsTheBuildersForcedLevelPassesIntoPlaySwitchesLevelAndLeavesItBeforeItEnds)
{
    s_seen = RunSeen{};
    LevelData::Get().Reset();
    RunGameOverDemoTree(FrameClockedParts(1.0 / 60.0), kRunQuitFrameBound, [] {
        RegisterService(&CreateOnHeap<WatchingCountdown, CountdownTimer>, EService_CountdownTimer);
        RegisterService(&CreateOnHeap<CountingLevelLoader, LevelLoader>, EService_LevelLoader);
        RegisterService(&CreateOnHeap<WatchedSpooler, SpoolableResourceManager>, EService_SpoolableResourceManager);
    });

    ASSERT_TRUE(s_seen.m_quitPosted) << "the run ended by its frame bound; states seen:" << StatesSeen()
                                     << "; the fade cleared " << s_seen.m_fadeCleared;
    // What free roam opens as the world starts (Delivery, beside the start) streams in during the
    // play start: play itself never waits for it. After the leave (153) the font reload starts the
    // in-game root again within the tick it is entered, so the next tick finds the level's start.
    const std::vector<int> expected = {132, 133, 157, 142, 144, 145, 146, 147, 148, 153, 144, 145, 146, 147, 148};
    EXPECT_EQ(s_seen.m_trace, expected);
    EXPECT_EQ(s_seen.m_firstLevel, 0) << "the builder's list starts level 0 at once";
    EXPECT_EQ(s_seen.m_firstEra, LevelList::kEraNow);
    EXPECT_TRUE(s_seen.m_loadedBeforePlay);
    EXPECT_TRUE(s_seen.m_realPortalsInPlay) << "the streamed city, not a stand-in scene, is drawn";
    EXPECT_TRUE(s_seen.m_mainCameraInPlay);
    EXPECT_TRUE(s_seen.m_groundHookInPlay);
    EXPECT_EQ(s_seen.m_groundOnPavement, 0.0f) << "the streamed city's pavement beyond the southern kerb";
    EXPECT_LT(s_seen.m_groundAtStart, 0.0f) << "the level starts on the ring road, below the kerbs";
    // The start lies in the south row's middle region (7): its static set is complete before play.
    DemoCityData::Table city;
    std::string error;
    ASSERT_TRUE(DemoCityData::ReadTable(TAMSOL_DATA_SRC_DIR, city, error)) << error;
    EXPECT_NE(
        std::find(s_seen.m_setsInPlay.begin(), s_seen.m_setsInPlay.end(), DemoCityData::Table::RegionSetId(7, 3)),
        s_seen.m_setsInPlay.end());
    // The trapped sky, the level's sky, the era's litter, the two particle effect entries, the
    // effects' models, the map, the era's HUD pictures.
    const std::vector<uint32_t> states(8, LevelLoader::ERequestState_Loaded);
    EXPECT_EQ(s_seen.m_requestStates, states);
    EXPECT_EQ(s_seen.m_eraInSecondPlay, LevelList::kEraThen) << "level 1 is of the earlier era";
    EXPECT_TRUE(s_seen.m_nowAssetsLoaded) << "the level start's characters and car stream in from the packages";
    EXPECT_EQ(s_seen.m_statusInPlay, ESpoolStatus_Idle);
    EXPECT_TRUE(s_seen.m_thenAssetsLoaded) << "the earlier era's characters and car";
    EXPECT_TRUE(s_seen.m_effectsRunInPlay);
    EXPECT_NE(s_seen.m_fadeOwner, nullptr);
    EXPECT_TRUE(s_seen.m_fadeCleared) << "the fade ran on the camera effects' own entry of the main Ticker";
    ASSERT_FALSE(s_seen.m_lastPath.empty());
    EXPECT_EQ(s_seen.m_lastPath.back(), EService_SessionController) << "the run ended in play";
    EXPECT_EQ(s_seen.m_levelStarts, 2);
    EXPECT_EQ(s_seen.m_levelEnds, 2) << "the level played last was left too, as the game ended";
    EXPECT_EQ(s_seen.m_releasedStatus, ESpoolStatus_OKToRelease);
    // The options menu from the start-up load and the pause menu from each level's load; the pause
    // menu (its 25 screens: main, help, map, the confirmation, the name entry, the codes' answers,
    // the teleports, the progress and scores pages, the test run's and the 12 save and load pages)
    // is loaded again for the second level, in the group its first load left free.
    const std::vector<std::string> menus = {"25 MAIN group 37", "25 MAIN group 37"};
    EXPECT_EQ(s_seen.m_menusInPlay, menus);
    for (int service : kFlowServices)
        EXPECT_EQ(ServiceTable[service], nullptr) << service;
    LevelData::Get().Reset();
}

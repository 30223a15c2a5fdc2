// The boot's steps on fake neighbours: the legal film, the start-up load, the logo film and the
// main menu in turn, then (once the menu hands back) the font reload with the profile's level: a
// new game's profile is reset to level 1, a save just loaded keeps its progress.
#include "game/flow/BootStates.h"
#include "game/profile/PlayerProfile.h"
#include "game/profile/ProfileScreenRequests.h"
#include "tests/game/GameFlowFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
class BootParent final : public CompositeGameState
{
};

/// The start-up load as the boot sees it: one update, then back.
class QuickStartupLoad final : public GameState
{
public:
    void Update() override
    {
        if (CompositeGameState* flow = GetParent())
            flow->RequestPrevious();
    }
};

/// A profile that counts its resets and keeps its level and garage.
class BootProfile final : public PlayerProfile
{
public:
    void ResetProgress() override { ++m_resets; }
    int GetLevelIndex() const override { return m_level; }
    void SetLevelIndex(int index) override { m_level = index; }
    int32_t GetGarageIndex() const override { return m_garage; }

    int m_resets = 0;
    int m_level = 0;
    int32_t m_garage = -1;
};

class LogoScreenStateTest : public GameFlowFixture
{
protected:
    void SetUp() override
    {
        GameFlowFixture::SetUp();
        SetService<PlayerProfile>(EService_PlayerProfile, &m_profile);
        RegisterService(&CreateOnHeap<LogoScreenState, GameState>, EService_LogoScreenState);
        RegisterService(&CreateOnHeap<LegalScreenState, GameState>, EService_LegalScreenState);
        RegisterService(&CreateOnHeap<QuickStartupLoad, GameState>, EService_StartupLoadState);
        RegisterLoggedState<EService_MainFrontendState>();
        RegisterLoggedState<EService_FontReloadState>();
        for (int child : {EService_LogoScreenState, EService_LegalScreenState, EService_StartupLoadState,
                          EService_MainFrontendState, EService_FontReloadState})
            m_flow.AddChild(child);
        m_flow.Enter();
    }
    void TearDown() override
    {
        m_flow.Exit();
        for (int child : {EService_FontReloadState, EService_MainFrontendState, EService_StartupLoadState,
                          EService_LegalScreenState, EService_LogoScreenState})
            m_flow.RemoveChild(child);
        SetService<PlayerProfile>(EService_PlayerProfile, nullptr);
        ProfileScreenRequests::Get() = ProfileScreenRequests{};
        GameFlowFixture::TearDown();
    }
    /// One tick: the current child's update, then the switches it asked for.
    void Tick()
    {
        m_flow.Update();
        while (m_flow.ApplyPendingSwitch())
            Note();
    }
    void Note()
    {
        if (m_seen.empty() || m_seen.back() != m_flow.GetCurrentStateId())
            m_seen.push_back(m_flow.GetCurrentStateId());
    }
    /// Boots to the main menu, then hands back from it as a chosen profile does.
    void BootToLevel()
    {
        Note();
        for (int i = 0; i < 10 && m_flow.GetCurrentStateId() != EService_MainFrontendState; ++i)
            Tick();
        m_flow.SwitchTo(EService_LogoScreenState);
        while (m_flow.ApplyPendingSwitch())
            Note();
        for (int i = 0; i < 4 && m_flow.GetCurrentStateId() != EService_FontReloadState; ++i)
            Tick();
    }

    BootProfile m_profile;
    BootParent m_flow;
    std::vector<int> m_seen;
};
} // namespace

TEST_F(LogoScreenStateTest, OneBootRunsTheFilmsTheLoadAndTheMenuThenTheFontReloadWithANewGame)
{
    m_profile.m_level = 0;
    BootToLevel();
    EXPECT_EQ(m_seen, (std::vector<int>{EService_LogoScreenState, EService_LegalScreenState, EService_LogoScreenState,
                                        EService_StartupLoadState, EService_LogoScreenState, EService_LegalScreenState,
                                        EService_LogoScreenState, EService_MainFrontendState, EService_LogoScreenState,
                                        EService_FontReloadState}));
    EXPECT_EQ(m_profile.m_resets, 1) << "no saved start point: a new game";
    EXPECT_EQ(m_profile.m_level, 1);
    EXPECT_TRUE(FrontEndFlags::Get().m_frontEndReached);
}

TEST_F(LogoScreenStateTest, ASaveJustLoadedWithoutAGarageKeepsItsProgressAndLevel)
{
    m_profile.m_level = 0;
    ProfileScreenRequests::Get().m_loadProfile = true;
    BootToLevel();
    ASSERT_EQ(m_flow.GetCurrentStateId(), EService_FontReloadState);
    EXPECT_EQ(m_profile.m_resets, 0);
    EXPECT_EQ(m_profile.m_level, 0);
}

TEST_F(LogoScreenStateTest, ASavedGarageStartsTheProfilesLevel)
{
    m_profile.m_garage = 2;
    m_profile.m_level = 0;
    SetLevelSwitchTarget(1);
    BootToLevel();
    ASSERT_EQ(m_flow.GetCurrentStateId(), EService_FontReloadState);
    EXPECT_EQ(m_profile.m_resets, 0);
    EXPECT_EQ(GetLevelSwitchTarget(), kProfileLevel);
}

TEST_F(LogoScreenStateTest, AReturnToTheFrontEndGoesStraightToTheMainMenu)
{
    BootToLevel();
    m_seen.clear();
    SetReturningToFrontEnd(true);
    m_flow.SwitchTo(EService_LogoScreenState);
    while (m_flow.ApplyPendingSwitch())
        Note();
    Tick();
    EXPECT_EQ(m_seen, (std::vector<int>{EService_LogoScreenState, EService_MainFrontendState}));
    EXPECT_FALSE(IsReturningToFrontEnd());
}

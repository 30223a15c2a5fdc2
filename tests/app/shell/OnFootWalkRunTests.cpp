// On foot played from a save made after the chase (Delivery, the lap race and the chase completed),
// on the player's keys alone: the player turns the red car round, drives east along the south side
// and north up the east side, gets out (F) beside On foot's marker and walks onto it; the mission
// starts. The player draws the pistol (left button): the character on the kerb stops facing the
// player, turns on the spot, walks along the kerb at its walking pace to its car, round to the driver's door, sits in the
// driver's seat and the mission's watch reports it seated; then it drives off under the vehicle AI.
// Once the walker sits in its car the second character on the kerb draws its pistol and fires at the
// board ahead of it, and the mission's watch sees it shooting. When the mission goes, no pilot of its
// nodes is left with the vehicle AI. The walk and the entry are reproduced by every build. The save's
// forced start plays in the "Now" era; from the title, "Load" takes the save into "Then", and the
// pause menu's "Other era" into "Now", and both eras see the same. A cut scene broken while the
// walker walks (its car wrecked, or the mission gone) gives the player back: On foot fails on the
// wreck, the player walks on the keys and Escape pauses.
#include "tests/app/shell/OnFootWalkScript.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

/// What both eras' runs see: On foot opened by the save and started at its marker, the walker's
/// walk, entry and drive-off, the shooter's shots and its watch, and the mission gone.
void ExpectOnFootsCharacters(const M4WalkSeen& seen)
{
    EXPECT_EQ(seen.m_failedPhase, -1) << "every phase ended in time";
    EXPECT_EQ(seen.m_statusAtSettle, kM4StatusAvailable) << "the save left On foot open";
    EXPECT_TRUE(seen.m_markerShown) << "its marker shows";
    ASSERT_TRUE(seen.m_found) << "walking onto the marker started On foot with its walker, path, car and nodes: "
                              << seen.m_markerDistance << " m from the marker, status " << seen.m_lastStatus
                              << ", active " << seen.m_active << ", facing " << seen.m_faceStarted;
    EXPECT_EQ(seen.m_statusOnMarker, kM4StatusRunning);
    EXPECT_GE(seen.m_tutorialPresses, 1) << "its tutorial box showed and was read";
    EXPECT_TRUE(seen.m_facedBeforeDraw) << "the walker faced the player, who was out";
    ASSERT_GT(seen.m_drawStep, 0);
    EXPECT_GT(seen.m_faceStoppedStep, 0) << "the drawn weapon stopped the facing node";
    ASSERT_GT(seen.m_walkStartStep, 0) << "and started the walk";
    EXPECT_GT(seen.m_turnBeforeStep, 0.5f) << "it turned on the spot before its first step";
    EXPECT_GT(seen.m_firstStepStep, seen.m_walkStartStep);
    EXPECT_LT(seen.m_farthestFromPath, 0.5f) << seen.m_walkSamples << " samples";
    EXPECT_GT(seen.m_doorStep, 0) << "it reached the door approach";
    ASSERT_GT(seen.m_seatedStep, 0) << "it sat in the car";
    EXPECT_LE(seen.m_seatedStep - seen.m_drawStep, kM4WalkLimit);
    // Its own walking pace (a character other than the player keeps a pace of its own, up to a
    // tenth either side of its walk clip's).
    ASSERT_GT(seen.m_walkSpeed, 0.0f);
    EXPECT_GT(seen.m_paceSeconds, 0.0f);
    EXPECT_NEAR((kM4PaceToZ - kM4PaceFromZ) / seen.m_paceSeconds, seen.m_walkSpeed, seen.m_walkSpeed * 0.15f);
    EXPECT_EQ(seen.m_seat, 0);
    EXPECT_TRUE(seen.m_watchFired) << "the in-vehicle watch reported it seated";
    EXPECT_TRUE(seen.m_wanderHasPilot) << "the wander node took the car's driver as its pilot";
    EXPECT_GT(seen.m_drivenOff, kM4DriveOffDistance) << "and drove off";
    EXPECT_TRUE(seen.m_stillDriving) << "with the walker at the wheel";
    ASSERT_GT(seen.m_shootStartStep, 0) << "the shooter's node started once the walker sat in its car";
    EXPECT_TRUE(seen.m_shooterDrawn) << "the shooter drew its pistol";
    EXPECT_GE(seen.m_shots, kM4LeastShots) << "and fired at the board within 20 s";
    EXPECT_TRUE(seen.m_shootingWatched) << "and its shooting watch saw it";
    EXPECT_TRUE(seen.m_deactivated);
    EXPECT_EQ(seen.m_pilotsLeft, 0) << "no pilot of its nodes left with the vehicle AI";
}

/// The run from the save's forced start, the cut scene broken as `broken` says.
void RunOnFootFromTheSave(EM4Break broken)
{
    s_m4WalkSeen = M4WalkSeen{};
    s_m4WalkSeen.m_break = broken;
    s_m4Title.reset();
    LevelData::Get().Reset();
    PlatformParts parts = FrameClockedParts(kM4SecondsPerFrame);
    StartWithSave(parts, kM4Save);
    const LowRateDrawing lowRate;
    RunGameOverDemoTree(
        std::move(parts), kM4Frames,
        [] { RegisterService(&CreateOnHeap<M4WalkScript, CountdownTimer>, EService_CountdownTimer); },
        [](MemoryHostFileSystem& files) {
            AddProgressSave(files, kM4Save, {11, 12, 13}, 0, {kM4OnFoot});
        });
    LevelData::Get().Reset();
}

TEST(OnFootWalkRun, AfterTheChaseTheWalkerWalksToItsCarOnceThePlayerDrawsGetsInAndDrivesOff)
{
    RunOnFootFromTheSave(EM4Break_None);
    const M4WalkSeen& seen = s_m4WalkSeen;
    ExpectOnFootsCharacters(seen);
    // The save's forced start is the demo level list's forced level, the "Now" era's.
    EXPECT_EQ(seen.m_level, TitleEraLevel(ETitleEra_Now));
    EXPECT_EQ(seen.m_shooterWeapon, kM4PistolNow) << "the era's pistol";

    // The walk and the entry from the fixed seeds: every build reproduces them.
    EXPECT_EQ(seen.m_hash.Get(), 0x97059d74c62defb1ull) << std::hex << seen.m_hash.Get();
}

class OnFootBrokenCutSceneRun : public testing::TestWithParam<EM4Break>
{
};

TEST_P(OnFootBrokenCutSceneRun, ThePlayerGetsControlBackAndEscapePauses)
{
    const EM4Break broken = GetParam();
    RunOnFootFromTheSave(broken);
    const M4WalkSeen& seen = s_m4WalkSeen;
    EXPECT_EQ(seen.m_failedPhase, -1) << "every phase ended in time";
    ASSERT_TRUE(seen.m_found) << "walking onto the marker started On foot";
    ASSERT_GT(seen.m_walkStartStep, 0) << "the drawn pistol started the walk";
    EXPECT_TRUE(seen.m_heldWhenBroken) << "the cut scene held the player";
    EXPECT_TRUE(seen.m_controlBack) << "status " << seen.m_statusAfterBreak;
    EXPECT_FALSE(seen.m_cutSceneFlagAfter);
    EXPECT_EQ(seen.m_statusAtBreak, kM4StatusRunning);
    if (broken == EM4Break_WreckTheCar)
    {
        EXPECT_EQ(seen.m_statusAfterBreak, kM4StatusAvailable) << "the wreck failed On foot, which is offered again";
    }
    EXPECT_GT(seen.m_walkedAfter, kM4WalkAway) << "the player walked away on the keys";
    EXPECT_TRUE(seen.m_escapePaused) << "Escape paused play";
}

INSTANTIATE_TEST_SUITE_P(Breaks, OnFootBrokenCutSceneRun, testing::Values(EM4Break_WreckTheCar, EM4Break_Deactivate),
                         [](const testing::TestParamInfo<EM4Break>& breakCase) {
                             return std::string(breakCase.param == EM4Break_WreckTheCar ? "WalkersCarWrecked"
                                                                                        : "MissionDeactivated");
                         });

struct M4EraCase
{
    ETitleEra m_era;
    int32_t m_pistol;
};

class OnFootWalkTitleRun : public testing::TestWithParam<M4EraCase>
{
};

TEST_P(OnFootWalkTitleRun, FromTheTitleTheWalkerWalksAndTheShooterFiresInTheEra)
{
    // From the title: "Load" the save into "Then"; for "Now" the pause menu's "Other era" follows.
    const M4EraCase& era = GetParam();
    s_m4WalkSeen = M4WalkSeen{};
    s_m4Title = std::make_unique<TitleStart>(era.m_era, TitleLoadSteps(era.m_era));
    const LowRateDrawing lowRate;
    RunGameFromTitle(
        FrameClockedParts(kM4SecondsPerFrame), "20000",
        [] { RegisterService(&CreateOnHeap<M4WalkScript, CountdownTimer>, EService_CountdownTimer); },
        [](MemoryHostFileSystem& files) {
            AddProgressSave(files, kM4Save, {11, 12, 13}, 0, {kM4OnFoot});
        });
    const bool inPlay = s_m4Title->InPlay();
    const std::string where = s_m4Title->WhereItStands();
    s_m4Title.reset();
    ASSERT_TRUE(inPlay) << where;
    ExpectOnFootsCharacters(s_m4WalkSeen);
    EXPECT_EQ(s_m4WalkSeen.m_level, TitleEraLevel(era.m_era));
    EXPECT_EQ(s_m4WalkSeen.m_shooterWeapon, era.m_pistol) << "the era's pistol";
}

INSTANTIATE_TEST_SUITE_P(Eras, OnFootWalkTitleRun,
                         testing::Values(M4EraCase{ETitleEra_Then, kM4PistolThen},
                                         M4EraCase{ETitleEra_Now, kM4PistolNow}),
                         [](const testing::TestParamInfo<M4EraCase>& eraCase) {
                             return std::string(TitleEraName(eraCase.param.m_era));
                         });

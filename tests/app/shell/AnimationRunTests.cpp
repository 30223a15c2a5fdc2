// The game run on the demo tree with a frame-stepped clock: the level start streams in the era's
// animation package (the skeleton, the clip index and both clip sets), the era's clips can be
// found and evaluated, and leaving the level lets every clip go.
#include "characters/animation/AnimationClipSetManager.h"
#include "characters/animation/AnimationPlayer.h"
#include "characters/animation/AnimationPose.h"
#include "characters/animation/AnimationSystem.h"
#include "characters/animation/CharacterClipSource.h"
#include "characters/animation/SkeletonBank.h"
#include "core/app/flow/CompositeGameState.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ObjectPool.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "world/levels/LevelData.h"
#include "world/Spooling/SpoolableResourceManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// Swaps the run's countdown timer for one that also watches the game's state, and gathers what it
// sees in one shared record that the test checks once the run is over. The first entry into play
// inspects clips, skeleton and pools, then posts a level switch. While that level is being left,
// the clip references kept from it are counted again. The second entry looks up the other era's
// clips and posts the quit, so the checks depend on both stretches of play being reached in that
// order.
constexpr double kAnimationRunSecondsPerFrame = 1.0 / 60.0;

/// The seven generic clips each era keeps for its characters.
constexpr const char* kEraClipStems[] = {
    "GenericCharacterBreathing", "GenericCharacterWalk", "GenericCharacterDash", "GenericVehicleFrontRightStandardPose",
    "SportsBikeSteerSlow",       "MotocrossSteerSlow",   "ChopperSteerSlow",
};

// The starting values are ones the test's checks reject, so a step that is never reached shows up
// as a failure instead of passing by default.
struct AnimationRunSeen
{
    // Counts entries into play, not ticks; its value decides which of the watcher's steps runs.
    int m_plays = 0;
    bool m_setsResident[2] = {};
    uint32_t m_clipSetCount = 0;
    int m_eraClipsValid[2] = {}; ///< of the seven, in the first (Now) and second (Then) play
    uint32_t m_bones = 0;
    bool m_locators = false;
    float m_walkPelvisTurn = 0.0f; ///< how far the walk's evaluated left thigh turns from the bind
    bool m_eventsRaised = false;
    // Kept after the first level has ended, so that the same references can be asked again whether
    // they are still valid.
    std::vector<ClipRef> m_nowClips;
    // Stays at −1 if leaving was never observed, which keeps that case apart from the expected 0.
    int m_validWhileLeaving = -1; ///< of the Now clips, the last count seen while leaving
    bool m_poolsReservedInPlay = false;
    bool m_quitPosted = false;
};

AnimationRunSeen s_animationRun;

// An empty list also gives 0, so the zero expected while leaving means something only together
// with the seven valid clips found during play.
int CountValid(const std::vector<ClipRef>& clips)
{
    int valid = 0;
    for (const ClipRef& clip : clips)
        valid += clip.IsValid() ? 1 : 0;
    return valid;
}

void LookAtFirstPlay(AnimationSystem& system)
{
    // Without the spooler both flags stay false, and the test reports the sets as not resident.
    const auto* const spooler = GetService<SpoolableResourceManager>(EService_SpoolableResourceManager);
    s_animationRun.m_setsResident[0] =
        spooler != nullptr && spooler->IsLoaded(EResourceKind_Animation, CharacterClipSource::kOnFootClipSet);
    s_animationRun.m_setsResident[1] =
        spooler != nullptr && spooler->IsLoaded(EResourceKind_Animation, CharacterClipSource::kWeaponsAndSeatsClipSet);
    // The service is looked up by its interface, while the count belongs to the concrete manager;
    // if the cast fails the count stays 0 and the test's 2 is not met.
    if (const auto* manager = dynamic_cast<const AnimationClipSetManager*>(
            GetService<AnimationKindOwner>(EWorldService_AnimationClipSetManager)))
        s_animationRun.m_clipSetCount = manager->GetCount();
    // The era's name goes in front of the stem, as in "NowGenericCharacterWalk". Failed lookups
    // are stored too, so the list has one entry per stem.
    for (const char* stem : kEraClipStems)
        s_animationRun.m_nowClips.push_back(system.FindClip(ComputeNameKey(std::string("Now") + stem)));
    s_animationRun.m_eraClipsValid[0] = CountValid(s_animationRun.m_nowClips);
    const Skeleton* const skeleton = system.GetSkeletonBank()->GetSkeleton(0);
    if (skeleton != nullptr)
    {
        s_animationRun.m_bones = skeleton->GetBoneCount();
        s_animationRun.m_locators =
            skeleton->GetLocators().FindByKey(ComputeNameKey("LOC_right_hand_one")) != nullptr &&
            skeleton->GetLocators().FindByKey(ComputeNameKey("LOC_left_hand_one")) != nullptr;
    }
    // The capacities must equal the system's own constants here and be 0 after the run, which
    // together show that the pools are reserved for play and given up later.
    s_animationRun.m_poolsReservedInPlay = ObjectPool::Table().Descriptor(EObjectPool_AnimInstances).m_capacity ==
                                               uint32_t(AnimationSystem::kInstanceCount) &&
                                           ObjectPool::Table().Descriptor(EObjectPool_AnimationPlayers).m_capacity ==
                                               uint32_t(AnimationSystem::kPlayerCount);

    // A player on the streamed skeleton walks a quarter cycle, and the door cue raises its events.
    auto* const player = CreateObjectOfType<AnimationPlayer>(EObjectType_AnimationPlayer);
    if (player == nullptr)
        return;
    player->SetSkeleton(0u);
    player->PlayByKey(ComputeNameKey("NowGenericCharacterWalk"), 0, 0.0f);
    for (int step = 0; step < 8; ++step)
        player->Update();
    // The pose has to be evaluated before its bones are read, and the thigh is read before the
    // player is given another clip.
    EvaluatePose(*player, 0.0f);
    // For unit quaternions the absolute dot product is the cosine of half the angle between them,
    // so no turn gives 0. The absolute value is needed because a quaternion and its negative are
    // the same rotation. The test's threshold of 0.001 corresponds to about 5 degrees.
    s_animationRun.m_walkPelvisTurn = 1.0f - std::fabs(GetPoseBone(2).m_rotation.Dot4(skeleton->GetBindRotation(2)));
    player->PlayByKey(ComputeNameKey("NowGenericVehicleOpenDoor"), 1, 0.0f);
    uint32_t events = 0;
    for (int step = 0; step < 30; ++step)
    {
        player->Update();
        // The masks are joined over all thirty updates, so a bit that shows in just one of them
        // still counts.
        events |= player->GetEventMask();
    }
    // Exact equality makes an extra event fail as well as a missing one: 0x01 | 0x40 is 0x41.
    s_animationRun.m_eventsRaised = events == 0x41u;
    // The player made here is deleted before the caller posts the level switch.
    DeleteObject(player);
}

class AnimationWatchingCountdown final : public CountdownTimer
{
public:
    void Update() override
    {
        // The base update runs first, so the game keeps its working countdown while being watched.
        CountdownTimer::Update();
        const CompositeGameState* const root = GetCompositeState(EService_InGameRootState);
        AnimationSystem* const system = AnimationSystem::Get();
        if (root == nullptr || system == nullptr)
            return;
        // Each tick of leaving overwrites the count, so the last one stands. The check on the play
        // count keeps a later departure from touching it.
        if (root->GetCurrentStateId() == EService_LeaveLevelState && s_animationRun.m_plays == 1)
            s_animationRun.m_validWhileLeaving = CountValid(s_animationRun.m_nowClips);
        if (root->GetCurrentStateId() != EService_PlayState)
        {
            // Clearing the flag outside play lets the next entry be noticed as a new one.
            m_inPlay = false;
            return;
        }
        if (m_inPlay)
            return;
        // Set before the look and the post, so further ticks of the same play neither repeat the
        // inspection nor post a second switch.
        m_inPlay = true;
        ++s_animationRun.m_plays;
        if (s_animationRun.m_plays == 1)
        {
            LookAtFirstPlay(*system);
            GetService<EventDispatcher>(EService_EventDispatcher)->Post("levelswitch_1");
            return;
        }
        int valid = 0;
        for (const char* stem : kEraClipStems)
            valid += system->FindClip(ComputeNameKey(std::string("Then") + stem)).IsValid() ? 1 : 0;
        s_animationRun.m_eraClipsValid[1] = valid;
        PostQuitOnce(s_animationRun.m_quitPosted);
    }

private:
    bool m_inPlay = false;
};
} // namespace

TEST(AnimationRun, TheErasPackageStreamsInWithTheLevelAndItsClipsPlayAndGoWhenTheLevelIsLeft)
{
    // A record left from an earlier run would start with its play count above 0, and the first
    // look would then be skipped.
    s_animationRun = AnimationRunSeen{};
    LevelData::Get().Reset();
    RunGameOverDemoTree(FrameClockedParts(kAnimationRunSecondsPerFrame), kRunQuitFrameBound, [] {
        // Registered under the countdown's own service id, so the game creates the watcher as its
        // timer.
        RegisterService(&CreateOnHeap<AnimationWatchingCountdown, CountdownTimer>, EService_CountdownTimer);
    });
    LevelData::Get().Reset();

    EXPECT_TRUE(s_animationRun.m_quitPosted) << "the run ended by its frame bound after " << s_animationRun.m_plays
                                             << " stretches of play";

    // The checks below read values written during the first play, so they are not worth reporting
    // without it.
    ASSERT_GE(s_animationRun.m_plays, 1);
    EXPECT_TRUE(s_animationRun.m_setsResident[0]) << "the on-foot set";
    EXPECT_TRUE(s_animationRun.m_setsResident[1]) << "the weapon and seat set";
    EXPECT_EQ(s_animationRun.m_clipSetCount, 2u);
    EXPECT_EQ(s_animationRun.m_eraClipsValid[0], 7);
    EXPECT_EQ(s_animationRun.m_bones, 22u);
    EXPECT_TRUE(s_animationRun.m_locators);
    EXPECT_TRUE(s_animationRun.m_poolsReservedInPlay);
    EXPECT_GT(s_animationRun.m_walkPelvisTurn, 1e-3f) << "the streamed walk moves the thigh";
    EXPECT_TRUE(s_animationRun.m_eventsRaised) << "the door cue's bits 0x01 and 0x40";
    EXPECT_EQ(s_animationRun.m_validWhileLeaving, 0) << "leaving the level lets every clip go";
    // The other era's count is written in the second play, so this must hold before it is read.
    ASSERT_EQ(s_animationRun.m_plays, 2);
    EXPECT_EQ(s_animationRun.m_eraClipsValid[1], 7) << "the earlier era's package in the second level";
    EXPECT_EQ(ObjectPool::Table().Descriptor(EObjectPool_AnimInstances).m_capacity, 0u);
    EXPECT_EQ(ObjectPool::Table().Descriptor(EObjectPool_AnimationPlayers).m_capacity, 0u);
}

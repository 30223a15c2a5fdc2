// The animation runtime's hot paths on the demo's Now clips: evaluating the poses of 48 live
// characters (locomotion with two blend entries, an arms overlay, a recoil and an additive lean),
// advancing their 48 players one character step, and attaching a full 720-clip set to a
// 4,000-entry clip index inside the spooler's time slice.
#include "characters/animation/AnimationClipLibrary.h"
#include "characters/animation/AnimationClipSet.h"
#include "characters/animation/AnimationPlayer.h"
#include "characters/animation/AnimationPose.h"
#include "characters/animation/AnimationSystem.h"
#include "characters/animation/SkeletonBank.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceTable.h"
#include "tools/content/AnimationDataWriter.h"
#include "tools/content/DemoAnimationData.h"
#include "bench/BenchNowAnimations.h"
#include "bench/KeepResult.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kCharacters = 48;
constexpr double kFrameSeconds = 1.0 / 60.0;      // 16.7 ms
constexpr double kWorldStepSeconds = 1.0 / 120.0; // 8.33 ms
constexpr double kSpoolerSliceSeconds = 0.0084;

NameKey Key(const char* stem)
{
    return ComputeNameKey(std::string("Now") + stem);
}

/// The animation services with the demo's Now skeleton, index and both clip sets, and 48 players.
class AnimationScene
{
public:
    AnimationScene()
    {
        for (int i = 0; i < kCharacters; ++i)
        {
            auto* const player = CreateObjectOfType<AnimationPlayer>(EObjectType_AnimationPlayer);
            if (player == nullptr)
                std::abort();
            player->SetSkeleton(0u);
            AnimHandle walk = player->PlayByKey(Key("GenericCharacterWalk"), 0, 0.0f);
            walk.AddBlendEntry(m_animations.m_system.FindClip(Key("GenericCharacterJog")));
            walk.AddBlendEntry(m_animations.m_system.FindClip(Key("GenericCharacterDash")));
            // One weight for the walk clip and one for each of the two entries added to it,
            // together 1.
            const float weights[] = {0.5f, 0.3f, 0.2f};
            walk.SetBlendWeights(weights, 3, true, true);
            player->PlayByKey(Key("GenericArmsAimOneHanded"), 1, 0.0f);
            player->PlayByKey(Key("GenericArmsRecoil"), 2, 0.0f);
            player->PlayByKey(Key("GenericCharacterLeanLeft"), 3, 0.0f);
            // Staggers the cast over seven phases: players 0 and 7 take no step, player 13 takes
            // six. Without it all 48 would be evaluated at the same point of their clips.
            for (int step = 0; step < i % 7; ++step)
                player->Update();
            m_players.push_back(player);
        }
    }
    // The body runs before the members are destroyed, so the players go while the animation
    // services in m_animations still exist.
    ~AnimationScene()
    {
        for (AnimationPlayer* player : m_players)
            DeleteObject(player);
    }

    BenchNowAnimations m_animations;
    std::vector<AnimationPlayer*> m_players;
};

void BudgetShare(benchmark::State& state, double budgetSeconds)
{
    // The rate flag divides the value by the measured time and the invert flag turns the result
    // over, which leaves time / (iterations * budget), the mean share of the budget one iteration
    // takes. For example, 1,000 iterations in 1.67 s against a budget of 1/60 s give 1.67 / 16.7 =
    // 0.1.
    state.counters["share_of_budget"] = benchmark::Counter(double(state.iterations()) * budgetSeconds,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

static void BM_EvaluatePoseOf48LiveCharacters(benchmark::State& state)
{
    AnimationScene scene;
    float fraction = 0.0f;
    for (auto _ : state)
    {
        // One iteration is the whole cast, so the reported share is for all 48 characters and not
        // for one.
        for (const AnimationPlayer* player : scene.m_players)
        {
            EvaluatePose(*player, fraction);
            // GetPoseBone takes no player, so the bone has to be read before the next EvaluatePose
            // call.
            KeepResult(GetPoseBone(20).m_rotation.w);
        }
        // Runs through nine values, 0 to 1 in steps of 0.125: 0.875 is not above 0.9 and still
        // goes on to 1, which then wraps to 0.
        fraction = fraction > 0.9f ? 0.0f : fraction + 0.125f;
    }
    BudgetShare(state, kFrameSeconds);
}
BENCHMARK(BM_EvaluatePoseOf48LiveCharacters);

static void BM_UpdateOf48Players(benchmark::State& state)
{
    AnimationScene scene;
    for (auto _ : state)
    {
        // The players are not reset between iterations, so each step carries on from where the
        // last one left them.
        for (AnimationPlayer* player : scene.m_players)
            player->Update();
        KeepResult(scene.m_players.front()->GetEventMask());
    }
    BudgetShare(state, kWorldStepSeconds);
}
BENCHMARK(BM_UpdateOf48Players);

static void BM_Attach720ClipSetTo4000EntryIndex(benchmark::State& state)
{
    std::vector<AnimationDataWriter::IndexSource> names;
    std::vector<AnimationDataWriter::ClipSource> clips;
    for (int i = 0; i < 4000; ++i)
        names.push_back({"BenchClip" + std::to_string(i)});
    for (int i = 0; i < 720; ++i)
    {
        AnimationDataWriter::ClipSource clip;
        // Takes every fifth index name, up to 719 * 5 = 3595, so each clip has an entry among the
        // 4,000 and the matches are spread over most of the index.
        clip.m_name = "BenchClip" + std::to_string(i * 5);
        clip.m_tracks.resize(23);
        for (AnimationDataWriter::TrackSource& track : clip.m_tracks)
        {
            // Two equal keys per track give the clip data to attach but no motion; no pose is
            // evaluated here.
            track.m_rotationTimes = {0, 30};
            track.m_rotations = {Quaternion::Identity(), Quaternion::Identity()};
        }
        clips.push_back(clip);
    }
    std::vector<uint8_t> index;
    std::vector<uint8_t> set;
    std::string error;
    if (!AnimationDataWriter::WriteClipIndex(names, index, error) ||
        !AnimationDataWriter::WriteClipSet(7, clips, set, error))
        std::abort();
    AnimationSystem system;
    // The system lives on the stack and is entered in the table by hand, so the entry has to be
    // cleared again before this function returns.
    ServiceTable[EWorldService_AnimationSystem] = static_cast<AnimationService*>(&system);
    system.Initialise();
    GetService<AnimationClipLibrary>(EWorldService_AnimationClipLibrary)
        ->AttachData(index.data(), uint32_t(index.size()));
    {
        // The inner scope destroys the clip set before the system is shut down below.
        AnimationClipSet clipSet;
        for (auto _ : state)
        {
            clipSet.AttachData(set.data(), uint32_t(set.size()));
            KeepResult(clipSet.GetClipCount());
            // Detaching is kept out of the measured time, yet has to happen in each iteration so
            // that the next attach starts from a detached set.
            state.PauseTiming();
            clipSet.DetachChunk();
            state.ResumeTiming();
        }
    }
    system.Shutdown();
    ServiceTable[EWorldService_AnimationSystem] = nullptr;
    BudgetShare(state, kSpoolerSliceSeconds);
}
BENCHMARK(BM_Attach720ClipSetTo4000EntryIndex);

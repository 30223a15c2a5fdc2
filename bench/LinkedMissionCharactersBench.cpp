// The character step of mission characters linked into the world: a mission of 64 characters, each
// walked back and forth along its own path by a path move node, of which as many as the character
// manager's list of scripted characters holds (32) drive a character of the manager; every world
// step the mission's nodes update, and on the character phase every character collects its
// controllers' values and the linked ones step their characters, each kept clear of the capsules of
// those stepped before it. "step_fraction" is one world step's time, averaged over the four-step
// cycle, over the 8.33 ms of a world step; "phase_fraction" the character phase's alone. Both are
// the thread's processor time.
#include "bench/BenchActiveMission.h"
#include "bench/BenchNowAnimations.h"
#include "bench/MissionPropertyValue.h"
#include "bench/ThreadClock.h"
#include "characters/Character.h"
#include "characters/CharacterManager.h"
#include "characters/animation/CharacterModelRoster.h"
#include "core/app/timing/GameClock.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "missions/actors/CharacterActor.h"
#include "missions/actors/CharacterInstance.h"
#include "missions/entities/PathInstance.h"
#include "missions/files/MissionNodeTypes.h"
#include "missions/graph/MissionNode.h"
#include "missions/graph/MissionNodeList.h"
#include "missions/nodes/characters/CharacterMotion.h"
#include "missions/system/MissionSystemService.h"
#include "tools/content/MissionFileWriter.h"
#include "world/MissionCharacterCapsules.h"
#include "world/WorldServiceIds.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr int32_t kMissionCharacters = 64;
constexpr int32_t kCharacterType = 88;
constexpr int32_t kCycle = 4;
/// After this many steps the first character must have walked off its start.
constexpr int64_t kWalkedSteps = 600;

/// Each character on its own path 40 m along +z, 1.5 m apart, walking it back and forth.
MissionSpec LinkedCharactersMission()
{
    MissionSpec spec;
    spec.m_id = 20;
    spec.m_nodes.push_back(MissionRecordSpec{uint8_t(FindMissionNodeType("MNTYPE_COMMENT")), 0, 0, 0, {}});
    for (int32_t n = 0; n < kMissionCharacters; ++n)
    {
        const float x = float(n) * 1.5f;
        const Vector4 points[2] = {Vector4{x, 0, 0, 1}, Vector4{x, 0, 40, 1}};
        spec.m_actors.push_back(MissionPathActor(points));
        Matrix44 at = Matrix44::Identity();
        at.m_rows[3] = points[0];
        spec.m_actors.push_back(MissionRecordSpec{
            2,
            0,
            0,
            0,
            {MissionPropertyValue("Character Skin Type", EPropertyType_Word28, uint32_t(kCharacterType)),
             MissionPropertyValue("Matrix", EPropertyType_Matrix, at)}});
        spec.m_nodes.push_back(
            MissionRecordSpec{uint8_t(FindMissionNodeType("MNTYPE_CHARACTERPATHMOVE")),
                              0,
                              0,
                              0,
                              {MissionPropertyValue("Character", EPropertyType_ActorReference, 2 * n + 1),
                               MissionPropertyValue("Path", EPropertyType_ActorReference, 2 * n),
                               MissionPropertyValue("Start Path Parameter", EPropertyType_Scalar, 0.0f),
                               MissionPropertyValue("End Path Parameter", EPropertyType_Scalar, 1.0f),
                               MissionPropertyValue("Repeat", EPropertyType_Enum, int32_t(1)),
                               MissionPropertyValue("Speed Type", EPropertyType_Enum, int32_t(1))}});
    }
    return spec;
}

/// Links every character of the mission that the manager has a character for; answers how many.
int32_t LinkCharacters(MissionInstance& mission, std::vector<CharacterInstance*>& characters)
{
    int32_t linked = 0;
    for (int32_t n = 0; n < kMissionCharacters; ++n)
    {
        auto* const character = static_cast<CharacterInstance*>(mission.Actors().GetInstance(2 * n + 1));
        auto* const actor = static_cast<CharacterActor*>(character->CreateWorldObject());
        character->Activate();
        linked += actor != nullptr && actor->Link() ? 1 : 0;
        characters.push_back(character);
    }
    return linked;
}

void BM_LinkedMissionCharactersCollectedAndSteppedWithCapsules(benchmark::State& state)
{
    GameClock clock{0.0f, 0};
    ServiceTable[EService_GameClock] = &clock;
    SetPlaySecondsSource([] { return 1.0; });
    {
        // The earlier era's clips, which the clip tables read without a level.
        BenchNowAnimations animations(0);
        CharacterModelRoster roster;
        ServiceTable[EService_CharacterModelRoster] = static_cast<CharacterRosterService*>(&roster);
        roster.SetEra(1);
        roster.OnLoaded(kCharacterType, 1);
        auto manager = std::make_unique<CharacterManager>();
        ServiceTable[EWorldService_CharacterManager] = static_cast<CharacterManagerService*>(manager.get());
        manager->Initialise();
        {
            MissionSystemService system;
            std::vector<uint8_t> data;
            MissionInstance* const mission = AttachActiveMission(system, LinkedCharactersMission(), data, state);
            std::vector<CharacterInstance*> characters;
            const int32_t linked = mission != nullptr ? LinkCharacters(*mission, characters) : 0;
            MissionNodeList* const nodes = mission != nullptr ? mission->Nodes().GetNodeList() : nullptr;
            for (int32_t i = 1; nodes != nullptr && i < nodes->Count(); ++i)
                nodes->Get(i)->Start();
            double seconds = 0.0;
            double phaseSeconds = 0.0;
            int64_t phases = 0;
            for (auto _ : state)
            {
                if (mission == nullptr)
                    break;
                const double start = ThreadSeconds();
                MissionCharacterCapsules::Get().Clear();
                ++clock.m_worldTickCount;
                system.UpdateNodes(*mission);
                const bool phase = clock.m_worldTickCount % kCycle == 0;
                if (phase)
                    for (CharacterInstance* const character : characters)
                        character->Collect(clock.m_worldTickCount);
                const double spent = ThreadSeconds() - start;
                seconds += spent;
                phaseSeconds += phase ? spent : 0.0;
                phases += phase ? 1 : 0;
            }
            if (mission != nullptr)
            {
                const Vector4 first = characters[0]->GetPosition();
                benchmark::DoNotOptimize(first);
                if (linked == 0 || (state.iterations() >= kWalkedSteps && first.z <= 0.5f))
                    state.SkipWithError("the characters were not linked, or did not walk");
                state.counters["linked"] = double(linked);
                state.counters["step_fraction"] = seconds / double(state.iterations()) / kWorldStepSeconds;
                state.counters["phase_fraction"] = phases > 0 ? phaseSeconds / double(phases) / kWorldStepSeconds : 0.0;
            }
        }
        manager.reset();
        ServiceTable[EWorldService_CharacterManager] = nullptr;
        ServiceTable[EService_CharacterModelRoster] = nullptr;
    }
    SetPlaySecondsSource(nullptr);
    ServiceTable[EService_GameClock] = nullptr;
}
BENCHMARK(BM_LinkedMissionCharactersCollectedAndSteppedWithCapsules);
} // namespace

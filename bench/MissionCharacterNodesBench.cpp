// The per-step cost of mission characters under character nodes: 32 characters, each walked along a
// path by a path move node and facing, drawing, aiming and shooting at a point by a
// face-draw-target-shoot node; one mission update of the 64 nodes and every character's collection
// of its controllers' values. "step_fraction" is one step's time over the 8.33 ms of one world step,
// measured in the thread's processor time.
#include "bench/BenchActiveMission.h"
#include "bench/MissionPropertyValue.h"
#include "bench/ThreadClock.h"
#include "core/app/timing/GameClock.h"
#include "core/registry/ServiceTable.h"
#include "missions/actors/CharacterInstance.h"
#include "missions/entities/PathInstance.h"
#include "missions/files/MissionInstance.h"
#include "missions/files/MissionNodeTypes.h"
#include "missions/graph/MissionNode.h"
#include "missions/graph/MissionNodeList.h"
#include "missions/nodes/characters/CharacterMotion.h"
#include "missions/system/MissionSystemService.h"
#include "tools/content/MissionFileWriter.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr double kStepSeconds = kWorldStepSeconds;
constexpr int32_t kCharacters = 32;

MissionRecordSpec Node(const char* type, std::vector<MissionPropertySpec> properties)
{
    return MissionRecordSpec{uint8_t(FindMissionNodeType(type)), 0, 0, 0, std::move(properties)};
}

/// A path 40 m along +z, a point to aim at, the characters side by side on the path's start, and
/// after a node without a class the two nodes of each character.
MissionSpec CharactersMission()
{
    MissionSpec spec;
    spec.m_id = 20;
    const Vector4 points[2] = {Vector4{0, 0, 0, 1}, Vector4{0, 0, 40, 1}};
    spec.m_actors.push_back(MissionPathActor(points));
    Matrix44 at = Matrix44::Identity();
    at.m_rows[3] = Vector4{20.0f, 0.0f, 20.0f, 1.0f};
    spec.m_actors.push_back(
        MissionRecordSpec{105, 0, 0, 0, {MissionPropertyValue("Matrix", EPropertyType_Matrix, at)}});
    spec.m_nodes.push_back(Node("MNTYPE_COMMENT", {}));
    for (int32_t n = 0; n < kCharacters; ++n)
    {
        at.m_rows[3] = Vector4{float(n) * 0.02f, 0.0f, 0.0f, 1.0f};
        spec.m_actors.push_back(
            MissionRecordSpec{2, 0, 0, 0, {MissionPropertyValue("Matrix", EPropertyType_Matrix, at)}});
        const int32_t character = 2 + n;
        spec.m_nodes.push_back(Node("MNTYPE_CHARACTERPATHMOVE",
                                    {MissionPropertyValue("Character", EPropertyType_ActorReference, character),
                                     MissionPropertyValue("Path", EPropertyType_ActorReference, int32_t(0)),
                                     MissionPropertyValue("Start Path Parameter", EPropertyType_Scalar, 0.0f),
                                     MissionPropertyValue("End Path Parameter", EPropertyType_Scalar, 1.0f),
                                     MissionPropertyValue("Repeat", EPropertyType_Enum, int32_t(1)),
                                     MissionPropertyValue("Speed Type", EPropertyType_Enum, int32_t(1))}));
        spec.m_nodes.push_back(Node("MNTYPE_CHARACTER_FACE_DRAW_TARGET_SHOOT",
                                    {MissionPropertyValue("Character", EPropertyType_ActorReference, character),
                                     MissionPropertyValue("Target", EPropertyType_ActorReference, int32_t(1))}));
    }
    return spec;
}

void BM_MissionUpdateOf32CharactersUnderPathMoveAndShootNodes(benchmark::State& state)
{
    GameClock clock{0.0f, 0};
    ServiceTable[EService_GameClock] = &clock;
    SetPlaySecondsSource([] { return 1.0; });
    {
        MissionSystemService system;
        std::vector<uint8_t> data;
        MissionInstance* const mission = AttachActiveMission(system, CharactersMission(), data, state);
        if (mission == nullptr)
            return;
        MissionNodeList* const nodes = mission->Nodes().GetNodeList();
        std::vector<CharacterInstance*> characters;
        for (int32_t n = 0; n < kCharacters; ++n)
            characters.push_back(static_cast<CharacterInstance*>(mission->Actors().GetInstance(2 + n)));
        for (int32_t i = 1; nodes != nullptr && i < nodes->Count(); ++i)
            nodes->Get(i)->Start();
        double seconds = 0.0;
        for (auto _ : state)
        {
            ++clock.m_worldTickCount;
            const double start = ThreadSeconds();
            system.UpdateNodes(*mission);
            for (CharacterInstance* const character : characters)
                character->Collect(clock.m_worldTickCount);
            seconds += ThreadSeconds() - start;
        }
        benchmark::DoNotOptimize(characters[0]->GetValues().m_heading);
        if (characters[0]->GetControllers().Count(ECharacterAspect_Fire) != 1)
            state.SkipWithError("the nodes did not attach");
        state.counters["step_fraction"] = seconds / double(state.iterations()) / kStepSeconds;
    }
    SetPlaySecondsSource(nullptr);
    ServiceTable[EService_GameClock] = nullptr;
}
BENCHMARK(BM_MissionUpdateOf32CharactersUnderPathMoveAndShootNodes);
} // namespace

// The per-step cost of a mission's watches: one mission update of 64 watch nodes, 32 area watches
// of the player against cylinders from 0 to 310 m away (the near ones test every tick, the far ones
// wait a tick a metre), 16 vehicle watches of the player's car (damage, wreck, speed, felony,
// ground, body speed, passengers) and 16 character watches (health, felony, offender, speed) of
// mission characters; the player drives along x at 20 m/s. "step_fraction" is one step's time over
// the 8.33 ms of one world step, measured in the thread's processor time.
#include "bench/BenchActiveMission.h"
#include "bench/MissionPropertyValue.h"
#include "bench/ThreadClock.h"
#include "core/app/timing/GameClock.h"
#include "core/registry/ServiceTable.h"
#include "missions/files/MissionInstance.h"
#include "missions/files/MissionNodeTypes.h"
#include "missions/graph/MissionNode.h"
#include "missions/graph/MissionNodeList.h"
#include "missions/graph/WatchNode.h"
#include "missions/system/MissionSystemService.h"
#include "tests/support/characters/IdleCharacter.h"
#include "tests/support/vehicles/LeastVehicleBody.h"
#include "tools/content/MissionFileWriter.h"
#include "world/GameWorld.h"
#include "world/EntityInstance.h"
#include "world/WorldServiceIds.h"
#include "world/seams/SimulationSeams.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr int32_t kAreaWatches = 32;
constexpr int32_t kVehicleWatches = 16;
constexpr int32_t kCharacterWatches = 16;
constexpr int32_t kPlayerActor = -2;
constexpr uint32_t kPlayerVehicleFlag = 1u << 4;
constexpr float kPlayerSpeed = 20.0f;

MissionPropertySpec At(float x, float z)
{
    Matrix44 at = Matrix44::Identity();
    at.m_rows[3] = Vector4{x, 0.0f, z, 1.0f};
    return MissionPropertyValue("Matrix", EPropertyType_Matrix, at);
}

MissionRecordSpec Node(const char* type, std::vector<MissionPropertySpec> properties)
{
    return MissionRecordSpec{uint8_t(FindMissionNodeType(type)), 0, 0, 0, std::move(properties)};
}

/// The player's car: moving, a little damaged, one passenger.
class BenchCar final : public LeastVehicleBody
{
public:
    float GetSpeed() const override { return kPlayerSpeed; }
    float GetDamage() override { return 0.25f; }
    int32_t GetPassengers(std::span<CharacterInterface*>, int32_t) const override { return 1; }
};

class BenchDriver final : public IdleCharacter
{
public:
    VehicleBody* GetCurrentVehicle() const override { return m_car; }
    VehicleBody* m_car = nullptr;
};

class BenchPlayer final : public PlayerObject
{
public:
    CharacterInterface* GetCharacter() override { return &m_driver; }
    BenchDriver m_driver;
};

/// The player's entity instance (actor -2): where it is driven to.
class BenchPlayerInstance final : public EntityInstance, private LocatableInterface
{
public:
    uint32_t GetTypeId() const override { return EEntityTypeId_Character; }
    void* QueryInterface(int32_t kind) override
    {
        return kind == EInterfaceKind_Locatable ? static_cast<LocatableInterface*>(this) : nullptr;
    }
    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};

private:
    Vector4 GetPosition() const override { return m_position; }
};

/// Actors 0-31 the cylinders (radius 5 m, 10 m apart along x from the start), 32-47 the characters;
/// after a node without a class the 64 watches.
MissionSpec WatchesMission()
{
    MissionSpec spec;
    spec.m_id = 20;
    struct Primitive
    {
        float m_values[4];
    };
    for (int32_t n = 0; n < kAreaWatches; ++n)
        spec.m_actors.push_back(MissionRecordSpec{
            4,
            0,
            0,
            0,
            {MissionPropertyValue("Attach To", EPropertyType_ActorReference, int32_t(-1)),
             MissionPropertyValue("Primitive", EPropertyType_Block16, Primitive{{1.0f, 5.0f, 0.0f, 4.0f}}),
             At(float(n) * 10.0f, 0.0f)}});
    for (int32_t n = 0; n < kCharacterWatches; ++n)
        spec.m_actors.push_back(MissionRecordSpec{2, 0, 0, 0, {At(float(n), 30.0f)}});
    spec.m_nodes.push_back(Node("MNTYPE_COMMENT", {}));
    for (int32_t n = 0; n < kAreaWatches; ++n)
        spec.m_nodes.push_back(
            Node("MNTYPE_AREA_WATCH", {MissionPropertyValue("Actor", EPropertyType_ActorReference, kPlayerActor),
                                       MissionPropertyValue("Volume", EPropertyType_ActorReference, n)}));
    const int32_t vehicleWatchOvers[] = {1, 2, 3, 4, 10, 11, 12, 5};
    for (int32_t n = 0; n < kVehicleWatches; ++n)
        spec.m_nodes.push_back(Node("MNTYPE_VEHICLE_WATCH",
                                    {MissionPropertyValue("Flags", EPropertyType_Flags, kPlayerVehicleFlag),
                                     MissionPropertyValue("WatchOver", EPropertyType_Enum, vehicleWatchOvers[n % 8]),
                                     MissionPropertyValue("Value", EPropertyType_Scalar, 30.0f),
                                     MissionPropertyValue("Wheel Type", EPropertyType_Enum, int32_t(2))}));
    for (int32_t n = 0; n < kCharacterWatches; ++n)
        spec.m_nodes.push_back(Node("MNTYPE_CHARACTER_WATCH",
                                    {MissionPropertyValue("Character", EPropertyType_ActorReference, kAreaWatches + n),
                                     MissionPropertyValue("Watchover", EPropertyType_Enum, 1 + n % 9),
                                     MissionPropertyValue("Value", EPropertyType_Scalar, 0.5f)}));
    return spec;
}

void BM_MissionUpdateOf64WatchNodes(benchmark::State& state)
{
    GameClock clock{0.0f, 0};
    ServiceTable[EService_GameClock] = &clock;
    GameWorld world;
    ServiceTable[EWorldService_GameWorld] = &world;
    BenchCar car;
    BenchPlayer player;
    player.m_driver.m_car = &car;
    BenchPlayerInstance playerInstance;
    world.SetPlayer(&player);
    world.SetPlayerInstance(&playerInstance);
    {
        MissionSystemService system;
        std::vector<uint8_t> data;
        MissionInstance* const mission = AttachActiveMission(system, WatchesMission(), data, state);
        if (mission == nullptr)
            return;
        MissionNodeList* const nodes = mission->Nodes().GetNodeList();
        const int32_t watches = kAreaWatches + kVehicleWatches + kCharacterWatches;
        for (int32_t i = 1; nodes != nullptr && i <= watches; ++i)
            nodes->Get(i)->Start();
        int32_t running = 0;
        for (int32_t i = 1; nodes != nullptr && i <= watches; ++i)
            running += nodes->Get(i)->IsRegistered() ? 1 : 0;
        if (running != watches)
            state.SkipWithError("not every watch runs");
        double seconds = 0.0;
        for (auto _ : state)
        {
            // Along the row of cylinders and back, so that each watch is near at some time.
            ++clock.m_worldTickCount;
            const float travelled = float(clock.m_worldTickCount % 3720) * kPlayerSpeed * float(kWorldStepSeconds);
            playerInstance.m_position.x = travelled < 310.0f ? travelled : 620.0f - travelled;
            const double start = ThreadSeconds();
            system.UpdateNodes(*mission);
            seconds += ThreadSeconds() - start;
        }
        int32_t inside = 0;
        for (int32_t i = 1; nodes != nullptr && i <= kAreaWatches; ++i)
            inside += static_cast<WatchNode*>(nodes->Get(i))->GetLastValue() ? 1 : 0;
        benchmark::DoNotOptimize(inside);
        state.counters["step_fraction"] = seconds / double(state.iterations()) / kWorldStepSeconds;
    }
    world.ClearPlayer();
    ServiceTable[EWorldService_GameWorld] = nullptr;
    ServiceTable[EService_GameClock] = nullptr;
}
BENCHMARK(BM_MissionUpdateOf64WatchNodes);
} // namespace

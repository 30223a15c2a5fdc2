// The per-step costs of the mission's moving entities: 32 trains running along a 1 km track, and
// the entity update list's step over 32 trains and 32 effect emitters that follow their carrier,
// made from a mission's records. "step_fraction" is one step's time over the 8.33 ms of one world
// step, measured in the thread's processor time.
#include "bench/BenchActiveMission.h"
#include "core/registry/ServiceTable.h"
#include "missions/entities/EffectEmitterInstance.h"
#include "missions/entities/TrackInstance.h"
#include "missions/files/MissionInstance.h"
#include "missions/system/EntityUpdateLists.h"
#include "missions/system/MissionSystemService.h"
#include "tools/content/MissionFileWriter.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace
{
// Divides both counters below: a reading of 1.0 would mean that the measured work fills the whole
// step.
constexpr double kStepSeconds = 1.0 / 120.0;
constexpr int32_t kTrains = 32;
constexpr int32_t kEmitters = 32;
constexpr uint8_t kTrackActor = 116;
constexpr uint8_t kEffectActor = 8;
constexpr uint8_t kAttachedPrimitiveActor = 4;

// CPU time of the calling thread in seconds, so time spent preempted or asleep does not count. The
// absolute value has no use here; callers subtract two readings taken on the same thread.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

/// Effects that start and move without drawing anything.
class BenchEffects final : public ParticleEffectLibrary
{
public:
    // Each call returns the same handle. The pointer is just the address of an int, there to be
    // non-null, and must not be dereferenced as a ParticleEffectInstance.
    ParticleEffectHandle StartOneShotEffect(uint32_t /*effectId*/, const Matrix44& /*at*/) override
    {
        return ParticleEffectHandle{reinterpret_cast<ParticleEffectInstance*>(&m_instance), 1};
    }
    bool SetEffectTransform(const ParticleEffectHandle& /*handle*/, const Matrix44& at) override
    {
        // Kept so that the update list benchmark has a result to hand to DoNotOptimize.
        m_last = at;
        return true;
    }
    bool StopEffect(ParticleEffectHandle& /*handle*/) override { return true; }
    Matrix44 m_last = Matrix44::Identity();
    int32_t m_instance = 0;
};

// Takes the object's raw bytes, so T must be trivially copyable and have exactly the size its
// property type is stored with: an int32_t gives 4 bytes.
template <typename T>
std::vector<uint8_t> Bytes(const T& value)
{
    std::vector<uint8_t> bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

MissionPropertySpec At(float x, float z)
{
    Matrix44 matrix = Matrix44::Identity();
    // The position goes in the last row, with w = 1 and a fixed height of 0.5.
    matrix.m_rows[3] = Vector4{x, 0.5f, z, 1.0f};
    return MissionPropertySpec{"Matrix", EPropertyType_Matrix, Bytes(matrix), {}};
}

void BM_32TrainsRunAlongATrack(benchmark::State& state)
{
    TrainMotion trains[kTrains];
    for (int32_t i = 0; i < kTrains; ++i)
    {
        trains[i].m_scale = 1000.0f;
        // Spreads the starts evenly over the track: train 8 begins at 8 / 32 = 0.25. Even trains
        // then head for the end at 1, odd ones for the end at 0.
        trains[i].m_parameter = float(i) / float(kTrains);
        trains[i].SetTarget(i % 2 == 0 ? 1.0f : 0.0f);
        trains[i].SetSpeed(30.0f);
    }
    double seconds = 0.0;
    for (auto _ : state)
    {
        const double start = ThreadSeconds();
        for (TrainMotion& train : trains)
            train.Advance();
        // Makes the compiler treat the parameter as used, so the motion's arithmetic is not
        // dropped as dead code.
        benchmark::DoNotOptimize(trains[0].m_parameter);
        seconds += ThreadSeconds() - start;
    }
    // Mean seconds a step, as a share of the world step: 0.5 s over 1,000,000 iterations is 0.5
    // µs, or 0.00006.
    state.counters["step_fraction"] = seconds / double(state.iterations()) / kStepSeconds;
}
BENCHMARK(BM_32TrainsRunAlongATrack);

void BM_UpdateListOf32TrainsAnd32AttachedEffects(benchmark::State& state)
{
    BenchEffects effects;
    ServiceTable[EWorldService_ParticleEffectLibrary] = static_cast<ParticleEffectLibrary*>(&effects);
    MissionSpec spec;
    spec.m_id = 90;
    // The carrier must stay the first actor, because the emitters name it by index 0. Its own
    // reference of -1 names no actor in the list. Trains follow as actors 1 to 32, emitters as 33
    // to 64.
    spec.m_actors.push_back(MissionRecordSpec{
        kAttachedPrimitiveActor,
        0,
        0,
        0,
        {MissionPropertySpec{"Attach To", EPropertyType_ActorReference, Bytes(int32_t(-1)), {}}, At(10.0f, 20.0f)}});
    for (int32_t i = 0; i < kTrains; ++i)
        spec.m_actors.push_back(MissionRecordSpec{kTrackActor, 0, 0, uint32_t(i), {At(float(i) * 25.0f, 0.0f)}});
    for (int32_t i = 0; i < kEmitters; ++i)
        spec.m_actors.push_back(
            MissionRecordSpec{kEffectActor,
                              0,
                              0,
                              uint32_t(i),
                              {MissionPropertySpec{"Effect Type", EPropertyType_Word28, Bytes(uint32_t(100 + i)), {}},
                               MissionPropertySpec{"Attach To", EPropertyType_ActorReference, Bytes(int32_t(0)), {}},
                               At(1.0f, float(i))}});
    // Declared before the system, so the buffer the mission is attached with is destroyed after
    // it.
    std::vector<uint8_t> data;
    MissionSystemService system;
    MissionInstance* const mission = AttachActiveMission(system, spec, data, state);
    if (mission == nullptr)
        return;
    for (uint32_t i = 0; i < mission->Actors().InstanceCount(); ++i)
        if (EntityInstance* const instance = mission->Actors().GetInstance(int32_t(i)))
            instance->Activate();
    auto* const lists = GetService<EntityUpdateLists>(EWorldService_EntityUpdateLists);
    // Of the 65 actors 64 are expected here, as the carrier is not counted. Any other number would
    // mean timing a different load from the one the benchmark is named for.
    if (lists == nullptr || lists->UpdateCount() != kTrains + kEmitters)
    {
        state.SkipWithError("the trains and effects are not all on the update list");
        return;
    }
    double seconds = 0.0;
    for (auto _ : state)
    {
        const double start = ThreadSeconds();
        lists->UpdateAll();
        benchmark::DoNotOptimize(effects.m_last);
        seconds += ThreadSeconds() - start;
    }
    state.counters["step_fraction"] = seconds / double(state.iterations()) / kStepSeconds;
    // Done while the effects library is still registered, so an instance that reaches for it
    // during deactivation finds it.
    system.DeactivateAll();
    ServiceTable[EWorldService_ParticleEffectLibrary] = nullptr;
}
BENCHMARK(BM_UpdateListOf32TrainsAnd32AttachedEffects);
} // namespace

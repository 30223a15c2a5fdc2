// The per-step costs of the race and path nodes' own work: one race tracker with 5 opponents and 31
// checkpoint volumes round a ring of 400 m radius, everyone moving on; and the path drive of 5
// vehicles, each on its own path of 32 points (the nearest point, the point ahead and the
// controls). "step_fraction" is one step's time over the 8.33 ms of a world step, in the thread's
// processor time.
#include "bench/ThreadClock.h"
#include "core/app/timing/GameClock.h"
#include "core/maths/Matrix44.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "missions/entities/PathInstance.h"
#include "missions/entities/VolumeEntity.h"
#include "missions/nodes/vehicles/PathDriving.h"
#include "missions/world/RaceTracker.h"
#include "world/EntityInstance.h"
#include "world/MissionTimer.h"
#include "world/WorldServiceIds.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

namespace
{
constexpr float kRingRadius = 400.0f;

// Angle 0 lies on +z and a growing angle turns towards +x, so std::atan2(x, z), with x first,
// gives the angle back. OnRing(0) is (0, 0.5, 400).
Vector4 OnRing(float angle)
{
    return Vector4{kRingRadius * std::sin(angle), 0.5f, kRingRadius * std::cos(angle), 1.0f};
}

/// An entity that answers where it was put.
class BenchRunner final : public EntityInstance, public LocatableInterface
{
public:
    uint32_t GetTypeId() const override { return EEntityTypeId_Vehicle; }
    void* QueryInterface(int32_t kind) override
    {
        // The cast selects the LocatableInterface base before the pointer becomes void*. With two
        // bases, a plain this would carry the address of the whole object, and a caller casting it
        // back to the interface could read the wrong part.
        return kind == EInterfaceKind_Locatable ? static_cast<LocatableInterface*>(this) : nullptr;
    }
    Vector4 GetPosition() const override { return m_position; }
    Vector4 m_position{0.0f, 0.5f, 0.0f, 1.0f};
};

void BM_RaceTracker5Opponents31Checkpoints(benchmark::State& state)
{
    GameClock clock{0.0f, 0};
    MissionTimer timer{};
    timer.Reset();
    // The table holds plain addresses of these two locals, so both entries must be cleared before
    // the function returns.
    ServiceTable[EService_GameClock] = &clock;
    ServiceTable[EWorldService_MissionTimer] = &timer;
    std::array<VolumeEntity, RaceTracker::kMostCheckpoints> volumes;
    std::vector<const MissionArea*> checkpoints;
    for (size_t i = 0; i < volumes.size(); ++i)
    {
        Matrix44 at = Matrix44::Identity();
        // Row 3 holds the translation. With 31 volumes the spacing is 2 pi / 31, about 0.203 rad
        // or 81 m along the ring.
        at.m_rows[3] = OnRing(float(i) * 6.2831853f / float(volumes.size()));
        volumes[i].Create(at, 8.0f, 3.0f, 0.0f, 0.0f, VolumeEntity::EShape_Cylinder, nullptr);
        checkpoints.push_back(&volumes[i]);
    }
    BenchRunner racer;
    std::array<BenchRunner, RaceTracker::kMostOpponents> opponents;
    std::vector<EntityInstance*> opponentList;
    for (BenchRunner& opponent : opponents)
        opponentList.push_back(&opponent);
    RaceTracker race;
    race.Setup(&racer, opponentList, checkpoints, 1000, RaceTracker::kMostCheckpoints - 1);
    // There is no return here: after SkipWithError the loop below runs no iteration, and control
    // still reaches the lines that clear the service table.
    if (!race.Start())
        state.SkipWithError("the race did not start");
    double seconds = 0.0;
    float angle = 0.0f;
    for (auto _ : state)
    {
        // Everyone goes round at about 40 m/s, the opponents a little apart.
        angle += 0.0008f;
        // One iteration moves 0.0008 rad x 400 m = 0.32 m, so a lap takes about 7,854 iterations.
        racer.m_position = OnRing(angle);
        // 0.01 rad is 4 m on the ring: the first opponent is 4 m ahead of the racer, the fifth 20
        // m.
        for (size_t i = 0; i < opponents.size(); ++i)
            opponents[i].m_position = OnRing(angle + 0.01f * float(i + 1));
        ++clock.m_worldTickCount;
        // Only Update lies between the two clock readings; placing the runners stays out of the
        // sum, though the library's own loop time includes it.
        const double start = ThreadSeconds();
        race.Update();
        seconds += ThreadSeconds() - start;
    }
    benchmark::DoNotOptimize(race.GetPosition());
    if (race.GetLap() < 1)
        state.SkipWithError("no lap");
    state.counters["step_fraction"] = seconds / double(state.iterations()) / kWorldStepSeconds;
    ServiceTable[EWorldService_MissionTimer] = nullptr;
    ServiceTable[EService_GameClock] = nullptr;
}
BENCHMARK(BM_RaceTracker5Opponents31Checkpoints);

void BM_PathDriving5Vehicles(benchmark::State& state)
{
    constexpr int kVehicles = 5;
    constexpr uint32_t kPoints = 32;
    std::array<PathInstance, kVehicles> paths;
    std::array<PathDriver, kVehicles> drivers{
        PathDriver(18.0f, PathDriver::kBrakingDistanceStopFlag), PathDriver(18.0f, PathDriver::kTimedStopFlag),
        PathDriver(18.0f, PathDriver::kPulsedStopFlag), PathDriver(18.0f, 0u), PathDriver(18.0f, 0u)};
    for (int v = 0; v < kVehicles; ++v)
    {
        Vector4 points[kPoints];
        // Points are 2 pi / 32 apart, so the last one stops a gap short of the first, about 6.09
        // rad along. Each path starts 0.1 rad (40 m) after the one before.
        for (uint32_t p = 0; p < kPoints; ++p)
            points[p] = OnRing(float(v) * 0.1f + float(p) * 6.2831853f / float(kPoints));
        paths[size_t(v)].SetPoints(points, kPoints);
    }
    double seconds = 0.0;
    float angle = 0.0f;
    float steering = 0.0f;
    for (auto _ : state)
    {
        // Wrapping at 6.0 keeps every vehicle between its path's first point and its last at about
        // 6.09 rad.
        angle = std::fmod(angle + 0.0008f, 6.0f);
        const double start = ThreadSeconds();
        for (int v = 0; v < kVehicles; ++v)
        {
            const PathInstance& path = paths[size_t(v)];
            const Vector4 position = OnRing(float(v) * 0.1f + angle);
            PathDrivingState drive;
            drive.m_pathLength = path.GetTotalLength();
            drive.m_speed = 20.0f;
            drive.m_u = path.FindNearestPoint(position).m_parameter;
            // The look-ahead is scaled by the inverse length because m_u is a share of the path,
            // not a distance.
            const Vector4 ahead = path.GetPositionAt(drive.m_u + PathDriver::kLookAhead * path.GetInverseLength());
            drive.m_headingError = std::atan2(ahead.x - position.x, ahead.z - position.z) - angle;
            // Summing the steering gives each Step result a use, so the compiler cannot drop the
            // work as dead.
            steering += drivers[size_t(v)].Step(drive).m_steering;
        }
        seconds += ThreadSeconds() - start;
    }
    benchmark::DoNotOptimize(steering);
    state.counters["step_fraction"] = seconds / double(state.iterations()) / kWorldStepSeconds;
}
BENCHMARK(BM_PathDriving5Vehicles);
} // namespace

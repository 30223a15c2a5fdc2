// The police response's world step with five offenders, each seen by the police: three at the
// wheel of cars driving the demo ring's south side (skidding, speeding, against the lane), two on
// foot and armed, so the detectors and the 45-row table walk run for all five every step. Off a
// dispatch step that is all; on a dispatch step the road checks, the group feed, the district and
// heading sample and the dispatch cycle come too. Each iteration is one `Update`: set its time
// against the 8.33 ms of a world step at 120 Hz. Last, one dispatch cycle alone with ten members.
#include "ai/population/roads/RoadNetwork.h"
#include "bench/DemoRingExport.h"
#include "ai/pursuit/police/PoliceDispatchCycle.h"
#include "ai/pursuit/police/PoliceResponseService.h"
#include "tests/support/characters/IdleCharacter.h"
#include "tests/support/vehicles/LeastVehicleBody.h"

#include <benchmark/benchmark.h>

#include <array>

namespace
{
Weapon* const kAnyWeapon = reinterpret_cast<Weapon*>(uintptr_t{16});

class RingCar final : public LeastVehicleBody
{
public:
    Vector4 m_at{0.0f, -0.15f, -425.5f, 1.0f};
    Vector4 m_forward{-1.0f, 0.0f, 0.0f, 0.0f};
    float m_speed = 33.0f;
    void GetPosition(Vector4& out) const override { out = m_at; }
    float GetSpeed() const override { return m_speed; }
    Vector4 GetForward() const override { return m_forward; }
};

class Offender final : public IdleCharacter
{
public:
    VehicleBody* m_vehicle = nullptr;
    Weapon* m_weapon = nullptr;
    Vector4 m_at{0.0f, 0.0f, -414.0f, 1.0f};
    void GetPosition(Vector4& out) const override { out = m_at; }
    VehicleBody* GetCurrentVehicle() const override { return m_vehicle; }
    Weapon* GetHeldWeapon() const override { return m_weapon; }
};

/// The demo ring, current while the scene lives.
struct HeldRing
{
    HeldRing() { RoadNetwork::SetCurrent(&m_export.Get()); }
    ~HeldRing() { RoadNetwork::SetCurrent(nullptr); }
    DemoRingExport m_export;
};

struct PoliceScene
{
    PoliceScene()
    {
        for (int n = 0; n < 3; ++n)
        {
            m_cars[n].m_at.x = -300.0f + 60.0f * static_cast<float>(n);
            m_people[n].m_vehicle = &m_cars[n];
        }
        m_people[3].m_weapon = kAnyWeapon;
        m_people[4].m_weapon = kAnyWeapon;
        for (Offender& person : m_people)
            m_police.AddOffender(&person, 0.2f, 0.0f, 0, 0, false);
    }
    ~PoliceScene() { m_police.RemoveAllOffenders(); }

    /// The police see everyone, as a dispatch cycle with members near would leave it.
    void SeeEveryone()
    {
        m_police.ForEachOffender([](OffenderRecord& record) { record.m_channels[0].m_seen = 1; });
    }

    HeldRing m_ring;
    std::array<RingCar, 3> m_cars;
    std::array<Offender, 5> m_people;
    PoliceResponseService m_police;
};

void BM_PoliceUpdateOffDispatchStep(benchmark::State& state)
{
    PoliceScene scene;
    if (!scene.m_ring.m_export.IsReady())
    {
        state.SkipWithError("no demo ring");
        return;
    }
    for (auto _ : state)
    {
        if (scene.m_police.GetDispatchCountdown() == 0)
        {
            state.PauseTiming();
            scene.m_police.Update(&scene.m_ring.m_export.Get());
            state.ResumeTiming();
        }
        scene.SeeEveryone();
        scene.m_police.Update(&scene.m_ring.m_export.Get());
    }
    benchmark::DoNotOptimize(scene.m_police.GetPoliceFelony(&scene.m_people[0]));
}
BENCHMARK(BM_PoliceUpdateOffDispatchStep);

void BM_PoliceUpdateOnDispatchStep(benchmark::State& state)
{
    PoliceScene scene;
    if (!scene.m_ring.m_export.IsReady())
    {
        state.SkipWithError("no demo ring");
        return;
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        while (scene.m_police.GetDispatchCountdown() != 0)
            scene.m_police.Update(&scene.m_ring.m_export.Get());
        scene.SeeEveryone();
        state.ResumeTiming();
        scene.m_police.Update(&scene.m_ring.m_export.Get());
    }
    benchmark::DoNotOptimize(scene.m_police.GetPoliceFelony(&scene.m_people[0]));
}
BENCHMARK(BM_PoliceUpdateOnDispatchStep);

/// One dispatch cycle of channel 0 with ten members and the five offenders: ten officers standing
/// along the ring's south side between the offenders, facing alternately west and east, so that
/// perception runs its sight, near and road tests for every pair and assignment weighs them all.
/// The members are the cycle's own views (no group makes police here), so nobody is sent and no
/// police vehicle is spawned: the cycle's spawning finds no viewer and ends at once.
void BM_PoliceDispatchCycleTenMembersFiveOffenders(benchmark::State& state)
{
    PoliceScene scene;
    if (!scene.m_ring.m_export.IsReady())
    {
        state.SkipWithError("no demo ring");
        return;
    }
    constexpr uint32_t kMembers = 10;
    std::array<DispatchMember, kMembers> members{};
    for (uint32_t n = 0; n < kMembers; ++n)
    {
        members[n].m_position = Vector4{-330.0f + 40.0f * static_cast<float>(n), 0.0f, -418.0f, 1.0f};
        members[n].m_forward = Vector4{n % 2 == 0 ? -1.0f : 1.0f, 0.0f, 0.0f, 0.0f};
    }
    PoliceDispatchCycle cycle;
    RoadNetwork* const roads = &scene.m_ring.m_export.Get();
    for (auto _ : state)
    {
        cycle.Perceive(scene.m_police, 0, members.data(), kMembers, roads);
        cycle.Assign(scene.m_police, 0, members.data(), kMembers);
        cycle.Spawn(scene.m_police, 0, roads);
    }
    benchmark::DoNotOptimize(cycle.GetAssignments());
    state.counters["share_of_step_budget"] = benchmark::Counter(
        double(state.iterations()) / 120.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PoliceDispatchCycleTenMembersFiveOffenders);
} // namespace

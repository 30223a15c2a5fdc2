// The police response's world step with five offenders, each seen by the police: three at the
// wheel of cars driving the demo ring's south side (skidding, speeding, against the lane), two on
// foot and armed, so the detectors and the 45-row table walk run for all five every step. Off a
// dispatch step that is all; on a dispatch step the road checks, the group feed, the district and
// heading sample and the dispatch cycle come too. Each iteration is one `Update`: set its time
// against the 8.33 ms of a world step at 120 Hz.
#include "ai/population/roads/RoadNetwork.h"
#include "bench/DemoRingExport.h"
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
} // namespace

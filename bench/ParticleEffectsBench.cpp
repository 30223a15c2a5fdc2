// The particle effects' hot paths: every built-in pooled effect of the effects manager running at
// its full rate (one world step's ticks and the draws that run their emitters), as a share of the
// 8.33 ms step; starting and killing data-driven effects while the pool is full of looping ones;
// and 1000 particle records written through a particle resource against copying them.

#include "bench/KeepResult.h"
#include "effects/particles/HeldEffects.h"
#include "effects/particles/ParticleEffectFileLibrary.h"
#include "effects/particles/ParticlePool.h"
#include "effects/particles/ParticleRenderResource.h"
#include "effects/particles/TimedEffects.h"
#include "render/core/RenderView.h"
#include "tests/effects/ParticleEffectBytes.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
// One world step, 8.33 ms, the budget that the built-in effects' time is divided by.
constexpr double kParticleStepSeconds = 1.0 / 120.0;

/// Keeps the last record written, as a resource's upload would read it.
class CopyingResource final : public ParticleRenderResource
{
public:
    CopyingResource() : ParticleRenderResource(nullptr) {}
    // Handles count up from 1, so an emitter is never given 0 and no two emitters of one resource
    // share a handle.
    uint32_t RegisterEmitter(uint32_t, uint32_t, uint32_t) override { return ++m_handles; }
    void WriteSpriteParticles(const ParticleWriteRequest& request) override
    {
        // Copies a single record whatever the request's count says, so m_records must point to at
        // least one sprite record. Each write replaces the last, which keeps the destination small
        // and the cost close to that of the call itself.
        std::memcpy(&m_sprite, request.m_records, sizeof(m_sprite));
    }
    void WriteLineParticles(const ParticleWriteRequest& request) override
    {
        std::memcpy(&m_line, request.m_records, sizeof(m_line));
    }
    uint32_t m_handles = 0;
    SpriteParticleRecord m_sprite{};
    LineParticleRecord m_line{};
};

/// The manager's pools, every effect started or held and emitting.
struct BuiltInScene
{
    // Creates the pools and switches on the held effects. The timed ones (impacts, sparks,
    // contacts and debris) are only made here; Step starts them.
    BuiltInScene()
    {
        for (int i = 0; i < 16; ++i)
        {
            m_impacts.push_back(std::make_unique<Particles::BulletImpactEffect>(m_resource));
            // Sparks write to a resource of their own, so their handles and last record stay apart
            // from those of the other effects.
            m_sparks.push_back(std::make_unique<Particles::SparksEffect>(m_lines));
            m_contacts.push_back(std::make_unique<Particles::CharacterContactEffect>(m_resource));
        }
        for (int i = 0; i < 6; ++i)
        {
            m_smoke.push_back(std::make_unique<Particles::TyreSmokeEffect>(m_resource));
            m_dust.push_back(std::make_unique<Particles::LooseSurfaceEffect>(m_resource));
            m_exhaust.push_back(std::make_unique<Particles::ExhaustEffect>(m_resource));
            m_spray.push_back(std::make_unique<Particles::WheelSprayEffect>(m_resource));
        }
        for (int i = 0; i < 4; ++i)
            m_debris.push_back(std::make_unique<Particles::CrashDebrisEffect>(m_resource));
        for (int i = 0; i < 3; ++i)
            m_body.push_back(std::make_unique<Particles::VehicleBodyEffect>(m_resource));
        // Held effects are switched on once and never again: Step only advances them, so they have
        // to go on emitting by themselves for the load to stay at its full rate.
        for (auto& e : m_smoke)
            e->EnableEmitter();
        for (auto& e : m_dust)
        {
            e->EnableFirstEmitter();
            e->EnableSecondEmitter();
            e->EnableThirdEmitter();
        }
        for (auto& e : m_exhaust)
            e->SetEmitting(true);
        for (auto& e : m_spray)
        {
            // The spray gets its velocity before it is enabled, so it is already moving at 20
            // along x at its first update.
            e->SetVelocity({20.0f, 0.0f, 0.0f, 0.0f});
            e->Enable();
        }
        for (auto& e : m_body)
        {
            e->GetSmoke().m_emitting = true;
            e->GetFire().m_emitting = true;
        }
    }

    /// Ticks every effect of the list (`tick` restarts the timed ones that ended) and draws it.
    template <typename List, typename Tick>
    void Run(List& list, Tick tick)
    {
        // Each effect is drawn straight after its own tick, before the next one is touched. Since
        // the draws run the emitters, leaving them out would remove much of the work being
        // measured.
        for (auto& effect : list)
        {
            tick(*effect);
            effect->Draw(m_view, 0.5f);
        }
    }

    /// One world step of every effect.
    void Step()
    {
        // Start is called on every step without asking whether the effect has ended; what happens
        // to one still running is decided by the effect itself. The position is the origin and the
        // direction points up y for all four timed kinds.
        Run(m_impacts, [](auto& e) {
            e.Start(0, 0, 0, 0, 1, 0);
            e.Tick();
        });
        Run(m_sparks, [](auto& e) {
            e.Start(0, 0, 0, 0, 1, 0, 1.0f);
            e.Tick();
        });
        Run(m_contacts, [](auto& e) {
            e.Start(0, 0, 0, 0, 1, 0);
            e.Tick();
        });
        Run(m_debris, [](auto& e) {
            e.Start(0, 0, 0, 0, 1, 0);
            e.Tick();
        });
        Run(m_smoke, [](auto& e) { e.Tick(); });
        Run(m_dust, [](auto& e) { e.Tick(); });
        // Exhaust and spray advance through Update where the other effects have Tick, which is why
        // the step is passed to Run as a lambda.
        Run(m_exhaust, [](auto& e) { e.Update(); });
        Run(m_spray, [](auto& e) { e.Update(); });
        Run(m_body, [](auto& e) { e.Tick(); });
    }

    // The resources and the view come before the lists so that they are destroyed after the
    // effects that were built on them.
    CopyingResource m_resource;
    CopyingResource m_lines;
    RenderView m_view{RenderView::kTypeMain};
    std::vector<std::unique_ptr<Particles::BulletImpactEffect>> m_impacts;
    std::vector<std::unique_ptr<Particles::SparksEffect>> m_sparks;
    std::vector<std::unique_ptr<Particles::CharacterContactEffect>> m_contacts;
    std::vector<std::unique_ptr<Particles::CrashDebrisEffect>> m_debris;
    std::vector<std::unique_ptr<Particles::TyreSmokeEffect>> m_smoke;
    std::vector<std::unique_ptr<Particles::LooseSurfaceEffect>> m_dust;
    std::vector<std::unique_ptr<Particles::ExhaustEffect>> m_exhaust;
    std::vector<std::unique_ptr<Particles::WheelSprayEffect>> m_spray;
    std::vector<std::unique_ptr<Particles::VehicleBodyEffect>> m_body;
};

void BM_BuiltInEffectsFullRateStep(benchmark::State& state)
{
    BuiltInScene scene;
    for (auto _ : state)
        scene.Step();
    // Reading a field of the last record written keeps the compiler from dropping the writes as
    // unused.
    KeepResult(scene.m_resource.m_sprite.m_endTime);
    // A rate divides the value by the elapsed time and kInvert turns that over, giving time /
    // (iterations x step). If 1000 iterations take 0.5 s, the budget is 8.33 s and the share is
    // 0.06.
    state.counters["share_of_step"] = benchmark::Counter(double(state.iterations()) * kParticleStepSeconds,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BuiltInEffectsFullRateStep);

// Measures starting and killing effects when the pool has no free room. Definition 1 loops and
// fills the pool; definition 2 is the one-shot burst that has to push in.
void BM_LibraryStartAndKillUnderPressure(benchmark::State& state)
{
    ParticleEffectBytes bytes;
    bytes.AddDefinition(1, kEffectFlagLooping, 3.0f, {ParticleEffectBytes::MakeEmitter(50, 1, 2, kEmitterFlagEndless)});
    bytes.AddDefinition(2, 0, 2.0f, {ParticleEffectBytes::MakeEmitter(100, 1, 1)});
    const std::vector<uint8_t> entry = bytes.Build();
    ParticleEffectFileLibrary library;
    CopyingResource resource;
    // The order matters: the pool is made on the resource first, then the definitions are loaded,
    // and only then can effects be started by their numbers.
    library.CreateParticlePool(&resource);
    library.LoadDefinitions(entry.data(), uint32_t(entry.size()));
    Matrix44 at = Matrix44::Identity();
    for (int i = 0; i < 44; ++i)
    {
        // Row 3 of the matrix is the translation. The 44 loops stand 1 m apart, from x = 0 to x =
        // 43, so they differ in distance and there is a farthest one to pick.
        at.m_rows[3].x = float(i);
        library.StartLoopingEffect(1, at);
    }
    for (auto _ : state)
    {
        // Each start has to make room by killing the farthest looping effect.
        at.m_rows[3].x = 1000.0f;
        ParticleEffectHandle burst = library.StartOneShotEffect(2, at);
        // The burst is killed in the iteration that started it, so bursts do not pile up; the loop
        // started next at x = 0 takes up room again and keeps the pressure on for the following
        // iteration.
        library.KillEffect(burst);
        at.m_rows[3].x = 0.0f;
        ParticleEffectHandle loop = library.StartLoopingEffect(1, at);
        KeepResult(loop.m_serial);
    }
}
BENCHMARK(BM_LibraryStartAndKillUnderPressure);

// One call per record, the dearest way to deliver them, to be set against the single block copy
// below. All the writes land in the same m_sprite, so this shows the cost of the calls more than
// that of memory.
void BM_ThousandRecordsThroughTheResource(benchmark::State& state)
{
    CopyingResource resource;
    std::vector<SpriteParticleRecord> records(1000);
    for (auto _ : state)
        for (uint32_t i = 0; i < 1000; ++i)
            resource.WriteSpriteParticles({i, 1, 1, &records[i]});
    KeepResult(resource.m_sprite.m_endTime);
}
BENCHMARK(BM_ThousandRecordsThroughTheResource);

// The baseline: the same 1000 records moved in one copy, with both arrays allocated before the
// timing starts.
void BM_ThousandRecordsMemcpy(benchmark::State& state)
{
    std::vector<SpriteParticleRecord> records(1000);
    std::vector<SpriteParticleRecord> copy(1000);
    for (auto _ : state)
        std::memcpy(copy.data(), records.data(), records.size() * sizeof(SpriteParticleRecord));
    // Reads the last record, so the copy has a visible use after the loop.
    KeepResult(copy[999].m_endTime);
}
BENCHMARK(BM_ThousandRecordsMemcpy);
} // namespace

// The visual effects as shares of the 8.33 ms world step: the manager's update and draw with every
// pool lent out and every effect emitting (on the null backend's renderer), a rebuild of the lamp
// and tree sprites at their full 30 + 30 + 126 beside a plain copy of their 504 vertices, and a
// rebuild of the signal lamps.

#include "bench/KeepResult.h"
#include "bench/NullRendererSetUp.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "core/time/JobQueue.h"
#include "effects/manager/PooledVisualEffects.h"
#include "effects/world/LightingSettings.h"
#include "effects/world/ProjectedSprites.h"
#include "effects/world/SignalLampSquares.h"
#include "render/core/RenderView.h"
#include "render/services/DynamicVertex.h"
#include "tests/support/effects/PlacedRecordsWorld.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Times four pieces of visual-effects work and gives each as a share of one 120 Hz step. For the
// largest, HeldEverywhere borrows the effects that need an owner once, while
// StartEveryFreeRunningEffect refills the others on every step before the manager updates and
// draws. The sprite and signal benchmarks run on a made-up world of placed records and change it
// in each iteration so that there is something to rebuild. The vertex copy gives the sprite
// rebuild a lower bound to be compared with. Services replaced for a run are put back afterwards.
constexpr double kEffectsStepSeconds = 1.0 / 120.0;

void SetShareOfStep(benchmark::State& state)
{
    // Called after the timed loop, when the iteration count is complete. The inverted rate is time
    // per iteration over step length: 2 ms an iteration gives 0.24.
    state.counters["share_of_step"] = benchmark::Counter(double(state.iterations()) * kEffectsStepSeconds,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One holder stands behind all the loans, so every request comes with the same priority.
class BenchHolder final : public EffectOwner
{
public:
    int32_t GetEffectPriority() const override { return EffectOwner::kVehiclePriority; }
};

/// A point on a ring of 40 m round the origin, a little above the ground.
Vector4 RingPoint(int32_t n)
{
    // Steps of 0.37 radians give about 17 points a turn. Point 17 lies at 6.29 radians, roughly
    // 0.3 m from point 0, so higher numbers nearly repeat earlier places.
    const float angle = 0.37f * float(n);
    return Vector4{40.0f * std::cos(angle), 0.5f, 40.0f * std::sin(angle), 1.0f};
}

/// Every free-running pool refilled: each effect not running is started again (a pool hands a
/// finished effect out again until it is reclaimed, so each asks at most its count).
void StartEveryFreeRunningEffect(PooledVisualEffects& effects, int32_t& n)
{
    // The caller's n runs on through all the pools and from one step to the next, so effects
    // started one after another get neighbouring points of the ring and do not pile up on one
    // spot. A null from a pool ends that pool's loop only; the next pool is still tried.
    for (int32_t i = 0; i < PooledVisualEffects::kSparks; ++i)
    {
        SparksEffect* sparks = effects.AcquireSparksEffect();
        if (sparks == nullptr)
            break;
        const Vector4 p = RingPoint(n++);
        sparks->Start(p.x, p.y, p.z, 0.0f, 1.0f, 0.0f, 1.0f);
    }
    for (int32_t i = 0; i < PooledVisualEffects::kSplashes; ++i)
    {
        VehicleSplashEffect* splash = effects.AcquireVehicleSplashEffect();
        if (splash == nullptr)
            break;
        const Vector4 p = RingPoint(n++);
        splash->Start(p.x, p.y, p.z);
    }
    for (int32_t i = 0; i < PooledVisualEffects::kBulletImpacts; ++i)
    {
        BulletImpactEffect* impact = effects.AcquireBulletImpactEffect();
        if (impact == nullptr)
            break;
        const Vector4 p = RingPoint(n++);
        impact->Start(p.x, p.y, p.z, 0.0f, 1.0f, 0.0f);
    }
    for (int32_t i = 0; i < PooledVisualEffects::kExplosions; ++i)
    {
        ExplosionEffect* explosion = effects.AcquireExplosion();
        if (explosion == nullptr)
            break;
        const Vector4 p = RingPoint(n++);
        // n has already moved on past this explosion's point: the one placed at point 5 gets size
        // 6 % 3 = 0. Explosions started in a row thus go through the sizes 0, 1 and 2.
        explosion->SetSize(n % 3);
        explosion->Start(p.x, p.y, p.z);
    }
    for (int32_t i = 0; i < PooledVisualEffects::kCrashDebris; ++i)
    {
        CrashDebrisEffect* debris = effects.AcquireCrashDebrisEffect();
        if (debris == nullptr)
            break;
        const Vector4 p = RingPoint(n++);
        debris->SetIntensity(1.0f);
        debris->Start(p.x, p.y, p.z, 1.0f, 0.0f, 0.0f);
    }
    for (int32_t i = 0; i < PooledVisualEffects::kCrashDusts; ++i)
    {
        CrashDustEffect* dust = effects.AcquireCrashDustEffect();
        if (dust == nullptr)
            break;
        const Vector4 p = RingPoint(n++);
        dust->SetIntensity(1.0f);
        dust->Start(p.x, p.y, p.z);
    }
    for (int32_t i = 0; i < PooledVisualEffects::kDetachedParts; ++i)
    {
        DetachedPartEffect* part = effects.AcquireDetachedPartEffect();
        if (part == nullptr)
            break;
        const Vector4 p = RingPoint(n++);
        part->SetIntensity(1.0f);
        // The four points are the corners of a flat square with sides of 1 m: p, then p moved
        // along x, along z and along both. The last three numbers point straight up.
        part->Start(p, p.Add3({1.0f, 0.0f, 0.0f, 0.0f}), p.Add3({0.0f, 0.0f, 1.0f, 0.0f}),
                    p.Add3({1.0f, 0.0f, 1.0f, 0.0f}), 0.0f, 1.0f, 0.0f);
    }
    for (int32_t i = 0; i < PooledVisualEffects::kCharacterContacts; ++i)
    {
        CharacterContactEffect* contact = effects.AcquireCharacterContactEffect();
        if (contact == nullptr)
            break;
        const Vector4 p = RingPoint(n++);
        contact->Start(p.x, p.y, p.z, 0.0f, 1.0f, 0.0f);
    }
}

/// Every held pool lent to a holder and its effect switched on.
struct HeldEverywhere
{
    BenchHolder m_holder;
    // The acquire calls answer through the address of these pointers. They start as null, so a
    // request that lends nothing can be told from one that does.
    TyreSmokeEffect* m_smokes[PooledVisualEffects::kTyreSmokes] = {};
    LooseSurfaceEffect* m_loose[PooledVisualEffects::kLooseSurfaces] = {};
    WheelSprayEffect* m_sprays[PooledVisualEffects::kWheelSprays] = {};
    VehicleBodyEffect* m_bodies[PooledVisualEffects::kBodyEffects] = {};
    ExhaustEffect* m_exhausts[PooledVisualEffects::kExhausts] = {};
    WaterGlitterEffect* m_glitter = nullptr;
    SkidMarkStrip* m_strips[PooledVisualEffects::kSkidStrips] = {};
    int32_t m_lent = 0;

    // Called once, before the timed loop; the effects are then kept for the whole run. Each loan
    // adds to m_lent, which is reported so that a reader can see how many effects the figure
    // covers. A refused request is passed over and the next slot is still tried.
    void Take(PooledVisualEffects& effects)
    {
        int32_t n = 0;
        for (TyreSmokeEffect*& smoke : m_smokes)
        {
            effects.AcquireTyreSmokeEffect(&m_holder, &smoke);
            if (smoke == nullptr)
                continue;
            ++m_lent;
            smoke->SetPosition(RingPoint(n++));
            smoke->SetAlpha(1.0f);
            smoke->EnableEmitter(true);
        }
        for (LooseSurfaceEffect*& loose : m_loose)
        {
            effects.AcquireLooseSurfaceEffect(&m_holder, &loose);
            if (loose == nullptr)
                continue;
            ++m_lent;
            loose->SetEmitterVector(RingPoint(n++));
            loose->SetDirectionAndSpeed({0.0f, 0.0f, 1.0f, 0.0f}, 10.0f);
            // The effect has three emitters with a switch each, and full load needs all of them
            // on.
            loose->EnableFirstEmitter(true);
            loose->EnableSecondEmitter(true);
            loose->EnableThirdEmitter(true);
        }
        for (WheelSprayEffect*& spray : m_sprays)
        {
            effects.AcquireWheelSprayEffect(&m_holder, &spray);
            if (spray == nullptr)
                continue;
            ++m_lent;
            spray->SetPosition(RingPoint(n++));
            spray->SetVelocity({0.0f, 0.0f, 10.0f, 0.0f});
            // Has to stay the reverse of the velocity's direction: the spray moves along +z, so
            // this is the unit vector along -z.
            spray->SetOppositeDirection({0.0f, 0.0f, -1.0f, 0.0f});
            spray->Enable(true);
        }
        for (VehicleBodyEffect*& body : m_bodies)
        {
            effects.AcquireVehicleBodyEffect(&m_holder, &body);
            if (body == nullptr)
                continue;
            ++m_lent;
            // Smoke and fire are switched separately. No position is given to a body effect here,
            // so n is not advanced.
            body->SetSmokeEmitting(true);
            body->SetFireEmitting(true);
        }
        for (ExhaustEffect*& exhaust : m_exhausts)
        {
            effects.AcquireExhaustEffect(&m_holder, &exhaust);
            if (exhaust == nullptr)
                continue;
            ++m_lent;
            exhaust->SetPosition(RingPoint(n++));
            exhaust->SetDirection({0.0f, 0.0f, -1.0f, 0.0f});
            exhaust->SetIntensity(1.0f);
            exhaust->SetAlpha(1.0f);
            exhaust->Show(true);
        }
        effects.AcquireWaterGlitterEffect(&m_holder, &m_glitter);
        if (m_glitter == nullptr)
            return;
        ++m_lent;
        // Four neighbouring points of the ring, fixed and not taken from n, bound the glittering
        // water.
        const Vector4 water[4] = {RingPoint(1), RingPoint(2), RingPoint(3), RingPoint(4)};
        m_glitter->SetPoints(water);
        m_glitter->SetEmission(true);
        for (SkidMarkStrip*& strip : m_strips)
        {
            effects.AcquireSkidMarkStrip(&m_holder, &strip);
            if (strip == nullptr)
                continue;
            ++m_lent;
            // This only asks for the strip to start. Its points come later, one in each iteration
            // of the benchmark.
            strip->RequestStart();
        }
    }
};

/// The manager with every pool lent out and emitting, the overlays filled (10 lamp quads, 10 + 16
/// shadows, debris) and a strip point a step: one world step's update and one view's draw.
void BM_EveryPoolAtFullRateUpdateAndDraw(benchmark::State& state)
{
    NullRendererSetUp setUp;
    if (!setUp.DeviceMade())
    {
        // Nothing has been registered at this point, so there is nothing to put back before
        // returning.
        state.SkipWithError("the null backend refused the device");
        return;
    }
    RendererService* const previousRenderer = GetService<RendererService>(EService_RendererService);
    JobQueue* const previousQueue = GetService<JobQueue>(EService_JobQueue);
    // Declared outside the effects' scope, so it is still there after they are destroyed and can
    // be emptied then.
    JobQueue queue;
    SetService<RendererService>(EService_RendererService, &setUp.Facade());
    SetService<JobQueue>(EService_JobQueue, &queue);
    RenderView* view = nullptr;
    setUp.Facade().CreateBackBufferView(view, nullptr);
    {
        // The effects are destroyed at the end of this scope, while the replacement renderer and
        // job queue are still registered and the view still exists.
        PooledVisualEffects effects;
        effects.Initialise();
        effects.SetHeadLightIntensity(1.0f);
        HeldEverywhere held;
        held.Take(effects);
        int32_t n = 0;
        int32_t step = 0;
        for (auto _ : state)
        {
            // Reclaiming comes before refilling, so effects that have finished go back to their
            // pools and can be started again in this same step. The other way round, their places
            // would stay empty for a step and the load would drop.
            effects.ReclaimFinished();
            StartEveryFreeRunningEffect(effects, n);
            // The strips follow a circle of radius 40 m about z = 40 that begins at the origin.
            // Each step turns 0.02 radians, which lays the next point 0.8 m further on.
            const float angle = 0.02f * float(step++);
            for (SkidMarkStrip* strip : held.m_strips)
            {
                if (strip == nullptr)
                    continue;
                strip->UpdateFade(1.0f);
                // All strips get the same point. The second vector is the ground's normal and the
                // third the circle's tangent: at angle 0 the point is the origin and the tangent
                // is +x.
                strip->AddPoint({40.0f * std::sin(angle), 0.0f, 40.0f - 40.0f * std::cos(angle), 1.0f},
                                {0.0f, 1.0f, 0.0f, 0.0f}, {std::cos(angle), 0.0f, std::sin(angle), 0.0f});
            }
            // step was already raised above, so debris first comes in the 30th iteration and then
            // four times per simulated second. The pieces can be missing, hence the test for null.
            if (step % 30 == 0 && effects.GetDebrisPieces() != nullptr)
                effects.GetDebrisPieces()->Spawn(0.0f, 1.0f, 10.0f, 1.0f, 3.0f, 0.0f, 1.0f, 10, true);
            for (int32_t q = 0; q < 10; ++q)
            {
                LampQuad quad;
                quad.m_centre = RingPoint(q);
                quad.m_axisA = {1.0f, 0.0f, 0.0f, 0.0f};
                quad.m_axisB = {0.0f, 0.0f, 1.0f, 0.0f};
                quad.m_length = 8.0f;
                quad.m_width = 0.5f;
                quad.m_brightness = 1.0f;
                // The chained assignment sets all three flags to 1.
                quad.m_sideAPlus = quad.m_sideAMinus = quad.m_baseEdge = 1;
                effects.AddVehicleLightQuad(quad);
            }
            for (int32_t s = 0; s < 26; ++s)
            {
                BlobShadowDesc shadow;
                shadow.m_centre = RingPoint(s);
                shadow.m_axisA = {1.0f, 0.0f, 0.0f, 0.0f};
                shadow.m_axisB = {0.0f, 0.0f, 1.0f, 0.0f};
                shadow.m_normal = {0.0f, 1.0f, 0.0f, 0.0f};
                shadow.m_halfLengthA = 1.0f;
                shadow.m_halfLengthB = 2.0f;
                shadow.m_alpha = 0.5f;
                // Splits the 26 shadows into the two kinds: 0 to 9 are kind 0, and 10 to 25,
                // sixteen of them, are kind 1.
                shadow.m_kind = s < 10 ? 0 : 1;
                effects.AddBlobShadow(shadow);
            }
            // The quads, shadows and strip points have to be added before this, so that the update
            // and the two draws after it work on the full load.
            effects.Update();
            effects.DrawOverlays(*view);
            effects.Draw(*view);
            // The frame that empties the view's queue is the renderer's cost, not the effects'.
            state.PauseTiming();
            setUp.Facade().RenderFrame();
            // Emptied in every iteration, and outside the timing, so that the log of calls does
            // not grow with the length of the run.
            setUp.CallLog().Clear();
            state.ResumeTiming();
        }
        KeepResult(effects.GetSparks().GetUsedCount());
        state.counters["held_lent"] = double(held.m_lent);
        state.counters["sparks_running"] = double(effects.GetSparks().GetUsedCount());
    }
    // Runs what is still queued before the queue is unregistered and destroyed. The limit of ten
    // runs keeps a queue that never becomes idle from hanging the benchmark.
    for (int run = 0; run < 10 && !queue.IsIdle(); ++run)
        queue.Run();
    setUp.Facade().DestroyView(view);
    SetService<JobQueue>(EService_JobQueue, previousQueue);
    SetService<RendererService>(EService_RendererService, previousRenderer);
    SetShareOfStep(state);
}
BENCHMARK(BM_EveryPoolAtFullRateUpdateAndDraw);

/// 30 trees and 30 street lights within 60 m, each mesh five triangles (450 vertices a buffer), and
/// 126 far lights: the three buffers the sprites fill at most.
void PlaceFullSprites(PlacedRecordsWorld& world)
{
    // The 450 vertices come from 30 records of five triangles with three vertices each.
    world.m_chunks[PlacedRecordsWorld::kRegionKey] = PrjtChunk(PlacedRecordsWorld::kRegionKey, {5});
    for (int32_t i = 0; i < 30; ++i)
    {
        // The last angle is 29 * 0.2 = 5.8 radians, short of a full turn, so no two records of a
        // ring share a place. The trees use the three ids 301 to 303, ten trees to each.
        const float angle = 0.2f * float(i);
        world.AddTree(301 + uint32_t(i % 3), {30.0f * std::cos(angle), 0.0f, 30.0f * std::sin(angle), 1.0f}, 0);
        world.AddLight(401, {45.0f * std::cos(angle), 0.0f, 45.0f * std::sin(angle), 1.0f}, 0);
    }
    // With the 30 near lights these 96 make up the 126 glows. At 120 m they are outside the 60 m
    // range, so they add glows without adding light pools.
    for (int32_t i = 0; i < 96; ++i)
    {
        const float angle = 0.065f * float(i);
        world.AddLight(401, {120.0f * std::cos(angle), 0.0f, 120.0f * std::sin(angle), 1.0f}, 0xFFFF);
    }
}

/// A rebuild each view: the camera moves more than half a metre between draws.
void BM_SpriteRebuildOfThirtyThirtyAndOneHundredTwentySix(benchmark::State& state)
{
    PlacedRecordsWorld world;
    PlaceFullSprites(world);
    ProjectedSprites sprites(world);
    LightingSettings mood;
    mood.m_streetLightOpacity = 1.0f;
    mood.m_treeShadowOpacity = 1.0f;
    sprites.SetMoodValues(mood);
    RenderView view(RenderView::kTypeMain);
    for (auto _ : state)
    {
        // The camera jumps between -0.3 and 0.3, a move of 0.6 m and so just over the half metre
        // that calls for a rebuild. With a smaller move the draw could keep its old buffers and
        // the rebuild would not be measured.
        world.m_camera.x = world.m_camera.x > 0.0f ? -0.3f : 0.3f;
        sprites.Draw(view);
    }
    KeepResult(sprites.GetCount(ProjectedSprites::EBuffer_Glows));
    // The three counts should read 30, 30 and 126; lower ones mean that the time is not that of
    // full buffers.
    state.counters["trees"] = double(sprites.GetCount(ProjectedSprites::EBuffer_Trees));
    state.counters["pools"] = double(sprites.GetCount(ProjectedSprites::EBuffer_Pools));
    state.counters["glows"] = double(sprites.GetCount(ProjectedSprites::EBuffer_Glows));
    SetShareOfStep(state);
}
BENCHMARK(BM_SpriteRebuildOfThirtyThirtyAndOneHundredTwentySix);

/// What the rebuild is weighed against: three buffers' 504 vertices copied as they stand.
void BM_CopyThreeTimesFiveHundredFourVertices(benchmark::State& state)
{
    // Three buffers of 504 vertices make 1512 vertices in one block, so a single copy moves them
    // all.
    std::vector<DynamicVertex> from(3 * ProjectedSprites::kVertices);
    std::vector<DynamicVertex> to(from.size());
    for (size_t i = 0; i < from.size(); ++i)
        from[i].m_position.x = float(i);
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), sizeof(DynamicVertex) * from.size());
        // Makes the compiler treat memory as used here, so the copy cannot be dropped. The change
        // to the source below makes each copy differ from the one before.
        benchmark::ClobberMemory();
        from[0].m_position.x += 1.0f;
    }
    KeepResult(to[0].m_position.x);
    SetShareOfStep(state);
}
BENCHMARK(BM_CopyThreeTimesFiveHundredFourVertices);

/// Twenty signals within 60 m, their states changing: one update's rebuild of their lamp squares.
void BM_SignalLampRebuild(benchmark::State& state)
{
    PlacedRecordsWorld world;
    for (uint16_t i = 0; i < SignalLampSquares::kCapacity; ++i)
    {
        // The signals stand in a row 2 m apart, from x = -20 to x = 18 at z = 25, the farthest
        // about 32 m from the origin. Their states start as 0, 1, 2 in turn.
        world.AddSignal({float(i) * 2.0f - 20.0f, 4.5f, 25.0f, 1.0f}, i);
        world.m_states[i] = i % 3;
    }
    SignalLampSquares signals(world);
    uint32_t tick = 0;
    for (auto _ : state)
    {
        // Writes one signal's state per iteration, going round them all. Since 20 is not a
        // multiple of 3, a signal gets another value on each later round: signal 0 gets 0 at tick
        // 0, 2 at tick 20 and 1 at tick 40.
        world.m_states[tick % SignalLampSquares::kCapacity] = tick % 3;
        ++tick;
        signals.Update();
    }
    KeepResult(signals.GetCount());
    state.counters["signals"] = double(signals.GetCount());
    SetShareOfStep(state);
}
BENCHMARK(BM_SignalLampRebuild);
} // namespace

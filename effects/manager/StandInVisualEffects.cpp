/*
 * Runs the game's visual effects from pools made on two particle resources, plus a list of simple
 * model quads for shadows, lamp beams and glows. Callers take effects out of the pools and start
 * them; each Update first takes back the finished timed ones and then steps what is out. Quads
 * gather in one list between draws, the glow list feeding it too, and Draw shows the particle
 * effects, then the quads, and empties the list. The registration at the end offers the manager as
 * a service and hooks sinking cars to its splashes.
 */
#include "effects/manager/StandInVisualEffects.h"

#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "vehicles/dynamics/CarDynamics.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelData.h"
#include "world/seams/PresentationSeams.h"

#include "core/app/GameClock.h"
#include "effects/particles/ParticleRenderResource.h"
#include "render/core/RenderView.h"
#include "render/services/DrawRequest.h"

#include <cstring>

namespace
{
// Shared by all instances. The constants below are offsets from this handle, and zero means the
// models are not there yet.
uint32_t s_quadModels = 0;
constexpr uint32_t kShadowModel = 0;
constexpr uint32_t kBeamModel = 1;
constexpr uint32_t kGlowModel = 2;
/// Draw flag: the request's alpha is used.
constexpr uint32_t kAlphaFlag = 0x80;
constexpr uint32_t kQuadFlags = 0x101;
// Raises shadows and beams a little along y, since a flat quad at exactly the height of the ground
// would flicker against it.
constexpr float kLift = 0.02f;
} // namespace

StandInVisualEffects::StandInVisualEffects()
{
    CreateEffects();
}

StandInVisualEffects::~StandInVisualEffects()
{
    // The holders' slots are cleared while the effects still stand.
    m_wheelEffects.Clear();
    m_bodyEffects.Clear();
}

void StandInVisualEffects::CreateEffects()
{
    // The sparks draw lines through a resource of their own; everything else shares one.
    m_sparkResource.reset(ParticleRenderResource::CreateFromRenderer());
    // Every pool that uses a resource is filled between its begin and end of registration, so a
    // new pool belongs inside the matching pair.
    m_sparkResource->BeginRegistration();
    m_sparks.Create(*m_sparkResource);
    m_sparkResource->EndRegistration();

    // Both resources are declared ahead of the pools in the class, so the effects are destroyed
    // before the resource they were made on. Keep that order when adding members.
    m_particleResource.reset(ParticleRenderResource::CreateFromRenderer());
    ParticleRenderResource& resource = *m_particleResource;
    resource.BeginRegistration();
    m_wheelEffects.m_dust.Create(resource);
    // Wet roads, and so spray, only in the era of now.
    if (LevelData::Get().GetLevelEra() == LevelRecord::kEraNow)
        m_wheelEffects.m_spray.Create(resource);
    m_bodyEffects.Create(resource);
    m_wheelEffects.m_exhausts.Create(resource);
    m_wheelEffects.m_smoke.Create(resource);
    m_splashes.Create(resource);
    m_bulletImpacts.Create(resource);
    m_explosions.Create(resource);
    m_crashDebris.Create(resource);
    m_crashDust.Create(resource);
    m_detachedParts.Create(resource);
    resource.EndRegistration();
    // The pool asks this when it counts a start, not when the effect is acquired, so the surface
    // is read from an effect already running. The lambda must stay without captures to convert to
    // the plain function pointer the pool stores.
    m_bulletImpacts.SetMark([](const Particles::BulletImpactEffect& impact) {
        return impact.GetSurfaceType() == BulletImpactEffect::kSurfaceGlass;
    });
}

void StandInVisualEffects::SetQuadModels(uint32_t firstHandle)
{
    s_quadModels = firstHandle;
}

uint32_t StandInVisualEffects::GetQuadModels()
{
    return s_quadModels;
}

void StandInDebrisPieces::Spawn(const Vector4& point, const Vector4& velocity, float size, int32_t count, bool spread)
{
    // The count goes on past the kept records: after 70 spawns it is 70, while the list holds the
    // 7th to the 70th.
    ++m_spawnCount;
    if (m_spawned.size() >= kKept)
        m_spawned.erase(m_spawned.begin());
    m_spawned.push_back(DebrisSpawn{point, velocity, size, count, spread});
}

void StandInVisualEffects::AddQuad(const Matrix44& world, uint32_t model, float alpha)
{
    // Once the list is full, further quads are dropped until the next Draw empties it. With a
    // first handle of 40, a glow is stored with model 42.
    if (s_quadModels == 0 || m_quads.size() >= kMaxQuads)
        return;
    m_quads.push_back(Quad{world, s_quadModels + model, alpha});
}

// Effects lent through a slot like this one have a release call of their own; the timed effects
// have none and are reclaimed in Update.
void StandInVisualEffects::AcquireTyreSmokeEffect(EffectOwner owner, TyreSmokeEffect** slot)
{
    m_wheelEffects.m_smoke.Acquire(owner, slot);
}

void StandInVisualEffects::ReleaseTyreSmokeEffect(TyreSmokeEffect** slot)
{
    m_wheelEffects.m_smoke.Release(slot);
}

void StandInVisualEffects::AcquireLooseSurfaceEffect(EffectOwner owner, LooseSurfaceEffect** slot)
{
    m_wheelEffects.m_dust.Acquire(owner, slot);
}

void StandInVisualEffects::ReleaseLooseSurfaceEffect(LooseSurfaceEffect** slot)
{
    m_wheelEffects.m_dust.Release(slot);
}

void StandInVisualEffects::AcquireWheelSprayEffect(EffectOwner owner, WheelSprayEffect** slot)
{
    m_wheelEffects.m_spray.Acquire(owner, slot);
}

void StandInVisualEffects::ReleaseWheelSprayEffect(WheelSprayEffect** slot)
{
    m_wheelEffects.m_spray.Release(slot);
}

void StandInVisualEffects::AcquireSkidMarkStrip(EffectOwner owner, SkidMarkStrip** slot)
{
    // The slot may turn null later without a release, because an idle strip can pass to another
    // holder when none is free. The holder must test it before each use.
    m_marks.AcquireStrip(owner, slot);
}

void StandInVisualEffects::ReleaseSkidMarkStrip(SkidMarkStrip** slot)
{
    m_marks.ReleaseStrip(slot);
}

void StandInVisualEffects::AcquireExhaustEffect(EffectOwner owner, ExhaustEffect** slot)
{
    m_wheelEffects.m_exhausts.Acquire(owner, slot);
}

void StandInVisualEffects::ReleaseExhaustEffect(ExhaustEffect** slot)
{
    m_wheelEffects.m_exhausts.Release(slot);
}

void StandInVisualEffects::AcquireVehicleBodyEffect(EffectOwner owner, VehicleBodyEffect** slot)
{
    m_bodyEffects.Acquire(owner, slot);
}

void StandInVisualEffects::ReleaseVehicleBodyEffect(VehicleBodyEffect** slot)
{
    m_bodyEffects.Release(slot);
}

void StandInVisualEffects::Update()
{
    // Reclaiming takes back whatever is not running, so an acquired effect must be started before
    // the next Update or it returns to the pool unused. It comes before the ticks so that a new
    // start is counted even if the effect ends in its very first tick.
    m_sparks.Reclaim();
    m_splashes.Reclaim();
    m_bulletImpacts.Reclaim();
    m_explosions.Reclaim();
    m_crashDebris.Reclaim();
    m_crashDust.Reclaim();
    m_detachedParts.Reclaim();

    m_marks.Update();
    m_wheelEffects.Tick();
    m_bodyEffects.Tick();
    m_sparks.Tick();
    m_splashes.Tick();
    m_bulletImpacts.Tick();
    m_explosions.Tick();
    m_crashDebris.Tick();
    m_crashDust.Tick();
    m_detachedParts.Tick();
}

void StandInVisualEffects::DrawParticleEffects(RenderView& view)
{
    const GameClock* const clock = GameClock::Get();
    // Without a clock the effects are drawn at fraction 0.
    const float fraction = clock != nullptr ? clock->m_interpolationFraction : 0.0f;
    m_marks.Draw(view);
    m_wheelEffects.Draw(view, fraction);
    m_bodyEffects.Draw(view, fraction);
    m_sparks.Draw(view, fraction);
    m_splashes.Draw(view, fraction);
    m_bulletImpacts.Draw(view, fraction);
    m_explosions.Draw(view, fraction);
    m_crashDebris.Draw(view, fraction);
    m_crashDust.Draw(view, fraction);
    m_detachedParts.Draw(view, fraction);
}

void StandInVisualEffects::AddBlobShadow(const Matrix44& matrix, float halfWidth, float halfLength, float /*alpha*/)
{
    Matrix44 world = matrix;
    // The model has a half size of 1, so half extents scale it directly: a half width of 0.9 gives
    // a shadow 1.8 wide.
    world.m_rows[0] = matrix.m_rows[0].Scale3(halfWidth);
    world.m_rows[2] = matrix.m_rows[2].Scale3(halfLength);
    world.m_rows[3].y += kLift;
    AddQuad(world, kShadowModel);
}

void StandInVisualEffects::AddVehicleLightQuad(const Vector4& start, const Vector4& direction, float width,
                                               float length, float intensity)
{
    // Intensity only decides whether there is a beam; it changes neither its size nor its look.
    if (intensity <= 0.0f)
        return;
    Matrix44 world = Matrix44::Identity();
    // The side axis is up crossed with the beam: a direction of (0, 0, 1) gives (1, 0, 0), and row
    // 1 then comes out as (0, 1, 0). A vertical beam has no such side axis and is left out.
    Vector4 side = Vector4{0.0f, 1.0f, 0.0f, 0.0f}.Cross(direction);
    if (side.IsNearlyZero3())
        return;
    side.SetNormalised3();
    world.m_rows[0] = side.Scale3(width);
    world.m_rows[1] = direction.Cross(side);
    // The model reaches 1 along z, so the beam is as long as asked only if the direction has unit
    // length.
    world.m_rows[2] = direction.Scale3(length);
    world.m_rows[3] = {start.x, start.y + kLift, start.z, 1.0f};
    AddQuad(world, kBeamModel);
}

void StandInVisualEffects::AddGlow(const Vector4& position, float size, float intensity)
{
    // Intensity shows as size here: size 1 at intensity 0.5 gives a cube scaled to 0.125, and a
    // lamp that is off adds nothing.
    const float scale = size * 0.25f * intensity;
    if (scale <= 0.0f)
        return;
    Matrix44 world = Matrix44::Identity();
    for (int row = 0; row < 3; ++row)
        world.m_rows[row] = world.m_rows[row].Scale3(scale);
    world.m_rows[3] = {position.x, position.y, position.z, 1.0f};
    AddQuad(world, kGlowModel);
}

void StandInVisualEffects::Draw(RenderView& view)
{
    DrawParticleEffects(view);
    for (const Quad& quad : m_quads)
    {
        DrawRequest request;
        request.m_world = quad.m_world;
        request.m_handle = quad.m_model;
        request.m_flags = quad.m_alpha < 1.0f ? kQuadFlags | kAlphaFlag : kQuadFlags;
        request.m_alpha = quad.m_alpha;
        request.m_damage[0] = request.m_damage[1] = 0.0f;
        std::memset(request.m_extra, 0, sizeof(request.m_extra));
        view.DrawModel(request);
    }
    // Quads last for one Draw, so shadows, beams and glows must be added again for each frame.
    m_quads.clear();
}

void StandInLightGlows::Add(const Vector4& position, float size, const Vector4& /*colour*/, float intensity)
{
    // The colour plays no part: only position, size and intensity reach the quad.
    m_effects.AddGlow(position, size, intensity);
}

void StandInLightGlows::AddOriented(const Vector4& position, const Vector4& colour, float intensity,
                                    const float (&/*shape*/)[4], const Vector4* /*secondColour*/,
                                    const Vector4* secondPosition)
{
    // With the size fixed at 1, intensity alone sets the scale, 0.25 at full intensity. A second
    // position gets an equal glow of its own, not a stretched one.
    Add(position, 1.0f, colour, intensity);
    if (secondPosition != nullptr)
        Add(*secondPosition, 1.0f, colour, intensity);
}

namespace
{
/// A car sinking into water splashes.
void StartSinkSplash(const Vector4& point)
{
    // No splash appears when the service is missing or all the pooled splashes are out. Starting
    // it at once keeps the next Update from reclaiming it.
    auto* const effects = GetService<VisualEffectsManager>(EWorldService_VisualEffectsManager);
    if (VehicleSplashEffect* const splash = effects != nullptr ? effects->AcquireVehicleSplashEffect() : nullptr)
        splash->Start(point.x, point.y, point.z);
}
} // namespace

static const StaticRegistration s_registration{[] {
    // The seams are read, changed in one field and set back whole, so hooks already placed in the
    // others survive.
    CarDynamicsSeams seams = GetCarDynamicsSeams();
    seams.m_sinkBurst = &StartSinkSplash;
    SetCarDynamicsSeams(seams);
    // Breaks the build if the service id and the number the interface declares drift apart.
    static_assert(int(EWorldService_VisualEffectsManager) == VisualEffectsManager::kServiceNumber);
    RegisterService(&CreateOnHeap<StandInVisualEffects, VisualEffectsManager>, EWorldService_VisualEffectsManager);
}};

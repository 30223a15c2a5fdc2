/*
 * Runs the game's short-lived visual effects and overlay quads behind one registered service.
 * Initialise makes the overlays and fills the fixed pools with effects built on shared render
 * resources. After that Update reclaims finished effects and ticks the used ones, DrawOverlays
 * begins a view for the glows, shadows and lamp quads, and Draw draws everything in a fixed order.
 * A resource that cannot be made leaves its pools empty, and null overlay pointers are skipped.
 * The static registration at the end provides the factory and hooks the splash of a sinking car
 * into the car dynamics.
 */
#include "effects/manager/PooledVisualEffects.h"

#include "core/app/timing/GameClock.h"
#include "core/app/timing/GameSpeed.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "vehicles/dynamics/CarDynamics.h"
#include "effects/particles/ParticleRenderResource.h"
#include "render/core/RenderView.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"
#include "world/levels/LevelData.h"
#include "world/levels/LevelList.h"
#include "effects/manager/LightGlowQuads.h"

namespace
{
// Fills a pool up front with Count effects built on the given resource, so that starting an effect
// later takes one from the pool. The two overloads differ only in the pool type they accept.
template <typename Pooled, int32_t Count>
void MakeOn(FreeRunningEffectPool<Pooled, Count>& pool, ParticleRenderResource& resource)
{
    for (int32_t i = 0; i < Count; ++i)
        pool.AddFree(std::make_unique<Pooled>(resource));
}

template <typename Interface, typename Pooled, int32_t Count>
void MakeOn(OwnedEffectPool<Interface, Pooled, Count>& pool, ParticleRenderResource& resource)
{
    for (int32_t i = 0; i < Count; ++i)
        pool.AddFree(std::make_unique<Pooled>(resource));
}

float InterpolationFraction()
{
    const GameClock* const clock = GameClock::Get();
    return clock != nullptr ? clock->m_interpolationFraction : 0.0f;
}

/// A resource the renderer could not make leaves its pools empty.
bool ResourceMade(const ParticleRenderResource& resource)
{
    return resource.GetResource() != nullptr;
}
} // namespace

PooledVisualEffects::PooledVisualEffects()
{
}

PooledVisualEffects::~PooledVisualEffects()
{
    // Order matters: the effects were built on the resources reset below, so the pools are emptied
    // first.
    ReclaimFinished();
    DestroyPools();
    m_sparkResource.reset();
    m_particleResource.reset();
    m_skidResource.reset();
    if (m_lampQuads != nullptr)
        m_lampQuads->Release();
    m_lampQuads.reset();
    if (m_tracers != nullptr)
        m_tracers->Release();
    m_tracers.reset();
    if (m_markers != nullptr)
        m_markers->Release();
    m_markers.reset();
    if (m_shadows != nullptr)
        m_shadows->Release();
    m_shadows.reset();
    DeleteObject(m_glows);
    m_glows = nullptr;
    m_decals.Release();
    m_debris.Release();
}

void PooledVisualEffects::DestroyPools()
{
    m_looseSurfaces.DestroyAll();
    m_wheelSprays.DestroyAll();
    m_bodies.DestroyAll();
    m_exhausts.DestroyAll();
    m_skidStrips.DestroyAll();
    // These are plain pointers to the strips destroyed just above; nulling them keeps
    // StopAllSkidMarks from reaching dead objects.
    std::fill(std::begin(m_stripsByNumber), std::end(m_stripsByNumber), nullptr);
    m_tyreSmokes.DestroyAll();
    m_sparks.DestroyAll();
    m_splashes.DestroyAll();
    m_bulletImpacts.DestroyAll();
    m_explosions.DestroyAll();
    m_crashDebris.DestroyAll();
    m_crashDust.DestroyAll();
    m_detachedParts.DestroyAll();
    m_waterGlitters.DestroyAll();
    m_characterContacts.DestroyAll();
}

void PooledVisualEffects::Initialise()
{
    m_lampQuads = std::make_unique<LampQuadList>();
    m_lampQuads->Initialise();
    m_shadows = std::make_unique<BlobShadows>();
    m_shadows->Initialise();
    m_tracers = std::make_unique<BulletTracers>();
    m_tracers->Initialise();
    m_markers = std::make_unique<TargetMarkers>();
    m_markers->Initialise();
    CreateSparks();
    CreateParticleEffects();
    CreateSkidStrips();
    (void)m_decals.Initialise(kDecalCount, kDecalSize, kDecalTexture);
    // Making the list by its type number can yield null, which is why later uses test m_glows.
    m_glows = CreateObjectOfType<LightGlowList>(LightGlowList::kObjectType);
    if (m_glows != nullptr)
        m_glows->Initialise();
}

void PooledVisualEffects::CreateSparks()
{
    m_sparkResource.reset(ParticleRenderResource::CreateFromRenderer());
    if (!ResourceMade(*m_sparkResource))
        return;
    // The effects are constructed inside the Begin and End pair, and a failed resource returns
    // before opening it, so the pair is not left half done.
    m_sparkResource->BeginRegistration();
    MakeOn(m_sparks, *m_sparkResource);
    m_sparkResource->EndRegistration();
}

void PooledVisualEffects::CreateParticleEffects()
{
    m_particleResource.reset(ParticleRenderResource::CreateFromRenderer());
    ParticleRenderResource& resource = *m_particleResource;
    if (!ResourceMade(resource))
        return;
    resource.BeginRegistration();
    MakeOn(m_looseSurfaces, resource);
    // Wet roads, and so spray, only in the era of now.
    if (LevelData::Get().GetLevelEra() == LevelList::kEraNow)
        MakeOn(m_wheelSprays, resource);
    MakeOn(m_bodies, resource);
    MakeOn(m_exhausts, resource);
    MakeOn(m_tyreSmokes, resource);
    MakeOn(m_splashes, resource);
    MakeOn(m_bulletImpacts, resource);
    MakeOn(m_explosions, resource);
    MakeOn(m_crashDebris, resource);
    MakeOn(m_crashDust, resource);
    MakeOn(m_detachedParts, resource);
    MakeOn(m_waterGlitters, resource);
    MakeOn(m_characterContacts, resource);
    resource.EndRegistration();
}

void PooledVisualEffects::CreateSkidStrips()
{
    m_skidResource = std::make_unique<Marks::SkidMarkStripResource>();
    if (!m_skidResource->Make())
        return;
    // Goes from 3 down to 0, so strip 3 enters the free list first; the number also goes into each
    // strip's id word.
    for (int32_t number = kSkidStrips - 1; number >= 0; --number)
    {
        auto strip = std::make_unique<Marks::SkidMarkStrip>(Marks::SkidMarkStripResource::IdWord(uint32_t(number)),
                                                            m_skidResource->Get());
        // The plain pointer is taken before the move, which leaves strip null.
        m_stripsByNumber[number] = strip.get();
        m_skidStrips.AddFree(std::move(strip));
    }
}

void PooledVisualEffects::ReclaimFinished()
{
    m_sparks.ReclaimFinished();
    m_splashes.ReclaimFinished();
    m_bulletImpacts.ReclaimFinished();
    m_explosions.ReclaimFinished();
    m_crashDebris.ReclaimFinished();
    m_crashDust.ReclaimFinished();
    m_detachedParts.ReclaimFinished();
    m_characterContacts.ReclaimFinished();
}

void PooledVisualEffects::Update()
{
    // Reclaiming comes before the tick, so an effect that finishes during this tick stays on its
    // used list, and may still reach Draw, until the next reclaim.
    ReclaimFinished();
    m_debris.Update();
    if (m_tracers != nullptr)
        m_tracers->Update();
    if (m_markers != nullptr)
        m_markers->Update();
    UpdatePools();
    m_decals.Update();
}

void PooledVisualEffects::UpdatePools()
{
    // Only effects in use are stepped. Skid strips have no tick here.
    const auto tick = [](auto& effect) { effect.Tick(); };
    m_looseSurfaces.ForEachUsed(tick);
    m_wheelSprays.ForEachUsed(tick);
    m_bodies.ForEachUsed(tick);
    m_exhausts.ForEachUsed(tick);
    m_tyreSmokes.ForEachUsed(tick);
    m_sparks.ForEachUsed(tick);
    m_splashes.ForEachUsed(tick);
    m_bulletImpacts.ForEachUsed(tick);
    m_explosions.ForEachUsed(tick);
    m_crashDebris.ForEachUsed(tick);
    m_crashDust.ForEachUsed(tick);
    m_detachedParts.ForEachUsed(tick);
    m_waterGlitters.ForEachUsed(tick);
    m_characterContacts.ForEachUsed(tick);
}

// Nothing is drawn here: three lists are told that a view begins. Only the glows get the view
// itself, from which they take camera and field of view.
void PooledVisualEffects::DrawOverlays(RenderView& view)
{
    if (m_glows != nullptr)
        m_glows->BeginView(view);
    if (m_shadows != nullptr)
        m_shadows->BeginView();
    if (m_lampQuads != nullptr)
        m_lampQuads->BeginView();
}

// World-effect visibility gates the debris and the particle pools other than water glitter; lamp
// quads, shadows, tracers, markers, glows, skid marks and decals are drawn regardless. The
// fraction is read once, so that the effects in the view are drawn for the same moment.
void PooledVisualEffects::Draw(RenderView& view)
{
    const float f = InterpolationFraction();
    const bool visible = IsWorldEffectsVisible();
    const auto draw = [&](auto& effect) { effect.Draw(view, f); };
    if (visible)
        m_debris.Draw(view, f);
    if (m_lampQuads != nullptr)
        m_lampQuads->Draw(view);
    if (m_shadows != nullptr && m_shadows->HasBatch())
        m_shadows->Draw(view);
    if (m_tracers != nullptr)
        m_tracers->Draw(view);
    if (m_markers != nullptr)
        m_markers->Draw(view);
    if (m_glows != nullptr)
        m_glows->Draw(view);
    if (visible)
    {
        m_looseSurfaces.ForEachUsed(draw);
        m_wheelSprays.ForEachUsed(draw);
        m_bodies.ForEachUsed(draw);
        m_exhausts.ForEachUsed(draw);
    }
    // A strip given back goes on showing its marks.
    m_skidStrips.ForEachUsed([&](Marks::SkidMarkStrip& strip) { strip.Draw(view); });
    for (int32_t i = 0; i < m_skidStrips.GetFreeCount(); ++i)
        m_skidStrips.GetFree(i)->Draw(view);
    if (visible)
    {
        m_tyreSmokes.ForEachUsed(draw);
        // A finished spark's last particles vanish at once.
        m_sparks.ForEachUsed([&](Particles::SparksEffect& sparks) {
            if (sparks.IsActive())
                sparks.Draw(view, f);
        });
        m_splashes.ForEachUsed(draw);
        m_bulletImpacts.ForEachUsed(draw);
        m_explosions.ForEachUsed(draw);
        m_crashDebris.ForEachUsed(draw);
        m_crashDust.ForEachUsed(draw);
        m_detachedParts.ForEachUsed(draw);
    }
    // The glitter ignores the visibility switch and is left out only when the time scale is
    // exactly 0, so slow motion at 0.25 still shows it.
    if (GameSpeed::Get().GetTimeScale() != 0.0f)
        m_waterGlitters.ForEachUsed(draw);
    if (visible)
        m_characterContacts.ForEachUsed(draw);
    m_decals.Draw(view);
}

void PooledVisualEffects::StopAllSkidMarks()
{
    // Goes by number rather than through the pool, so lent and free strips are both reset; the
    // entry of a strip that was not made is null.
    for (int32_t number = 0; number < kSkidStrips; ++number)
        if (m_stripsByNumber[number] != nullptr)
            m_stripsByNumber[number]->Reset(true);
}

void PooledVisualEffects::AddBulletDecal(const Vector4& position, const Vector4& normal, float size)
{
    m_decals.Add(position, normal, size);
}

void PooledVisualEffects::AddBlobShadow(const BlobShadowDesc& shadow)
{
    if (m_shadows != nullptr)
        m_shadows->Add(shadow);
}

void PooledVisualEffects::AddVehicleLightQuad(const LampQuad& quad)
{
    if (m_lampQuads != nullptr)
        m_lampQuads->Add(quad);
}

void PooledVisualEffects::SetHeadLightIntensity(float intensity)
{
    // Without the list the value is not remembered, so a call before Initialise has no effect.
    if (m_lampQuads != nullptr)
        m_lampQuads->SetBrightnessScale(intensity);
}

void PooledVisualEffects::SetStreetLampSubstance(int32_t substance)
{
    if (m_glows != nullptr)
        m_glows->SetSubstance(substance);
}

namespace
{
/// A car sinking into water splashes.
void StartSinkSplash(const Vector4& point)
{
    // The manager is looked up at each splash, because this function is hooked in at static
    // registration, before a manager need exist. With no manager or no effect to be had, the car
    // sinks without a splash.
    auto* const effects = GetService<VisualEffectsManager>(EWorldService_VisualEffectsManager);
    if (VehicleSplashEffect* const splash = effects != nullptr ? effects->AcquireVehicleSplashEffect() : nullptr)
        splash->Start(point.x, point.y, point.z);
}
} // namespace

static const StaticRegistration s_registration{[] {
    // Read, changed and written back whole, so seams set by others keep their values.
    CarDynamicsSeams seams = GetCarDynamicsSeams();
    seams.m_sinkBurst = &StartSinkSplash;
    SetCarDynamicsSeams(seams);
    // The service number is written in two places; a mismatch stops the build.
    static_assert(int(EWorldService_VisualEffectsManager) == VisualEffectsManager::kServiceNumber);
    RegisterService(&CreateOnHeap<PooledVisualEffects, VisualEffectsManager>, EWorldService_VisualEffectsManager);
}};

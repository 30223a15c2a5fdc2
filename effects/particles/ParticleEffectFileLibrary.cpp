/*
 * Runs effect instances on a shared particle pool. A start looks up a definition, kills looping
 * effects if the pool is short, then has each emitter take its buckets; the caller gets a handle
 * that a serial number ties to this one use of the instance. Update does its work on every second
 * call, ageing the live list and removing what has died, and Draw interpolates between those
 * updates. CreateParticlePool has to come before a start can succeed, and instances must be killed
 * before the definitions they point to are cleared.
 */
#include "effects/particles/ParticleEffectFileLibrary.h"

#include "core/app/timing/GameClock.h"
#include "core/files/ChunkArchive.h"
#include "core/files/DataFileReport.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "effects/particles/ParticlePool.h"
#include "world/static/ViewCuller.h"

#include <algorithm>
#include <cmath>

// KillInstance raises the instance's serial, so a handle taken before that no longer matches, even
// when the same instance has been started again for another effect.
bool ParticleEffectHandle::IsValid() const
{
    return m_instance != nullptr && m_instance->m_serial == m_serial;
}

namespace
{
float Distance(const Vector4& a, const Vector4& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Without a current camera, distances are measured from the world origin.
Vector4 CameraPosition()
{
    if (Camera* const camera = GetCurrentCamera())
        return camera->GetMatrix().m_rows[3];
    return {0.0f, 0.0f, 0.0f, 1.0f};
}
} // namespace

ParticleEffectFileLibrary::ParticleEffectFileLibrary() : ChunkResource(kTag)
{
}

ParticleEffectFileLibrary::~ParticleEffectFileLibrary()
{
    // Live instances go first, as killing them needs both the pool and their definitions' emitters
    // released.
    KillAll();
    m_file.Clear();
    // The pool is destroyed only while the service slot still holds the one this library uses.
    if (m_pool != nullptr && GetService<ParticlePool>(EWorldService_ParticlePool) == m_pool)
    {
        m_pool->Shutdown();
        DestroyServiceInSlot<ParticlePool>(EWorldService_ParticlePool);
    }
}

void ParticleEffectFileLibrary::CreateParticlePool()
{
    CreateParticlePool(nullptr);
}

void ParticleEffectFileLibrary::CreateParticlePool(ParticleRenderResource* resource)
{
    // A pool already in the slot is used again and a new one made only when there is none; either
    // way it is reset over the resource.
    m_pool = GetService<ParticlePool>(EWorldService_ParticlePool);
    if (m_pool == nullptr)
        m_pool = StoreCreatedServiceInSlot<ParticlePool>(EWorldService_ParticlePool);
    if (m_pool != nullptr)
        m_pool->Reset(resource);
}

// ---- Loading ------------------------------------------------------------------------------------

void ParticleEffectFileLibrary::AttachChunk(const ChunkArchive& archive, uint32_t entryIndex)
{
    const DataBounds bounds = archive.EntryBounds(entryIndex);
    // The entry's size is capped before narrowing, as a plain cast of a larger one would wrap to a
    // small number.
    LoadDefinitions(bounds.Data(), uint32_t(std::min<uint64_t>(bounds.Size(), UINT32_MAX)), entryIndex);
}

void ParticleEffectFileLibrary::LoadDefinitions(const uint8_t* data, uint32_t size, uint32_t entryIndex)
{
    // Loading clears the old definitions, which live instances still point to.
    KillAll();
    m_file.Load(data, size,
                [entryIndex](const std::string& reason) { ReportLoadedEntry(entryIndex, kTag, reason.c_str()); });
}

void ParticleEffectFileLibrary::DetachChunk()
{
    // Instances point into the definitions: they end with them.
    KillAll();
    m_file.Clear();
}

const ParticleEffectDefinition* ParticleEffectFileLibrary::FindEffect(uint32_t effectId) const
{
    return m_file.Find(effectId);
}

// ---- Starting and handles -----------------------------------------------------------------------

ParticleEffectHandle ParticleEffectFileLibrary::StartLoopingEffect(uint32_t effectId, const Matrix44& at)
{
    return StartEffect(effectId, at, true);
}

ParticleEffectHandle ParticleEffectFileLibrary::StartOneShotEffect(uint32_t effectId, const Matrix44& at)
{
    return StartEffect(effectId, at, false);
}

ParticleEffectHandle ParticleEffectFileLibrary::StartEffect(uint32_t effectId, const Matrix44& at, bool looping)
{
    const ParticleEffectDefinition* const definition = m_file.Find(effectId);
    // The caller's choice of looping or one-shot must agree with the definition; a mismatch gives
    // an empty handle, just like an unknown id or a pool not yet created.
    if (definition == nullptr || definition->IsLooping() != looping || m_pool == nullptr)
        return {};
    return CreateInstance(*definition, at);
}

// Expects a pool, which StartEffect has checked. All three supplies must suffice at once: an
// instance, an emitter for each of the definition's, and particle capacity for the whole budget.
bool ParticleEffectFileLibrary::HasRoomFor(const ParticleEffectDefinition& definition) const
{
    return m_pool->CountFreeInstances() >= 1 && m_pool->CountFreeEmitters() >= definition.GetEmitterCount() &&
           int64_t(m_pool->GetFreeParticleCapacity()) >= int64_t(definition.GetParticleBudget());
}

// Kills at most one looping effect, the farthest from the camera, and answers whether it did.
// One-shot effects are never chosen. With the farthest loop at 50 m, a new loop at 30 m replaces
// it, but one at 50 m or beyond is turned down; a new one-shot replaces it at any distance.
bool ParticleEffectFileLibrary::MakeRoomFor(const ParticleEffectDefinition& definition, const Matrix44& at)
{
    const Vector4 eye = CameraPosition();
    ParticleEffectInstance* farthest = nullptr;
    // Below any real distance, so that a loop right at the camera can still be chosen.
    float farthestDistance = -1.0f;
    for (ParticleEffectInstance* instance = m_live.m_first; instance != nullptr; instance = instance->m_next)
    {
        if (!ParticleEffectDefinition::IsLooping(instance->m_definition))
            continue;
        const float distance = Distance(instance->GetPosition(), eye);
        if (distance > farthestDistance)
        {
            farthest = instance;
            farthestDistance = distance;
        }
    }
    if (farthest == nullptr)
        return false;
    // A looping effect takes only the place of one farther from the camera than itself.
    if (definition.IsLooping() && !(farthestDistance > Distance(at.m_rows[3], eye)))
        return false;
    KillInstance(*farthest);
    return true;
}

ParticleEffectHandle ParticleEffectFileLibrary::CreateInstance(const ParticleEffectDefinition& definition,
                                                               const Matrix44& at)
{
    // One kill may not free enough, so this repeats. It ends because each success takes an
    // instance off the live list.
    while (!HasRoomFor(definition))
        if (!MakeRoomFor(definition, at))
            return {};
    if (!m_pool->AllocateInstance(m_live))
        return {};
    // The instance just allocated is the last of the live list. Its serial is left alone, since
    // resetting it could make old handles match again.
    ParticleEffectInstance& instance = *m_live.m_last;
    instance.m_definition = &definition;
    instance.m_matrix = at;
    instance.m_alive = true;
    instance.m_age = 0;
    instance.m_emitters.Clear();
    for (uint32_t i = 0; i < definition.GetEmitterCount(); ++i)
    {
        if (!m_pool->AllocateEmitter(instance.m_emitters) ||
            !instance.m_emitters.m_last->Start(*m_pool, definition.GetEmitter(i), at, definition.IsPrewarm()))
        {
            // Also gives back the emitters and buckets taken so far, including the emitter that
            // failed to start.
            KillInstance(instance);
            return {};
        }
    }
    if (definition.IsPrewarm())
    {
        // Run until the longest-lived particle of any emitter could be out, but never longer than
        // the prewarm's limit: the start happens within one frame of the game.
        float span = 0.0f;
        for (uint32_t i = 0; i < definition.GetEmitterCount(); ++i)
        {
            const ParticleEmitterDefinition& emitter = definition.GetEmitter(i);
            span = std::max(span, emitter.GetFloat(EEmitterWord_Life) + emitter.GetFloat(EEmitterWord_ExtraLife));
        }
        // The loader has already turned lives into frames: 2 s plus 0.5 s extra is 150 updates,
        // while a 30 s life asks for 1800 and is cut to 1200. A negative span gives none.
        const int32_t frames = int32_t(std::clamp(std::ceil(span), 0.0f, float(kMostPrewarmFrames)));
        while (instance.m_age < frames && instance.m_alive)
            UpdateInstance(instance);
    }
    return {&instance, instance.m_serial};
}

bool ParticleEffectFileLibrary::IsLive(const ParticleEffectHandle& handle) const
{
    return handle.IsValid() && handle.m_instance->m_definition != nullptr;
}

bool ParticleEffectFileLibrary::SetEffectTransform(const ParticleEffectHandle& handle, const Matrix44& at)
{
    if (!IsLive(handle))
        return false;
    handle.m_instance->m_matrix = at;
    for (ParticleEffectEmitter* e = handle.m_instance->m_emitters.m_first; e != nullptr; e = e->m_next)
        e->SetTransform(at);
    return true;
}

// Ends emission only: particles already out live on, and the instance is removed by Update once
// its emitters are inactive. The caller's handle is emptied, so the effect can no longer be moved
// or killed through it.
bool ParticleEffectFileLibrary::StopEffect(ParticleEffectHandle& handle)
{
    if (!IsLive(handle))
        return false;
    ParticleEffectInstance& instance = *handle.m_instance;
    for (ParticleEffectEmitter* e = instance.m_emitters.m_first; e != nullptr; e = e->m_next)
        if (e->IsEmitting())
            e->StopEmitting(instance.m_age);
    handle.m_instance = nullptr;
    return true;
}

void ParticleEffectFileLibrary::KillEffect(ParticleEffectHandle& handle)
{
    if (!IsLive(handle))
        return;
    KillInstance(*handle.m_instance);
    handle.m_instance = nullptr;
}

void ParticleEffectFileLibrary::KillInstance(ParticleEffectInstance& instance)
{
    // Buckets go back before their emitter does. The loop relies on FreeEmitter unlinking the
    // emitter from the list.
    while (ParticleEffectEmitter* const emitter = instance.m_emitters.m_first)
    {
        emitter->ReleaseBuckets();
        m_pool->FreeEmitter(instance.m_emitters, emitter);
    }
    instance.m_definition = nullptr;
    // Makes every handle to this use of the instance stale.
    ++instance.m_serial;
    instance.m_age = 0;
    instance.m_alive = false;
    m_pool->FreeInstance(m_live, &instance);
}

void ParticleEffectFileLibrary::KillAll()
{
    while (ParticleEffectInstance* const instance = m_live.m_first)
        KillInstance(*instance);
}

// ---- Updating and drawing -----------------------------------------------------------------------

void ParticleEffectFileLibrary::UpdateInstance(ParticleEffectInstance& instance)
{
    // Activity is read again after the update, which may have retired the emitter. The age rises
    // last, so the first update sees age 0.
    bool alive = false;
    for (ParticleEffectEmitter* e = instance.m_emitters.m_first; e != nullptr; e = e->m_next)
    {
        if (e->IsActive())
            e->Update(instance.m_age);
        alive = alive || e->IsActive();
    }
    instance.m_alive = alive;
    ++instance.m_age;
}

void ParticleEffectFileLibrary::Update()
{
    // Effects run at 60 Hz: every second world step.
    if ((m_updateCounter++ & 1u) != 0)
    {
        // Tells GetDrawTime that drawing is now half a frame further on.
        m_stepsSinceUpdate = 1;
        return;
    }
    m_stepsSinceUpdate = 0;
    for (ParticleEffectInstance* instance = m_live.m_first; instance != nullptr;)
    {
        // Read before the kill, which takes the instance off this list.
        ParticleEffectInstance* const next = instance->m_next;
        if (!instance->m_alive)
            KillInstance(*instance);
        instance = next;
    }
    // An instance that dies in this pass stays listed until the next one removes it.
    for (ParticleEffectInstance* instance = m_live.m_first; instance != nullptr; instance = instance->m_next)
        UpdateInstance(*instance);
    m_updated = true;
}

// An instance updated at age 10 now has age 11. With a fraction of 0.5 it is drawn at 10.25 before
// the skipped world step and at 10.75 after it.
float ParticleEffectFileLibrary::GetDrawTime(int32_t age, float fraction) const
{
    // The age has moved on past the frame the update emitted at: draw between it and the next.
    return float(age - 1) + (float(m_stepsSinceUpdate) + fraction) * 0.5f;
}

// Falls in a straight line between the two limits: 65 m gives 0.5. The line meets 1 at the start
// and 0 at the end, so there is no jump at either.
float ParticleEffectFileLibrary::DistanceFade(float distance)
{
    if (distance < kFadeStart)
        return 1.0f;
    if (distance > kFadeEnd)
        return 0.0f;
    return 1.0f - (distance - kFadeStart) / (kFadeEnd - kFadeStart);
}

void ParticleEffectFileLibrary::Draw(const Matrix44& camera, RenderView& view)
{
    if (!m_updated)
        return;
    ViewCuller culler;
    culler.SetupFromCamera(camera, view);
    const GameClock* const clock = GameClock::Get();
    const float fraction = clock != nullptr ? clock->m_interpolationFraction : 0.0f;
    for (ParticleEffectInstance* instance = m_live.m_first; instance != nullptr; instance = instance->m_next)
    {
        // The cull radius below is read through the definition.
        if (instance->m_definition == nullptr)
            continue;
        uint32_t flags = 0;
        float distance = 0.0f;
        if (!culler.TestTransformedSphere(instance->GetPosition(), instance->m_definition->GetCullRadius(), kCullRange,
                                          flags, distance))
            continue;
        // Measured from the camera matrix passed in, not from the current camera that MakeRoomFor
        // uses.
        const float fade = DistanceFade(Distance(camera.m_rows[3], instance->GetPosition()));
        const float time = GetDrawTime(instance->m_age, fraction);
        for (ParticleEffectEmitter* e = instance->m_emitters.m_first; e != nullptr; e = e->m_next)
        {
            e->SetFade(fade);
            if (e->IsActive())
                e->Draw(view, time);
        }
    }
}

// Registered during static initialisation. The library is created under its ParticleEffectLibrary
// interface, and the pool's entry serves CreateParticlePool when the slot is empty.
static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<ParticleEffectFileLibrary, ParticleEffectLibrary>,
                    EWorldService_ParticleEffectLibrary);
    RegisterService(&CreateOnHeap<ParticlePool>, EWorldService_ParticlePool);
}};

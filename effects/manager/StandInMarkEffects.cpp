#include "effects/manager/StandInMarkEffects.h"

#include "effects/particles/ParticleRenderResource.h"

#include <algorithm>

StandInMarkEffects::StandInMarkEffects()
{
    m_tracers.Initialise();
    m_markers.Initialise();
    // Without a renderer the particles and strips keep their state and draw nothing.
    m_particles.reset(ParticleRenderResource::CreateFromRenderer());
    if (m_particles == nullptr)
        m_particles = std::make_unique<ParticleRenderResource>(nullptr);
    m_particles->BeginRegistration();
    m_freeExplosions.reserve(kExplosionCount);
    m_usedExplosions.reserve(kExplosionCount);
    for (auto& explosion : m_explosions)
    {
        explosion = std::make_unique<Particles::ExplosionEffect>(*m_particles);
        m_freeExplosions.push_back(explosion.get());
    }
    (void)m_particles->EndRegistration();

    m_stripResource.Make();
    m_freeStrips.reserve(kStripCount);
    m_usedStrips.reserve(kStripCount);
    for (int32_t number = kStripCount - 1; number >= 0; --number)
    {
        m_strips[number] = std::make_unique<Marks::SkidMarkStrip>(Marks::SkidMarkStripResource::IdWord(uint32_t(number)),
                                                                  m_stripResource.Get());
        m_freeStrips.push_back(m_strips[number].get());
    }
}

StandInMarkEffects::~StandInMarkEffects()
{
    for (const LentStrip& lent : m_usedStrips)
        *lent.m_slot = nullptr;
    m_usedStrips.clear();
    m_tracers.Release();
    m_markers.Release();
}

bool StandInMarkEffects::IsStripLent(int32_t number) const
{
    return std::any_of(m_usedStrips.begin(), m_usedStrips.end(),
                       [&](const LentStrip& lent) { return lent.m_strip == m_strips[number].get(); });
}

int32_t StandInMarkEffects::GetStripsLentTo(EffectOwner owner) const
{
    return int32_t(std::count_if(m_usedStrips.begin(), m_usedStrips.end(),
                                 [&](const LentStrip& lent) { return lent.m_owner == owner; }));
}

void StandInMarkEffects::AcquireStrip(EffectOwner owner, SkidMarkStrip** slot)
{
    *slot = nullptr;
    if (!m_freeStrips.empty())
    {
        Marks::SkidMarkStrip* const strip = m_freeStrips.back();
        m_freeStrips.pop_back();
        m_usedStrips.push_back({strip, owner, slot});
        strip->Reset(false);
        *slot = strip;
        return;
    }
    for (LentStrip& lent : m_usedStrips)
    {
        if (!lent.m_strip->IsIdle())
            continue;
        // The holder keeps an empty field from now on.
        *lent.m_slot = nullptr;
        lent.m_owner = owner;
        lent.m_slot = slot;
        lent.m_strip->Reset(false);
        *slot = lent.m_strip;
        return;
    }
}

void StandInMarkEffects::ReleaseStrip(SkidMarkStrip** slot)
{
    for (size_t i = 0; i < m_usedStrips.size(); ++i)
    {
        if (m_usedStrips[i].m_slot != slot)
            continue;
        m_freeStrips.push_back(m_usedStrips[i].m_strip);
        m_usedStrips[i] = m_usedStrips.back();
        m_usedStrips.pop_back();
        break;
    }
    *slot = nullptr;
}

ExplosionEffect* StandInMarkEffects::AcquireExplosion()
{
    if (m_freeExplosions.empty())
        return nullptr;
    Particles::ExplosionEffect* const explosion = m_freeExplosions.back();
    m_freeExplosions.pop_back();
    m_usedExplosions.push_back(explosion);
    explosion->Reset();
    ++m_explosionsAcquired;
    return explosion;
}

void StandInMarkEffects::Update()
{
    // The burnt-out explosions go back first, from the last handed out.
    for (size_t i = m_usedExplosions.size(); i-- > 0;)
    {
        if (m_usedExplosions[i]->IsActive())
            continue;
        m_freeExplosions.push_back(m_usedExplosions[i]);
        m_usedExplosions[i] = m_usedExplosions.back();
        m_usedExplosions.pop_back();
    }
    m_tracers.Update();
    m_markers.Update();
    for (Particles::ExplosionEffect* explosion : m_usedExplosions)
        explosion->Update();
}

void StandInMarkEffects::Draw(RenderView& view, float fraction)
{
    m_tracers.Draw(view);
    m_markers.Draw(view);
    // A strip given back goes on showing its marks.
    for (const LentStrip& lent : m_usedStrips)
        lent.m_strip->Draw(view);
    for (const Marks::SkidMarkStrip* strip : m_freeStrips)
        strip->Draw(view);
    for (Particles::ExplosionEffect* explosion : m_usedExplosions)
        explosion->Draw(view, fraction);
}

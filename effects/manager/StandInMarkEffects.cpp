/*
 * Lends a fixed set of skid strips to holders and steps and draws the tracers and markers beside
 * them. Each strip sits in exactly one of two lists, free or lent, and moves between them as it is
 * acquired and released. A lent record keeps the address of the holder's own pointer, so the strip
 * can be taken away again by writing null there.
 */
#include "effects/manager/StandInMarkEffects.h"

#include <algorithm>

StandInMarkEffects::StandInMarkEffects()
{
    m_tracers.Initialise();
    m_markers.Initialise();
    // Without a renderer the strips keep their marks and draw nothing.
    m_stripResource.Make();
    m_freeStrips.reserve(kStripCount);
    m_usedStrips.reserve(kStripCount);
    // Lending takes from the back of the list, so counting down makes strip 0 the first one lent,
    // then 1.
    for (int32_t number = kStripCount - 1; number >= 0; --number)
    {
        m_strips[number] = std::make_unique<Marks::SkidMarkStrip>(
            Marks::SkidMarkStripResource::IdWord(uint32_t(number)), m_stripResource.Get());
        m_freeStrips.push_back(m_strips[number].get());
    }
}

StandInMarkEffects::~StandInMarkEffects()
{
    // This writes into the holders' memory, so every slot still lent must outlive this object.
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
    // The record is rewritten in place, so the lent count stays the same. If the old holder
    // releases its slot later, no record matches and the slot is merely cleared.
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
        // The last record fills the gap, which changes the search order for idle strips: releasing
        // index 1 of 4 moves index 3 there.
        m_usedStrips[i] = m_usedStrips.back();
        m_usedStrips.pop_back();
        break;
    }
    *slot = nullptr;
}

void StandInMarkEffects::Update()
{
    m_tracers.Update();
    m_markers.Update();
}

void StandInMarkEffects::Draw(RenderView& view)
{
    m_tracers.Draw(view);
    m_markers.Draw(view);
    // A strip given back goes on showing its marks.
    for (const LentStrip& lent : m_usedStrips)
        lent.m_strip->Draw(view);
    for (const Marks::SkidMarkStrip* strip : m_freeStrips)
        strip->Draw(view);
}

/*
 * Plays effects from four fixed slots. AddEffect clears the list unless told to keep it, takes a
 * slot from a free chain threaded through the unused slots, copies the record there and appends it
 * to the active list. RemoveFinishedEffects and Fire both run UpdateEffects, each for its own
 * kind, and an effect that ends leaves the list before Release destroys it and returns its slot.
 * Draw lends one quad to the active effects in list order.
 */
#include "control/camera/CameraEffectManager.h"

#include "core/app/flow/GameFlowFlags.h"
#include "core/app/views/ViewportUpdater.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "core/time/EventDispatcher.h"
#include "core/time/Ticker.h"

#include <cstring>

namespace
{
/// A free slot holds the index of the next free slot in its first word.
uint32_t ReadNextFree(const void* slot)
{
    // Copying the bytes avoids reading raw slot storage through a uint32_t pointer, which the
    // aliasing rules forbid.
    uint32_t next = 0;
    std::memcpy(&next, slot, sizeof(next));
    return next;
}

void WriteNextFree(void* slot, uint32_t next)
{
    std::memcpy(slot, &next, sizeof(next));
}
} // namespace

CameraEffectManager::CameraEffectManager()
{
    // The last slot gets 4, which equals kNoSlot and ends the chain.
    for (uint32_t s = 0; s < kSlotCount; ++s)
        WriteNextFree(m_slots[s].m_bytes, s + 1);
}

CameraEffectManager::~CameraEffectManager()
{
    if (m_hooked)
    {
        if (ViewportUpdater* viewports = GetService<ViewportUpdater>(EService_ViewportUpdater))
            viewports->RemoveHook(this);
    }
    if (m_subscribed)
    {
        if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
            events->Unsubscribe(this);
    }
    ClearEffects();
}

void CameraEffectManager::Start()
{
    m_suspensionCount = 0;
    if (!m_subscribed)
    {
        if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
            m_subscribed = events->Subscribe(this);
    }
    if (Ticker* ticker = GetService<Ticker>(EService_Ticker))
        ticker->AddEntry(*this, kTickRate);
    if (ViewportUpdater* viewports = GetService<ViewportUpdater>(EService_ViewportUpdater))
    {
        viewports->AddHook(this);
        m_hooked = true;
    }
}

void* CameraEffectManager::AllocateSlot()
{
    if (m_freeHead >= kSlotCount)
        return nullptr;
    void* const slot = m_slots[m_freeHead].m_bytes;
    // The link must be read before the caller builds an effect here, since that overwrites it. On
    // a fresh manager the first call returns slot 0 and moves the head to 1.
    m_freeHead = ReadNextFree(slot);
    return slot;
}

void CameraEffectManager::Activate(CameraEffect* effect, ECameraEffectKind kind)
{
    // As many list places as slots: a slot was free, so a place is too.
    const bool added = m_active.PushBack(ActiveEffect{effect, kind});
    if (!added)
        Release(effect);
}

uint32_t CameraEffectManager::SlotIndex(const void* address) const
{
    for (uint32_t s = 0; s < kSlotCount; ++s)
    {
        if (address == m_slots[s].m_bytes)
            return s;
    }
    return kNoSlot;
}

void CameraEffectManager::Release(CameraEffect* effect)
{
    const uint32_t index = SlotIndex(effect);
    // The chain link shares its bytes with the effect, so the destructor has to run before the
    // link is written. The freed slot becomes the head and is the next one handed out.
    effect->~CameraEffect();
    if (index == kNoSlot)
        return;
    WriteNextFree(m_slots[index].m_bytes, m_freeHead);
    m_freeHead = index;
}

ScreenFadeOut* CameraEffectManager::AddFadeOut(const ScreenFadeOut& record, bool keepExisting, ECameraEffectKind kind)
{
    return AddEffect(record, keepExisting, kind);
}

void CameraEffectManager::ClearEffects()
{
    while (!m_active.IsEmpty())
    {
        CameraEffect* const effect = m_active[0].m_effect;
        m_active.Erase(m_active.begin());
        Release(effect);
    }
}

void CameraEffectManager::UpdateEffects(ECameraEffectKind kind)
{
    for (uint32_t i = 0; i < m_active.Count();)
    {
        // The entry is copied because Erase shifts the list under it. When B ends in A, B, C, C
        // moves to index 1 and i stays at 1, so C is not skipped in this pass.
        const ActiveEffect entry = m_active[i];
        if (entry.m_kind != kind || entry.m_effect->Update())
        {
            ++i;
            continue;
        }
        m_active.Erase(m_active.begin() + i);
        Release(entry.m_effect);
    }
}

void CameraEffectManager::RemoveFinishedEffects()
{
    UpdateEffects(ECameraEffectKind_WorldStep);
}

void CameraEffectManager::Fire()
{
    UpdateEffects(ECameraEffectKind_RealTime);
}

CameraEffect* CameraEffectManager::GetActiveEffect(uint32_t index) const
{
    return index < m_active.Count() ? m_active[index].m_effect : nullptr;
}

void CameraEffectManager::OnEvent(const char* name, const char* /*argument*/)
{
    if (name == nullptr)
        return;
    // Scenes and menus share the count, so a menu opened within a scene raises it to 2 and closing
    // the menu leaves 1. A leave at 0 is ignored, which keeps the count from going negative.
    if (std::strcmp(name, "igcs_enter") == 0 || std::strcmp(name, "ingamemenu_enter") == 0)
        ++m_suspensionCount;
    else if ((std::strcmp(name, "igcs_leave") == 0 || std::strcmp(name, "ingamemenu_leave") == 0) &&
             m_suspensionCount > 0)
        --m_suspensionCount;
}

void CameraEffectManager::Draw(RenderView* view)
{
    if (!m_drawEnabled || GameFlowFlags::Get().m_fastForward)
        return;
    m_quad.SetView(view);
    m_quad.SetNoSceneOpen(m_suspensionCount == 0);
    for (uint32_t i = 0; i < m_active.Count(); ++i)
        m_active[i].m_effect->Draw(m_quad);
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<CameraEffectManager>, EService_CameraEffectManager);
}};

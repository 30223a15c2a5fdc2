/*
 * Remembers, for each of two resource kinds, the id of the last completed load, and registers both
 * owners as services during static initialisation. AddEntity records the id and answers whether it
 * stays pinned; the release calls forget it whichever id they name.
 */
#include "world/Spooling/SpoolKindOwners.h"

#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"

int32_t AudioSpoolOwner::AcquireSlot(uint16_t, int, bool)
{
    // With nothing held, m_heldId is itself kNoSlot, so both branches then offer nothing.
    return m_pinned ? kNoSlot : m_heldId;
}

void AudioSpoolOwner::ReleaseSlot(uint16_t)
{
    m_heldId = kNoSlot;
    m_pinned = false;
}

void AudioSpoolOwner::ReleaseSlotOf(uint16_t id, int, int32_t)
{
    ReleaseSlot(id);
}

bool AudioSpoolOwner::AddEntity(uint16_t id, int mode)
{
    m_heldId = id;
    m_pinned = mode == ERequestMode_Pinned;
    return m_pinned;
}

int32_t LocalisationSpoolOwner::AcquireSlot(uint16_t, int, bool)
{
    return kNoSlot;
}

void LocalisationSpoolOwner::ReleaseSlot(uint16_t)
{
    m_heldId = kNoSlot;
}

void LocalisationSpoolOwner::ReleaseSlotOf(uint16_t id, int, int32_t)
{
    ReleaseSlot(id);
}

bool LocalisationSpoolOwner::AddEntity(uint16_t id, int mode)
{
    m_heldId = id;
    return mode == ERequestMode_Pinned;
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<AudioSpoolOwner>, EWorldService_AudioSpoolOwner);
    RegisterService(&CreateOnHeap<LocalisationSpoolOwner>, EWorldService_LocalisationSpoolOwner);
}};

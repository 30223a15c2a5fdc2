/*
 * Keeps the clip sets of the loaders in a few fixed slots: one is created when a loader asks for
 * its chunk interface and deleted when that loader is destroyed. The count moves with the slots,
 * so a slot is filled or cleared only together with it. The registration at the end ties the clip
 * set's object type to its creator, which creation by type relies on.
 */
#include "characters/animation/AnimationClipSetManager.h"

#include "characters/animation/AnimationClipLibrary.h"
#include "characters/animation/SkeletonBank.h"
#include "core/app/application/DevReport.h"
#include "core/files/FourCC.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"

AnimationClipSetManager::AnimationClipSetManager() : ChunkResource(fourCC("ACLP"))
{
}

AnimationClipSetManager::~AnimationClipSetManager()
{
    for (AnimationClipSet*& set : m_slots)
    {
        DeleteObject(set);
        set = nullptr;
    }
    m_count = 0;
}

AnimationClipSet* AnimationClipSetManager::CreateClipSet()
{
    for (AnimationClipSet*& slot : m_slots)
    {
        if (slot == nullptr)
        {
            slot = CreateObjectOfType<AnimationClipSet>(EObjectType_AnimationClipSet);
            if (slot == nullptr)
                return nullptr;
            ++m_count;
            return slot;
        }
    }
    TAMSOL_DEV_REPORT("The clip set manager holds %u sets already; a further loader gets none.", kSlots);
    return nullptr;
}

void AnimationClipSetManager::RemoveClipSet(AnimationClipSet* set)
{
    for (AnimationClipSet*& slot : m_slots)
    {
        // Without the null test a null argument would match the first empty slot and lower the
        // count for a set that was never there.
        if (set != nullptr && slot == set)
        {
            slot = nullptr;
            --m_count;
            DeleteObject(set);
            return;
        }
    }
}

uint32_t AnimationClipSetManager::FindClipSetSlot(int16_t setId) const
{
    for (uint32_t i = 0; i < kSlots; ++i)
        if (m_slots[i] != nullptr && m_slots[i]->GetId() == setId)
            return i;
    return kSlots;
}

void AnimationClipSetManager::OnLoaderDestroyed(ChunkInterface*& chunk)
{
    // The loop variable is a copy of the slot's pointer; RemoveClipSet clears the slot itself, and
    // nulling `chunk` keeps the caller from holding the deleted set.
    for (AnimationClipSet* slot : m_slots)
    {
        if (slot != nullptr && static_cast<ChunkInterface*>(slot) == chunk)
        {
            RemoveClipSet(slot);
            chunk = nullptr;
            return;
        }
    }
}

void AnimationClipSetManager::AppendIndexReceivers(std::vector<ChunkResource*>& receivers)
{
    receivers.push_back(GetService<SkeletonBank>(EWorldService_SkeletonBank));
    receivers.push_back(GetService<AnimationClipLibrary>(EWorldService_AnimationClipLibrary));
}

static const StaticRegistration s_registration{
    [] { RegisterObjectType(&CreateOnHeap<AnimationClipSet>, EObjectType_AnimationClipSet); }};

/*
 * Builds the services and object pools that clip playback runs on, and tears them down again. The
 * registration at the end gives the registry a factory for each of five service slots; Initialise
 * fills the four helper slots that are still empty, and once it has run, a second call does
 * nothing until Shutdown. FindClip resolves keys through the clip library's slot and answers a
 * null reference while that slot is empty.
 */
#include "characters/animation/AnimationSystem.h"

#include "characters/animation/AnimationClipLibrary.h"
#include "characters/animation/AnimationClipReader.h"
#include "characters/animation/AnimationClipSetManager.h"
#include "characters/animation/SkeletonBank.h"
#include "core/registry/ObjectPool.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"

#include <typeinfo>

AnimationSystem::~AnimationSystem()
{
    // The qualified name calls this class's version without virtual dispatch; after an explicit
    // Shutdown the flag makes it do nothing.
    AnimationSystem::Shutdown();
}

void AnimationSystem::Initialise()
{
    if (m_initialised)
        return;
    m_initialised = true;
    // Each slot is tested first, so a service already in place is kept rather than replaced.
    if (ServiceTable[EWorldService_AnimationClipSetManager] == nullptr)
        StoreCreatedService(EWorldService_AnimationClipSetManager);
    if (ServiceTable[EWorldService_AnimationClipLibrary] == nullptr)
        StoreCreatedService(EWorldService_AnimationClipLibrary);
    if (ServiceTable[EWorldService_SkeletonBank] == nullptr)
        StoreCreatedService(EWorldService_SkeletonBank);
    m_skeletonBank = GetService<SkeletonBank>(EWorldService_SkeletonBank);
    ObjectPool::Reserve(EObjectPool_AnimInstances, kInstanceCount);
    if (ServiceTable[EWorldService_AnimationClipReader] == nullptr)
        StoreCreatedService(EWorldService_AnimationClipReader);
    ObjectPool::Reserve(EObjectPool_AnimationPlayers, kPlayerCount);
}

void AnimationSystem::Shutdown()
{
    if (!m_initialised)
        return;
    m_initialised = false;
    ObjectPool::Release(EObjectPool_AnimationPlayers);
    DestroyService<AnimationClipReader>(EWorldService_AnimationClipReader);
    ObjectPool::Release(EObjectPool_AnimInstances);
    // Cleared before the bank goes, so GetSkeletonBank answers null instead of a destroyed bank.
    m_skeletonBank = nullptr;
    DestroyService<SkeletonBank>(EWorldService_SkeletonBank);
    DestroyService<AnimationClipLibrary>(EWorldService_AnimationClipLibrary);
    // The slot holds the manager as the kind owner the session binds.
    DestroyServiceInSlot<AnimationKindOwner>(EWorldService_AnimationClipSetManager);
}

ClipRef AnimationSystem::FindClip(NameKey key) const
{
    const auto* const library = GetService<AnimationClipLibrary>(EWorldService_AnimationClipLibrary);
    if (library == nullptr)
        return {};
    const int32_t entry = library->FindEntry(key);
    return entry == AnimationClipLibrary::kNoEntry ? ClipRef() : ClipRef(library, entry);
}

AnimationSystem* AnimationSystem::Get()
{
    // The cast gives null both for an empty slot and for an AnimationService of another class.
    return dynamic_cast<AnimationSystem*>(GetService<AnimationService>(EWorldService_AnimationSystem));
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<AnimationClipSetManager, AnimationKindOwner>, EWorldService_AnimationClipSetManager);
    RegisterService(&CreateOnHeap<AnimationClipLibrary>, EWorldService_AnimationClipLibrary);
    RegisterService(&CreateOnHeap<SkeletonBank>, EWorldService_SkeletonBank);
    RegisterService(&CreateOnHeap<AnimationClipReader>, EWorldService_AnimationClipReader);
    // Registered under its base type, which is how Get reads the slot before casting down.
    RegisterService(&CreateOnHeap<AnimationSystem, AnimationService>, EWorldService_AnimationSystem);
}};

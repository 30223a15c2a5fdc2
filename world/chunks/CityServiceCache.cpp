/*
 * Creates the chunk receivers that are not there yet, builds chunk loaders with the receivers
 * suited to each kind of package, and destroys what it created. Fetch fills the service slots and
 * resolves the city sets into lists of pointers; CreateCityChunkLoader reads those lists, while
 * CreateChunkLoader looks its receivers up at each call. Both end in MakeLoader. Release undoes
 * Fetch, so a city loader made before Fetch or after Release gets no receivers.
 */
#include "world/chunks/CityServiceCache.h"

#include "core/files/ChunkLoader.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "render/services/OcclusionCuller.h"
#include "vehicles/VehicleConfigRegistry.h"
#include "vehicles/VehicleDefinitionCache.h"
#include "vehicles/VehicleModelTable.h"
#include "world/chunks/ChunkManager.h"
#include "world/chunks/LookupTables.h"
#include "world/chunks/SceneChunkManager.h"
#include "world/Spooling/SoundBankChunk.h"
#include "world/Spooling/SoundBankStreamer.h"
#include "world/Spooling/SpoolableResourceManager.h"
#include "world/Spooling/TextTableChunkManager.h"
#include "world/seams/PresentationSeams.h"
#include "world/seams/VehicleAudioSeams.h"

#include <algorithm>

namespace
{
/// The receivers this subsystem makes, in the order Fetch makes them. The receivers of other
/// subsystems (the vehicle registries and sound banks, the mission system and the
/// animation sets) join the lists as those subsystems register them.
constexpr int kMadeInOrder[] = {
    EService_SceneChunkManager,      EWorldService_AiExportResource,
    EService_ActiveEntityFacadeA,    EService_GepmChunkManager,
    EService_JnrChunkManager,        EService_GebiChunkManager,
    EService_PropChunkManager,       EService_AnodChunkManager,
    EService_SceneChunkFacadeA,      EService_IdLookupTable,
    EService_NamedRecordTable,       EService_GroundDataManager,
    EService_GebrChunkManager,       EService_OcclusionCuller,
    EService_ActiveEntityFacadeB,    EService_PrjtChunkManager,
    EService_SceneChunkFacadeB,      EWorldService_SoundBankChunkManager,
    EWorldService_SoundBankStreamer, EWorldService_TextTableChunkManager,
    EVehicleService_DefinitionCache, EVehicleService_ConfigRegistry,
    EVehicleService_ModelTable,
};

/// The order Release destroys them in; the scene chunk manager, a plain object, last.
constexpr int kReleasedInOrder[] = {
    EVehicleService_ModelTable,      EVehicleService_ConfigRegistry,      EVehicleService_DefinitionCache,
    EWorldService_SoundBankStreamer, EWorldService_TextTableChunkManager, EWorldService_SoundBankChunkManager,
    EService_SceneChunkFacadeB,      EService_GroundDataManager,          EService_GebrChunkManager,
    EService_OcclusionCuller,        EService_ActiveEntityFacadeB,        EService_PrjtChunkManager,
    EWorldService_AiExportResource,  EService_ActiveEntityFacadeA,        EService_GepmChunkManager,
    EService_JnrChunkManager,        EService_GebiChunkManager,           EService_PropChunkManager,
    EService_AnodChunkManager,       EService_SceneChunkFacadeA,          EService_IdLookupTable,
    EService_NamedRecordTable,       EService_SceneChunkManager,
};

/// The city sets by loader type (the renderer is service 4).
const std::vector<int> kCitySets[CityServiceCache::kCityLoaderTypes] = {
    {EService_RendererService, EWorldService_AiExportResource, EService_ActiveEntityFacadeA, EService_GepmChunkManager,
     EService_JnrChunkManager, EService_GebiChunkManager, EService_PropChunkManager, EService_AnodChunkManager,
     EService_SceneChunkFacadeA, EService_IdLookupTable, EService_NamedRecordTable},
    {EService_JnrChunkManager, EService_GebiChunkManager, EService_GroundDataManager, EService_GebrChunkManager,
     EService_OcclusionCuller, EService_ActiveEntityFacadeB, EService_SceneChunkFacadeA, EService_PrjtChunkManager},
    {},
    {EService_RendererService, EService_ActiveEntityFacadeB, EService_ActiveEntityFacadeA, EService_JnrChunkManager,
     EService_GepmChunkManager, EService_GebiChunkManager, EService_PropChunkManager, EService_AnodChunkManager,
     EService_SceneChunkFacadeB},
};

// Destroys a service by its slot number. The number does not carry the C++ type, so the switch
// supplies it, and a number without a case is taken for a ChunkManager. A service of another type
// added to the two order tables needs a case here and one in Receiver.
void DestroyReceiver(int number)
{
    switch (number)
    {
    case EService_SceneChunkManager:
        DestroyServiceInSlot<SceneChunkManager>(number);
        break;
    case EService_OcclusionCuller:
        DestroyServiceInSlot<OcclusionCuller>(number);
        break;
    case EWorldService_SoundBankChunkManager:
        DestroyService<SoundBankChunkManager>(EWorldService_SoundBankChunkManager);
        break;
    case EWorldService_TextTableChunkManager:
        DestroyService<TextTableChunkManager>(EWorldService_TextTableChunkManager);
        break;
    case EWorldService_SoundBankStreamer:
        DestroyService<SoundBankStreamer>(EWorldService_SoundBankStreamer);
        break;
    case EVehicleService_DefinitionCache:
        DestroyService<VehicleDefinitionCache>(EVehicleService_DefinitionCache);
        break;
    case EVehicleService_ConfigRegistry:
        DestroyService<VehicleConfigRegistry>(EVehicleService_ConfigRegistry);
        break;
    case EVehicleService_ModelTable:
        DestroyService<VehicleModelTable>(EVehicleService_ModelTable);
        break;
    case EWorldService_AiExportResource:
    case EService_IdLookupTable:
    case EService_NamedRecordTable:
        DestroyServiceInSlot<ChunkResource>(number);
        break;
    default:
        DestroyServiceInSlot<ChunkManager>(number);
        break;
    }
}
} // namespace

// Does not call Release: services recorded in m_made stay in place unless Release ran first.
CityServiceCache::~CityServiceCache() = default;

// Finds the receiver behind a service number and converts it from its own type to ChunkResource;
// null when the service does not exist. The cases must agree with DestroyReceiver on each
// service's type.
ChunkResource* CityServiceCache::Receiver(int number) const
{
    // The renderer's receiver is a member of this cache, so it is returned whether or not a
    // renderer service exists. The cast is needed because this method is const and loaders take a
    // mutable pointer.
    if (number == EService_RendererService)
        return const_cast<RendererChunkReceiver*>(&m_renderer);
    if (ServiceTable[number] == nullptr)
        return nullptr;
    switch (number)
    {
    case EService_OcclusionCuller:
        return GetServiceInSlot<OcclusionCuller>(number);
    case EWorldService_SoundBankChunkManager:
        return GetService<SoundBankChunkManager>(EWorldService_SoundBankChunkManager);
    case EWorldService_TextTableChunkManager:
        return GetService<TextTableChunkManager>(EWorldService_TextTableChunkManager);
    case EWorldService_SoundBankStreamer:
        return GetService<SoundBankStreamer>(EWorldService_SoundBankStreamer);
    case EVehicleService_DefinitionCache:
        return GetService<VehicleDefinitionCache>(EVehicleService_DefinitionCache);
    case EVehicleService_ConfigRegistry:
        return GetService<VehicleConfigRegistry>(EVehicleService_ConfigRegistry);
    case EVehicleService_ModelTable:
        return GetService<VehicleModelTable>(EVehicleService_ModelTable);
    case EService_SceneChunkManager:
        return nullptr; // not a receiver: its facades are
    case EWorldService_AiExportResource:
    case EService_IdLookupTable:
    case EService_NamedRecordTable:
        return GetServiceInSlot<ChunkResource>(number);
    default:
        return GetServiceInSlot<ChunkManager>(number);
    }
}

void CityServiceCache::Fetch()
{
    for (int number : kMadeInOrder)
    {
        // A slot already filled is left alone and not recorded, so Release will not destroy a
        // service made elsewhere. A creation that yields null is not recorded either.
        if (ServiceTable[number] == nullptr && StoreCreatedService(number) != nullptr)
            m_made.push_back(number);
    }
    // Resolved only after the loop above, since the sets name services that it makes. Clearing
    // first lets a repeated Fetch rebuild the lists instead of appending to them.
    for (int type = 0; type < kCityLoaderTypes; ++type)
    {
        m_cityLists[type].clear();
        // A missing service goes in as null, so type 1 has eight entries even when some services
        // could not be made.
        for (int number : kCitySets[type])
            m_cityLists[type].push_back(Receiver(number));
    }
}

const std::vector<ChunkResource*>& CityServiceCache::CityList(int type) const
{
    static const std::vector<ChunkResource*> s_none;
    return type >= 0 && type < kCityLoaderTypes ? m_cityLists[type] : s_none;
}

// Creates the loader, which may come back null, and returns it both in out and as the result. A
// null or empty receiver list leaves the loader created but without Init.
ChunkLoader* CityServiceCache::MakeLoader(ChunkLoader*& out, const std::vector<ChunkResource*>* receivers,
                                          uint32_t bufferSize)
{
    out = CreateObjectOfType<ChunkLoader>(EObjectType_ChunkLoader);
    if (out != nullptr && receivers != nullptr && !receivers->empty())
        out->Init(receivers->data(), receivers->data() + receivers->size(), bufferSize, nullptr);
    return out;
}

// Gathers the receivers for one kind of package and adds extra last. For the mission kind with
// both services present, a null extra gives mission receiver, spooler, null; a non-null extra
// gives spooler, extra.
ChunkLoader* CityServiceCache::CreateChunkLoader(ChunkLoader*& out, int kind, ChunkResource* extra, uint32_t bufferSize)
{
    std::vector<ChunkResource*> receivers;
    switch (kind)
    {
    case kVehicleKind:
        // The renderer takes the models, the sound bank handlers the vehicles' banks, the vehicle
        // registries the vehicle models, handling blobs and the model table.
        receivers = {&m_renderer, Receiver(EWorldService_SoundBankChunkManager),
                     Receiver(EVehicleService_DefinitionCache), Receiver(EVehicleService_ConfigRegistry),
                     Receiver(EVehicleService_ModelTable)};
        break;
    case kCharacterKind:
        receivers = {&m_renderer};
        break;
    case kMissionKind:
        // The mission system takes each mission into a slot of its own (the package's index
        // loader, made with the package as its extra receiver, carries none); the spooler takes
        // the mission package's load-estimate table.
        if (auto* const missions = GetService<MissionSystem>(EWorldService_MissionSystem); missions && !extra)
            receivers.push_back(missions->GetChunkReceiver());
        // Tested before the lookup so that a missing spooler adds no entry, unlike the vehicle
        // kind, where a missing service becomes a null entry.
        if (ServiceTable[EService_SpoolableResourceManager] != nullptr)
            receivers.push_back(GetService<SpoolableResourceManager>(EService_SpoolableResourceManager));
        break;
    case kAudioKind:
        receivers = {Receiver(EWorldService_SoundBankStreamer)};
        break;
    case kLocalisationKind:
        receivers = {Receiver(EWorldService_TextTableChunkManager)};
        break;
    case kAnimationKind:
        // The package's own index loader (the one made with the package as its extra receiver)
        // takes the skeletons and the clip index; each asset loader takes one clip set.
        if (auto* const owner = GetService<AnimationKindOwner>(EWorldService_AnimationClipSetManager))
        {
            if (extra != nullptr)
                owner->AppendIndexReceivers(receivers);
            else
                receivers.push_back(owner->GetAssetReceiver());
        }
        break;
    default:
        // An unknown kind still yields a loader, but without receivers, and extra is not used.
        return MakeLoader(out, nullptr, bufferSize);
    }
    // Added even when null, so the list is never empty here and MakeLoader calls Init on any
    // loader it manages to create.
    receivers.push_back(extra);
    return MakeLoader(out, &receivers, bufferSize);
}

ChunkLoader* CityServiceCache::CreateCityChunkLoader(ChunkLoader*& out, int type, uint32_t bufferSize)
{
    // Type 2 has an empty set, so it ends here like a type out of range or a call made before
    // Fetch: the loader is created without Init.
    if (type < 0 || type >= kCityLoaderTypes || m_cityLists[type].empty())
        return MakeLoader(out, nullptr, bufferSize);
    return MakeLoader(out, &m_cityLists[type], bufferSize);
}

void CityServiceCache::DestroyLoader(ChunkLoader* loader)
{
    // Managers take their handlers back when a loader goes, so loaders must be destroyed before
    // Release removes the managers.
    DeleteObject(loader);
}

void CityServiceCache::Release()
{
    // The lists hold plain pointers to services destroyed below, so they are emptied first.
    for (std::vector<ChunkResource*>& list : m_cityLists)
        list.clear();
    // Follows the fixed release order and skips numbers that Fetch did not record. Both order
    // tables hold the same numbers; one missing from the release table would be created and not
    // destroyed here.
    for (int number : kReleasedInOrder)
    {
        const auto made = std::find(m_made.begin(), m_made.end(), number);
        if (made == m_made.end())
            continue;
        // Forgetting the number keeps a second Release from destroying the service again.
        m_made.erase(made);
        DestroyReceiver(number);
    }
}

static const StaticRegistration s_registration{
    [] { RegisterService(&CreateOnHeap<CityServiceCache>, EService_CityServiceCache); }};

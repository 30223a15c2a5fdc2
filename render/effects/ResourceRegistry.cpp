/*
 * Keeps pointers to shared objects in a chained hash table whose nodes come from a fixed pool;
 * unused nodes form a free list through the same m_next field. Loading an archive turns its
 * entries into effects, puts them in the table and records their keys. Unloading follows those
 * recorded keys to release, unregister and delete the effects. The device callbacks and the
 * technique selector walk the table's effect category.
 */
#include "render/effects/ResourceRegistry.h"

#include "platform/graphics/GraphicsDevice.h"
#include "render/effects/Effect.h"
#include "render/effects/EffectArchive.h"
#include "render/effects/EffectDefinitions.h"
#include "render/effects/MaterialParameters.h"
#include "render/device/RenderDevice.h"

ResourceRegistry& ResourceRegistry::Get()
{
    // The render device is made first so that it outlives the registry, whose destructor leaves
    // the device's listener slot.
    GetRenderDevice();
    static ResourceRegistry s_registry;
    return s_registry;
}

ResourceRegistry::ResourceRegistry()
    : m_nodes(std::make_unique<Node[]>(kMaxNodes)), m_chains(std::make_unique<uint32_t[]>(kChainCount))
{
    for (uint32_t chain = 0; chain < kChainCount; ++chain)
        m_chains[chain] = kNoNode;
    // Threads every node onto the free list in index order: node 0 leads to node 1, and node 65535
    // ends the list with kNoNode. m_freeHead starts at 0 to match.
    for (uint32_t node = 0; node < kMaxNodes; ++node)
        m_nodes[node].m_next = node + 1 < kMaxNodes ? node + 1 : kNoNode;
    m_loadedEffects.reserve(kExpectedLoadedEffects);
}

ResourceRegistry::~ResourceRegistry()
{
    UnloadEffects();
    DisconnectFromDevice();
}

// ---- The dictionary ---------------------------------------------------------------------------

uint32_t ResourceRegistry::FindNode(uint32_t keyLow, uint32_t keyHigh) const
{
    // Both key words are compared because different keys can share a chain: low words 3 and 65540
    // both fall in chain 3.
    for (uint32_t node = m_chains[keyLow % kChainCount]; node != kNoNode; node = m_nodes[node].m_next)
        if (m_nodes[node].m_keyLow == keyLow && m_nodes[node].m_keyHigh == keyHigh)
            return node;
    return kNoNode;
}

bool ResourceRegistry::Insert(EResourceCategory category, RegistryEntry* object)
{
    if (object == nullptr)
        return false;
    const uint32_t keyLow = object->GetKeyLow();
    const uint32_t keyHigh = object->GetKeyHigh();
    if (const uint32_t existing = FindNode(keyLow, keyHigh); existing != kNoNode)
    {
        m_nodes[existing].m_category = category;
        m_nodes[existing].m_object = object;
        return true;
    }
    if (m_freeCount == 0)
        return false;

    // Pops the head of the free list. The two counters move together, so their sum stays
    // kMaxNodes.
    const uint32_t node = m_freeHead;
    m_freeHead = m_nodes[node].m_next;
    --m_freeCount;
    ++m_nodesInUse;

    const uint32_t chain = keyLow % kChainCount;
    // The new node goes in front of its chain, so the old head must be read into m_next before the
    // next line overwrites it.
    m_nodes[node] = {m_chains[chain], keyLow, keyHigh, category, object};
    m_chains[chain] = node;
    // ForEach starts at m_firstChain, so the mark has to drop to this chain or the walk would miss
    // the new node.
    if (chain < m_firstChain)
        m_firstChain = chain;
    return true;
}

RegistryEntry* ResourceRegistry::Find(uint32_t keyLow, uint32_t keyHigh, EResourceCategory category) const
{
    const uint32_t node = FindNode(keyLow, keyHigh);
    if (node == kNoNode)
        return nullptr;
    if (category != EResourceCategory_Any && m_nodes[node].m_category != category)
        return nullptr;
    return m_nodes[node].m_object;
}

Effect* ResourceRegistry::FindEffect(EffectKey key) const
{
    // Only effects are registered under the effect category.
    return static_cast<Effect*>(Find(key.m_mask, key.m_type, EResourceCategory_Effect));
}

bool ResourceRegistry::Remove(uint32_t keyLow, uint32_t keyHigh)
{
    const uint32_t chain = keyLow % kChainCount;
    uint32_t previous = kNoNode;
    uint32_t node = m_chains[chain];
    while (node != kNoNode && !(m_nodes[node].m_keyLow == keyLow && m_nodes[node].m_keyHigh == keyHigh))
    {
        previous = node;
        node = m_nodes[node].m_next;
    }
    if (node == kNoNode)
        return false;

    if (previous == kNoNode)
        m_chains[chain] = m_nodes[node].m_next;
    else
        m_nodes[previous].m_next = m_nodes[node].m_next;
    // Must follow the unlinking, which still needs this node's m_next. The cleared node becomes
    // the free head, so the next new key gets it.
    m_nodes[node] = {m_freeHead, 0, 0, EResourceCategory_Any, nullptr};
    m_freeHead = node;
    ++m_freeCount;
    --m_nodesInUse;

    // Only emptying the first chain can move the mark up. With nodes in chains 3 and 10, removing
    // the last of chain 3 moves it to 10; with none left it ends at kChainCount.
    if (chain == m_firstChain && m_chains[chain] == kNoNode)
    {
        while (m_firstChain < kChainCount && m_chains[m_firstChain] == kNoNode)
            ++m_firstChain;
    }
    return true;
}

RegistryEntry* ResourceRegistry::Replace(RegistryEntry* newObject, EResourceCategory category)
{
    if (newObject == nullptr)
        return nullptr;
    const uint32_t node = FindNode(newObject->GetKeyLow(), newObject->GetKeyHigh());
    // The same object is refused because it would otherwise get OnLastRelease while staying
    // registered, and the caller could then delete it.
    if (node == kNoNode || m_nodes[node].m_category != category || m_nodes[node].m_object == newObject)
        return nullptr;
    RegistryEntry* const old = m_nodes[node].m_object;
    if (old != nullptr)
    {
        // Whoever referenced the old object now references the new one.
        newObject->ExchangeReferenceCount(old->GetReferenceCount());
        // Called directly and not through Release, so the old object's own count keeps its value;
        // what is left for its owner is the delete.
        old->OnLastRelease();
    }
    m_nodes[node].m_object = newObject;
    return old;
}

uint64_t ResourceRegistry::NextUniqueKey()
{
    return m_nextUniqueKey++;
}

// ---- The effect archive -------------------------------------------------------------------------

uint32_t ResourceRegistry::LoadEffectArchive(const char* path, bool buildDefinitions)
{
    GraphicsDevice* const device = GetRenderDevice().GetDevice();
    if (device == nullptr)
        return 0;
    const uint32_t loaded = LoadEffectArchive(device->GetResourceFactory(), path, buildDefinitions);
    ConnectToDevice();
    return loaded;
}

uint32_t ResourceRegistry::LoadEffectArchive(GraphicsResourceFactory& factory, const char* path, bool buildDefinitions)
{
    uint32_t registered = 0;
    EffectArchiveReader reader;
    if (reader.Open(path))
    {
        EffectArchiveEntry entry;
        while (reader.Next(entry))
        {
            auto* const effect = new Effect(entry.m_key);
            const bool made = effect->CreateFromCompiled(factory, entry.m_code, entry.m_codeBytes);
            if (!made)
                reader.ReportUnusable(entry);
            // Only a registered effect passes to the registry. One that could not be built or
            // registered is released and deleted here, and the loop goes on with the next entry.
            if (!made || !RegisterLoadedEffect(effect))
            {
                effect->Release();
                delete effect;
                continue;
            }
            ++registered;
        }
        reader.Close();
    }
    if (buildDefinitions)
        StoreEffectDefinitionMasks();
    CreateShadowParameterSet(*this);
    return registered;
}

bool ResourceRegistry::RegisterLoadedEffect(Effect* effect)
{
    if (FindNode(effect->GetKeyLow(), effect->GetKeyHigh()) != kNoNode)
    {
        // A later effect under the same key takes the earlier one's place (and references).
        RegistryEntry* const replaced = Replace(effect, EResourceCategory_Effect);
        // Null here means the key belongs to an object of another category, which keeps its place.
        if (replaced == nullptr)
            return false;
        delete static_cast<Effect*>(replaced);
        return true;
    }
    if (!Insert(EResourceCategory_Effect, effect))
        return false;
    // Reached for new keys only; a replacement returns earlier, so a key is not listed twice.
    m_loadedEffects.push_back(effect->GetEffectKey());
    return true;
}

void ResourceRegistry::UnloadEffects()
{
    RemoveShadowParameterSet(*this);
    // Goes by the key list because Remove relinks chains, which a ForEach walk does not allow.
    for (const EffectKey key : m_loadedEffects)
    {
        Effect* const effect = FindEffect(key);
        if (effect == nullptr)
            continue;
        // The effect is deleted whatever count Release leaves, so no pointer to it may be used
        // after unloading.
        effect->Release();
        Remove(key.m_mask, key.m_type);
        delete effect;
    }
    m_loadedEffects.clear();
    DisconnectFromDevice();
}

// ---- Walks over the compiled effects ------------------------------------------------------------

void ResourceRegistry::OnDeviceLost()
{
    ForEach(EResourceCategory_Effect, [](RegistryEntry& entry) { static_cast<Effect&>(entry).OnLostDevice(); });
}

void ResourceRegistry::OnDeviceReset()
{
    ForEach(EResourceCategory_Effect, [](RegistryEntry& entry) { static_cast<Effect&>(entry).OnResetDevice(); });
}

void ResourceRegistry::ReselectTechniques()
{
    // Read once before the walk, so every effect chooses for the same level.
    const uint32_t level = RenderSettings::GetEffectShaderLevel();
    ForEach(EResourceCategory_Effect,
            [level](RegistryEntry& entry) { static_cast<Effect&>(entry).SelectTechnique(level); });
}

void ResourceRegistry::ConnectToDevice()
{
    GetRenderDevice().SetListener(ERenderDeviceClient_Effects, this);
    RenderSettings::SetTechniqueSelector(this);
    m_connected = true;
}

void ResourceRegistry::DisconnectFromDevice()
{
    // A registry that never connected leaves the device slot and the selector as they are.
    if (!m_connected)
        return;
    if (GetRenderDevice().GetListener(ERenderDeviceClient_Effects) == this)
        GetRenderDevice().SetListener(ERenderDeviceClient_Effects, nullptr);
    RenderSettings::SetTechniqueSelector(nullptr);
    m_connected = false;
}

#pragma once

#include "render/effects/EffectKey.h"
#include "render/device/RenderDeviceListener.h"
#include "render/device/RenderSettings.h"
#include "render/effects/ResourceRegistryEntry.h"

#include <cstdint>
#include <memory>
#include <vector>

class Effect;
class GraphicsResourceFactory;

/// What a registered object is. Any is used in look-ups only.
enum EResourceCategory : uint32_t
{
    EResourceCategory_Any = 0,
    EResourceCategory_ParameterSet = 3,       ///< material parameter sets
    EResourceCategory_TextureReference = 4,   ///< a texture of a model under a unique key
    EResourceCategory_Effect = 6,             ///< compiled effects (Effect), keyed by EffectKey
    EResourceCategory_RenderTargetPair = 7,   ///< a colour texture and its depth texture
};

/// The renderer's one dictionary of shared GPU-side objects, each under a 64-bit key and a
/// category: draw code finds what it needs by key. It also loads the effect archive into itself,
/// and, once effects are loaded, passes device loss and reset and shader level changes on to
/// every compiled effect. One per process (Get); main thread only.
class ResourceRegistry : public RenderDeviceListener, public EffectTechniqueSelector
{
public:
    static constexpr uint32_t kMaxNodes = 65536;
    /// Chains of the hash; a key's chain is its low word modulo this prime.
    static constexpr uint32_t kChainCount = 65537;
    /// The first key NextUniqueKey hands out: high word 0xF0000000, low word 0. Keys made from
    /// data never reach that range.
    static constexpr uint64_t kFirstUniqueKey = 0xF000000000000000ull;
    /// Effects an archive was once bounded to. The list of loaded effects grows past it rather
    /// than drop effects: every key the draw code can form must stay loadable.
    static constexpr uint32_t kExpectedLoadedEffects = 320;
    /// The largest "GPUS" entry the loader reads, bytes; larger ones are refused.
    static constexpr uint32_t kMaxEffectEntryBytes = 32768;
    /// The effect archive the renderer loads at start.
    static constexpr const char* kEffectArchivePath = "GPUPrograms\\AllShaders.chunk";

    /// The process's registry, made on first use.
    static ResourceRegistry& Get();

    ResourceRegistry();
    /// Deletes the effects still loaded; other objects belong to their makers.
    ~ResourceRegistry() override;
    ResourceRegistry(const ResourceRegistry&) = delete;
    ResourceRegistry& operator=(const ResourceRegistry&) = delete;

    // ---- The dictionary ---------------------------------------------------------------------

    /// Registers the object under its own key. A key already present keeps its node, which takes
    /// the new category and object (the previous object is not released). False, nothing
    /// registered, for a null object or when every node is in use.
    bool Insert(EResourceCategory category, RegistryEntry* object);
    /// The object under the key, or null when the key is absent or registered under another
    /// category (Any accepts every category).
    RegistryEntry* Find(uint32_t keyLow, uint32_t keyHigh, EResourceCategory category) const;
    /// The compiled effect under the key, or null.
    Effect* FindEffect(EffectKey key) const;
    /// Forgets the key; the object is not touched. False when the key was absent.
    bool Remove(uint32_t keyLow, uint32_t keyHigh);
    /// When the new object's key is registered under that category, the old object's reference
    /// count moves to the new object, the old object gets OnLastRelease and the node holds the
    /// new object; answers the old object (which the caller deletes when it owns it). Otherwise
    /// nothing happens and the answer is null.
    RegistryEntry* Replace(RegistryEntry* newObject, EResourceCategory category);
    /// Calls `function(RegistryEntry&)` on the object of every node of that category (every node
    /// with Any) whose object is not null, chain by chain. The function must not insert or remove.
    template <class Function>
    void ForEach(EResourceCategory category, Function&& function) const;
    /// Nodes in use.
    uint32_t GetNodeCount() const { return m_nodesInUse; }

    /// A key no data can hold: the counter, which then advances by one (carrying into the high
    /// word).
    uint64_t NextUniqueKey();

    // ---- The effect archive -----------------------------------------------------------------

    /// Loads every "GPUS" entry of the chunk archive at the game path as a compiled effect made
    /// by `factory`, under the key (mask, type) the entry gives; a later entry with the same key
    /// replaces the earlier effect. A missing archive loads nothing. With buildDefinitions the
    /// effect definitions' required masks are stored for the key functions. Answers the number of
    /// effects registered (replacements included).
    uint32_t LoadEffectArchive(GraphicsResourceFactory& factory, const char* path, bool buildDefinitions);
    /// The same on the render device's graphics device (nothing without one); this registry then
    /// hears of the device's loss and reset and of shader level changes.
    uint32_t LoadEffectArchive(const char* path, bool buildDefinitions);
    /// Releases, unregisters and deletes every effect the archive loaded.
    void UnloadEffects();
    /// The keys of the loaded effects, in load order, each once.
    const std::vector<EffectKey>& GetLoadedEffects() const { return m_loadedEffects; }

    // ---- Walks over the compiled effects ----------------------------------------------------

    void OnDeviceLost() override;
    void OnDeviceReset() override;
    /// Every compiled effect chooses its technique for the effect shader level.
    void ReselectTechniques() override;

private:
    static constexpr uint32_t kNoNode = 0xFFFFFFFFu;

    struct Node
    {
        uint32_t m_next = kNoNode;
        uint32_t m_keyLow = 0;
        uint32_t m_keyHigh = 0;
        EResourceCategory m_category = EResourceCategory_Any;
        RegistryEntry* m_object = nullptr;
    };

    uint32_t FindNode(uint32_t keyLow, uint32_t keyHigh) const;
    /// Registers a freshly made effect (or lets it replace the one under its key); false when it
    /// was not registered and the caller must delete it.
    bool RegisterLoadedEffect(Effect* effect);
    void ConnectToDevice();
    void DisconnectFromDevice();

    std::unique_ptr<Node[]> m_nodes;
    std::unique_ptr<uint32_t[]> m_chains;     ///< first node of each chain
    uint32_t m_freeHead = 0;                  ///< first free node
    uint32_t m_freeCount = kMaxNodes;
    uint32_t m_nodesInUse = 0;
    uint32_t m_firstChain = kChainCount;      ///< first non-empty chain (kChainCount: none)
    uint64_t m_nextUniqueKey = kFirstUniqueKey;
    std::vector<EffectKey> m_loadedEffects;
    bool m_connected = false;                 ///< the device and the settings tell this registry
};

template <class Function>
void ResourceRegistry::ForEach(EResourceCategory category, Function&& function) const
{
    for (uint32_t chain = m_firstChain; chain < kChainCount; ++chain)
        for (uint32_t node = m_chains[chain]; node != kNoNode; node = m_nodes[node].m_next)
        {
            const Node& entry = m_nodes[node];
            if (entry.m_object != nullptr && (category == EResourceCategory_Any || entry.m_category == category))
                function(*entry.m_object);
        }
}

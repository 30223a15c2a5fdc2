#pragma once

#include "render/device/HandlePool.h"
#include "render/resources/ModelMaterial.h"
#include "render/core/RenderHandleTables.h"

#include <cstdint>
#include <memory>
#include <vector>

class ModelData;
class ResourceRegistry;
struct TextureReference;

/// A model's texture set at run time: the textures made from its descriptors (a few a frame),
/// its classified materials and the material lists the handle tables hand out. Everything is
/// worked out from the model data, which is only read.
class ModelTextures
{
public:
    /// Textures released by one Release call at most.
    static constexpr uint32_t kReleasesPerCall = 10;

    /// `registry` (may be null) is told of every texture under a key of its own.
    explicit ModelTextures(ResourceRegistry* registry);
    ~ModelTextures();
    ModelTextures(const ModelTextures&) = delete;
    ModelTextures& operator=(const ModelTextures&) = delete;

    /// Makes the next textures in descriptor order, at most `budget` (negative: all); a cube map
    /// is one texture made from its first descriptor. True once every descriptor has its texture.
    [[nodiscard]] bool CreateTextures(const ModelData& data, int32_t budget);
    /// Classifies the materials and builds the material lists, each material naming the texture of
    /// its first reference.
    void Attach(const ModelData& data);
    /// Releases at most kReleasesPerCall textures, the last made first; when none is left the
    /// registry keys go too and the answer is true.
    bool Release();

    bool IsAttached() const { return m_attached; }
    uint32_t GetCreatedCount() const { return uint32_t(m_created.size()); }
    uint32_t GetListCount() const { return uint32_t(m_lists.size()); }
    /// Null unless attached and the index is below the list count.
    RenderMaterialList* GetList(uint32_t index);
    const ModelMaterial* GetMaterial(uint32_t index) const;
    /// The texture drawn for a descriptor (kNoHandle before it is made).
    PoolHandle GetDescriptorTexture(uint32_t descriptor) const;
    uint64_t GetFirstKey() const { return m_firstKey; }
    uint64_t GetEndKey() const { return m_endKey; }

private:
    ResourceRegistry* m_registry;
    std::vector<PoolHandle> m_created;                ///< in the order made
    std::vector<PoolHandle> m_descriptorTexture;      ///< per descriptor
    std::vector<std::unique_ptr<TextureReference>> m_references;
    uint32_t m_nextDescriptor = 0;
    uint64_t m_firstKey = 0;
    uint64_t m_endKey = 0;
    std::vector<ModelMaterial> m_materials;
    std::vector<RenderMaterial> m_renderMaterials;
    std::vector<RenderMaterialList> m_lists;
    bool m_attached = false;
};

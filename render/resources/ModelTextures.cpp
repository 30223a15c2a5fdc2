/*
 * Turns a loaded model's descriptors and material records into textures and the material lists the
 * renderer draws with. Textures are made over several calls: m_nextDescriptor marks where the next
 * call goes on and m_descriptorTexture keeps the handle of each descriptor done. Attach looks
 * handles up in that table, so it has to run after the textures exist, or the materials get
 * kNoHandle. Release undoes the work in bounded steps and hides the lists before the first texture
 * goes.
 */
#include "render/resources/ModelTextures.h"

#include "render/device/HandlePools.h"
#include "render/effects/MaterialParameterSet.h"
#include "render/resources/ModelData.h"
#include "render/effects/ResourceRegistry.h"

#include <cstring>

namespace
{
/// Bytes of a stored material after its two leading words, kept in the runtime material.
constexpr uint32_t kShadingFrom = 8;
}

ModelTextures::ModelTextures(ResourceRegistry* registry) : m_registry(registry) {}

ModelTextures::~ModelTextures()
{
    // Each call destroys at least one texture while any is left, so the loop ends. A registry that
    // was passed in must still be alive here.
    while (!Release())
    {
    }
}

bool ModelTextures::CreateTextures(const ModelData& data, int32_t budget)
{
    const uint32_t count = data.GetTextureCount();
    // Only a changed descriptor count resets the table, so a call that resumes keeps the handles
    // of earlier calls.
    if (m_descriptorTexture.size() != count)
        m_descriptorTexture.assign(count, kNoHandle);
    GpuHandlePools& pools = GpuHandlePools::Instance();
    int32_t made = 0;
    while (m_nextDescriptor < count && (budget < 0 || made < budget))
    {
        const uint32_t descriptor = m_nextDescriptor;
        const bool cube = data.IsCubeStart(descriptor);
        TextureDesc desc;
        desc.m_kind = cube ? ETextureKind_CubeImage : ETextureKind_Image;
        desc.m_imageData = data.GetDescriptorImage(descriptor);
        desc.m_imageOffset = 0;
        const PoolHandle texture = pools.CreateTextureHandle(desc);
        if (texture == kNoHandle)
            return false;   // the pool is full; tried again next frame
        m_created.push_back(texture);
        // Every face's descriptor gets the one cube handle, so a material may reference any of
        // them. The whole cube counts once against the budget.
        const uint32_t taken = cube ? ModelFormat::kCubeFaces : 1;
        for (uint32_t i = 0; i < taken; ++i)
            m_descriptorTexture[descriptor + i] = texture;
        if (m_registry != nullptr)
        {
            const uint64_t key = m_registry->NextUniqueKey();
            if (m_references.empty())
                m_firstKey = key;
            // The key range is half open: keys 40 to 42 leave m_firstKey at 40 and m_endKey at 43.
            // A reference the registry refuses is freed at the end of this block, while its
            // texture stays in m_created.
            m_endKey = key + 1;
            auto reference = std::make_unique<TextureReference>(key, pools.GetTexture(texture));
            if (m_registry->Insert(EResourceCategory_TextureReference, reference.get()))
                m_references.push_back(std::move(reference));
        }
        m_nextDescriptor += taken;
        ++made;
    }
    return m_nextDescriptor >= count;
}

void ModelTextures::Attach(const ModelData& data)
{
    const uint32_t materialCount = data.GetMaterialCount();
    m_materials.resize(materialCount);
    m_renderMaterials.assign(materialCount, RenderMaterial{});
    for (uint32_t m = 0; m < materialCount; ++m)
    {
        const ModelMaterialRecord& record = data.GetMaterial(m);
        m_materials[m] = MakeModelMaterial(record);
        RenderMaterial& render = m_renderMaterials[m];
        const ModelMaterialTextures& textures = data.GetMaterialTextures(m);
        const PoolHandle texture = textures.m_referenceCount == 0
                                       ? kNoHandle
                                       : GetDescriptorTexture(data.GetReferencedDescriptor(textures.m_firstReference));
        render.m_texture = uint32_t(texture);
        // The binders and the effect key read the mask and flag bytes as adjusted, not as stored.
        render.m_mask0 = m_materials[m].m_mask0;
        render.m_mask1 = m_materials[m].m_mask1;
        render.m_byte2 = m_materials[m].m_byte2;
        render.m_flagByte = m_materials[m].m_flagByte;
        render.m_renderBin = m_materials[m].m_renderBin;
        render.m_blendMode = m_materials[m].m_blendMode;
        render.m_renderFlags = m_materials[m].m_renderFlags;
        render.m_stateByte7 = m_materials[m].m_byte7;
        // The bytes are copied unconverted, so the record's layout from this offset on has to
        // match m_shading.
        std::memcpy(render.m_shading, reinterpret_cast<const uint8_t*>(&record) + kShadingFrom, sizeof(render.m_shading));
    }
    m_lists.resize(data.GetMaterialListCount());
    for (uint32_t l = 0; l < m_lists.size(); ++l)
    {
        const ModelMaterialListInfo& list = data.GetMaterialList(l);
        // Lists point straight into m_renderMaterials, so that vector must not be resized while a
        // list is in use.
        m_lists[l].m_materials = m_renderMaterials.data() + list.m_firstMaterial;
        m_lists[l].m_count = list.m_materialCount;
        m_lists[l].m_flags = list.m_flags;
    }
    m_attached = true;
}

bool ModelTextures::Release()
{
    m_attached = false;
    GpuHandlePools& pools = GpuHandlePools::Instance();
    // With 23 textures, successive calls destroy 10, 10 and 3, and the third answers true.
    for (uint32_t i = 0; i < kReleasesPerCall && !m_created.empty(); ++i)
    {
        // While the counts match, the newest reference leaves the registry before the newest
        // texture is destroyed.
        if (m_registry != nullptr && m_references.size() == m_created.size())
        {
            m_registry->Remove(m_references.back()->GetKeyLow(), m_references.back()->GetKeyHigh());
            m_references.pop_back();
        }
        pools.DestroyTexture(m_created.back());
        m_created.pop_back();
    }
    if (!m_created.empty())
        return false;
    if (m_registry != nullptr)
    {
        for (const std::unique_ptr<TextureReference>& reference : m_references)
            m_registry->Remove(reference->GetKeyLow(), reference->GetKeyHigh());
    }
    m_references.clear();
    m_descriptorTexture.clear();
    m_nextDescriptor = 0;
    m_firstKey = m_endKey = 0;
    return true;
}

RenderMaterialList* ModelTextures::GetList(uint32_t index)
{
    // The lists stay in memory after Release, so m_attached is what keeps their old texture
    // handles from being handed out.
    return m_attached && index < m_lists.size() ? &m_lists[index] : nullptr;
}

const ModelMaterial* ModelTextures::GetMaterial(uint32_t index) const
{
    return index < m_materials.size() ? &m_materials[index] : nullptr;
}

PoolHandle ModelTextures::GetDescriptorTexture(uint32_t descriptor) const
{
    return descriptor < m_descriptorTexture.size() ? m_descriptorTexture[descriptor] : kNoHandle;
}

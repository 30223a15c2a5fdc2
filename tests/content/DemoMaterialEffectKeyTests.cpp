#include "PackedEffectArchive.h"

#include "core/files/ChunkArchive.h"
#include "render/effects/EffectDefinitions.h"
#include "render/effects/MaterialComponents.h"
#include "render/effects/MaterialParameters.h"
#include "render/resources/ModelData.h"
#include "render/resources/ModelMaterial.h"
#include "render/effects/ResourceRegistry.h"
#include "render/effects/SelectEffectKey.h"
#include "tests/support/SampleModelArchive.h"
#include "tools/content/DemoModelData.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
/// Every key the draw code forms from a pass key: the model packet's extra components (projected
/// headlights, a light instance, vertex lighting) in every combination, with normal maps on and off.
std::set<uint64_t> FormedFrom(EffectKey key)
{
    const uint32_t packetBits[] = {kComponentBitTextureProjection, kComponentBitAM2, kComponentBitVertexLighting};
    std::set<uint64_t> formed;
    for (uint32_t subset = 0; subset < 8; ++subset)
    {
        uint32_t mask = key.m_mask;
        for (uint32_t i = 0; i < 3; ++i)
            if ((subset & (1u << i)) != 0)
                mask |= packetBits[i];
        formed.insert(EffectKey(mask, key.m_type).Value());
        formed.insert(EffectKey(mask & ~kComponentBitNormalMap, key.m_type).Value());
    }
    return formed;
}
} // namespace

// The demo models' own materials, made into material parameter sets for every model kind: every
// pass key the sets hold (and the keys draws form from them) is an effect of the packed archive.
TEST(DemoMaterialEffectKeys, EveryPassOfEveryDemoMaterialHasItsEffect)
{
    const PackedEffectArchive& archive = PackedEffectArchive::Get();
    ASSERT_TRUE(archive.m_packed) << archive.m_error;
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(BuildSampleModelArchive(bytes, error)) << error;
    ChunkArchive models;
    ASSERT_TRUE(models.AttachImage(bytes.data(), bytes.size()));
    ASSERT_EQ(models.EntryCount(), 3u);

    StoreEffectDefinitionMasks();
    ResourceRegistry registry;
    std::vector<std::unique_ptr<MaterialParameterSet>> sets;
    uint32_t drawnPasses = 0;
    for (uint32_t entry = 0; entry < models.EntryCount(); ++entry)
    {
        ModelData data;
        ASSERT_EQ(data.Attach(models.EntryBounds(entry)), EModelDataResult_Ok) << models.EntryName(entry);
        ASSERT_GT(data.GetMaterialListCount(), 0u) << models.EntryName(entry);
        for (const uint32_t kind : {EEffectModelKind_World, EEffectModelKind_Vehicle, EEffectModelKind_Character})
            for (uint32_t list = 0; list < data.GetMaterialListCount(); ++list)
            {
                const ModelMaterialListInfo& info = data.GetMaterialList(list);
                std::vector<ModelMaterial> materials;
                MaterialVariantList variants;
                for (uint32_t m = info.m_firstMaterial; m < info.m_firstMaterial + info.m_materialCount; ++m)
                {
                    materials.push_back(MakeModelMaterial(data.GetMaterial(m)));
                    variants.m_textures.emplace_back(data.GetMaterialTextures(m).m_referenceCount, nullptr);
                }
                variants.m_materials = materials;
                uint64_t first = 0;
                uint64_t last = 0;
                sets.push_back(CreateMaterialParameterSet(registry, variants, MaterialParameters::ListKey(list, 0x100),
                                                          kind, first, last));
                for (uint32_t pass = 0; pass < MaterialParameterSet::kPassCount; ++pass)
                {
                    const EffectKey key = sets.back()->GetPassBlock(0, pass)->m_effectKey;
                    if (key.IsNull())
                        continue;
                    ++drawnPasses;
                    for (const uint64_t formed : FormedFrom(key))
                        EXPECT_EQ(archive.m_indexByKey.count(formed), 1u)
                            << models.EntryName(entry) << " list " << list << " kind " << kind << " pass " << pass
                            << ": no effect (" << std::hex << EffectKey::FromValue(formed).m_mask << ", "
                            << EffectKey::FromValue(formed).m_type << ")";
                }
            }
    }
    sets.clear();
    ClearEnvironmentTextures();
    ClearEffectDefinitionMasks();
    // Every demo material is drawn in some pass, or the walk would prove little.
    EXPECT_GT(drawnPasses, 0u);
    EXPECT_EQ(registry.GetNodeCount(), 0u);
}

/*
 * Builds one parameter set for each material list of a model and folds the texture reference keys
 * they used into the caller's half-open key range.
 */
#include "render/effects/MaterialParameterSetList.h"

#include "render/effects/MaterialParameters.h"
#include "render/resources/ModelData.h"
#include "render/resources/ModelMaterial.h"

void MaterialParameterSetList::Create(ResourceRegistry& registry, const ModelData& data, const ModelTextures& textures,
                                      uint32_t containerId, uint32_t modelKind, uint64_t& firstKey, uint64_t& endKey)
{
    Remove();
    uint64_t first = 0;
    uint64_t last = 0;
    for (uint32_t list = 0; list < data.GetMaterialListCount(); ++list)
    {
        std::vector<ModelMaterial> materials;
        MaterialVariantList variants = MakeModelVariantList(data, textures, list, materials);
        m_sets.push_back(CreateMaterialParameterSet(registry, variants, MaterialParameters::ListKey(list, containerId),
                                                    modelKind, first, last));
    }
    if (first == 0)
        return;
    if (firstKey == 0)
        firstKey = first;
    // The last key is inclusive and the end exclusive: keys 5 to 16 give [5, 17).
    if (last + 1 > endKey)
        endKey = last + 1;
}

void MaterialParameterSetList::Remove()
{
    // Popping from the back fixes the deletion order, which clear() does not promise.
    while (!m_sets.empty())
        m_sets.pop_back();
}

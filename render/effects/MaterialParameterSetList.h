#pragma once

#include "render/effects/MaterialParameterSet.h"

#include <cstdint>
#include <memory>
#include <vector>

class ModelData;
class ModelTextures;
class ResourceRegistry;

/// The material parameter sets of one loaded model: one for each of its material lists, made once
/// the model's textures are attached and taken out again, last first, when the model unloads.
class MaterialParameterSetList
{
public:
    MaterialParameterSetList() = default;
    ~MaterialParameterSetList() { Remove(); }
    MaterialParameterSetList(const MaterialParameterSetList&) = delete;
    MaterialParameterSetList& operator=(const MaterialParameterSetList&) = delete;

    /// Makes the set of every material list under (list index | containerId << 16, 0) (sets made
    /// before are removed first). The keys of the texture references the sets make widen the
    /// range [firstKey, endKey): firstKey is set when it is still 0, endKey follows the last key.
    void Create(ResourceRegistry& registry, const ModelData& data, const ModelTextures& textures, uint32_t containerId,
                uint32_t modelKind, uint64_t& firstKey, uint64_t& endKey);
    /// Takes the sets out of the registry and deletes them, the last list first.
    void Remove();

    uint32_t GetCount() const { return uint32_t(m_sets.size()); }
    /// Null for an index past the lists.
    const MaterialParameterSet* Get(uint32_t list) const { return list < m_sets.size() ? m_sets[list].get() : nullptr; }

private:
    std::vector<std::unique_ptr<MaterialParameterSet>> m_sets;
};

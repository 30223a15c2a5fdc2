#pragma once

#include "render/effects/MaterialParameterSet.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class GpuTexture;
class ModelData;
class ModelTextures;
class ResourceRegistry;
struct ModelMaterial;

/// A material variant list as its parameter set is made from it.
struct MaterialVariantList
{
    /// The variants in order. A character model's bin-16 material becomes bin 17 here, in place.
    std::span<ModelMaterial> m_materials;
    /// Per variant, its textures in order (a variant without an entry has none).
    std::vector<std::vector<GpuTexture*>> m_textures;
    /// The list's float: its rate when the list's flag bit 0 is set, else 0.
    float m_value = 0.0f;
};

namespace MaterialParameters
{
/// Names of the pass parameters.
inline constexpr const char* kProjector = "s_samProjector";
inline constexpr const char* kDiffuse = "g_samDiffuse";
inline constexpr const char* kNormalMap = "g_samNormalMap";
inline constexpr const char* kDamage = "g_samDamage";
inline constexpr const char* kEnvironment = "s_samEnvironment";
inline constexpr const char* kFadeEnvWithShadow = "g_fFadeEnvWithShadow";

/// Slots of the environment texture table: 0 to 5 serve the environment map, 6 the projector.
inline constexpr uint32_t kEnvironmentSlots = 7;
inline constexpr uint32_t kProjectorSlot = 6;
/// The container whose material lists fill the environment table.
inline constexpr uint32_t kEnvironmentContainer = 0x0800;

/// Key of the built-in shadow set (low word; the high word is 0).
inline constexpr uint32_t kShadowSetKeyLow = 0xFFFF0022u;
/// Effect type of the shadow effect.
inline constexpr uint32_t kShadowEffectType = 9;

/// The key of material list `index` of the container `containerId` (low word; the high word is 0).
constexpr uint32_t ListKey(uint32_t index, uint32_t containerId)
{
    return (index & 0xFFFFu) | (containerId << 16);
}
} // namespace MaterialParameters

/// Makes the parameter set of a variant list under (listKey, 0): for every variant and each of the
/// six passes the effect key (chosen from the first variant), the state words of the variant's
/// material and its pass parameters; every texture a pass names gets a texture reference of its
/// own under a fresh unique key. The set is published in the registry under category 3 (a set
/// already there under that key is replaced in the registry, not deleted). `firstTextureKey` takes
/// the first reference key while it is still 0; `lastTextureKey` takes every one.
std::unique_ptr<MaterialParameterSet> CreateMaterialParameterSet(ResourceRegistry& registry, MaterialVariantList& list,
                                                                 uint32_t listKey, uint32_t modelKind,
                                                                 uint64_t& firstTextureKey, uint64_t& lastTextureKey);

/// Variant list `list` of a loaded model: its classified materials copied into `materials` (which
/// the list's span then names) and, per material, the textures its references name. An index past
/// the model's lists gives an empty list.
MaterialVariantList MakeModelVariantList(const ModelData& data, const ModelTextures& textures, uint32_t list,
                                         std::vector<ModelMaterial>& materials);

/// Store a pass parameter (replacing one of that name) and take it into the table's summary;
/// false when the pass table is full.
bool SetTextureParameter(MaterialPassBlock& block, uint32_t nameId, uint64_t textureKey);
bool SetFloatParameter(MaterialPassBlock& block, uint32_t nameId, float value);

/// The texture reference key of an environment slot; 0 for an empty slot or one out of range.
uint64_t GetEnvironmentTexture(uint32_t slot);
/// The first texture of a variant of list `listKey`: lists 0 to 6 of the environment container
/// fill their slot; any other list key changes nothing.
void OfferEnvironmentTexture(uint32_t listKey, uint64_t textureKey);
/// Empties every environment slot.
void ClearEnvironmentTextures();

/// Publishes the built-in shadow set under (0xFFFF0022, 0): one variant whose passes 0, 3, 4 and 5
/// draw with the shadow effect. Made after the effect archive is loaded (the shadow key needs the
/// definition masks). A set already there is replaced.
void CreateShadowParameterSet(ResourceRegistry& registry);
/// Takes the built-in shadow set out of the registry (and deletes it).
void RemoveShadowParameterSet(ResourceRegistry& registry);
/// The built-in shadow set, or null while none is made.
const MaterialParameterSet* GetShadowParameterSet();

/*
 * Turns a model's material variants into per-pass blocks holding an effect key, state words and
 * shader parameters. MakeModelVariantList gathers the materials and textures;
 * CreateMaterialParameterSet then walks every variant and pass, fills each block and publishes the
 * finished set. The sets share one table of environment slots, which the lists of a single
 * container fill and other sets read while they are being made. A slot's key is copied into the
 * block, so those lists must be made before the sets that are to use them. The shadow set is built
 * apart from this, from a fixed pass table.
 */
#include "render/effects/MaterialParameters.h"

#include "render/effects/EffectDefinitions.h"
#include "render/device/HandlePools.h"
#include "render/effects/MaterialComponents.h"
#include "render/resources/ModelData.h"
#include "render/resources/ModelMaterial.h"
#include "render/resources/ModelTextures.h"
#include "render/effects/NameId.h"
#include "render/effects/ResourceRegistry.h"
#include "render/effects/SelectEffectKey.h"

#include <array>

namespace
{
using namespace MaterialParameters;

// Parameters are stored under these hashes, worked out at compile time, so filling a block hashes
// no strings.
constexpr uint32_t kProjectorId = NameId(kProjector);
constexpr uint32_t kDiffuseId = NameId(kDiffuse);
constexpr uint32_t kNormalMapId = NameId(kNormalMap);
constexpr uint32_t kDamageId = NameId(kDamage);
constexpr uint32_t kEnvironmentId = NameId(kEnvironment);
constexpr uint32_t kFadeEnvWithShadowId = NameId(kFadeEnvWithShadow);

/// The character rule: bin 16 draws as bin 17 on character models.
constexpr uint8_t kCharacterBinFrom = 16;
constexpr uint8_t kCharacterBinTo = 17;
/// World materials in this bin take the shadow-faded environment.
constexpr uint8_t kShadowFadedEnvironmentBin = 19;

// Material flag byte values that name the second texture.
constexpr uint8_t kFlagsNormalMapped = 2;
constexpr uint8_t kFlagsDamagable = 4;
constexpr uint8_t kFlagsColoured = 8;
constexpr uint8_t kFlagsDamagableColoured = 12;
constexpr uint8_t kFlagBitNormalMap = 0x2;

constexpr int32_t kNoSlot = -1;

/// Environment slot filled by list index 0 to 6 of the environment container.
constexpr std::array<uint32_t, kEnvironmentSlots> kSlotOfList = {3, 2, 0, 1, 4, 5, 6};

// Registry keys, not pointers, with 0 for an empty slot; a key stays until it is overwritten or
// the table is cleared.
std::array<uint64_t, kEnvironmentSlots> g_environment = {};
// Owns the built-in shadow set; the registry is only handed a plain pointer to it.
std::unique_ptr<MaterialParameterSet> g_shadowSet;

/// The environment slot a pass of a material with an environment component reads.
int32_t EnvironmentSlot(uint32_t modelKind, uint32_t pass, uint8_t bin)
{
    switch (modelKind)
    {
    case EEffectModelKind_Vehicle:
        return pass <= 1 ? 3 : pass == 2 ? 2 : kNoSlot;
    case EEffectModelKind_Character:
        return pass == 0 ? 0 : kNoSlot;
    // In bin 19 the passes 0, 1 and 2 read slots 0, 0 and 4; in any other bin they read slots 1, 4
    // and 4.
    default:
        if (pass == 0)
            return bin == kShadowFadedEnvironmentBin ? 0 : 1;
        if (pass == 1)
            return bin == kShadowFadedEnvironmentBin ? 0 : 4;
        return pass == 2 ? 4 : kNoSlot;
    }
}

/// The name a texture takes by its position among the material's textures; 0 for none.
uint32_t TextureName(uint8_t flags, uint32_t texture)
{
    if (texture == 0)
        return kDiffuseId;
    if (texture == 1)
    {
        // The whole byte is compared, so a byte of 6 gives no name here, although its bit 0x2
        // still stores a normal map in FillPassParameters.
        if (flags == kFlagsNormalMapped)
            return kNormalMapId;
        if (flags == kFlagsDamagable || flags == kFlagsColoured || flags == kFlagsDamagableColoured)
            return kDamageId;
    }
    return 0;
}

// What stays the same over all passes of one set; the two key references write straight through to
// the caller's variables.
struct FillContext
{
    ResourceRegistry& m_registry;
    MaterialParameterSet& m_set;
    uint32_t m_listKey;
    uint32_t m_modelKind;
    uint64_t& m_firstKey;
    uint64_t& m_lastKey;
};

void FillPassParameters(FillContext& context, MaterialPassBlock& block, const ModelMaterial& material,
                        const std::vector<GpuTexture*>* textures, uint32_t pass)
{
    block.m_parameters.Summary().Clear();
    // Stored even while the projector slot is empty, then with key 0.
    if (context.m_modelKind != EEffectModelKind_World)
        SetTextureParameter(block, kProjectorId, GetEnvironmentTexture(kProjectorSlot));
    const uint32_t textureCount = textures != nullptr ? uint32_t(textures->size()) : 0;
    for (uint32_t t = 0; t < textureCount; ++t)
    {
        // Each pass makes references of its own, so a variant with two textures uses 12 keys over
        // its six passes.
        const uint64_t key = context.m_registry.NextUniqueKey();
        auto reference = std::make_unique<TextureReference>(key, (*textures)[t]);
        // The set takes ownership only of a reference the registry accepted; a refused one is
        // deleted at the end of this turn.
        if (context.m_registry.Insert(EResourceCategory_TextureReference, reference.get()))
            context.m_set.m_textureReferences.push_back(std::move(reference));
        if (context.m_firstKey == 0)
            context.m_firstKey = key;
        context.m_lastKey = key;
        // Every variant and pass offers its first texture, so a slot ends up with the key made in
        // pass 5 of the last variant that has textures.
        if (t == 0)
            OfferEnvironmentTexture(context.m_listKey, key);
        if (const uint32_t name = TextureName(material.m_flagByte, t); name != 0)
            SetTextureParameter(block, name, key);
        // Runs for each texture, every store replacing the one before, so the last texture ends up
        // as the normal map.
        if ((material.m_flagByte & kFlagBitNormalMap) != 0)
            SetTextureParameter(block, kNormalMapId, key);
    }
    // Without component bits the material gets neither the fade value nor an environment map; its
    // own textures are already stored.
    if (MaterialComponentMask(material) == 0)
        return;
    if (context.m_modelKind != EEffectModelKind_Vehicle && context.m_modelKind != EEffectModelKind_Character &&
        pass == 1)
        SetFloatParameter(block, kFadeEnvWithShadowId,
                          material.m_renderBin == kShadowFadedEnvironmentBin ? 1.0f : 0.0f);
    const int32_t slot = EnvironmentSlot(context.m_modelKind, pass, material.m_renderBin);
    if (slot != kNoSlot)
        SetTextureParameter(block, kEnvironmentId, GetEnvironmentTexture(uint32_t(slot)));
}

void SetStateWords(MaterialPassBlock& block, uint32_t bin, uint32_t blendMode, uint32_t flagWord, uint32_t sortBin)
{
    block.m_renderBin = bin;
    block.m_blendMode = blendMode;
    block.m_renderFlags = flagWord;
    block.m_sortBin = sortBin;
}
} // namespace

std::unique_ptr<MaterialParameterSet> CreateMaterialParameterSet(ResourceRegistry& registry, MaterialVariantList& list,
                                                                 uint32_t listKey, uint32_t modelKind,
                                                                 uint64_t& firstTextureKey, uint64_t& lastTextureKey)
{
    auto set = std::make_unique<MaterialParameterSet>(listKey, 0);
    const uint32_t variants = uint32_t(list.m_materials.size());
    set->m_variantCount = variants;
    set->m_animationRate = list.m_value;
    set->m_registry = &registry;
    // The array form of make_unique value-initialises the blocks, so each starts from its default
    // member values.
    set->m_ownedBlocks = std::make_unique<MaterialPassBlock[]>(size_t(variants) * MaterialParameterSet::kPassCount);
    set->m_passBlocks = set->m_ownedBlocks.get();

    FillContext context{registry, *set, listKey, modelKind, firstTextureKey, lastTextureKey};
    for (uint32_t v = 0; v < variants; ++v)
    {
        ModelMaterial& material = list.m_materials[v];
        // Must come before the effect key is chosen: the header says the key follows the first
        // variant, and that one is rewritten in the first turn, ahead of any SelectEffectKey call.
        if (material.m_renderBin == kCharacterBinFrom && modelKind == EEffectModelKind_Character)
            material.m_renderBin = kCharacterBinTo;
        const std::vector<GpuTexture*>* const textures = v < list.m_textures.size() ? &list.m_textures[v] : nullptr;
        for (uint32_t pass = 0; pass < MaterialParameterSet::kPassCount; ++pass)
        {
            // Variant-major, as GetPassBlock reads it: variant 2, pass 3 is block 2 * 6 + 3 = 15.
            MaterialPassBlock& block = set->m_passBlocks[v * MaterialParameterSet::kPassCount + pass];
            block.m_effectKey = SelectEffectKey(std::span<const ModelMaterial>(list.m_materials), modelKind, pass);
            // The flags byte is the low part of the word: flags 0x05 with a high part of 0x12 give
            // 0x1205.
            SetStateWords(block, material.m_renderBin, material.m_blendMode,
                          uint32_t(material.m_renderFlags) | (uint32_t(material.m_flagWordHigh) << 8),
                          material.m_renderBin);
            FillPassParameters(context, block, material, textures, pass);
        }
    }
    // Published last, once every block is filled. The registry gets a plain pointer while the
    // caller owns the set, whose destructor takes it out again.
    registry.Insert(EResourceCategory_ParameterSet, set.get());
    return set;
}

MaterialVariantList MakeModelVariantList(const ModelData& data, const ModelTextures& textures, uint32_t list,
                                         std::vector<ModelMaterial>& materials)
{
    MaterialVariantList variants;
    materials.clear();
    if (list >= data.GetMaterialListCount())
        return variants;
    const ModelMaterialListInfo& info = data.GetMaterialList(list);
    // A list that is not animated keeps the default value of 0.
    if ((info.m_flags & ModelFormat::kListFlagAnimated) != 0)
        variants.m_value = info.m_rate;
    GpuHandlePools& pools = GpuHandlePools::Instance();
    for (uint32_t m = info.m_firstMaterial; m < info.m_firstMaterial + info.m_materialCount; ++m)
    {
        // The material held with the textures is preferred; where there is none, one is made from
        // the model data.
        const ModelMaterial* const material = textures.GetMaterial(m);
        materials.push_back(material != nullptr ? *material : MakeModelMaterial(data.GetMaterial(m)));
        std::vector<GpuTexture*>& named = variants.m_textures.emplace_back();
        const ModelMaterialTextures& references = data.GetMaterialTextures(m);
        for (uint32_t r = 0; r < references.m_referenceCount; ++r)
            named.push_back(pools.GetTexture(
                textures.GetDescriptorTexture(data.GetReferencedDescriptor(references.m_firstReference + r))));
    }
    // The span is set only after the last push_back, since growth would move the elements. It
    // points into the caller's vector, which must outlive the returned list and stay unchanged in
    // size.
    variants.m_materials = materials;
    return variants;
}

bool SetTextureParameter(MaterialPassBlock& block, uint32_t nameId, uint64_t textureKey)
{
    ParameterValue value;
    // The type tells readers which union member is live, so the two are set together.
    value.m_type = EParameterValueType_Texture;
    value.m_data.m_textureKey = textureKey;
    return block.m_parameters.Store(nameId, value) != nullptr;
}

bool SetFloatParameter(MaterialPassBlock& block, uint32_t nameId, float value)
{
    ParameterValue stored;
    stored.m_type = EParameterValueType_Float;
    stored.m_data.m_floats[0] = value;
    return block.m_parameters.Store(nameId, stored) != nullptr;
}

uint64_t GetEnvironmentTexture(uint32_t slot)
{
    return slot < kEnvironmentSlots ? g_environment[slot] : 0;
}

void OfferEnvironmentTexture(uint32_t listKey, uint64_t textureKey)
{
    // The container id sits in the high half: key 0x08000002 is list 2 of container 0x0800 and
    // fills slot 0.
    if ((listKey >> 16) != kEnvironmentContainer)
        return;
    const uint32_t list = listKey & 0xFFFFu;
    if (list < kEnvironmentSlots)
        g_environment[kSlotOfList[list]] = textureKey;
}

void ClearEnvironmentTextures()
{
    g_environment.fill(0);
}

void CreateShadowParameterSet(ResourceRegistry& registry)
{
    RemoveShadowParameterSet(registry);
    // Pass 0 draws the shadow caster, passes 3 to 5 the shadow receivers; passes 1 and 2 draw nothing.
    struct ShadowPass
    {
        bool m_drawn;
        uint32_t m_bin;
        uint32_t m_sortBin;
    };
    // Pass 3 is the one whose two bins differ: it draws in bin 35 but carries 34 as its sort bin.
    static constexpr ShadowPass kPasses[MaterialParameterSet::kPassCount] = {
        {true, 10, 10}, {false, 0, 0}, {false, 0, 0}, {true, 35, 34}, {true, 34, 34}, {true, 34, 34},
    };
    auto set = std::make_unique<MaterialParameterSet>(kShadowSetKeyLow, 0);
    set->m_variantCount = 1;
    set->m_registry = &registry;
    set->m_ownedBlocks = std::make_unique<MaterialPassBlock[]>(MaterialParameterSet::kPassCount);
    set->m_passBlocks = set->m_ownedBlocks.get();
    for (uint32_t pass = 0; pass < MaterialParameterSet::kPassCount; ++pass)
    {
        MaterialPassBlock& block = set->m_passBlocks[pass];
        // A pass that is not drawn keeps the default effect key its block was made with.
        if (kPasses[pass].m_drawn)
            block.m_effectKey = ShadowEffectKey(0);
        SetStateWords(block, kPasses[pass].m_bin, 0, 0, kPasses[pass].m_sortBin);
    }
    registry.Insert(EResourceCategory_ParameterSet, set.get());
    // Moving the unique_ptr leaves the set at the same address, so the pointer just given to the
    // registry stays valid.
    g_shadowSet = std::move(set);
}

void RemoveShadowParameterSet(ResourceRegistry& registry)
{
    // The key is removed whatever is held under it, but the set itself is deleted only if it was
    // made for this registry; one made for another registry lives on.
    registry.Remove(kShadowSetKeyLow, 0);
    if (g_shadowSet != nullptr && g_shadowSet->m_registry == &registry)
        g_shadowSet.reset();
}

// The pointer is borrowed and ends with the next removal or re-creation of the shadow set.
const MaterialParameterSet* GetShadowParameterSet()
{
    return g_shadowSet.get();
}

/*
 * Turns lists of model materials into material parameter sets and checks the pass blocks, texture
 * references and registry entries that result. Each variant of a list gets six pass blocks, and a
 * texture parameter in a block holds the 64-bit key of a reference, which the registry resolves to
 * the texture. Lists stored under the environment container also fill a global table of
 * environment textures, from which sets made later take their environment and projector
 * parameters, so those lists have to be made first. The last tests cover the parameter table
 * limits, the removal of sets and the built-in shadow set. The environment table and the effect
 * definition masks are global, so the fixture clears them around each test.
 */
#include "render/effects/EffectDefinitions.h"
#include "render/effects/MaterialComponents.h"
#include "render/effects/MaterialParameters.h"
#include "render/resources/ModelMaterial.h"
#include "render/effects/NameId.h"
#include "render/effects/ResourceRegistry.h"
#include "render/effects/SelectEffectKey.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace
{
using namespace MaterialParameters;

// Works out the key a material would get on its own, so that tests can compare it with the key a
// pass block really holds.
EffectKey KeyOfMaterial(const ModelMaterial& material, uint32_t modelKind, uint32_t pass)
{
    return SelectEffectKey(MaterialEffectBytes::From(material), modelKind, pass);
}

// Stands in the upper half of a list key, with the list number in the lower half.
constexpr uint32_t kModelId = 0x123;
constexpr uint32_t kEnvironmentList2Key = 2u | (kEnvironmentContainer << 16);   // slot 0
constexpr uint32_t kEnvironmentList3Key = 3u | (kEnvironmentContainer << 16);   // slot 1
constexpr uint32_t kEnvironmentList4Key = 4u | (kEnvironmentContainer << 16);   // slot 4

ModelMaterial Material(uint8_t bin, uint8_t flags = 0, bool environment = false)
{
    ModelMaterial material;
    material.m_renderBin = bin;
    material.m_flagByte = flags;
    // Both mask bytes with a low bit set ask for the environment component.
    material.m_mask0 = environment ? 1 : 0;
    material.m_mask1 = environment ? 1 : 0;
    return material;
}

class MaterialParameterSetTest : public testing::Test
{
protected:
    // The environment table is emptied at the start as well, so a test begins with zero in every
    // slot whatever ran before.
    MaterialParameterSetTest()
    {
        StoreEffectDefinitionMasks();
        ClearEnvironmentTextures();
    }
    ~MaterialParameterSetTest() override
    {
        // Deleting a set takes it and its references out of m_registry, so the sets go first,
        // while the registry and the global tables are still in place.
        m_sets.clear();
        ClearEnvironmentTextures();
        ClearEffectDefinitionMasks();
    }

    /// A distinct texture address; never dereferenced.
    GpuTexture* Texture(uint32_t n) { return reinterpret_cast<GpuTexture*>(&m_textureTags[n]); }

    /// Makes the set of the list; its variants' textures are Texture(first texture + i).
    MaterialParameterSet& Make(std::vector<ModelMaterial>& materials, std::vector<std::vector<GpuTexture*>> textures,
                               uint32_t listKey, uint32_t modelKind, float value = 0.0f)
    {
        // The list refers to the caller's materials and does not copy them: when creation moves a
        // bin, the change shows up in the caller's vector. That is why Make takes the vector by
        // non-const reference.
        MaterialVariantList list;
        list.m_materials = materials;
        list.m_textures = std::move(textures);
        list.m_value = value;
        // The fixture owns the set through a unique_ptr, so the returned reference stays valid
        // while m_sets grows and ends when that element is erased.
        m_sets.push_back(CreateMaterialParameterSet(m_registry, list, listKey, modelKind, m_firstKey, m_lastKey));
        return *m_sets.back();
    }

    /// The texture a pass parameter names through its reference, or null.
    GpuTexture* Named(const MaterialPassBlock& block, const char* name)
    {
        // Follows the whole chain from name to parameter, key, registry entry and texture. A
        // missing name, a value that is no texture and a key the registry does not know all give
        // null.
        const auto* const entry = block.m_parameters.Find(NameId(name));
        if (entry == nullptr || entry->m_value.m_type != EParameterValueType_Texture)
            return nullptr;
        const uint64_t key = entry->m_value.m_data.m_textureKey;
        // The registry takes the key as two 32-bit halves, low half first.
        auto* const reference = static_cast<TextureReference*>(
            m_registry.Find(uint32_t(key), uint32_t(key >> 32), EResourceCategory_TextureReference));
        return reference != nullptr ? reference->m_texture : nullptr;
    }
    // Gives the stored key without looking it up and without checking the value's type. An empty
    // result means that the name is absent, which differs from a key of zero.
    std::optional<uint64_t> KeyOf(const MaterialPassBlock& block, const char* name)
    {
        const auto* const entry = block.m_parameters.Find(NameId(name));
        if (entry == nullptr)
            return std::nullopt;
        return entry->m_value.m_data.m_textureKey;
    }
    // An empty result covers both a missing name and a value of another type.
    std::optional<float> FloatOf(const MaterialPassBlock& block, const char* name)
    {
        const auto* const entry = block.m_parameters.Find(NameId(name));
        if (entry == nullptr || entry->m_value.m_type != EParameterValueType_Float)
            return std::nullopt;
        return entry->m_value.m_data.m_floats[0];
    }

    ResourceRegistry m_registry;
    // Declared after m_registry, so it is destroyed before it: a set needs the registry when it is
    // deleted.
    std::vector<std::unique_ptr<MaterialParameterSet>> m_sets;
    // Receives the key of the first texture reference made by a Make call; m_lastKey receives that
    // of the last.
    uint64_t m_firstKey = 0;
    uint64_t m_lastKey = 0;
    // Only the addresses matter, one for each distinct texture. Texture(n) therefore needs n below
    // 16.
    int m_textureTags[16] = {};
};
} // namespace

TEST_F(MaterialParameterSetTest, ThreeVariantsMakeEighteenBlocksWithOwnTexturesAndTheFirstVariantsKeys)
{
    // The variants differ in bin, flags and number of textures, so a block filled from the wrong
    // variant would show.
    std::vector<ModelMaterial> materials = {Material(10), Material(12, 2, true), Material(23, 4)};
    materials[1].m_blendMode = 3;
    materials[1].m_renderFlags = 0x12;
    materials[1].m_flagWordHigh = 0x3456;
    MaterialParameterSet& set =
        Make(materials, {{Texture(0)}, {Texture(1), Texture(2)}, {Texture(3)}}, ListKey(1, kModelId),
             EEffectModelKind_World, 2.5f);

    EXPECT_EQ(set.GetKeyLow(), 1u | (kModelId << 16));
    EXPECT_EQ(set.GetKeyHigh(), 0u);
    EXPECT_EQ(m_registry.Find(set.GetKeyLow(), 0, EResourceCategory_ParameterSet), &set);
    ASSERT_EQ(set.m_variantCount, 3u);
    EXPECT_EQ(set.m_animationRate, 2.5f);
    for (uint32_t v = 0; v < 3; ++v)
        for (uint32_t pass = 0; pass < MaterialParameterSet::kPassCount; ++pass)
        {
            // Blocks lie variant by variant: variant 2, pass 1 is block 6 * 2 + 1 = 13 of the 18.
            const MaterialPassBlock* const block = set.GetPassBlock(v, pass);
            ASSERT_EQ(block, &set.m_passBlocks[6 * v + pass]);
            // The effect key comes from material 0 for all variants, while both bins come from the
            // variant's own material.
            EXPECT_EQ(block->m_effectKey, KeyOfMaterial(materials[0], EEffectModelKind_World, pass)) << v << pass;
            EXPECT_EQ(block->m_renderBin, materials[v].m_renderBin);
            EXPECT_EQ(block->m_sortBin, materials[v].m_renderBin);
            // Each variant names its first texture as diffuse: indices 0, 1 and 3, because texture
            // 2 is the second one of variant 1.
            EXPECT_EQ(Named(*block, kDiffuse), Texture(v == 0 ? 0 : v == 1 ? 1 : 3));
        }
    // The second variant would choose another effect by itself, yet draws with the first one's.
    EXPECT_NE(KeyOfMaterial(materials[1], EEffectModelKind_World, 0), set.GetPassBlock(1, 0)->m_effectKey);
    EXPECT_EQ(set.GetPassBlock(1, 2)->m_blendMode, 3u);
    // The high flag word is shifted up by eight bits above the flag byte: 0x3456 << 8 | 0x12 gives
    // 0x345612.
    EXPECT_EQ(set.GetPassBlock(1, 2)->m_renderFlags, 0x345612u);
    EXPECT_EQ(set.GetPassBlock(2, 0)->m_renderFlags, 0u);
    // Every pass names its own references: 6 x (1 + 2 + 1) keys, reported first and last.
    EXPECT_EQ(set.m_textureReferences.size(), 24u);
    EXPECT_EQ(m_firstKey, set.m_textureReferences.front()->GetKey());
    EXPECT_EQ(m_lastKey, set.m_textureReferences.back()->GetKey());
    // Reference keys are handed out one after another, so 24 references span a difference of 23.
    EXPECT_EQ(m_lastKey - m_firstKey, 23u);
}

// The bin is changed before the block is filled, so the block, too, reports 17.
TEST_F(MaterialParameterSetTest, ACharacterMaterialInBin16MovesToBin17AndTakesTheBonedKey)
{
    std::vector<ModelMaterial> materials = {Material(16)};
    MaterialParameterSet& set = Make(materials, {{Texture(0)}}, ListKey(0, kModelId), EEffectModelKind_Character);
    EXPECT_EQ(materials[0].m_renderBin, 17) << "the material record itself changes";
    EXPECT_EQ(set.GetPassBlock(0, 0)->m_renderBin, 17u);
    const EffectKey key = set.GetPassBlock(0, 0)->m_effectKey;
    // The boned key is built from the component mask alone, unlike the other sets' keys, which are
    // compared with SelectEffectKey.
    EXPECT_EQ(key, BonedEffectKey(MaterialComponentMask(materials[0])));

    // Only characters: a world material in bin 16 keeps it.
    std::vector<ModelMaterial> world = {Material(16)};
    // No textures are given at all; a set can be made without them.
    Make(world, {}, ListKey(1, kModelId), EEffectModelKind_World);
    EXPECT_EQ(world[0].m_renderBin, 16);
}

TEST_F(MaterialParameterSetTest, TextureNamesFollowTheMaterialFlags)
{
    // Each row gives the flag byte, the number of textures and the texture index expected under
    // each name.
    struct Case
    {
        uint8_t m_flags;
        uint32_t m_textures;
        int m_diffuse;      // texture index, -1 none
        int m_normalMap;
        int m_damage;
    };
    const Case cases[] = {
        {2, 3, 0, 2, -1},    // the last texture of a normal-mapped material ends as the normal map
        {2, 1, 0, 0, -1},
        {4, 2, 0, -1, 1}, {8, 2, 0, -1, 1}, {12, 2, 0, -1, 1},
        {6, 2, 0, 1, -1},    // bit 1 beside others: not the damage pair, but the normal map
        {0, 2, 0, -1, -1},   // other flags: only the diffuse texture is named
        {1, 0, -1, -1, -1},
    };
    uint32_t list = 0;
    for (const Case& c : cases)
    {
        std::vector<ModelMaterial> materials = {Material(10, c.m_flags)};
        std::vector<GpuTexture*> textures;
        for (uint32_t t = 0; t < c.m_textures; ++t)
            textures.push_back(Texture(t));
        // Every case uses a new list number, so no set replaces an earlier one in the registry.
        // Pass 3 is enough here, as texture names do not depend on the pass.
        const MaterialPassBlock& block =
            *Make(materials, {textures}, ListKey(list++, kModelId), EEffectModelKind_World).GetPassBlock(0, 3);
        const auto expect = [&](int index) { return index < 0 ? nullptr : Texture(uint32_t(index)); };
        EXPECT_EQ(Named(block, kDiffuse), expect(c.m_diffuse)) << int(c.m_flags) << " " << c.m_textures;
        EXPECT_EQ(Named(block, kNormalMap), expect(c.m_normalMap)) << int(c.m_flags) << " " << c.m_textures;
        EXPECT_EQ(Named(block, kDamage), expect(c.m_damage)) << int(c.m_flags) << " " << c.m_textures;
        EXPECT_FALSE(KeyOf(block, kProjector).has_value()) << "world models name no projector";
    }
}

TEST_F(MaterialParameterSetTest, TheEnvironmentTableIsFilledByTheEnvironmentModelsLists)
{
    // List numbers do not match slots at the start of the table: lists 2, 3, 1 and 0 fill slots 0
    // to 3, and from 4 on the two numbers agree.
    const struct
    {
        uint32_t m_list;
        uint32_t m_slot;
    } lists[] = {{2, 0}, {3, 1}, {1, 2}, {0, 3}, {4, 4}, {5, 5}, {6, 6}};
    for (const auto& entry : lists)
    {
        std::vector<ModelMaterial> materials = {Material(10), Material(10)};
        MaterialParameterSet& set = Make(materials, {{Texture(0), Texture(1)}, {Texture(2)}},
                                         ListKey(entry.m_list, kEnvironmentContainer), EEffectModelKind_World);
        // The slot ends with the first texture of the last variant (its reference of the last pass).
        EXPECT_EQ(GetEnvironmentTexture(entry.m_slot), Named(*set.GetPassBlock(1, 5), kDiffuse) != nullptr
                                                            ? *KeyOf(*set.GetPassBlock(1, 5), kDiffuse)
                                                            : 0u)
            << entry.m_list;
    }
    const uint64_t slot0 = GetEnvironmentTexture(0);
    std::vector<ModelMaterial> other = {Material(10)};
    // The first set has the right container but list 7, which has no slot; the second has list 2
    // but another container. Both halves of the key must fit before the table is touched.
    Make(other, {{Texture(3)}}, ListKey(7, kEnvironmentContainer), EEffectModelKind_World);
    Make(other, {{Texture(3)}}, ListKey(2, kModelId), EEffectModelKind_World);
    for (uint32_t slot = 0; slot < kEnvironmentSlots; ++slot)
        EXPECT_NE(GetEnvironmentTexture(slot), 0u);
    EXPECT_EQ(GetEnvironmentTexture(0), slot0) << "other list keys leave the table alone";
    // An index just past the last slot reads as 0.
    EXPECT_EQ(GetEnvironmentTexture(kEnvironmentSlots), 0u);
}

TEST_F(MaterialParameterSetTest, EnvironmentSlotsByModelKindPassAndBin)
{
    // Fill every slot so that each pass's choice shows.
    for (uint32_t list = 0; list < kEnvironmentSlots; ++list)
    {
        std::vector<ModelMaterial> environment = {Material(10)};
        // Every list has its own texture reference, so the slots hold different keys and a wrong
        // choice of slot cannot pass unnoticed.
        Make(environment, {{Texture(list)}}, ListKey(list, kEnvironmentContainer), EEffectModelKind_World);
    }
    struct Case
    {
        uint32_t m_kind;
        uint8_t m_bin;
        int m_slots[6];   // -1: no environment parameter
        float m_fade;     // pass 1's "g_fFadeEnvWithShadow", or -1 for none
    };
    // For a world model in bin 10, pass 0 takes slot 1 and passes 1 and 2 take slot 4, with a fade
    // of 0. In bin 19 passes 0 and 1 both take slot 0 and the fade is 1. Vehicles and characters
    // ignore this rule and have no fade parameter; a character names the environment in pass 0
    // only.
    const Case cases[] = {
        {EEffectModelKind_World, 10, {1, 4, 4, -1, -1, -1}, 0.0f},
        {EEffectModelKind_World, 19, {0, 0, 4, -1, -1, -1}, 1.0f},
        {EEffectModelKind_Vehicle, 10, {3, 3, 2, -1, -1, -1}, -1.0f},
        {EEffectModelKind_Character, 10, {0, -1, -1, -1, -1, -1}, -1.0f},
    };
    uint32_t list = 0;
    for (const Case& c : cases)
    {
        std::vector<ModelMaterial> materials = {Material(c.m_bin, 0, true)};
        // The material brings no textures of its own, so the environment key found below can come
        // only from the global table.
        MaterialParameterSet& set = Make(materials, {}, ListKey(list++, kModelId), c.m_kind);
        for (uint32_t pass = 0; pass < 6; ++pass)
        {
            const MaterialPassBlock& block = *set.GetPassBlock(0, pass);
            const std::optional<uint64_t> key = KeyOf(block, kEnvironment);
            if (c.m_slots[pass] < 0)
                EXPECT_FALSE(key.has_value()) << c.m_kind << " bin " << int(c.m_bin) << " pass " << pass;
            else
                EXPECT_EQ(key, GetEnvironmentTexture(uint32_t(c.m_slots[pass])))
                    << c.m_kind << " bin " << int(c.m_bin) << " pass " << pass;
            // Vehicles and characters name the projector in all six passes, even where they have
            // no environment parameter.
            if (c.m_kind != EEffectModelKind_World)
            {
                EXPECT_EQ(KeyOf(block, kProjector), GetEnvironmentTexture(kProjectorSlot));
            }
        }
        const std::optional<float> fade = FloatOf(*set.GetPassBlock(0, 1), kFadeEnvWithShadow);
        if (c.m_fade < 0.0f)
            EXPECT_FALSE(fade.has_value());
        else
            EXPECT_EQ(fade, c.m_fade);
    }

    // Without an environment component no pass names the environment.
    std::vector<ModelMaterial> plain = {Material(19)};
    // After the four cases the list number is 4, so this set gets a key of its own. Bin 19 was the
    // case with a fade of 1, which shows that the bin alone does not bring the parameter in.
    MaterialParameterSet& set = Make(plain, {{Texture(9)}}, ListKey(list, kModelId), EEffectModelKind_World);
    ASSERT_EQ(MaterialComponentMask(plain[0]), 0u);
    for (uint32_t pass = 0; pass < 6; ++pass)
    {
        EXPECT_FALSE(KeyOf(*set.GetPassBlock(0, pass), kEnvironment).has_value());
        EXPECT_FALSE(FloatOf(*set.GetPassBlock(0, pass), kFadeEnvWithShadow).has_value());
    }
}

TEST_F(MaterialParameterSetTest, ParameterSettersKeepTheSummaryAndRefuseASeventeenthName)
{
    // The block stands alone without a set or a registry: the setters change only its parameter
    // table and the summary kept beside it.
    MaterialPassBlock block;
    EXPECT_TRUE(SetTextureParameter(block, NameId(kDiffuse), 0x1234));
    EXPECT_TRUE(SetFloatParameter(block, NameId(kFadeEnvWithShadow), 1.0f));
    const ParameterTableSummary& summary = block.m_parameters.Summary();
    EXPECT_EQ(summary.m_nameIdSum, NameId(kDiffuse) + NameId(kFadeEnvWithShadow));
    // The low six bits of a name id choose its bit in the 64-bit mask, so two names may share a
    // bit.
    EXPECT_EQ(summary.m_presenceMask,
              (uint64_t(1) << (NameId(kDiffuse) & 63)) | (uint64_t(1) << (NameId(kFadeEnvWithShadow) & 63)));
    const uint32_t hash = summary.m_contentHash;
    // Storing a known name again changes the content hash but leaves the count at 2.
    EXPECT_TRUE(SetTextureParameter(block, NameId(kDiffuse), 0x1235));
    EXPECT_NE(block.m_parameters.Summary().m_contentHash, hash);
    EXPECT_EQ(block.m_parameters.Count(), 2u);
    // The loop goes by the count and not by i, so it would still end at 16 if one of these ids
    // were already stored.
    for (uint32_t i = 0; block.m_parameters.Count() < 16; ++i)
        EXPECT_TRUE(SetFloatParameter(block, 1000 + i, 0.5f));
    // The table is full, so a new name is refused and reported by false. Replacing a stored name
    // still works, as it needs no further place.
    EXPECT_FALSE(SetFloatParameter(block, 999, 0.5f));
    EXPECT_TRUE(SetFloatParameter(block, NameId(kFadeEnvWithShadow), 0.0f)) << "a stored name is replaced";
}

TEST_F(MaterialParameterSetTest, DeletingASetTakesItAndItsReferencesOutButLeavesANewerSet)
{
    std::vector<ModelMaterial> materials = {Material(10)};
    Make(materials, {{Texture(0)}}, ListKey(4, kModelId), EEffectModelKind_World);
    const uint32_t nodes = m_registry.GetNodeCount();
    // One node for the set and six for its references, one for the single texture in each pass.
    EXPECT_EQ(nodes, 1u + 6u);
    // The list key is the same, so the newer set takes over the lookup while the older one is
    // still alive.
    MaterialParameterSet& newer = Make(materials, {{Texture(1)}}, ListKey(4, kModelId), EEffectModelKind_World);
    EXPECT_EQ(m_registry.Find(ListKey(4, kModelId), 0, EResourceCategory_ParameterSet), &newer);
    // The older set may take out its own references but not the entry under the shared key, which
    // now belongs to the newer set. The count returns to 7, and the newer set's diffuse texture
    // can still be resolved.
    m_sets.erase(m_sets.begin());
    EXPECT_EQ(m_registry.Find(ListKey(4, kModelId), 0, EResourceCategory_ParameterSet), &newer);
    EXPECT_EQ(m_registry.GetNodeCount(), nodes);
    EXPECT_EQ(Named(*newer.GetPassBlock(0, 0), kDiffuse), Texture(1));
    m_sets.clear();
    EXPECT_EQ(m_registry.GetNodeCount(), 0u);
}

// The registry makes and removes it with the effect archive (see the effect archive tests' node counts).
TEST_F(MaterialParameterSetTest, TheBuiltInShadowSetDrawsPassesZeroAndThreeToFiveWithTheShadowEffect)
{
    // The set's effect key is made from the shadow mask in the definition masks, which the fixture
    // has stored beforehand.
    CreateShadowParameterSet(m_registry);
    const MaterialParameterSet* const set = GetShadowParameterSet();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(m_registry.Find(kShadowSetKeyLow, 0, EResourceCategory_ParameterSet), set);
    ASSERT_EQ(set->m_variantCount, 1u);
    EXPECT_EQ(set->m_animationRate, 0.0f);
    // Each pair holds the render bin and the sort bin of a pass. They differ in pass 3 alone,
    // where the set has 35 and 34. Passes 1 and 2 have zeros and a default effect key.
    const uint32_t words[6][2] = {{10, 10}, {0, 0}, {0, 0}, {35, 34}, {34, 34}, {34, 34}};
    for (uint32_t pass = 0; pass < 6; ++pass)
    {
        const MaterialPassBlock& block = *set->GetPassBlock(0, pass);
        const bool drawn = pass == 0 || pass >= 3;
        EXPECT_EQ(block.m_effectKey, drawn ? EffectKey(GetEffectDefinitionMasks().m_shadow, kShadowEffectType) : EffectKey())
            << pass;
        EXPECT_EQ(block.m_renderBin, words[pass][0]);
        EXPECT_EQ(block.m_blendMode, 0u);
        EXPECT_EQ(block.m_renderFlags, 0u);
        EXPECT_EQ(block.m_sortBin, words[pass][1]);
        EXPECT_EQ(block.m_parameters.Count(), 0u);
    }
    // m_sets does not hold this set, so the test has to take it out itself. Removal clears both
    // the global pointer and the registry entry, which the search through any category confirms.
    RemoveShadowParameterSet(m_registry);
    EXPECT_EQ(GetShadowParameterSet(), nullptr);
    EXPECT_EQ(m_registry.Find(kShadowSetKeyLow, 0, EResourceCategory_Any), nullptr);
}

/*
 * Checks how a material's bytes, the model kind and the pass are turned into an effect key, which
 * pairs a mask of component bits with an effect type. A table of cases drives the selection
 * itself, and two plain tests cover variant lists and the functions that build keys for one kind
 * of effect. The required bits come from global masks that must be stored before a key is built,
 * so the tests store them first and clear them afterwards.
 */
#include "render/effects/EffectDefinitions.h"
#include "render/effects/MaterialComponents.h"
#include "render/resources/ModelMaterial.h"
#include "render/effects/SelectEffectKey.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace
{
// Required masks written out bit by bit, so that a wrong table shows.
constexpr uint32_t kStaticRequired = 0x10 | 0x4 | 0x100 | 0x200 | 0x20;   // Fog Camera Transform UV Lighting
constexpr uint32_t kCarRequired = kStaticRequired | 0x40;                  // + LinearMorph
constexpr uint32_t kBonedRequired = kStaticRequired | 0x2;                 // + Bones
constexpr uint32_t kHyperLowRequired = kStaticRequired | 0x10000;          // + HyperLow
constexpr uint32_t kEnvmap = 0x8;
constexpr uint32_t kEnvAlpha = 0x800;
constexpr uint32_t kNormalMapKey = 0x1000;
constexpr uint32_t kDamagable = 0x2000;
constexpr uint32_t kColoured = 0x4000;
constexpr uint32_t kShadowed = 0x8000;
// These two go into m_type and not into the mask, so the value 8 does not clash with kEnvmap,
// which is bit 0x8 of m_mask.
constexpr uint32_t kUber = 8;
constexpr uint32_t kShadow = 9;

struct KeyCase
{
    const char* m_what;
    MaterialEffectBytes m_material;
    uint32_t m_modelKind;
    uint32_t m_pass;
    EffectKey m_expected;
};

// GoogleTest accepts only letters, digits and underscores in such a name, and it must be unique
// within the suite.
std::string CaseName(const testing::TestParamInfo<KeyCase>& info)
{
    return info.param.m_what;
}

class SelectEffectKeyTest : public testing::TestWithParam<KeyCase>
{
protected:
    // The masks outlive a test object, so each case stores them itself and does not depend on
    // which test ran before.
    void SetUp() override { StoreEffectDefinitionMasks(); }
    void TearDown() override { ClearEffectDefinitionMasks(); }
};

MaterialEffectBytes Material(uint8_t mask0, uint8_t mask1, uint8_t flags, int8_t bin)
{
    return {mask0, mask1, flags, bin};
}
} // namespace

TEST_P(SelectEffectKeyTest, KeyFollowsMaterialModelKindAndPass)
{
    const KeyCase& c = GetParam();
    const EffectKey key = SelectEffectKey(c.m_material, c.m_modelKind, c.m_pass);
    EXPECT_EQ(key.m_mask, c.m_expected.m_mask) << std::hex << key.m_mask;
    EXPECT_EQ(key.m_type, c.m_expected.m_type);
}

// Some rules show only when cases are compared. Bins 16 and 17 turn a world model into a vehicle
// but leave a character boned, and bin 25 counts for a world model but not for a vehicle. Vehicles
// drop the normal map bit: flags 2 | 4 | 8 give kDamagable | kColoured there, but only
// kNormalMapKey in the world. Bin 25 in the world ignores even pass 1, so kShadowed is absent.
INSTANTIATE_TEST_SUITE_P(
    Cases, SelectEffectKeyTest,
    testing::Values(
        KeyCase{"PlainWorldMaterialIsStatic", Material(0, 0, 0, 10), 0, 0, {kStaticRequired, kUber}},
        KeyCase{"EnvmapNeedsBothMaskBytes", Material(1, 0, 0, 10), 0, 0, {kStaticRequired, kUber}},
        KeyCase{"EnvmapWithAlphaBound", Material(2, 1, 0, 10), 0, 0, {kStaticRequired | kEnvmap | kEnvAlpha, kUber}},
        KeyCase{"EnvmapWithoutAlphaBound", Material(1, 2, 0, 10), 0, 0, {kStaticRequired | kEnvmap, kUber}},
        KeyCase{"WorldKeepsNormalMapDropsMorphs", Material(0, 0, 2 | 4 | 8, 10), 0, 0,
                {kStaticRequired | kNormalMapKey, kUber}},
        KeyCase{"PassOneAddsShadowed", Material(0, 0, 0, 10), 0, 1, {kStaticRequired | kShadowed, kUber}},
        KeyCase{"VehicleLosesNormalMapKeepsMorphs", Material(3, 3, 2 | 4 | 8, 10), 5, 0,
                {kCarRequired | kEnvmap | kEnvAlpha | kDamagable | kColoured, kUber}},
        KeyCase{"Bin16InWorldModelIsVehicle", Material(0, 0, 2, 16), 0, 0, {kCarRequired, kUber}},
        KeyCase{"Bin17InWorldModelIsVehicle", Material(0, 0, 0, 17), 0, 1, {kCarRequired | kShadowed, kUber}},
        KeyCase{"Bin16OnCharacterStaysBoned", Material(0, 0, 2 | 8, 16), 6, 0, {kBonedRequired | kNormalMapKey, kUber}},
        KeyCase{"CharacterIsBoned", Material(0, 0, 0, 10), 6, 1, {kBonedRequired | kShadowed, kUber}},
        KeyCase{"Bin25IsHyperLowWhateverItsFlags", Material(3, 3, 2 | 4 | 8, 25), 0, 1, {kHyperLowRequired, kUber}},
        KeyCase{"Bin25OnVehicleStaysCar", Material(0, 0, 0, 25), 5, 0, {kCarRequired, kUber}},
        KeyCase{"Bin34IsShadowEffect", Material(3, 3, 2, 34), 5, 0, {0, kShadow}},
        KeyCase{"Bin43HasNoEffect", Material(0, 0, 0, 43), 0, 0, {0, 0}},
        KeyCase{"Bin44HasNoEffectOnVehicles", Material(0, 0, 0, 44), 5, 1, {0, 0}},
        KeyCase{"Bin19MainPassKeepsOnlyNormalMap", Material(3, 3, 2, 19), 0, 2, {kStaticRequired | kNormalMapKey, kUber}},
        KeyCase{"Bin19OtherPassKeepsEnvmap", Material(3, 3, 0, 19), 0, 0,
                {kStaticRequired | kEnvmap | kEnvAlpha, kUber}},
        KeyCase{"NegativeBinIsOrdinary", Material(0, 0, 0, -112), 0, 0, {kStaticRequired, kUber}}),
    CaseName);

TEST(SelectEffectKey, VariantListUsesItsFirstMaterialAndEmptyListHasNoEffect)
{
    StoreEffectDefinitionMasks();
    std::array<ModelMaterial, 2> variants{};
    variants[0].m_renderBin = 43;   // first: drawn without an effect
    variants[1].m_renderBin = 10;
    // The second material, with bin 10, would give a key, so a null result proves that only the
    // first one is read.
    EXPECT_TRUE(SelectEffectKey(variants, 0, 0).IsNull());
    variants[0].m_renderBin = 10;
    variants[0].m_flagByte = 2;
    EXPECT_EQ(SelectEffectKey(variants, 0, 0), EffectKey(kStaticRequired | kNormalMapKey, kUber));
    EXPECT_EQ(MaterialComponentMask(variants[0]), kNormalMapKey);
    EXPECT_TRUE(SelectEffectKey(std::span<const ModelMaterial>(), 0, 0).IsNull());
    ClearEffectDefinitionMasks();
}

TEST(SelectEffectKey, KeysCarryNoRequiredBitsUntilTheMasksAreStored)
{
    // Cleared first because another test may have left masks stored. The key then holds just
    // 0x1000, and after storing it holds 0x334 | 0x1000 = 0x1334.
    ClearEffectDefinitionMasks();
    EXPECT_EQ(StaticEffectKey(kNormalMapKey), EffectKey(kNormalMapKey, kUber));
    StoreEffectDefinitionMasks();
    EXPECT_EQ(StaticEffectKey(kNormalMapKey), EffectKey(kStaticRequired | kNormalMapKey, kUber));
    EXPECT_EQ(CarEffectKey(0), EffectKey(kCarRequired, kUber));
    EXPECT_EQ(BonedEffectKey(0), EffectKey(kBonedRequired, kUber));
    EXPECT_EQ(HyperLowEffectKey(0x400), EffectKey(kHyperLowRequired | 0x400, kUber));
    // The shadow effect adds no required bits even with the masks stored, so 0x2 comes back
    // unchanged.
    EXPECT_EQ(ShadowEffectKey(0x2), EffectKey(0x2, kShadow));
    ClearEffectDefinitionMasks();
}

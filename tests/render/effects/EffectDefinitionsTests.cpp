/*
 * Pins down the fixed tables that material and effect masks are built from: the bit, name and
 * suffix of each material component, and the file, type and masks of each effect definition. The
 * expected values are written out as literals, so moving a component to another place in its enum
 * shifts its bit and shows up here. The last test covers the separately stored masks, which are
 * shared state and are cleared before and after use.
 */
#include "render/effects/EffectDefinitions.h"
#include "render/effects/MaterialComponents.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(MaterialComponents, BitsFollowRegistrationOrderAndNamesFindThem)
{
    std::set<std::string_view> suffixes;
    for (uint32_t i = 0; i < EMaterialComponent_Count; ++i)
    {
        const MaterialComponent& component = kMaterialComponents.Get(EMaterialComponent(i));
        EXPECT_EQ(component.m_bit, 1u << i) << component.m_name;
        EXPECT_EQ(component.m_nameId, NameId(component.m_name));
        // Comparing addresses shows that the lookup returns the table's own record and not an
        // equal one.
        EXPECT_EQ(FindMaterialComponent(component.m_nameId), &component);
        EXPECT_EQ(component.m_suffix.size(), 3u);
        suffixes.insert(component.m_suffix);
    }
    // A set drops repeats, so a full count means that no two components share a suffix.
    EXPECT_EQ(suffixes.size(), size_t(EMaterialComponent_Count));

    EXPECT_EQ(FindMaterialComponent(NameId("Component_Nothing")), nullptr);
}

TEST(EffectDefinitions, TableHoldsEveryEffectFileWithItsTypeAndMasks)
{
    struct Expected
    {
        const char* m_name;
        const char* m_file;
        EEffectType m_type;
        uint32_t m_required;
        uint32_t m_optional;
    };
    // The uber masks share 0x334 and add a bit where needed: boned adds 0x2 to give 0x336, car
    // adds 0x40 to give 0x374, and hyperlow adds 0x10000 to give 0x10334.
    const Expected expected[] = {
        {"boned", "qwds_uber.fx", EEffectType_Uber, 0x336, 0x1 | 0x80 | 0x1000 | 0x8000},
        {"car", "qwds_uber.fx", EEffectType_Uber, 0x374, 0x1 | 0x80 | 0x8 | 0x800 | 0x2000 | 0x4000 | 0x8000},
        {"static", "qwds_uber.fx", EEffectType_Uber, 0x334, 0x1 | 0x80 | 0x8 | 0x800 | 0x400 | 0x1000 | 0x8000},
        {"shadow", "qwds_shadow.fx", EEffectType_Shadow, 0, 0x2},
        {"hyperlow", "qwds_uber.fx", EEffectType_Uber, 0x10334, 0x400},
        {"particle", "qwds_particle.fx", EEffectType_Particle, 0, 0},
        {"lineparticle", "qwds_lineparticle.fx", EEffectType_LineParticle, 0, 0},
        {"sprite", "QWDS_DRT_SCT.fx", EEffectType_Sprite, 0, 0},
        {"overheadmap", "QWDS_OVERHEAD_MAP.fx", EEffectType_OverheadMap, 0, 0},
        {"postprocesssingletransform", "QWDS_PP_SINGLETRANSFORM.fx", EEffectType_PostProcessSingleTransform, 0, 0},
        {"postprocesscolourthres", "QWDS_PP_COLOUR_THRES.fx", EEffectType_PostProcessColourThres, 0, 0},
        {"postprocess4xtransform", "QWDS_PP_4XTRANSFORM.fx", EEffectType_PostProcess4xTransform, 0, 0},
    };
    EffectDefinitionTable table;
    BuildEffectDefinitions(table);
    // The loop runs to the table's own count, so the expected rows must match it in number and
    // order. A new definition needs a new row here.
    for (uint32_t i = 0; i < kEffectDefinitionCount; ++i)
    {
        SCOPED_TRACE(expected[i].m_name);
        EXPECT_EQ(table[i].m_name, expected[i].m_name);
        EXPECT_EQ(table[i].m_file, expected[i].m_file);
        EXPECT_EQ(table[i].m_type, expected[i].m_type);
        EXPECT_EQ(RequiredMask(table[i]), expected[i].m_required);
        EXPECT_EQ(OptionalMask(table[i]), expected[i].m_optional);
        // The lookup points into the shared table and not into the local copy built above, but
        // both have the same order.
        EXPECT_EQ(FindEffectDefinition(expected[i].m_name), &GetEffectDefinitions()[i]);
    }
    // Definitions are found by their own name: "uber" is a type and part of a file name, not an
    // entry.
    EXPECT_EQ(FindEffectDefinition("uber"), nullptr);
}

TEST(EffectDefinitions, StoredMasksAreTheFirstFiveRequiredMasks)
{
    // The masks are shared by the whole process, so they are cleared first to show that storing
    // fills them, and cleared last for later tests.
    ClearEffectDefinitionMasks();
    EXPECT_EQ(GetEffectDefinitionMasks().m_static, 0u);
    StoreEffectDefinitionMasks();
    const EffectDefinitionMasks& masks = GetEffectDefinitionMasks();
    EXPECT_EQ(masks.m_boned, 0x336u);
    EXPECT_EQ(masks.m_car, 0x374u);
    EXPECT_EQ(masks.m_static, 0x334u);
    EXPECT_EQ(masks.m_shadow, 0u);
    EXPECT_EQ(masks.m_hyperLow, 0x10334u);
    ClearEffectDefinitionMasks();
}

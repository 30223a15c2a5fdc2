/*
 * Lists the renderer's effects with their files, types and material components, and makes the keys
 * under which compiled variants are looked up. BuildEffectDefinitions fills a table;
 * GetEffectDefinitions keeps one such table for lookups, while StoreEffectDefinitionMasks reduces
 * another to the required masks held in s_masks. The key functions read those masks, so the store
 * has to run before them. Before it, or after ClearEffectDefinitionMasks, a key carries only the
 * bits its caller passes.
 */
#include "render/effects/EffectDefinitions.h"

#include <initializer_list>

namespace
{
// Starts as zeros without any code running at startup, so reading it early gives empty masks and
// not undefined values.
constinit EffectDefinitionMasks s_masks{};

// Keeps the components in the order given. Those beyond kMaxComponents are dropped without a
// report, so a longer list needs a larger limit.
EffectDefinition MakeDefinition(std::string_view name, std::string_view file, EEffectType type,
                                std::initializer_list<EMaterialComponent> required,
                                std::initializer_list<EMaterialComponent> optional)
{
    EffectDefinition definition;
    definition.m_name = name;
    definition.m_file = file;
    definition.m_type = type;
    for (const EMaterialComponent component : required)
        if (definition.m_requiredCount < EffectDefinition::kMaxComponents)
            definition.m_required[definition.m_requiredCount++] = component;
    for (const EMaterialComponent component : optional)
        if (definition.m_optionalCount < EffectDefinition::kMaxComponents)
            definition.m_optional[definition.m_optionalCount++] = component;
    return definition;
}

// An empty list gives 0, and a component listed twice sets its bit once. The second loop test
// keeps a count that is too large from reading past the array.
uint32_t MaskOf(const std::array<EMaterialComponent, EffectDefinition::kMaxComponents>& components, uint32_t count)
{
    uint32_t mask = 0;
    for (uint32_t i = 0; i < count && i < EffectDefinition::kMaxComponents; ++i)
        mask |= MaterialComponentBit(components[i]);
    return mask;
}
} // namespace

void BuildEffectDefinitions(EffectDefinitionTable& table)
{
    // The four uber definitions share the uber effect file and its type; their component sets
    // differ.
    constexpr auto Bones = EMaterialComponent_Bones;
    constexpr auto Fog = EMaterialComponent_Fog;
    constexpr auto Camera = EMaterialComponent_Camera;
    constexpr auto Transform = EMaterialComponent_Transform;
    constexpr auto UVScale = EMaterialComponent_UVScaleTransform;
    constexpr auto Lighting = EMaterialComponent_Lighting;
    constexpr auto AM2 = EMaterialComponent_AM2;
    constexpr auto Projection = EMaterialComponent_TextureProjection;
    constexpr auto NormalMap = EMaterialComponent_NormalMap;
    constexpr auto Shadowed = EMaterialComponent_Shadowed;
    constexpr auto Envmap = EMaterialComponent_Envmap;
    constexpr auto EnvAlpha = EMaterialComponent_EnvAlphaBound;
    constexpr auto VertexLighting = EMaterialComponent_VertexLighting;

    // Fog, camera, transform, UV scale and lighting are required by each uber definition. Boned,
    // car and hyperlow add one component of their own and static adds none, so it is that extra
    // bit, not the type, that separates their keys.
    table[EEffectDefinition_Boned] = MakeDefinition("boned", "qwds_uber.fx", EEffectType_Uber,
                                                    {Bones, Fog, Camera, Transform, UVScale, Lighting},
                                                    {AM2, Projection, NormalMap, Shadowed});
    table[EEffectDefinition_Car] =
        MakeDefinition("car", "qwds_uber.fx", EEffectType_Uber,
                       {EMaterialComponent_LinearMorph, Fog, Camera, Transform, UVScale, Lighting},
                       {AM2, Projection, Envmap, EnvAlpha, EMaterialComponent_LinearMorphDamagable,
                        EMaterialComponent_LinearMorphColoured, Shadowed});
    table[EEffectDefinition_Static] =
        MakeDefinition("static", "qwds_uber.fx", EEffectType_Uber, {Fog, Camera, Transform, UVScale, Lighting},
                       {AM2, Projection, Envmap, EnvAlpha, VertexLighting, NormalMap, Shadowed});
    // Requires nothing, so its stored mask is 0; bones are the one choice a shadow variant has.
    table[EEffectDefinition_Shadow] = MakeDefinition("shadow", "qwds_shadow.fx", EEffectType_Shadow, {}, {Bones});
    table[EEffectDefinition_HyperLow] =
        MakeDefinition("hyperlow", "qwds_uber.fx", EEffectType_Uber,
                       {Fog, Camera, Transform, UVScale, Lighting, EMaterialComponent_HyperLow}, {VertexLighting});
    // From here on the definitions have no components. Both their masks are 0, and only the effect
    // type distinguishes them.
    table[5] = MakeDefinition("particle", "qwds_particle.fx", EEffectType_Particle, {}, {});
    table[6] = MakeDefinition("lineparticle", "qwds_lineparticle.fx", EEffectType_LineParticle, {}, {});
    table[7] = MakeDefinition("sprite", "QWDS_DRT_SCT.fx", EEffectType_Sprite, {}, {});
    table[8] = MakeDefinition("overheadmap", "QWDS_OVERHEAD_MAP.fx", EEffectType_OverheadMap, {}, {});
    table[9] = MakeDefinition("postprocesssingletransform", "QWDS_PP_SINGLETRANSFORM.fx",
                              EEffectType_PostProcessSingleTransform, {}, {});
    table[10] = MakeDefinition("postprocesscolourthres", "QWDS_PP_COLOUR_THRES.fx", EEffectType_PostProcessColourThres,
                               {}, {});
    table[11] = MakeDefinition("postprocess4xtransform", "QWDS_PP_4XTRANSFORM.fx", EEffectType_PostProcess4xTransform,
                               {}, {});
}

// Built on the first call and kept until the program ends, so references and pointers into it stay
// valid. It does not depend on the stored masks.
const EffectDefinitionTable& GetEffectDefinitions()
{
    static const EffectDefinitionTable s_table = [] {
        EffectDefinitionTable table;
        BuildEffectDefinitions(table);
        return table;
    }();
    return s_table;
}

// Compares the whole name with case, and returns a pointer into the shared table that the caller
// must not free.
const EffectDefinition* FindEffectDefinition(std::string_view name)
{
    for (const EffectDefinition& definition : GetEffectDefinitions())
        if (definition.m_name == name)
            return &definition;
    return nullptr;
}

uint32_t RequiredMask(const EffectDefinition& definition)
{
    return MaskOf(definition.m_required, definition.m_requiredCount);
}

// The key functions do not consult this mask: they accept bits that the definition does not list.
uint32_t OptionalMask(const EffectDefinition& definition)
{
    return MaskOf(definition.m_optional, definition.m_optionalCount);
}

// Only required components go into the stored masks; optional ones reach a key through the
// caller's mask. Works from a table of its own, and calling it again stores the same values.
void StoreEffectDefinitionMasks()
{
    EffectDefinitionTable table;
    BuildEffectDefinitions(table);
    s_masks.m_boned = RequiredMask(table[EEffectDefinition_Boned]);
    s_masks.m_car = RequiredMask(table[EEffectDefinition_Car]);
    s_masks.m_static = RequiredMask(table[EEffectDefinition_Static]);
    s_masks.m_shadow = RequiredMask(table[EEffectDefinition_Shadow]);
    s_masks.m_hyperLow = RequiredMask(table[EEffectDefinition_HyperLow]);
}

void ClearEffectDefinitionMasks()
{
    s_masks = {};
}

// Refers to the live masks, so a later store or clear shows through a reference that was kept.
const EffectDefinitionMasks& GetEffectDefinitionMasks()
{
    return s_masks;
}

// The caller's bits are added to the required ones, so passing 0 gives the car variant without
// optional components, and repeating a required bit changes nothing.
EffectKey CarEffectKey(uint32_t mask)
{
    return {s_masks.m_car | mask, EEffectType_Uber};
}

EffectKey BonedEffectKey(uint32_t mask)
{
    return {s_masks.m_boned | mask, EEffectType_Uber};
}

// Because the static set lies wholly within the boned one, passing the bones bit here gives the
// same key as BonedEffectKey(0).
EffectKey StaticEffectKey(uint32_t mask)
{
    return {s_masks.m_static | mask, EEffectType_Uber};
}

EffectKey HyperLowEffectKey(uint32_t mask)
{
    return {s_masks.m_hyperLow | mask, EEffectType_Uber};
}

// With a required mask of 0 the caller's mask goes through unchanged, and the shadow type keeps
// the key apart from an uber key with equal bits.
EffectKey ShadowEffectKey(uint32_t mask)
{
    return {s_masks.m_shadow | mask, EEffectType_Shadow};
}

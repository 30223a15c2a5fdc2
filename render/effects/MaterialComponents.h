#pragma once

#include "render/effects/NameId.h"

#include <array>
#include <cstdint>
#include <string_view>

/// The optional features an effect file can be compiled with. The order is the registration
/// order, which fixes each component's bit (1 << index) and therefore every effect key stored in
/// the effect archive: never reorder.
enum EMaterialComponent : uint32_t
{
    EMaterialComponent_AM2 = 0,
    EMaterialComponent_Bones,
    EMaterialComponent_Camera,
    EMaterialComponent_Envmap,
    EMaterialComponent_Fog,
    EMaterialComponent_Lighting,
    EMaterialComponent_LinearMorph,
    EMaterialComponent_TextureProjection,
    EMaterialComponent_Transform,
    EMaterialComponent_UVScaleTransform,
    EMaterialComponent_VertexLighting,
    EMaterialComponent_EnvAlphaBound,
    EMaterialComponent_NormalMap,
    EMaterialComponent_LinearMorphDamagable,
    EMaterialComponent_LinearMorphColoured,
    EMaterialComponent_Shadowed,
    EMaterialComponent_HyperLow,
    EMaterialComponent_Count,
};

/// One material component: its name (also the name of the effect's boolean parameter and of the
/// #if symbol in the effect sources), the hash of that name, its mask bit, and the suffix that
/// names compiled variants ("_fo" for Fog ...).
struct MaterialComponent
{
    uint32_t m_nameId = 0;
    uint32_t m_bit = 0;
    std::string_view m_name;
    std::string_view m_suffix;
};

/// The registered components, in registration order. Registration is done once, at compile time,
/// so no static initialiser of another file can see a component before its bit is fixed.
class MaterialComponentTable
{
public:
    /// Registers the next component: hashes its name and takes the next bit. Registering past
    /// the table's size is refused (answers the last entry unchanged).
    constexpr const MaterialComponent& Register(std::string_view name, std::string_view suffix)
    {
        if (m_count >= EMaterialComponent_Count)
            return m_components[EMaterialComponent_Count - 1];
        MaterialComponent& component = m_components[m_count];
        component = {NameId(name), 1u << m_count, name, suffix};
        ++m_count;
        return component;
    }

    constexpr uint32_t Count() const { return m_count; }
    constexpr const MaterialComponent& Get(EMaterialComponent component) const { return m_components[component]; }
    /// The component with that name hash, or null.
    constexpr const MaterialComponent* FindByNameId(uint32_t nameId) const
    {
        for (uint32_t i = 0; i < m_count; ++i)
            if (m_components[i].m_nameId == nameId)
                return &m_components[i];
        return nullptr;
    }

private:
    std::array<MaterialComponent, EMaterialComponent_Count> m_components{};
    uint32_t m_count = 0;
};

/// The table with every component registered in its fixed order.
constexpr MaterialComponentTable BuildMaterialComponents()
{
    MaterialComponentTable table;
    table.Register("Component_AM2", "_a2");
    table.Register("Component_Bones", "_bo");
    table.Register("Component_Camera", "_ca");
    table.Register("Component_Envmap", "_ev");
    table.Register("Component_Fog", "_fo");
    table.Register("Component_Lighting", "_li");
    table.Register("Component_LinearMorph", "_lm");
    table.Register("Component_TextureProjection", "_tp");
    table.Register("Component_Transform", "_tr");
    table.Register("Component_UVScaleTransform", "_uv");
    table.Register("Component_VertexLighting", "_vl");
    table.Register("g_bEnvAlphaBound", "_eb");
    table.Register("Component_NormalMap", "_nm");
    table.Register("Component_LinearMorphDamagable", "_dm");
    table.Register("Component_LinearMorphColoured", "_co");
    table.Register("Component_Shadowed", "_sh");
    table.Register("Component_HyperLow", "_hl");
    return table;
}

inline constexpr MaterialComponentTable kMaterialComponents = BuildMaterialComponents();
static_assert(kMaterialComponents.Count() == EMaterialComponent_Count, "every component is registered");

/// The mask bit of one component.
constexpr uint32_t MaterialComponentBit(EMaterialComponent component)
{
    return kMaterialComponents.Get(component).m_bit;
}

// The bits the draw code adds or removes by name.
inline constexpr uint32_t kComponentBitAM2 = MaterialComponentBit(EMaterialComponent_AM2);
inline constexpr uint32_t kComponentBitBones = MaterialComponentBit(EMaterialComponent_Bones);
inline constexpr uint32_t kComponentBitEnvmap = MaterialComponentBit(EMaterialComponent_Envmap);
inline constexpr uint32_t kComponentBitTextureProjection = MaterialComponentBit(EMaterialComponent_TextureProjection);
inline constexpr uint32_t kComponentBitVertexLighting = MaterialComponentBit(EMaterialComponent_VertexLighting);
inline constexpr uint32_t kComponentBitEnvAlphaBound = MaterialComponentBit(EMaterialComponent_EnvAlphaBound);
inline constexpr uint32_t kComponentBitNormalMap = MaterialComponentBit(EMaterialComponent_NormalMap);
inline constexpr uint32_t kComponentBitLinearMorphDamagable = MaterialComponentBit(EMaterialComponent_LinearMorphDamagable);
inline constexpr uint32_t kComponentBitLinearMorphColoured = MaterialComponentBit(EMaterialComponent_LinearMorphColoured);
inline constexpr uint32_t kComponentBitShadowed = MaterialComponentBit(EMaterialComponent_Shadowed);
inline constexpr uint32_t kComponentBitHyperLow = MaterialComponentBit(EMaterialComponent_HyperLow);

// Stored effect archives carry these bits and suffixes in their keys.
static_assert(MaterialComponentBit(EMaterialComponent_Fog) == 0x10u, "stored effect keys");
static_assert(kMaterialComponents.Get(EMaterialComponent_Fog).m_suffix == "_fo", "stored variant names");
static_assert(kComponentBitEnvAlphaBound == 0x800u, "stored effect keys");
static_assert(kComponentBitHyperLow == 0x10000u, "stored effect keys");

/// Every component bit.
inline constexpr uint32_t kAllMaterialComponentBits = (1u << EMaterialComponent_Count) - 1u;

/// The component with that name hash, or null.
const MaterialComponent* FindMaterialComponent(uint32_t nameId);

#pragma once

#include "render/resources/ModelData.h"
#include "render/resources/ModelFormat.h"
#include "render/resources/PrimitiveGroup.h"
#include "render/core/RenderHandleTables.h"

#include "core/maths/Vector4.h"

#include <cstdint>

class ModelContainer;
class RendererState;

/// One of a submodel's draw lists: the flag bits that select it and its entries.
struct DrawSubmitList
{
    uint32_t m_flagMask = 0;
    const ModelDrawEntryInfo* m_entries = nullptr;
    uint32_t m_entryCount = 0;
};

/// A submodel as draw submission reads it: its box, the type and lighting kind it branches on, the
/// scale of its packed vertices, and its seven draw lists over the container's primitive groups.
struct DrawSubmitModel
{
    /// Model types with their own draw rules.
    static constexpr uint32_t kTypeNoProjection = 7;     ///< never takes the projected headlights
    static constexpr uint32_t kTypeFullAmbient = 11;     ///< lit by a plain white ambient light
    /// Lighting kinds that take an emissive pair, and the one lit like kTypeFullAmbient.
    static constexpr uint32_t kLightingNightEmissive = 2;
    static constexpr uint32_t kLightingSecondEmissive = 3;
    static constexpr uint32_t kLightingThirdEmissive = 1;
    static constexpr uint32_t kLightingFullAmbient = 4;

    const RenderSubmodel* m_box = nullptr;   ///< bounding box corners in model space
    uint32_t m_type = 0;
    uint32_t m_lightingKind = 0;
    Vector4 m_vertexScale{1.0f, 1.0f, 1.0f, 1.0f};
    DrawSubmitList m_lists[ModelFormat::kDrawListCount];
    const PrimitiveGroup* m_groups = nullptr;
    uint32_t m_groupCount = 0;

    /// The group at an index, or null past the container's groups.
    const PrimitiveGroup* GetGroup(uint32_t index) const
    {
        return m_groups != nullptr && index < m_groupCount ? &m_groups[index] : nullptr;
    }
    /// Whether it takes the white ambient light instead of the one it is given.
    bool TakesFullAmbient() const
    {
        return m_type == kTypeFullAmbient || m_lightingKind == kLightingFullAmbient;
    }
};

/// The submission view of a loaded model's submodel, with the lighting kind and vertex scale its
/// record carries (a record without a scale draws unscaled). False, `out` untouched, for a
/// submodel the container does not hold.
bool MakeDrawSubmitModel(ModelContainer& container, uint32_t submodel, DrawSubmitModel& out);

/// The submission view of the model submodel a render handle names: false when the handle names
/// no model container or no submodel of it.
bool ResolveDrawSubmitModel(RendererState& state, uint32_t handle, DrawSubmitModel& out);

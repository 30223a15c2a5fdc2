#pragma once

#include "render/effects/GeometryRecord.h"
#include "render/core/RenderHandleTables.h"

#include <cstdint>

/// A primitive group of a loaded model: the material handle it draws with (rewritten by the
/// load), the material list it resolved to, and its geometry record once built.
struct PrimitiveGroup
{
    uint32_t m_materialHandle = 0;
    RenderMaterialList* m_materialList = nullptr;   ///< null: no material (the group is not drawn)
    bool m_resolved = false;
    bool m_pending = true;                           ///< still to be built
    bool m_built = false;
    GeometryRecord m_geometry = {};
};

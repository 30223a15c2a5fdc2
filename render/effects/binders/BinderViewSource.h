#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"

#include <cstdint>

/// What the component binders read of the view that submitted a packet, by view index: its
/// matrices and its fog. The renderer installs the source that answers from its views; until then
/// (and for an index no view holds) the default answers identity matrices and no fog.
class BinderViewSource
{
public:
    virtual ~BinderViewSource() = default;

    /// The world-to-screen matrix of the renderer's per-view table.
    virtual Matrix44 GetWorldToScreen(uint32_t viewIndex) const;
    virtual Matrix44 GetCameraToScreen(uint32_t viewIndex) const;
    virtual Matrix44 GetCameraToWorld(uint32_t viewIndex) const;
    /// The view's fog parameters and fog colour.
    virtual void GetFogParams(uint32_t viewIndex, Vector4& params, Vector4& colour) const;

    /// The installed source (the default one when none is).
    static const BinderViewSource& Get();
    /// Installs a source; null puts the default back. The source must outlive its installation.
    static void Install(const BinderViewSource* source);
};

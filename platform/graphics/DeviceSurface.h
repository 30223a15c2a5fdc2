#pragma once

#include "platform/graphics/DeviceObject.h"
#include "platform/graphics/GraphicsTypes.h"

/// A surface: the device's back buffer or depth buffer, a depth-stencil surface, or one level of
/// a texture (whose reference count it then shares). Render targets and depth buffers are set
/// through surfaces.
class DeviceSurface : public DeviceObject
{
public:
    virtual SurfaceDesc GetDesc() const = 0;
};

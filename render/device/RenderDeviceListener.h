#pragma once

#include "platform/graphics/GraphicsRenderStates.h"

#include <cstdint>

/// The groups of device-owned objects that must be released before the device is reset and made
/// again after it. Each group has at most one listener; the device walks them in a fixed order.
enum ERenderDeviceClient
{
    ERenderDeviceClient_StateCache,      ///< the render state cache: nothing at loss, back to its defaults at reset
    ERenderDeviceClient_Effects,         ///< every compiled effect of the resource registry
    ERenderDeviceClient_IndexBuffers,    ///< the index buffer handle pool (dynamic buffers)
    ERenderDeviceClient_VertexBuffers,   ///< the vertex buffer handle pool (dynamic buffers)
    ERenderDeviceClient_Textures,        ///< the texture handle pool (render targets, depth surfaces, back buffer)
    ERenderDeviceClient_Rings,           ///< the dynamic vertex and index rings; also made at device creation and released at shutdown
    ERenderDeviceClient_Count,
};

/// One group of objects that live in device memory and do not survive a device reset.
///
/// At a reset the device calls, in this order: state cache, (its own queries), effects, index
/// buffers, vertex buffers, textures, rings with OnDeviceLost; then after the reset rings,
/// textures, vertex buffers, index buffers, effects, state cache with OnDeviceReset, then (its own
/// gamma ramp and queries). The rings listener is also told OnDeviceReset once the device is
/// created and OnDeviceLost at shutdown, so the rings live exactly as long as the device.
class RenderDeviceListener
{
public:
    virtual ~RenderDeviceListener() = default;

    /// Release every object of the group that lives in device memory; keep what is needed to
    /// make it again (descriptors, shadow copies).
    virtual void OnDeviceLost() = 0;
    /// Make the released objects again on the (reset) device.
    virtual void OnDeviceReset() = 0;
};

/// The render state cache as the device uses it: a loss/reset listener (its reset runs ResetAll)
/// that also takes one-shot render state requests, such as the antialiasing switch.
class RenderDeviceStateCache : public RenderDeviceListener
{
public:
    /// Sends the value at the next flush, then requests the state's default again.
    virtual void RequestRenderState(ERenderState state, uint32_t value) = 0;
};

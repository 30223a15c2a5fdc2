#pragma once

#include "platform/graphics/DeviceObject.h"
#include "platform/graphics/GraphicsDrawTypes.h"
#include "platform/graphics/GraphicsResult.h"

#include <cstdint>

/// An occlusion query: counts the samples that pass the depth and stencil tests between its
/// Begin and End issues.
class DeviceQuery : public DeviceObject
{
public:
    /// Begins or ends the counted bracket.
    virtual DeviceResult Issue(EQueryIssue issue) = 0;
    /// Reads the count without waiting: Ok with `samples` set when the result is in, False when
    /// it is not in yet, DeviceLost when the device was lost meanwhile.
    virtual DeviceResult GetData(uint32_t& samples) = 0;
};

#pragma once

#include "platform/graphics/DeviceObject.h"
#include "platform/graphics/GraphicsDrawTypes.h"

#include <span>

/// A vertex layout made from a list of vertex elements.
class DeviceVertexDeclaration : public DeviceObject
{
public:
    /// The elements it was made from (without an end marker).
    virtual std::span<const VertexElement> GetElements() const = 0;
};

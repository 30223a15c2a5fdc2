#pragma once

#include "core/maths/Vector4.h"

/// Something with a place in the world that others follow (the player object, a mission actor).
class PositionedObject
{
public:
    virtual ~PositionedObject() = default;
    virtual Vector4 GetPosition() const = 0;
};

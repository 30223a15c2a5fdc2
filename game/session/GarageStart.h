#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

/// Where the player stands when a level starts at the garage a profile names.
class GarageStart
{
public:
    /// The level's start position for every garage index; false without a level list.
    static bool GetStartPosition(int32_t garage, Vector4& out);
};

#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

/// Where the player stands when a level starts at one of the city's garages. Until the garages
/// are placed in the city this answers the level's start position for every garage; false when
/// there is no level list.
bool GetGaragePosition(int32_t garage, Vector4& out);

#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

/// The fixed places the pause map teleports to and the pause menu's mission replays start from:
/// 58 entries of {fade flag, x, y, z}. Entries 0-2 come without a fade, the others behind a short
/// black one.
namespace MissionStartLocations
{
inline constexpr uint32_t kCount = 58;

struct Location
{
    bool m_fade;
    float m_x;
    float m_y;
    float m_z;
};

/// The entry at an index; null past the table.
const Location* Get(uint32_t index);
/// The entry as a point (w 1).
Vector4 PositionOf(const Location& location);
} // namespace MissionStartLocations

#pragma once

#include "world/static/PackedPlacement.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

/// An instance block as the builder lays it out: the set id, the placements in order and the five
/// bounds A-E that cut them into ranges ([0, A) and [D, E) always batched, [B, D) may become props,
/// [A, B), [C, D) and [E, count) may carry an animation).
struct StaticInstanceBlockSpec
{
    uint32_t m_setId = 0;
    std::vector<PlacementFields> m_placements;
    std::array<uint16_t, 5> m_bounds = {};
};

/// Writes "GEBI" data: head {0 offset of the placements, 4 set id, 8 u16 placement count, 12-20
/// the u16 bounds A-E}, then the 16-byte packed placements from offset 32.
namespace StaticInstanceBlockWriter
{
inline constexpr uint32_t kPlacementsAt = 32;
/// Placements a set's activation bits cover.
inline constexpr uint32_t kMaxPlacements = 4128;

/// The data; false with a one-line reason for more than 4128 placements or bounds out of order or
/// past the count.
[[nodiscard]] bool Write(const StaticInstanceBlockSpec& spec, std::vector<uint8_t>& out, std::string& error);
}

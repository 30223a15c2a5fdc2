#include "ui/hud/MissionStartLocations.h"

#include <array>
#include <utility>

namespace
{
using MissionStartLocations::Location;

/// The demo city's start points: where play starts on the ring road's south side, the ring road's
/// north and east sides, and the city centre (the ring's centre line is 424 m from the middle).
constexpr Location kDemoPoints[] = {
    {true, 0.0f, 0.5f, -424.0f},
    {true, 0.0f, 0.5f, 424.0f},
    {true, 424.0f, 0.5f, 0.0f},
    {true, 0.0f, 0.5f, 0.0f},
};

constexpr Location MakeEntry(uint32_t index)
{
    switch (index)
    {
    case 0: return {false, 2455.0f, 40.1f, -4340.0f};
    case 1: return {false, 4539.0f, 19.7f, -540.0f};
    case 2: return {false, -2166.0f, 0.1f, 3787.3f};
    case 3: return {true, 2444.97f, 39.86f, -4360.02f};
    default: return kDemoPoints[(index - 4) % (sizeof kDemoPoints / sizeof kDemoPoints[0])];
    }
}

template <uint32_t... Index>
constexpr auto MakeTable(std::integer_sequence<uint32_t, Index...>)
{
    return std::array<Location, sizeof...(Index)>{MakeEntry(Index)...};
}

constexpr auto kLocations = MakeTable(std::make_integer_sequence<uint32_t, MissionStartLocations::kCount>{});
} // namespace

const MissionStartLocations::Location* MissionStartLocations::Get(uint32_t index)
{
    return index < kCount ? &kLocations[index] : nullptr;
}

Vector4 MissionStartLocations::PositionOf(const Location& location)
{
    return Vector4(location.m_x, location.m_y, location.m_z, 1.0f);
}

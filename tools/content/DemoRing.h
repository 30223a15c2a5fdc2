#pragma once

/// The demo city's ring road, in one place: every format that must agree on where the road runs
/// (ground, static world, layout, level list, road network) is written from these numbers.
/// Metres; x east, z north, y up; the ring is a square round the middle region.
namespace DemoRing
{
/// Half the side of the square the road's centre line draws.
inline constexpr float kCentreHalfSide = 424.0f;
/// Half the road's width, kerb to kerb.
inline constexpr float kRoadHalfWidth = 6.0f;
/// Width of each kerb beside the road.
inline constexpr float kKerbWidth = 2.0f;
} // namespace DemoRing

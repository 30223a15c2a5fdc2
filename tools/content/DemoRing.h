#pragma once

#include <cstdint>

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

/// The middle of the inner kerbs, from the city's middle: the line the lamp posts and bins stand on.
inline constexpr float kInnerKerbLine = kCentreHalfSide - kRoadHalfWidth - 0.5f * kKerbWidth;

/// Where cars park: beside each kerb, this far from the road's centre line (the middle of a car
/// standing against the kerb), leaving a lane each way between the parked rows.
inline constexpr float kParkingOffset = kRoadHalfWidth - 1.25f;
/// The half width of the lanes' band about the centre line that parked cars keep clear of.
inline constexpr float kLanesHalfWidth = kParkingOffset - 1.25f;

/// Where play starts in either era: on the ring road's south side, on its centre line, half a
/// metre up; w 1.
inline constexpr float kStartPosition[4] = {0.0f, 0.5f, -kCentreHalfSide, 1.0f};

/// One place the level list names, with its position.
struct StartPoint
{
    const char* m_name;
    float m_position[4];
};
/// The development start points.
inline constexpr StartPoint kStartPoints[] = {
    {"Ring road north", {0.0f, 0.5f, kCentreHalfSide, 1.0f}},
    {"Ring road east", {kCentreHalfSide, 0.5f, 0.0f, 1.0f}},
    {"City centre", {0.0f, 0.5f, 0.0f, 1.0f}},
};

/// The underpass: a passage along z under the ring road's south side, west of the start, its
/// floor below the road, with a ramp down to it from the ground at each end (from the inside of
/// the ring to the south and from the outside to the north). Its middle lies on the road's
/// centre line.
inline constexpr float kUnderpassX = -84.0f;
inline constexpr float kUnderpassZ = -kCentreHalfSide;
inline constexpr float kUnderpassFloorY = -4.0f;
/// Half its length (along z): its ends lie 8 m beyond the outer edges of the kerbs.
inline constexpr float kUnderpassHalfLength = kRoadHalfWidth + kKerbWidth + 8.0f;
/// Half its width (along x) and its height above the floor.
inline constexpr float kUnderpassHalfWidth = 4.0f;
inline constexpr float kUnderpassHeight = 3.5f;
/// Each ramp's length along z, from its end of the passage to the ground.
inline constexpr float kUnderpassRampLength = 48.0f;
/// How far round the passage the streamer loads it.
inline constexpr float kUnderpassLoadRadius = 40.0f + kUnderpassRampLength;

/// The harbour basin beside the ring road's west side, south of the tower: its west, east, south
/// and north edges (on the ground cells' lattice), its floor and the water's surface (ground type
/// 17) in it.
inline constexpr float kHarbourWest = -520.0f;
inline constexpr float kHarbourEast = -440.0f;
inline constexpr float kHarbourSouth = -80.0f;
inline constexpr float kHarbourNorth = 80.0f;
inline constexpr float kHarbourFloorY = -6.0f;
inline constexpr float kHarbourWaterY = -2.0f;
inline constexpr uint8_t kWaterSurfaceType = 17;
/// Whether a point of the ground lies in the basin.
inline constexpr bool InHarbour(float x, float z)
{
    return x >= kHarbourWest && x < kHarbourEast && z >= kHarbourSouth && z < kHarbourNorth;
}
} // namespace DemoRing

#pragma once

#include <cstdint>
#include <numbers>

/// The city's four garages, in one place: the game places the edited vehicle, the vehicles that
/// leave and the player on foot from these numbers, and the content builder puts the garage
/// buildings there. Metres (x east, y up, z north; w 1); garage headings in degrees, exit headings
/// in radians.
///
/// Each garage stands beside the demo ring road (centre line at x, z = ±424) with its vehicle exit
/// on the road's centre line: 0 north of the north side, 1 inside the west side by the harbour,
/// 2 inside the east side, 3 (the safehouse) in the middle region. The exits keep their offsets
/// from their garage.
namespace GarageTable
{
inline constexpr int32_t kGarageCount = 4;
/// The garage that exists only once the story has opened it.
inline constexpr int32_t kSafehouse = 3;

struct Garage
{
    const char* m_name;
    float m_position[4];
    float m_heading;
    float m_vehicleExit[4];
    float m_vehicleExitHeading;
    /// Where a player who leaves without a vehicle stands.
    float m_footExit[4];
};

inline constexpr float kPi = std::numbers::pi_v<float>;

inline constexpr Garage kGarages[kGarageCount] = {
    {"northpoint",
     {200.0f, 0.1f, 442.0f, 1.0f},
     180.0f,
     {201.0f, 0.1f, 424.0f, 1.0f},
     kPi,
     {208.0f, 1.299f, 429.0f, 1.0f}},
    {"westshore",
     {-408.0f, 0.1f, 120.0f, 1.0f},
     270.0f,
     {-424.0f, 0.1f, 120.0f, 1.0f},
     -kPi / 2.0f,
     {-421.867f, 1.318f, 113.202f, 1.0f}},
    {"airfield",
     {408.0f, 0.1f, 200.0f, 1.0f},
     90.0f,
     {424.0f, 0.1f, 200.0f, 1.0f},
     kPi / 2.0f,
     {422.82f, 1.325f, 206.548f, 1.0f}},
    // The safehouse's vehicle exit is the garage itself; a player on foot leaves beside it.
    {"safehouse", {150.0f, 0.0f, 150.0f, 1.0f}, 0.0f, {150.0f, 0.0f, 150.0f, 1.0f}, 0.0f, {154.0f, 1.2f, 150.0f, 1.0f}},
};
} // namespace GarageTable

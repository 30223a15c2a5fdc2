#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

/// Officers on foot left without a target walk to free police vehicles near them: each pair scores
/// 625 - d² (nothing beyond 25 m), and the best pair is taken until none scores.
namespace PoliceDispatchPairing
{
inline constexpr uint32_t kMaxVehicles = 5;
inline constexpr uint32_t kMaxOfficers = 10;
inline constexpr float kReachSq = 625.0f;
inline constexpr uint32_t kUnpaired = 0xFFFFFFFFu;

/// The pair score of an officer and a vehicle, at least 0.
float Score(const Vector4& officer, const Vector4& vehicle);

/// For each officer the vehicle it boards (an index into `vehicles`) or kUnpaired; each vehicle
/// takes one officer. Answers how many were paired.
uint32_t Pair(const Vector4* officers, uint32_t officerCount, const Vector4* vehicles, uint32_t vehicleCount,
              uint32_t* vehicleOfOfficer);
} // namespace PoliceDispatchPairing

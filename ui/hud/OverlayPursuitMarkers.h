#pragma once

// The red arrows at the bottom of the screen for chasing vehicles ahead of the player.

#include "core/maths/Vector4.h"

#include <cstdint>

inline constexpr float kPursuitMarkerTop = 0.9f;
inline constexpr float kPursuitMarkerSize = 0.08f;
/// Vehicles farther than this (heights ignored) get no arrow.
inline constexpr float kPursuitMarkerRange = 90.0f;
/// Vehicles whose direction makes a smaller dot product with the player's forward get no arrow.
inline constexpr float kPursuitMarkerCone = 0.6f;
/// A police channel counts from this value of the response for the player's vehicle.
inline constexpr float kPursuitPoliceThreshold = 0.0001f;

/// The player and the chasing vehicles that count this frame.
struct PursuitMarkerScene
{
    static constexpr uint32_t kMaxVehicles = 32;

    Vector4 m_playerPosition;
    Vector4 m_playerForward;   ///< made horizontal and normalised
    Vector4 m_vehicles[kMaxVehicles];
    uint32_t m_vehicleCount = 0;
};

struct PursuitMarkerQuad
{
    float m_x = 0.0f;
    float m_alpha = 0.0f;
};

/// Where the arrow of a vehicle goes: false when the vehicle is too far or not ahead.
bool PlacePursuitMarker(const Vector4& player, const Vector4& forward, const Vector4& vehicle, PursuitMarkerQuad& quad);

/// Fills the scene: false when the player sits in no vehicle that shows pursuit markers. The
/// vehicles of the police channels count while the police response rates the player's vehicle on
/// that channel; the mission vehicles always count.
bool GatherPursuitMarkerScene(PursuitMarkerScene& scene);

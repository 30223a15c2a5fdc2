#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

class PedestrianManager;
class TrafficAgent;
class TrafficOccupant;

/// Whether an occupant gets out of its stopped car, and to which side it flees: as a swerve's
/// side, 1 left and 0 right of the car's heading; none when it gets out normally.
struct OccupantExit
{
    static constexpr int32_t kNoSide = -1;
    static constexpr int32_t kLeftSide = 1;
    static constexpr int32_t kRightSide = 0;

    bool m_leave = false;
    int32_t m_side = kNoSide;
};

/// What the occupant's decision reads of its character and around it.
struct OccupantExitScene
{
    /// The character's condition (0 to 1) and place.
    float m_health = 1.0f;
    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    /// Where the player's character is, when it is near; null otherwise.
    const Vector4* m_player = nullptr;
    /// Asked whether a pavement lies within the character's reach; none: no pavement.
    const PedestrianManager* m_pedestrians = nullptr;
};

/// Decides whether the driver of a stopped traffic car gets out: its patience run out while the
/// car is marked, or off its route or rammed (a driver who reacts); the car told to swerve (an
/// unhurt driver only with a pavement in reach); a driver who reacts with the player on foot
/// between 3 m and 40 m ahead. The patience runs down by a third each time it is asked.
OccupantExit DecideOccupantExit(TrafficOccupant& occupant, const TrafficAgent& agent, const OccupantExitScene& scene);

#pragma once

#include "core/maths/Matrix44.h"

#include <cstdint>

/// Where the player comes back after a death or a restart, as the mission system stores it.
/// Process-wide; main thread only.
struct RespawnPoint
{
    bool m_available = false;
    Matrix44 m_placement = Matrix44::Identity();   ///< row 3 is the position
    int32_t m_missionId = 0;                       ///< the mission reactivated by the respawn
    bool m_withVehicle = false;                    ///< the player comes back in a vehicle
    bool m_vehiclePresent = false;                 ///< that vehicle still exists in the world
    uint16_t m_vehicleModel = 0;

    static RespawnPoint& Get();
};

#pragma once

#include "core/maths/Matrix44.h"

#include <cstdint>

/// Where the player comes back after a death or a restart, as the mission progress tree stores it
/// when a mission starts. Process-wide; main thread only.
struct RespawnPoint
{
    bool m_available = false;
    Matrix44 m_placement = Matrix44::Identity();   ///< row 3 is the position
    /// The placement is the mission's start place rather than where the player stood.
    bool m_matrixTaken = false;
    int32_t m_missionId = 0;                       ///< the mission reactivated by the respawn
    bool m_withVehicle = false;                    ///< the player comes back in a vehicle
    bool m_vehiclePresent = false;                 ///< that vehicle still exists in the world
    uint16_t m_vehicleModel = 0;

    /// Clears the valid and matrix-taken flags: no restart from here.
    void Invalidate()
    {
        m_available = false;
        m_matrixTaken = false;
    }

    static RespawnPoint& Get();
};

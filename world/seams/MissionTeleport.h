#pragma once

#include "core/maths/Matrix44.h"

#include <cstdint>

class VehicleBody;

/// How a mission moves the player: it hands the session's teleport state its target and has play
/// switch to it. The session installs its own; the least one has no teleport state and starts
/// nothing.
class MissionTeleport
{
public:
    virtual ~MissionTeleport() = default;
    /// To a placement, with the vehicle the player sits in when `withVehicle`; false when no
    /// teleport could start.
    virtual bool TeleportTo(const Matrix44& /*target*/, bool /*withVehicle*/) { return false; }
    /// Into the vehicle at the seat; false when no teleport could start.
    virtual bool TeleportIntoVehicle(VehicleBody* /*vehicle*/, int32_t /*seat*/) { return false; }

    /// The installed teleport (the least one until the session installs its own).
    static MissionTeleport& Get();
    /// Null: the least one again.
    static void Install(MissionTeleport* teleport);
};

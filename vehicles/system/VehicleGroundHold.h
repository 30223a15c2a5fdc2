#pragma once

#include <cstdint>

class VehicleBody;

/// Keeps a vehicle that is not the player's from falling out of the world where the city's ground
/// has streamed out far from the player: with no ground loaded below it, the vehicle is frozen where
/// it stands (its drive, brake and steering cleared, nothing integrated) and let go as soon as ground
/// is loaded below it again. Only a vehicle this hold froze is let go: one that a mission or the
/// garage froze, or made kinematic, is left as it is. The ground is asked through the vehicles'
/// ground source a few times a second per vehicle, the vehicles spread over the steps; without an
/// installed source (no level) nothing is held.
class VehicleGroundHold
{
public:
    /// Each vehicle's ground is probed once in this many steps.
    static constexpr uint32_t kProbeSteps = 10;

    /// The vehicle in record `slot` is probed on this step.
    static bool IsDue(uint32_t step, int32_t slot) { return (step + uint32_t(slot)) % kProbeSteps == 0; }

    /// Holds or lets go the vehicle by the ground below it. `held` is the vehicle's own flag: set
    /// while this hold keeps it frozen.
    static void Probe(VehicleBody& body, bool& held);

    /// Ground is loaded below the point (true when no ground source is installed).
    static bool IsGroundLoadedBelow(float x, float y, float z);
};

/*
 * Translates a vehicle's status into the values its sounds are computed from, needing the previous
 * state only to notice that the siren has stopped.
 */
#include "sound/vehicle/VehicleSoundState.h"

#include "vehicles/bodies/VehicleStatus.h"

#include <algorithm>

VehicleSoundState VehicleSoundState::FromStatus(const VehicleStatus& status, const VehicleSoundState& previous)
{
    const DynamicsStatus& dynamics = status.m_dynamics;
    VehicleSoundState state;
    state.m_position = dynamics.m_position;
    state.m_velocity = dynamics.m_velocity;
    state.m_engineSpeed = dynamics.m_engineSpeed;
    // The clamp keeps the crossfade between the two layer sets within 0 to 1, and the lift-off
    // measure shares the clamped value.
    state.m_load = std::clamp(dynamics.m_throttle, 0.0f, 1.0f);
    state.m_liftOff = state.m_load;
    state.m_rollingSpeed = dynamics.m_forwardSpeed;
    state.m_skid = std::max(dynamics.m_squealLeft, dynamics.m_squealRight);
    for (int wheel = 0; wheel < kJoltWheels; ++wheel)
    {
        state.m_jolts[wheel] = dynamics.m_wheelCompressions[wheel];
        state.m_surfaces[wheel] = dynamics.m_wheelSurfaces[wheel];
    }
    state.m_engineRunning = dynamics.m_engineRunning;
    state.m_extraOn = status.m_boost;
    state.m_silent = status.m_wrecked;
    state.m_specialPitch = 1.0f;
    state.m_specialLevel = status.m_siren != 0 ? 1.0f : 0.0f;
    // The flag feeds itself: the first pass after the siren stops sees the old level of 1, later
    // passes see the flag, so it stays 1 until the siren sounds again.
    state.m_specialDecaying =
        status.m_siren == 0 && (previous.m_specialLevel > 0.0f || previous.m_specialDecaying != 0) ? 1 : 0;
    state.m_latchedA = status.m_glassBroke;
    state.m_latchedB = status.m_glassCracked;
    state.m_voiceP = dynamics.m_scrapeRatio;
    state.m_levelCue = dynamics.m_impact;
    state.m_eventCode = status.m_lastClosedNode;
    for (int wheel = 0; wheel < kWheels; ++wheel)
    {
        state.m_alternative[wheel] = status.m_wheelBytes[wheel][0];
        state.m_offGround[wheel] = status.m_wheelBytes[wheel][1];
    }
    return state;
}

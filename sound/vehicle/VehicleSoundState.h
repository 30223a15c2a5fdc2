#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

struct VehicleStatus;

/// What a vehicle tells its sounds on each compute pass.
struct VehicleSoundState
{
    static constexpr int kJoltWheels = 4;
    static constexpr int kWheels = 8;
    static constexpr int32_t kNoEvent = 999;

    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_velocity{0.0f, 0.0f, 0.0f, 0.0f};
    float m_engineSpeed = 0.0f;
    /// 0-1: set A (under load) against set B (off load).
    float m_load = 0.0f;
    float m_liftOff = 0.0f;
    /// Signed; its size is used.
    float m_rollingSpeed = 0.0f;
    float m_skid = 0.0f;
    float m_jolts[kJoltWheels] = {};
    float m_specialLevel = 0.0f;
    int32_t m_surfaces[kJoltWheels] = {};
    float m_specialPitch = 0.0f;
    uint8_t m_engineRunning = 0;
    uint8_t m_extraOn = 0;
    uint8_t m_silent = 0;
    uint8_t m_latchedA = 0;
    uint8_t m_latchedB = 0;
    uint8_t m_specialDecaying = 0;
    uint8_t m_specialForcedFull = 0;
    float m_voiceP = 0.0f;
    float m_voiceQ = 0.0f;
    float m_levelCue = 0.0f;
    int32_t m_eventCode = kNoEvent;
    uint8_t m_alternative[kWheels] = {};
    uint8_t m_offGround[kWheels] = {};
    uint8_t m_secondSpecial = 0;

    /// The vehicle's sound state from its status: the smoothed throttle is both the load and the
    /// lift-off measure, the larger tyre squeal the skid, the wheel compressions the jolts, the
    /// siren the special level (decaying once it stops after `previous`), the broken and cracked
    /// glass the latched events, the scrape ratio voice P, the impact the level cue and the door
    /// last shut the event; a flat tyre is a wheel's alternative, a lost wheel is off the ground.
    static VehicleSoundState FromStatus(const VehicleStatus& status, const VehicleSoundState& previous);
};

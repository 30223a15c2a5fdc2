#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

/// What the HUD reads of the player on one of its player updates: where it is, its weapon, the
/// police's view of it, its health and its vehicle. Gathered from the game world by
/// `ReadHudPlayer`; the HUD item set works from this record alone.
struct HudPlayerReading
{
    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    float m_heading = 0.0f;   ///< radians

    // The current weapon of the inventory, and whether the character holds it drawn.
    bool m_hasWeapon = false;
    int32_t m_weaponType = -1;
    bool m_weaponDrawn = false;
    bool m_weaponUnlimited = false;
    uint32_t m_ammunition = 0;
    uint32_t m_roundsInClip = 0;

    /// The police's three felony readings of the player (channel 0) and its flag.
    float m_felony[3] = {0.0f, 0.0f, 0.0f};
    bool m_felonyFlag = false;

    float m_health = 1.0f;   ///< fraction; 0 or less when dead

    bool m_inVehicle = false;
    Vector4 m_vehicleVelocity{0.0f, 0.0f, 0.0f, 0.0f};   ///< metres per second
    bool m_reserveShown = false;
    float m_reserve = 0.0f;

    bool m_hasCamera = false;
    float m_cameraHeading = 0.0f;   ///< radians, of the camera's forward on the ground

    // The rewards that change the read-outs.
    bool m_unlimitedAmmunitionReward = false;   ///< reward 2
    bool m_doubleReserveReward = false;         ///< reward 14
};

/// Fills the reading from the game world's player; false, with nothing read, without a player.
bool ReadHudPlayer(HudPlayerReading& out);

#pragma once

#include <cstdint>

/// Weapon type of the empty hand throughout the game.
constexpr int32_t kNoWeaponType = -1;

/// The fixed record of one weapon type, read-only once the definitions are set.
struct WeaponDefinition
{
    int32_t m_type = kNoWeaponType;
    /// The model drawn in the hand and handed to the model's fire effects (11 the empty hand).
    int32_t m_modelNumber = 11;
    uint32_t m_clipSize = 0;
    /// Equal to the clip size in every row; kept as data.
    uint32_t m_clipSizeCopy = 0;
    /// 1 one-handed, 2 two-handed.
    int32_t m_hands = 1;
    /// Sort key of the weapon inventory.
    uint8_t m_order = 0;
    /// Length of the shot's ray in metres.
    float m_range = 0.0f;
    /// Seconds between shots.
    float m_shotInterval = 0.0f;
    /// Picks the rapid-fire firing clip of the vehicle seat animations.
    bool m_rapidFire = false;
    /// Spread at heat 0 and at heat 120.
    float m_spreadMin = 0.0f;
    float m_spreadMax = 0.0f;
    /// Cap of the reserve ammunition; 0 for the unlimited types.
    uint32_t m_maxAmmunition = 0;
};

/// The record held by everyone who holds no weapon: type -1, model 11, one hand, all else 0.
const WeaponDefinition& NoWeaponDefinition();

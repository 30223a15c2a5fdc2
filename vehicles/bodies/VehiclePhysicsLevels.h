#pragma once

#include <cstdint>

/// The collision group and body flags a vehicle's main body takes at a physics level.
struct VehiclePhysicsLevelSettings
{
    int32_t m_collisionGroup;
    uint32_t m_bodyFlags;
};

inline constexpr int32_t kVehiclePhysicsLevelCount = 9;
/// The player's vehicle runs at this level.
inline constexpr int32_t kVehiclePhysicsLevelPlayer = 1;
/// The model switch that gives a vehicle the player level's settings whatever its level.
inline constexpr int32_t kVehiclePlayerPhysicsSwitch = 209;

/// The settings by level 0-8.
inline constexpr VehiclePhysicsLevelSettings kVehiclePhysicsLevels[kVehiclePhysicsLevelCount] = {
    {7, 207}, {1, 207}, {7, 207}, {7, 207}, {7, 207}, {7, 207}, {7, 207}, {5, 207}, {5, 207},
};

/// The settings of `level` (of the player level when `playerSettings` is set); false for a level
/// outside the table, whose body keeps its group and flags.
bool FindVehiclePhysicsLevel(int32_t level, bool playerSettings, VehiclePhysicsLevelSettings& out);

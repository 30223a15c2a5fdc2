#pragma once

// The player's state as a mission starts: the player's character actor saves it into the one
// snapshot, and a retry after a failure puts it back.
#include "core/maths/Matrix44.h"
#include "missions/actors/MissionVehicle.h"
#include "vehicles/HandlingBlock.h"
#include "vehicles/VehicleSetup.h"

#include <cstdint>

/// One weapon of the player's inventory: its type and every round it holds (clip and reserve); an
/// unlimited weapon comes back unlimited.
struct SavedWeapon
{
    int32_t m_type = -1;
    int32_t m_rounds = 0;
    bool m_unlimited = false;
};

/// The one snapshot: the character, the vehicle it sat in and the time of day at the mission start.
struct MissionStateSnapshot
{
    static constexpr int32_t kMaxWeapons = 15;
    static constexpr uint32_t kMaxDamageState = MissionVehicleBase::kMaxDamageState;

    // Taken at saving.
    bool m_saved = false;
    /// Where a retry puts the player (the mission's start place may replace it).
    Matrix44 m_startMatrix = Matrix44::Identity();
    double m_timeOfDay = 0.0;

    // The character.
    Matrix44 m_matrix = Matrix44::Identity();
    /// Without the player's health factor: a restore scales it again.
    float m_health = 1.0f;
    float m_unitValue = 1.0f;
    float m_felony[2] = {};
    int32_t m_currentWeapon = -1;
    SavedWeapon m_weapons[kMaxWeapons];
    int32_t m_weaponCount = 0;

    // The vehicle.
    bool m_inVehicle = false;
    bool m_missionVehicle = false;
    uint16_t m_vehicleModel = 0;
    /// The identity pair of the mission vehicle's instance.
    uint32_t m_identity[2] = {};
    MissionVehicleSavedPart m_missionVehiclePart;
    /// A plain vehicle's placement, set-up and handling (copies; the handling only when the vehicle
    /// drove on a tuned block of its own rather than its model's), and its damage state.
    Matrix44 m_vehicleMatrix = Matrix44::Identity();
    bool m_hasSetup = false;
    VehicleSetup m_setup;
    bool m_tunedHandling = false;
    HandlingBlock m_handling{};
    uint8_t m_damageState[kMaxDamageState] = {};
    uint32_t m_damageSize = 0;

    /// The set-up and handling a restored plain vehicle drives on: the snapshot keeps them for as
    /// long as the program runs, so the vehicle never points at storage that has gone.
    VehicleSetup m_restoredSetup;
    HandlingBlock m_restoredHandling{};
};

/// Saves the player's character actor's state into the snapshot; false (nothing saved) when the
/// player has no character instance in the world.
bool SaveMissionStateSnapshot();
/// Puts the saved state back after the mission was reloaded; true when nothing was saved or all
/// came back, false when the respawn must reload the level instead (the saved mission vehicle has
/// gone, or no vehicle could be made in place of the plain one).
bool RestoreMissionStateSnapshot();
/// Forgets the saved state.
void ClearMissionStateSnapshot();
/// The snapshot as saved (its vehicle flags and model go with the restart checkpoint).
const MissionStateSnapshot& GetMissionStateSnapshot();
/// The place a retry starts from, when the mission's start marker gives one.
void SetMissionStateSnapshotStartMatrix(const Matrix44& matrix);

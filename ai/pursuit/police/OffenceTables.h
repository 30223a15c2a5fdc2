#pragma once

#include <cstdint>
#include <span>

/// What an offender did that a table row counts: `m_raw` is set by the detectors and reports
/// during a step and cleared after the step's evaluation.
struct OffenceEvent
{
    uint8_t m_raw = 0;
    uint8_t m_latched = 0;
    int32_t m_delay = 0;
    int32_t m_repeat = 0;
};

/// One row of an offence table: the timing of its event (world steps) and how far a firing raises
/// felony (percent).
struct OffenceRule
{
    int32_t m_onsetDelay;
    int32_t m_holdTime;
    int32_t m_repeatInterval;
    uint8_t m_floorPercent;
    uint8_t m_stepPercent;
    uint8_t m_capPercent;
};

/// The three offence tables.
enum EOffenceTable : int32_t
{
    EOffenceTable_Traffic = 0,
    EOffenceTable_OnFoot = 1,
    EOffenceTable_FromVehicle = 2,
};

inline constexpr int32_t kTrafficOffenceCount = 17;
inline constexpr int32_t kFootOffenceCount = 18;
inline constexpr int32_t kVehicleAssaultOffenceCount = 10;
/// The rows that name no offence (investigation reports that carry none).
inline constexpr int32_t kNoTrafficOffence = 18;
inline constexpr int32_t kNoFootOffence = 19;
inline constexpr int32_t kNoVehicleAssaultOffence = 11;

/// Traffic rows the detectors and contacts raise.
enum ETrafficOffence : int32_t
{
    ETrafficOffence_LightContact = 0,
    ETrafficOffence_HardContact = 1,
    ETrafficOffence_HitCivilian = 3,
    ETrafficOffence_HitOfficer = 5,
    ETrafficOffence_WorldContact = 7,
    ETrafficOffence_Speeding = 10,
    ETrafficOffence_RanStopControl = 11,
    ETrafficOffence_Skid = 12,
    ETrafficOffence_NearPedestrian = 13,
    ETrafficOffence_FastSpeeding = 14,
    ETrafficOffence_WrongWay = 15,
    ETrafficOffence_ClearedOnly = 16,
};

/// On-foot rows; rows 0-9 have a from-vehicle counterpart of the same number.
enum EFootOffence : int32_t
{
    EFootOffence_ArmedRecognised = 0,
    EFootOffence_ShotA = 1,
    EFootOffence_ShotB = 2,
    EFootOffence_ShotVehicle = 3,
    EFootOffence_ShotPoliceVehicle = 4,
    EFootOffence_ShotInjuredCivilian = 5,
    EFootOffence_ShotInjuredOfficer = 6,
    EFootOffence_ShotKilledCivilian = 7,
    EFootOffence_ShotKilledOfficer = 8,
    EFootOffence_FiredWeapon = 9,
    EFootOffence_PoliceVehicleContact = 10,
    EFootOffence_AttackInjuredCivilian = 11,
    EFootOffence_AttackInjuredOfficer = 12,
    EFootOffence_AttackKilledCivilian = 13,
    EFootOffence_AttackKilledOfficer = 14,
    EFootOffence_ForcedEntry = 15,
    EFootOffence_PoliceVehicleEntry = 16,
    EFootOffence_ForcedPoliceVehicleEntry = 17,
};

std::span<const OffenceRule> GetOffenceTable(EOffenceTable table);

/// One step of a row's event (latch, hold and repeat); true when the offence fires this step.
/// The raw flag is cleared.
bool StepOffenceEvent(OffenceEvent& event, const OffenceRule& rule);

/// The raise of a firing row on a felony value; false (value unchanged) when it stands at or above
/// the row's cap.
bool RaiseFelonyByRule(float& value, const OffenceRule& rule);

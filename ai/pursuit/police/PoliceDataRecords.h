#pragma once

#include "core/app/seams/TargetableObject.h"

#include <cstdint>

class AiControlRecord;
class PoliceWaypoint;
class VehicleBody;
struct PoliceDataRecordB;

struct PoliceDataRecordA;

/// A police member as the aim sees it: an officer, at its control record's place.
class PoliceMemberTarget final : public TargetableObject
{
public:
    explicit PoliceMemberTarget(const PoliceDataRecordA& member) : m_member(member) {}
    PoliceMemberTarget(const PoliceMemberTarget&) = delete;
    PoliceMemberTarget& operator=(const PoliceMemberTarget&) = delete;

    Vector4 GetTargetPosition() const override;
    CharacterInterface* GetTargetCharacter() const override;
    int32_t GetControlKind() const override;

private:
    const PoliceDataRecordA& m_member;
};

/// A police vehicle record as the aim sees it: its vehicle while it has one (aimed at through the
/// officer at the wheel), else the unit its wheelman's control record drives.
class PoliceVehicleTarget final : public TargetableObject
{
public:
    explicit PoliceVehicleTarget(const PoliceDataRecordB& record) : m_record(record) {}
    PoliceVehicleTarget(const PoliceVehicleTarget&) = delete;
    PoliceVehicleTarget& operator=(const PoliceVehicleTarget&) = delete;

    Vector4 GetTargetPosition() const override;
    CharacterInterface* GetTargetCharacter() const override;
    VehicleBody* GetTargetVehicle() const override;
    int32_t GetControlKind() const override;
    bool HoldsPositionedObject() const override;

private:
    const PoliceDataRecordB& m_record;
};

/// What a police member is doing.
enum EPoliceMemberState : int32_t
{
    EPoliceMemberState_Driving = 0,
    EPoliceMemberState_Passenger = 1,
    EPoliceMemberState_OnFoot = 2,
    EPoliceMemberState_Dead = 3,
    EPoliceMemberState_Made = 5,
};

/// One officer, or the crew of a police unit: its control record (its character, or a waypoint
/// while its vehicle is parked, or the unit), what it is doing and the vehicle it belongs to.
struct PoliceDataRecordA
{
    static constexpr uint16_t kDeathSteps = 2400;
    static constexpr uint16_t kFadeStep = 60;

    AiControlRecord* m_control = nullptr;
    int32_t m_state = EPoliceMemberState_Made;
    PoliceDataRecordB* m_vehicle = nullptr;
    uint16_t m_deathTimer = kDeathSteps;
    uint8_t m_undispatched = 1;
    uint8_t m_entering = 0;
    uint8_t m_gotOut = 0;
    uint8_t m_hidden = 0;
    /// The waypoint the member stands in while its vehicle is parked, else null.
    PoliceWaypoint* m_waypoint = nullptr;
    /// The member's control record drives a police unit.
    uint8_t m_unitCrew = 0;
    /// What the aim gathers of it.
    PoliceMemberTarget m_target{*this};
};

/// One police vehicle: the vehicle while it is in the world (null while parked or for the police
/// unit), its crew and how it is used.
struct PoliceDataRecordB
{
    VehicleBody* m_vehicle = nullptr;
    PoliceDataRecordA* m_wheelman = nullptr;
    PoliceDataRecordA* m_passenger = nullptr;
    /// Set until the vehicle is first sent after a target; while set it is neither parked nor
    /// brought back.
    uint8_t m_undispatched = 1;
    uint8_t m_taken = 0;
    uint8_t m_heavy = 0;
    /// An officer is boarding as passenger: the vehicle is not sent after targets meanwhile.
    uint8_t m_awaitingCrew = 0;
    /// The vehicle model, kept to bring a parked vehicle back as it was.
    int32_t m_model = -1;
    /// The vehicle left the world without the group letting it go: the record is removed.
    uint8_t m_gone = 0;
    /// What the aim gathers of it.
    PoliceVehicleTarget m_target{*this};
};

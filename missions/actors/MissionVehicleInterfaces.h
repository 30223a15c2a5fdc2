#pragma once

// The interfaces a mission vehicle answers by kind besides its locatable, positioned and offender
// ones: its damage value (kind 3), a matrix in its frame (kind 7), its roof lamps (kind 8) and the
// settings the mission gives it (kind 11).
#include "core/maths/Matrix44.h"

#include <cstdint>

/// Kind 3: the body's damage value (the value kept at the last unlink while it has none).
class VehicleDamageQuery
{
public:
    virtual float GetDamageValue() const = 0;

protected:
    ~VehicleDamageQuery() = default;
};

/// Kind 7: a matrix moved into the vehicle's frame.
class VehicleFrameTransform
{
public:
    virtual Matrix44 IntoVehicleFrame(const Matrix44& matrix) const = 0;

protected:
    ~VehicleFrameTransform() = default;
};

/// Kind 8: lamp parts 80 to 83 of the body switched on or off.
class VehicleLampSwitch
{
public:
    virtual void SetLamps(bool on) = 0;

protected:
    ~VehicleLampSwitch() = default;
};

/// Kind 11: the settings a mission gives its vehicle; each reaches the linked body and every body
/// linked later.
class MissionVehicleSettingsAccess
{
public:
    /// Whether the linked body is offered for entry among the missions' vehicles.
    virtual bool IsEnabled() const = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual void SetImpactSoftness(float value) = 0;
    virtual void SetExplosionSoftness(float value) = 0;
    virtual void SetBulletSoftness(float value) = 0;
    virtual void SetImpactFragility(float value) = 0;
    /// -1 changes nothing.
    virtual void SetTint(int32_t tint) = 0;
    /// Body flags added to the body's own.
    virtual void SetBodyOption(uint32_t flags) = 0;
    /// Spawn mode 1 (at the streaming area's place) when set, else 0.
    virtual void SetSpawnOption(bool atArea) = 0;

protected:
    ~MissionVehicleSettingsAccess() = default;
};

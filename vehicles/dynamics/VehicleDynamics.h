#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Quaternion.h"
#include "core/maths/Vector4.h"
#include "vehicles/bodies/VehicleBodyInterfaces.h"
#include "vehicles/dynamics/DynamicsCreationRecord.h"
#include "vehicles/dynamics/DynamicsRecords.h"

#include <cstdint>
#include <span>

class VehicleBody;
class VehicleDefinition;
class VehicleSetupRecord;
struct PhysicsBody;
struct VehicleControlRecord;

// The secondary interfaces of a vehicle's dynamics, in their order after its own operations.

/// Hears the vehicle's events (AI modes).
class DynamicsEventListener
{
public:
    virtual ~DynamicsEventListener() = default;
    /// Always null.
    virtual void* GetEventTarget() { return nullptr; }
    /// Kinds 2 and 4 hide the vehicle's four effect objects.
    virtual void OnEvent(int32_t kind) = 0;
};

/// The motion snapshot: save, blend and restore.
class DynamicsSnapshot
{
public:
    virtual ~DynamicsSnapshot() = default;
    /// Car (96, 16), motorbike (72, 16).
    virtual RecordLayout GetLayout() const = 0;
    virtual void Write(DynamicsMotionSnapshot& out) const = 0;
    /// With b, blends a and b at the fraction first; then sets the body's orientation, position,
    /// velocity and angular momentum and stores the wheel compressions.
    virtual void Read(const DynamicsMotionSnapshot& a, const DynamicsMotionSnapshot* b, float fraction) = 0;
};

/// Chooses the handling block in use.
class DynamicsHandlingSelect
{
public:
    virtual ~DynamicsHandlingSelect() = default;
    virtual void SetHandlingOverride(int32_t mode) = 0;
};

/// Takes a placement record.
class DynamicsSetup
{
public:
    virtual ~DynamicsSetup() = default;
    virtual void ApplySetup(const VehicleSetupRecord& record) = 0;
};

/// The motion model of one vehicle (a car or a motorbike) on one physics body. The vehicle body
/// applies the control record and steps it once per world step of 1/120 s; the heavy work runs on a
/// sub-step of 1/25 s and drawing blends between sub-steps.
class VehicleDynamics : public DynamicsEventListener,
                        public DynamicsSnapshot,
                        public DynamicsHandlingSelect,
                        public DynamicsSetup
{
public:
    /// Physics states.
    enum EPhysicsState : int32_t
    {
        EPhysicsState_Awake = 0,
        EPhysicsState_Kinematic = 1,
        EPhysicsState_Asleep = 2,
        EPhysicsState_Frozen = 3,
    };
    static constexpr int32_t kWheelSlots = 8;
    /// The world step and the sub-step, seconds.
    static constexpr float kStep = 1.0f / 120.0f;
    static constexpr float kSubStep = 0.04f;
    /// The share of a sub-step that one step covers.
    static constexpr float kPhaseStep = 0.20833334f;

    ~VehicleDynamics() override = default;

    // --- Placement and motion -------------------------------------------------------------
    /// The previous and the current body transform blended at the fraction.
    virtual void GetInterpolatedMatrix(Matrix44& out, float fraction) const = 0;
    virtual void GetMatrix(Matrix44& out) const = 0;
    virtual void GetPosition(Vector4& out) const = 0;
    virtual void GetOrientation(Quaternion& out) const = 0;
    /// Radians.
    virtual float GetHeading() const = 0;
    /// Signed, m/s.
    virtual float GetForwardSpeed() const = 0;
    virtual void GetVelocity(Vector4& out) const = 0;

    // --- Drive -----------------------------------------------------------------------------
    virtual bool IsHandbrakeOn() const = 0;
    virtual float GetEngineSpeed() const = 0;
    /// 0..1.
    virtual float GetThrottleLevel() const = 0;
    /// 0..0.9.
    virtual float GetTyreSqueal(bool side) const = 0;
    virtual bool GetReservedFlagA() const { return false; }
    virtual bool GetReservedFlagB() const { return false; }
    virtual bool IsBraking() const = 0;
    virtual bool IsEngineRunning() const = 0;
    /// The ignition: set and cleared by SetEngineRunning. An engine switched on may still be winding
    /// up, and one switched off winds down, so this is not IsEngineRunning.
    virtual bool IsEngineSwitchedOn() const = 0;
    /// Whether the ignition was ever switched on since the dynamics were created; the gearbox and
    /// the exhaust run only once it was.
    virtual bool HasEngineEverStarted() const = 0;
    virtual bool IsReversing() const = 0;
    /// Surface id, or -1.
    virtual int32_t GetWheelSurface(int32_t wheel) const = 0;
    virtual bool IsSunk() const = 0;
    virtual bool IsStationary() const = 0;
    virtual int32_t GetBalanceState() const = 0;
    virtual bool GetRiderInputs(RiderInputs& out) const = 0;
    virtual int32_t GetDriveDirection() const = 0;
    virtual float GetDrivenWheelSpin() const = 0;
    virtual float GetFrontWheelSpin() const = 0;

    // --- Wheels ----------------------------------------------------------------------------
    virtual void GetInterpolatedWheelDrops(float (&out)[kWheelSlots]) const = 0;
    virtual float GetInterpolatedSteerAngle() const = 0;
    virtual float GetSteerAngle() const = 0;
    virtual void GetWheelCompressions(float (&out)[kWheelSlots]) const = 0;
    /// False for an empty, absent or locked-away slot.
    virtual bool GetWheelMatrix(int32_t wheel, Matrix44& out, float fraction, bool interpolate) const = 0;
    virtual void GetWheelMatrices(Matrix44 (&out)[kWheelSlots], bool (&present)[kWheelSlots], float fraction,
                                  bool interpolate) const = 0;
    /// One-shot ground samples for the next step.
    virtual void SetWheelGroundSamples(const float (&heights)[kWheelSlots], const Vector4 (&normals)[kWheelSlots],
                                       const int32_t (&surfaces)[kWheelSlots]) = 0;
    virtual void SetUseHeldContacts(bool use) = 0;

    // --- Sub-step clock and height guard -------------------------------------------------------
    /// 0..1: how far the current sub-step has run.
    virtual float GetPhaseFraction() const = 0;
    virtual float GetPhaseStep() const { return kPhaseStep; }
    virtual bool IsHighAboveGround() const = 0;

    // --- Life ------------------------------------------------------------------------------
    virtual bool Initialise(std::span<const uint8_t> creationRecord, VehicleDefinition* definition) = 0;
    /// Builds a record with blocks 1 and 2 only and initialises from it.
    virtual bool InitialiseAt(const Vector4& position, const Quaternion& orientation, VehicleDefinition* definition) = 0;
    virtual void StartLeanOver(float ignored, float seconds) = 0;
    virtual void StartSlide(bool side, float seconds) = 0;
    virtual int32_t StartKnockDown(bool side, float seconds) = 0;
    virtual void StartSwapSides(bool side, float seconds) = 0;
    virtual void EjectRider() = 0;
    virtual void AttachBody(VehicleBody* body) = 0;
    virtual void DetachBody() = 0;
    /// False, and the record ignored, when a control value is not finite.
    virtual bool ApplyControls(const VehicleControlRecord& record) = 0;
    virtual void Step() = 0;
    virtual void WriteSnapshot(DynamicsCreationRecord& out, DynamicsSnapshotHeader& header) const = 0;
    virtual int32_t GetSnapshotSize() const = 0;
    virtual int32_t GetReservedOne() const { return 1; }
    virtual void FillStatus(DynamicsStatus& out) const = 0;
    virtual void ReservedArgument(int32_t /*value*/) {}
    virtual void SetDriveScale(float scale) = 0;
    virtual void SetGripScale(float scale) = 0;
    virtual bool IsStuck() const = 0;

    // --- Physics states --------------------------------------------------------------------
    virtual bool Freeze() = 0;
    virtual bool Unfreeze() = 0;
    virtual bool MakeKinematic() = 0;
    /// A sleeping body is woken and the dynamics marked active (a scripted drive starts at once).
    virtual void Wake() {}
    /// EPhysicsState.
    virtual int32_t GetPhysicsState() const = 0;
    virtual PhysicsBody* GetPhysicsBody() const = 0;

    // --- Engine and resets -------------------------------------------------------------------
    virtual void SetEngineRunning(bool running) = 0;
    virtual bool PrimeEngine() = 0;
    virtual void ResetWheels() = 0;
    virtual void ApplyMotion(const DynamicsMotionRecord& record) = 0;
    virtual void RefreshFromBody(bool keepPrevious) = 0;
    virtual void UpdateWheelEffects(int32_t ignored, const Matrix44& bodyMatrix) = 0;
    virtual void RequestReset() = 0;

    // --- Secondary interfaces by name ----------------------------------------------------------
    DynamicsEventListener& AsEventListener() { return *this; }
    DynamicsSnapshot& AsSnapshot() { return *this; }
    DynamicsHandlingSelect& AsHandlingSelect() { return *this; }
    DynamicsSetup& AsSetup() { return *this; }
};

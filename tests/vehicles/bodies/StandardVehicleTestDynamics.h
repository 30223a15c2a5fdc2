/*
 * Stands in for a vehicle's dynamics so that tests can run the vehicle without any driving
 * simulation. Tests write the public fields, and the getters hand those values back or give fixed
 * neutral answers. Placement and velocity come from m_body when one is set. In the other
 * direction, calls from the vehicle leave traces in counters and last-value fields, which a test
 * reads afterwards. Freeze, Unfreeze and MakeKinematic share one helper that a test can make
 * refuse. Most other commands do nothing, so they do not change what the getters answer.
 */
#pragma once

#include "physics/world/PhysicsBody.h"
#include "vehicles/bodies/VehicleControlRecord.h"
#include "vehicles/dynamics/VehicleDynamics.h"

#include <cstdint>

/// A dynamics object that drives nothing: it answers a physics body (its place is the body's) and
/// the drive values a test sets, and counts what the vehicle asks of it.
class StandardVehicleTestDynamics final : public VehicleDynamics
{
public:
    // Set by the test and not owned here, so it must outlive its use. While it is null, the
    // placement is the identity and the velocity zero.
    PhysicsBody* m_body = nullptr;
    // Answers both the plain and the interpolated steering angle, so the two cannot differ in a
    // test.
    float m_steerAngle = 0.0f;
    /// The signed forward speed the vehicle answers, m/s.
    float m_forwardSpeed = 0.0f;
    /// The skid level of both sides.
    float m_squeal = 0.0f;
    /// The balance (ride) state a motorbike answers: 2 lying, 8 upright.
    int32_t m_balanceState = 8;
    float m_frontSpin = 0.0f;
    float m_drivenSpin = 0.0f;
    // Copied out unchanged as the interpolated wheel drops; no interpolation takes place.
    float m_drops[kWheelSlots] = {};
    /// The suspension compressions GetWheelCompressions answers (no wheel touching at first).
    float m_compressions[kWheelSlots] = {};
    // Counts calls to Step and nothing else: a step moves neither the body nor any value here.
    int32_t m_steps = 0;
    int32_t m_controlCalls = 0;
    VehicleControlRecord m_lastControls;
    // Set to false to make each state change fail: the call returns false and m_physicsState keeps
    // its value.
    bool m_acceptStates = true;
    int32_t m_physicsState = EPhysicsState_Awake;
    // Holds just the latest event kind, so an earlier one is overwritten; -1 means none has
    // arrived.
    int32_t m_lastEvent = -1;
    /// The fraction drawing last asked the placement at (-1: never).
    mutable float m_lastFraction = -1.0f;
    /// The wheel matrices and presence flags GetWheelMatrices answers (none present at first).
    Matrix44 m_wheelMatrices[kWheelSlots];
    // Wheels start absent, so a test must set the flag as well as the matrix for a wheel to count
    // as present.
    bool m_wheelPresent[kWheelSlots] = {};

    void OnEvent(int32_t kind) override { m_lastEvent = kind; }
    RecordLayout GetLayout() const override { return RecordLayout{96, 16}; }
    void Write(DynamicsMotionSnapshot&) const override {}
    void Read(const DynamicsMotionSnapshot&, const DynamicsMotionSnapshot*, float) override {}
    void SetHandlingOverride(int32_t) override {}
    void ApplySetup(const VehicleSetupRecord&) override {}

    // Records the fraction but does not interpolate: the current matrix is returned for any
    // fraction. The field is mutable because this query is const.
    void GetInterpolatedMatrix(Matrix44& out, float fraction) const override
    {
        m_lastFraction = fraction;
        GetMatrix(out);
    }
    void GetMatrix(Matrix44& out) const override { out = m_body != nullptr ? m_body->GetTransform() : Matrix44::Identity(); }
    // Goes through GetMatrix, so position and matrix cannot disagree. Row 3 holds the translation;
    // without a body it is that of the identity.
    void GetPosition(Vector4& out) const override
    {
        Matrix44 matrix;
        GetMatrix(matrix);
        out = matrix.m_rows[3];
    }
    // The identity is answered even when the body is turned; a test that needs the rotation has to
    // read it from the matrix.
    void GetOrientation(Quaternion& out) const override { out = Quaternion::Identity(); }
    float GetHeading() const override { return 0.0f; }
    float GetForwardSpeed() const override { return m_forwardSpeed; }
    void GetVelocity(Vector4& out) const override
    {
        out = m_body != nullptr ? m_body->GetLinearVelocity() : Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    }
    bool IsHandbrakeOn() const override { return false; }
    float GetEngineSpeed() const override { return 0.0f; }
    float GetThrottleLevel() const override { return 0.0f; }
    // The side argument is ignored, so both sides report the same level.
    float GetTyreSqueal(bool) const override { return m_squeal; }
    bool IsBraking() const override { return false; }
    bool IsEngineRunning() const override { return false; }
    bool IsEngineSwitchedOn() const override { return false; }
    bool HasEngineEverStarted() const override { return false; }
    bool IsReversing() const override { return false; }
    int32_t GetWheelSurface(int32_t) const override { return -1; }
    bool IsSunk() const override { return false; }
    // Fixed at true and not derived from m_forwardSpeed, so setting a speed does not make the
    // object count as moving.
    bool IsStationary() const override { return true; }
    int32_t GetBalanceState() const override { return m_balanceState; }
    bool GetRiderInputs(RiderInputs&) const override { return false; }
    int32_t GetDriveDirection() const override { return 3; }
    float GetDrivenWheelSpin() const override { return m_drivenSpin; }
    float GetFrontWheelSpin() const override { return m_frontSpin; }
    void GetInterpolatedWheelDrops(float (&out)[kWheelSlots]) const override
    {
        for (int32_t i = 0; i < kWheelSlots; ++i)
            out[i] = m_drops[i];
    }
    float GetInterpolatedSteerAngle() const override { return m_steerAngle; }
    float GetSteerAngle() const override { return m_steerAngle; }
    void GetWheelCompressions(float (&out)[kWheelSlots]) const override
    {
        for (int32_t i = 0; i < kWheelSlots; ++i)
            out[i] = m_compressions[i];
    }
    // Returns false and leaves the matrix unwritten. Wheel matrices are served only by the call
    // for all slots below.
    bool GetWheelMatrix(int32_t, Matrix44&, float, bool) const override { return false; }
    // Fills every slot, including absent ones, so the caller has to look at the presence flags.
    // The fraction and the last flag have no effect.
    void GetWheelMatrices(Matrix44 (&out)[kWheelSlots], bool (&present)[kWheelSlots], float, bool) const override
    {
        for (int32_t i = 0; i < kWheelSlots; ++i)
        {
            out[i] = m_wheelMatrices[i];
            present[i] = m_wheelPresent[i];
        }
    }
    void SetWheelGroundSamples(const float (&)[kWheelSlots], const Vector4 (&)[kWheelSlots],
                               const int32_t (&)[kWheelSlots]) override
    {
    }
    void SetUseHeldContacts(bool) override {}
    float GetPhaseFraction() const override { return 0.0f; }
    bool IsHighAboveGround() const override { return false; }
    // Both initialisers report success without reading their arguments, and neither creates a
    // body: m_body stays as the test set it.
    bool Initialise(std::span<const uint8_t>, VehicleDefinition*) override { return true; }
    bool InitialiseAt(const Vector4&, const Quaternion&, VehicleDefinition*) override { return true; }
    void StartLeanOver(float, float) override {}
    void StartSlide(bool, float) override {}
    int32_t StartKnockDown(bool, float) override { return 0; }
    void StartSwapSides(bool, float) override {}
    void EjectRider() override {}
    // The vehicle is not remembered, so no call ever goes back to it and DetachBody has nothing to
    // undo.
    void AttachBody(VehicleBody*) override {}
    void DetachBody() override {}
    // Keeps a copy of the record, so a test can inspect the last controls after the caller's
    // record is gone. It reports success whatever m_acceptStates says.
    bool ApplyControls(const VehicleControlRecord& record) override
    {
        ++m_controlCalls;
        m_lastControls = record;
        return true;
    }
    void Step() override { ++m_steps; }
    void WriteSnapshot(DynamicsCreationRecord&, DynamicsSnapshotHeader&) const override {}
    int32_t GetSnapshotSize() const override { return 72; }
    // Leaves the record untouched, so a caller sees whatever values it held before the call.
    void FillStatus(DynamicsStatus&) const override {}
    void SetDriveScale(float) override {}
    void SetGripScale(float) override {}
    bool IsStuck() const override { return false; }
    bool Freeze() override { return SetState(EPhysicsState_Frozen); }
    bool Unfreeze() override { return SetState(EPhysicsState_Awake); }
    bool MakeKinematic() override { return SetState(EPhysicsState_Kinematic); }
    int32_t GetPhysicsState() const override { return m_physicsState; }
    PhysicsBody* GetPhysicsBody() const override { return m_body; }
    // IsEngineRunning stays false after this call, because nothing is stored.
    void SetEngineRunning(bool) override {}
    bool PrimeEngine() override { return false; }
    // The compressions a test has set survive a wheel reset.
    void ResetWheels() override {}
    void ApplyMotion(const DynamicsMotionRecord&) override {}
    void RefreshFromBody(bool) override {}
    void UpdateWheelEffects(int32_t, const Matrix44&) override {}
    void RequestReset() override {}

private:
    // Shared by the three state changes, so one switch decides them all. Asking for the state
    // already held also returns true, as only m_acceptStates is checked.
    bool SetState(int32_t state)
    {
        if (!m_acceptStates)
            return false;
        m_physicsState = state;
        return true;
    }
};

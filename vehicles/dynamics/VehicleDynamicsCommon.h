#pragma once

#include "vehicles/dynamics/HeightGuard.h"
#include "vehicles/dynamics/RestDetector.h"
#include "vehicles/dynamics/SubStepClock.h"
#include "vehicles/dynamics/VehicleDynamics.h"

#include "core/maths/Matrix44.h"

#include <cstdint>

struct HandlingBlock;

/// What every motion model keeps and does alike: the physics body and its previous transform, the
/// bound vehicle body and definition, the sub-step clock, the physics state with its rest detector,
/// the height guard and the choice of handling block.
class VehicleDynamicsCommon : public VehicleDynamics
{
public:
    /// Handling override modes.
    enum EHandlingOverride : int32_t
    {
        EHandlingOverride_None = 0,
        EHandlingOverride_ReferenceB = 1,
        EHandlingOverride_Default = 2,
        EHandlingOverride_ClassPreset = 3,
        EHandlingOverride_ReferenceA = 4,
    };
    /// The message that asks the vehicle body for its coupled partner.
    static constexpr int32_t kPartnerMessage = 47;

    void GetInterpolatedMatrix(Matrix44& out, float fraction) const override;
    void GetMatrix(Matrix44& out) const override;
    void GetPosition(Vector4& out) const override;
    void GetOrientation(Quaternion& out) const override;
    float GetHeading() const override;
    void GetVelocity(Vector4& out) const override;
    float GetPhaseFraction() const override { return m_clock.GetPhaseFraction(); }
    bool IsHighAboveGround() const override { return m_heightGuard.IsAboveGround(); }
    bool InitialiseAt(const Vector4& position, const Quaternion& orientation, VehicleDefinition* definition) override;
    void AttachBody(VehicleBody* body) override { m_body = body; }
    void DetachBody() override { m_body = nullptr; }
    void SetDriveScale(float scale) override { m_driveScale = scale; }
    void SetGripScale(float scale) override { m_gripScale = scale; }
    bool Freeze() override;
    bool Unfreeze() override;
    void Wake() override;
    bool MakeKinematic() override;
    int32_t GetPhysicsState() const override { return m_physicsState; }
    PhysicsBody* GetPhysicsBody() const override { return m_physicsBody; }
    void ApplyMotion(const DynamicsMotionRecord& record) override;
    void RefreshFromBody(bool keepPrevious) override;
    bool IsEngineSwitchedOn() const override { return m_engineOn; }
    bool HasEngineEverStarted() const override { return m_engineEverStarted; }

    /// The handling block in use: the override's block, else the body's, else the definition's.
    const HandlingBlock& GetHandlingInUse() const;
    VehicleBody* GetBody() const { return m_body; }
    VehicleDefinition* GetDefinition() const { return m_definition; }
    int32_t GetHandlingOverride() const { return m_handlingOverride; }
    float GetDriveScale() const { return m_driveScale; }
    float GetGripScale() const { return m_gripScale; }
    const RestDetector& GetRestDetector() const { return m_rest; }
    const HeightGuard& GetHeightGuard() const { return m_heightGuard; }
    HeightGuard& GetHeightGuard() { return m_heightGuard; }

protected:
    /// The model's wheel floats in a creation record (car 8, motorbike 2).
    virtual int32_t GetCreationWheelSlots() const = 0;
    /// Drive, brake and steering values back to rest (on freezing and on falling asleep).
    virtual void ClearDriveValues() = 0;

    /// The vehicle body agrees to a change of physics state: while it holds an active physics body it
    /// must let go of its loose parts first.
    bool BodyAllowsStateChange();
    /// The rest detector's step: wakes a moved body, puts a still one to sleep.
    void StepRest();
    /// The height guard's step (only while the state is below asleep). `mayTurnBack`: the vehicle is
    /// one the guard turns back at great height.
    void StepHeightGuard(bool mayTurnBack);
    /// Creates the physics body of the definition's shapes at the creation's placement and motion;
    /// false when the world refuses it.
    bool CreatePhysicsBody(const DynamicsCreation& creation);
    /// Removes the physics body from the world.
    void RemovePhysicsBody();
    /// Puts mass and inertia of the block on the physics body.
    void ApplyMassAndInertia(const HandlingBlock& handling);
    /// The motion snapshot of the body and the given wheel compressions.
    void WriteMotion(DynamicsMotionSnapshot& out, const float* compressions, int32_t count) const;
    /// Sets the body from a (blended) motion snapshot; answers the snapshot used.
    DynamicsMotionSnapshot ReadMotion(const DynamicsMotionSnapshot& a, const DynamicsMotionSnapshot* b, float fraction);
    /// Whether the body's linear or angular velocity is at least 0.125 (m/s, rad/s).
    bool IsMoving() const;
    /// Fills the creation record of the body's place and motion and the given wheel compressions.
    void WriteCreation(DynamicsCreationRecord& out, DynamicsSnapshotHeader& header, const float* compressions) const;

    VehicleDefinition* m_definition = nullptr;
    VehicleBody* m_body = nullptr;
    PhysicsBody* m_physicsBody = nullptr;
    Matrix44 m_previousTransform = Matrix44::Identity();
    SubStepClock m_clock;
    int32_t m_physicsState = EPhysicsState_Awake;
    RestDetector m_rest;
    HeightGuard m_heightGuard;
    int32_t m_handlingOverride = EHandlingOverride_None;
    float m_driveScale = 1.0f;
    float m_gripScale = 1.0f;
    bool m_engineOn = false;
    bool m_engineEverStarted = false;
};

/// Mass (value 0) and principal inertia ((values 15, 16, 17) x value 26) of a block.
float HandlingMass(const HandlingBlock& handling);
Vector4 HandlingInertia(const HandlingBlock& handling);

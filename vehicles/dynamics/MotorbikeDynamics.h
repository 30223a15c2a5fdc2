#pragma once

#include "vehicles/dynamics/ChassisContact.h"
#include "vehicles/dynamics/EngineGearbox.h"
#include "vehicles/dynamics/MotorbikeWheelEffects.h"
#include "vehicles/dynamics/VehicleDynamicsCommon.h"

#include "core/maths/Matrix44.h"
#include "core/maths/Quaternion.h"
#include "core/maths/Vector4.h"

#include <cstdint>

struct HandlingBlock;

/// Seams of a motorbike toward the sounds: at their least nothing plays.
struct MotorbikeDynamicsSeams
{
    /// The rider's crash sound, for the rider's body at its position.
    void (*m_crashSound)(const Vector4& position) = nullptr;
};

/// Installs the seams (a copy is kept); answers the previous ones.
MotorbikeDynamicsSeams SetMotorbikeDynamicsSeams(const MotorbikeDynamicsSeams& seams);
const MotorbikeDynamicsSeams& GetMotorbikeDynamicsSeams();

/// One of the bike's two wheels as the dynamics keep it (not a wheel-pair block).
struct MotorbikeWheel
{
    /// The compression of the last sub-step, and the one drawing blends from.
    float m_compression = 0.0f;
    float m_drawingCompression = 0.0f;
    /// -1 without ground.
    int32_t m_surface = -1;
    /// The speed of the wheel's contact point (shown as wheel spin).
    float m_contactSpeed = 0.0f;
    /// The wheel's centre in the model.
    Vector4 m_centre{0.0f, 0.0f, 0.0f, 1.0f};
};

/// The ground frame of a wheel in one sub-step: normal n, lateral axis l, heading h = l x n, the
/// compression, the contact offset from the body's position and the ground under it.
struct MotorbikeWheelFrame
{
    Vector4 m_normal{0.0f, 1.0f, 0.0f, 0.0f};
    Vector4 m_lateral{1.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_heading{0.0f, 0.0f, 1.0f, 0.0f};
    float m_compression = 0.0f;
    Vector4 m_offset{0.0f, 0.0f, 0.0f, 0.0f};
    /// The ground point under the wheel (world), and the body standing there (null: static ground).
    Vector4 m_hitPoint{0.0f, 0.0f, 0.0f, 1.0f};
    PhysicsBody* m_groundBody = nullptr;
};

/// The motion model of the motorbike classes (3, 9 and 10): one physics body on two wheels kept
/// inside the object (the model's wheel slots 2, front, and 3, rear), the rider's balance state, the
/// filter that turns the rider's steering into a lean, a steer and a handlebar angle, the scripted
/// balance states and the three rider nodes it poses for drawing. Object type 320.
///
/// Like the car it runs its forces on a 1/25 s sub-step inside the 1/120 s world step: the riding
/// step while the rider is on (states 0 and 3-7) and the lying step once he is off (states 1 and 2).
class MotorbikeDynamics : public VehicleDynamicsCommon
{
public:
    /// Balance states.
    enum EBalance : int32_t
    {
        EBalance_Riding = 0,
        EBalance_Thrown = 1,
        EBalance_Lying = 2,
        EBalance_KnockedDown = 3,
        EBalance_LeaningOver = 4,
        EBalance_Sliding = 5,
        EBalance_SwappingSides = 6,
        EBalance_OnStand = 7,
    };
    /// Drive directions.
    enum EDrive : int32_t
    {
        EDrive_Forward = 0,
        EDrive_Reverse = 1,
        EDrive_Stopped = 2,
    };
    static constexpr int32_t kFront = 0;
    static constexpr int32_t kRear = 1;
    /// The definition's wheel slots of the front and the rear wheel.
    static constexpr int32_t kFrontSlot = 2;
    static constexpr int32_t kRearSlot = 3;
    static constexpr int32_t kCollisionGroup = 7;
    static constexpr int32_t kCreationWheelSlots = 2;
    /// Rider nodes: handlebar, swing arm and fork.
    static constexpr uint16_t kForkNode = 58;
    static constexpr uint16_t kSwingArmNode = 59;
    static constexpr uint16_t kHandlebarNode = 60;
    /// A compression that touches but carries no spring force.
    static constexpr float kTouching = 0.0001234f;
    static constexpr float kStandLean = 0.05235988f;
    static constexpr float kSubSteps = 25.0f;

    MotorbikeDynamics();
    ~MotorbikeDynamics() override;
    MotorbikeDynamics(const MotorbikeDynamics&) = delete;
    MotorbikeDynamics& operator=(const MotorbikeDynamics&) = delete;

    // DynamicsEventListener, DynamicsSnapshot, DynamicsHandlingSelect, DynamicsSetup.
    void OnEvent(int32_t kind) override;
    RecordLayout GetLayout() const override { return {72, 16}; }
    void Write(DynamicsMotionSnapshot& out) const override;
    void Read(const DynamicsMotionSnapshot& a, const DynamicsMotionSnapshot* b, float fraction) override;
    void SetHandlingOverride(int32_t mode) override;
    void ApplySetup(const VehicleSetupRecord& record) override;

    // VehicleDynamics.
    float GetForwardSpeed() const override { return m_forwardSpeed; }
    bool IsHandbrakeOn() const override { return m_rearLock != 0; }
    float GetEngineSpeed() const override { return m_gearbox.GetEngineSpeed(); }
    float GetThrottleLevel() const override { return m_gearbox.GetSmoothedThrottle(); }
    float GetTyreSqueal(bool side) const override;
    bool IsBraking() const override { return m_forwardSpeed > 0.0f && m_throttleAxis < 0.0f; }
    bool IsEngineRunning() const override;
    bool IsReversing() const override;
    int32_t GetWheelSurface(int32_t wheel) const override;
    bool IsSunk() const override { return m_sunk; }
    bool IsStationary() const override { return m_standLean != 0.0f; }
    int32_t GetBalanceState() const override { return m_balance; }
    bool GetRiderInputs(RiderInputs& out) const override;
    int32_t GetDriveDirection() const override { return m_driveDirection; }
    float GetDrivenWheelSpin() const override;
    float GetFrontWheelSpin() const override;
    void GetInterpolatedWheelDrops(float (&out)[kWheelSlots]) const override;
    float GetInterpolatedSteerAngle() const override { return 0.0f; }
    float GetSteerAngle() const override;
    void GetWheelCompressions(float (&out)[kWheelSlots]) const override;
    bool GetWheelMatrix(int32_t, Matrix44&, float, bool) const override { return false; }
    void GetWheelMatrices(Matrix44 (&out)[kWheelSlots], bool (&present)[kWheelSlots], float fraction,
                          bool interpolate) const override;
    void SetWheelGroundSamples(const float (&)[kWheelSlots], const Vector4 (&)[kWheelSlots],
                               const int32_t (&)[kWheelSlots]) override
    {
    }
    void SetUseHeldContacts(bool) override {}
    bool Initialise(std::span<const uint8_t> creationRecord, VehicleDefinition* definition) override;
    void StartLeanOver(float ignored, float seconds) override;
    void StartSlide(bool side, float seconds) override;
    int32_t StartKnockDown(bool side, float seconds) override;
    void StartSwapSides(bool side, float seconds) override;
    void EjectRider() override;
    bool ApplyControls(const VehicleControlRecord& record) override;
    void Step() override;
    void WriteSnapshot(DynamicsCreationRecord& out, DynamicsSnapshotHeader& header) const override;
    int32_t GetSnapshotSize() const override { return IsMoving() ? 84 : 48; }
    void FillStatus(DynamicsStatus& out) const override;
    void SetDriveScale(float) override {}
    void SetGripScale(float) override {}
    bool IsStuck() const override { return false; }
    bool Freeze() override { return false; }
    bool Unfreeze() override { return false; }
    void SetEngineRunning(bool running) override;
    bool PrimeEngine() override;
    void ResetWheels() override;
    void RefreshFromBody(bool keepPrevious) override;
    void UpdateWheelEffects(int32_t ignored, const Matrix44& bodyMatrix) override;
    /// Gives the rear wheel's effects back, then forgets the body.
    void DetachBody() override;
    void RequestReset() override {}

    // --- Reads for the wheel effects, the ride controller and the tests -------------------------
    const MotorbikeWheel& GetWheel(int32_t wheel) const { return m_wheels[wheel == kFront ? kFront : kRear]; }
    /// The rear wheel's ground frame of the last sub-step (normal, lateral axis, heading) and the
    /// point where it met the ground.
    const MotorbikeWheelFrame& GetRearWheelFrame() const { return m_rearFrame; }
    const MotorbikeWheelEffects& GetWheelEffects() const { return m_wheelEffects; }
    /// What the rear wheel's effects read of the bike now.
    void FillEffectInput(MotorbikeEffectInput& out) const;
    const Vector4& GetRearContactPoint() const { return m_rearContact; }
    /// The rear wheel's contact speed blended at the sub-step phase.
    float GetRearWheelSpin() const { return GetDrivenWheelSpin(); }
    /// The rear wheel stands on another body.
    bool IsRearOnBody() const { return m_onBody[kRear]; }
    float GetSpeed() const { return m_speed; }
    float GetSlideAngle() const { return m_slideAngle; }
    float GetLeanTarget() const { return m_leanTarget; }
    float GetYawTarget() const { return m_yawTarget; }
    float GetHandlebarAngle() const { return m_handlebarAngle; }
    float GetScriptedHandlebarAngle() const { return m_scriptedHandlebar; }
    float GetWheelSteerAngle() const { return m_steerAngle; }
    float GetSmoothedThrottle() const { return m_smoothedThrottle; }
    float GetThrottleInUse() const { return m_throttleInUse; }
    float GetThrottleAxis() const { return m_throttleAxis; }
    float GetSteerInput() const { return m_steerInput; }
    float GetLeanInput() const { return m_leanInput; }
    bool IsBurnoutOn() const { return m_burnoutFlag; }
    float GetBurnoutValue() const { return m_burnoutValue; }
    uint8_t GetBrakeByte() const { return m_brake; }
    float GetFrontGripShare() const { return m_gripShare[kFront]; }
    float GetRearGripShare() const { return m_gripShare[kRear]; }
    float GetStandLean() const { return m_standLean; }
    float GetLastGroundedHeight() const { return m_lastGroundedHeight; }
    bool GetBalanceSide() const { return m_balanceSide; }
    float GetScriptElapsed() const { return m_scriptElapsed; }
    float GetScriptDuration() const { return m_scriptDuration; }
    const EngineGearbox& GetGearbox() const { return m_gearbox; }
    const ChassisContact& GetChassisContact() const { return m_chassis; }
    /// The rider node of the handlebar (60), swing arm (59) or fork (58): its matrix as last posed
    /// and whether the model has it.
    const Matrix44& GetRiderNodeMatrix(uint16_t nodeId) const;
    int32_t GetRiderNode(uint16_t nodeId) const;
    /// The linear and angular impulses the last sub-step gave the body (the yaw part of the angular
    /// one as it stood before the dampings too).
    const Vector4& GetLastLinearImpulse() const { return m_lastLinear; }
    const Vector4& GetLastAngularImpulse() const { return m_lastAngular; }
    float GetLastYawImpulse() const { return m_lastYawImpulse; }
    int32_t GetSubStepCount() const { return m_subSteps; }

    /// The forward road-speed scale of the gearbox: 0.96 x the only real root of
    /// -0.0473 h97 v³ + h96 v + 19.444445 h43, or 50 when the cubic has three (or none).
    static float ForwardScale(const HandlingBlock& handling);
    /// A lean input with its dead zone: |x| < 0.1 is 0, the rest spread over 0..1.
    static float LeanDeadZone(float x);

protected:
    int32_t GetCreationWheelSlots() const override { return kCreationWheelSlots; }
    void ClearDriveValues() override;

private:
    friend struct MotorbikeSteps;
    /// The tests' hand on the rider's inputs and the wheels' state (defined by the tests only).
    friend struct MotorbikeTestAccess;

    void Clear();
    void InitialiseGearbox();
    void ApplyBodyMass();
    void SaveDrawingValues();
    void RunInputFilter();
    /// Limits a change through its rate memory.
    float PassRateMemory(float change, float& memory) const;
    /// Starts a scripted state with its target turned about the forward axis by `angle`, from the
    /// `base` orientation when one is given, else from the current one.
    void StartScripted(int32_t state, float seconds, float defaultSubSteps, float angle,
                       const Quaternion* base = nullptr);
    void PoseRiderNodes();
    void PoseNode(int32_t slot, const Matrix44& local);
    void StepDriveDirection();
    void StepRumble();
    /// The rear wheel's effects every step; asleep, they are given back.
    void StepWheelEffects();
    /// Throws the rider (state 1): only from states 0 and 5-7 and, except for a lost wheel, never
    /// while a handling override is set; the occupant at the wheel hears (4, a, b).
    void ThrowRider(bool lostWheel, int32_t a, int32_t b);
    void TellRiderThrown(int32_t a, int32_t b);

    MotorbikeWheel m_wheels[2];
    MotorbikeWheelFrame m_rearFrame;
    Vector4 m_rearContact{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_onBody[2] = {};
    bool m_sunk = false;

    // Controls.
    float m_throttleAxis = 0.0f;
    float m_smoothedThrottle = 0.0f;
    float m_throttleInUse = 0.0f;
    uint8_t m_brake = 0;
    float m_steerInput = 0.0f;
    float m_leanTarget = 0.0f;
    float m_yawTarget = 0.0f;
    uint8_t m_rearLock = 0;
    bool m_burnoutFlag = false;
    float m_burnoutValue = 0.0f;
    float m_leanInput = 0.0f;
    uint8_t m_boost = 0;
    float m_boostTime = 0.0f;

    float m_previousForwardSpeed = 0.0f;
    Vector4 m_previousVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    float m_forwardSpeed = 0.0f;
    float m_speed = 0.0f;
    float m_slideAngle = 0.0f;
    float m_steerAngle = 0.0f;
    float m_handlebarAngle = 0.0f;

    EngineGearbox m_gearbox;
    ChassisContact m_chassis;

    float m_gripShare[2] = {1.0f, 1.0f};
    float m_leanMemory = 0.0f;
    float m_yawMemory = 0.0f;
    float m_yawDamping = 0.0f;

    // Drawing values of the previous sub-step.
    float m_previousHandlebar = 0.0f;
    float m_previousSpin[2] = {};

    bool m_balanceSide = true;
    float m_lastGroundedHeight = 0.0f;
    float m_standLean = kStandLean;
    int32_t m_balance = EBalance_OnStand;
    float m_scriptedHandlebar = 0.0f;
    float m_scriptStartHandlebar = 0.0f;
    float m_scriptElapsed = 0.0f;
    float m_scriptDuration = 0.0f;
    Quaternion m_scriptStart = Quaternion::Identity();
    Quaternion m_scriptTarget = Quaternion::Identity();
    Vector4 m_scriptPosition{0.0f, 0.0f, 0.0f, 1.0f};

    int32_t m_riderNodes[3] = {-1, -1, -1};
    Matrix44 m_riderMatrices[3];
    int32_t m_driveDirection = EDrive_Stopped;
    float m_stillTime = 0.0f;

    Vector4 m_lastLinear{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_lastAngular{0.0f, 0.0f, 0.0f, 0.0f};
    float m_lastYawImpulse = 0.0f;
    int32_t m_subSteps = 0;
    MotorbikeWheelEffects m_wheelEffects;
};

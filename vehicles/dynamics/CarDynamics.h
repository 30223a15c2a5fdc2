#pragma once

#include "vehicles/dynamics/VehicleDynamicsCommon.h"
#include "vehicles/dynamics/WheelPairBlock.h"

#include <cstdint>

/// The motion model of every vehicle that is not a motorbike: one physics body on up to eight
/// wheels, whose records come in pair blocks from the vehicle system (slots 0 and 2 the steered
/// front pair, 1 and 3 the rear pair, 4 and 5, 6 and 7). Object type 324.
///
/// This model creates and places the car, keeps its clock, physics states, rest detector, height
/// guard, snapshots and handling choice. The wheels give no forces yet: the body moves as the
/// physics world moves it.
class CarDynamics : public VehicleDynamicsCommon
{
public:
    static constexpr int32_t kMaxPairBlocks = 4;
    static constexpr int32_t kCollisionGroup = 7;
    static constexpr int32_t kCreationWheelSlots = 8;
    /// Steering units (1/4096 of a turn) to radians and back.
    static constexpr float kSteeringToRadians = 0.0015339808f;
    static constexpr float kRadiansToSteering = 651.8986f;
    /// The slot that shares a pair block with a slot: 0-2, 1-3, 4-5, 6-7.
    static int32_t PartnerSlot(int32_t slot);

    /// `blocks`: where the wheel-pair blocks come from (the vehicle system); without one, a car with
    /// a front or rear wheel cannot be created.
    explicit CarDynamics(WheelBlockSource* blocks = nullptr);
    ~CarDynamics() override;
    CarDynamics(const CarDynamics&) = delete;
    CarDynamics& operator=(const CarDynamics&) = delete;

    // DynamicsEventListener, DynamicsSnapshot, DynamicsHandlingSelect, DynamicsSetup.
    void OnEvent(int32_t kind) override;
    RecordLayout GetLayout() const override { return {96, 16}; }
    void Write(DynamicsMotionSnapshot& out) const override;
    void Read(const DynamicsMotionSnapshot& a, const DynamicsMotionSnapshot* b, float fraction) override;
    void SetHandlingOverride(int32_t mode) override;
    void ApplySetup(const VehicleSetupRecord& record) override;

    // VehicleDynamics.
    float GetForwardSpeed() const override { return m_frontWheelSpeed; }
    bool IsHandbrakeOn() const override { return m_handbrake != 0; }
    float GetEngineSpeed() const override { return m_engineSpeed; }
    float GetThrottleLevel() const override { return m_throttle; }
    float GetTyreSqueal(bool side) const override;
    bool IsBraking() const override;
    bool IsEngineRunning() const override;
    bool IsReversing() const override;
    int32_t GetWheelSurface(int32_t wheel) const override;
    bool IsSunk() const override { return m_disabled; }
    bool IsStationary() const override;
    int32_t GetBalanceState() const override { return 8; }
    bool GetRiderInputs(RiderInputs& out) const override;
    int32_t GetDriveDirection() const override { return 3; }
    float GetDrivenWheelSpin() const override;
    float GetFrontWheelSpin() const override;
    void GetInterpolatedWheelDrops(float (&out)[kWheelSlots]) const override;
    float GetInterpolatedSteerAngle() const override;
    float GetSteerAngle() const override { return m_steering * kSteeringToRadians; }
    void GetWheelCompressions(float (&out)[kWheelSlots]) const override;
    bool GetWheelMatrix(int32_t wheel, Matrix44& out, float fraction, bool interpolate) const override;
    void GetWheelMatrices(Matrix44 (&out)[kWheelSlots], bool (&present)[kWheelSlots], float fraction,
                          bool interpolate) const override;
    void SetWheelGroundSamples(const float (&heights)[kWheelSlots], const Vector4 (&normals)[kWheelSlots],
                               const int32_t (&surfaces)[kWheelSlots]) override;
    void SetUseHeldContacts(bool use) override { m_useHeldContacts = use; }
    bool Initialise(std::span<const uint8_t> creationRecord, VehicleDefinition* definition) override;
    void StartLeanOver(float, float) override {}
    void StartSlide(bool, float) override {}
    int32_t StartKnockDown(bool, float) override { return 0; }
    void StartSwapSides(bool, float) override {}
    void EjectRider() override {}
    bool ApplyControls(const VehicleControlRecord& record) override;
    void Step() override;
    void WriteSnapshot(DynamicsCreationRecord& out, DynamicsSnapshotHeader& header) const override;
    int32_t GetSnapshotSize() const override { return IsMoving() ? 108 : 72; }
    void FillStatus(DynamicsStatus& out) const override;
    bool IsStuck() const override;
    void SetEngineRunning(bool running) override;
    bool PrimeEngine() override { return IsEngineRunning(); }
    void ResetWheels() override;
    void UpdateWheelEffects(int32_t, const Matrix44&) override {}
    void RequestReset() override { m_resetRequest = true; }

    // Reads for the vehicle body and the tests.
    const WheelState* GetWheel(int32_t slot) const { return IsSlot(slot) ? m_wheels[slot] : nullptr; }
    const WheelDrawRecord* GetWheelDrawing(int32_t slot) const { return IsSlot(slot) ? m_drawing[slot] : nullptr; }
    int32_t GetPresentWheelCount() const { return m_presentWheels; }
    /// The reference driven wheel (1, 3, 4 or 5), -1 when there is none.
    int32_t GetReferenceWheel() const { return m_hasReferenceWheel ? m_referenceWheel : -1; }
    bool HasNoTopSpeedLimit() const { return m_noTopSpeedLimit; }
    int32_t GetSubStepCount() const { return m_subSteps; }
    float GetSteeringBlend() const { return m_steeringBlend; }
    float GetUpsideDownTime() const { return m_upsideDownTime; }

protected:
    int32_t GetCreationWheelSlots() const override { return kCreationWheelSlots; }
    void ClearDriveValues() override;

private:
    static bool IsSlot(int32_t slot) { return slot >= 0 && slot < kWheelSlots; }
    bool IsWheelPresent(int32_t slot) const;
    /// Takes the pair blocks of the definition's wheels; false when a front or rear wheel has none.
    bool TakeWheelBlocks();
    void ReturnWheelBlocks();
    void PrepareWheels(const DynamicsCreation& creation);
    /// Gives every wheel the sag of a block as its compression and drawing compression.
    void SetWheelSag(float sag);
    /// Keeps the values drawing blends from as the previous ones.
    void SaveDrawingSnapshot();
    void CurrentCompressions(float (&out)[kWheelSlots]) const;
    void Clear();

    WheelBlockSource* m_blockSource = nullptr;
    WheelPairBlock* m_pairBlocks[kMaxPairBlocks] = {};
    WheelState* m_wheels[kWheelSlots] = {};
    WheelDrawRecord* m_drawing[kWheelSlots] = {};
    Matrix44 m_previousWheelMatrices[kWheelSlots];
    float m_previousCompressions[kWheelSlots] = {};
    int32_t m_presentWheels = 0;
    int32_t m_referenceWheel = 1;
    bool m_hasReferenceWheel = false;
    int32_t m_physicsLevel = 0;

    /// Steering in 1/4096 of a turn, with its value at the last sub-step.
    float m_steering = 0.0f;
    float m_previousSteering = 0.0f;
    float m_rearWheelSpeed = 0.0f;
    float m_frontWheelSpeed = 0.0f;
    float m_previousRearWheelSpeed = 0.0f;
    float m_previousFrontWheelSpeed = 0.0f;
    float m_driveDemand = 0.0f;
    float m_brakeInput = 0.0f;
    uint8_t m_handbrake = 0;
    float m_engineSpeed = 0.0f;
    float m_throttle = 0.0f;
    float m_sagOffset = 0.0f;

    bool m_disabled = false;
    bool m_noTopSpeedLimit = false;
    bool m_engineOn = false;
    bool m_engineEverStarted = false;
    bool m_resetRequest = false;
    bool m_useHeldContacts = false;
    bool m_samplesGiven = false;
    float m_sampleHeights[kWheelSlots] = {};
    Vector4 m_sampleNormals[kWheelSlots] = {};
    int32_t m_sampleSurfaces[kWheelSlots] = {};

    float m_steeringBlend = 1.0f;
    float m_reversingTime = 0.0f;
    float m_upsideDownTime = 0.0f;
    float m_stuckSoundTime = 0.0f;
    float m_chassisWeights[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    /// Set once after a recorded hit, cleared when the status is read.
    mutable float m_impact = 0.0f;
    int32_t m_subSteps = 0;
};

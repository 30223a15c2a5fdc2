#pragma once

#include "vehicles/dynamics/CarWheelEffects.h"
#include "vehicles/dynamics/ChassisContact.h"
#include "vehicles/dynamics/EngineGearbox.h"
#include "vehicles/dynamics/VehicleDynamicsCommon.h"
#include "vehicles/dynamics/WheelModel.h"
#include "vehicles/dynamics/WheelPairBlock.h"

#include <cstdint>

class CarDynamics;
class CharacterInterface;
class VehicleDefinition;
struct HandlingBlock;

/// The car's controls and assists: how a control record becomes drive, steering and brakes.
struct CarControls
{
    /// The car is reversing now: its front wheel rolls backwards, a front wheel touches, and the
    /// brake is held or it was reversing on the previous step for more than 0.01 s.
    static bool IsReversingNow(const CarDynamics& car);
    /// The launch assist's throttle factor for the rear wheel speed, the body speed and the
    /// throttle; `outBurnout` receives the burnout the launch asks for.
    static float LaunchCurve(float rearWheelSpeed, float bodySpeed, float throttle, float& outBurnout);
    /// A burnout request faded by the front wheel speed between the handling's two fade speeds
    /// (values 245 and 246, miles per hour; halved on a loose surface).
    static float FadeBurnout(float burnout, float frontWheelSpeed, const HandlingBlock& handling, bool looseSurface);
    /// The vehicle drives on its second throttle: switch 202 of the handling, or a class of special drive.
    static bool IsSpecialDrive(const VehicleDefinition* definition, const HandlingBlock& handling);
};

/// The drag the top speed puts on a car: r = speed over the top speed (m/s) signed by the throttle
/// sign and the travel cosine; from r = 1 on, the drag is velocity x mass x s x m and the near-top
/// factor is r; below, the near-top factor is r^64 (0 for a negative r).
struct TopSpeedDrag
{
    float m_s = 0.0f;
    float m_m = 0.0f;
    float m_nearTop = 0.0f;

    /// `topSpeed` in m/s; a top speed that is not positive and finite sets no limit.
    static TopSpeedDrag Measure(float speed, float topSpeed, float throttleSign, float travelCosine);
};

/// Seams of a car toward the characters and the world's visuals; at their least the occupants
/// live on, there is no water and no burst effect.
struct CarDynamicsSeams
{
    /// Tells an occupant of a sunk car to die (not called for the player's own character).
    void (*m_killOccupant)(CharacterInterface* occupant) = nullptr;
    /// The water surface height above a point, when water lies there.
    bool (*m_waterHeightAt)(const Vector4& point, float& outHeight) = nullptr;
    /// A one-shot burst where a car sinks.
    void (*m_sinkBurst)(const Vector4& point) = nullptr;
};

/// Installs the seams (a copy is kept); answers the previous ones.
CarDynamicsSeams SetCarDynamicsSeams(const CarDynamicsSeams& seams);
const CarDynamicsSeams& GetCarDynamicsSeams();

/// The motion model of every vehicle that is not a motorbike: one physics body on up to eight
/// wheels, whose records come in pair blocks from the vehicle system (slots 0 and 2 the steered
/// front pair, 1 and 3 the rear pair, 4 and 5, 6 and 7). Object type 324.
///
/// Every world step of 1/120 s it keeps its timers, sleep, the brake slide and the height guard;
/// on the 1/25 s sub-step it probes the wheels, runs the gearbox, the tyres, the top speed, drift,
/// damping, gravity and the chassis contact and hands the body one impulse.
class CarDynamics : public VehicleDynamicsCommon
{
public:
    static constexpr int32_t kMaxPairBlocks = 4;
    static constexpr int32_t kCollisionGroup = 7;
    static constexpr int32_t kCreationWheelSlots = 8;
    /// Steering units (1/4096 of a turn) to radians and back.
    static constexpr float kSteeringToRadians = 0.0015339808f;
    static constexpr float kRadiansToSteering = 651.8986f;
    /// Miles per hour to metres per second.
    static constexpr float kMph = 0.44701925f;
    static constexpr float kStep = 1.0f / 120.0f;
    static constexpr float kSubStep = 0.04f;
    /// A chassis depth beyond this sinks the car for good.
    static constexpr float kSinkDepth = 0.95f;
    static constexpr float kBrakeSlideDelay = 0.25f;
    static constexpr float kReverseGuardTime = 0.875f;
    /// The slot that shares a pair block with a slot: 0-2, 1-3, 4-5, 6-7.
    static int32_t PartnerSlot(int32_t slot);
    /// The wheel probes' collision mask of a physics level.
    static uint32_t ProbeMaskOfLevel(int32_t level);
    static bool IsPlayerLevel(int32_t level) { return level == 1 || level == 2; }
    static bool IsPlayerLikeLevel(int32_t level) { return level >= 1 && level <= 3; }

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
    float GetEngineSpeed() const override { return m_gearbox.GetEngineSpeed(); }
    float GetThrottleLevel() const override { return m_gearbox.GetSmoothedThrottle(); }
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
    bool PrimeEngine() override;
    void ResetWheels() override;
    void UpdateWheelEffects(int32_t ignored, const Matrix44& bodyMatrix) override;
    /// Gives the wheel effects back, then forgets the body.
    void DetachBody() override;
    void RequestReset() override { m_resetRequest = true; }

    // Reads for the vehicle body and the tests.
    const WheelState* GetWheel(int32_t slot) const { return IsSlot(slot) ? m_wheels[slot] : nullptr; }
    WheelState* GetWheel(int32_t slot) { return IsSlot(slot) ? m_wheels[slot] : nullptr; }
    const WheelDrawRecord* GetWheelDrawing(int32_t slot) const { return IsSlot(slot) ? m_drawing[slot] : nullptr; }
    bool IsWheelPresent(int32_t slot) const;
    int32_t GetPresentWheelCount() const { return m_presentWheels; }
    /// The reference driven wheel (1, 3, 4 or 5), -1 when there is none.
    int32_t GetReferenceWheel() const { return m_hasReferenceWheel ? m_referenceWheel : -1; }
    bool HasNoTopSpeedLimit() const { return m_noTopSpeedLimit; }
    int32_t GetSubStepCount() const { return m_subSteps; }
    float GetSteeringBlend() const { return m_steeringBlend; }
    float GetUpsideDownTime() const { return m_upsideDownTime; }
    float GetStuckTime() const { return m_stuckTime; }
    float GetDrivingNormallyTime() const { return m_drivingNormallyTime; }
    const EngineGearbox& GetGearbox() const { return m_gearbox; }
    float GetDriveDemand() const { return m_driveDemand; }
    float GetBrakeInput() const { return m_brakeInput; }
    float GetShapedThrottle() const { return m_shapedThrottle; }
    float GetThrottleSign() const { return m_throttleSign; }
    float GetSteeringValue() const { return m_steering; }
    /// The steering value as the controls made it, before the no-steer rule.
    float GetRequestedSteering() const { return m_requestedSteering; }
    float GetBurnoutRequest() const { return m_burnoutRequest; }
    float GetRearWheelSpeed() const { return m_rearWheelSpeed; }
    float GetBodySpeed() const { return m_bodySpeed; }
    float GetDrift() const { return m_drift; }
    bool IsLockAllowed() const { return m_lockAllowed; }
    bool IsBrakeSlideRequested() const { return m_brakeSlideRequest; }
    bool IsBrakeSliding() const { return m_brakeSlide; }
    bool IsBoostOn() const { return m_boost; }
    float GetBoostTime() const { return m_boostTime; }
    float GetReverseGuardTime() const { return m_reverseGuardTime; }
    float GetReversingTime() const { return m_reversingTime; }
    bool WasReversing() const { return m_wasReversing; }
    int32_t GetPhysicsLevel() const { return m_physicsLevel; }
    uint32_t GetProbeMask() const { return m_probeMask; }
    int32_t GetAirborneCounter() const { return m_airborne; }
    int32_t GetLoadBearingOnGround() const { return m_drivenOnGround; }
    const ChassisContact& GetChassisContact() const { return m_chassis; }
    const CarWheelEffects& GetWheelEffects() const { return m_wheelEffects; }
    /// What the wheel effects read of the car now.
    void FillEffectInput(CarEffectInput& out) const;
    /// The top-speed factors of the last sub-step.
    const TopSpeedDrag& GetTopSpeedDrag() const { return m_topSpeed; }
    /// The last angular take-off impulse and the sub-step it was given in (-1: none yet).
    const Vector4& GetTakeOffImpulse() const { return m_takeOffImpulse; }
    int32_t GetTakeOffSubStep() const { return m_takeOffSubStep; }

protected:
    int32_t GetCreationWheelSlots() const override { return kCreationWheelSlots; }
    void ClearDriveValues() override;

private:
    friend struct CarControls;

    static bool IsSlot(int32_t slot) { return slot >= 0 && slot < kWheelSlots; }
    /// Takes the pair blocks of the definition's wheels; false when a front or rear wheel has none.
    bool TakeWheelBlocks();
    void ReturnWheelBlocks();
    void PrepareWheels(const DynamicsCreation& creation);
    void InitialiseGearbox();
    /// Gives every wheel the sag of a block as its compression and drawing compression.
    void SetWheelSag(float sag);
    /// Keeps the values drawing blends from as the previous ones.
    void SaveDrawingSnapshot();
    void CurrentCompressions(float (&out)[kWheelSlots]) const;
    void Clear();

    // The step's parts.
    void SubStepFires(const Vector4& velocity);
    void SubStep();
    // The controls' step groups.
    /// Controls wake the car; without any, a car that lost a wheel and hardly moves is parked.
    bool WakeOrPark(const VehicleControlRecord& record);
    float Thrust(const HandlingBlock& handling) const;
    /// Reverse thrust, boost, damage, launch (may set the burnout `u`) and traction control.
    float ShapeDrive(const HandlingBlock& handling, float a, float g, float& u, bool launch);
    void Steer(const HandlingBlock& handling, float steerInput, bool player);
    bool LoadBearingWheelOnLooseGround() const;
    /// This sub-step's motion of the body, read at its start, and its travel cosine.
    struct SubStepMotion
    {
        Vector4 m_velocity;
        Vector4 m_angularVelocity;
        float m_mass = 0.0f;
        float m_travel = 1.0f;
    };
    // The sub-step's step groups, in their order.
    SubStepMotion BeginSubStep();
    void UpdateGearbox();
    void ApplyTopSpeed(const HandlingBlock& handling, SubStepMotion& motion);
    void RunWheels(const HandlingBlock& handling, const SubStepMotion& motion, float frontShare, float rearShare,
                   CarWheelContext& context);
    void UpdateDrift(const HandlingBlock& handling);
    void AverageWheelSpeeds(const HandlingBlock& handling);
    void ApplyGroundForces(const HandlingBlock& handling, const SubStepMotion& motion);
    void RunChassisContact(const SubStepMotion& motion, const CarWheelContext& context);
    void ApplyTakeOffImpulse();
    void ShareLateralGrip(float& front, float& rear);
    /// Handling value 26, the scale of inertia and angular impulses (the preset's when unusable).
    float InertiaScale(const HandlingBlock& handling) const;
    void StepTimers(const Vector4& velocity, bool subStepFired);
    /// The wheel effects' 1/60 s tick; asleep, every effect is given back.
    void StepWheelEffects();
    void KillOccupants();
    bool AnyLoadBearingRearWheelTouches() const;
    /// The mean rolling speed of wheels 1 and 3 (0 when either is absent).
    float MeanRearRollingSpeed() const;
    bool RearWheelsPresent() const;
    /// A present wheel compressed above 0.001.
    bool WheelTouches(int32_t slot) const;
    void FillWheelContext(CarWheelContext& context, float frontShare, float rearShare, float frontGrip,
                          float rearGrip) const;

    WheelBlockSource* m_blockSource = nullptr;
    WheelPairBlock* m_pairBlocks[kMaxPairBlocks] = {};
    WheelState* m_wheels[kWheelSlots] = {};
    WheelDrawRecord* m_drawing[kWheelSlots] = {};
    /// The drawing records as of the previous sub-step.
    WheelDrawRecord m_previousDrawing[kWheelSlots];
    int32_t m_presentWheels = 0;
    int32_t m_referenceWheel = 1;
    bool m_hasReferenceWheel = false;
    int32_t m_physicsLevel = 0;
    uint32_t m_probeMask = 0x0100;

    Matrix44 m_transform = Matrix44::Identity();
    Vector4 m_force{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_angular{0.0f, 0.0f, 0.0f, 0.0f};
    EngineGearbox m_gearbox;
    ChassisContact m_chassis;
    TopSpeedDrag m_topSpeed;

    /// Steering in 1/4096 of a turn, with its value at the last snapshot.
    float m_steering = 0.0f;
    float m_requestedSteering = 0.0f;
    float m_previousSteering = 0.0f;
    float m_rearWheelSpeed = 0.0f;
    float m_frontWheelSpeed = 0.0f;
    float m_previousRearWheelSpeed = 0.0f;
    float m_previousFrontWheelSpeed = 0.0f;
    float m_bodySpeed = 0.0f;
    float m_driveDemand = 0.0f;
    float m_brakeInput = 0.0f;
    float m_shapedThrottle = 0.0f;
    float m_throttleSign = 0.0f;
    float m_burnout = 0.0f;
    float m_burnoutRequest = 0.0f;
    float m_drift = 0.0f;
    float m_sagOffset = 0.0f;
    float m_tractionCut = 0.0f;
    uint8_t m_handbrake = 0;
    bool m_lockAllowed = false;
    bool m_disabled = false;
    bool m_noTopSpeedLimit = false;
    bool m_burnoutActive = false;
    bool m_resetRequest = false;
    bool m_boost = false;
    bool m_brakeSlide = false;
    bool m_brakeSlideRequest = false;
    bool m_holdSnapshot = false;
    bool m_useHeldContacts = false;
    bool m_samplesGiven = false;
    bool m_counterSteer = false;
    bool m_firstSubStep = true;
    bool m_wasReversing = false;
    int32_t m_drivenOnGround = 0;
    int32_t m_airborne = 0;
    WheelGroundSamples m_samples;

    float m_brakeSlideDelay = kBrakeSlideDelay;
    float m_steeringBlend = 1.0f;
    float m_reversingTime = 0.0f;
    float m_stuckTime = 0.0f;
    float m_drivingNormallyTime = 0.0f;
    float m_upsideDownTime = 0.0f;
    float m_reverseGuardTime = 0.0f;
    /// The forward speed at the last sub-step, which the reverse guard compares with.
    float m_guardForwardSpeed = 0.0f;
    float m_boostTime = 0.0f;
    float m_stuckSoundTime = 0.0f;
    /// Set once after a recorded hit, cleared when the status is read.
    mutable float m_impact = 0.0f;
    int32_t m_subSteps = 0;
    Vector4 m_takeOffImpulse{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t m_takeOffSubStep = -1;
    CarWheelEffects m_wheelEffects;
    float m_effectsTime = 0.0f;
};

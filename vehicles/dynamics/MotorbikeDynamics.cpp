/*
 * Runs one motorbike: keeps its state, turns the rider's controls into smoothed targets and steps
 * the model. ApplyControls stores the raw axes; at each sub-step Step saves the drawing values,
 * lets RunInputFilter derive the lean, steer and handlebar values, updates the gearbox and hands
 * the bike to MotorbikeSteps. m_balance tells riding, lying and the scripted moves begun by
 * StartScripted apart, and decides which inputs and angles count. Steps come more often than
 * sub-steps, so drawing getters blend saved and current values by the clock's phase. Initialise
 * has to succeed first, since Step does nothing without a physics body.
 */
#include "vehicles/dynamics/MotorbikeDynamics.h"

#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/bodies/VehicleControlRecord.h"
#include "vehicles/dynamics/CarDynamics.h"
#include "vehicles/dynamics/MotorbikeSteps.h"
#include "vehicles/dynamics/SurfaceTable.h"
#include "vehicles/VehicleModelQueries.h"
#include "vehicles/HandlingBlock.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/VehicleSetupRecord.h"

#include "core/app/seams/CharacterInterface.h"
#include "core/maths/CubicRoots.h"
#include "physics/world/PhysicsBody.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kForwardRow = 2;
constexpr int kPositionRow = 3;
constexpr float kQuarterPi = 0.7853982f;
/// The handlebar's and the scripted states' full turn (25 degrees).
constexpr float kHandlebarLimit = 0.43633232f;
constexpr float kReverseScale = 2.777778f;
// Taken when the cubic in ForwardScale does not have exactly one root.
constexpr float kNoRootScale = 50.0f;
constexpr float kSlowSpeed = 0.5f;
constexpr float kMovingSpeed = 2.0f;
constexpr float kRumbleSpeedScale = 0.037284f;
constexpr float kTouchCompression = 0.0001f;

MotorbikeDynamicsSeams s_seams;

float Blend(float previous, float current, float phase)
{
    return previous * (1.0f - phase) + current * phase;
}

float SignOf(float x)
{
    return x > 0.0f ? 1.0f : -1.0f;
}

bool AllFinite(const Matrix44& m)
{
    for (const Vector4& row : m.m_rows)
    {
        if (!std::isfinite(row.x) || !std::isfinite(row.y) || !std::isfinite(row.z) || !std::isfinite(row.w))
            return false;
    }
    return true;
}

/// A turn by `angle` about a unit axis through the origin.
Matrix44 TurnAbout(const Vector4& axis, float angle)
{
    return Matrix44::FromQuaternionAndPosition(Quaternion::FromAxisAngle(axis, angle), Vector4{0.0f, 0.0f, 0.0f, 1.0f});
}
} // namespace

MotorbikeDynamicsSeams SetMotorbikeDynamicsSeams(const MotorbikeDynamicsSeams& seams)
{
    const MotorbikeDynamicsSeams previous = s_seams;
    s_seams = seams;
    return previous;
}

const MotorbikeDynamicsSeams& GetMotorbikeDynamicsSeams()
{
    return s_seams;
}

float MotorbikeDynamics::ForwardScale(const HandlingBlock& handling)
{
    const CubicRoots roots = SolveCubic(-0.0473f * handling.GetFloat(97), 0.0f, handling.GetFloat(96),
                                        19.444445f * handling.GetFloat(43));
    if (roots.m_count != 1)
        return kNoRootScale;
    return 0.96f * roots.m_roots[0];
}

// The factor 1.1111112 is 1 / 0.9, which stretches what is left beyond the dead zone back to the
// full range: 0.1 gives 0, 0.55 gives 0.5 and 1 gives 1, with the sign kept and no jump at the
// edge.
float MotorbikeDynamics::LeanDeadZone(float x)
{
    static constexpr float kDeadZone = 0.1f;
    if (std::fabs(x) < kDeadZone)
        return 0.0f;
    return (std::fabs(x) - kDeadZone) * 1.1111112f * SignOf(x);
}

MotorbikeDynamics::MotorbikeDynamics()
{
    for (Matrix44& matrix : m_riderMatrices)
        matrix = Matrix44::Identity();
}

MotorbikeDynamics::~MotorbikeDynamics()
{
    // Effects held at destruction go back as on sleep.
    m_wheelEffects.ReleaseAll();
    RemovePhysicsBody();
    m_body = nullptr;
}

// Puts the bike back on its stand with no owner body. The lean and yaw memories, the yaw damping,
// the gearbox and the rest reference are not reset here; Initialise sets them after this call. The
// physics body is not freed either, so Initialise removes it first.
void MotorbikeDynamics::Clear()
{
    m_wheelEffects.Reset();
    m_body = nullptr;
    m_physicsState = EPhysicsState_Awake;
    m_handlingOverride = EHandlingOverride_None;
    m_clock.Reset();
    m_heightGuard.Reset();
    m_chassis.Reset();
    for (MotorbikeWheel& wheel : m_wheels)
        wheel = MotorbikeWheel{};
    m_rearFrame = MotorbikeWheelFrame{};
    m_rearContact = Vector4{0.0f, 0.0f, 0.0f, 1.0f};
    m_onBody[0] = m_onBody[1] = false;
    m_sunk = false;
    m_throttleAxis = m_smoothedThrottle = m_throttleInUse = 0.0f;
    m_brake = 0;
    m_steerInput = m_leanTarget = m_yawTarget = 0.0f;
    m_rearLock = 0;
    m_burnoutFlag = false;
    m_burnoutValue = m_leanInput = 0.0f;
    m_boost = 0;
    m_boostTime = 0.0f;
    m_previousForwardSpeed = 0.0f;
    m_previousVelocity = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    m_forwardSpeed = m_speed = m_slideAngle = m_steerAngle = m_handlebarAngle = 0.0f;
    m_gripShare[kFront] = m_gripShare[kRear] = 1.0f;
    m_engineOn = m_engineEverStarted = false;
    m_previousHandlebar = 0.0f;
    m_previousSpin[0] = m_previousSpin[1] = 0.0f;
    m_balanceSide = true;
    m_lastGroundedHeight = 0.0f;
    m_standLean = kStandLean;
    m_balance = EBalance_OnStand;
    m_scriptedHandlebar = m_scriptStartHandlebar = 0.0f;
    m_scriptElapsed = m_scriptDuration = 0.0f;
    m_scriptStart = m_scriptTarget = Quaternion::Identity();
    m_scriptPosition = Vector4{0.0f, 0.0f, 0.0f, 1.0f};
    for (int32_t i = 0; i < 3; ++i)
    {
        m_riderNodes[i] = -1;
        m_riderMatrices[i] = Matrix44::Identity();
    }
    m_driveDirection = EDrive_Stopped;
    m_stillTime = 0.0f;
    m_lastLinear = m_lastAngular = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    m_lastYawImpulse = 0.0f;
    m_subSteps = 0;
}

// Works in a fixed order: the old physics body goes first, Clear wipes the state, and the new body
// has to exist before mass, speeds and gearbox are set up. It returns false without a definition
// or when the body cannot be created. Clear also drops m_body, so the owner has to be attached
// after this call.
bool MotorbikeDynamics::Initialise(std::span<const uint8_t> creationRecord, VehicleDefinition* definition)
{
    RemovePhysicsBody();
    Clear();
    m_definition = definition;
    if (definition == nullptr)
        return false;
    const DynamicsCreation creation = ReadCreationRecord(creationRecord, kCreationWheelSlots);
    if (!CreatePhysicsBody(creation))
        return false;
    m_physicsBody->SetCollisionGroup(kCollisionGroup);
    ApplyBodyMass();
    // The bike applies gravity itself.
    m_physicsBody->SetGravity(Vector4{0.0f, 0.0f, 0.0f, 0.0f});

    const HandlingBlock& handling = GetHandlingInUse();
    m_leanMemory = m_yawMemory = handling.GetFloat(113);
    m_yawDamping = handling.GetFloat(122);
    for (int32_t i = 0; i < 2; ++i)
    {
        // A creation record's compressions are used as they stand; without one, the rest value.
        const float compression = creation.m_wheelCompressions[i];
        m_wheels[i].m_compression = compression != 0.0f ? compression : handling.GetFloat(5);
        m_wheels[i].m_drawingCompression = m_wheels[i].m_compression;
        m_wheels[i].m_centre = definition->GetWheelCentre(i == kFront ? kFrontSlot : kRearSlot, nullptr);
    }

    Vector4 velocity;
    m_physicsBody->CopyLinearVelocity(velocity);
    m_forwardSpeed = velocity.Dot3(m_physicsBody->GetTransform().m_rows[kForwardRow]);
    m_speed = velocity.Length3();
    m_previousVelocity = velocity;
    m_previousForwardSpeed = m_forwardSpeed;
    // A bike created while moving would otherwise keep the stand state that Clear set; above 2 m/s
    // it starts out ridden.
    if (m_speed > kMovingSpeed)
    {
        m_balance = EBalance_Riding;
        m_driveDirection = EDrive_Forward;
    }

    // The order fixes the slots 0, 1 and 2 that GetRiderNodeMatrix, GetRiderNode and
    // PoseRiderNodes use; change them together.
    static constexpr uint16_t kRiderNodeIds[3] = {kHandlebarNode, kSwingArmNode, kForkNode};
    for (int32_t i = 0; i < 3; ++i)
        m_riderNodes[i] = definition->FindNode(1, kRiderNodeIds[i]);

    InitialiseGearbox();
    m_chassis.Reset();
    m_previousTransform = m_physicsBody->GetTransform();
    m_lastGroundedHeight = m_previousTransform.m_rows[kPositionRow].y;
    m_rest.SetReference(m_previousTransform);
    return true;
}

void MotorbikeDynamics::ApplyBodyMass()
{
    // Mass and inertia as the car's (a block without usable values takes the class preset's),
    // the inertia of a box of half extents given by values 67-69.
    ApplyMassAndInertia(GetHandlingInUse());
    const HandlingBlock& handling = GetHandlingInUse();
    const float mass = m_physicsBody->GetMass();
    const float a = handling.GetFloat(67);
    const float b = handling.GetFloat(68);
    const float c = handling.GetFloat(69);
    // For a solid box each axis gets mass / 3 times the squares of the other two half extents, so
    // a is the half height, b the half width and c the half length. With mass 300 and 0.5, 0.3 and
    // 1 this gives 100 * 1.25 = 125, 100 * 1.09 = 109 and 100 * 0.34 = 34.
    const Vector4 inertia{mass / 3.0f * (a * a + c * c), mass / 3.0f * (b * b + c * c), mass / 3.0f * (b * b + a * a),
                          0.0f};
    const auto usable = [](float value) { return value > 0.0f && std::isfinite(value); };
    // One unusable component keeps the whole inertia that ApplyMassAndInertia set, since the three
    // belong together.
    if (usable(inertia.x) && usable(inertia.y) && usable(inertia.z))
        m_physicsBody->SetInertia(inertia);
}

void MotorbikeDynamics::InitialiseGearbox()
{
    const HandlingBlock& handling = GetHandlingInUse();
    EngineGearboxSpec spec = EngineGearboxSpec::FromHandling(handling);
    // Two settings differ from what the handling gives: automatic shifting is off, and a shift
    // cuts the whole drive, so the drive factor is 0 and not 0.7 while shifting.
    spec.m_automatic = 0;
    spec.m_fullCutWhileShifting = 1;
    m_gearbox.Initialise(spec, 0.0f, kReverseScale, ForwardScale(handling));
}

// Leaves the lean and yaw targets alone, so that RunInputFilter eases them back to the centre
// instead of jumping.
void MotorbikeDynamics::ClearDriveValues()
{
    m_throttleAxis = m_smoothedThrottle = m_throttleInUse = 0.0f;
    m_steerInput = 0.0f;
    m_leanInput = 0.0f;
    m_brake = 0;
    m_rearLock = 0;
    m_burnoutFlag = false;
    m_burnoutValue = 0.0f;
}

void MotorbikeDynamics::OnEvent(int32_t kind)
{
    if (kind == 2 || kind == 4)
        m_wheelEffects.Hide();
}

void MotorbikeDynamics::DetachBody()
{
    m_wheelEffects.ReleaseAll();
    VehicleDynamicsCommon::DetachBody();
}

void MotorbikeDynamics::FillEffectInput(MotorbikeEffectInput& out) const
{
    out = MotorbikeEffectInput{};
    out.m_squeal = GetTyreSqueal(true);
    out.m_rearBurst = m_body != nullptr && m_body->IsTyreFlat(kRearSlot);
    const MotorbikeWheel& rear = m_wheels[kRear];
    out.m_rearSurface = rear.m_surface;
    out.m_rearCompression = rear.m_compression;
    out.m_rearPoint = m_rearContact;
    out.m_rearPoint.w = 1.0f;
    out.m_rearNormal = m_rearFrame.m_normal;
    out.m_rearSpin = GetRearWheelSpin();
    out.m_rearLock = m_rearLock != 0;
    if (m_physicsBody != nullptr)
    {
        out.m_transform = m_physicsBody->GetTransform();
        m_physicsBody->CopyLinearVelocity(out.m_velocity);
        out.m_velocity.w = 0.0f;
    }
    out.m_rearContactVelocity = out.m_velocity;
    out.m_bodySpeed = out.m_velocity.Length3();
    out.m_sunk = m_sunk;
    out.m_engineRunning = IsEngineRunning();
    out.m_engineEverStarted = m_engineEverStarted;
}

void MotorbikeDynamics::StepWheelEffects()
{
    // Sleep, and any state numbered above it, gives the effects back at each call. This is tested
    // before the pointers so that a sleeping bike without an owner releases them too.
    if (m_physicsState >= EPhysicsState_Asleep)
    {
        m_wheelEffects.ReleaseAll();
        return;
    }
    if (m_definition == nullptr || m_body == nullptr)
        return;
    MotorbikeEffectInput input;
    FillEffectInput(input);
    m_wheelEffects.Step(input, *m_definition, *m_body);
}

void MotorbikeDynamics::UpdateWheelEffects(int32_t /*ignored*/, const Matrix44& /*bodyMatrix*/)
{
    MotorbikeEffectInput input;
    FillEffectInput(input);
    m_wheelEffects.LayStrip(input);
}

void MotorbikeDynamics::Write(DynamicsMotionSnapshot& out) const
{
    const float compressions[2] = {m_wheels[kFront].m_compression, m_wheels[kRear].m_compression};
    WriteMotion(out, compressions, 2);
}

void MotorbikeDynamics::Read(const DynamicsMotionSnapshot& a, const DynamicsMotionSnapshot* b, float fraction)
{
    const DynamicsMotionSnapshot motion = ReadMotion(a, b, fraction);
    m_wheels[kFront].m_compression = motion.m_wheelCompressions[0];
    m_wheels[kRear].m_compression = motion.m_wheelCompressions[1];
}

void MotorbikeDynamics::SetHandlingOverride(int32_t mode)
{
    // The motorbike knows mode 1 only, which selects its class preset.
    m_handlingOverride = mode == EHandlingOverride_ReferenceB ? int32_t(EHandlingOverride_ClassPreset)
                                                              : int32_t(EHandlingOverride_None);
    // The mode changes which handling block is in use, and mass and inertia come from that block,
    // so they are worked out again.
    if (m_physicsBody != nullptr && BodyAllowsStateChange())
        ApplyBodyMass();
}

void MotorbikeDynamics::ApplySetup(const VehicleSetupRecord& record)
{
    if (m_physicsBody == nullptr)
        return;
    m_physicsBody->Wake();
    if (m_physicsState == EPhysicsState_Asleep)
        m_physicsState = EPhysicsState_Awake;
    m_rest.ClearTimer();
    record.ApplyToBody(*m_physicsBody);
    if (record.TestFlag(VehicleSetupRecord::kValueA))
        m_forwardSpeed = record.GetValueA();
    RefreshFromBody(record.TestFlag(VehicleSetupRecord::kSwitch80));
}

float MotorbikeDynamics::GetTyreSqueal(bool side) const
{
    if (!side || m_balance != EBalance_Riding)
        return 0.0f;
    // The rear wheel squeals with its slide and as its grip share drops.
    const float slide = std::min(std::fabs(m_slideAngle) * 1.2732395f, 1.0f);
    const float grip = 1.0f - m_gripShare[kRear];
    // The factor 1.2732395 is 4 / pi, so a slide of 45 degrees counts in full. The stronger cause
    // wins: a slide of 22.5 degrees gives 0.5 and a grip share of 0.4 gives 0.6, so the result is
    // 0.6. The cap is 0.9.
    return std::clamp(std::max(slide, grip), 0.0f, 0.9f);
}

// Goes by the engine speed and not by m_engineOn, so it turns true once the gearbox has spun the
// engine above 30 % of value 40.
bool MotorbikeDynamics::IsEngineRunning() const
{
    return m_gearbox.GetEngineSpeed() > 0.3f * GetHandlingInUse().GetFloat(40);
}

bool MotorbikeDynamics::IsReversing() const
{
    return m_forwardSpeed < 0.0f && m_throttleAxis <= 0.0f && m_wheels[kRear].m_compression > kTouching;
}

// Two wheels answer for four slots: 0 and 2 read the front wheel, 1 and 3 the rear. A wheel off
// the ground, or another slot number, gives -1.
int32_t MotorbikeDynamics::GetWheelSurface(int32_t wheel) const
{
    const MotorbikeWheel* record = nullptr;
    if (wheel == 0 || wheel == 2)
        record = &m_wheels[kFront];
    else if (wheel == 1 || wheel == 3)
        record = &m_wheels[kRear];
    if (record == nullptr || record->m_compression <= kTouchCompression)
        return -1;
    return record->m_surface;
}

bool MotorbikeDynamics::GetRiderInputs(RiderInputs& out) const
{
    out.m_values[0] = m_leanInput;
    out.m_values[1] = m_leanInput;
    out.m_values[2] = GetSteerAngle();
    out.m_values[3] = m_steerInput;
    out.m_values[4] = m_throttleInUse;
    return true;
}

float MotorbikeDynamics::GetDrivenWheelSpin() const
{
    return Blend(m_previousSpin[kRear], m_wheels[kRear].m_contactSpeed, GetPhaseFraction());
}

float MotorbikeDynamics::GetFrontWheelSpin() const
{
    // Speeds below 0.15 show as standing still and those above 50 are held there. Both ends of the
    // blend take the sign of the present forward speed, so 60 while rolling backwards shows as
    // -50.
    const auto shown = [this](float speed) {
        if (speed < 0.15f)
            return 0.0f;
        return std::min(speed, 50.0f) * (m_forwardSpeed < 0.0f ? -1.0f : 1.0f);
    };
    return Blend(shown(m_previousSpin[kFront]), shown(m_wheels[kFront].m_contactSpeed), GetPhaseFraction());
}

void MotorbikeDynamics::GetInterpolatedWheelDrops(float (&out)[kWheelSlots]) const
{
    for (float& value : out)
        value = 0.0f;
}

// States numbered from EBalance_LeaningOver up show the scripted angle, so the place of a state in
// the enum decides which angle it uses.
float MotorbikeDynamics::GetSteerAngle() const
{
    return m_balance >= EBalance_LeaningOver ? m_scriptedHandlebar : m_handlebarAngle;
}

void MotorbikeDynamics::GetWheelCompressions(float (&out)[kWheelSlots]) const
{
    for (float& value : out)
        value = 0.0f;
    out[kFrontSlot] = m_wheels[kFront].m_compression;
    out[kRearSlot] = m_wheels[kRear].m_compression;
}

void MotorbikeDynamics::GetWheelMatrices(Matrix44 (&out)[kWheelSlots], bool (&present)[kWheelSlots], float /*fraction*/,
                                         bool /*interpolate*/) const
{
    for (int32_t i = 0; i < kWheelSlots; ++i)
    {
        out[i] = Matrix44{};
        present[i] = false;
    }
}

void MotorbikeDynamics::WriteSnapshot(DynamicsCreationRecord& out, DynamicsSnapshotHeader& header) const
{
    const float compressions[2] = {m_wheels[kFront].m_compression, m_wheels[kRear].m_compression};
    WriteCreation(out, header, compressions);
}

void MotorbikeDynamics::FillStatus(DynamicsStatus& out) const
{
    out = DynamicsStatus{};
    if (m_physicsBody != nullptr)
    {
        const Vector4 position = m_physicsBody->GetTransform().m_rows[kPositionRow];
        out.m_position = Vector4{position.x, position.y, position.z, 1.0f};
        m_physicsBody->CopyLinearVelocity(out.m_velocity);
    }
    out.m_engineSpeed = m_gearbox.GetEngineSpeed();
    out.m_throttle = m_gearbox.GetSmoothedThrottle();
    out.m_braking = IsBraking() ? 1 : 0;
    out.m_forwardSpeed = m_forwardSpeed;
    out.m_squealLeft = 0.0f;
    out.m_squealRight = GetTyreSqueal(true);
    GetWheelCompressions(out.m_wheelCompressions);
    for (int32_t i = 0; i < DynamicsStatus::kWheelSlots; ++i)
        out.m_wheelSurfaces[i] = GetWheelSurface(i);
    out.m_engineRunning = IsEngineRunning() ? 1 : 0;
    out.m_reversing = IsReversing() ? 1 : 0;
    // The factor is 1 / 45, so 22.5 m/s gives 0.5. The ratio is negative when rolling backwards
    // and has no upper limit here.
    out.m_scrapeRatio = m_chassis.GetTouchingCorners() > 0 ? m_forwardSpeed * 0.022222223f : 0.0f;
}

// Switching on also puts the bike in the riding state, whatever state it was in; switching off
// leaves the state alone. m_engineEverStarted then stays set until Clear and is the ignition that
// Step passes to the gearbox.
void MotorbikeDynamics::SetEngineRunning(bool running)
{
    m_engineOn = running;
    if (!running)
        return;
    m_engineEverStarted = true;
    m_balance = EBalance_Riding;
}

// Spins the gearbox up at once, outside the sub-step clock: up to five updates at half throttle,
// stopping as soon as the engine counts as running. It can still answer false after the fifth.
bool MotorbikeDynamics::PrimeEngine()
{
    static constexpr int32_t kPrimeUpdates = 5;
    static constexpr float kPrimeThrottle = 0.5f;
    for (int32_t i = 0; i < kPrimeUpdates && !IsEngineRunning(); ++i)
        m_gearbox.Update(m_speed, kPrimeThrottle, false, false, true);
    return IsEngineRunning();
}

void MotorbikeDynamics::ResetWheels()
{
    for (int32_t i = 0; i < 3; ++i)
        PoseNode(i, Matrix44::Identity());
}

void MotorbikeDynamics::RefreshFromBody(bool keepPrevious)
{
    VehicleDynamicsCommon::RefreshFromBody(keepPrevious);
    if (m_physicsBody == nullptr)
        return;
    Vector4 velocity;
    m_physicsBody->CopyLinearVelocity(velocity);
    m_forwardSpeed = velocity.Dot3(m_physicsBody->GetTransform().m_rows[kForwardRow]);
}

const Matrix44& MotorbikeDynamics::GetRiderNodeMatrix(uint16_t nodeId) const
{
    const int32_t slot = nodeId == kHandlebarNode ? 0 : (nodeId == kSwingArmNode ? 1 : 2);
    return m_riderMatrices[slot];
}

int32_t MotorbikeDynamics::GetRiderNode(uint16_t nodeId) const
{
    const int32_t slot = nodeId == kHandlebarNode ? 0 : (nodeId == kSwingArmNode ? 1 : 2);
    return m_riderNodes[slot];
}

// --- Controls ------------------------------------------------------------------------------------

bool MotorbikeDynamics::ApplyControls(const VehicleControlRecord& record)
{
    // 1. Only finite records.
    if (!std::isfinite(record.m_drive) || !std::isfinite(record.m_steer) || !std::isfinite(record.m_burnOut) ||
        !std::isfinite(record.m_horn) || !std::isfinite(record.m_lean))
        return false;

    // 2. The brake; a rider who is off, knocked down or swapping sides gives no inputs.
    m_brake = record.m_action;
    // These states accept the record but drop its inputs; ClearDriveValues also wipes the brake
    // stored just above.
    if (m_balance == EBalance_Thrown || m_balance == EBalance_Lying || m_balance == EBalance_KnockedDown ||
        m_balance == EBalance_SwappingSides)
    {
        ClearDriveValues();
        return true;
    }

    // 3. Boost.
    if (record.m_boost != 0 && m_boost == 0)
        m_boostTime = 1.0f;
    // Kept for comparison with the next record: the timer starts when the boost goes from 0 to
    // non-zero, so holding it on does not restart the timer.
    m_boost = record.m_boost;

    // 4. Axes, rear lock and burnout.
    m_throttleAxis = std::clamp(record.m_drive, -1.0f, 1.0f);
    m_steerInput = std::clamp(record.m_steer, -1.0f, 1.0f);
    m_leanInput = std::clamp(record.m_lean, -1.0f, 1.0f);
    m_rearLock = record.m_handbrake;
    if (m_rearLock != 0)
        m_throttleAxis = 0.0f;
    m_burnoutValue = record.m_burnOut;

    // 5. The launch assist of the player's bike.
    const int32_t level = m_body != nullptr ? m_body->GetPhysicsLevel() : 0;
    // The curve may change the throttle and report a burnout of its own; the larger of that and
    // the record's value counts. Without an owner body the level is 0 and the assist is skipped.
    if (level == 1 && !CarControls::IsSpecialDrive(m_definition, GetHandlingInUse()) && !IsReversing())
    {
        float burnout = 0.0f;
        m_throttleAxis = CarControls::LaunchCurve(m_wheels[kRear].m_contactSpeed, m_speed, m_throttleAxis, burnout);
        m_burnoutValue = std::max(burnout, record.m_burnOut);
    }

    // 6. Burnout flag.
    m_burnoutFlag = m_balance == EBalance_Riding && m_burnoutValue > 0.0f;
    return true;
}

// Caps one step of a target at the remembered change. A change of sign first sets the memory to
// the base rate on the new side. A larger change is cut to the memory and leaves it alone; a
// smaller one passes whole and sets the memory to itself or to the base rate, whichever is larger
// in size. With base and memory 0.1, a change of 0.3 returns 0.1, then 0.04 passes as 0.04, and
// -0.3 returns -0.1.
float MotorbikeDynamics::PassRateMemory(float change, float& memory) const
{
    const float base = GetHandlingInUse().GetFloat(113);
    if ((change > 0.0f) != (memory > 0.0f))
        memory = change > 0.0f ? std::fabs(base) : -std::fabs(base);
    if (std::fabs(change) > std::fabs(memory))
        return memory;
    if (std::fabs(change) > base)
        memory = change;
    else
        memory = change > 0.0f ? std::fabs(base) : -std::fabs(base);
    return change;
}

void MotorbikeDynamics::RunInputFilter()
{
    const HandlingBlock& handling = GetHandlingInUse();

    // 1. Lean dead zone and the smoothed throttle.
    m_leanInput = LeanDeadZone(m_leanInput);
    // Opening the throttle closes 15 % of the gap per sub-step, so full throttle from 0 reads
    // 0.15, then 0.2775; a zero or negative axis takes effect at once.
    if (m_throttleAxis > 0.0f)
        m_smoothedThrottle += (m_throttleAxis - m_smoothedThrottle) * 0.15f;
    else
        m_smoothedThrottle = m_throttleAxis;
    m_throttleInUse = m_smoothedThrottle;

    // 2-3. Steering curve and rate.
    const float curve = (m_steerInput + m_steerInput * std::fabs(m_steerInput)) * 0.5f;
    // The curve above softens small inputs: 0.5 becomes 0.375 while 1 stays 1. The rate falls with
    // speed, from 0.18 times value 131 at standstill to about 0.108 times at 65 m/s, and a centred
    // steer input returns 1.2 times as fast.
    float rate = handling.GetFloat(131) * (0.18f - m_forwardSpeed * 0.027692309f * 0.040000007f);
    if (m_steerInput == 0.0f)
        rate *= 1.2f;

    // 4. Lean target.
    m_leanTarget += PassRateMemory((curve - m_leanTarget) * rate, m_leanMemory);

    // 5. Yaw target.
    float yawRate = curve == 0.0f ? rate * 3.0f : rate;
    // With the rear sliding the target asks for the whole gap at once, though PassRateMemory still
    // caps the step.
    if (m_gripShare[kRear] < 1.0f)
        yawRate = 1.0f;
    m_yawTarget += PassRateMemory((curve - m_yawTarget) * yawRate, m_yawMemory);

    // 7. The steer the yaw target asks for, less at speed.
    float u = m_yawTarget * kQuarterPi;
    // Divides the steer by the speed and by a weight that runs from value 135 near standstill to
    // value 136 at the speed in value 137, and stays there beyond it. Up to 1 m/s the division is
    // left out, as dividing by a speed near 0 would blow the steer up.
    if (m_forwardSpeed > 1.0f)
    {
        float w = handling.GetFloat(136);
        const float fullAt = handling.GetFloat(137);
        if (m_forwardSpeed < fullAt && fullAt != 0.0f)
            w = handling.GetFloat(135) + (handling.GetFloat(136) - handling.GetFloat(135)) * m_forwardSpeed / fullAt;
        // A zero divisor leaves the steer as asked.
        if (w != 0.0f)
            u /= w * m_forwardSpeed;
    }
    u = std::clamp(u, -kQuarterPi, kQuarterPi);

    // 8. Steer angle.
    if (m_gripShare[kRear] == 1.0f)
        m_steerAngle += (u - m_steerAngle) * handling.GetFloat(132) * 0.7f;
    else
        m_steerAngle = u;

    // 9. Handlebar.
    float w = m_steerAngle * 0.5555556f;
    // The factor 0.5555556 turns 45 degrees of steer into the handlebar's 25. With full grip the
    // angle also shrinks above 5 m/s, as 5 over the speed: at 10 m/s it is halved.
    if (m_gripShare[kRear] == 1.0f)
    {
        const float speedTerm = m_forwardSpeed * 0.2f;
        if (speedTerm != 0.0f)
            w *= std::min(std::fabs(1.0f / speedTerm), 1.0f);
    }
    if (m_rearLock != 0)
    {
        // The further the rear has slid, up to 45 degrees, the more the handlebar follows the lean
        // target instead of the steer.
        const float k = std::min(std::fabs(m_slideAngle) * 1.2732395f, 1.0f);
        w = (1.0f - k) * w + k * m_leanTarget * kHandlebarLimit;
    }
    else if (m_forwardSpeed >= 11.111112f)
    {
        w = 0.0f;
    }
    m_handlebarAngle += (w - m_handlebarAngle) * 0.6f;
}

// --- Scripted states -----------------------------------------------------------------------------

void MotorbikeDynamics::StartScripted(int32_t state, float seconds, float defaultSubSteps, float angle,
                                      const Quaternion* base)
{
    // Starts a scripted move from the bike's present place and orientation. Times count in
    // sub-steps: seconds are converted, and a negative value picks the default. The elapsed time
    // starts at the part of the current sub-step still to run.
    m_balance = state;
    m_scriptElapsed = 1.0f - GetPhaseFraction();
    m_scriptDuration = seconds < 0.0f ? defaultSubSteps : seconds * kSubSteps;
    m_scriptStartHandlebar = m_scriptedHandlebar;
    if (m_physicsBody == nullptr)
        return;
    m_scriptPosition = m_physicsBody->GetTransform().m_rows[kPositionRow];
    m_scriptStart = m_physicsBody->GetOrientation();
    // A turn about the bike's own forward axis.
    m_scriptTarget = (base != nullptr ? *base : m_scriptStart)
                         .Multiply(Quaternion::FromAxisAngle(Vector4{0.0f, 0.0f, 1.0f, 0.0f}, angle));
    m_physicsBody->Wake();
    m_physicsState = EPhysicsState_Awake;
    m_rest.ClearTimer();
}

void MotorbikeDynamics::StartLeanOver(float /*ignored*/, float seconds)
{
    static constexpr float kAngle = 0.20943952f;
    // Toward the side opposite the stored one.
    StartScripted(EBalance_LeaningOver, seconds, 6.6666665f, m_balanceSide ? kAngle : -kAngle);
}

void MotorbikeDynamics::StartSlide(bool side, float seconds)
{
    static constexpr float kAngle = 0.20943952f;
    if (m_balance == EBalance_Thrown || m_balance == EBalance_Lying)
        return;
    m_balanceSide = side;
    StartScripted(EBalance_Sliding, seconds, 6.6666665f, side ? -kAngle : kAngle);
}

// Answers 1 when the move starts and 0 when it is refused: both wheels have to be on the bike, and
// the side has to match the stored one, which StartSwapSides can change.
int32_t MotorbikeDynamics::StartKnockDown(bool side, float seconds)
{
    static constexpr float kAngle = 0.2617994f;
    if (m_body != nullptr && (m_body->IsWheelLost(kFrontSlot) || m_body->IsWheelLost(kRearSlot)))
        return 0;
    if (side != m_balanceSide)
        return 0;
    // The stand goes down onto the ground under the wheels: the bike leans from standing upright on
    // that ground, whatever it leaned before. With no ground under both wheels it leans from where
    // it is.
    Quaternion upright;
    const bool onGround = MotorbikeSteps::FindGroundUpright(*this, upright);
    StartScripted(EBalance_KnockedDown, seconds, 17.5f, side ? -kAngle : kAngle, onGround ? &upright : nullptr);
    return 1;
}

void MotorbikeDynamics::StartSwapSides(bool side, float seconds)
{
    static constexpr float kAngle = 0.5235988f;
    // Swapping works just from the stand and to the other side. The 30 degrees are turned from the
    // present orientation, not from upright.
    if (m_balance != EBalance_OnStand || side == m_balanceSide)
        return;
    m_balanceSide = side;
    StartScripted(EBalance_SwappingSides, seconds, 8.333333f, side ? -kAngle : kAngle);
}

// Throws the rider without the checks that ThrowRider makes. A physics level above 8 is brought
// down to 8, and the steer input and both targets go to -1, fully over to one side.
void MotorbikeDynamics::EjectRider()
{
    static constexpr int32_t kHighestLevelThrown = 8;
    m_balance = EBalance_Thrown;
    TellRiderThrown(0, 0);
    if (m_body != nullptr && m_body->GetPhysicsLevel() > kHighestLevelThrown)
        m_body->SetPhysicsLevel(kHighestLevelThrown);
    m_steerInput = -1.0f;
    m_leanTarget = -1.0f;
    m_yawTarget = -1.0f;
}

// A rider can be thrown while riding or in a state numbered from EBalance_Sliding up; other states
// ignore the call. While a handling override is set, just a lost wheel throws the rider.
void MotorbikeDynamics::ThrowRider(bool lostWheel, int32_t a, int32_t b)
{
    const bool fromState = m_balance == EBalance_Riding || m_balance >= EBalance_Sliding;
    if (!fromState)
        return;
    if (!lostWheel && m_handlingOverride != EHandlingOverride_None)
        return;
    m_balance = EBalance_Thrown;
    TellRiderThrown(a, b);
}

void MotorbikeDynamics::TellRiderThrown(int32_t a, int32_t b)
{
    static constexpr int32_t kThrownEvent = 4;
    if (m_body == nullptr)
        return;
    CharacterInterface* rider = m_body->GetOccupantAtWheel();
    if (rider == nullptr)
        return;
    rider->RequestVehicleAction(kThrownEvent, a, b);
    if (s_seams.m_crashSound != nullptr)
    {
        Vector4 position;
        rider->GetPosition(position);
        s_seams.m_crashSound(position);
    }
}

// --- The step ------------------------------------------------------------------------------------

void MotorbikeDynamics::SaveDrawingValues()
{
    // Has to run before the sub-step changes these values: they are the start of the blends used
    // for drawing, and the new values are the end.
    m_previousHandlebar = m_handlebarAngle;
    for (int32_t i = 0; i < 2; ++i)
    {
        m_previousSpin[i] = m_wheels[i].m_contactSpeed;
        m_wheels[i].m_drawingCompression = m_wheels[i].m_compression;
    }
}

void MotorbikeDynamics::StepDriveDirection()
{
    const float throttle = m_throttleAxis;
    const float speed = m_forwardSpeed;
    // Reverse needs backward throttle and a grounded rear wheel as well as speed, so a bike
    // rolling back with the throttle at 0 keeps its direction until it slows below 0.5 m/s. The
    // limits at 0.5 m/s on both sides stop the direction from flickering around standstill.
    const bool toReverse = throttle < 0.0f && speed < -kSlowSpeed && IsReversing();
    const bool toForward = throttle >= 0.0f && speed > kSlowSpeed;
    const bool toStop = throttle == 0.0f && std::fabs(speed) < kSlowSpeed;
    switch (m_driveDirection)
    {
    case EDrive_Stopped:
        if (toForward)
            m_driveDirection = EDrive_Forward;
        else if (toReverse)
            m_driveDirection = EDrive_Reverse;
        break;
    case EDrive_Forward:
        if (toReverse)
            m_driveDirection = EDrive_Reverse;
        else if (toStop)
            m_driveDirection = EDrive_Stopped;
        break;
    default:
        if (toForward)
            m_driveDirection = EDrive_Forward;
        else if (toStop)
            m_driveDirection = EDrive_Stopped;
        break;
    }
}

void MotorbikeDynamics::StepRumble()
{
    if (m_body == nullptr || m_physicsBody == nullptr)
        return;
    const int32_t level = m_body->GetPhysicsLevel();
    if (level != 1 && level != 2)
        return;
    float bump = 0.0f;
    for (int32_t i = 0; i < 2; ++i)
    {
        const int32_t slot = i == kFront ? kFrontSlot : kRearSlot;
        if (m_wheels[i].m_compression > kTouchCompression && !m_body->IsWheelLost(slot))
            bump = std::max(bump, SurfaceTable::GetBump(m_wheels[i].m_surface));
    }
    Vector4 velocity;
    m_physicsBody->CopyLinearVelocity(velocity);
    // The speed share reaches 1 near 26.8 m/s, and the larger bump under a touching wheel sets the
    // strength; two wheels do not add up.
    PlayDrivingRumble(std::min(velocity.Length3() * kRumbleSpeedScale, 1.0f) * bump);
}

void MotorbikeDynamics::PoseNode(int32_t slot, const Matrix44& local)
{
    // A matrix that is not finite keeps the last good pose. The new one is stored before the node
    // is looked up, so GetRiderNodeMatrix works even without an owner or a node.
    if (!AllFinite(local))
        return;
    m_riderMatrices[slot] = local;
    if (m_body == nullptr || m_definition == nullptr || m_riderNodes[slot] < 0)
        return;
    const int32_t poseIndex = m_definition->GetPoseIndex(m_riderNodes[slot]);
    if (poseIndex >= 0)
        m_body->SetPartDeformation(poseIndex, local, 0, 0);
}

void MotorbikeDynamics::PoseRiderNodes()
{
    if (m_body == nullptr || m_physicsBody == nullptr || m_definition == nullptr)
        return;
    const int32_t level = m_body->GetPhysicsLevel();
    if ((level != 2 && level != 4) || m_physicsState != EPhysicsState_Awake)
        return;
    const HandlingBlock& handling = GetHandlingInUse();
    const float phase = GetPhaseFraction();
    const float rest = handling.GetFloat(25) * handling.GetFloat(3);
    // Travel counts from the rest compression, so a bike at rest height has its fork and swing arm
    // unmoved. The compression is held between values 292 and 188 first.
    const auto travel = [&handling, rest](float compression) {
        return std::max(std::min(compression, handling.GetFloat(188)), handling.GetFloat(292)) - rest;
    };
    const auto axisOf = [this](int32_t slot, const Vector4& fallback) {
        const int32_t point = m_definition->FindAttachPointIndex(1, slot == 0 ? kHandlebarNode
                                                                              : (slot == 1 ? kSwingArmNode : kForkNode));
        const VehicleModelAttachPoint* table = m_definition->GetAttachPointTable();
        if (point < 0 || table == nullptr)
            return fallback;
        Vector4 axis{table[point].m_axis[0], table[point].m_axis[1], table[point].m_axis[2], 0.0f};
        const float length = axis.Length3();
        return length > 0.0f && std::isfinite(length) ? axis.Scale3(1.0f / length) : fallback;
    };

    // Handlebar: turned by minus the blended handlebar angle.
    const float handlebar = Blend(m_previousHandlebar, m_handlebarAngle, phase);
    PoseNode(0, TurnAbout(axisOf(0, Vector4{0.0f, 1.0f, 0.0f, 0.0f}), -handlebar));

    // Fork: along its axis by the front travel.
    const float front = travel(Blend(m_wheels[kFront].m_drawingCompression, m_wheels[kFront].m_compression, phase));
    Matrix44 fork = Matrix44::Identity();
    const Vector4 forkAxis = axisOf(2, Vector4{0.0f, 1.0f, 0.0f, 0.0f});
    fork.m_rows[kPositionRow] = Vector4{forkAxis.x * front, forkAxis.y * front, forkAxis.z * front, 1.0f};
    PoseNode(2, fork);

    // Swing arm: the angle whose sine is the rear travel over the arm's length (held within ±1).
    const float rear = travel(Blend(m_wheels[kRear].m_drawingCompression, m_wheels[kRear].m_compression, phase));
    const float arm = m_definition->GetMotorbikeWheelDistance();
    float angle = 0.0f;
    // An unusable arm length leaves the angle at 0. A travel of 0.1 over an arm of 0.5 gives
    // asin(0.2), about 0.2 radians.
    if (arm != 0.0f && std::isfinite(arm))
        angle = std::asin(std::clamp(rear / arm, -1.0f, 1.0f));
    PoseNode(1, TurnAbout(axisOf(1, Vector4{1.0f, 0.0f, 0.0f, 0.0f}), angle));
}

void MotorbikeDynamics::Step()
{
    if (m_physicsBody == nullptr)
        return;

    // 1. Previous transform, timers and rest.
    m_previousTransform = m_physicsBody->GetTransform();
    m_stillTime += kStep;
    // Steering and the brake are not in this list, so they alone do not clear the rest timer here.
    const bool inputActive = m_throttleAxis != 0.0f || m_leanInput != 0.0f || m_burnoutFlag || m_rearLock != 0;
    const bool scripted = m_balance >= EBalance_KnockedDown && m_balance <= EBalance_SwappingSides;
    if (inputActive || scripted)
    {
        // Any input, and every scripted state, keeps the bike awake.
        m_rest.ClearTimer();
        if (m_physicsState == EPhysicsState_Asleep)
        {
            m_physicsBody->Wake();
            m_physicsState = EPhysicsState_Awake;
        }
    }
    StepRest();

    // 2-3. The sub-step.
    if (m_clock.Advance() && m_physicsState < EPhysicsState_Asleep)
    {
        // The clock is advanced before the sleep test, so it keeps running while the bike sleeps.
        // The drawing values are saved first because the filter and the steps overwrite them.
        ++m_subSteps;
        SaveDrawingValues();
        RunInputFilter();
        if (m_balance == EBalance_Thrown || m_balance == EBalance_Lying)
        {
            m_gearbox.Update(m_forwardSpeed, 0.0f, true, false, m_engineEverStarted);
            MotorbikeSteps::Lying(*this);
        }
        else
        {
            // A burnout holds full throttle until the forward speed reaches value 86; after that
            // the smoothed throttle counts again.
            const float throttle =
                m_burnoutFlag && GetHandlingInUse().GetFloat(86) > m_forwardSpeed ? 1.0f : m_smoothedThrottle;
            m_gearbox.Update(m_forwardSpeed, throttle, m_wheels[kRear].m_compression == 0.0f, m_rearLock != 0,
                             m_engineEverStarted);
            MotorbikeSteps::Riding(*this);
        }
    }

    // 4-8. Rider nodes, drive direction, boost, rumble and the height guard.
    PoseRiderNodes();
    // The work from the rider nodes on runs at every Step, not just at a sub-step, so that poses
    // and timers move on in between.
    StepDriveDirection();
    m_boostTime = std::max(m_boostTime - kStep, 0.0f);
    StepRumble();
    StepWheelEffects();
    StepHeightGuard(m_body != nullptr && m_body->GetPhysicsLevel() == 1);
}

/*
 * Sets up and tears down a car's simulation state and serves its wheel, effect and snapshot data.
 * Initialise clears the old state, borrows wheel blocks, creates the body and prepares the wheels;
 * a failure on the way hands the blocks back. Wheel pointers refer into blocks that hold two
 * wheels each, so a slot may have storage without having a wheel. Values for drawing are blended
 * between saved and current state by the phase fraction, and SaveDrawingSnapshot moves that
 * history forward.
 */
#include "vehicles/dynamics/CarDynamics.h"

#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/VehicleSetupRecord.h"

#include "physics/world/PhysicsBody.h"

#include <algorithm>
#include <cmath>

namespace
{
// ResetWheels drops these flags and keeps the others. Presence, load bearing and axle flags must
// survive, because PrepareWheels sets them only during Initialise.
constexpr uint32_t kTransientWheelFlags =
    EWheelFlag_Locked | EWheelFlag_SubStep | EWheelFlag_OnBody | EWheelFlag_Lost | EWheelFlag_Burst;
constexpr int32_t kPrimeUpdates = 5;
constexpr float kPrimeThrottle = 0.5f;

// Phase 0 gives the previous value and phase 1 the current one; 2 and 4 at phase 0.25 give 2.5.
float Blend(float previous, float current, float phase)
{
    return previous * (1.0f - phase) + current * phase;
}

CarDynamicsSeams s_seams;
} // namespace

// Returns the old set so that a caller can put it back afterwards. The set is shared by all cars.
CarDynamicsSeams SetCarDynamicsSeams(const CarDynamicsSeams& seams)
{
    const CarDynamicsSeams previous = s_seams;
    s_seams = seams;
    return previous;
}

const CarDynamicsSeams& GetCarDynamicsSeams()
{
    return s_seams;
}

int32_t CarDynamics::PartnerSlot(int32_t slot)
{
    // The table is its own inverse: 0 pairs with 2, 1 with 3, 4 with 5 and 6 with 7.
    // TakeWheelBlocks relies on this to fill two slots from one block.
    static constexpr int32_t kPartners[kWheelSlots] = {2, 3, 0, 1, 5, 4, 7, 6};
    return IsSlot(slot) ? kPartners[slot] : -1;
}

uint32_t CarDynamics::ProbeMaskOfLevel(int32_t level)
{
    switch (level)
    {
    case 1:
        return 0x8001;
    case 3:
    case 4:
    case 6:
    case 7:
    case 8:
        return 0x0001;
    case 5:
        return 0x0020;
    // Level 0, which Clear starts from, lands here together with level 2 and any unlisted level.
    default:
        return 0x0100;
    }
}

// The source is not owned and must outlive the car, since the destructor returns blocks through
// it.
CarDynamics::CarDynamics(WheelBlockSource* blocks) : m_blockSource(blocks)
{
}

CarDynamics::~CarDynamics()
{
    // Effects held at destruction go back as on sleep: the manager must not keep slots in freed memory.
    m_wheelEffects.ReleaseAll();
    RemovePhysicsBody();
    ReturnWheelBlocks();
    m_body = nullptr;
}

// Drops the wheel pointers but does not return m_pairBlocks, so ReturnWheelBlocks has to run
// first, as in Initialise. Otherwise the old blocks would still fill their places when new ones
// are taken. The definition and the blend and scale factors are not touched here either.
void CarDynamics::Clear()
{
    m_wheelEffects.ReleaseAll();
    m_effectsTime = 0.0f;
    m_body = nullptr;
    for (int32_t i = 0; i < kWheelSlots; ++i)
    {
        m_wheels[i] = nullptr;
        m_drawing[i] = nullptr;
        m_previousDrawing[i] = WheelDrawRecord{};
    }
    m_samplesGiven = false;
    m_useHeldContacts = false;
    m_holdSnapshot = false;
    m_resetRequest = false;
    m_disabled = false;
    m_noTopSpeedLimit = false;
    m_burnoutActive = false;
    m_engineOn = false;
    m_engineEverStarted = false;
    m_boost = false;
    m_brakeSlide = false;
    m_brakeSlideRequest = false;
    m_counterSteer = false;
    m_firstSubStep = true;
    m_wasReversing = false;
    m_lockAllowed = false;
    m_physicsState = EPhysicsState_Awake;
    m_handlingOverride = EHandlingOverride_None;
    m_clock.Reset();
    m_heightGuard.Reset();
    m_chassis.Reset();
    m_topSpeed = TopSpeedDrag{};
    m_force = m_angular = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    m_steering = m_requestedSteering = m_previousSteering = 0.0f;
    m_rearWheelSpeed = m_frontWheelSpeed = 0.0f;
    m_previousRearWheelSpeed = m_previousFrontWheelSpeed = 0.0f;
    m_bodySpeed = 0.0f;
    m_driveDemand = m_brakeInput = m_shapedThrottle = m_throttleSign = 0.0f;
    m_burnout = m_burnoutRequest = m_drift = m_tractionCut = 0.0f;
    m_handbrake = 0;
    m_sagOffset = 0.0f;
    m_brakeSlideDelay = kBrakeSlideDelay;
    m_reversingTime = m_stuckTime = m_drivingNormallyTime = m_upsideDownTime = 0.0f;
    m_reverseGuardTime = m_boostTime = m_stuckSoundTime = m_guardForwardSpeed = 0.0f;
    m_impact = 0.0f;
    m_subSteps = 0;
    m_presentWheels = 0;
    m_hasReferenceWheel = false;
    // Only a default; m_hasReferenceWheel says whether the slot may be used.
    m_referenceWheel = 1;
    m_drivenOnGround = 0;
    m_airborne = 0;
    m_physicsLevel = 0;
    m_probeMask = ProbeMaskOfLevel(0);
    m_takeOffImpulse = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    m_takeOffSubStep = -1;
}

bool CarDynamics::IsWheelPresent(int32_t slot) const
{
    // A non-null pointer is not enough: the partner half of a block exists even if the definition
    // has no wheel there. Only PrepareWheels sets the Present flag, so this is false for each slot
    // until then.
    return IsSlot(slot) && m_wheels[slot] != nullptr && (m_wheels[slot]->m_flags & EWheelFlag_Present) != 0;
}

// Takes one block for each pair in which the definition has a wheel. Returning false leaves the
// blocks taken so far in m_pairBlocks, and the caller must return them.
bool CarDynamics::TakeWheelBlocks()
{
    static constexpr int32_t kFrontAndRearSlots = 4;
    for (int32_t slot = 0; slot < kWheelSlots; ++slot)
    {
        // The partner's slot was filled with the first wheel of the pair and is skipped here. With
        // wheels 0 to 3, slot 0 also fills slot 2 and slot 1 also fills slot 3, so two blocks are
        // enough.
        if (m_wheels[slot] != nullptr || !m_definition->IsWheelPresent(slot))
            continue;
        int32_t free = 0;
        while (free < kMaxPairBlocks && m_pairBlocks[free] != nullptr)
            ++free;
        if (free == kMaxPairBlocks)
            continue;
        WheelPairBlock* block = m_blockSource != nullptr ? m_blockSource->TakeDynamicsBlock() : nullptr;
        if (block == nullptr)
        {
            // Slots 0 to 3 are essential, so a missing block fails the whole setup. The higher
            // slots are optional, and the car goes on without them.
            if (slot < kFrontAndRearSlots)
                return false;
            continue;
        }
        *block = WheelPairBlock{};
        // This array keeps hold of the block; the wheel and drawing pointers below only point into
        // it.
        m_pairBlocks[free] = block;
        const int32_t partner = PartnerSlot(slot);
        m_wheels[slot] = &block->m_wheels[0];
        m_drawing[slot] = &block->m_drawing[0];
        m_wheels[partner] = &block->m_wheels[1];
        m_drawing[partner] = &block->m_drawing[1];
    }
    return true;
}

void CarDynamics::ReturnWheelBlocks()
{
    // The pointers go first, so that none is left pointing into a block that has been handed back.
    for (int32_t i = 0; i < kWheelSlots; ++i)
    {
        m_wheels[i] = nullptr;
        m_drawing[i] = nullptr;
    }
    for (WheelPairBlock*& block : m_pairBlocks)
    {
        if (block != nullptr && m_blockSource != nullptr)
            m_blockSource->ReturnDynamicsBlock(block);
        // Nulling the entry keeps a repeated call from returning a block twice.
        block = nullptr;
    }
}

// Can be called again on a used car, since it first lets go of the old body and blocks. On false
// the car holds no wheel blocks.
bool CarDynamics::Initialise(std::span<const uint8_t> creationRecord, VehicleDefinition* definition)
{
    RemovePhysicsBody();
    ReturnWheelBlocks();
    Clear();
    // Set before TakeWheelBlocks and PrepareWheels, which both read it.
    m_definition = definition;
    if (definition == nullptr)
        return false;
    if (!TakeWheelBlocks())
    {
        ReturnWheelBlocks();
        return false;
    }
    const DynamicsCreation creation = ReadCreationRecord(creationRecord, kCreationWheelSlots);
    if (!CreatePhysicsBody(creation))
    {
        ReturnWheelBlocks();
        return false;
    }
    m_physicsBody->SetCollisionGroup(kCollisionGroup);
    // Gives the wheels their default compression. PrepareWheels must follow, because non-zero
    // compressions in the creation record override it.
    SetWheelSag(definition->GetSag(true));
    ApplyMassAndInertia(GetHandlingInUse());
    InitialiseGearbox();
    m_chassis.Reset();
    PrepareWheels(creation);

    m_transform = m_physicsBody->GetTransform();
    // Both transforms start equal, so the first step sees no movement between them.
    m_previousTransform = m_transform;
    SaveDrawingSnapshot();
    m_steeringBlend = 1.0f;
    m_driveScale = 1.0f;
    m_gripScale = 1.0f;
    m_rest.SetReference(m_physicsBody->GetTransform());
    return true;
}

void CarDynamics::InitialiseGearbox()
{
    const HandlingBlock& handling = GetHandlingInUse();
    m_gearbox.Initialise(EngineGearboxSpec::FromHandling(handling), 0.0f, CarGearboxScales::Reverse(handling),
                         CarGearboxScales::Forward(handling));
}

void CarDynamics::PrepareWheels(const DynamicsCreation& creation)
{
    for (int32_t slot = 0; slot < kWheelSlots; ++slot)
    {
        WheelState* wheel = m_wheels[slot];
        if (wheel == nullptr || !m_definition->IsWheelPresent(slot))
            continue;
        // Counts up from the zero that Clear left; running this twice without Clear would double
        // the number.
        ++m_presentWheels;
        wheel->m_flags |= EWheelFlag_Present;
        wheel->m_flags &= ~uint32_t(EWheelFlag_Lost | EWheelFlag_Burst);
        // Zero means the record has no compression for this wheel, and the sag set earlier stays.
        if (creation.m_wheelCompressions[slot] != 0.0f)
        {
            wheel->m_compression = creation.m_wheelCompressions[slot];
            m_drawing[slot]->m_compression = wheel->m_compression;
        }
    }

    // Rear slots 1 and 3 are preferred, then 4 and 5. If none is present, m_hasReferenceWheel
    // stays false.
    static constexpr int32_t kReferenceOrder[] = {1, 3, 4, 5};
    for (int32_t slot : kReferenceOrder)
    {
        if (IsWheelPresent(slot))
        {
            m_referenceWheel = slot;
            m_hasReferenceWheel = true;
            break;
        }
    }

    const auto setFlags = [this](int32_t slot, uint32_t flags) {
        if (IsWheelPresent(slot))
            m_wheels[slot]->m_flags |= flags;
    };
    setFlags(0, EWheelFlag_LoadBearing | EWheelFlag_Front);
    setFlags(2, EWheelFlag_LoadBearing | EWheelFlag_Front);
    setFlags(1, EWheelFlag_LoadBearing | EWheelFlag_Rear | EWheelFlag_RearDriven);
    setFlags(3, EWheelFlag_LoadBearing | EWheelFlag_Rear | EWheelFlag_RearDriven);
    // Slot 5 takes load when slot 2 or 3 is missing, and slot 4 when slot 0 or 1 is. A car without
    // wheel 3, for example, leans on slot 5 if that wheel exists.
    if (!IsWheelPresent(2) || !IsWheelPresent(3))
        setFlags(5, EWheelFlag_LoadBearing);
    if (!IsWheelPresent(0) || !IsWheelPresent(1))
        setFlags(4, EWheelFlag_LoadBearing);
}

void CarDynamics::SetWheelSag(float sag)
{
    for (int32_t slot = 0; slot < kWheelSlots; ++slot)
    {
        if (m_wheels[slot] == nullptr)
            continue;
        m_wheels[slot]->m_compression = sag;
        // The drawing record gets the same value, so blending does not show the wheel travelling
        // to its new height.
        m_drawing[slot]->m_compression = sag;
    }
}

void CarDynamics::SaveDrawingSnapshot()
{
    m_previousSteering = m_steering;
    m_previousRearWheelSpeed = m_rearWheelSpeed;
    m_previousFrontWheelSpeed = m_frontWheelSpeed;
    for (int32_t slot = 0; slot < kWheelSlots; ++slot)
    {
        if (m_drawing[slot] == nullptr || m_wheels[slot] == nullptr)
            continue;
        // The old record must be moved to m_previousDrawing before the next line overwrites it
        // with the live wheel.
        m_previousDrawing[slot] = *m_drawing[slot];
        m_drawing[slot]->CopyFrom(*m_wheels[slot]);
    }
}

void CarDynamics::CurrentCompressions(float (&out)[kWheelSlots]) const
{
    // Raw values for snapshots: negative compressions and wheels without the Present flag are
    // included, unlike in GetWheelCompressions.
    for (int32_t slot = 0; slot < kWheelSlots; ++slot)
        out[slot] = m_wheels[slot] != nullptr ? m_wheels[slot]->m_compression : 0.0f;
}

// The burnout request, shaped throttle and handbrake keep their values.
void CarDynamics::ClearDriveValues()
{
    m_driveDemand = 0.0f;
    m_brakeInput = 0.0f;
    m_steering = 0.0f;
}

void CarDynamics::OnEvent(int32_t kind)
{
    if (kind == 2 || kind == 4)
        m_wheelEffects.Hide();
}

void CarDynamics::DetachBody()
{
    m_wheelEffects.ReleaseAll();
    VehicleDynamicsCommon::DetachBody();
}

void CarDynamics::FillEffectInput(CarEffectInput& out) const
{
    out = CarEffectInput{};
    const float phase = GetPhaseFraction();
    for (int32_t slot = 0; slot < kWheelSlots; ++slot)
    {
        // An absent wheel keeps the defaults assigned above.
        if (!IsWheelPresent(slot))
            continue;
        const WheelState& wheel = *m_wheels[slot];
        CarWheelEffectInput& in = out.m_wheels[slot];
        in.m_present = true;
        in.m_flags = wheel.m_flags;
        in.m_compression = wheel.m_compression;
        in.m_surface = wheel.m_surface;
        const Vector4& previous = m_drawing[slot]->m_matrix.m_rows[3];
        const Vector4& current = wheel.m_matrix.m_rows[3];
        // The contact point is blended between the saved and the live matrix. Its w of 1 marks a
        // position, while the normal below has 0 as a direction.
        in.m_point = Vector4{Blend(previous.x, current.x, phase), Blend(previous.y, current.y, phase),
                             Blend(previous.z, current.z, phase), 1.0f};
        in.m_contactVelocity = wheel.m_contactVelocity;
        const Vector4& down = wheel.m_matrix.m_rows[2];
        in.m_normal = Vector4{-down.x, -down.y, -down.z, 0.0f};
        in.m_lateralSlip = wheel.m_lateralSlip;
        // The chassis has depths only for its corners, so higher slots must not index it.
        in.m_depth = slot < ChassisContact::kCorners ? m_chassis.GetDepth(slot) : 0.0f;
    }
    if (m_physicsBody != nullptr)
    {
        out.m_transform = m_physicsBody->GetTransform();
        m_physicsBody->CopyLinearVelocity(out.m_velocity);
        out.m_velocity.w = 0.0f;
    }
    // Computed from the transform and velocity just copied; without a body both still hold their
    // defaults.
    out.m_forwardSpeed = out.m_transform.m_rows[2].Dot3(out.m_velocity);
    out.m_bodySpeed = m_bodySpeed;
    out.m_rearWheelSpeed = m_rearWheelSpeed;
    for (const int32_t slot : {1, 3})
        out.m_rearWheelLocked = out.m_rearWheelLocked || (IsWheelPresent(slot) && (m_wheels[slot]->m_flags & EWheelFlag_Locked) != 0);
    out.m_brakeSlide = m_brakeSlide;
    out.m_burnout = m_burnoutActive;
    out.m_disabled = m_disabled;
    out.m_engineRunning = IsEngineRunning();
    out.m_engineEverStarted = m_engineEverStarted;
    static constexpr int32_t kFarState = 8;
    // Far only when both the draw state and the physics level are 8 or more. A car without a body
    // counts as near.
    out.m_near = m_body == nullptr || static_cast<const VehiclePhysicsControl&>(*m_body).GetDrawState() < kFarState ||
                 m_physicsLevel < kFarState;
}

void CarDynamics::StepWheelEffects()
{
    if (m_physicsState >= EPhysicsState_Asleep)
    {
        // A sleeping car gives up its effects, and the timer restarts from zero when it wakes.
        m_wheelEffects.ReleaseAll();
        m_effectsTime = 0.0f;
        return;
    }
    m_effectsTime += kStep;
    if (m_effectsTime < CarWheelEffects::kTick)
        return;
    // Subtracting keeps the remainder, so ticks hold their average rate when the step does not
    // divide the tick evenly. It comes before the null checks so that time does not pile up while
    // they fail.
    m_effectsTime -= CarWheelEffects::kTick;
    if (m_definition == nullptr || m_body == nullptr)
        return;
    CarEffectInput input;
    FillEffectInput(input);
    m_wheelEffects.SetEffectPriority(IsPlayerLevel(m_physicsLevel) ? EffectOwner::kPlayerPriority
                                                                   : EffectOwner::kVehiclePriority);
    m_wheelEffects.Tick(input, *m_definition, *m_body);
}

void CarDynamics::UpdateWheelEffects(int32_t /*ignored*/, const Matrix44& bodyMatrix)
{
    if (m_definition == nullptr)
        return;
    static constexpr int32_t kAiModeNothing = 5;
    CarEffectInput input;
    FillEffectInput(input);
    float drops[kWheelSlots];
    GetInterpolatedWheelDrops(drops);
    // The last argument is false only for a car whose body is in AI mode 5.
    m_wheelEffects.LayStrips(input, *m_definition, bodyMatrix, drops, m_body == nullptr || m_body->GetAiMode() != kAiModeNothing);
}

void CarDynamics::Write(DynamicsMotionSnapshot& out) const
{
    float compressions[kWheelSlots];
    CurrentCompressions(compressions);
    WriteMotion(out, compressions, kWheelSlots);
}

void CarDynamics::Read(const DynamicsMotionSnapshot& a, const DynamicsMotionSnapshot* b, float fraction)
{
    const DynamicsMotionSnapshot motion = ReadMotion(a, b, fraction);
    for (int32_t slot = 0; slot < kWheelSlots; ++slot)
    {
        if (m_wheels[slot] != nullptr)
            m_wheels[slot]->m_compression = motion.m_wheelCompressions[slot];
    }
}

void CarDynamics::SetHandlingOverride(int32_t mode)
{
    // Setting the same mode again must not reset the wheel compressions.
    if (mode == m_handlingOverride)
        return;
    m_handlingOverride = mode;
    m_noTopSpeedLimit = mode != EHandlingOverride_None;
    // Fetched after the new mode is stored; keep that order.
    const HandlingBlock& handling = GetHandlingInUse();
    // Mass and inertia change only if the body allows it, but the sag below is applied regardless.
    if (BodyAllowsStateChange())
        ApplyMassAndInertia(handling);
    SetWheelSag(VehicleDefinition::CarSagOfHandling(handling));
}

void CarDynamics::ApplySetup(const VehicleSetupRecord& record)
{
    if (m_physicsBody == nullptr)
        return;
    m_physicsBody->Wake();
    if (m_physicsState == EPhysicsState_Asleep)
        m_physicsState = EPhysicsState_Awake;
    m_rest.ClearTimer();
    // The body takes the record first, then the flagged values overwrite the matching drive
    // fields. Unflagged fields keep what they had. RefreshFromBody comes last so that it works
    // from the updated body.
    record.ApplyToBody(*m_physicsBody);
    if (record.TestFlag(VehicleSetupRecord::kValueA))
        m_steering = record.GetValueA() * kRadiansToSteering;
    if (record.TestFlag(VehicleSetupRecord::kValueB))
        m_brakeInput = record.GetValueB();
    if (record.TestFlag(VehicleSetupRecord::kValueC))
        m_driveDemand = record.GetValueC();
    RefreshFromBody(record.TestFlag(VehicleSetupRecord::kSwitch80));
}

int32_t CarDynamics::GetWheelSurface(int32_t wheel) const
{
    // -1 means no wheel or no ground contact; a compression of 0.0001 or less counts as off the
    // ground.
    if (!IsWheelPresent(wheel) || m_wheels[wheel]->m_compression <= 0.0001f)
        return -1;
    return m_wheels[wheel]->m_surface;
}

bool CarDynamics::IsStationary() const
{
    // Only forward motion counts, so a sideways slide does not make this false.
    return std::fabs(GetForwardSpeed()) < 0.1f;
}

bool CarDynamics::GetRiderInputs(RiderInputs& /*out*/) const
{
    // The output is left unwritten, so callers must check the result first.
    return false;
}

float CarDynamics::GetDrivenWheelSpin() const
{
    // The first test guards the lookup, because the default slot may have no wheel state. A locked
    // wheel is shown as not turning.
    if (!m_hasReferenceWheel || (m_wheels[m_referenceWheel]->m_flags & EWheelFlag_Locked) != 0)
        return 0.0f;
    return Blend(m_previousRearWheelSpeed, m_rearWheelSpeed, GetPhaseFraction());
}

float CarDynamics::GetFrontWheelSpin() const
{
    return Blend(m_previousFrontWheelSpeed, m_frontWheelSpeed, GetPhaseFraction());
}

void CarDynamics::GetInterpolatedWheelDrops(float (&out)[kWheelSlots]) const
{
    const float phase = GetPhaseFraction();
    for (int32_t slot = 0; slot < kWheelSlots; ++slot)
    {
        // With compressions 0.10 and 0.14, phase 0.5 and offset 0.02 the drop is 0.10. An absent
        // wheel gives plain 0 without the offset.
        out[slot] = IsWheelPresent(slot)
                        ? Blend(m_drawing[slot]->m_compression, m_wheels[slot]->m_compression, phase) - m_sagOffset
                        : 0.0f;
    }
}

float CarDynamics::GetInterpolatedSteerAngle() const
{
    return Blend(m_previousSteering, m_steering, GetPhaseFraction()) * kSteeringToRadians;
}

void CarDynamics::GetWheelCompressions(float (&out)[kWheelSlots]) const
{
    for (int32_t slot = 0; slot < kWheelSlots; ++slot)
        out[slot] = IsWheelPresent(slot) && m_wheels[slot]->m_compression > 0.0f ? m_wheels[slot]->m_compression : 0.0f;
}

bool CarDynamics::GetWheelMatrix(int32_t wheel, Matrix44& out, float /*fraction*/, bool interpolate) const
{
    // A lost wheel is refused like an absent one, and out stays unwritten.
    if (!IsWheelPresent(wheel) || (m_wheels[wheel]->m_flags & EWheelFlag_Lost) != 0)
        return false;
    // Blends two saved records, whereas GetInterpolatedWheelDrops blends from the saved record to
    // the live wheel. The fraction argument is ignored in favour of the car's own phase.
    out = interpolate ? Matrix44::Blend(m_previousDrawing[wheel].m_matrix, m_drawing[wheel]->m_matrix,
                                        GetPhaseFraction(), 2, 1)
                      : m_drawing[wheel]->m_matrix;
    return true;
}

void CarDynamics::GetWheelMatrices(Matrix44 (&out)[kWheelSlots], bool (&present)[kWheelSlots], float fraction,
                                   bool interpolate) const
{
    for (int32_t slot = 0; slot < kWheelSlots; ++slot)
        present[slot] = GetWheelMatrix(slot, out[slot], fraction, interpolate);
}

void CarDynamics::SetWheelGroundSamples(const float (&heights)[kWheelSlots], const Vector4 (&normals)[kWheelSlots],
                                        const int32_t (&surfaces)[kWheelSlots])
{
    for (int32_t slot = 0; slot < kWheelSlots; ++slot)
    {
        m_samples.m_heights[slot] = heights[slot];
        m_samples.m_normals[slot] = normals[slot];
        m_samples.m_surfaces[slot] = surfaces[slot];
    }
    // Tells the simulation that the copied samples may be used; Clear withdraws them.
    m_samplesGiven = true;
}

void CarDynamics::WriteSnapshot(DynamicsCreationRecord& out, DynamicsSnapshotHeader& header) const
{
    float compressions[kWheelSlots];
    CurrentCompressions(compressions);
    WriteCreation(out, header, compressions);
}

bool CarDynamics::IsStuck() const
{
    static constexpr float kStuckAfter = 5.0f;
    static constexpr float kUpsideDownStuckAfter = 7.5f;
    // Lying upside down is given longer than being stuck upright, and a disabled car counts at
    // once.
    return m_stuckTime > kStuckAfter || m_upsideDownTime > kUpsideDownStuckAfter || m_disabled;
}

void CarDynamics::SetEngineRunning(bool running)
{
    m_engineOn = running;
    // Switching off only clears the flag. IsEngineRunning goes by the gearbox's engine speed, so
    // the two can disagree for a while.
    if (!running)
        return;
    m_engineEverStarted = true;
    m_gearbox.Reset();
    if (m_physicsBody != nullptr)
        m_physicsBody->Wake();
    if (m_physicsState == EPhysicsState_Asleep)
        m_physicsState = EPhysicsState_Awake;
    // Without clearing the timer, rest time gathered earlier could send the car back to sleep
    // early.
    m_rest.ClearTimer();
    m_stuckSoundTime = 0.0f;
}

// Runs the gearbox at half throttle until the engine counts as running, for at most five updates.
// An engine already running gets none, and the result tells whether it got there.
bool CarDynamics::PrimeEngine()
{
    for (int32_t i = 0; i < kPrimeUpdates && !IsEngineRunning(); ++i)
        m_gearbox.Update(m_bodySpeed, kPrimeThrottle, false, false, true);
    return IsEngineRunning();
}

void CarDynamics::ResetWheels()
{
    const HandlingBlock& handling = GetHandlingInUse();
    // With value 3 = 0.5 and value 25 = 0.3 this is 0.15. It goes to the drawing records, while
    // the wheel state restarts from its defaults.
    const float restCompression = handling.GetFloat(3) * handling.GetFloat(25);
    for (int32_t slot = 0; slot < kWheelSlots; ++slot)
    {
        if (m_wheels[slot] == nullptr)
            continue;
        WheelState& wheel = *m_wheels[slot];
        // Saved before the state is overwritten. Losing the Present flag here would make
        // IsWheelPresent false for a wheel the car still has.
        const uint32_t kept = wheel.m_flags & ~kTransientWheelFlags;
        wheel = WheelState{};
        wheel.m_flags = kept;
        *m_drawing[slot] = WheelDrawRecord{};
        m_drawing[slot]->m_compression = restCompression;
        // Both drawing records are made equal, so that GetWheelMatrix does not blend from the
        // state before the reset.
        m_previousDrawing[slot] = *m_drawing[slot];
    }
}

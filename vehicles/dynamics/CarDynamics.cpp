#include "vehicles/dynamics/CarDynamics.h"

#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/VehicleSetupRecord.h"

#include "physics/world/PhysicsBody.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kUpRow = 1;
constexpr float kStep = 1.0f / 120.0f;
/// Up axis y below this: tilted by more than 80 degrees.
constexpr float kUpsideDownY = 0.17365f;
constexpr float kUpsideDownStuckTime = 7.5f;
constexpr float kReversingTime = 0.1f;
constexpr uint32_t kTransientWheelFlags = EWheelFlag_Locked | EWheelFlag_OnBody | EWheelFlag_Lost | EWheelFlag_Burst;

float Blend(float previous, float current, float phase)
{
    return previous * (1.0f - phase) + current * phase;
}
} // namespace

int32_t CarDynamics::PartnerSlot(int32_t slot)
{
    static constexpr int32_t kPartners[kWheelSlots] = {2, 3, 0, 1, 5, 4, 7, 6};
    return IsSlot(slot) ? kPartners[slot] : -1;
}

CarDynamics::CarDynamics(WheelBlockSource* blocks) : m_blockSource(blocks)
{
    for (Matrix44& matrix : m_previousWheelMatrices)
        matrix = Matrix44::Identity();
}

CarDynamics::~CarDynamics()
{
    RemovePhysicsBody();
    ReturnWheelBlocks();
    m_body = nullptr;
}

void CarDynamics::Clear()
{
    m_body = nullptr;
    for (int32_t i = 0; i < kWheelSlots; ++i)
    {
        m_wheels[i] = nullptr;
        m_drawing[i] = nullptr;
        m_previousWheelMatrices[i] = Matrix44::Identity();
        m_previousCompressions[i] = 0.0f;
    }
    m_samplesGiven = false;
    m_useHeldContacts = false;
    m_resetRequest = false;
    m_disabled = false;
    m_noTopSpeedLimit = false;
    m_engineOn = false;
    m_engineEverStarted = false;
    m_physicsState = EPhysicsState_Awake;
    m_clock.Reset();
    m_heightGuard.Reset();
    m_steering = m_previousSteering = 0.0f;
    m_rearWheelSpeed = m_frontWheelSpeed = 0.0f;
    m_previousRearWheelSpeed = m_previousFrontWheelSpeed = 0.0f;
    m_driveDemand = m_brakeInput = 0.0f;
    m_handbrake = 0;
    m_engineSpeed = m_throttle = 0.0f;
    m_sagOffset = 0.0f;
    m_reversingTime = m_upsideDownTime = m_stuckSoundTime = 0.0f;
    m_impact = 0.0f;
    m_subSteps = 0;
    m_presentWheels = 0;
    m_hasReferenceWheel = false;
    for (float& weight : m_chassisWeights)
        weight = 0.5f;
}

bool CarDynamics::IsWheelPresent(int32_t slot) const
{
    return IsSlot(slot) && m_wheels[slot] != nullptr && (m_wheels[slot]->m_flags & EWheelFlag_Present) != 0;
}

bool CarDynamics::TakeWheelBlocks()
{
    static constexpr int32_t kFrontAndRearSlots = 4;
    for (int32_t slot = 0; slot < kWheelSlots; ++slot)
    {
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
            if (slot < kFrontAndRearSlots)
                return false;
            continue;
        }
        *block = WheelPairBlock{};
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
    for (int32_t i = 0; i < kWheelSlots; ++i)
    {
        m_wheels[i] = nullptr;
        m_drawing[i] = nullptr;
    }
    for (WheelPairBlock*& block : m_pairBlocks)
    {
        if (block != nullptr && m_blockSource != nullptr)
            m_blockSource->ReturnDynamicsBlock(block);
        block = nullptr;
    }
}

bool CarDynamics::Initialise(std::span<const uint8_t> creationRecord, VehicleDefinition* definition)
{
    RemovePhysicsBody();
    ReturnWheelBlocks();
    Clear();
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
    SetWheelSag(definition->GetSag(true));
    ApplyMassAndInertia(GetHandlingInUse());
    PrepareWheels(creation);

    m_previousTransform = m_physicsBody->GetTransform();
    SaveDrawingSnapshot();
    m_steeringBlend = 1.0f;
    m_driveScale = 1.0f;
    m_gripScale = 1.0f;
    m_rest.SetReference(m_physicsBody->GetTransform());
    return true;
}

void CarDynamics::PrepareWheels(const DynamicsCreation& creation)
{
    const HandlingBlock& handling = GetHandlingInUse();
    for (int32_t slot = 0; slot < kWheelSlots; ++slot)
    {
        WheelState* wheel = m_wheels[slot];
        if (wheel == nullptr || !m_definition->IsWheelPresent(slot))
            continue;
        ++m_presentWheels;
        wheel->m_flags |= EWheelFlag_Present;
        wheel->m_flags &= ~uint32_t(EWheelFlag_Lost | EWheelFlag_Burst);
        if (creation.m_wheelCompressions[slot] != 0.0f)
        {
            wheel->m_compression = creation.m_wheelCompressions[slot];
            m_drawing[slot]->m_compression = wheel->m_compression;
        }
        const Vector4 centre = m_definition->GetWheelCentre(slot, &handling);
        m_drawing[slot]->m_matrix = Matrix44::Identity();
        m_drawing[slot]->m_matrix.m_rows[3] = Vector4{centre.x, centre.y, centre.z, 1.0f};
    }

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
        if (m_drawing[slot] == nullptr)
            continue;
        m_previousCompressions[slot] = m_drawing[slot]->m_compression;
        m_previousWheelMatrices[slot] = m_drawing[slot]->m_matrix;
    }
}

void CarDynamics::CurrentCompressions(float (&out)[kWheelSlots]) const
{
    for (int32_t slot = 0; slot < kWheelSlots; ++slot)
        out[slot] = m_wheels[slot] != nullptr ? m_wheels[slot]->m_compression : 0.0f;
}

void CarDynamics::Step()
{
    if (m_body == nullptr || m_physicsBody == nullptr)
        return;
    m_previousTransform = m_physicsBody->GetTransform();
    m_physicsLevel = m_body->GetPhysicsLevel();

    if (m_clock.Advance())
    {
        ++m_subSteps;
        const float steeringBefore = m_previousSteering;
        SaveDrawingSnapshot();
        if (m_steering != steeringBefore)
            m_steeringBlend = 0.0f;
        m_resetRequest = false;
        m_samplesGiven = false;
    }

    StepRest();

    const float upY = m_physicsBody->GetTransform().m_rows[kUpRow].y;
    m_upsideDownTime = upY < kUpsideDownY ? m_upsideDownTime + kStep : 0.0f;
    m_steeringBlend = std::min(m_steeringBlend + 1.0f / 60.0f, 1.0f);

    const bool playerVehicle = m_physicsLevel == 1 || m_physicsLevel == 2;
    StepHeightGuard(playerVehicle);
}

bool CarDynamics::ApplyControls(const VehicleControlRecord& /*record*/)
{
    // The control model (steering, drive, brakes) arrives with the wheels; until then a record
    // moves nothing.
    return true;
}

void CarDynamics::ClearDriveValues()
{
    m_driveDemand = 0.0f;
    m_brakeInput = 0.0f;
    m_steering = 0.0f;
}

void CarDynamics::OnEvent(int32_t /*kind*/)
{
    // Kinds 2 and 4 hide the effect objects; a car holds none until its effects are made.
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
    if (mode == m_handlingOverride)
        return;
    m_handlingOverride = mode;
    m_noTopSpeedLimit = mode != EHandlingOverride_None;
    const HandlingBlock& handling = GetHandlingInUse();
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
    record.ApplyToBody(*m_physicsBody);
    if (record.TestFlag(VehicleSetupRecord::kValueA))
        m_steering = record.GetValueA() * kRadiansToSteering;
    if (record.TestFlag(VehicleSetupRecord::kValueB))
        m_brakeInput = record.GetValueB();
    if (record.TestFlag(VehicleSetupRecord::kValueC))
        m_driveDemand = record.GetValueC();
    RefreshFromBody(record.TestFlag(VehicleSetupRecord::kSwitch80));
}

float CarDynamics::GetTyreSqueal(bool /*side*/) const
{
    return 0.0f;
}

bool CarDynamics::IsBraking() const
{
    return m_brakeInput < 0.0f && GetForwardSpeed() >= -0.01f;
}

bool CarDynamics::IsEngineRunning() const
{
    return m_engineSpeed > 0.2f * GetHandlingInUse().GetFloat(40);
}

bool CarDynamics::IsReversing() const
{
    return m_reversingTime >= kReversingTime;
}

int32_t CarDynamics::GetWheelSurface(int32_t wheel) const
{
    if (!IsWheelPresent(wheel) || m_wheels[wheel]->m_compression <= 0.0001f)
        return -1;
    return m_wheels[wheel]->m_surface;
}

bool CarDynamics::IsStationary() const
{
    return std::fabs(GetForwardSpeed()) < 0.1f;
}

bool CarDynamics::GetRiderInputs(RiderInputs& /*out*/) const
{
    return false;
}

float CarDynamics::GetDrivenWheelSpin() const
{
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
        const WheelDrawRecord* drawing = m_drawing[slot];
        out[slot] = IsWheelPresent(slot)
                        ? Blend(m_previousCompressions[slot], drawing->m_compression, phase) - m_sagOffset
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
    if (!IsWheelPresent(wheel) || (m_wheels[wheel]->m_flags & EWheelFlag_Lost) != 0)
        return false;
    out = interpolate ? Matrix44::Blend(m_previousWheelMatrices[wheel], m_drawing[wheel]->m_matrix, GetPhaseFraction(), 2, 1)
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
        m_sampleHeights[slot] = heights[slot];
        m_sampleNormals[slot] = normals[slot];
        m_sampleSurfaces[slot] = surfaces[slot];
    }
    m_samplesGiven = true;
}

void CarDynamics::WriteSnapshot(DynamicsCreationRecord& out, DynamicsSnapshotHeader& header) const
{
    float compressions[kWheelSlots];
    CurrentCompressions(compressions);
    WriteCreation(out, header, compressions);
}

void CarDynamics::FillStatus(DynamicsStatus& out) const
{
    out = DynamicsStatus{};
    GetPosition(out.m_position);
    GetVelocity(out.m_velocity);
    out.m_engineSpeed = m_engineSpeed;
    out.m_throttle = m_throttle;
    out.m_braking = IsBraking() ? 1 : 0;
    out.m_forwardSpeed = GetForwardSpeed();
    out.m_squealLeft = GetTyreSqueal(false);
    out.m_squealRight = GetTyreSqueal(true);
    GetWheelCompressions(out.m_wheelCompressions);
    for (int32_t slot = 0; slot < kWheelSlots; ++slot)
        out.m_wheelSurfaces[slot] = GetWheelSurface(slot);
    out.m_engineRunning = m_engineOn ? 1 : 0;
    out.m_reversing = IsReversing() ? 1 : 0;
    out.m_impact = m_impact;
    m_impact = 0.0f;
}

bool CarDynamics::IsStuck() const
{
    return m_upsideDownTime > kUpsideDownStuckTime || m_disabled;
}

void CarDynamics::SetEngineRunning(bool running)
{
    m_engineOn = running;
    if (!running)
        return;
    m_engineEverStarted = true;
    if (m_physicsBody != nullptr)
        m_physicsBody->Wake();
    if (m_physicsState == EPhysicsState_Asleep)
        m_physicsState = EPhysicsState_Awake;
    m_rest.ClearTimer();
    m_stuckSoundTime = 0.0f;
}

void CarDynamics::ResetWheels()
{
    const HandlingBlock& handling = GetHandlingInUse();
    const float restCompression = handling.GetFloat(3) * handling.GetFloat(25);
    for (int32_t slot = 0; slot < kWheelSlots; ++slot)
    {
        if (m_wheels[slot] == nullptr)
            continue;
        WheelState& wheel = *m_wheels[slot];
        wheel.m_flags &= ~kTransientWheelFlags;
        wheel.m_compression = 0.0f;
        wheel.m_rollingSpeed = 0.0f;
        wheel.m_surface = -1;
        WheelDrawRecord& drawing = *m_drawing[slot];
        drawing.m_compression = 0.0f;
        m_previousCompressions[slot] = restCompression;
    }
}

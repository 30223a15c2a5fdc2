#include "vehicles/bodies/StandardVehicle.h"

#include "core/app/Character.h"
#include "core/maths/VehicleClassFunctions.h"
#include "physics/collision/PhysicsDataBlob.h"
#include "physics/world/PhysicsBody.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/VehicleModelQueries.h"
#include "vehicles/VehicleObjectTypes.h"
#include "vehicles/dynamics/VehicleDynamics.h"
#include "vehicles/bodies/VehiclePartRules.h"

#include <algorithm>
#include <cmath>

// Wheels knocked off, the one-way wreck and the damage a stored state record puts back.

namespace
{
/// A wheel hit: the handling's strength scale, below which a hit is ignored, and the reach.
constexpr float kWheelHitScale = 0.01f;
constexpr float kWeakestWheelHit = 0.25f;
constexpr float kWheelReachSquared = 4.0f;
constexpr float kWheelHitCooldown = 0.25f;
constexpr float kWheelOffDamage = 1.5f;
/// Handling value 139: the vehicle's damage scale.
constexpr int32_t kDamageScaleValue = 139;
/// The body shells that stay on a model without a wreck shell.
constexpr uint16_t kFrontShellId = 37;
constexpr uint16_t kRearShellId = 39;
/// Dynamics physics states that keep the parts on a wreck.
constexpr int32_t kPhysicsStateFrozen = 1;
constexpr int32_t kPhysicsStateHeld = 3;
/// The tumble a wreck is given, over each principal moment.
constexpr float kTumbleTorque = 480400.0f;
/// The harm a wreck does to everyone in it.
constexpr float kWreckHarm = 1000.0f;
/// A motorbike's rear wheel node.
constexpr uint16_t kRearWheelNodeId = 27;
constexpr int32_t kRearWheel = 2;
} // namespace

float StandardVehicle::LostPartImpactSum(const VehiclePart& /*part*/)
{
    // The part's impact sum is kept by the part damage.
    return 0.0f;
}

// --- Wheels -----------------------------------------------------------------------------------------

void StandardVehicle::ApplyWheelHit(const Matrix44& bodyToWorld, const Matrix44& /*worldToBody*/,
                                    const Vector4& localPoint, float impact)
{
    if (m_definition == nullptr || m_definition->GetSwitch(kNoWheelHitsValue) || IsNoDamageRewardOn())
        return;
    const HandlingBlock& handling = Handling();
    float strength = m_limits[3] * m_variation * handling.GetFloat(kWheelStrengthValue) *
                     handling.GetFloat(kDamageScaleValue) * impact * kWheelHitScale;
    if (!std::isfinite(strength))
        return;
    strength = std::min(strength, 1.0f);
    if (strength < kWeakestWheelHit)
        return;

    const VehicleModelResource& model = m_definition->GetModel();
    const VehicleDefinition::NodeList& wheels = m_definition->GetNodeList(VehicleDefinition::ENodeList_Wheels);
    int32_t nearest = -1;
    float nearestSquared = kWheelReachSquared;
    for (int32_t i = 0; i < wheels.m_count; ++i)
    {
        const VehicleModelNode* const node = model.GetNode(wheels.m_entries[i].m_node);
        const VehicleModelAttachPoint* const pivot = node != nullptr ? model.GetAttachPoint(node->m_attachPoint) : nullptr;
        if (node == nullptr || node->m_kind != kPartNodeKindWheel || pivot == nullptr)
            continue;
        const Vector4 offset{pivot->m_position[0] - localPoint.x, pivot->m_position[1] - localPoint.y,
                             pivot->m_position[2] - localPoint.z, 0.0f};
        const float squared = offset.Dot3(offset);
        if (squared < nearestSquared)
        {
            nearestSquared = squared;
            nearest = wheels.m_entries[i].m_node;
        }
    }
    const VehicleModelNode* const node = model.GetNode(nearest);
    if (node == nullptr)
        return;
    WheelRecord& wheel = m_wheels[VehicleDefinition::WheelIndexOfNode(node->m_id)];
    if (wheel.m_wheelLost != 0 || wheel.m_hitCooldown > 0.0f)
        return;
    wheel.m_damage += strength;
    wheel.m_hitCooldown = kWheelHitCooldown;
    if (wheel.m_damage < kWheelOffDamage)
        return;
    DetachWheel(nearest, bodyToWorld);
    if (m_definition->GetSwitch(kWheelLossDisablesValue))
        m_damage = 1.0f;
}

void StandardVehicle::DetachWheel(int32_t wheelNode, const Matrix44& /*worldTransform*/)
{
    const VehicleModelNode* const node = Node(wheelNode);
    if (node == nullptr || m_definition->GetModel().GetAttachPoint(node->m_attachPoint) == nullptr)
        return;
    // The wheel's piece rolls away as a loose piece with the part hand-over of the part damage.
    WheelRecord& wheel = m_wheels[VehicleDefinition::WheelIndexOfNode(node->m_id)];
    wheel.m_wheelLost = 1;
    m_wheelLost = 1;
}

void StandardVehicle::LoseWreckedMotorbikeWheel()
{
    if (m_definition == nullptr || !IsMotorbikeClass(m_definition->GetVehicleClass()) || m_wrecked == 0 ||
        m_wheels[kRearWheel].m_wheelLost != 0)
        return;
    const int32_t node = m_definition->FindNode(kPartNodeKindWheel, kRearWheelNodeId);
    if (node < 0)
        return;
    Matrix44 world;
    GetMatrix(world);
    DetachWheel(node, world);
}

// --- The wreck ------------------------------------------------------------------------------------------

void StandardVehicle::Wreck()
{
    if (m_wrecked != 0 || m_definition == nullptr || m_limits[1] == 0.0f || AreDamageRewardsOn())
        return;
    bool breakParts = !m_definition->GetSwitch(kNoPartBreakValue);
    if (m_dynamics != nullptr)
    {
        const int32_t state = m_dynamics->GetPhysicsState();
        if (state == kPhysicsStateFrozen || state >= kPhysicsStateHeld)
            breakParts = false;
    }
    if (!AcquireParts())
        return;
    m_tint = Vector4{0.0f, 0.0f, 0.0f, 1.0f};
    const int32_t lightCount = std::min(m_definition->GetLightCount(), kLightCount);
    for (int32_t i = 0; i < lightCount; ++i)
        SetLightBroken(i, true);

    const int32_t partCount = std::min(m_definition->GetPartCount(), VehiclePartSet::kPartCount);
    if (!breakParts)
    {
        for (int32_t part = 0; part < partCount; ++part)
        {
            SetPartGlassLevel(part, VehiclePart::kMaxGlassLevel, true);
            m_parts->m_parts[part].m_sideDamageA = 1.0f;
            m_parts->m_parts[part].m_sideDamageB = 1.0f;
        }
        return;
    }

    if (m_tower != nullptr)
        m_tower->Unhitch();
    AcquireNodePoses();
    const bool wreckShellModel = m_definition->GetSwitch(kWreckShellSwitch);
    const VehicleModelResource& model = m_definition->GetModel();
    const VehicleDefinition::NodeList& bodyNodes = m_definition->GetNodeList(VehicleDefinition::ENodeList_BodyParts);
    ShapeSet* wreckShape = nullptr;
    for (int32_t i = 0; i < bodyNodes.m_count; ++i)
    {
        const int32_t index = bodyNodes.m_entries[i].m_node;
        const VehicleModelNode* const node = model.GetNode(index);
        if (node == nullptr)
            continue;
        const int32_t part = PartSlotOfNode(*node);
        if (part < 0)
            continue;
        VehiclePart& record = m_parts->m_parts[part];
        if (!IsWreckExempt(node->m_kind, node->m_id, node->m_flags))
        {
            SetPartGlassLevel(part, VehiclePart::kMaxGlassLevel, true);
            record.m_sideDamageA = 1.0f;
            record.m_sideDamageB = 1.0f;
            const bool keptShell = (node->m_id == kFrontShellId || node->m_id == kRearShellId) && !wreckShellModel;
            if (IsDetachablePart(node->m_kind, node->m_id, node->m_flags) && !keptShell)
                SetPartState(part, EPartState_Detached, nullptr, false);
        }
        if (node->m_id == kFrontNodeId)
        {
            PhysicsDataBlob* const blob = m_definition->GetPhysicsBlob();
            if (blob != nullptr && node->m_shapeSet != VehicleModelNode::kNoShapeSet)
                wreckShape = blob->GetShapeSet(node->m_shapeSet);
            record.m_sideDamageA = 1.0f;
            record.m_sideDamageB = 1.0f;
        }
    }

    Matrix44 world;
    GetMatrix(world);
    const VehicleDefinition::NodeList& wheelNodes = m_definition->GetNodeList(VehicleDefinition::ENodeList_Wheels);
    for (int32_t i = 0; i < wheelNodes.m_count; ++i)
    {
        const VehicleModelNode* const node = model.GetNode(wheelNodes.m_entries[i].m_node);
        if (node == nullptr || node->m_kind != kPartNodeKindWheel)
            continue;
        WheelRecord& wheel = m_wheels[VehicleDefinition::WheelIndexOfNode(node->m_id)];
        if (wheel.m_wheelLost != 0)
            continue;
        wheel.m_tyreFlat = 1;
        m_wheelLost = 1;
        DetachWheel(wheelNodes.m_entries[i].m_node, world);
    }

    m_wrecked = 1;
    PhysicsBody* const body = MainBody();
    if (wreckShape != nullptr && wreckShellModel && body != nullptr)
    {
        ReleaseOwnCollisionShape();
        m_wreckShell = 1;
        body->SetShapeSet(wreckShape);
        m_shapeSetInUse = wreckShape;
    }

    if (body != nullptr && m_definition->GetDynamicsType() != EVehicleObjectType_MotorbikeDynamics)
    {
        const float rz = NextVehicleRandom();
        const float ry = NextVehicleRandom();
        const float rx = NextVehicleRandom();
        const Vector4& moments = body->GetInertia();
        // A body without a moment about an axis gets no tumble about it.
        const auto tumble = [](float r, float moment) {
            const float value = r * kTumbleTorque / moment;
            return moment > 0.0f && std::isfinite(value) ? value : 0.0f;
        };
        body->SetTorque(Vector4{tumble(rx, moments.x), tumble(ry, moments.y), tumble(rz, moments.z), 0.0f});
    }

    for (int32_t i = m_passengerCount - 1; i >= 0; --i)
    {
        if (m_passengers[i].m_seat != 0 && m_passengers[i].m_character != nullptr)
            m_passengers[i].m_character->TakeVehicleHarm(kWreckHarm, this);
    }
    if (m_occupantAtWheel != nullptr && m_occupantByte != 0)
        m_occupantAtWheel->TakeVehicleHarm(kWreckHarm, this);
}

// --- Stored damage ----------------------------------------------------------------------------------

void StandardVehicle::ApplyStoredDamage(VehicleStateSource state)
{
    // The record is read with the state record's reader.
    static_cast<void>(state);
}

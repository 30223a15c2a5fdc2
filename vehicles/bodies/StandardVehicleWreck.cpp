/*
 * Takes wheels and parts off the vehicle, turns it into a wreck and restores such damage from a
 * stored state. ApplyWheelHit adds up hits on the nearest wheel until DetachWheel makes it a loose
 * piece, and Wreck sends the remaining wheels through the same method. Wreck runs to its end once,
 * guarded by m_wrecked, while ApplyStoredDamage sets the flags from the record without creating
 * wheel pieces. Both use PutOnWreckShell to swap the body's shape.
 */
#include "vehicles/bodies/StandardVehicle.h"

#include "core/app/seams/CharacterInterface.h"
#include "core/maths/FiniteChecks.h"
#include "core/maths/VehicleClassFunctions.h"
#include "physics/collision/PhysicsDataBlob.h"
#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsWorld.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/VehicleModelQueries.h"
#include "vehicles/VehicleObjectTypes.h"
#include "vehicles/dynamics/VehicleDynamics.h"
#include "vehicles/bodies/VehicleDrawRules.h"
#include "vehicles/bodies/VehiclePartRules.h"
#include "vehicles/bodies/VehicleStateRecord.h"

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
// A hit that counts adds 0.25 to 1, so a wheel that starts at 0 comes off after two hits at the
// earliest and six at the latest.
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
/// A wheel's piece: mass, how hard it is thrown sideways, its collision group and body flags.
constexpr float kWheelPieceMass = 10.0f;
constexpr float kWheelThrow = 2.5f;
constexpr int32_t kWheelPieceGroup = 2;
constexpr uint32_t kWheelPieceFlags = 207;
/// The rim node (a switched node): what a flat tyre leaves.
constexpr uint16_t kRimNodeId = 72;
/// A motorbike's rear wheel node.
constexpr uint16_t kRearWheelNodeId = 27;
constexpr int32_t kRearWheel = 2;
} // namespace

// --- Wheels -----------------------------------------------------------------------------------------

void StandardVehicle::ApplyWheelHit(const Matrix44& bodyToWorld, const Matrix44& /*worldToBody*/,
                                    const Vector4& localPoint, float impact)
{
    if (m_definition == nullptr || m_definition->GetSwitch(kNoWheelHitsValue) || IsNoDamageRewardOn())
        return;
    const HandlingBlock& handling = Handling();
    // With the other four factors at 1, an impact of 50 gives 0.5, one of 200 or more gives the
    // full 1, and one of 20 gives 0.2, which is too weak to count.
    float strength = m_limits[3] * m_variation * handling.GetFloat(kWheelStrengthValue) *
                     handling.GetFloat(kDamageScaleValue) * impact * kWheelHitScale;
    // Neither std::min nor the comparison below stops a NaN. It would reach the wheel's damage,
    // fail the test against kWheelOffDamage and take the wheel off at once.
    if (!std::isfinite(strength))
        return;
    strength = std::min(strength, 1.0f);
    if (strength < kWeakestWheelHit)
        return;

    const VehicleModelResource& model = m_definition->GetModel();
    const VehicleDefinition::NodeList& wheels = m_definition->GetNodeList(VehicleDefinition::ENodeList_Wheels);
    int32_t nearest = -1;
    // Starting at the reach makes the limit part of the search: a pivot 2 or more units away never
    // becomes the nearest.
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
    // While the cooldown runs, further contacts are ignored, so one long scrape does not count as
    // many hits.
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

// Needs a definition and a wheel node with an attach point; without the attach point nothing
// changes. Past that, the wheel is marked lost even when no loose piece could be made. It does not
// check whether the wheel is already gone, so callers do, or a second piece would appear.
void StandardVehicle::DetachWheel(int32_t wheelNode, const Matrix44& worldTransform)
{
    const VehicleModelNode* const node = Node(wheelNode);
    const VehicleModelAttachPoint* const pivot =
        node != nullptr ? m_definition->GetModel().GetAttachPoint(node->m_attachPoint) : nullptr;
    if (pivot == nullptr)
        return;
    const int32_t wheelIndex = VehicleDefinition::WheelIndexOfNode(node->m_id);
    WheelRecord& wheel = m_wheels[wheelIndex];

    // The wheel's pose: its pivot under its node's pose, carried into the world.
    Matrix44 deformation;
    GetNodeDeformation(wheelNode, deformation);
    Matrix44 pose = Matrix44::Identity();
    pose.m_rows[3] = Vector4{pivot->m_position[0], pivot->m_position[1], pivot->m_position[2], 1.0f};
    pose = Matrix44::Multiply(Matrix44::Multiply(pose, deformation), worldTransform);

    // A flat tyre leaves the bare rim when the model has one.
    const VehicleModelNode* drawn = node;
    // Just the drawn model changes; shape, pose and pivot still come from the wheel node.
    if (wheel.m_tyreFlat != 0)
    {
        const int32_t rim = m_definition->FindNode(kPartNodeKindSwitched, kRimNodeId);
        if (const VehicleModelNode* const rimNode = Node(rim))
            drawn = rimNode;
    }

    PhysicsWorld* const world = PhysicsWorld::GetCurrent();
    PhysicsDataBlob* const blob = m_definition->GetPhysicsBlob();
    ShapeSet* const shapes = blob != nullptr && node->m_shapeSet != VehicleModelNode::kNoShapeSet
                                 ? blob->GetShapeSet(node->m_shapeSet)
                                 : nullptr;
    PhysicsBody* piece = nullptr;
    // The finite test stands before AddBody so that a broken pose never gets into the physics
    // world. A result of 2 together with a piece that is not null is taken as success.
    if (world != nullptr && shapes != nullptr && shapes->GetCount() > 0 && IsFiniteTransform(pose) &&
        world->AddBody(shapes, pose.m_rows[3], Quaternion::FromMatrix(pose), piece) == 2 && piece != nullptr)
    {
        piece->SetMass(kWheelPieceMass);
        piece->SetInertia(Vector4{1.0f, 1.0f, 1.0f, 0.0f});
        const Vector4 axis = worldTransform.m_rows[0];
        // The throw follows the body's x axis: wheels 2, 3, 5 and 6 go towards +x and the rest
        // towards -x.
        const bool outwardRight = wheelIndex == 2 || wheelIndex == 3 || wheelIndex == 5 || wheelIndex == 6;
        Vector4 linear = axis.Scale3(outwardRight ? kWheelThrow : -kWheelThrow);
        Vector4 angular{0.0f, 0.0f, 0.0f, 0.0f};
        if (const PhysicsBody* const main = MainBody())
        {
            // A point on a turning body moves at v + ω × r. With the vehicle going 10 along z and
            // turning at 2 about y, a wheel 1 unit out along x gets 10 - 2 = 8 along z.
            linear = linear.Add3(main->GetLinearVelocity())
                         .Add3(main->GetAngularVelocity().Cross(pose.m_rows[3].Subtract(main->GetPosition())));
            angular = main->GetAngularVelocity();
        }
        if (m_dynamics != nullptr)
        {
            // Wheels 0 and 2 take the front spin, the others the driven spin, about the vehicle's
            // x axis, so that a piece keeps rolling as it leaves.
            const bool front = wheelIndex == 0 || wheelIndex == 2;
            const float spin = front ? m_dynamics->GetFrontWheelSpin() : m_dynamics->GetDrivenWheelSpin();
            angular = angular.Add3(axis.Scale3(spin));
        }
        if (IsFinite3(linear) && IsFinite3(angular))
        {
            piece->SetLinearVelocity(linear);
            piece->SetAngularVelocity(angular);
        }
        piece->SetCollisionGroup(kWheelPieceGroup);
        piece->SetFlags(kWheelPieceFlags);

        // Into the world's loose pieces; a piece the world does not take leaves the physics world.
        DetachedPieceRecord handOver;
        // The piece's origin is the wheel's pivot, so a point at the pivot in body coordinates
        // must land on 0: a pivot of (0.8, 1.2, -0.3) gives (-0.8, -1.2, 0.3).
        handOver.m_bodyRelative.m_rows[3] =
            Vector4{-pivot->m_position[0], -pivot->m_position[1], -pivot->m_position[2], 1.0f};
        handOver.m_body = piece;
        handOver.m_modelId = VehicleDrawRules::PackVehicleModelId(drawn->m_renderModel, m_definition->GetModelId());
        handOver.m_paintColour = m_tint;
        if (m_vehicleSystem == nullptr || !m_vehicleSystem->AddDetachedPiece(handOver))
            world->RemoveBody(piece);
    }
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
    // m_parts is indexed without a check from here on.
    if (!AcquireParts())
        return;
    // Blackened before the wheels come off, because DetachWheel copies the tint into the loose
    // piece.
    m_tint = Vector4{0.0f, 0.0f, 0.0f, 1.0f};
    const int32_t lightCount = std::min(m_definition->GetLightCount(), kLightCount);
    for (int32_t i = 0; i < lightCount; ++i)
        SetLightBroken(i, true);

    const int32_t partCount = std::min(m_definition->GetPartCount(), VehiclePartSet::kPartCount);
    // Without breaking, the vehicle is blackened and its lights, glass and sides take full damage,
    // but m_wrecked stays unset: wheels, shell, tumble and occupants are left alone, and a later
    // call can still go all the way.
    if (!breakParts)
    {
        for (int32_t part = 0; part < partCount; ++part)
        {
            SetPartGlassLevel(part, VehiclePartRecord::kMaxGlassLevel, true);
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
    for (int32_t i = 0; i < bodyNodes.m_count; ++i)
    {
        const int32_t index = bodyNodes.m_entries[i].m_node;
        const VehicleModelNode* const node = model.GetNode(index);
        const int32_t part = node != nullptr ? PartSlotOfNode(*node) : -1;
        if (part < 0)
            continue;
        VehiclePartRecord& record = m_parts->m_parts[part];
        if (!IsWreckExempt(node->m_kind, node->m_id, node->m_flags))
        {
            SetPartGlassLevel(part, VehiclePartRecord::kMaxGlassLevel, true);
            record.m_sideDamageA = 1.0f;
            record.m_sideDamageB = 1.0f;
            const bool keptShell = (node->m_id == kFrontShellId || node->m_id == kRearShellId) && !wreckShellModel;
            if (IsDetachablePart(node->m_kind, node->m_id, node->m_flags) && !keptShell)
                SetPartState(part, EPartState_Detached, GetPartTransform(part), true, nullptr, false);
        }
        // The front node gets full side damage even when it is exempt above. FindWreckShape looks
        // for a body node with this same id.
        if (node->m_id == kFrontNodeId)
        {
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
        // Marked flat first so that DetachWheel draws the bare rim when the model has one.
        wheel.m_tyreFlat = 1;
        m_wheelLost = 1;
        DetachWheel(wheelNodes.m_entries[i].m_node, world);
    }

    // Set before the occupants are harmed, so a call back into Wreck from there returns at once.
    m_wrecked = 1;
    PutOnWreckShell();

    PhysicsBody* const body = MainBody();
    if (body != nullptr && m_definition->GetDynamicsType() != EVehicleObjectType_MotorbikeDynamics)
    {
        // Separate statements fix the order of the draws: z, then y, then x. Changing it would
        // give the axes other numbers from the same sequence.
        const float rz = NextVehicleRandom();
        const float ry = NextVehicleRandom();
        const float rx = NextVehicleRandom();
        const Vector4& moments = body->GetInertia();
        // A body without a moment about an axis gets no tumble about it.
        const auto tumble = [](float r, float moment) {
            // A larger moment gives a smaller torque: r = 0.5 makes 240200, which over a moment of
            // 2402 is 100. Dividing by 0 yields infinity or NaN, and the test below turns either
            // into 0.
            const float value = r * kTumbleTorque / moment;
            return moment > 0.0f && std::isfinite(value) ? value : 0.0f;
        };
        body->SetTorque(Vector4{tumble(rx, moments.x), tumble(ry, moments.y), tumble(rz, moments.z), 0.0f});
    }

    // Counting down keeps the entries still to come at their index if a hit takes a character out
    // of the list.
    for (int32_t i = m_passengerCount - 1; i >= 0; --i)
    {
        if (m_passengers[i].m_seat != 0 && m_passengers[i].m_character != nullptr)
            m_passengers[i].m_character->TakeVehicleHit(kWreckHarm, this);
    }
    if (m_occupantAtWheel != nullptr && m_occupantByte != 0)
        m_occupantAtWheel->TakeVehicleHit(kWreckHarm, this);
}

// --- The wreck shell -------------------------------------------------------------------------------------

ShapeSet* StandardVehicle::FindWreckShape() const
{
    if (m_definition == nullptr)
        return nullptr;
    const int32_t node = m_definition->FindNode(kPartNodeKindBody, uint16_t(kFrontNodeId));
    const VehicleModelNode* const record = Node(node);
    PhysicsDataBlob* const blob = m_definition->GetPhysicsBlob();
    if (record == nullptr || blob == nullptr || record->m_shapeSet == VehicleModelNode::kNoShapeSet)
        return nullptr;
    return blob->GetShapeSet(record->m_shapeSet);
}

void StandardVehicle::PutOnWreckShell()
{
    ShapeSet* const shape = FindWreckShape();
    PhysicsBody* const body = MainBody();
    // Without a shape, a body or the switch nothing changes, so m_wreckShell is raised here just
    // when the wreck shape really goes on the body.
    if (shape == nullptr || body == nullptr || !m_definition->GetSwitch(kWreckShellSwitch))
        return;
    ReleaseOwnCollisionShape();
    m_wreckShell = 1;
    body->SetShapeSet(shape);
    m_shapeSetInUse = shape;
}

// --- Stored damage ----------------------------------------------------------------------------------

void StandardVehicle::ApplyStoredDamage(VehicleStateSource state)
{
    // The state source is the record's body block, as the vehicle system hands it to Initialise.
    if (state.empty() || m_definition == nullptr)
        return;
    const VehicleBodyState stored = ReadVehicleBodyState(state);
    const int32_t partCount = m_definition->GetPartCount();

    SetPaint(stored.m_paintIndex == VehicleBodyState::kNoPaint ? 0 : stored.m_paintIndex);
    SetLimit(0, stored.m_limit);
    if (stored.m_hasSummary)
        ApplyDamageSummary(stored.m_summary);
    if (stored.m_hasCrackCounts)
        ApplyStoredCracks(stored.m_crackCounts);

    // Flags are raised here but not cleared, and set directly instead of through DetachWheel, so
    // restoring makes no loose wheel. Without a summary the masks are not read.
    for (int32_t wheel = 0; wheel < kWheelCount; ++wheel)
    {
        const bool lost = stored.m_hasSummary && (stored.m_summary.m_wheelLostMask & (1u << wheel)) != 0;
        const bool flat = stored.m_hasSummary && (stored.m_summary.m_tyreFlatMask & (1u << wheel)) != 0;
        if (lost)
            m_wheels[wheel].m_wheelLost = 1;
        if (flat)
            m_wheels[wheel].m_tyreFlat = 1;
        if (lost || flat)
            m_wheelLost = 1;
    }

    // Runs after the summary has filled the parts and before the stored totals are written, so
    // those stand whatever this call does.
    UpdateCornerDamage(true);
    m_damage = std::clamp(stored.GetVehicleDamage(partCount), 0.0f, 1.0f);
    m_damageExtra = std::clamp(stored.m_damageExtra, 0.0f, 1.0f);
    // The wreck shell goes with its shape on the body, as a wreck puts it on.
    m_wrecked = stored.m_wrecked ? 1 : 0;
    // Cleared first: PutOnWreckShell raises it again when the wreck shape can be put on, and a
    // vehicle that is not wrecked keeps 0.
    m_wreckShell = 0;
    if (m_wrecked != 0)
        PutOnWreckShell();
}

// Puts back how many cracks a part had, not which panes had them. The caller must have checked the
// definition. Cracks are made with effects off, so the identity matrix is passed for the vehicle's
// pose.
void StandardVehicle::ApplyStoredCracks(const CrackCounts& counts)
{
    const VehicleModelResource& model = m_definition->GetModel();
    if (!model.HasGlass() || !AcquireMarkStore())
        return;
    const int32_t partCount = std::min(m_definition->GetPartCount(), CrackCounts::kPartCount);
    const Matrix44 identity = Matrix44::Identity();
    for (int32_t part = 0; part < partCount; ++part)
    {
        if (uint32_t(part) >= model.GetPaneSlotCount())
            break;
        const uint32_t first = model.GetFirstPane(uint32_t(part));
        const uint32_t end = model.GetPaneEnd(uint32_t(part));
        // A slot without panes has nothing to crack (and would never end the walk).
        if (end <= first)
            continue;
        uint32_t pane = first;
        // The walk goes round the part's panes: with panes 10 to 12 and a count of 5 it visits 10,
        // 11, 12, 10 and 11. A pane whose kind is not 0 uses up its step without being cracked.
        for (int32_t step = 0; step < counts.m_counts[part]; ++step)
        {
            const VehicleGlassPane* const record = model.GetPane(pane);
            if (record != nullptr && record->m_kind == 0)
                CrackPane(int32_t(pane), part, false, identity);
            pane = pane + 1 < end ? pane + 1 : first;
        }
    }
}

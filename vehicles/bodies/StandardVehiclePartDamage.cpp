/*
 * Turns contact impacts into damage on per-part records and moves parts through an ordered set of
 * states, from intact over loose, hinged and swinging to detached. ApplyPartHit filters a hit,
 * AccumulatePartDamage scores it, and the score picks a new state for SetPartState, which makes,
 * links or gives away the part's physics body. All hanging parts of a vehicle share one
 * articulation, counted in m_jointRefs, so each hinge that is entered must be left exactly once.
 * UpdatePartsTick breaks off parts that swing too far, while ResetPart and RestorePart bring parts
 * back. The states are compared with < and >=, so the numeric order of the enumerators matters.
 */
#include "vehicles/bodies/StandardVehicle.h"

#include "core/maths/FiniteChecks.h"
#include "physics/collision/PhysicsDataBlob.h"
#include "physics/dynamics/ArticulationApi.h"
#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsWorld.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/VehicleSetup.h"
#include "vehicles/bodies/ControlRecorder.h"
#include "vehicles/bodies/NodePoseTable.h"
#include "vehicles/bodies/VehicleDrawRules.h"
#include "vehicles/bodies/VehiclePartGeometry.h"
#include "vehicles/bodies/VehiclePartRules.h"
#include "vehicles/dynamics/VehicleDynamics.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// Part damage, the part state machine, hinges and detachment. Hits arrive from the contact
// callbacks inside the physics step; pieces are made and linked there at once (the physics world
// takes new bodies, links and removals while it walks its pairs).

namespace
{
// The value is π/4 radians, that is 45 degrees.
constexpr float kQuarterTurn = std::numbers::pi_v<float> / 4.0f;
/// Handling values: vehicle mass and inertia, the wreck threshold, the swing factor, the hit
/// radius and strength scales, the physics-level switch and the boot-as-lid switch.
constexpr int32_t kMassValue = 0;
constexpr int32_t kInertiaValue = 15;
constexpr int32_t kWreckThresholdValue = 36;
constexpr int32_t kSwingValue = 37;
constexpr int32_t kHitRadiusValue = 138;
constexpr int32_t kHitStrengthValue = 139;
constexpr int32_t kFarLevelsValue = 201;
constexpr int32_t kBootIsLidValue = 215;
/// Node flag bit of a part that a hard hit tears off at once, and the hard-hit speed.
constexpr uint32_t kHardHitNodeFlag = 0x08000000u;
constexpr float kHardHitSpeed = 17.25f;
/// A hit farther across or along than these fractions of the box is not on this part.
constexpr float kHitWidthFraction = 0.75f;
constexpr float kHitLengthFraction = 0.675f;
constexpr float kDirectionXShrink = 0.75f;
constexpr float kDirectionZShrink = 2.0f;
constexpr float kHitRadiusScale = 1.5f;
// Speed times strength scale is multiplied by this, so a product of 200 gives a strength of 1,
// where the damage curve in AccumulatePartDamage is full.
constexpr float kStrengthScale = 0.005f;
/// A direction component below this counts as none.
constexpr float kNearlyZeroComponent = 1e-5f;
/// Swing and detach thresholds per unit of the swing factor.
constexpr float kThresholdStep = 0.09375f;
constexpr float kDetachDamageSum = 1.5f;
/// Node ids with their own rules.
constexpr uint16_t kNeverChangesId = 38;
constexpr uint16_t kDamageTargetId = 112;
constexpr uint16_t kBonnetId = 4;
constexpr uint16_t kBootId = 5;
constexpr uint16_t kRearShellId = 39;
/// A lid hangs from its less damaged side edge, this fraction of the box width off the middle.
constexpr float kLidPivotShift = 0.4375f;
/// Joint kinds: hinge and slide (the slides of ids 116 and 120).
constexpr int32_t kHingeJoint = 1;
constexpr int32_t kSlideJoint = 2;
/// A swinging part breaks off beyond this joint angle (3π/8).
constexpr float kBreakAngle = 1.1780972f;
/// The bonnet blown open this far for two seconds comes off backwards.
constexpr float kBonnetOpenAngle = 0.6872234f;
constexpr float kBonnetOpenTime = 2.0f;
constexpr float kBonnetKick = -0.375f;
/// Owner kinds of a hanging piece.
constexpr intptr_t kPieceOwnerKindBlocking = 2;
/// A detached piece's collision group and body flags.
constexpr int32_t kDetachedGroup = 2;
constexpr uint32_t kDetachedFlags = 207;
/// Velocity taming of a detached piece: at most this many halvings toward the vehicle's velocity.
constexpr int32_t kTamingSteps = 5;
constexpr float kTamingReference = 0.00001f;
/// The motion of a door closed by RestorePart.
constexpr float kCloseDuration = 0.5f;
constexpr int32_t kDoorSwingMessage = 6;
/// Physics levels at which no part may move.
constexpr int32_t kFrozenPartsLevel = 5;
constexpr int32_t kFarLevelA = 6;
constexpr int32_t kFarLevelB = 7;
/// The colour parameter of a detached piece of a setup with painted-over glass.

/// The point or direction of world space in the axes of a body at `frame`.
Vector4 ToLocalPoint(const Matrix44& frame, const Vector4& point)
{
    // Dotting with the rows undoes the frame's rotation only while the rows are unit length and
    // square to each other; a scaled frame would need a real inverse.
    const Vector4 d = point.Subtract(frame.m_rows[3]);
    return {d.Dot3(frame.m_rows[0]), d.Dot3(frame.m_rows[1]), d.Dot3(frame.m_rows[2]), 1.0f};
}

Vector4 ToLocalDirection(const Matrix44& frame, const Vector4& direction)
{
    return {direction.Dot3(frame.m_rows[0]), direction.Dot3(frame.m_rows[1]), direction.Dot3(frame.m_rows[2]), 0.0f};
}

// The axis must have unit length, since it goes into the quaternion as it is.
Vector4 TurnAbout(const Vector4& v, const Vector4& unitAxis, float angle)
{
    const Matrix44 turn = Matrix44::FromQuaternionAndPosition(Quaternion::FromAxisAngle(unitAxis, angle),
                                                              Vector4{0.0f, 0.0f, 0.0f, 1.0f});
    return turn.TransformDirection(v);
}

/// Halves `velocity` toward `reference` while it is more than twice as long, at most five times.
Vector4 Tame(Vector4 velocity, const Vector4& reference)
{
    const float referenceLength = reference.Length3();
    // With a reference near zero the limit is 0, so a moving piece gets all five halvings and
    // keeps about 1/32 of its speed. Otherwise the loop stops early: with reference 10 and
    // velocity 100 along the same axis it goes 55, 32.5, 21.25, 15.625 and ends below the limit of
    // 20.
    const float limit = referenceLength < kTamingReference ? 0.0f : 2.0f * referenceLength;
    for (int32_t i = 0; i < kTamingSteps && velocity.Length3() > limit; ++i)
        velocity = velocity.Add3(reference).Scale3(0.5f);
    return velocity;
}

// JointSettingsOf fills these fields by position, so their order must match its lists.
struct JointSettings
{
    float m_stiffness;
    float m_damping;
    float m_highSpeed;
    float m_restitution;
};

// Chosen by id alone, without looking at the node kind. Only ids 4 and 5 get a spring; the rest
// have no stiffness and rely on damping and limits.
JointSettings JointSettingsOf(uint16_t id)
{
    if (id == kBonnetId)
        return {24.0f, 1.0f, 2.0f, 0.6f};
    if (id == kBootId)
        return {12.0f, 1.0f, 0.1f, 0.6f};
    return {0.0f, 9.0f, 1.5f, 0.2f};
}
} // namespace

// --- The physics hold ---------------------------------------------------------------------------

bool StandardVehicle::MayLoseParts() const
{
    // Parts stay on a vehicle that is hitched, not allowed physics or not simulated, because a
    // hinge needs a live body to hang from.
    if (m_physicsAllowed == 0 || IsHitched() || m_physicsMode != EPhysicsState_Simulated)
        return false;
    if (m_physicsLod == kFrozenPartsLevel)
        return false;
    // The two far levels forbid movement only when the handling switch is set. The definition is
    // tested first because the handling values are read straight after.
    if ((m_physicsLod == kFarLevelA || m_physicsLod == kFarLevelB) && m_definition != nullptr &&
        Handling().GetSwitch(kFarLevelsValue))
        return false;
    // A vehicle without a dynamics object may lose parts; one with it may do so only in physics
    // state 0.
    return m_dynamics == nullptr || m_dynamics->GetPhysicsState() == 0;
}

// Takes one hold on the shared articulation. The first holder builds it around the main body and
// later holders only raise the count. Each true result must be matched by one ReleasePhysics; a
// false result has taken nothing.
bool StandardVehicle::AcquirePhysics()
{
    PhysicsBody* const main = MainBody();
    if (m_jointRefs >= kMaxPhysicsHolders || !MayLoseParts() || main == nullptr ||
        main->GetMotionState() != EMotionState_Awake)
        return false;
    if (m_jointRefs == 0)
    {
        if (m_vehicleSystem == nullptr || !m_vehicleSystem->CreatePartArticulation(this, main))
            return false;
        // Remembered so that the last release unlinks the same body the articulation was built on,
        // without asking for the main body again.
        m_jointBody = main;
    }
    ++m_jointRefs;
    return true;
}

void StandardVehicle::ReleasePhysics()
{
    // A surplus release is ignored, which keeps the count from going negative.
    if (m_jointRefs <= 0)
        return;
    if (--m_jointRefs > 0)
        return;
    if (m_jointBody != nullptr)
    {
        // Only the last holder gets here. The hanging pieces have been unlinked by then, so the
        // root link goes last and the articulation itself is given back after it.
        RemoveArticulationLink(m_jointBody);
        if (m_vehicleSystem != nullptr)
            m_vehicleSystem->ReleasePartArticulation();
    }
    m_jointBody = nullptr;
}

// Tries to put back every part that still has a piece and reports whether no hold is left.
// RestorePart acts only on swinging parts, so a part that is merely hinged keeps its hold and the
// result is then false.
bool StandardVehicle::ReleaseLooseParts(int32_t keepLids)
{
    if (m_parts != nullptr)
        for (int32_t part = 0; part < VehiclePartSet::kPartCount; ++part)
        {
            const VehiclePartRecord& record = m_parts->m_parts[part];
            if (record.m_piece != nullptr && record.m_state < EPartState_Detached)
                RestorePart(part, keepLids != 0);
        }
    return m_jointRefs == 0;
}

// --- Transforms ----------------------------------------------------------------------------------

Matrix44 StandardVehicle::GetPartTransform(int32_t part) const
{
    Matrix44 vehicle;
    GetMatrix(vehicle);
    const VehiclePartRecord* const record = FindPart(part);
    const VehicleModelPart* const placement =
        m_definition != nullptr ? m_definition->GetModel().GetPart(part) : nullptr;
    if (record != nullptr && record->m_piece != nullptr && placement != nullptr)
        return Matrix44::Multiply(RestMatrixOf(*placement), record->m_piece->GetTransform());
    const int32_t node = m_definition != nullptr ? m_definition->GetNodeOfPart(part) : -1;
    if (node < 0)
        return vehicle;
    Matrix44 deformation;
    const_cast<StandardVehicle*>(this)->GetNodeDeformation(node, deformation);
    return Matrix44::Multiply(deformation, vehicle);
}

// --- The state machine ---------------------------------------------------------------------------

void StandardVehicle::SetPartState(int32_t part, int32_t state, PhysicsBody* attachTo, bool keepBody)
{
    // Any index outside the model's parts is refused, not only -1.
    if (!AcquireParts() || FindPart(part) == nullptr)
        return;
    // The node poses are fetched before GetPartTransform runs, so a failure here ends the call
    // with the part unchanged.
    if (state >= EPartState_Loose && state <= EPartState_Detached && !AcquireNodePoses())
        return;
    SetPartState(part, state, GetPartTransform(part), true, attachTo, keepBody);
}

// Does the whole state change. The refusals come first, then the old hinge is left, then the new
// state is entered and recorded. The result is the detached body if the world took it and null in
// every other case, so null does not mean that the change was refused.
PhysicsBody* StandardVehicle::SetPartState(int32_t part, int32_t state, const Matrix44& partTransform, bool notify,
                                           PhysicsBody* attachTo, bool keepBody)
{
    VehiclePartRecord* const record = FindPart(part);
    const int32_t nodeIndex = m_definition != nullptr ? m_definition->GetNodeOfPart(part) : -1;
    const VehicleModelNode* const node = Node(nodeIndex);
    if (record == nullptr || node == nullptr || state < EPartState_Intact || state > EPartState_Detached)
        return nullptr;
    const uint32_t flags = record->m_flags;
    // Refusing a change to the current state also ends the recursion through child parts: one that
    // is already detached is not detached twice.
    if ((flags & VehiclePartRecord::kFlagVariantUnused) != 0 || state == record->m_state || node->m_id == kNeverChangesId)
        return nullptr;
    const bool hanging = state == EPartState_Hinged || state == EPartState_Swinging;
    if (hanging && !MayLoseParts())
        return nullptr;
    const int32_t poseIndex = m_definition->GetPoseIndex(nodeIndex);
    const VehicleModelAttachPoint* const pivot = m_definition->GetPivot(poseIndex);
    // Loose, hinged and swinging parts need a pivot and node poses; detaching needs neither.
    // EnterHinge relies on this test, as it uses the pivot without checking it again.
    if (state >= EPartState_Loose && state <= EPartState_Swinging && (pivot == nullptr || !AcquireNodePoses()))
        return nullptr;
    // A hidden part can only go back to intact, and the two other flags each bar a single state.
    if (((flags & VehiclePartRecord::kFlagHidden) != 0 && state >= EPartState_Loose) ||
        ((flags & VehiclePartRecord::kFlagNeverSwings) != 0 && state == EPartState_Swinging) ||
        ((flags & VehiclePartRecord::kFlagNeverDetaches) != 0 && state == EPartState_Detached))
        return nullptr;

    if (record->IsHanging())
    {
        // Children go first because EnterHinge may have linked them to this part's piece, and that
        // piece is about to lose its own link.
        DetachHangingChildren(nodeIndex, partTransform, keepBody);
        LeaveHinge(*record);
    }

    PhysicsBody* handed = nullptr;
    switch (state)
    {
    case EPartState_Intact:
        // Going back to intact clears the bent pose as well as the piece, so the part is at rest
        // again.
        if (NodePose* const pose = m_nodePoses != nullptr ? m_nodePoses->GetPose(poseIndex) : nullptr)
            pose->Reset();
        ReleasePartPiece(part);
        break;
    case EPartState_Loose:
        // A part coming from a hinge still has its piece, and that one is kept.
        if (record->m_piece == nullptr)
            CreatePartPiece(part, nodeIndex);
        break;
    case EPartState_Hinged:
    case EPartState_Swinging:
        if (!EnterHinge(part, nodeIndex, state, partTransform, attachTo))
            return nullptr;
        break;
    default:
        handed = DetachPart(part, nodeIndex, keepBody);
        break;
    }

    // Written before BreakChildren, which reads the new state from the record to decide how much
    // of the subtree goes along.
    record->m_state = uint16_t(state);
    if (notify)
        BreakChildren(part, nodeIndex, partTransform, keepBody);
    if (m_recorder != nullptr)
        m_recorder->RecordPart(part, record->m_sideDamageA, record->m_sideDamageB, state);
    return handed;
}

// Undoes what EnterHinge set up: the link, the owner, the hold on the articulation and the slot
// taken from the vehicle system. The piece and the recorded state are left for the caller to deal
// with.
void StandardVehicle::LeaveHinge(VehiclePartRecord& record)
{
    if (record.m_piece == nullptr)
        return;
    // The link must go before ReleasePhysics, since the last release gives up the articulation
    // this link belongs to.
    RemoveArticulationLink(record.m_piece);
    record.m_piece->SetOwner(nullptr);
    if (record.m_piece->GetOwnerKind() == kPieceOwnerKindBlocking)
        record.m_piece->SetOwnerKind(0);
    ReleasePhysics();
    if (m_vehicleSystem != nullptr)
        m_vehicleSystem->ReturnDetachedPiece();
}

// Hangs a part's piece on the vehicle or on an ancestor's piece. The part, node and pivot must be
// valid, as SetPartState has checked. It takes a hold, then a slot, then makes a piece if there is
// none; on failure giveBack returns all of them, and on success LeaveHinge has to release the hold
// and the slot.
bool StandardVehicle::EnterHinge(int32_t part, int32_t nodeIndex, int32_t state, const Matrix44& partTransform,
                                 PhysicsBody* attachTo)
{
    VehiclePartRecord& record = m_parts->m_parts[part];
    const VehicleModelNode& node = *Node(nodeIndex);
    // Everything taken is given back when the hinge cannot be made.
    if (!AcquirePhysics())
        return false;
    if (m_vehicleSystem == nullptr || !m_vehicleSystem->TakeDetachedPiece())
    {
        ReleasePhysics();
        return false;
    }
    // Only a piece made in this call is thrown away on failure; one that a loose part already had
    // stays with it.
    bool made = false;
    const auto giveBack = [&]() {
        if (made)
            ReleasePartPiece(part);
        ReleasePhysics();
        m_vehicleSystem->ReturnDetachedPiece();
        return false;
    };
    if (GetPhysicsBody() == nullptr)
        return giveBack();
    if (record.m_piece == nullptr)
    {
        if (!CreatePartPiece(part, nodeIndex))
            return giveBack();
        made = true;
    }
    PhysicsBody* const piece = record.m_piece;

    // The hinge in vehicle space: the node's pivot; a lid hangs from its less damaged side.
    const VehicleModelAttachPoint& pivot = *m_definition->GetPivot(m_definition->GetPoseIndex(nodeIndex));
    Vector4 origin{pivot.m_position[0], pivot.m_position[1], pivot.m_position[2], 1.0f};
    Vector4 axis{pivot.m_axis[0], pivot.m_axis[1], pivot.m_axis[2], 0.0f};
    if (IsLidPart(node.m_kind, node.m_id))
    {
        // More damage on side A moves the hinge toward positive x; equal or greater damage on side
        // B moves it toward negative x and turns the axis round. With a box 2.0 wide the shift is
        // 0.4375 * 2.0 = 0.875 from the pivot.
        const bool sideA = record.m_sideDamageA > record.m_sideDamageB;
        if (sideA)
            record.m_flags |= VehiclePartRecord::kFlagHingedOnSideB;
        const float s = sideA ? 1.0f : -1.0f;
        axis = axis.Scale3(s);
        origin.x += s * kLidPivotShift * m_definition->GetBoxSize().x;
    }
    const int32_t jointKind = node.m_id == 116 || node.m_id == 120 ? kSlideJoint : kHingeJoint;
    const bool setBack = jointKind == kHingeJoint && state == EPartState_Swinging;

    // The hinge's reference direction: square to the axis, from the part id's own axis.
    const Vector4 across = HingeAxisOfNode(node.m_id).Cross(axis);
    // Both vectors are divided by their length further down, so a zero axis, or an id axis
    // parallel to the hinge axis, must be turned away here.
    if (across.IsNearlyZero3() || axis.IsNearlyZero3() || !IsFinite3(across))
        return giveBack();

    // Link target: the nearest ancestor body part hanging on a piece, else the vehicle's body.
    PhysicsBody* target = attachTo;
    if (target == nullptr)
    {
        target = GetPhysicsBody();
        // Climbs past body ancestors that have no piece and stops at the first ancestor of another
        // kind, which leaves the vehicle's body as the target.
        for (int32_t ancestor = ParentNode(nodeIndex); ancestor >= 0; ancestor = ParentNode(ancestor))
        {
            const VehicleModelNode* const up = Node(ancestor);
            if (up == nullptr || up->m_kind != kPartNodeKindBody)
                break;
            const VehiclePartRecord* const upPart = FindPart(PartSlotOfNode(*up));
            if (upPart != nullptr && upPart->m_piece != nullptr && upPart->m_state < EPartState_Detached)
            {
                target = upPart->m_piece;
                break;
            }
        }
    }

    // Both frames from the hinge's place in the world now; a swinging ordinary hinge rests a
    // quarter turn back, so that its set-back angle is where the part is now.
    const Vector4 worldOrigin = partTransform.TransformPoint(origin);
    // Divides by the length before the transform, so the result has unit length only while
    // partTransform does not scale.
    const Vector4 worldAxis = partTransform.TransformDirection(axis).Scale3(1.0f / axis.Length3());
    const Vector4 worldAcross = partTransform.TransformDirection(across).Scale3(1.0f / across.Length3());
    // The hinge lies on the part: a pivot farther from the piece than the vehicle's box is long was
    // not placed by the part's world transform, and a joint with such a lever would fling the
    // vehicle about.
    const float reach = m_definition->GetBoxSize().Length3();
    // The distance test is written as a negated <= so that a NaN distance is refused too. A box of
    // zero size switches the distance test off.
    if (!IsFinite3(worldOrigin) || !IsFinite3(worldAxis) || !IsFinite3(worldAcross) ||
        (reach > 0.0f && !(worldOrigin.Subtract(piece->GetPosition()).Length3() <= reach)))
        return giveBack();
    // Only the parent's reference is turned, by 45 degrees about the hinge axis. The piece keeps
    // its present direction, so the joint starts out away from its zero angle.
    const Vector4 parentAcross = setBack ? TurnAbout(worldAcross, worldAxis, kQuarterTurn) : worldAcross;
    const Matrix44& targetFrame = target->GetTransform();
    const Matrix44& pieceFrame = piece->GetTransform();
    // The same world hinge is given twice, once in the target's axes and once in the piece's, so
    // the two sides agree at the moment of linking. Any result other than 2 counts as failure.
    if (AddArticulationLink(piece, ToLocalPoint(targetFrame, worldOrigin), ToLocalDirection(targetFrame, worldAxis),
                            ToLocalDirection(targetFrame, parentAcross), target, ToLocalPoint(pieceFrame, worldOrigin),
                            ToLocalDirection(pieceFrame, worldAxis), ToLocalDirection(pieceFrame, worldAcross),
                            jointKind) != 2)
        return giveBack();

    // The limits depend on whether the parent's reference was turned, so setBack must be the same
    // value that was used for the frames above. The joint is addressed through its piece, which is
    // why it is set up after linking.
    const HingeLimits limits = HingeLimitsOfNode(node.m_id, setBack);
    SetJointLowerLimit(piece, limits.m_lower);
    SetJointUpperLimit(piece, limits.m_upper);
    SetJointAngle(piece, limits.m_third);
    const JointSettings settings = JointSettingsOf(node.m_id);
    SetJointStiffness(piece, settings.m_stiffness);
    SetJointDamping(piece, settings.m_damping);
    SetJointHighSpeedFactor(piece, settings.m_highSpeed);
    SetJointLimitRestitution(piece, settings.m_restitution);
    if (IsLidPart(node.m_kind, node.m_id) || node.m_id == kBonnetId)
    {
        SetJointFlag(piece);
        // LeaveHinge looks for exactly this owner kind and resets it to 0, so another kind set
        // here would stay on the piece.
        piece->SetOwnerKind(kPieceOwnerKindBlocking);
    }
    piece->SetOwner(&m_ownerLink);
    record.m_swingValue = state == EPartState_Swinging ? VehiclePartRecord::kSwingValue : 0.0f;
    // The mean of both side damages at the moment of hanging: 0.6 and 0.2 give 0.4.
    record.m_hingeMid = (record.m_sideDamageA + record.m_sideDamageB) * 0.5f;
    return true;
}

// Gives the part's piece to the world. SetPartState has already left any hinge, so the body is
// free here. Returns the body when the world took it, else null.
PhysicsBody* StandardVehicle::DetachPart(int32_t part, int32_t nodeIndex, bool keepBody)
{
    VehiclePartRecord& record = m_parts->m_parts[part];
    const VehicleModelNode& node = *Node(nodeIndex);
    AddLostPartDamage(part);
    // Windows that had not yet shattered burst as the part leaves.
    if ((record.m_flags & VehiclePartRecord::kFlagHasGlass) != 0 && (record.m_flags & VehiclePartRecord::kFlagHidden) == 0 &&
        record.m_glassLevel < VehiclePartRecord::kMaxGlassLevel)
        EmitGlassBurst(part);
    // With keepBody the lost-part damage and the glass burst still happen, but no piece is made or
    // handed over.
    if (keepBody)
        return nullptr;
    if (record.m_piece == nullptr && (record.m_flags & VehiclePartRecord::kFlagHidden) == 0)
        CreatePartPiece(part, nodeIndex);
    PhysicsBody* const piece = record.m_piece;
    if (piece == nullptr)
        return nullptr;

    // A piece torn out of a deep contact leaves no faster than the vehicle would let it.
    const PhysicsBody* const main = MainBody();
    // The reference for taming is the mean of the vehicle's stored velocity and its main body's
    // velocity, or the stored one alone when there is no main body.
    Vector4 linear = m_linearVelocity;
    Vector4 angular = m_angularVelocity;
    if (main != nullptr)
    {
        linear = linear.Add3(main->GetLinearVelocity()).Scale3(0.5f);
        angular = angular.Add3(main->GetAngularVelocity()).Scale3(0.5f);
    }
    Vector4 pieceLinear;
    Vector4 pieceAngular;
    piece->CopyLinearVelocity(pieceLinear);
    piece->CopyAngularVelocity(pieceAngular);
    pieceLinear = Tame(pieceLinear, linear);
    pieceAngular = Tame(pieceAngular, angular);
    // If either velocity is not finite, neither is written and the piece keeps what it had.
    if (IsFinite3(pieceLinear) && IsFinite3(pieceAngular))
    {
        piece->SetLinearVelocity(pieceLinear);
        piece->SetAngularVelocity(pieceAngular);
    }
    // These three body nodes get a third of the vehicle's mass and of its first two inertia
    // values, but the full third one; a mass of 1500 gives 500. If any value is not positive and
    // finite, the piece keeps its own mass and inertia.
    if (node.m_kind == kPartNodeKindBody && (node.m_id == 37 || node.m_id == kRearShellId || node.m_id == 14))
    {
        const HandlingBlock& handling = Handling();
        const float mass = handling.GetFloat(kMassValue) / 3.0f;
        const Vector4 inertia{handling.GetFloat(kInertiaValue) / 3.0f, handling.GetFloat(kInertiaValue + 1) / 3.0f,
                              handling.GetFloat(kInertiaValue + 2), 0.0f};
        if (std::isfinite(mass) && mass > 0.0f && inertia.x > 0.0f && inertia.y > 0.0f && inertia.z > 0.0f &&
            IsFinite3(inertia))
        {
            piece->SetMass(mass);
            piece->SetInertia(inertia);
        }
    }
    piece->SetCollisionGroup(kDetachedGroup);
    piece->SetFlags(kDetachedFlags);

    // Into the world's painted pieces; a piece the world does not take leaves the physics world.
    DetachedPieceRecord handOver;
    if (const VehicleModelPart* const placement = m_definition->GetModel().GetPart(part))
        handOver.m_bodyRelative = RestMatrixOf(*placement);
    handOver.m_body = piece;
    handOver.m_modelId = VehicleDrawRules::PackVehicleModelId(node.m_renderModel, m_definition->GetModelId());
    handOver.m_paintColour = m_tint;
    // The fitted glass of the setup overrides the part's own glass level.
    handOver.m_colourParameter = m_setup != nullptr && m_setup->HasFittedBit(kTintedGlassFittedBit)
                                     ? kTintedGlassLevel
                                     : uint32_t(record.m_glassLevel);
    const bool breakable = IsBreakablePart(node.m_kind, node.m_id, node.m_flags);
    handOver.m_paintFlags = breakable ? 1 : 0;
    handOver.m_drawParameters[0] = breakable ? record.m_sideDamageA : 0.0f;
    handOver.m_drawParameters[1] = breakable ? record.m_sideDamageB : 0.0f;
    // The record lets go before the hand-over, so from here the body belongs to the detached
    // pieces, or is removed from the physics world if they refuse it. ReleasePartPiece can then no
    // longer reach it through the record.
    record.m_piece = nullptr;
    if (m_vehicleSystem == nullptr || !m_vehicleSystem->AddDetachedPiece(handOver))
    {
        if (PhysicsWorld* const world = PhysicsWorld::GetCurrent())
            world->RemoveBody(piece);
        return nullptr;
    }
    return piece;
}

// --- The node tree -------------------------------------------------------------------------------

int32_t StandardVehicle::ParentNode(int32_t node) const
{
    // The nearest earlier node whose subtree holds this one.
    for (int32_t candidate = node - 1; candidate >= 0; --candidate)
    {
        const VehicleModelNode* const up = Node(candidate);
        if (up != nullptr && candidate + int32_t(up->m_subtreeSize) > node)
            return candidate;
    }
    return -1;
}

// Returns the index after the last descendant: node 3 of size 4 gives 7, so callers walk 4 to 6.
int32_t StandardVehicle::SubtreeEnd(int32_t node) const
{
    // A size of 0, or one past the table's end, ends the walk at the node itself.
    const VehicleModelNode* const record = Node(node);
    const int32_t count = m_definition != nullptr ? int32_t(m_definition->GetModel().GetNodeCount()) : 0;
    if (record == nullptr || record->m_subtreeSize == 0 || node + int32_t(record->m_subtreeSize) > count)
        return node + 1;
    return node + int32_t(record->m_subtreeSize);
}

// Detaches each descendant that hangs from a hinge. A detached child takes its own descendants
// along through BreakChildren, and the walk then passes over them because they no longer hang.
void StandardVehicle::DetachHangingChildren(int32_t node, const Matrix44& partTransform, bool keepBody)
{
    const int32_t end = SubtreeEnd(node);
    for (int32_t child = node + 1; child < end; ++child)
    {
        const VehicleModelNode* const record = Node(child);
        const int32_t slot = record != nullptr ? PartSlotOfNode(*record) : -1;
        const VehiclePartRecord* const part = FindPart(slot);
        if (part != nullptr && part->IsHanging())
            SetPartState(slot, EPartState_Detached, partTransform, true, nullptr, keepBody);
    }
}

// A swinging part only breaks the lights on switched nodes below it; a detached part also takes
// every descendant part with it. In any lower state the children are left alone.
void StandardVehicle::BreakChildren(int32_t part, int32_t node, const Matrix44& partTransform, bool keepBody)
{
    const VehiclePartRecord* const record = FindPart(part);
    if (record == nullptr || record->m_state < EPartState_Swinging)
        return;
    const int32_t end = SubtreeEnd(node);
    for (int32_t child = node + 1; child < end; ++child)
    {
        const VehicleModelNode* const descendant = Node(child);
        if (descendant == nullptr)
            continue;
        if (descendant->m_kind == kPartNodeKindSwitched)
        {
            // The light count is capped so that a definition with more lights than the vehicle
            // keeps cannot run past the end.
            const int32_t lights = std::min(m_definition->GetLightCount(), kLightCount);
            for (int32_t light = 0; light < lights; ++light)
                if (m_definition->GetLight(light).m_query.m_nodeIndex == child)
                    SetLightBroken(light, true);
            continue;
        }
        const int32_t slot = PartSlotOfNode(*descendant);
        if (record->IsDetached() && FindPart(slot) != nullptr)
            SetPartState(slot, EPartState_Detached, partTransform, true, nullptr, keepBody);
    }
}

// --- Hits ------------------------------------------------------------------------------------------

bool StandardVehicle::IsReplaying() const
{
    return m_recorder != nullptr && m_recorder->GetMode() == ControlRecorder::EMode_Replaying;
}

// Adds a hit to the receiving part and to the vehicle, and returns the score that ApplyPartHit
// compares with its thresholds. Hit and receiver differ when the damage is redirected. Zero means
// the hit was refused or had no strength.
float StandardVehicle::AccumulatePartDamage(int32_t hitPart, int32_t receivingPart, float impactSpeed, float distance,
                                            float hitRadius, float sideRatio, float strengthScale, bool apply,
                                            bool countForVehicle)
{
    VehiclePartRecord* const hit = FindPart(hitPart);
    VehiclePartRecord* const receiver = FindPart(receivingPart);
    if (hit == nullptr || receiver == nullptr || IsReplaying() || IsNoDamageRewardOn())
        return 0.0f;
    const float s = impactSpeed * strengthScale * kStrengthScale;
    if (!std::isfinite(s) || !std::isfinite(distance) || !std::isfinite(sideRatio))
        return 0.0f;
    // The curve rises steeply for weak hits and flattens toward 1: a strength of 0.5 gives 1 -
    // 0.5³ = 0.875. Strengths above 1 count as 1 here, but s itself stays uncapped for the sums
    // below.
    const float weak = 1.0f - std::min(s, 1.0f);
    const float h = 1.0f - weak * weak * weak;
    // A zero hit radius counts every non-zero distance as outside.
    float l = 0.0f;
    const float reach = hitRadius * (2.0f / 3.0f);
    if (reach > 0.0f && std::isfinite(reach))
    {
        // Full effect out to two thirds of the radius, then a straight fall to zero at twice that.
        // With radius 1.5 the reach is 1.0, so a distance of 1.5 gives 0.5 and one of 2.0 gives 0.
        const float r = distance / reach;
        l = r <= 1.0f ? 1.0f : std::max(0.0f, 2.0f - r);
    }
    else if (distance == 0.0f)
    {
        l = 1.0f;
    }
    const float k = l * h;
    // Without apply, or for class 6, the receiver's damage stays as it was; the vehicle's total
    // further down can still grow.
    if (apply && !m_definition->IsClass6())
    {
        const float side = std::clamp(sideRatio, 0.0f, 1.0f);
        // The side ratio splits the damage: a ratio of 0.25 with k = 0.4 adds 0.6 to side A and
        // 0.2 to side B, each capped at 1.
        receiver->m_sideDamageA = std::min(receiver->m_sideDamageA + (1.0f - side) * k * 2.0f, 1.0f);
        receiver->m_sideDamageB = std::min(receiver->m_sideDamageB + side * k * 2.0f, 1.0f);
        // The impact sum takes the raw strength and ignores distance, while the damage sum takes
        // the value weakened by distance. Neither is capped.
        receiver->m_impactSum += s / 4.0f;
        receiver->m_damageSum += k / 4.0f;
    }
    if (m_recorder != nullptr)
        m_recorder->RecordPart(receivingPart, receiver->m_sideDamageA, receiver->m_sideDamageB, receiver->m_state);
    const int32_t partCount = m_definition->GetPartCount();
    // The share shrinks with the number of parts: a strength of 0.5 on a vehicle of 20 parts adds
    // 0.025. The count test also prevents a division by zero.
    if (countForVehicle && partCount > 0)
        m_damage = std::clamp(m_damage + s / float(partCount), 0.0f, 1.0f);
    // Uses the impact sum of the part that was hit, not the receiver's, so many weak hits on one
    // part can add up to a strong score.
    return std::max(hit->m_impactSum, s);
}

// Decides whether a contact really belongs to this part, scores it and changes the part's state.
// Contact point and direction are compared with vehicle-space positions, so they must be in
// vehicle space. Refused hits return before the cooldown starts.
void StandardVehicle::ApplyPartHit(int32_t node, float impactSpeed, const Vector4& direction, float sideRatio,
                                   const Matrix44& partTransform, const Vector4& contactPoint, bool apply)
{
    const VehicleModelNode* const record = Node(node);
    if (record == nullptr || IsReplaying() || !AcquireParts())
        return;
    const int32_t part = PartSlotOfNode(*record);
    VehiclePartRecord* const hitPart = FindPart(part);
    PhysicsDataBlob* const blob = m_definition->GetPhysicsBlob();
    // The cooldown drops further contacts on the same part shortly after an accepted hit, so one
    // crash is not counted over and over.
    if (hitPart == nullptr || hitPart->m_hitCooldown > 0.0f || blob == nullptr ||
        record->m_shapeSet == VehicleModelNode::kNoShapeSet)
        return;
    const ShapeSet* const shapes = blob->GetShapeSet(record->m_shapeSet);
    const VehicleModelPart* const placement = m_definition->GetModel().GetPart(part);
    if (shapes == nullptr || shapes->GetCount() == 0 || placement == nullptr || !std::isfinite(impactSpeed) ||
        !IsFinite3(direction) || !IsFinite3(contactPoint))
        return;
    // A hard hit skips the box and radius tests below and detaches the part whatever its damage
    // is.
    const bool hard = (record->m_flags & kHardHitNodeFlag) != 0 && impactSpeed >= kHardHitSpeed;

    // Where the part is, in vehicle space: its piece's place, or its first shape at rest.
    const CollisionShape& first = *shapes->GetShape(0);
    Vector4 reference;
    if (hitPart->m_piece != nullptr)
    {
        Matrix44 vehicle;
        GetMatrix(vehicle);
        reference = ToLocalPoint(vehicle, hitPart->m_piece->GetPosition());
    }
    else
    {
        reference = PartMatrixOf(*placement).TransformPoint(first.GetLocalMatrix().m_rows[3]);
    }
    Vector4 offset = reference.Subtract(contactPoint);
    const Vector4& box = m_definition->GetBoxSize();
    // For a box 2.0 wide and 4.0 long, the contact may be at most 1.5 across and 2.7 along from
    // the part.
    if (!hard && (std::fabs(offset.x) > kHitWidthFraction * box.x || std::fabs(offset.z) > kHitLengthFraction * box.z))
        return;
    if (!direction.IsNearlyZero3())
    {
        // Shrinks the offset along the direction of the hit, so it reaches parts farther off that
        // way. A direction of 1 along x divides x by 1.75, and one along z divides z by 3. Height
        // is not changed.
        if (std::fabs(direction.x) > kNearlyZeroComponent)
            offset.x /= 1.0f + kDirectionXShrink * std::fabs(direction.x);
        if (std::fabs(direction.z) > kNearlyZeroComponent)
            offset.z /= 1.0f + kDirectionZShrink * std::fabs(direction.z);
    }
    const float distance = Vector4{offset.x, offset.y, offset.z, 0.0f}.Length3();
    const float radius = Vector4{first.m_dimensions.x, first.m_dimensions.y, first.m_dimensions.z, 0.0f}.Length3() *
                         Handling().GetFloat(kHitRadiusValue) * kHitRadiusScale;
    // Written as a negated <= so that a NaN distance or radius refuses the hit.
    if (!hard && (!(distance <= radius)))
        return;
    hitPart->m_hitCooldown = VehiclePartRecord::kHitCooldown;

    int32_t receiving = part;
    // Redirected damage goes to the part of node 112 while that part is still attached, else it
    // stays with the part that was hit. The state change below concerns the hit part either way.
    if (IsDamageRedirected(record->m_kind, record->m_id, record->m_flags))
    {
        const int32_t target = FindPartOfNode(kDamageTargetId);
        const VehiclePartRecord* const targetPart = FindPart(target);
        if (targetPart != nullptr && !targetPart->IsDetached())
            receiving = target;
    }
    const float result = AccumulatePartDamage(part, receiving, impactSpeed, distance, radius, sideRatio,
                                              m_limits[0] * Handling().GetFloat(kHitStrengthValue), apply, true);
    // A hit that is not applied has still started the cooldown and added to the vehicle's damage;
    // only glass and state changes are skipped.
    if (!apply)
        return;
    UpdatePartGlass(part);
    const float m = record->m_id == kDamageTargetId ? 0.5f : 1.0f;
    // A larger swing factor lowers the thresholds: if the limit times the factor is 0.2, x is 0.8,
    // a swing needs a score of 0.09375 * 0.8 = 0.075 and a detach also needs a damage sum above
    // 1.2. For node 112 the factor counts half, which gives x = 0.9.
    const float x = 1.0f - m_limits[2] * Handling().GetFloat(kSwingValue) * m;
    // Doubles the swing threshold of heavy hinges but not the detach threshold.
    const float k = IsHeavyHingePart(record->m_kind, record->m_id, record->m_flags) ? 2.0f : 1.0f;
    int32_t state = -1;
    // Detaching is tested first. A part that may not detach, or has too small a damage sum, can
    // still start to swing on the same hit.
    if (hard || (result >= kThresholdStep * x && hitPart->m_damageSum > kDetachDamageSum * x &&
                 IsDetachablePart(record->m_kind, record->m_id, record->m_flags)))
        state = EPartState_Detached;
    else if (result >= kThresholdStep * x * k && IsHingedPart(record->m_kind, record->m_id, record->m_flags))
        state = EPartState_Swinging;
    if (state >= 0)
        SetPartState(part, state, partTransform, true, nullptr, false);
}

// --- The 30 Hz rules and putting parts back --------------------------------------------------------

void StandardVehicle::UpdatePartTimers(int32_t part, float dt)
{
    VehiclePartRecord* const record = FindPart(part);
    if (record == nullptr)
        return;
    record->m_hitCooldown = record->m_hitCooldown > dt ? record->m_hitCooldown - dt : 0.0f;
    if (record->m_state != EPartState_Swinging || record->m_piece == nullptr)
        return;
    const float angle = GetJointAngle(record->m_piece);
    // The identity matrix will do here: detaching only passes the transform down to the children,
    // and nothing but EnterHinge reads it.
    if (angle < -kBreakAngle || angle > kBreakAngle)
        SetPartState(part, EPartState_Detached, Matrix44::Identity(), true, nullptr, false);
}

void StandardVehicle::UpdatePartsTick()
{
    if (m_parts == nullptr || m_definition == nullptr)
        return;
    const int32_t count = std::min(m_definition->GetPartCount(), VehiclePartSet::kPartCount);
    for (int32_t part = 0; part < count; ++part)
    {
        // Runs before the record is examined, because it may detach the part; the state test below
        // then skips it.
        UpdatePartTimers(part, kTickTime);
        // The bonnet blown open by the wind for two seconds comes off backwards.
        const VehicleModelNode* const node = Node(m_definition->GetNodeOfPart(part));
        VehiclePartRecord& record = m_parts->m_parts[part];
        if (node == nullptr || node->m_kind != kPartNodeKindBody || node->m_id != kBonnetId ||
            record.m_state != EPartState_Swinging || record.m_piece == nullptr)
            continue;
        // The time must be unbroken: a single tick below the angle starts the count again.
        if (GetJointAngle(record.m_piece) >= kBonnetOpenAngle)
            m_hingeOverTime += kTickTime;
        else
            m_hingeOverTime = 0.0f;
        if (m_hingeOverTime < kBonnetOpenTime)
            continue;
        m_hingeOverTime = 0.0f;
        PhysicsBody* const piece = record.m_piece;
        // Transform and mass are read first, because detaching clears the record's piece and may
        // remove the body from the world.
        const Matrix44 placement = piece->GetTransform();
        const float mass = piece->GetMass();
        PhysicsBody* const handed = SetPartState(part, EPartState_Detached, placement, true, nullptr, false);
        const PhysicsBody* const main = MainBody();
        if (handed != nullptr && main != nullptr)
        {
            // Scaling by the piece's mass makes the change of velocity independent of it: at a
            // vehicle speed of 40 the piece loses 15.
            const Vector4 kick = main->GetLinearVelocity().Scale3(kBonnetKick * mass);
            if (IsFinite3(kick))
                handed->ApplyImpulseAtPoint(kick, Vector4{0.0f, 0.0f, 0.0f, 0.0f});
        }
    }
}

// Tries the normal way first. SetPartState refuses a part already marked intact, or one whose
// flags or id forbid changes, so a piece or state left over after that is cleared by hand.
void StandardVehicle::ResetPart(int32_t part)
{
    SetPartState(part, EPartState_Intact, Matrix44::Identity(), true, nullptr, false);
    VehiclePartRecord* const record = FindPart(part);
    if (record == nullptr || (record->m_state == EPartState_Intact && record->m_piece == nullptr))
        return;
    if (record->m_state == EPartState_Swinging)
    {
        DetachHangingChildren(m_definition->GetNodeOfPart(part), Matrix44::Identity(), false);
        LeaveHinge(*record);
    }
    ReleasePartPiece(part);
    record->m_state = EPartState_Intact;
}

// Wipes every record, damage and flags included. Parts must be reset first, since wiping a record
// that still holds a piece would lose the only pointer to it kept there.
void StandardVehicle::ResetAllParts()
{
    if (m_parts == nullptr)
        return;
    for (int32_t part = 0; part < VehiclePartSet::kPartCount; ++part)
    {
        VehiclePartRecord& record = m_parts->m_parts[part];
        if (record.m_state != EPartState_Intact || record.m_piece != nullptr)
            ResetPart(part);
        record = VehiclePartRecord{};
    }
    // The wipe also cleared the glass flags, without which DetachPart would not burst the windows,
    // so they are set again.
    MarkGlassParts();
    ApplyPaintVariant();
}

// Only sets the flag and never clears it, so it expects freshly wiped records or an unchanged
// definition.
void StandardVehicle::MarkGlassParts()
{
    if (m_parts == nullptr || m_definition == nullptr)
        return;
    const int32_t count = std::min(m_definition->GetPartCount(), VehiclePartSet::kPartCount);
    for (int32_t part = 0; part < count; ++part)
        if (m_definition->GetPartRecord(part).m_glazed != 0)
            m_parts->m_parts[part].m_flags |= VehiclePartRecord::kFlagHasGlass;
}

// Ends the swinging of a part and ignores parts in any other state. A lid is detached unless
// keepLids is set; a kept lid returns to rest at once, and every other part also sends a closing
// motion.
void StandardVehicle::RestorePart(int32_t part, bool keepLids)
{
    const VehiclePartRecord* const record = FindPart(part);
    const VehicleModelNode* const node = m_definition != nullptr ? Node(m_definition->GetNodeOfPart(part)) : nullptr;
    if (record == nullptr || node == nullptr || record->m_state != EPartState_Swinging)
        return;
    // The boot counts as a lid only when the handling switch says so.
    const bool lid =
        IsLidPart(node->m_kind, node->m_id) ||
        (node->m_kind == kPartNodeKindBody && node->m_id == kBootId && Handling().GetSwitch(kBootIsLidValue));
    if (lid && !keepLids)
    {
        SetPartState(part, EPartState_Detached, nullptr, false);
        return;
    }
    if (!lid)
    {
        bool gone = false;
        // The angle must be read while the part still hangs, because ResetPart at the end takes
        // the piece and its joint away.
        const float angle = GetDoorAngle(part, node->m_id, gone, nullptr);
        VehicleMessage message;
        message.m_kind = kDoorSwingMessage;
        message.SetWord(1, node->m_id);
        message.SetFloat(2, 0.0f);
        message.SetFloat(3, kCloseDuration);
        message.SetFloat(4, angle);
        message.SetFloat(5, 0.0f);
        message.SetWord(6, 0);
        HandleMessage(message);
    }
    ResetPart(part);
}

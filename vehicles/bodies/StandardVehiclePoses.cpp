/*
 * Turns the result of a physics step into part poses, and those poses into node matrices and
 * collision shapes. Part pieces and running door swings write poses first; settled poses are then
 * marked at rest, and shapes of parts still out of place are added to the vehicle's own copy of
 * its shape set. Node matrices are worked out on demand and cached behind m_deformPassDone, so
 * code that changes a pose has to clear that flag before they are read again. Corner damage
 * shortens one shape in the same copy, which is why the copy is kept while corners are crushed.
 * Wheel transforms are computed separately from the drive values.
 */
#include "vehicles/bodies/StandardVehicle.h"

#include "core/maths/VehicleClassFunctions.h"
#include "physics/collision/PhysicsDataBlob.h"
#include "physics/dynamics/ArticulationApi.h"
#include "physics/world/PhysicsBody.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/DoorSwingList.h"
#include "vehicles/bodies/NodePoseTable.h"
#include "vehicles/bodies/ShapeSetCopy.h"
#include "vehicles/bodies/VehiclePartGeometry.h"
#include "vehicles/bodies/VehiclePartRules.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
/// Corner damage above this counts.
constexpr float kCornerDamageFloor = 0.00001f;
/// A pose is back at rest when its diagonal exceeds this and its translation is shorter than the
/// root of kRestTranslationSquared.
constexpr float kRestDiagonal = 0.99f;
constexpr float kRestTranslationSquared = 0.0000010000001f;
/// The blend of a swing's poses keeps the forward axis and squares the up axis to it.
constexpr int32_t kForwardRow = 2;
constexpr int32_t kUpRow = 1;
/// Deepest node nesting the world-matrix walk follows.
constexpr int32_t kMaxNesting = 64;

// The diagonal test allows a small turn: 5 degrees about one axis gives a cosine of 0.996 and
// passes, 10 degrees gives 0.985 and fails. A shift of 0.0005 squares to 0.00000025 and passes,
// while 0.002 does not.
bool IsAtRestPose(const Matrix44& pose)
{
    const Vector4& t = pose.m_rows[3];
    return pose.m_rows[0].x > kRestDiagonal && pose.m_rows[1].y > kRestDiagonal && pose.m_rows[2].z > kRestDiagonal &&
           t.Dot3(t) < kRestTranslationSquared;
}

// A missing pivot means the origin, with w at 1 so that the result is still a point.
Vector4 PivotPoint(const VehicleModelAttachPoint* pivot)
{
    return pivot != nullptr ? Vector4{pivot->m_position[0], pivot->m_position[1], pivot->m_position[2], 1.0f}
                            : Vector4{0.0f, 0.0f, 0.0f, 1.0f};
}
} // namespace

// --- Poses after the physics step ---------------------------------------------------------------

void StandardVehicle::PlacePartsAfterPhysics(bool /*hasBody*/)
{
    // With a joint body present the pose table is requested even if none existed yet; otherwise a
    // vehicle without a table has nothing to place.
    if (m_jointBody != nullptr)
        AcquireNodePoses();
    if (m_nodePoses == nullptr || m_definition == nullptr)
        return;
    Matrix44 vehicle;
    GetMatrix(vehicle);
    // The table is advanced before new poses are written, so the previous values compared in
    // SettlePoses belong to the frame before.
    const bool changed = m_nodePoses->AdvanceFrame(m_definition->GetPoseCount());
    UpdatePartPlacement(vehicle, changed);

    // The flag went to UpdatePartPlacement by value, so poses moved there do not show here.
    // Running swings and loose parts are therefore tested on their own before the deformation is
    // let go.
    if (changed || IsMotorbikeClass(m_definition->GetVehicleClass()))
        return;
    if (m_doorSwings != nullptr && m_doorSwings->GetCount() > 0)
        return;
    if (m_parts != nullptr)
        for (const VehiclePartRecord& part : m_parts->m_parts)
            if (part.m_state >= EPartState_Loose && part.m_state <= EPartState_Swinging)
                return;
    ReleaseDeformation();
    const bool cornersWhole = std::all_of(std::begin(m_cornerDamage), std::end(m_cornerDamage),
                                          [](float value) { return value <= kCornerDamageFloor; });
    // Without part records corner damage does not count, matching the test in UpdatePartPlacement.
    if (m_parts == nullptr || cornersWhole)
        ReleaseOwnCollisionShape();
}

int32_t StandardVehicle::FindRunningSwing(int32_t key) const
{
    return m_doorSwings != nullptr ? m_doorSwings->Find(key, nullptr) : -1;
}

// Relies on the caller having checked the pose table and the definition. It has to run after the
// poses are taken from the pieces, because a running swing replaces the pose of a part that also
// has a piece.
void StandardVehicle::MakeSwingPoses(const Matrix44& /*vehicleMatrix*/, bool& changed)
{
    if (m_doorSwings == nullptr || m_doorSwings->GetCount() == 0)
        return;
    const VehicleModelResource& model = m_definition->GetModel();
    for (uint32_t n = 0; n < model.GetNodeCount(); ++n)
    {
        const VehicleModelNode& node = *model.GetNode(int32_t(n));
        const int32_t poseIndex = m_definition->GetPoseIndex(int32_t(n));
        if (node.m_kind != kPartNodeKindBody || poseIndex < 0)
            continue;
        const int32_t running = FindRunningSwing(node.m_id);
        if (running < 0)
            continue;
        const DoorSwing& swing = m_doorSwings->Get(running);
        // Progress runs from start to end as the time runs out: a rate of 2 with 0.25 left gives
        // 0.5, and no time left gives 1, the end pose.
        const float t = 1.0f - swing.m_rate * swing.m_timeLeft;
        NodePose& pose = m_nodePoses->m_poses[poseIndex];
        pose.m_current = Matrix44::Blend(swing.m_startPose, swing.m_endPose, t, kForwardRow, kUpRow);
        pose.m_atRest = 0;
        // A swing's pose is relative to the part's pivot and not to the world, so the matrix walk
        // must take the pivot branch for it.
        pose.m_placed = 0;
        const VehiclePartRecord* const part = FindPart(PartSlotOfNode(node));
        // A part still held by a joint has its angle set from the same progress as the drawn pose,
        // so the two stay together. The joint's angle is measured 45 degrees off the opening
        // angle.
        if (part != nullptr && part->m_state == EPartState_Swinging && part->m_piece != nullptr && m_jointBody != nullptr)
            SetJointAngle(part->m_piece, OpeningAngle((1.0f - t) * swing.m_start + t * swing.m_end) -
                                             std::numbers::pi_v<float> / 4.0f);
        changed = true;
    }
}

// Marks poses that have come back as at rest, and returns whether the vehicle has a shape set copy
// to work on. UpdatePartPlacement stops on false, so the steps after it can use the copy.
bool StandardVehicle::SettlePoses()
{
    const VehicleModelResource& model = m_definition->GetModel();
    for (uint32_t n = 0; n < model.GetNodeCount(); ++n)
    {
        const VehicleModelNode& node = *model.GetNode(int32_t(n));
        const int32_t poseIndex = m_definition->GetPoseIndex(int32_t(n));
        if (node.m_kind != kPartNodeKindBody || poseIndex < 0)
            continue;
        NodePose& pose = m_nodePoses->m_poses[poseIndex];
        if (pose.m_atRest != 0)
            continue;
        const VehiclePartRecord* const part = FindPart(PartSlotOfNode(node));
        if (part != nullptr && part->IsDetached())
        {
            // A detached part no longer belongs to the vehicle's shape, so its pose is cleared and
            // not tested for closing.
            pose.Reset();
            continue;
        }
        // A part that is loose or beyond stays active even when it happens to pass through the
        // rest pose.
        if ((part == nullptr || part->m_state < EPartState_Loose) && IsAtRestPose(pose.m_current))
        {
            pose.m_atRest = 1;
            // A door or lid has just closed.
            if (pose.m_previousAtRest == 0)
                m_lastClosedNode = node.m_id;
        }
    }
    return AcquireShapeSetCopy();
}

// Must follow a successful SettlePoses, since it uses the copy and the rest flags set there. Parts
// with a piece are left out because that body carries their shapes itself.
void StandardVehicle::AppendSwingingShapes(bool& appended)
{
    PhysicsDataBlob* const blob = m_definition->GetPhysicsBlob();
    const VehicleModelResource& model = m_definition->GetModel();
    for (uint32_t n = 0; n < model.GetNodeCount() && blob != nullptr; ++n)
    {
        const VehicleModelNode& node = *model.GetNode(int32_t(n));
        const int32_t poseIndex = m_definition->GetPoseIndex(int32_t(n));
        const VehiclePartRecord* const part = FindPart(PartSlotOfNode(node));
        if (node.m_kind != kPartNodeKindBody || poseIndex < 0 || part == nullptr || part->m_piece != nullptr ||
            part->IsDetached() || !IsShapeCarryingPart(node.m_kind, node.m_id, node.m_flags))
            continue;
        const NodePose& pose = m_nodePoses->m_poses[poseIndex];
        const VehicleModelPart* const placement = model.GetPart(node.m_part);
        const ShapeSet* const shapes =
            node.m_shapeSet != VehicleModelNode::kNoShapeSet ? blob->GetShapeSet(node.m_shapeSet) : nullptr;
        // A placed pose follows a body in the world, and one at rest is already covered by the
        // base shapes, so neither is appended.
        if (pose.m_atRest != 0 || pose.m_placed != 0 || placement == nullptr || shapes == nullptr)
            continue;
        // Shapes of an earlier frame are dropped once, just before the first new one. If nothing
        // is appended the copy stays untouched and the caller decides what becomes of it.
        if (!appended)
            m_shapeSetCopy->ResetToBase();
        appended = true;
        // A part standing open without a running swing adds its shapes with no motion of their
        // own.
        Vector4 linear{0.0f, 0.0f, 0.0f, 0.0f};
        Vector4 angular{0.0f, 0.0f, 0.0f, 0.0f};
        if (const int32_t running = FindRunningSwing(node.m_id); running >= 0)
        {
            linear = m_doorSwings->Get(running).m_linearVelocity;
            angular = m_doorSwings->Get(running).m_angularVelocity;
        }
        Matrix44 deformation;
        GetNodeDeformation(int32_t(n), deformation);
        const Matrix44 placed = Matrix44::Multiply(PartMatrixOf(*placement), deformation);
        const uint32_t count = shapes->GetCount();
        // A set with a single shape uses that one; a larger set leaves out its first, so a set of
        // three appends shapes 1 and 2.
        for (uint32_t i = count == 1 ? 0 : 1; i < count; ++i)
            m_shapeSetCopy->Append(*shapes->GetShape(int32_t(i)), placed, linear, angular);
    }
}

// The order matters: poses from the pieces, then swings, then the cleared matrix cache, then
// settling, and only then the shapes, which read the matrices. The early returns keep the copy of
// the shape set; reaching the end lets it go.
void StandardVehicle::UpdatePartPlacement(const Matrix44& vehicleMatrix, bool changed)
{
    if (m_nodePoses == nullptr || m_definition == nullptr)
        return;
    if (m_parts != nullptr)
        for (int32_t slot = 0; slot < m_definition->GetPartCount() && slot < VehiclePartSet::kPartCount; ++slot)
        {
            const VehiclePartRecord& part = m_parts->m_parts[slot];
            const int32_t node = m_definition->GetNodeOfPart(slot);
            const int32_t poseIndex = m_definition->GetPoseIndex(node);
            const VehicleModelPart* const placement = m_definition->GetModel().GetPart(slot);
            // Parts below the hinged state, or without a piece, keep the pose they have; a swing
            // may still write one.
            if (part.m_state < EPartState_Hinged || part.m_piece == nullptr || poseIndex < 0 || placement == nullptr)
                continue;
            NodePose& pose = m_nodePoses->m_poses[poseIndex];
            pose.m_current = Matrix44::Multiply(RestMatrixOf(*placement), part.m_piece->GetTransform());
            pose.m_atRest = 0;
            pose.m_placed = 1;
            changed = true;
        }
    MakeSwingPoses(vehicleMatrix, changed);

    const bool cornersCrushed = m_parts != nullptr &&
                                std::any_of(std::begin(m_cornerDamage), std::end(m_cornerDamage),
                                            [](float value) { return value > kCornerDamageFloor; });
    if (changed)
    {
        // The node matrices are worked out again from the new poses.
        m_deformPassDone = 0;
        if (!SettlePoses())
            return;
        bool appended = false;
        AppendSwingingShapes(appended);
        if (appended)
        {
            // A set put on by the outer body stays on the body; the copy is ready for later.
            m_shapeSetCopy->Finalise(m_shapeSetInUse == m_shapeSetCopy->Resolve() ? MainBody() : nullptr);
            return;
        }
        if (cornersCrushed)
        {
            // Nothing swings any more but the corners are still crushed, so only the swung shapes
            // go and the crushed base stays.
            m_shapeSetCopy->ResetToBase();
            return;
        }
    }
    else if (cornersCrushed)
    {
        // Nothing moved, so the copy already holds the right shapes and has to survive for the
        // crushed corners.
        return;
    }
    // Reached only with no swung shapes and no crushed corners, when the model's own shapes are
    // enough.
    ReleaseOwnCollisionShape();
}

// --- Node matrices -------------------------------------------------------------------------------

void StandardVehicle::ComputeNodeWorldMatrices()
{
    if (m_deformPassDone != 0 || m_nodePoses == nullptr || m_definition == nullptr)
        return;
    m_deformPassDone = 1;
    Matrix44 vehicle;
    GetMatrix(vehicle);
    Matrix44 inverseVehicle;
    inverseVehicle.AssignAffineInverse(vehicle);

    struct Level
    {
        // Index of the first node after the subtree.
        uint32_t m_end;
        Matrix44 m_matrix;
    };
    Level stack[kMaxNesting];
    int32_t depth = 0;
    const Matrix44 identity = Matrix44::Identity();
    const VehicleModelResource& model = m_definition->GetModel();
    const uint32_t count = model.GetNodeCount();
    for (uint32_t n = 0; n < count; ++n)
    {
        // Leaves the subtrees that end before this node. A node 2 with a subtree size of 3 ends at
        // 5, so nodes 3 and 4 take its matrix and node 5 no longer does.
        while (depth > 0 && n >= stack[depth - 1].m_end)
            --depth;
        const Matrix44& parent = depth > 0 ? stack[depth - 1].m_matrix : identity;
        const VehicleModelNode& node = *model.GetNode(int32_t(n));
        const int32_t poseIndex = m_definition->GetPoseIndex(int32_t(n));
        const NodePose* const pose = m_nodePoses->GetPose(poseIndex);
        Matrix44 matrix;
        // Nodes without an active pose move with their parent. Wheels do too, as their own motion
        // comes from ComputeWheelTransform.
        if (pose == nullptr || pose->m_atRest != 0 || node.m_kind == kPartNodeKindWheel)
            matrix = parent;
        else if (pose->m_placed != 0)
            matrix = Matrix44::Multiply(pose->m_current, inverseVehicle);
        else
            matrix = Matrix44::Multiply(PoseAboutPivot(pose->m_current, PivotPoint(m_definition->GetPivot(poseIndex))),
                                        parent);
        // A node without a pose has no entry to fill, but its matrix is still passed down to its
        // children.
        if (poseIndex >= 0)
            m_nodePoses->m_worldMatrices[poseIndex] = matrix;
        // A subtree running past the table ends with it; nesting deeper than the stack shares the
        // parent's level.
        const uint32_t end = std::min<uint32_t>(n + std::max<uint32_t>(node.m_subtreeSize, 1u), count);
        if (end > n + 1 && depth < kMaxNesting)
            stack[depth++] = Level{end, matrix};
    }
}

// Gives the matrix of the node or, if it has no pose, of its nearest ancestor with one. Without a
// pose table or such an ancestor the result is the identity.
void StandardVehicle::GetNodeDeformation(int32_t node, Matrix44& out)
{
    out = Matrix44::Identity();
    if (m_nodePoses == nullptr || m_definition == nullptr)
        return;
    ComputeNodeWorldMatrices();
    const VehicleModelResource& model = m_definition->GetModel();
    // The step limit ends the climb even if the parent links should form a loop.
    for (int32_t at = node, steps = 0; at >= 0 && steps < int32_t(model.GetNodeCount()); ++steps)
    {
        const int32_t poseIndex = m_definition->GetPoseIndex(at);
        if (poseIndex >= 0)
        {
            out = m_nodePoses->m_worldMatrices[poseIndex];
            return;
        }
        at = model.FindParent(at);
    }
}

// Takes a pose index, not a node or part index. Current and previous values are set alike so that
// the change does not count as movement or as a door closing; a nonzero b means the matrix is in
// world space.
void StandardVehicle::SetPartDeformation(int32_t index, const Matrix44& matrix, uint8_t a, uint8_t b)
{
    if (!NodePoseTable::IsPoseIndex(index) || !AcquireNodePoses())
        return;
    NodePose& pose = m_nodePoses->m_poses[index];
    pose.m_current = matrix;
    pose.m_previous = matrix;
    pose.m_atRest = a;
    pose.m_previousAtRest = a;
    pose.m_placed = b;
    pose.m_previousPlaced = b;
    pose.m_refresh = 1;
    m_deformPassDone = 0;
}

// --- Corner damage ---------------------------------------------------------------------------------

void StandardVehicle::UpdateCornerDamage(bool force)
{
    if (m_definition == nullptr || !m_definition->KeepsDeformation())
        return;
    // Order: front A, front B, rear A, rear B. Without part records all four stay zero.
    float corners[4] = {};
    if (m_parts != nullptr)
    {
        const int32_t parts = std::min(m_definition->GetPartCount(), VehiclePartSet::kPartCount);
        // The first pass gathers the worst value per corner and the second writes it back, so it
        // needs all parts read beforehand. Front parts with 0.2 and 0.5 on side A both end up with
        // 0.5.
        for (int32_t pass = 0; pass < 2; ++pass)
            for (int32_t slot = 0; slot < parts; ++slot)
            {
                const VehicleModelNode* const node = Node(m_definition->GetNodeOfPart(slot));
                if (node == nullptr)
                    continue;
                VehiclePartRecord& part = m_parts->m_parts[slot];
                const bool front = IsFrontPart(node->m_kind, node->m_id, node->m_flags);
                const bool rear = IsRearPart(node->m_kind, node->m_id, node->m_flags);
                if (pass == 0)
                {
                    if (front)
                    {
                        corners[0] = std::max(corners[0], part.m_sideDamageA);
                        corners[1] = std::max(corners[1], part.m_sideDamageB);
                    }
                    if (rear)
                    {
                        corners[2] = std::max(corners[2], part.m_sideDamageA);
                        corners[3] = std::max(corners[3], part.m_sideDamageB);
                    }
                    continue;
                }
                if (front)
                {
                    part.m_sideDamageA = corners[0];
                    part.m_sideDamageB = corners[1];
                }
                if (rear)
                {
                    part.m_sideDamageA = corners[2];
                    part.m_sideDamageB = corners[3];
                }
            }
    }
    // An exact comparison is enough, since unchanged parts give the very same values; it avoids
    // crushing the shape again for nothing.
    if (std::equal(std::begin(corners), std::end(corners), std::begin(m_cornerDamage)))
        return;
    std::copy(std::begin(corners), std::end(corners), std::begin(m_cornerDamage));
    const bool whole = std::all_of(std::begin(corners), std::end(corners), [](float value) { return value == 0.0f; });
    // An undamaged vehicle without a copy needs none. If a copy exists, going back to whole still
    // continues, so that the full length can be restored.
    if (m_crushShape == VehicleDefinition::kNoLongShape || (m_shapeSetCopy == nullptr && whole))
        return;
    // Without force the damage is stored and the copy is made ready, but the shape keeps its
    // present length.
    if (!AcquireShapeSetCopy() || !force)
        return;
    ApplyCrushToCopy();
}

void StandardVehicle::ApplyCrushToCopy()
{
    // The copy is changed only while it is the set in use and shared with nobody else, as another
    // user would see its shape change too.
    if (m_shapeSetCopy == nullptr || m_definition == nullptr || m_crushShape == VehicleDefinition::kNoLongShape ||
        m_shapeSetInUse != m_shapeSetCopy->Resolve() || m_shapeSetCopy->IsShared())
        return;
    const ShapeSet* const model = m_definition->GetCollisionShape();
    const CollisionShape* const source = model != nullptr ? model->GetShape(m_crushShape) : nullptr;
    if (source == nullptr || m_crushShape >= m_shapeSetCopy->GetBaseCount() || m_crushAxis > 2)
        return;
    // Each end loses the average of its two corners times that end's crush length: corners of 0.4
    // and 0.2 with a length of 1 take off 0.3.
    const float front = (m_cornerDamage[0] + m_cornerDamage[1]) / 2.0f * m_crushLengths[0];
    const float rear = (m_cornerDamage[2] + m_cornerDamage[3]) / 2.0f * m_crushLengths[1];
    // Starts from the model's shape and not from the copy, so repeated calls do not add up.
    CollisionShape crushed = *source;
    // The dimension is a half length. With 2.0, a front loss of 0.3 and no rear loss it becomes
    // 1.85, and the centre moves by -0.15 in z: the front face goes from 2.0 to 1.7 and the rear
    // face stays at -2.0.
    crushed.m_dimensions[m_crushAxis] = (2.0f * source->m_dimensions[m_crushAxis] - (front + rear)) / 2.0f;
    crushed.m_localMatrix.m_rows[3].z = source->m_localMatrix.m_rows[3].z + (rear - front) / 2.0f;
    // The crushed box is the copy's base from now on: dropping swung shapes or growing the bound
    // over them starts from it.
    m_shapeSetCopy->SetBaseShape(m_crushShape, crushed);
}

// --- Wheels ----------------------------------------------------------------------------------------

void StandardVehicle::ComputeWheelTransform(const float* driveValues, int32_t wheelNode, Matrix44& out,
                                            const Matrix44& world, const Matrix44& base) const
{
    out = world;
    const VehicleModelNode* const node = Node(wheelNode);
    if (node == nullptr || driveValues == nullptr)
        return;
    const int32_t wheel = WheelIndexOfNode(node->m_id);
    Matrix44 turn = Matrix44::Identity();
    // Wheels 0 and 2 roll about x by the second value and are then turned about y by the first.
    // With the first at zero this equals the plain roll of the other branch.
    if (wheel == 0 || wheel == 2)
    {
        const float s = driveValues[0];
        const float a = driveValues[1];
        turn.m_rows[0] = {std::cos(s), 0.0f, -std::sin(s), 0.0f};
        turn.m_rows[1] = {std::sin(a) * std::sin(s), std::cos(a), std::sin(a) * std::cos(s), 0.0f};
        turn.m_rows[2] = {std::cos(a) * std::sin(s), -std::sin(a), std::cos(a) * std::cos(s), 0.0f};
    }
    else
    {
        const float d = driveValues[2];
        turn.m_rows[1] = {0.0f, std::cos(d), std::sin(d), 0.0f};
        turn.m_rows[2] = {0.0f, -std::sin(d), std::cos(d), 0.0f};
    }
    // The travel goes into the translation, which applies after the rotation, so the wheel moves
    // straight up or down however far it has turned.
    turn.m_rows[3].y += m_definition->ClampSuspensionTravel(m_definition->GetDynamicsType(), Handling(),
                                                            driveValues[3 + wheel], false);
    // A wheel with a pose turns about its pivot; one without turns about its own centre (its model
    // lies in the vehicle's frame, so turning it about the vehicle's origin would carry it away).
    const VehicleModelAttachPoint* const pivotPoint = m_definition->GetPivot(m_definition->GetPoseIndex(wheelNode));
    const Vector4 pivot = pivotPoint != nullptr ? PivotPoint(pivotPoint) : m_definition->GetWheelCentre(wheel, nullptr);
    Matrix44 about = base;
    // Replaces the base's own translation, moving the pivot to the origin for the turn; it is
    // added back afterwards. With an identity base, pivot (1, 0, 2) and a travel of 0.1, the pivot
    // point ends at (1, 0.1, 2).
    about.m_rows[3] = Vector4{-pivot.x, -pivot.y, -pivot.z, 1.0f};
    Matrix44 m = Matrix44::Multiply(about, turn);
    m.m_rows[3] = Vector4{m.m_rows[3].x + pivot.x, m.m_rows[3].y + pivot.y, m.m_rows[3].z + pivot.z, 1.0f};
    out = Matrix44::Multiply(m, world);
}

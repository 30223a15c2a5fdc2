/*
 * Ties a vehicle's part slots to the nodes of its model and can give a part a physics body of its
 * own. Lookups go from node to slot and from slot to record, bounded by both the definition's part
 * count and the fixed size of the part set. A new piece starts where the deformed part sits, takes
 * over the main body's motion and seeds the part's pose. The piece pointer kept in the record is
 * what listing and removal of bodies work from.
 */
#include "vehicles/bodies/StandardVehicle.h"

#include "physics/collision/PhysicsDataBlob.h"
#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsWorld.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/NodePoseTable.h"
#include "vehicles/bodies/VehicleBodyRules.h"
#include "vehicles/bodies/VehiclePartGeometry.h"
#include "vehicles/bodies/VehiclePartRules.h"

#include <cmath>

namespace
{
/// Node flag bit of the parts among which the paint variant chooses.
constexpr uint32_t kPaintVariantNodeFlag = 1u << 25;
/// The part pieces' body flags leave this bit to the main body.
constexpr uint32_t kMainBodyOnlyFlag = 0x2;
/// An angular velocity below this (squared) carries no point along.
constexpr float kStillSquared = 1e-10f;

// The finite test is there for infinity, which would pass the comparison; NaN fails either way.
bool IsUsableAmount(float value)
{
    return std::isfinite(value) && value > 0.0f;
}
} // namespace

const VehicleModelNode* StandardVehicle::Node(int32_t index) const
{
    return m_definition != nullptr ? m_definition->GetModel().GetNode(index) : nullptr;
}

// The -1 for a node without a usable slot can go straight into FindPart, which turns it into null.
int32_t StandardVehicle::PartSlotOfNode(const VehicleModelNode& node) const
{
    if (m_parts == nullptr || m_definition == nullptr || node.m_part < 0 || node.m_part >= m_definition->GetPartCount())
        return -1;
    return node.m_part < VehiclePartSet::kPartCount ? node.m_part : -1;
}

VehiclePartRecord* StandardVehicle::FindPart(int32_t part) const
{
    if (m_parts == nullptr || m_definition == nullptr || part < 0 || part >= m_definition->GetPartCount() ||
        part >= VehiclePartSet::kPartCount)
        return nullptr;
    return &m_parts->m_parts[part];
}

void* StandardVehicle::GetPart(int32_t index)
{
    return FindPart(index);
}

int32_t StandardVehicle::FindPartOfNode(int32_t nodeId) const
{
    // The upper bound keeps the cast below from wrapping: 0x10005 would otherwise be looked up as
    // 5.
    if (m_definition == nullptr || nodeId < 0 || nodeId > 0xFFFF)
        return -1;
    return m_definition->FindPartIndex(kPartNodeKindBody, uint16_t(nodeId));
}

// A piece already held by the record has to be released first, because the pointer is overwritten.
// It is stored only after AddBody succeeds, so a false return leaves the record as it was.
bool StandardVehicle::CreatePartPiece(int32_t part, int32_t node)
{
    VehiclePartRecord* const record = FindPart(part);
    const VehicleModelNode* const nodeRecord = Node(node);
    PhysicsWorld* const world = PhysicsWorld::GetCurrent();
    PhysicsDataBlob* const blob = m_definition != nullptr ? m_definition->GetPhysicsBlob() : nullptr;
    if (record == nullptr || nodeRecord == nullptr || world == nullptr || blob == nullptr ||
        nodeRecord->m_shapeSet == VehicleModelNode::kNoShapeSet)
        return false;
    ShapeSet* const shapes = blob->GetShapeSet(nodeRecord->m_shapeSet);
    const VehicleModelPart* const placement = m_definition->GetModel().GetPart(part);
    if (shapes == nullptr || shapes->GetCount() == 0 || placement == nullptr)
        return false;
    // A piece without a usable mass or inertia would make the solver divide by nothing.
    const Vector4 inertia{placement->m_inertia[0], placement->m_inertia[1], placement->m_inertia[2], 0.0f};
    if (!IsUsableAmount(placement->m_mass) || !IsUsableAmount(inertia.x) || !IsUsableAmount(inertia.y) ||
        !IsUsableAmount(inertia.z))
        return false;

    Matrix44 vehicle;
    GetMatrix(vehicle);
    Matrix44 deformation;
    // Read before the pose is overwritten further down, so the piece starts from the deformation
    // the part had until now.
    GetNodeDeformation(node, deformation);
    const Matrix44 partMatrix = PartMatrixOf(*placement);
    // The left factor applies first: the part's own placement, then its deformation, then the
    // vehicle's place in the world.
    const Matrix44 piecePlacement = Matrix44::Multiply(Matrix44::Multiply(partMatrix, deformation), vehicle);

    PhysicsBody* piece = nullptr;
    if (world->AddBody(shapes, piecePlacement.m_rows[3], Quaternion::FromMatrix(piecePlacement), piece) != 2 ||
        piece == nullptr)
        return false;
    record->m_piece = piece;
    piece->SetMass(placement->m_mass);
    piece->SetInertia(inertia);
    piece->SetCollisionGroup(VehiclePartBodyGroup(GetCollisionGroup()));
    if (const PhysicsBody* main = MainBody())
    {
        const Vector4 spin = main->GetAngularVelocity();
        Vector4 velocity = main->GetLinearVelocity();
        // A point away from the centre also moves with the spin: spin (0, 0, 2) and offset (1, 0,
        // 0) add (0, 2, 0) to the linear velocity.
        if (spin.Dot3(spin) >= kStillSquared)
            velocity = velocity.Add(spin.Cross(piece->GetPosition().Subtract(main->GetPosition())));
        piece->SetAngularVelocity(spin);
        piece->SetLinearVelocity(velocity);
    }
    piece->SetFlags(GetBodyFlags() & ~kMainBodyOnlyFlag);

    const int32_t poseIndex = m_definition->GetPoseIndex(node);
    if (poseIndex >= 0 && AcquireNodePoses())
    {
        NodePose& pose = m_nodePoses->m_poses[poseIndex];
        // The piece's transform is in world space; m_placed records that, so
        // ComputeNodeWorldMatrices takes the vehicle's matrix out again. Making the previous pose
        // equal to the current one leaves no movement between them.
        pose.m_current = Matrix44::Multiply(RestMatrixOf(*placement), piece->GetTransform());
        pose.m_previous = pose.m_current;
        pose.m_atRest = 0;
        pose.m_placed = 1;
    }
    return true;
}

void StandardVehicle::ReleasePartPiece(int32_t part)
{
    // The pointer is cleared even when there is no current world, so a second call does nothing.
    VehiclePartRecord* const record = FindPart(part);
    if (record == nullptr || record->m_piece == nullptr)
        return;
    if (PhysicsWorld* const world = PhysicsWorld::GetCurrent())
        world->RemoveBody(record->m_piece);
    record->m_piece = nullptr;
}

int32_t StandardVehicle::GetPhysicsBodies(std::span<PhysicsBody*> out, int32_t max) const
{
    // The smaller of the two limits wins, and a negative max yields no bodies at all. The main
    // body comes first when there is room.
    const int32_t limit = std::min<int32_t>(max, int32_t(out.size()));
    int32_t count = 0;
    if (PhysicsBody* const main = MainBody(); main != nullptr && count < limit)
        out[size_t(count++)] = main;
    if (m_parts == nullptr)
        return count;
    for (const VehiclePartRecord& part : m_parts->m_parts)
        if (part.m_piece != nullptr && count < limit)
            out[size_t(count++)] = part.m_piece;
    return count;
}

void StandardVehicle::ApplyPaintVariant()
{
    if (m_parts == nullptr || m_definition == nullptr)
        return;
    // Counts flagged parts only, in slot order. With flagged slots 3, 5 and 8 and variant 1, slot
    // 5 stays in use while 3 and 8 are marked unused; a variant of 3 or more marks all three.
    int32_t position = 0;
    for (int32_t slot = 0; slot < m_definition->GetPartCount() && slot < VehiclePartSet::kPartCount; ++slot)
    {
        const VehicleModelNode* const node = Node(m_definition->GetNodeOfPart(slot));
        if (node == nullptr || (node->m_flags & kPaintVariantNodeFlag) == 0)
            continue;
        uint32_t& flags = m_parts->m_parts[slot].m_flags;
        if (position++ == int32_t(m_paintVariant))
            flags &= ~VehiclePartRecord::kFlagVariantUnused;
        else
            flags |= VehiclePartRecord::kFlagVariantUnused;
    }
}

/*
 * Draws the static instances the camera can see, from one interior set made of rooms and several
 * exterior sets held in quad trees. A draw runs between Begin and End: the rooms are walked first,
 * through their portals, because whether that walk gets outside decides which exterior sets are
 * drawn at all. The exterior sets then follow, nearest first, each culled node by node. Both walks
 * hand their instances to Submit, which puts them in the batch or draws them singly with their own
 * light. The active culler, the output, the room distances and the visited mask are shared members
 * that hold for one draw.
 */
#include "world/static/PortalDrawPass.h"

#include "core/registry/ServiceTable.h"
#include "physics/world/PhysicsWorld.h"
#include "render/core/RenderView.h"
#include "render/services/OcclusionCuller.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"
#include "world/static/VisibilitySet.h"

#include <algorithm>
#include <cmath>

namespace
{
/// The light gatherer (service 93), or the fixed ambient one when there is none.
const LightGatherer& Lights()
{
    static const LightGatherer s_fixedAmbient;
    const auto* lights = GetService<LightGatherer>(EWorldService_LightGatherer);
    return lights != nullptr ? *lights : s_fixedAmbient;
}

/// The exterior set's centre on the ground: the middle of its root cell.
void GroundCentre(const VisibilitySet& set, float& x, float& z)
{
    float minX = 0.0f;
    float minZ = 0.0f;
    float maxX = 0.0f;
    float maxZ = 0.0f;
    set.GetSquare(minX, minZ, maxX, maxZ);
    x = (minX + maxX) * 0.5f;
    z = (minZ + maxZ) * 0.5f;
}

// WalkQuadTree reads the tree without a check of its own, so sets without one must be dropped
// here.
bool IsExterior(const VisibilitySet& set)
{
    return set.GetKind() != EVisibilitySetKind_Interior && set.HasQuadTree();
}
} // namespace

PortalDrawPass::PortalDrawPass()
{
    FillLevelRanges(m_levelRanges);
}

// Each level's range comes from half the value of the level above: level 3 uses an eighth of
// kRootLevelValue. WalkNode looks the range up by the node's level.
void PortalDrawPass::FillLevelRanges(float (&ranges)[kLevelCount])
{
    float value = kRootLevelValue;
    for (float& range : ranges)
    {
        range = ViewCuller::PickLodRange(value);
        value *= 0.5f;
    }
}

void PortalDrawPass::PickChildOrder(float fx, float fz, uint8_t (&order)[4])
{
    // Nearest first: the child on the camera's side of both halves, then the two beside it (first the
    // one still on the camera's side along the axis the view runs more along), then the far one.
    auto set = [&order](uint8_t first, uint8_t second, uint8_t third, uint8_t last) {
        order[0] = first;
        order[1] = second;
        order[2] = third;
        order[3] = last;
    };
    // The orders number the children with bit 0 for the higher x half and bit 1 for the higher z
    // half. A view of (-0.9, -0.2) comes from high x and high z, so child 3 is first; it runs more
    // along x, so child 1, also at high x, precedes child 2, and child 0 is last. A zero component
    // counts as positive.
    if (fx < 0.0f && fz < 0.0f)
        -fz < -fx ? set(3, 1, 2, 0) : set(3, 2, 1, 0);
    else if (fx < 0.0f)
        fz < -fx ? set(1, 3, 0, 2) : set(1, 0, 3, 2);
    else if (fz < 0.0f)
        fx > -fz ? set(2, 0, 3, 1) : set(2, 3, 0, 1);
    else
        fx > fz ? set(0, 2, 1, 3) : set(0, 1, 2, 3);
}

void PortalDrawPass::Draw(RenderView& view, const Matrix44& camera, const VisibilitySet* const* sets, uint32_t count,
                          const VisibilitySet* interior)
{
    m_culler.SetupFromCamera(camera, view);
    // The output lives only for this call; End drops the pointer to it before the inner Draw
    // returns.
    ViewDrawOutput output(view);
    Draw(output, m_culler, view.GetFieldOfView(), view.GetAspect(), sets, count, interior);
}

void PortalDrawPass::Begin(StaticDrawOutput& output, const ViewCuller& culler, float fieldOfView, float aspect)
{
    m_activeCuller = &culler;
    m_output = &output;
    m_occlusion = GetService<OcclusionCuller>(EService_OcclusionCuller);
    m_fieldOfView = fieldOfView;
    m_aspect = aspect;
    m_visitedMask = 1;
    m_depth = 0;
    m_deepestDepth = 0;
    m_portalWalks = 0;
    // Zero counts as reached; WalkRooms overwrites it with kUnvisited before it walks an interior.
    std::fill(std::begin(m_roomDistances), std::end(m_roomDistances), 0);
    m_seenFromInside = false;
    m_batch.Begin(output);
}

void PortalDrawPass::End()
{
    // The flush comes while the output is still set. Afterwards the pass points at its own culler
    // again, so it keeps no pointer to the caller's.
    m_batch.Flush();
    m_output = nullptr;
    m_activeCuller = &m_culler;
}

void PortalDrawPass::Draw(StaticDrawOutput& output, const ViewCuller& culler, float fieldOfView, float aspect,
                          const VisibilitySet* const* sets, uint32_t count, const VisibilitySet* interior)
{
    Begin(output, culler, fieldOfView, aspect);
    // This has to precede the walks, because Submit reads the matrices of unpacked records through
    // that cache.
    PhysicsWorld::ResetMatrixCacheValidity();

    // The exterior sets, nearest first; equal distances keep the list's order.
    const VisibilitySet* exteriors[kMaxSets];
    float distances[kMaxSets];
    uint32_t exteriorCount = 0;
    const Vector4& eye = culler.GetEye();
    // Null, interior and treeless sets take no place in the arrays. The limit applies in list
    // order, before the sort.
    for (uint32_t i = 0; i < count && exteriorCount < kMaxSets; ++i)
    {
        if (sets[i] == nullptr || !IsExterior(*sets[i]))
            continue;
        float x = 0.0f;
        float z = 0.0f;
        GroundCentre(*sets[i], x, z);
        exteriors[exteriorCount] = sets[i];
        // Squared distances sort the same as real ones, so no root is taken.
        distances[exteriorCount] = (x - eye.x) * (x - eye.x) + (z - eye.z) * (z - eye.z);
        ++exteriorCount;
    }
    uint32_t order[kMaxSets];
    for (uint32_t i = 0; i < exteriorCount; ++i)
        order[i] = i;
    std::stable_sort(order, order + exteriorCount,
                     [&distances](uint32_t a, uint32_t b) { return distances[a] < distances[b]; });

    const Vector4 forward = culler.GetForward();
    // One child order serves every node of this draw, as it depends only on the view direction.
    PickChildOrder(forward.x, forward.z, m_childOrder);

    bool outsideHidden = false;
    if (interior != nullptr && interior->HasRoomTable())
    {
        WalkRooms(*interior);
        // A distance still negative means that no chain of portals led outside. Without an
        // interior the outside is never hidden.
        outsideHidden = m_roomDistances[RoomTable::kOutsideRoom] < 0;
    }
    for (uint32_t i = 0; i < exteriorCount; ++i)
    {
        const VisibilitySet& set = *exteriors[order[i]];
        // With the outside hidden, only a set whose square, widened by kInsideMargin, holds the
        // eye is still drawn.
        if (outsideHidden && !HoldsCameraNearby(set))
            continue;
        m_seenFromInside = outsideHidden;
        WalkQuadTree(set);
    }
    End();
}

bool PortalDrawPass::HoldsCameraNearby(const VisibilitySet& set) const
{
    float minX = 0.0f;
    float minZ = 0.0f;
    float maxX = 0.0f;
    float maxZ = 0.0f;
    if (!set.GetSquare(minX, minZ, maxX, maxZ))
        return false;
    const Vector4& eye = m_activeCuller->GetEye();
    return eye.x >= minX - kInsideMargin && eye.x <= maxX + kInsideMargin && eye.z >= minZ - kInsideMargin &&
           eye.z <= maxZ + kInsideMargin;
}

// ---- Exterior sets ------------------------------------------------------------------------------

void PortalDrawPass::WalkQuadTree(const VisibilitySet& set)
{
    if (set.GetQuadTree().GetNodeCount() != 0)
        WalkNode(set, QuadTree::kRootNode);
}

// Tests one cell, submits its own instances, then descends. A failed test drops the whole subtree,
// and the instances of a cell share its flags and distance.
void PortalDrawPass::WalkNode(const VisibilitySet& set, uint32_t index)
{
    // The attached tree's nodes rise in level from parent to child and are reached once: the walk ends.
    const QuadTree& tree = set.GetQuadTree();
    const QuadTreeNode& node = tree.GetNode(index);
    const float size = tree.GetCellSize(node.m_level);
    uint32_t flags = 0;
    float distance = 0.0f;
    // Large cells of a wide region skip the culling test and take fixed values; their smaller
    // descendants are tested as usual.
    if (set.GetKind() == EVisibilitySetKind_WideRegion && size > kWideCellLimit)
    {
        flags = kWideCellFlags;
        distance = kWideCellDistance;
    }
    else
    {
        const Vector4& eye = m_activeCuller->GetEye();
        // The centre is relative to the eye, at world height 0. Cell 2 of size 64 with origin -128
        // and the eye at x = 10 gives 2.5 x 64 - 128 - 10 = 22.
        const Vector4 centre{(float(node.m_cellX) + 0.5f) * size + tree.GetOriginX() - eye.x, -eye.y,
                             (float(node.m_cellZ) + 0.5f) * size + tree.GetOriginZ() - eye.z, 0.0f};
        const float range = m_levelRanges[std::min<uint32_t>(node.m_level, kLevelCount - 1)];
        if (!m_activeCuller->TestSphere(centre, kNodeRadiusFactor * size, range, flags, distance))
            return;
    }
    // This replaces the flags chosen above but keeps the distance, and must follow the test, which
    // still decides whether the cell is drawn.
    if (m_seenFromInside)
        flags = kSeenFromInsideFlags;

    const uint32_t first = node.GetFirstEntry();
    const uint32_t count = node.GetInstanceCount();
    for (uint32_t entry = first; entry < first + count; ++entry)
    {
        const uint32_t placement = tree.GetPlacementIndex(entry);
        if (!set.IsActivated(placement))
            Submit(set, placement, flags, distance, RoomTable::kOutsideRoom);
    }
    for (const uint8_t slot : m_childOrder)
    {
        const uint16_t child = node.m_children[slot];
        if (child != QuadTreeNode::kNoChild)
            WalkNode(set, child);
    }
}

// ---- The current interior -----------------------------------------------------------------------

void PortalDrawPass::WalkRooms(const VisibilitySet& set)
{
    const RoomTable& rooms = set.GetRoomTable();
    std::fill(std::begin(m_roomDistances), std::end(m_roomDistances), kUnvisited);
    m_depth = 0;
    m_portalWalks = 0;
    const Vector4& eye = m_activeCuller->GetEye();
    // Room data is relative to the table's centre on x and z only; heights are absolute.
    // WalkPortals adds the centre back to the portal corners.
    const Vector4 relative{eye.x - rooms.GetCentreX(), eye.y, eye.z - rooms.GetCentreZ(), 1.0f};
    const PortalWindow view = PortalWindow::FromView(m_fieldOfView, m_aspect);

    // The camera may stand in a doorway: the rooms behind it count as well.
    StartRoomsAt(set, relative, view);
    const Vector4 behind = relative.Add3(m_activeCuller->GetFrontPlane().Scale3(kBehindStep));
    StartRoomsAt(set, Vector4{behind.x, behind.y, behind.z, 1.0f}, view);

    // The mask is complete only after both starts have been walked.
    if (m_occlusion != nullptr)
        m_occlusion->SetMask(m_visitedMask);

    uint32_t lighting = 0;
    lighting |= m_activeCuller->IsNight() ? ViewCuller::kFlagNight : 0u;
    lighting |= m_activeCuller->CastsShadows() ? ViewCuller::kFlagShadow : 0u;
    // m_roomDistances is indexed by room, so rooms from kMaxRooms on are left out.
    const uint32_t roomCount = std::min(rooms.GetRoomCount(), kMaxRooms);
    for (uint32_t room = 0; room < roomCount; ++room)
    {
        const int32_t distance = m_roomDistances[room];
        if (distance < 0)
            continue;
        uint32_t level = ViewCuller::PickLodLevel(float(distance), kRoomLodRange);
        // Instances in rooms are never drawn at the coarse level, however far the room is.
        if (level == ViewCuller::kLodCoarse)
            level = ViewCuller::kLodMiddle;
        const uint32_t flags = level | lighting;
        const RoomRecord& record = rooms.GetRoom(room);
        for (uint32_t i = 0; i < record.m_instanceCount; ++i)
        {
            const uint32_t placement = rooms.GetRoomPlacement(room, i);
            if (!set.IsActivated(placement))
                Submit(set, placement, flags, float(distance), room);
        }
    }
}

// Starts a walk in each room that holds the point, as rooms may overlap. Rooms an earlier walk
// reached are not started again, but still count as holding it, so the outside is only the
// fallback for a point in no room.
void PortalDrawPass::StartRoomsAt(const VisibilitySet& set, const Vector4& relative, const PortalWindow& window)
{
    const RoomTable& rooms = set.GetRoomTable();
    bool held = false;
    for (uint32_t room = rooms.FindRoomAt(relative, 0); room != 0; room = rooms.FindRoomAt(relative, room))
    {
        held = true;
        if (room < kMaxRooms && m_roomDistances[room] < 0)
            WalkPortals(set, room, window);
    }
    if (!held && m_roomDistances[RoomTable::kOutsideRoom] < 0)
        WalkPortals(set, RoomTable::kOutsideRoom, window);
}

// Goes depth first through the portals, narrowing the window at each one. A room may be entered
// again by another route, and two rooms may lead to each other, so the depth and walk limits are
// what bound the recursion. The caller must pass a room below kMaxRooms.
void PortalDrawPass::WalkPortals(const VisibilitySet& set, uint32_t room, const PortalWindow& window)
{
    if (m_depth > kMaxPortalDepth || m_portalWalks >= kMaxPortalWalks)
        return;
    ++m_portalWalks;
    m_deepestDepth = std::max(m_deepestDepth, m_depth);
    const int32_t depth = int32_t(std::max(window.m_nearestDepth, 0.0f));
    int32_t& distance = m_roomDistances[room];
    // The nearest route wins: a first visit at depth 7.8 stores 7, a later one at 4.2 lowers it to
    // 4.
    distance = distance < 0 ? depth : std::min(distance, depth);
    // Rooms 32 apart share a bit, so 3 and 35 look alike to the mask. The clip volumes below and
    // Submit must use the same mapping.
    m_visitedMask |= 1u << (room % 32);

    const RoomTable& rooms = set.GetRoomTable();
    const RoomRecord& record = rooms.GetRoom(room);
    const PortalClipper clipper(m_activeCuller->GetCamera());
    for (uint32_t i = 0; i < record.m_portalCount; ++i)
    {
        const RoomPortal& portal = rooms.GetPortal(record.m_firstPortal + i);
        Vector4 corners[RoomPortal::kCornerCount];
        for (uint32_t c = 0; c < RoomPortal::kCornerCount; ++c)
            corners[c] = {portal.m_corners[c][0] + rooms.GetCentreX(), portal.m_corners[c][1],
                          portal.m_corners[c][2] + rooms.GetCentreZ(), 1.0f};
        if (room == RoomTable::kOutsideRoom)
        {
            // The four corners given twice make a box without thickness, which lets the output's
            // box test reject a portal before it is clipped.
            const Vector4 box[8] = {corners[0], corners[1], corners[2], corners[3],
                                    corners[0], corners[1], corners[2], corners[3]};
            if (!m_output->IsBoxVisible(box))
                continue;
        }
        PortalWindow seen;
        if (!clipper.Clip(corners, window, seen))
            continue;
        const uint32_t target = portal.m_target;
        if (target >= kMaxRooms)
            continue;
        // The volume carries the bit of the room behind the portal, not of the one being walked.
        if (m_occlusion != nullptr)
            m_occlusion->AddClipVolume(corners[0], corners[1], corners[2], corners[3], 1u << (target % 32));
        ++m_depth;
        WalkPortals(set, target, seen);
        --m_depth;
    }
}

// ---- Submitting -----------------------------------------------------------------------------------

void PortalDrawPass::Submit(const VisibilitySet& set, uint32_t placement, uint32_t flags, float distance, uint32_t room)
{
    if (distance > kShadowDistance)
        flags &= ~ViewCuller::kFlagShadow;
    flags |= kStaticFlag;
    const uint32_t roomBit = 1u << (room % 32);
    const PackedPlacement& packed = set.GetBlock().GetPlacement(placement);
    Matrix44 world;
    WorldProp::GetMatrix(packed, world);
    const uint32_t model = packed.GetModelId();
    // Batched instances skip the light gathering below.
    if (set.GetBlock().IsIndexInRanges(placement) || distance >= kBatchDistance)
    {
        m_batch.Add(world, model, roomBit, distance, flags);
        return;
    }

    DrawRequest request{};
    request.m_world = world;
    request.m_handle = model;
    request.m_occluderMask = roomBit;
    request.m_instanceDepth = distance;
    request.m_flags = flags;
    request.m_alpha = 1.0f;
    const LightGatherer& lights = Lights();
    DrawLightInstance light;
    lights.FillInstanceLighting(world.m_rows[3], light);
    // Towards the batched distance the instance's own light gives way to the plain ambient, so that
    // it does not change its look when it joins the batch.
    const float t = std::clamp((distance - kFadeStart) / (kBatchDistance - kFadeStart), 0.0f, 1.0f);
    const Vector4& ambient = lights.GetAmbientColour();
    light.m_ambientColour = ambient.Add(light.m_ambientColour.Subtract(ambient).Scale(1.0f - t));
    light.m_colour = light.m_colour.Scale(1.0f - t);
    m_output->DrawLit(request, light);
}

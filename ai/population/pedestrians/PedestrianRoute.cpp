/*
 * Keeps a pedestrian's route as a small array of nodes and the index of the one being walked. A
 * node stands for a road path it points at or a shape it owns, and answers for both in one
 * parameter from 0 to 1. It also carries a lower and an upper limit, which hazards narrow and the
 * walk is tested against. The route owns its nodes: they come in through Reset, Append or
 * ReverseFrom and go out through Release, which gives back the shape too. Turning round trims the
 * route to what can be walked back, then reverses it.
 */
#include "ai/population/pedestrians/PedestrianRoute.h"

#include "ai/population/roads/RoadRecords.h"
#include "core/maths/PositionedObject.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/StaticRegistration.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

// --- Route nodes -------------------------------------------------------------------------------

void PedestrianRouteNode::Initialise(int32_t mode, PathShape* shape, const RoadLinkRecord* path, bool forward,
                                     float t)
{
    // The pointer that does not fit the mode is dropped. Call this on a new node: a shape already
    // held would be overwritten without being released.
    m_mode = mode;
    m_shape = mode == EMode_Shape ? shape : nullptr;
    m_path = mode == EMode_Path ? path : nullptr;
    m_forward = forward ? 1 : 0;
    m_t = t;
    ResetLimits();
}

const RoadSection* PedestrianRouteNode::GetSection() const
{
    return m_mode == EMode_Path && m_path != nullptr ? &m_path->m_shape.GetSection() : nullptr;
}

// For a path the parameter is clamped, while the distance is taken to the point the search found.
// An unset node answers with the point itself at distance 0, which looks like a perfect hit, so
// check the mode first where that matters.
float PedestrianRouteNode::FindNearestParameter(const Vector4& point, float& squaredDistance, Vector4& nearest) const
{
    if (m_mode == EMode_Shape && m_shape != nullptr)
        return m_shape->FindNearestParameter(point, squaredDistance, nearest);
    if (m_mode == EMode_Path && m_path != nullptr)
    {
        const PathNearest found = m_path->m_shape.FindNearestParameter(point);
        nearest = found.m_point;
        const Vector4 offset = point.Subtract(nearest);
        squaredDistance = offset.Dot3(offset);
        return std::clamp(found.m_parameter, 0.0f, 1.0f);
    }
    nearest = point;
    squaredDistance = 0.0f;
    return 0.0f;
}

// Follows the piece from 0 to 1 whichever way it is walked. A path's parameter is clamped here; a
// shape receives t as given.
Vector4 PedestrianRouteNode::GetDirectionAt(float t) const
{
    if (m_mode == EMode_Shape && m_shape != nullptr)
        return m_shape->GetDirectionAt(t);
    if (m_mode == EMode_Path && m_path != nullptr)
        return m_path->m_shape.GetFrameAt(std::clamp(t, 0.0f, 1.0f)).m_forward;
    return Vector4{0.0f, 0.0f, 1.0f, 0.0f};
}

Vector4 PedestrianRouteNode::GetSideAt(float t) const
{
    if (m_mode == EMode_Shape && m_shape != nullptr)
        return m_shape->GetSideAt(t);
    const Vector4 d = GetDirectionAt(t);
    // The side is the direction turned a quarter left in the ground plane, for both kinds alike.
    const float length = std::sqrt(d.x * d.x + d.z * d.z);
    // Direction (0, 0, 1) gives side (-1, 0, 0). A vertical direction has no length in the ground
    // plane, and the fixed side avoids a division by zero.
    return length > 0.0f ? Vector4{-d.z / length, 0.0f, d.x / length, 0.0f} : Vector4{1.0f, 0.0f, 0.0f, 0.0f};
}

Vector4 PedestrianRouteNode::GetPositionAt(float t) const
{
    if (m_mode == EMode_Shape && m_shape != nullptr)
        return m_shape->GetPositionAt(t);
    if (m_mode == EMode_Path && m_path != nullptr)
        return m_path->m_shape.GetPositionAt(std::clamp(t, 0.0f, 1.0f));
    return Vector4{0.0f, 0.0f, 0.0f, 1.0f};
}

// The index names the piece's own end, not the walker's: a forward walk leaves by 1, a backward
// one by 0.
Vector4 PedestrianRouteNode::GetEndPoint(uint32_t which) const
{
    if (m_mode == EMode_Shape && m_shape != nullptr)
        return m_shape->GetEndPoint(which);
    if (m_mode == EMode_Path && m_path != nullptr)
        return m_path->m_shape.GetEndPoint(which);
    return Vector4{0.0f, 0.0f, 0.0f, 1.0f};
}

float PedestrianRouteNode::GetLength() const
{
    if (m_mode == EMode_Shape && m_shape != nullptr)
        return m_shape->GetLength();
    if (m_mode == EMode_Path && m_path != nullptr)
        return m_path->m_shape.GetSection().m_length;
    return 0.0f;
}

// An unset node gives 0, so a distance multiplied by it becomes 0 without a division.
float PedestrianRouteNode::GetInverseLength() const
{
    if (m_mode == EMode_Shape && m_shape != nullptr)
        return m_shape->GetInverseLength();
    if (m_mode == EMode_Path && m_path != nullptr)
        return m_path->m_shape.GetSection().GetInverseLength();
    return 0.0f;
}

Vector4 PedestrianRouteNode::GetWalkingDirection(float t) const
{
    const Vector4 d = GetDirectionAt(t);
    return m_forward != 0 ? d : d.Negate3();
}

Vector4 PedestrianRouteNode::GetWalkingSide(float t) const
{
    const Vector4 s = GetSideAt(t);
    // Side and direction flip together, so the side stays on the same hand of the walker in both
    // senses.
    return m_forward != 0 ? s : s.Negate3();
}

void PedestrianRouteNode::ReleaseShape()
{
    if (m_mode == EMode_Shape && m_shape != nullptr)
        PathShape::Release(m_shape);
    // Clearing the pointer makes a second call do nothing.
    m_shape = nullptr;
}

// The stretch from a to b is closed. If it lies wholly to one side of t, its near edge becomes the
// limit there, provided it is tighter than the one already set: 0.4 to 0.6 gives an upper limit of
// 0.4 at t = 0.2 and a lower limit of 0.6 at t = 0.9.
void PedestrianRouteNode::NarrowLimits(float a, float b, float t, bool forward)
{
    if (b >= 0.0f && b <= 1.0f && b < t && (b > m_lower || m_lower < 0.0f))
        m_lower = b;
    if (a >= 0.0f && a <= 1.0f && a > t && (a < m_upper || m_upper > 1.0f))
        m_upper = a;
    // Standing inside the stretch, the walker is held only when heading through its longer part.
    // With 0.4 to 0.8 and t = 0.5, a forward walk is stopped at 0.55, while a backward one may
    // leave past 0.4.
    if (a < t && t < b)
    {
        const bool moreAbove = b - t > t - a;
        if (forward && moreAbove)
            m_upper = t + 0.05f;
        else if (!forward && !moreAbove)
            m_lower = t - 0.05f;
    }
}

// Reaching the limit counts as crossing it: from 0.25 a step of 0.25 crosses an upper limit of
// 0.5. A walker already at or past a limit is not held by it, and a limit outside 0 to 1 counts as
// none.
bool PedestrianRouteNode::WouldCrossLimit(float t, float step) const
{
    step = std::clamp(step, -1.0f, 1.0f);
    if (step > 0.0f)
        return m_upper <= 1.0f && t < m_upper && t + step >= m_upper;
    if (step < 0.0f)
        return m_lower >= 0.0f && t > m_lower && t + step <= m_lower;
    return false;
}

void PedestrianRouteNode::ResetLimits()
{
    m_lower = -kFreeLimit;
    m_upper = kFreeLimit;
}

PedestrianRouteNode* PedestrianRouteNode::Create()
{
    return CreateObjectOfType<PedestrianRouteNode>(EObjectType_PedestrianRouteNode);
}

void PedestrianRouteNode::Release(PedestrianRouteNode* node)
{
    if (node == nullptr)
        return;
    // The shape goes first, while the node that points to it still exists.
    node->ReleaseShape();
    DeleteObject(node);
}

// --- Routes ------------------------------------------------------------------------------------

void PedestrianRoute::Reset(PedestrianRouteNode* node)
{
    // The old nodes are released before the new one is stored, so the node passed in must not
    // already be in this route.
    Clear();
    if (node != nullptr)
        m_nodes[m_count++] = node;
    m_index = 0;
}

void PedestrianRoute::Clear()
{
    for (uint32_t n = 0; n < m_count; ++n)
        PedestrianRouteNode::Release(m_nodes[n]);
    std::fill(std::begin(m_nodes), std::end(m_nodes), nullptr);
    m_count = 0;
    m_index = 0;
}

bool PedestrianRoute::Append(PedestrianRouteNode* node)
{
    if (node == nullptr)
        return false;
    uint32_t straights = 0;
    uint32_t arcs = 0;
    for (uint32_t n = 0; n < m_count; ++n)
    {
        if (m_nodes[n]->GetMode() != PedestrianRouteNode::EMode_Shape)
            continue;
        (m_nodes[n]->IsArc() ? arcs : straights) += 1;
    }
    // The count is taken before the new node joins. A corner of straight, arc, straight stays
    // within bounds; a third straight or second arc makes the next append empty the whole route,
    // current node included, and the new node becomes the first.
    if (straights > 2 || arcs > 1)
        Clear();
    if (m_count >= kCapacity)
    {
        PedestrianRouteNode::Release(node);
        return false;
    }
    m_nodes[m_count++] = node;
    return true;
}

// The index is left alone, so a caller that removes a node before the current one must lower it.
void PedestrianRoute::RemoveAt(uint32_t n)
{
    PedestrianRouteNode::Release(m_nodes[n]);
    std::copy(m_nodes + n + 1, m_nodes + m_count, m_nodes + n);
    m_nodes[--m_count] = nullptr;
}

float PedestrianRoute::Advance()
{
    if (!HasNext())
        return Current() != nullptr ? Current()->GetParameter() : 0.0f;
    ++m_index;
    // Entering a path drops what came before it: path, straight, path with the index moving to 2
    // shrinks to one node at index 0. Entering a shape keeps the earlier nodes, so a turn can
    // still lead back to the path.
    if (m_nodes[m_index]->GetMode() == PedestrianRouteNode::EMode_Path)
    {
        while (m_index > 0)
        {
            RemoveAt(0);
            --m_index;
        }
    }
    return m_nodes[m_index]->GetParameter();
}

// Leaves the current node last, with just the non-shape nodes before it. Both loops run downward
// so that a removal does not shift nodes still to be visited, and the second lowers the index to
// keep it on the current node.
void PedestrianRoute::DropAroundCurrent()
{
    for (uint32_t n = m_count; n-- > m_index + 1u;)
        RemoveAt(n);
    for (uint32_t n = m_index; n-- > 0;)
    {
        if (m_nodes[n]->GetMode() == PedestrianRouteNode::EMode_Shape)
        {
            RemoveAt(n);
            --m_index;
        }
    }
}

// Expects the current node to be last, as DropAroundCurrent leaves it, so that it lands at index 0
// and takes t. The others start at the end their new sense enters by.
void PedestrianRoute::Reverse(float t)
{
    std::reverse(m_nodes, m_nodes + m_count);
    m_index = 0;
    for (uint32_t n = 0; n < m_count; ++n)
    {
        PedestrianRouteNode* const node = m_nodes[n];
        node->SetForward(!node->IsForward());
        node->SetParameter(n == 0 ? t : (node->IsForward() ? 0.0f : 1.0f));
    }
}

void PedestrianRoute::TurnAroundRoute(float t)
{
    if (m_count == 0)
        return;
    DropAroundCurrent();
    Reverse(std::clamp(t, 0.0f, 1.0f));
}

void PedestrianRoute::ReverseFrom(PedestrianRouteNode* node, float t)
{
    if (node == nullptr)
        return;
    if (m_count == 0)
    {
        Reset(node);
        return;
    }
    DropAroundCurrent();
    Reverse(std::clamp(t, 0.0f, 1.0f));
    // A full route still ends up reversed; it just goes without the extra piece, which is
    // released.
    if (m_count >= kCapacity)
    {
        PedestrianRouteNode::Release(node);
        return;
    }
    // The ranges overlap with the target further right, so the copy has to run from the back.
    std::copy_backward(m_nodes, m_nodes + m_count, m_nodes + m_count + 1);
    m_nodes[0] = node;
    ++m_count;
    m_index = 0;
}

bool PedestrianRoute::WouldCrossLimit(float t, float step) const
{
    const PedestrianRouteNode* const node = Current();
    return node != nullptr && node->WouldCrossLimit(t, step);
}

// Limits outlast the hazard that set them, so they need resetting before a new set of hazards is
// applied.
void PedestrianRoute::ResetAllLimits()
{
    for (uint32_t n = 0; n < m_count; ++n)
        m_nodes[n]->ResetLimits();
}

bool PedestrianRoute::ConstrainByHazard(const PositionedObject& hazard, float t)
{
    PedestrianRouteNode* const node = Current();
    if (node == nullptr || node->IsArc() || node->GetMode() == PedestrianRouteNode::EMode_Unset)
        return false;
    const Vector4 position = hazard.GetPositionValue();
    float squared = 0.0f;
    Vector4 nearest;
    const float th = node->FindNearestParameter(position, squared, nearest);
    const float radius = hazard.GetRadius();
    // The margin is added to the square, not to the radius: a hazard of radius 2 counts up to a
    // distance of √5, about 2.24.
    if (!(squared - 1.0f < radius * radius))
        return false;
    // Half the hazard's width across the piece, in parameter units.
    const Vector4 side = node->GetSideAt(th);
    const Vector4 forward = hazard.GetForward();
    const Vector4 across{-forward.z, 0.0f, forward.x, 0.0f};
    const float extent = std::fabs(forward.Dot3(side)) * hazard.GetLength() + std::fabs(across.Dot3(side)) * hazard.GetWidth();
    const float e = 0.5f * extent * node->GetInverseLength();
    node->NarrowLimits(th - e, th + e, t, node->IsForward());
    return true;
}

// Ties the type that Create asks for to the pool its nodes come from.
static const StaticRegistration s_registration{[] {
    DeclarePooledType<PedestrianRouteNode>(EObjectPool_PedestrianRouteNodes);
    RegisterObjectType(&CreateInPool<PedestrianRouteNode, EObjectPool_PedestrianRouteNodes>,
                       EObjectType_PedestrianRouteNode);
}};

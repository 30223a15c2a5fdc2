#include "ai/population/pedestrians/PedestrianRoute.h"

#include "ai/population/roads/RoadRecords.h"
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

// --- Straight segments -----------------------------------------------------------------------

bool PathShapeStraight::Initialise(const Vector4& start, const Vector4& end)
{
    if (start.NearlyEqual(end))
        return false;
    const Vector4 offset = end.Subtract(start);
    const float length = offset.Length3();
    if (!(length > 0.0f))
        return false;
    m_start = start;
    m_start.w = 1.0f;
    m_direction = offset.Scale3(1.0f / length);
    m_length = length;
    m_inverseLength = 1.0f / length;
    m_kind = kKindStraight;
    return true;
}

float PathShapeStraight::FindNearestParameter(const Vector4& point, float& squaredDistance, Vector4& nearest) const
{
    const float s = point.Dot3(m_direction) - m_start.Dot3(m_direction);
    const float t = s <= 0.0f ? 0.0f : (s > m_length ? 1.0f : s * m_inverseLength);
    nearest = GetPositionAt(t);
    const Vector4 offset = point.Subtract(nearest);
    squaredDistance = offset.Dot3(offset);
    return t;
}

Vector4 PathShapeStraight::GetPositionAt(float t) const
{
    Vector4 position = m_start.Add3(m_direction.Scale3(m_length * t));
    position.w = 1.0f;
    return position;
}

PathShapeStraight* PathShapeStraight::Create()
{
    return CreateObjectOfType<PathShapeStraight>(EObjectType_PathShapeStraight);
}

void PathShapeStraight::Release(PathShapeStraight* shape)
{
    DeleteObject(shape);
}

// --- Route nodes -------------------------------------------------------------------------------

void PedestrianRouteNode::Initialise(int32_t mode, PathShapeStraight* shape, const RoadLinkRecord* path, bool forward,
                                     float t)
{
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
    const Vector4 d = GetDirectionAt(t);
    // The side is the direction turned a quarter left in the ground plane, for both kinds alike.
    const float length = std::sqrt(d.x * d.x + d.z * d.z);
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
    return m_forward != 0 ? s : s.Negate3();
}

void PedestrianRouteNode::ReleaseShape()
{
    if (m_mode == EMode_Shape && m_shape != nullptr)
        PathShapeStraight::Release(m_shape);
    m_shape = nullptr;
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
    node->ReleaseShape();
    DeleteObject(node);
}

// --- Routes ------------------------------------------------------------------------------------

void PedestrianRoute::Reset(PedestrianRouteNode* node)
{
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

void PedestrianRoute::Append(PedestrianRouteNode* node)
{
    if (node == nullptr)
        return;
    uint32_t straights = 0;
    for (uint32_t n = 0; n < m_count; ++n)
        straights += m_nodes[n]->GetMode() == PedestrianRouteNode::EMode_Shape ? 1u : 0u;
    if (straights > 2 || m_count >= kCapacity)
        Clear();
    m_nodes[m_count++] = node;
}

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

void PedestrianRoute::TurnAroundRoute(float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    if (m_count == 0)
        return;
    // The shapes ahead of the current node go, and every node behind it.
    for (uint32_t n = m_count; n-- > m_index + 1u;)
    {
        if (m_nodes[n]->GetMode() == PedestrianRouteNode::EMode_Shape)
            RemoveAt(n);
    }
    while (m_index > 0)
    {
        RemoveAt(0);
        --m_index;
    }
    std::reverse(m_nodes, m_nodes + m_count);
    // The current node was first; reversed it is last: walk it first again.
    std::rotate(m_nodes, m_nodes + m_count - 1, m_nodes + m_count);
    m_index = 0;
    for (uint32_t n = 0; n < m_count; ++n)
    {
        PedestrianRouteNode* const node = m_nodes[n];
        node->SetForward(!node->IsForward());
        node->SetParameter(n == 0 ? t : (node->IsForward() ? 0.0f : 1.0f));
    }
}

static const StaticRegistration s_registration{[] {
    DeclarePooledType<PathShapeStraight>(EObjectPool_PathShapeStraights);
    DeclarePooledType<PedestrianRouteNode>(EObjectPool_PedestrianRouteNodes);
    RegisterObjectType(&CreateInPool<PathShapeStraight, EObjectPool_PathShapeStraights>,
                       EObjectType_PathShapeStraight);
    RegisterObjectType(&CreateInPool<PedestrianRouteNode, EObjectPool_PedestrianRouteNodes>,
                       EObjectType_PedestrianRouteNode);
}};

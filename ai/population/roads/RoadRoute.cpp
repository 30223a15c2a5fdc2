/*
 * Strings lanes and junction turns into one path that a vehicle can query by a single parameter
 * from 0 to 1. Appending puts a piece in a free slot, records its kind and slot in an order list
 * and extends the total length, while dropping takes pieces off the front. A query turns the route
 * parameter into metres, walks the ordered pieces to find the one holding that distance, and hands
 * it a local parameter. Pieces keep only pointers to network records and compute their geometry on
 * each call. The approach timers live in the turn pieces, so they follow a turn as the route
 * shortens.
 */
#include "ai/population/roads/RoadRoute.h"

#include "core/maths/VectorDistances.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace
{
constexpr float kNoDistance = std::numeric_limits<float>::max();
/// How far before a turn its approach timer runs, metres.
constexpr float kApproachWindow = 30.0f;

// Turns the frame half round about its up axis. Negating both forward and side keeps the
// handedness; negating forward alone would mirror the frame.
RoadFrame Reversed(RoadFrame frame)
{
    frame.m_forward = frame.m_forward.Negate3();
    frame.m_side = frame.m_side.Negate3();
    return frame;
}

// Builds a level-sided frame from a direction of any length. Forward (0, 0, 1) gives side (1, 0,
// 0) and up (0, 1, 0), the same as the default frame, which is also what a zero or NaN derivative
// returns.
RoadFrame FrameAlong(const Vector4& derivative)
{
    RoadFrame frame;
    const float length = derivative.Length3();
    if (!(length > 0.0f))
        return frame;
    frame.m_forward = derivative.Divide3(length);
    frame.m_side = {frame.m_forward.z, 0.0f, -frame.m_forward.x, 0.0f};
    // Side takes only the horizontal part of forward, so on a slope it comes out short: a forward
    // y of 0.6 leaves a side of length 0.8. On level ground it already has unit length and the
    // square root is saved.
    if (std::fabs(frame.m_forward.y) > 0.00001f)
    {
        const float side = frame.m_side.Length3();
        if (side > 0.0f)
            frame.m_side = frame.m_side.Divide3(side);
    }
    frame.m_up = frame.m_forward.Cross(frame.m_side);
    frame.m_up.w = 0.0f;
    return frame;
}
} // namespace

// The length is that of the section's centre line, whatever the lane's sideways offset, so it
// matches the section parameter the lane shape is sampled with.
float LaneRoutePiece::GetLength() const
{
    return m_lane->GetSection().m_length;
}

float LaneRoutePiece::GetInverseLength() const
{
    return m_lane->GetSection().GetInverseLength();
}

Vector4 LaneRoutePiece::GetEndPoint(uint32_t end) const
{
    // Any non-zero end counts as 1. On a reversed piece, end 0 is the lane's end 1, so the piece
    // still starts where the vehicle enters.
    return m_lane->m_shape.GetEndPoint(m_reversed ? 1 - (end != 0) : (end != 0));
}

Vector4 LaneRoutePiece::GetPositionAt(float t) const
{
    return m_lane->m_shape.GetPositionAt(m_reversed ? 1.0f - t : t);
}

Vector4 LaneRoutePiece::GetEndDirection(uint32_t end) const
{
    return GetFrameAtEnd(end).m_forward;
}

RoadFrame LaneRoutePiece::GetFrameAtEnd(uint32_t end) const
{
    const uint32_t laneEnd = m_reversed ? 1 - (end != 0) : (end != 0);
    const RoadFrame frame = m_lane->m_shape.GetFrameAt(laneEnd != 0 ? 1.0f : 0.0f);
    return m_reversed ? Reversed(frame) : frame;
}

RoadFrame LaneRoutePiece::GetFrameAt(float t) const
{
    const RoadFrame frame = m_lane->m_shape.GetFrameAt(m_reversed ? 1.0f - t : t);
    return m_reversed ? Reversed(frame) : frame;
}

float LaneRoutePiece::FindNearestParameter(const Vector4& position, float& distanceSquared, Vector4& point) const
{
    const PathNearest nearest = m_lane->m_shape.FindNearestParameter(position);
    distanceSquared = nearest.m_distanceSquared;
    point = nearest.m_point;
    // Reversal changes neither the nearest point nor its distance, only the parameter: 0.25 along
    // the lane becomes 0.75 along the piece.
    return m_reversed ? 1.0f - nearest.m_parameter : nearest.m_parameter;
}

void ConnectionRoutePiece::GetControlPoints(Vector4 points[4]) const
{
    // The outer points come from the lanes that the turn joins, at the ends its flags select, so
    // the curve meets them without storing those points itself.
    points[0] = m_connection->GetSourceLane().m_shape.GetEndPoint(m_connection->GetSourceEnd());
    points[1] = m_connection->GetFirstControlPoint();
    points[2] = m_connection->GetSecondControlPoint();
    points[3] = m_connection->GetTargetLane().m_shape.GetEndPoint(m_connection->GetTargetEnd());
}

float ConnectionRoutePiece::GetLength() const
{
    return m_connection->GetLength();
}

float ConnectionRoutePiece::GetInverseLength() const
{
    const float length = GetLength();
    return length > 0.00001f ? 1.0f / length : 0.0f;
}

Vector4 ConnectionRoutePiece::GetEndPoint(uint32_t end) const
{
    Vector4 p[4];
    GetControlPoints(p);
    return end != 0 ? p[3] : p[0];
}

Vector4 ConnectionRoutePiece::GetPositionAt(float t) const
{
    Vector4 p[4];
    GetControlPoints(p);
    const float u = 1.0f - t;
    // Cubic Bernstein weights, which sum to 1: at t = 0.5 they are 0.125, 0.375, 0.375 and 0.125.
    // Equal steps of t are generally not equal distances along the curve.
    Vector4 point = p[0].Scale3(u * u * u)
                        .Add3(p[1].Scale3(3.0f * u * u * t))
                        .Add3(p[2].Scale3(3.0f * u * t * t))
                        .Add3(p[3].Scale3(t * t * t));
    point.w = 1.0f;
    return point;
}

RoadFrame ConnectionRoutePiece::GetFrameAt(float t) const
{
    Vector4 p[4];
    GetControlPoints(p);
    const float u = 1.0f - t;
    // First derivative of the cubic. At t = 0 only the first term is left, so the turn starts off
    // towards its first control point, and at t = 1 it arrives from the second.
    const Vector4 derivative = p[1].Subtract(p[0])
                                   .Scale3(3.0f * u * u)
                                   .Add3(p[2].Subtract(p[1]).Scale3(6.0f * u * t))
                                   .Add3(p[3].Subtract(p[2]).Scale3(3.0f * t * t));
    return FrameAlong(derivative);
}

RoadFrame ConnectionRoutePiece::GetFrameAtEnd(uint32_t end) const
{
    return GetFrameAt(end != 0 ? 1.0f : 0.0f);
}

Vector4 ConnectionRoutePiece::GetEndDirection(uint32_t end) const
{
    return GetFrameAtEnd(end).m_forward;
}

// Approximates the nearest point: seven samples a sixth apart are measured, then the position is
// projected on the chord between the two closest. The point returned therefore lies on that chord,
// not exactly on the curve.
float ConnectionRoutePiece::FindNearestParameter(const Vector4& position, float& distanceSquared, Vector4& point) const
{
    constexpr int kSamples = 7;
    Vector4 samples[kSamples];
    float parameters[kSamples];
    float distances[kSamples];
    float t = 0.0f;
    for (int i = 0; i < kSamples; ++i)
    {
        parameters[i] = t;
        samples[i] = GetPositionAt(t);
        distances[i] = DistanceSquared3(samples[i], position);
        t += 0.16666667f;
    }
    int best = 0;
    for (int i = 1; i < kSamples; ++i)
        if (distances[i] < distances[best])
            best = i;
    // Starts on an index other than best, so the loop below compares against a real candidate and
    // the two can't be the same sample.
    int second = best == 0 ? 1 : 0;
    for (int i = 0; i < kSamples; ++i)
        if (i != best && distances[i] < distances[second])
            second = i;
    const Vector4 along = samples[second].Subtract(samples[best]);
    const float span = along.Dot3(along);
    // Coinciding samples give no chord to project on and would divide by almost zero, so the best
    // sample itself is the answer.
    if (!(span > 0.00001f))
    {
        distanceSquared = distances[best];
        point = samples[best];
        return parameters[best];
    }
    const float e = std::clamp(position.Subtract(samples[best]).Dot3(along) / span, 0.0f, 1.0f);
    point = samples[best].Add3(along.Scale3(e));
    point.w = 1.0f;
    distanceSquared = DistanceSquared3(point, position);
    // With best at 0.333, second at 0.5 and e = 0.25, the result is about 0.375. When second lies
    // before best the difference is negative and the parameter moves back.
    return parameters[best] + (parameters[second] - parameters[best]) * e;
}

void RoadRoute::Init()
{
    // Clearing the flags and counts is enough to empty the route. Old pieces stay in their slots,
    // but no order entry below the piece count leads to them.
    std::fill(std::begin(m_laneUsed), std::end(m_laneUsed), false);
    std::fill(std::begin(m_connectionUsed), std::end(m_connectionUsed), false);
    m_laneCount = 0;
    m_connectionCount = 0;
    m_pieceCount = 0;
    m_length = 0.0f;
    m_inverseLength = 0.0f;
}

// Keeps the length and its inverse in step, so every change of length must go through here. A zero
// length gives an inverse of 0 instead of a division by zero.
void RoadRoute::SetLength(float length)
{
    m_length = length;
    m_inverseLength = m_length != 0.0f ? 1.0f / m_length : 0.0f;
}

// A full route ignores the lane without a sign, so callers that need to know must ask
// HasRoomForLane first. Appending lengthens the route, so the same place then has a smaller route
// parameter.
void RoadRoute::AppendLane(const RoadLane& lane, bool reversed)
{
    if (!HasRoomForLane())
        return;
    // The search can't run off the end, because the lane count equals the number of used flags and
    // is below the limit here.
    const auto slot = uint8_t(std::find(std::begin(m_laneUsed), std::end(m_laneUsed), false) - std::begin(m_laneUsed));
    m_laneUsed[slot] = true;
    m_lanes[slot] = LaneRoutePiece(&lane, reversed);
    ++m_laneCount;
    m_order[m_pieceCount++] = Entry{EPieceKind_Lane, slot};
    SetLength(m_length + m_lanes[slot].GetLength());
}

void RoadRoute::AppendConnection(const LaneConnection& connection)
{
    if (!HasRoomForConnection())
        return;
    const auto slot = uint8_t(std::find(std::begin(m_connectionUsed), std::end(m_connectionUsed), false) -
                              std::begin(m_connectionUsed));
    m_connectionUsed[slot] = true;
    // Writing a new piece also clears the approach timer and updated flag that an earlier turn
    // left in this slot.
    m_connections[slot] = ConnectionRoutePiece(&connection);
    ++m_connectionCount;
    m_order[m_pieceCount++] = Entry{EPieceKind_Connection, slot};
    SetLength(m_length + m_connections[slot].GetLength());
}

void RoadRoute::DropFirst()
{
    if (m_pieceCount == 0)
        return;
    const Entry first = m_order[0];
    // Must come before the order list shifts, since GetPiece(0) still has to find the piece being
    // removed.
    SetLength(m_length - GetPiece(0).GetLength());
    if (first.m_kind == EPieceKind_Lane)
    {
        m_laneUsed[first.m_slot] = false;
        --m_laneCount;
    }
    else
    {
        m_connectionUsed[first.m_slot] = false;
        --m_connectionCount;
    }
    // Only the order entries move; the pieces stay in their slots, so the remaining turns keep
    // their timers.
    std::copy(m_order + 1, m_order + m_pieceCount, m_order);
    --m_pieceCount;
    // Repeated adding and subtracting can leave a small rounding remainder, which an empty route
    // must not keep.
    if (m_pieceCount == 0)
        SetLength(0.0f);
}

// Slots are copied at the same indices, so the copied order entries stay valid. The turns' timers
// are copied too.
void RoadRoute::Assign(const RoadRoute& other)
{
    if (&other == this)
        return;
    std::copy(std::begin(other.m_lanes), std::end(other.m_lanes), std::begin(m_lanes));
    std::copy(std::begin(other.m_connections), std::end(other.m_connections), std::begin(m_connections));
    std::copy(std::begin(other.m_laneUsed), std::end(other.m_laneUsed), std::begin(m_laneUsed));
    std::copy(std::begin(other.m_connectionUsed), std::end(other.m_connectionUsed), std::begin(m_connectionUsed));
    std::copy(std::begin(other.m_order), std::end(other.m_order), std::begin(m_order));
    m_laneCount = other.m_laneCount;
    m_connectionCount = other.m_connectionCount;
    m_pieceCount = other.m_pieceCount;
    m_length = other.m_length;
    m_inverseLength = other.m_inverseLength;
}

// The index isn't checked and must be below the piece count.
const RoutePiece& RoadRoute::GetPiece(uint32_t index) const
{
    const Entry& entry = m_order[index];
    if (entry.m_kind == EPieceKind_Lane)
        return m_lanes[entry.m_slot];
    return m_connections[entry.m_slot];
}

bool RoadRoute::FindPiece(float distance, uint32_t& index, float& before) const
{
    float running = 0.0f;
    for (uint32_t i = 0; i < m_pieceCount; ++i)
    {
        const float after = running + GetPiece(i).GetLength();
        // A distance on a join belongs to the earlier piece: with lengths 10 and 5, distance 10
        // gives piece 0 and 12 gives piece 1 with 10 before it. Distance 0 and pieces of no length
        // never match, and a failed search leaves the outputs as they were.
        if (running < distance && distance <= after)
        {
            index = i;
            before = running;
            return true;
        }
        running = after;
    }
    return false;
}

Vector4 RoadRoute::GetPositionAt(float t) const
{
    if (m_pieceCount == 0)
        return {0.0f, 0.0f, 0.0f, 1.0f};
    if (t <= 0.0f)
    {
        const RoutePiece& first = GetPiece(0);
        // Before the start the route runs on in a straight line: t = -0.1 on a 200 m route lies 20
        // m behind the first point.
        Vector4 point = first.GetEndPoint(0).Add3(first.GetEndDirection(0).Scale3(t * m_length));
        point.w = 1.0f;
        return point;
    }
    uint32_t index = 0;
    float before = 0.0f;
    if (t < 1.0f && FindPiece(t * m_length, index, before))
    {
        const RoutePiece& piece = GetPiece(index);
        // With pieces of 10 and 5 m, t = 0.8 is 12 m, so 2 m into the second piece, and its
        // parameter is 0.4.
        return piece.GetPositionAt((t * m_length - before) * piece.GetInverseLength());
    }
    // Reached past the end, and also when rounding in the summed lengths keeps FindPiece from
    // matching a t just below 1.
    const RoutePiece& last = GetPiece(m_pieceCount - 1);
    Vector4 point = last.GetEndPoint(1).Add3(last.GetEndDirection(1).Scale3((t - 1.0f) * m_length));
    point.w = 1.0f;
    return point;
}

// Outside 0 to 1 the frame of the nearer end is held, which fits the straight extension
// GetPositionAt makes there.
RoadFrame RoadRoute::GetFrameAt(float t) const
{
    if (m_pieceCount == 0)
        return RoadFrame{};
    if (t <= 0.0f)
        return GetPiece(0).GetFrameAtEnd(0);
    uint32_t index = 0;
    float before = 0.0f;
    if (t < 1.0f && FindPiece(t * m_length, index, before))
    {
        const RoutePiece& piece = GetPiece(index);
        return piece.GetFrameAt((t * m_length - before) * piece.GetInverseLength());
    }
    return GetPiece(m_pieceCount - 1).GetFrameAtEnd(1);
}

// Tries each piece and keeps the closest; on a tie the earlier one stays. An empty route returns 0
// with the largest float as its squared distance, which is how a caller can tell it from a match
// at the start.
float RoadRoute::FindNearestParameter(const Vector4& position, float& distanceSquared, Vector4& point) const
{
    distanceSquared = kNoDistance;
    point = {0.0f, 0.0f, 0.0f, 1.0f};
    float best = 0.0f;
    float running = 0.0f;
    bool found = false;
    for (uint32_t i = 0; i < m_pieceCount; ++i)
    {
        const RoutePiece& piece = GetPiece(i);
        float d = 0.0f;
        Vector4 at;
        const float t = piece.FindNearestParameter(position, d, at);
        if (!found || d < distanceSquared)
        {
            found = true;
            distanceSquared = d;
            point = at;
            // The reverse of the mapping in GetPositionAt: parameter 0.4 on a 5 m piece after 10 m
            // gives 12 / 15 = 0.8.
            best = (running + piece.GetLength() * t) * m_inverseLength;
        }
        running += piece.GetLength();
    }
    return best;
}

// Parameters outside the route settle on the first or last piece. An empty route also gives 0, so
// check the piece count before using the index.
uint32_t RoadRoute::GetPieceIndexAt(float t) const
{
    if (m_pieceCount == 0 || t <= 0.0f)
        return 0;
    uint32_t index = 0;
    float before = 0.0f;
    if (t < 1.0f && FindPiece(t * m_length, index, before))
        return index;
    return m_pieceCount - 1;
}

float RoadRoute::GetPieceParameterAt(float t) const
{
    if (m_pieceCount == 0)
        return 0.5f;
    if (t <= 0.0f)
        return 0.0f;
    if (t >= 1.0f)
        return 1.0f;
    uint32_t index = 0;
    float before = 0.0f;
    // No piece claims the distance, so the middle is returned, as for an empty route.
    if (!FindPiece(t * m_length, index, before))
        return 0.5f;
    return (t * m_length - before) * GetPiece(index).GetInverseLength();
}

void RoadRoute::UpdateConnectionTimers(float elapsed, float t)
{
    float running = 0.0f;
    for (uint32_t i = 0; i < m_pieceCount; ++i)
    {
        const float length = GetPiece(i).GetLength();
        if (m_order[i].m_kind == EPieceKind_Connection)
        {
            ConnectionRoutePiece& turn = m_connections[m_order[i].m_slot];
            const float start = running;
            const float end = running + length;
            // Compared in route parameters: on a 200 m route, a turn from 100 to 115 m is timed
            // while t is between 0.35 and 0.575. For a turn in the first 30 m the lower bound is
            // negative, so timing can start at once. Leaving the window resets the timer.
            if (t > (start - kApproachWindow) * m_inverseLength && end * m_inverseLength > t)
                turn.m_approachTimer += elapsed;
            else
                turn.m_approachTimer = 0.0f;
            // Set for turns outside the window as well, once their timer has been reset.
            turn.m_updated = 1;
        }
        running += length;
    }
}

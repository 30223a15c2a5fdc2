#pragma once

#include "ai/population/roads/RoadRecords.h"

#include <cstdint>

/// A piece of a route: a lane or a junction turn, with its own parameter from 0 to 1.
class RoutePiece
{
public:
    virtual float GetLength() const = 0;
    virtual float GetInverseLength() const = 0;
    virtual Vector4 GetEndPoint(uint32_t end) const = 0;
    virtual Vector4 GetPositionAt(float t) const = 0;
    virtual Vector4 GetEndDirection(uint32_t end) const = 0;
    virtual RoadFrame GetFrameAtEnd(uint32_t end) const = 0;
    virtual RoadFrame GetFrameAt(float t) const = 0;
    /// The piece parameter of the point nearest `position`, its squared distance and the point.
    virtual float FindNearestParameter(const Vector4& position, float& distanceSquared, Vector4& point) const = 0;

protected:
    ~RoutePiece() = default;
};

/// A lane as a route piece, driven forward or reversed (t maps to 1 − t).
class LaneRoutePiece final : public RoutePiece
{
public:
    LaneRoutePiece() = default;
    LaneRoutePiece(const RoadLane* lane, bool reversed) : m_lane(lane), m_reversed(reversed) {}

    float GetLength() const override;
    float GetInverseLength() const override;
    Vector4 GetEndPoint(uint32_t end) const override;
    Vector4 GetPositionAt(float t) const override;
    Vector4 GetEndDirection(uint32_t end) const override;
    RoadFrame GetFrameAtEnd(uint32_t end) const override;
    RoadFrame GetFrameAt(float t) const override;
    float FindNearestParameter(const Vector4& position, float& distanceSquared, Vector4& point) const override;

    const RoadLane* m_lane = nullptr;
    bool m_reversed = false;
};

/// A junction turn as a route piece: the Bézier curve from its source lane to its target lane.
class ConnectionRoutePiece final : public RoutePiece
{
public:
    ConnectionRoutePiece() = default;
    explicit ConnectionRoutePiece(const LaneConnection* connection) : m_connection(connection) {}

    float GetLength() const override;
    /// 0 when the length is not above 0.00001.
    float GetInverseLength() const override;
    Vector4 GetEndPoint(uint32_t end) const override;
    Vector4 GetPositionAt(float t) const override;
    Vector4 GetEndDirection(uint32_t end) const override;
    RoadFrame GetFrameAtEnd(uint32_t end) const override;
    RoadFrame GetFrameAt(float t) const override;
    float FindNearestParameter(const Vector4& position, float& distanceSquared, Vector4& point) const override;

    /// The curve's four points: the source lane's start, the two control points, the target's arrival.
    void GetControlPoints(Vector4 points[4]) const;

    const LaneConnection* m_connection = nullptr;
    float m_approachTimer = 0.0f;
    uint8_t m_updated = 0;
};

/// The road a vehicle follows: up to 16 lanes and 16 turns in route order, one parameter from 0
/// to 1 along the whole. Valid only while its network is current.
class RoadRoute
{
public:
    static constexpr uint32_t kMaxLanes = 16;
    static constexpr uint32_t kMaxConnections = 16;
    static constexpr uint32_t kMaxPieces = kMaxLanes + kMaxConnections;

    enum EPieceKind : uint8_t
    {
        EPieceKind_Lane = 0,
        EPieceKind_Connection = 1,
    };

    RoadRoute() { Init(); }
    RoadRoute(const RoadRoute& other) { Assign(other); }
    RoadRoute& operator=(const RoadRoute& other)
    {
        Assign(other);
        return *this;
    }

    void Init();
    void Destroy() { Init(); }
    bool HasRoomForLane() const { return m_laneCount < kMaxLanes; }
    bool HasRoomForConnection() const { return m_connectionCount < kMaxConnections; }
    void AppendLane(const RoadLane& lane, bool reversed);
    void AppendConnection(const LaneConnection& connection);
    /// Removes the first piece (the route must not be empty).
    void DropFirst();
    void Assign(const RoadRoute& other);

    Vector4 GetPositionAt(float t) const;
    RoadFrame GetFrameAt(float t) const;
    float FindNearestParameter(const Vector4& position, float& distanceSquared, Vector4& point) const;
    uint32_t GetPieceIndexAt(float t) const;
    float GetPieceParameterAt(float t) const;
    /// Times the approach of each turn the vehicle at route parameter t is within 30 m of or on.
    void UpdateConnectionTimers(float elapsed, float t);

    uint32_t GetPieceCount() const { return m_pieceCount; }
    EPieceKind GetPieceKind(uint32_t index) const { return m_order[index].m_kind; }
    const RoutePiece& GetPiece(uint32_t index) const;
    const LaneRoutePiece& GetLanePiece(uint32_t index) const { return m_lanes[m_order[index].m_slot]; }
    const ConnectionRoutePiece& GetConnectionPiece(uint32_t index) const
    {
        return m_connections[m_order[index].m_slot];
    }
    float GetLength() const { return m_length; }
    float GetInverseLength() const { return m_inverseLength; }

private:
    struct Entry
    {
        EPieceKind m_kind = EPieceKind_Lane;
        uint8_t m_slot = 0;
    };

    /// The piece holding route distance d: its index and the distance before it; false when none.
    bool FindPiece(float distance, uint32_t& index, float& before) const;
    void SetLength(float length);

    LaneRoutePiece m_lanes[kMaxLanes];
    ConnectionRoutePiece m_connections[kMaxConnections];
    bool m_laneUsed[kMaxLanes] = {};
    bool m_connectionUsed[kMaxConnections] = {};
    uint32_t m_laneCount = 0;
    uint32_t m_connectionCount = 0;
    Entry m_order[kMaxPieces];
    uint32_t m_pieceCount = 0;
    float m_length = 0.0f;
    float m_inverseLength = 0.0f;
};

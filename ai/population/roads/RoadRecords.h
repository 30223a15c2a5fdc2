#pragma once

#include "ai/population/roads/RoadNetworkFormat.h"
#include "core/maths/Vector4.h"

#include <cstdint>

// The records of the road-network block. Their look-ups resolve indices against the current
// network (RoadNetwork::Current); a record is only used while its network is current.

class RoadLane;
class RoadSection;

/// A position packed in two words: x and z in the low 24 bits (centimetres plus 0x800000), y
/// split over the two high bytes (centimetres plus 0x8000).
Vector4 UnpackRoadPosition(const uint32_t words[2]);

/// A frame along a path: unit forward, side and up.
struct RoadFrame
{
    Vector4 m_forward{0.0f, 0.0f, 1.0f, 0.0f};
    Vector4 m_side{1.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_up{0.0f, 1.0f, 0.0f, 0.0f};
};

/// One straight step of a centre line: a unit rotation and a length.
class PathStep
{
public:
    Vector4 GetForward() const;
    Vector4 GetSide() const;
    Vector4 GetUp() const;
    RoadFrame GetFrame() const;

    float m_rotation[4];
    float m_length;
};
static_assert(sizeof(PathStep) == 20);

/// Where a distance lies along a run of path steps.
struct PathLocation
{
    static constexpr uint8_t kNoStep = 255;
    uint32_t m_step = kNoStep;
    float m_fraction = 0.0f;
    Vector4 m_stepStart{0.0f, 0.0f, 0.0f, 1.0f};
};

/// The nearest point of a path to a position.
struct PathNearest
{
    float m_parameter = 0.0f;
    float m_distanceSquared = 0.0f;
    Vector4 m_point{0.0f, 0.0f, 0.0f, 1.0f};
    uint32_t m_step = PathLocation::kNoStep;
    float m_fraction = 0.0f;
};

/// The geometry of a run of path steps from an origin, parameter u from 0 to 1 along `total`
/// metres.
namespace PathSegments
{
PathLocation Locate(const Vector4& origin, const PathStep* steps, uint32_t count, float distance);
Vector4 GetPositionAt(const Vector4& origin, const PathStep* steps, uint32_t count, float total, float u);
RoadFrame GetFrameAt(const PathStep* steps, uint32_t count, float total, float u);
RoadFrame GetFrameAtEnd(const PathStep* steps, uint32_t count, uint32_t end);
Vector4 GetEndPoint(const Vector4& origin, const PathStep* steps, uint32_t count, uint32_t end);
PathNearest FindNearestPoint(const Vector4& origin, const PathStep* steps, uint32_t count, float total,
                             const Vector4& position);
} // namespace PathSegments

/// One piece of a section's centre line.
class RoadSegment
{
public:
    Vector4 GetOrigin() const { return UnpackRoadPosition(m_packed); }
    const PathStep* GetSteps() const;
    uint32_t GetStepCount() const { return m_stepCount; }
    Vector4 GetPositionAt(float u) const;
    RoadFrame GetFrameAt(float u) const;
    PathNearest FindNearestPoint(const Vector4& position) const;

    uint32_t m_packed[2];
    float m_length;
    uint16_t m_firstStep;
    uint8_t m_stepCount;
    uint8_t m_roadClass;
};
static_assert(sizeof(RoadSegment) == 16);

/// The lateral profile of a lane-like path along a section.
class LaneShape
{
public:
    const RoadSection& GetSection() const;
    /// The sideways (x) and vertical (y) offsets in metres at section parameter t.
    void GetOffsetsAt(float t, float& sideways, float& vertical) const;
    Vector4 GetPositionAt(float t) const;
    Vector4 GetEndPoint(uint32_t end) const;
    RoadFrame GetFrameAt(float t) const;
    /// The point of the path at the section parameter nearest `position` (the offset does not move it).
    PathNearest FindNearestParameter(const Vector4& position) const;
    float GetStartSideways() const { return float(m_startSideways) * 0.01f; }

    int16_t m_startSideways;
    int16_t m_startVertical;
    uint16_t m_section;
    uint8_t m_offsetStepCount;
    uint8_t m_firstOffsetStep;
};
static_assert(sizeof(LaneShape) == 8);

/// A change of a lane-like path's offsets over one segment, metres.
struct LaneOffsetStep
{
    float m_sideways;
    float m_vertical;
};
static_assert(sizeof(LaneOffsetStep) == 8);

/// A vehicle lane of a section.
class RoadLane
{
public:
    bool IsTerminal() const { return (m_refBits & kLaneTerminalBit) != 0; }
    uint32_t GetLinkedCount() const { return m_refBits & 0x7F; }
    uint32_t GetConnectionCount() const { return m_connectionCount; }
    /// The linked-lane reference and connection n of the lane.
    uint16_t GetLinkedRef(uint32_t n) const;
    const class LaneConnection& GetConnection(uint32_t n) const;
    const RoadSection& GetSection() const { return m_shape.GetSection(); }
    Vector4 GetPositionAt(float t) const { return m_shape.GetPositionAt(t); }

    LaneShape m_shape;
    uint16_t m_firstLinked;
    uint16_t m_firstConnection;
    uint8_t m_refBits;
    uint8_t m_connectionCount;
};
static_assert(sizeof(RoadLane) == 14);

/// A turn from one lane into another through a junction.
class LaneConnection
{
public:
    Vector4 GetFirstControlPoint() const { return UnpackRoadPosition(m_packed); }
    Vector4 GetSecondControlPoint() const;
    float GetLength() const { return float(m_lengthBits & 0x3FFF) * 0.01f; }
    uint32_t GetRoadClass() const { return m_lengthBits >> 14; }
    uint32_t GetRelatedCount() const { return m_flags & 0xFF; }
    uint32_t GetFirstRelated() const { return (m_flags >> 8) & 0xFFFF; }
    uint32_t GetSourceEnd() const { return (m_flags >> 24) & 1; }
    uint32_t GetTargetEnd() const { return (m_flags >> 25) & 1; }
    uint32_t GetPriority() const { return (m_flags >> 26) & 3; }
    uint32_t GetIndicatorSide() const { return (m_flags >> 28) & 3; }
    const RoadLane& GetSourceLane() const;
    const RoadLane& GetTargetLane() const;

    uint32_t m_packed[2];
    int16_t m_secondDx;
    int16_t m_secondY;
    int16_t m_secondDz;
    uint16_t m_lengthBits;
    uint32_t m_flags;
    uint16_t m_sourceLane;
    uint16_t m_targetLane;
};
static_assert(sizeof(LaneConnection) == 24);

/// A pedestrian path along a section.
class RoadLinkRecord
{
public:
    LaneShape m_shape;
    uint16_t m_firstRef[2];
    uint16_t m_unsignalledCrossing[2];
    uint16_t m_signalledCrossing[2];
    uint8_t m_refCount[2];
};
static_assert(sizeof(RoadLinkRecord) == 22);

/// A crossing: the path on this side and the path on the other side (packed link references).
struct PedestrianCrossing
{
    uint16_t m_thisSide;
    uint16_t m_otherSide;
};
static_assert(sizeof(PedestrianCrossing) == 4);

/// A third kind of path along a section, with neither connections nor references.
using ExtraLaneShape = LaneShape;

/// Section flag bits of byte 35 and byte 34.
enum ERoadSectionFlag : uint32_t
{
    ERoadSectionFlag_End0 = 1u << 0,
    ERoadSectionFlag_End1 = 1u << 1,
    ERoadSectionFlag_Scheduler = 1u << 2,
    ERoadSectionFlag_FirstKind = 1u << 3,
    ERoadSectionFlag_SecondKind = 1u << 4,
    ERoadSectionFlag_Pedestrians = 1u << 5,
    ERoadSectionFlag_MeasureByPaths = 1u << 6,
    ERoadSectionFlag_Litter = 1u << 7,
};

/// One piece of street between two ends (end 0 at parameter 0, end 1 at parameter 1).
class RoadSection
{
public:
    static constexpr uint32_t kLitterFlags =
        ERoadSectionFlag_SecondKind | ERoadSectionFlag_Pedestrians | ERoadSectionFlag_Litter;

    uint32_t GetSegmentCount() const { return m_segmentBits & 0x3F; }
    bool HasFlag(uint32_t flags) const { return (m_flags & flags) == flags; }
    bool GetByte34Bit6() const { return (m_segmentBits & 0x40) != 0; }
    bool GetByte34Bit7() const { return (m_segmentBits & 0x80) != 0; }
    uint32_t GetRoadClass() const;

    const RoadSegment& GetSegment(uint32_t n) const;
    const RoadLane& GetLane(uint32_t direction, uint32_t n) const;
    const RoadLinkRecord& GetPedestrianPath(uint32_t n) const;
    const ExtraLaneShape& GetExtraShape(uint32_t n) const;
    uint16_t GetAdjacencyA(uint32_t end, uint32_t n) const;
    uint16_t GetAdjacencyB(uint32_t end, uint32_t n) const;
    /// The vehicle signal state word of an end; null without a signal there.
    const uint32_t* GetVehicleSignal(uint32_t end) const;
    const uint32_t* GetPedestrianSignal(uint32_t end) const;

    /// Geometry along the centre line at parameter t (distance t × length).
    Vector4 GetPositionAt(float t) const;
    Vector4 GetEndPosition(uint32_t end) const;
    RoadFrame GetFrameAt(float t) const;
    RoadFrame GetFrameAtEnd(uint32_t end) const;
    PathNearest FindNearestPoint(const Vector4& position) const;
    /// The nearest path of a kind: lanes of direction 0 then 1 (`direction` gets the lane's), the
    /// pedestrian paths, the extra shapes; null when the section has none of that kind.
    const RoadLane* FindNearestLane(const Vector4& position, PathNearest& nearest, uint32_t& direction) const;
    const RoadLinkRecord* FindNearestPedestrianPath(const Vector4& position, PathNearest& nearest) const;
    const ExtraLaneShape* FindNearestExtraShape(const Vector4& position, PathNearest& nearest) const;
    /// The nearest of all three kinds: the shape found (null when none) and direction 2 unless a lane won.
    const LaneShape* FindNearestAnyPath(const Vector4& position, PathNearest& nearest, uint32_t& direction) const;
    /// The segment and its local parameter that hold section parameter t; false without segments.
    bool LocateSegment(float t, uint32_t& segment, float& local) const;
    float GetInverseLength() const { return m_length > 0.00001f ? 1.0f / m_length : 0.0f; }

    float m_length;
    uint16_t m_firstAdjacencyA[2];
    uint16_t m_firstAdjacencyB[2];
    uint16_t m_firstLane[2];
    uint16_t m_firstSegment;
    uint16_t m_firstPedestrianPath;
    uint16_t m_firstExtraShape;
    uint8_t m_adjacencyACount[2];
    uint8_t m_adjacencyBCount[2];
    uint8_t m_laneCount[2];
    uint8_t m_vehicleSignal[2];
    uint8_t m_pedestrianSignal[2];
    uint8_t m_controller[2];
    uint8_t m_segmentBits;
    uint8_t m_flags;
    uint8_t m_pedestrianPathCount;
    uint8_t m_extraShapeCount;
    uint16_t m_padding;
};
static_assert(sizeof(RoadSection) == 40);

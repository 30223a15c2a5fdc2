/*
 * Turns a line-based text table describing the ring road into the packed road network that the AI
 * export writes. ParseTable checks each line and fills a Table, a builder lays the sections along
 * the sides of the square in DemoRing, and RoadNetworkWriter turns the finished tables into bytes.
 * The records refer to one another by index, so the build order matters: lanes must exist before
 * the turns that join them, and pavement paths before the crossings between them. Direction 0
 * drives the ring as south, east, north, west, which is anticlockwise seen from above, and
 * positive sideways offsets point out of the ring. Errors come back as a false result with a
 * message.
 */
#include "tools/content/DemoRoadData.h"

#include "tools/content/DemoFiles.h"
#include "tools/content/DemoGroundData.h"
#include "tools/content/DemoRing.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace DemoRoadData
{
namespace
{
// Listed in the order of ESide, because ReadSide turns the index of a match straight into the enum
// value and LayLines indexes the names by side for its message.
constexpr const char* kSideNames[ESide_Count] = {"South", "East", "North", "West"};
/// Flags of every ring section: scheduler, both kinds, pedestrians and litter.
constexpr uint8_t kSectionFlags = ERoadSectionFlag_Scheduler | ERoadSectionFlag_FirstKind |
                                  ERoadSectionFlag_SecondKind | ERoadSectionFlag_Pedestrians | ERoadSectionFlag_Litter;
// The class of a turn goes into the top two bits of a connection's 16-bit length word, so a class
// must stay within 0 to 3.
constexpr uint32_t kCornerClass = 2;
constexpr uint32_t kCrossingClass = 0;
/// The crossing's signal: controller 0's two phases, the vehicles' word and the pedestrians'.
constexpr uint8_t kVehicleWord = 0;
constexpr uint8_t kPedestrianWord = 1;
/// A quarter circle's Bézier handles, as a part of its radius.
constexpr float kQuarterHandle = 0.5523f;

// Reads one word and matches it exactly, case included. On a missing or unknown word it returns
// false and leaves `side` at ESide_Count, which is no side, so callers must test the result before
// using it.
bool ReadSide(std::istringstream& words, ESide& side)
{
    std::string name;
    words >> name;
    const auto* at = std::find(std::begin(kSideNames), std::end(kSideNames), name);
    side = ESide(at - std::begin(kSideNames));
    return at != std::end(kSideNames);
}

/// Where a section of the ring runs: its start and end on the centre line.
struct SectionLine
{
    Vector4 m_start;
    Vector4 m_end;
    // Unit vector from start to end, the way direction 0 drives; direction 1 uses its negative.
    Vector4 m_forward;
    float m_length = 0.0f;
};

/// The span of a side from its first corner cut to its last, in the direction 0 drives it.
void SideSpan(ESide side, float halfSide, float reach, float height, Vector4& from, Vector4& to)
{
    // Each side ends where the corner to the next one begins. With a corner cut of 24 the reach is
    // 400, so the south side runs from x -400 to 400 at z -424 and the east side starts at x 424,
    // z -400. The 24 m square between them is bridged only by the turns' curves.
    switch (side)
    {
    case ESide_South:
        from = {-reach, height, -halfSide, 1.0f};
        to = {reach, height, -halfSide, 1.0f};
        break;
    case ESide_East:
        from = {halfSide, height, -reach, 1.0f};
        to = {halfSide, height, reach, 1.0f};
        break;
    case ESide_North:
        from = {reach, height, halfSide, 1.0f};
        to = {-reach, height, halfSide, 1.0f};
        break;
    default:
        from = {-halfSide, height, reach, 1.0f};
        to = {-halfSide, height, -reach, 1.0f};
        break;
    }
}

/// A point of a cubic Bézier curve.
Vector4 Bezier(const Vector4 p[4], float t)
{
    const float u = 1.0f - t;
    Vector4 point = p[0].Scale3(u * u * u)
                        .Add3(p[1].Scale3(3.0f * u * u * t))
                        .Add3(p[2].Scale3(3.0f * u * t * t))
                        .Add3(p[3].Scale3(t * t * t));
    // The weighted sum is taken over x, y and z only, so w is set here to mark a point.
    point.w = 1.0f;
    return point;
}

// Sums 64 straight chords between evenly spaced parameters. A bent curve comes out very slightly
// short, a straight one right but for rounding.
float CurveLength(const Vector4 p[4])
{
    constexpr int kChords = 64;
    float length = 0.0f;
    Vector4 previous = p[0];
    for (int i = 1; i <= kChords; ++i)
    {
        const Vector4 next = Bezier(p, float(i) / float(kChords));
        length += next.Subtract(previous).Length3();
        previous = next;
    }
    return length;
}

// Holds references to the table and the output, so both must outlive it. The table must have
// passed ParseTable, since lookups here rely on its checks.
class NetworkBuilder
{
public:
    NetworkBuilder(const Table& table, float roadHeight, RoadNetworkTables& out)
        : m_table(table), m_height(roadHeight), m_out(out)
    {
    }

    // Each stage reads what earlier ones appended, so the order is fixed. All sections get their
    // lanes before AddTurns because a turn needs the lane indices on both sides of a junction,
    // including the one from the last section back to the first. On failure the output may hold
    // part of a network.
    bool Build(std::string& error)
    {
        m_out = RoadNetworkTables{};
        if (!LayLines(error))
            return false;
        const uint32_t count = uint32_t(m_table.m_sections.size());
        // Sized once up front, so references into the section list stay valid while the stages
        // append to the other lists.
        m_out.m_sections.assign(count, RoadSection{});
        for (uint32_t s = 0; s < count; ++s)
            AddSection(s);
        for (uint32_t s = 0; s < count; ++s)
            AddLanes(s);
        AddTurns();
        for (uint32_t s = 0; s < count; ++s)
            AddPaths(s);
        AddCrossingsAndSignals();
        AddGrid();
        return AddTrack(error);
    }

private:
    // Dereferences the search result without a test: ParseTable has already refused any section
    // whose kind is not in the table.
    const Table::Kind& KindOf(uint32_t section) const
    {
        const std::string& name = m_table.m_sections[section].m_kind;
        return *std::find_if(m_table.m_kinds.begin(), m_table.m_kinds.end(),
                             [&](const Table::Kind& kind) { return kind.m_name == name; });
    }

    // The sections form a closed ring in table order, so the last one's successor is section 0.
    // Adding `count` before subtracting in Previous keeps the unsigned value from wrapping below
    // zero at section 0.
    uint32_t Next(uint32_t section) const { return (section + 1) % uint32_t(m_table.m_sections.size()); }
    uint32_t Previous(uint32_t section) const
    {
        const auto count = uint32_t(m_table.m_sections.size());
        return (section + count - 1) % count;
    }
    // True when the crossing lies between this section and the next, that is, when both are on the
    // crossing's side. It is asked of the section before the gap, not the one after it.
    bool IsCrossing(uint32_t section) const
    {
        return m_table.m_hasCrossing && m_table.m_sections[section].m_side == m_table.m_crossingSide &&
               m_table.m_sections[Next(section)].m_side == m_table.m_crossingSide;
    }

    // Gives each section its stretch of centre line. Neighbouring table lines on the same side are
    // taken as one run: a run of one fills the whole side, and a run of two is allowed only where
    // the crossing parts it. Any other run is an error.
    bool LayLines(std::string& error)
    {
        const float halfSide = DemoRing::kCentreHalfSide;
        const float reach = halfSide - m_table.m_cornerCut;
        const auto count = uint32_t(m_table.m_sections.size());
        m_lines.resize(count);
        for (uint32_t s = 0; s < count;)
        {
            const ESide side = m_table.m_sections[s].m_side;
            uint32_t run = 1;
            while (s + run < count && m_table.m_sections[s + run].m_side == side)
                ++run;
            Vector4 from;
            Vector4 to;
            SideSpan(side, halfSide, reach, m_height, from, to);
            const Vector4 along = to.Subtract(from);
            const Vector4 forward = along.Divide3(along.Length3());
            if (run == 1)
                m_lines[s] = {from, to, forward, along.Length3()};
            else if (run == 2 && m_table.m_hasCrossing && m_table.m_crossingSide == side)
            {
                // The crossing parts the side: its centre is measured along the side's own axis.
                const float centre = m_table.m_crossingCentre;
                const float along0 = side == ESide_South || side == ESide_North ? from.x : from.z;
                // East along x and north along z count up on the south and east sides and down on
                // the other two, so the sign turns the crossing's coordinate into a distance
                // driven. With a reach of 400, a centre of 10 and a width of 4, the south side
                // gives (10 + 400) - 2 = 408 and the north side (10 - 400) x -1 - 2 = 388.
                const float sign = (side == ESide_South || side == ESide_East) ? 1.0f : -1.0f;
                const float startGap = (centre - along0) * sign - 0.5f * m_table.m_crossingWidth;
                const float endGap = startGap + m_table.m_crossingWidth;
                const float total = along.Length3();
                // Both parts must keep some length. The negated comparisons also refuse a value
                // that is not a number, which a plain `<=` would let through.
                if (!(startGap > 0.0f) || !(endGap < total))
                {
                    error = std::string(kTablePath) + ": the crossing does not lie inside its side";
                    return false;
                }
                Vector4 gapStart = from.Add3(forward.Scale3(startGap));
                Vector4 gapEnd = from.Add3(forward.Scale3(endGap));
                gapStart.w = gapEnd.w = 1.0f;
                m_lines[s] = {from, gapStart, forward, startGap};
                m_lines[s + 1] = {gapEnd, to, forward, total - endGap};
            }
            else
            {
                error = std::string(kTablePath) + ": the " + kSideNames[side] +
                        " side has more sections than its crossing parts it into";
                return false;
            }
            s += run;
        }
        return true;
    }

    // Writes the section as one straight segment with a single flat step. The first-index fields
    // are taken from the list sizes before the pushes, so the pushes must follow directly.
    void AddSection(uint32_t s)
    {
        const SectionLine& line = m_lines[s];
        RoadSection& section = m_out.m_sections[s];
        section = RoadSection{};
        section.m_length = line.m_length;
        section.m_firstSegment = uint16_t(m_out.m_segments.size());
        section.m_segmentBits = 1;
        section.m_flags = kSectionFlags;
        std::fill(std::begin(section.m_vehicleSignal), std::end(section.m_vehicleSignal), kNoSignal);
        std::fill(std::begin(section.m_pedestrianSignal), std::end(section.m_pedestrianSignal), kNoSignal);
        RoadSegment segment{};
        RoadNetworkWriter::PackPosition(line.m_start, segment.m_packed);
        segment.m_length = line.m_length;
        segment.m_firstStep = uint16_t(m_out.m_steps.size());
        segment.m_stepCount = 1;
        m_out.m_segments.push_back(segment);
        m_out.m_steps.push_back(RoadNetworkWriter::FlatStep(line.m_forward.x, line.m_forward.z, line.m_length));
        // Each end meets one neighbour, listed in both adjacency tables.
        const uint16_t neighbours[2] = {uint16_t(Previous(s) | kPackedEndBit), uint16_t(Next(s))};
        for (uint32_t end = 0; end < 2; ++end)
        {
            section.m_firstAdjacencyA[end] = uint16_t(m_out.m_adjacencyA.size());
            section.m_firstAdjacencyB[end] = uint16_t(m_out.m_adjacencyB.size());
            section.m_adjacencyACount[end] = 1;
            section.m_adjacencyBCount[end] = 1;
            m_out.m_adjacencyA.push_back(neighbours[end]);
            m_out.m_adjacencyB.push_back(neighbours[end]);
        }
        const Table::Kind& kind = KindOf(s);
        section.m_firstExtraShape = uint16_t(m_out.m_extraShapes.size());
        if (kind.m_parking > 0.0f)
        {
            // One parking strip on each side of the centre line: the outer one first, then its
            // mirror inside the ring. A kind without parking leaves the count at zero.
            for (const float sign : {1.0f, -1.0f})
                m_out.m_extraShapes.push_back(Shape(s, sign * kind.m_parking, 0.0f));
            section.m_extraShapeCount = 2;
        }
    }

    // Stores offsets as whole centimetres, cut towards zero so that a strip and its mirror match:
    // 4.75 m gives 475 and -475. The 16-bit fields hold a little over 327 m either way.
    static LaneShape Shape(uint32_t section, float sideways, float vertical)
    {
        LaneShape shape{};
        shape.m_startSideways = int16_t(std::trunc(sideways * 100.0f));
        shape.m_startVertical = int16_t(std::trunc(vertical * 100.0f));
        shape.m_section = uint16_t(section);
        return shape;
    }

    void AddLanes(uint32_t s)
    {
        const Table::Kind& kind = KindOf(s);
        RoadSection& section = m_out.m_sections[s];
        for (uint32_t direction = 0; direction < 2; ++direction)
        {
            section.m_firstLane[direction] = uint16_t(m_out.m_lanes.size());
            section.m_laneCount[direction] = uint8_t(kind.m_lanes.size());
            for (const float offset : kind.m_lanes)
            {
                RoadLane lane{};
                // The table gives offsets to the driver's right. Direction 1 faces the other way,
                // so its lanes take the negated offset and lie on the inner half of the road.
                lane.m_shape = Shape(s, direction == 0 ? offset : -offset, 0.0f);
                m_out.m_lanes.push_back(lane);
            }
        }
    }

    /// A lane's point and driving direction where it leaves (`leaving`) or enters its section.
    void LaneEnd(uint32_t laneIndex, uint32_t direction, bool leaving, Vector4& point, Vector4& forward,
                 uint32_t& end) const
    {
        const RoadLane& lane = m_out.m_lanes[laneIndex];
        const SectionLine& line = m_lines[lane.m_shape.m_section];
        // Direction 0 leaves at end 1 and enters at end 0; direction 1 does the reverse.
        end = (direction == 0) == leaving ? 1 : 0;
        // The driver's right in direction 0, which points out of the ring: on the south side
        // forward is +x and this is -z. A stored offset of 400 there puts the lane at z -428, and
        // -400 puts it at -420. The offset is read back from the stored centimetres, so a
        // connection meets the lane as it is written.
        const Vector4 side{line.m_forward.z, 0.0f, -line.m_forward.x, 0.0f};
        point = (end != 0 ? line.m_end : line.m_start).Add3(side.Scale3(float(lane.m_shape.m_startSideways) * 0.01f));
        point.w = 1.0f;
        forward = direction == 0 ? line.m_forward : line.m_forward.Negate3();
    }

    struct Turn
    {
        uint32_t m_source;
        uint32_t m_target;
        uint32_t m_direction;
        bool m_corner;
        uint32_t m_priority;
        // Counts positions in the unsorted list of turns; AddTurns translates it into a connection
        // index.
        int32_t m_partner; ///< the other turn of a merge, or -1
    };

    /// The turns from the lanes of `from` into the lanes of `to` (one direction at one junction).
    void Join(uint32_t fromSection, uint32_t toSection, uint32_t direction, bool corner, std::vector<Turn>& turns)
    {
        const RoadSection& from = m_out.m_sections[fromSection];
        const RoadSection& to = m_out.m_sections[toSection];
        const uint32_t m = from.m_laneCount[direction];
        const uint32_t n = to.m_laneCount[direction];
        const uint32_t fromFirst = from.m_firstLane[direction];
        const uint32_t toFirst = to.m_firstLane[direction];
        if (m == n)
        {
            for (uint32_t k = 0; k < m; ++k)
                turns.push_back({fromFirst + k, toFirst + k, direction, corner, 0, -1});
        }
        else if (n == 1)
        {
            // Lanes merging into one: related turns, the inner lane (nearest the ring's inside, the
            // smallest offset) first in line.
            const auto first = int32_t(turns.size());
            // Offsets are signed, so the smallest is the innermost in both directions. Offsets of
            // 2 and 5 make the 2 m lane inner in direction 0, but direction 1 stores them as -2
            // and -5 and the 5 m lane is inner. That lane's turn gets priority 1, the other 0.
            uint32_t inner = 0;
            for (uint32_t k = 1; k < m; ++k)
                if (m_out.m_lanes[fromFirst + k].m_shape.m_startSideways <
                    m_out.m_lanes[fromFirst + inner].m_shape.m_startSideways)
                    inner = k;
            // The two turns of a merge name each other: if four turns are already listed, the
            // first gets partner 5 and the second partner 4.
            for (uint32_t k = 0; k < m; ++k)
                turns.push_back({fromFirst + k, toFirst, direction, corner, k == inner ? 1u : 0u,
                                 m == 2 ? first + int32_t(1 - k) : -1});
        }
        else
        {
            // A lane splitting: a turn into each.
            for (uint32_t j = 0; j < m; ++j)
                for (uint32_t k = 0; k < n; ++k)
                    turns.push_back({fromFirst + j, toFirst + k, direction, corner, 0, -1});
        }
    }

    // Collects the turns of both directions at every junction, then writes them out grouped by
    // source lane, since a lane stores only a first connection and a count. Direction 1 drives the
    // junction backwards, from the next section into this one.
    void AddTurns()
    {
        std::vector<Turn> turns;
        for (uint32_t s = 0; s < m_out.m_sections.size(); ++s)
        {
            const uint32_t next = Next(s);
            const bool corner = !IsCrossing(s);
            Join(s, next, 0, corner, turns);
            Join(next, s, 1, corner, turns);
        }
        // A lane's turns are consecutive: ordered by source lane.
        std::vector<uint32_t> order(turns.size());
        for (uint32_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // Sorting indices instead of the turns keeps each partner number meaningful. The stable
        // sort keeps a splitting lane's turns in the order Join listed them.
        std::stable_sort(order.begin(), order.end(),
                         [&](uint32_t a, uint32_t b) { return turns[a].m_source < turns[b].m_source; });
        // The inverse of `order`: where each turn ends up. The connection list starts empty, so
        // this place is also the turn's connection index, known even for a partner not yet
        // written.
        std::vector<uint32_t> placed(turns.size());
        for (uint32_t i = 0; i < order.size(); ++i)
            placed[order[i]] = i;
        for (RoadLane& lane : m_out.m_lanes)
            lane.m_firstConnection = uint16_t(m_out.m_connections.size());
        for (const uint32_t t : order)
        {
            const Turn& turn = turns[t];
            RoadLane& lane = m_out.m_lanes[turn.m_source];
            if (lane.m_connectionCount == 0)
                lane.m_firstConnection = uint16_t(m_out.m_connections.size());
            ++lane.m_connectionCount;
            m_out.m_connections.push_back(Connection(turn, turn.m_partner >= 0 ? int32_t(placed[turn.m_partner]) : -1));
        }
    }

    // Builds the curve from the source lane's end to the target lane's start, leaving and arriving
    // along the driving directions, and packs it. A merge also appends its partner to the related
    // list, so this must be called once for each connection, in the order they are stored.
    LaneConnection Connection(const Turn& turn, int32_t partner)
    {
        Vector4 p[4];
        Vector4 startForward;
        Vector4 endForward;
        uint32_t sourceEnd = 0;
        uint32_t targetEnd = 0;
        LaneEnd(turn.m_source, turn.m_direction, true, p[0], startForward, sourceEnd);
        LaneEnd(turn.m_target, turn.m_direction, false, p[3], endForward, targetEnd);
        const float chord = p[3].Subtract(p[0]).Length3();
        // A quarter circle's chord is its radius times the root of two, so dividing gives the
        // radius back. With a corner cut of 24 and an outer lane at 4 m the radius is 28, the
        // chord about 39.6 and the handle about 15.5. At the crossing, handles of a third of the
        // chord give an evenly paced straight line when the lanes are in line.
        const float handle = turn.m_corner ? kQuarterHandle * chord / std::sqrt(2.0f) : chord / 3.0f;
        p[1] = p[0].Add3(startForward.Scale3(handle));
        p[2] = p[3].Subtract(endForward.Scale3(handle));
        p[1].w = p[2].w = 1.0f;
        LaneConnection connection{};
        RoadNetworkWriter::PackPosition(p[1], connection.m_packed);
        // The second control point is stored relative to the first as a reader will unpack it, so
        // the packing's rounding does not shift the second point too. Its height is absolute, not
        // a difference.
        const Vector4 first = UnpackRoadPosition(connection.m_packed);
        connection.m_secondDx = int16_t(std::lround((p[2].x - first.x) * 100.0f));
        connection.m_secondY = int16_t(std::trunc(p[2].y * 100.0f));
        connection.m_secondDz = int16_t(std::lround((p[2].z - first.z) * 100.0f));
        // Whole centimetres in the low 14 bits, capped at 16383 (163.83 m) so that a long curve
        // cannot spill into the class above them. A corner of 44 m stores 4400 + (2 << 14) =
        // 37168.
        const auto length = uint32_t(std::min(std::lround(CurveLength(p) * 100.0f), 0x3FFFL));
        connection.m_lengthBits = uint16_t(length | ((turn.m_corner ? kCornerClass : kCrossingClass) << 14));
        uint32_t related = 0;
        if (partner >= 0)
        {
            // Bit 0 is the count of related turns, here one, and the bits from 8 up hold its place
            // in the related list. That place must fit in 16 bits, as the end bits start at 24.
            related = 1u | (uint32_t(m_out.m_related.size()) << 8);
            m_out.m_related.push_back(uint16_t(partner));
        }
        connection.m_flags = related | (sourceEnd << 24) | (targetEnd << 25) | (turn.m_priority << 26);
        connection.m_sourceLane = uint16_t(turn.m_source);
        connection.m_targetLane = uint16_t(turn.m_target);
        return connection;
    }

    // Holds only because AddPaths runs once per section in order and adds exactly two paths each
    // time. It lets a path refer to the next section's paths before they exist.
    uint32_t PathIndex(uint32_t section, uint32_t side) const { return section * 2 + side; }

    void AddPaths(uint32_t s)
    {
        RoadSection& section = m_out.m_sections[s];
        section.m_firstPedestrianPath = uint16_t(m_out.m_paths.size());
        section.m_pedestrianPathCount = 2;
        const float offset = DemoRing::kRoadHalfWidth + DemoRing::kKerbWidth + m_table.m_pavementBeyond;
        for (uint32_t side = 0; side < 2; ++side)
        {
            RoadLinkRecord path{};
            // Side 0 is the pavement outside the ring and side 1 the one inside, each beyond the
            // road's half width and the kerb: 8 m plus the table's distance.
            path.m_shape = Shape(s, side == 0 ? offset : -offset, m_table.m_pavementHeight);
            // The pavement goes on round the ring on the same side of the street.
            const uint16_t continuations[2] = {uint16_t(PathIndex(Previous(s), side) | kPackedEndBit),
                                               uint16_t(PathIndex(Next(s), side))};
            for (uint32_t end = 0; end < 2; ++end)
            {
                path.m_firstRef[end] = uint16_t(m_out.m_pathRefs.size());
                path.m_refCount[end] = 1;
                m_out.m_pathRefs.push_back(continuations[end]);
                // No crossing until CrossAt fills in an end, which is why the paths are built
                // first.
                path.m_unsignalledCrossing[end] = kNoCrossing;
                path.m_signalledCrossing[end] = kNoCrossing;
            }
            m_out.m_paths.push_back(path);
        }
    }

    /// The crossings from both paths of a section end to each other.
    void CrossAt(uint32_t s, uint32_t end, bool signalled)
    {
        // Adds one record each way, so a walker on either pavement finds a crossing that starts
        // from its own path. Both halves carry the same end bit because both paths run the same
        // way along the section.
        for (uint32_t side = 0; side < 2; ++side)
        {
            const uint16_t endBit = end != 0 ? kPackedEndBit : 0;
            RoadLinkRecord& path = m_out.m_paths[PathIndex(s, side)];
            (signalled ? path.m_signalledCrossing : path.m_unsignalledCrossing)[end] =
                uint16_t(m_out.m_crossings.size());
            m_out.m_crossings.push_back(
                {uint16_t(PathIndex(s, side) | endBit), uint16_t(PathIndex(s, 1 - side) | endBit)});
        }
    }

    void AddCrossingsAndSignals()
    {
        for (uint32_t s = 0; s < m_out.m_sections.size(); ++s)
        {
            if (!IsCrossing(s))
                continue;
            const uint32_t next = Next(s);
            // The signals stand on both edges of the gap: the end of the section before it and the
            // start of the one after. Each edge also gets its own pair of crossings.
            for (const auto& [section, end] : {std::pair{s, 1u}, std::pair{next, 0u}})
            {
                RoadSection& record = m_out.m_sections[section];
                record.m_vehicleSignal[end] = kVehicleWord;
                record.m_pedestrianSignal[end] = kPedestrianWord;
                record.m_controller[end] = 0;
                CrossAt(section, end, true);
            }
            // One controller of two phases: the vehicles' green, then the pedestrians'.
            m_out.m_controllers.push_back({2, 0});
            m_out.m_signalStates = {ESignalState_Green, ESignalState_Red};
        }
        for (const std::string& name : m_table.m_plainCrossings)
        {
            // Crosses the street at both ends of each section with the given name. These use the
            // unsignalled fields, so they do not replace a signalled crossing at the same end.
            for (uint32_t s = 0; s < m_table.m_sections.size(); ++s)
                if (m_table.m_sections[s].m_name == name)
                {
                    CrossAt(s, 0, false);
                    CrossAt(s, 1, false);
                }
        }
    }

    // Graph 0 covers the whole ring. Its cells run west to east within a row and rows run south to
    // north, each cell holding a count and the start of its run in the shared section list.
    void AddGrid()
    {
        RoadNetworkTables::Graph& graph = m_out.m_graphs[0];
        graph.m_firstSection = 0;
        graph.m_sectionCount = uint32_t(m_out.m_sections.size());
        graph.m_minCellX = m_table.m_grid[0];
        graph.m_minCellZ = m_table.m_grid[1];
        graph.m_width = m_table.m_grid[2];
        graph.m_height = m_table.m_grid[3];
        // A section belongs to each cell its street (out to the pavements) reaches into.
        const float margin = DemoRing::kRoadHalfWidth + DemoRing::kKerbWidth + m_table.m_pavementBeyond;
        for (int32_t row = 0; row < graph.m_height; ++row)
            for (int32_t column = 0; column < graph.m_width; ++column)
            {
                const float west = float(graph.m_minCellX + column) * kRoadCellSize;
                const float south = float(graph.m_minCellZ + row) * kRoadCellSize;
                RoadGridCell cell{0, uint16_t(m_out.m_cellSections.size())};
                for (uint32_t s = 0; s < m_lines.size(); ++s)
                {
                    const SectionLine& line = m_lines[s];
                    const float x0 = std::min(line.m_start.x, line.m_end.x) - margin;
                    const float x1 = std::max(line.m_start.x, line.m_end.x) + margin;
                    const float z0 = std::min(line.m_start.z, line.m_end.z) - margin;
                    const float z1 = std::max(line.m_start.z, line.m_end.z) + margin;
                    // Compares the cell with the section's box, widened by the margin on all four
                    // sides, so a box also reaches a little past the section's ends. A section
                    // that spans several cells is listed in each.
                    if (x1 >= west && x0 < west + kRoadCellSize && z1 >= south && z0 < south + kRoadCellSize)
                    {
                        m_out.m_cellSections.push_back(uint16_t(s));
                        ++cell.m_count;
                    }
                }
                graph.m_cells.push_back(cell);
            }
    }

    // Graph 1 covers only the sections named as the track, and stays as it was reset when none are
    // named.
    bool AddTrack(std::string& error)
    {
        RoadNetworkTables::Graph& graph = m_out.m_graphs[1];
        if (m_table.m_track.empty())
            return true;
        std::vector<uint32_t> indices;
        for (const std::string& name : m_table.m_track)
        {
            const auto at = std::find_if(m_table.m_sections.begin(), m_table.m_sections.end(),
                                         [&](const Table::Section& section) { return section.m_name == name; });
            if (at == m_table.m_sections.end())
            {
                error = std::string(kTablePath) + ": the track names no section " + name;
                return false;
            }
            indices.push_back(uint32_t(at - m_table.m_sections.begin()));
        }
        // A graph stores a first section and a count, so the names must be consecutive in table
        // order. Sections 2, 3, 4 pass; the last section followed by section 0 does not, although
        // they meet on the road.
        for (uint32_t i = 1; i < indices.size(); ++i)
            if (indices[i] != indices[0] + i)
            {
                error = std::string(kTablePath) + ": the track's sections must follow one another";
                return false;
            }
        graph.m_firstSection = indices[0];
        graph.m_sectionCount = uint32_t(indices.size());
        return true;
    }

    const Table& m_table;
    float m_height;
    RoadNetworkTables& m_out;
    std::vector<SectionLine> m_lines;
};
} // namespace

// Checks lines one at a time, each handler returning an empty string when its line is sound. What
// depends on several lines is checked after the reading, so a section may come before the lanes of
// its kind.
bool ParseTable(const std::string& text, Table& table, std::string& error)
{
    table = Table();
    size_t number = 0;
    const bool read = DemoFiles::ParseTableLines(
        text, kTablePath, error, number, [&](const std::string& key, std::istringstream& words) {
            if (key == "Section")
            {
                Table::Section section;
                if (!(words >> section.m_name) || !ReadSide(words, section.m_side) || !(words >> section.m_kind))
                    return std::string("a section needs a name, a side (South, East, North, West) and a kind");
                table.m_sections.push_back(section);
                return std::string();
            }
            if (key == "Lanes" || key == "Parking")
            {
                std::string name;
                if (!(words >> name))
                    return key + " needs a kind";
                auto at = std::find_if(table.m_kinds.begin(), table.m_kinds.end(),
                                       [&](const Table::Kind& kind) { return kind.m_name == name; });
                // Either key may be the first to mention a kind. Adding it can move the list's
                // storage, so the iterator is taken again.
                if (at == table.m_kinds.end())
                {
                    table.m_kinds.push_back(Table::Kind{name, {}, 0.0f});
                    at = table.m_kinds.end() - 1;
                }
                float offset = 0.0f;
                while (words >> offset)
                {
                    if (!(offset > 0.0f && offset < DemoRing::kRoadHalfWidth))
                        return std::string("lanes and parking strips lie between the centre line and the kerb");
                    if (key == "Parking")
                        at->m_parking = offset;
                    else
                        at->m_lanes.push_back(offset);
                }
                // Lanes add up over all lines for the same kind, so a second line can push it over
                // the limit of two. A repeated parking offset replaces the earlier one instead.
                if (key == "Lanes" && (at->m_lanes.empty() || at->m_lanes.size() > 2))
                    return std::string("a kind has one or two lanes a direction");
                return std::string();
            }
            if (key == "CornerCut")
                return words >> table.m_cornerCut && table.m_cornerCut > 0.0f &&
                               table.m_cornerCut < DemoRing::kCentreHalfSide
                           ? std::string()
                           : std::string("the corner cut must lie inside the ring's half side");
            if (key == "Crossing")
            {
                // Cleared again if any part of the line is unsound, so the flag is set only with a
                // valid side, centre and width. Whether the gap fits within the side is left to
                // LayLines, as that depends on the corner cut.
                table.m_hasCrossing = ReadSide(words, table.m_crossingSide) &&
                                      words >> table.m_crossingCentre >> table.m_crossingWidth &&
                                      table.m_crossingWidth > 0.0f && std::fabs(table.m_crossingCentre) < 1.0e4f;
                return table.m_hasCrossing ? std::string()
                                           : std::string("a crossing needs a side, a centre and a width");
            }
            if (key == "Pavement")
                return words >> table.m_pavementBeyond >> table.m_pavementHeight && table.m_pavementBeyond >= 0.0f &&
                               table.m_pavementBeyond < 100.0f && std::fabs(table.m_pavementHeight) < 10.0f
                           ? std::string()
                           : std::string("the pavement needs its distance beyond the kerb and its height");
            if (key == "PlainCrossings" || key == "Track")
            {
                std::string name;
                // Names are collected unchecked, because the sections may come later in the text;
                // AddTrack looks up the track's names when the network is built.
                while (words >> name)
                    (key == "Track" ? table.m_track : table.m_plainCrossings).push_back(name);
                return std::string();
            }
            if (key == "Grid")
                return words >> table.m_grid[0] >> table.m_grid[1] >> table.m_grid[2] >> table.m_grid[3] &&
                               table.m_grid[2] > 0 && table.m_grid[3] > 0 && table.m_grid[2] <= 64 &&
                               table.m_grid[3] <= 64
                           ? std::string()
                           : std::string("the grid needs its first cell and its width and height (1-64)");
            return "unknown key " + key;
        });
    if (!read)
        return false;
    // At least one section keeps the ring's modulo arithmetic valid. The cap bounds the 16-bit
    // indices too: 64 sections with two lanes in each of two directions make at most 256 lanes.
    if (table.m_sections.empty() || table.m_sections.size() > 64)
        return DemoFiles::FailTableLine(kTablePath, number, "the ring needs one to 64 sections", error);
    // Catches both a kind that is never mentioned and one that has only a parking line. KindOf and
    // the cases in Join depend on this check.
    for (const Table::Section& section : table.m_sections)
        if (std::none_of(table.m_kinds.begin(), table.m_kinds.end(), [&](const Table::Kind& kind) {
                return kind.m_name == section.m_kind && !kind.m_lanes.empty();
            }))
            return DemoFiles::FailTableLine(kTablePath, number, "section " + section.m_name + " has no lanes", error);
    return true;
}

bool ReadTable(const std::filesystem::path& sourceDir, Table& table, std::string& error)
{
    return DemoFiles::ReadSourceTable(sourceDir, kTablePath, table, error, ParseTable);
}

// Replaces whatever `out` held. The table should come from ParseTable, and `roadHeight` becomes
// the y of every centre line.
bool BuildTables(const Table& table, float roadHeight, RoadNetworkTables& out, std::string& error)
{
    return NetworkBuilder(table, roadHeight, out).Build(error);
}

// `out` is assigned only once everything has succeeded, so a failure leaves the caller's bytes as
// they were.
bool BuildAiExport(const std::filesystem::path& sourceDir, std::vector<uint8_t>& out, std::string& error)
{
    Table table;
    DemoGroundData::Table ground;
    RoadNetworkTables tables;
    if (!ReadTable(sourceDir, table, error) || !DemoGroundData::ReadTable(sourceDir, ground, error))
        return false;
    // The centre line lies on the road's surface.
    if (!BuildTables(table, DemoGroundData::StoredHeight(ground, DemoGroundData::ESurface_Road), tables, error))
        return false;
    out = RoadNetworkWriter::Write(tables);
    return true;
}
} // namespace DemoRoadData

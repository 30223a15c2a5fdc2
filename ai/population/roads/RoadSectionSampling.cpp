/*
 * Finds where road sections cross horizontal circles and which stretches lie inside one circle but
 * outside another, then draws a random lane or path from the results. The gather functions look
 * sections up through the grid cells or the section range of graph 0, and SectionCircleCrossings
 * turns each centre line into crossing parameters. GatherSpawnIntervals passes those to
 * SectionPiecesInsideAOutsideB to get its intervals. Intervals suit PickRandomPath and crossings
 * suit PickWeightedPath; both leave the choice of lane to ChoosePath. No state is kept between
 * calls, but the results point at sections of the network, so they must not outlive it.
 */
#include "ai/population/roads/RoadSectionSampling.h"

#include "ai/population/roads/RoadGrid.h"
#include "core/maths/RandomGenerator.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
constexpr uint32_t kMaxSections = 64;
constexpr uint32_t kMaxCrossingsPerSection = 16;
// PickWeightedPath keeps its weights in a stack array of this size and ignores candidates beyond
// it.
constexpr uint32_t kMaxCandidates = 128;

/// The distinct sections met, the first 64.
class SectionSet
{
public:
    bool Add(const RoadSection* section)
    {
        // A full set refuses new sections just as it refuses known ones, so a caller that skips on
        // false handles at most 64 sections.
        if (m_count == kMaxSections || std::find(m_sections, m_sections + m_count, section) != m_sections + m_count)
            return false;
        m_sections[m_count++] = section;
        return true;
    }

private:
    const RoadSection* m_sections[kMaxSections] = {};
    uint32_t m_count = 0;
};

// Gives null for a cell outside the grid, so callers can probe neighbours without checking the
// bounds first.
const RoadGridCell* CellAt(const RoadNetwork& network, int32_t cx, int32_t cz)
{
    const RoadGraph& grid = network.GetGraph(0);
    // The subtraction is done in 64 bits because a far cell number minus a negative minimum could
    // overflow int32_t.
    const int64_t column = int64_t(cx) - grid.m_minCellX;
    const int64_t row = int64_t(cz) - grid.m_minCellZ;
    if (column < 0 || row < 0 || column >= grid.m_width || row >= grid.m_height)
        return nullptr;
    // Cells are stored row by row. With minimum cell (-4, -4) and width 10, cell (-2, -1) is
    // column 2 of row 3, index 32.
    return network.GetCells(0) + (row * grid.m_width + column);
}

/// Appends the crossings at the parameters (those that are finite numbers) up to the capacity;
/// answers the new count.
uint32_t AppendCrossingsAt(const RoadSection& section, const float* parameters, uint32_t found, const Vector4& centre,
                           float inverseRadius, SectionCrossing* out, uint32_t capacity, uint32_t count)
{
    for (uint32_t i = 0; i < found && count < capacity; ++i)
    {
        // A skipped parameter takes no slot in the output, so the crossings written stay
        // contiguous.
        if (!std::isfinite(parameters[i]))
            continue;
        const Vector4 point = section.GetPositionAt(parameters[i]);
        SectionCrossing& crossing = out[count++];
        crossing.m_section = &section;
        crossing.m_offsetX = point.x - centre.x;
        crossing.m_offsetZ = point.z - centre.z;
        // The direction has unit length only if inverseRadius is one over the radius of the circle
        // that gave the parameters; PickWeightedPath relies on that for its facing.
        crossing.m_directionX = crossing.m_offsetX * inverseRadius;
        crossing.m_directionZ = crossing.m_offsetZ * inverseRadius;
        crossing.m_parameter = parameters[i];
    }
    return count;
}

uint32_t AppendCrossings(const RoadSection& section, const Vector4& centre, float radiusSquared, float inverseRadius,
                         SectionCrossing* out, uint32_t capacity, uint32_t count)
{
    float parameters[kMaxCrossingsPerSection];
    bool inside = false;
    const uint32_t found =
        SectionCircleCrossings(section, centre, radiusSquared, parameters, kMaxCrossingsPerSection, inside);
    return AppendCrossingsAt(section, parameters, found, centre, inverseRadius, out, capacity, count);
}

// Must pass before RoadCellOf turns the centre into integer cells: NaN and infinity have no cell,
// and the bound of 1e9 is below the int32_t limit of about 2.1e9. Height is not tested, as the
// circles are horizontal.
bool FiniteCentre(const Vector4& centre)
{
    return std::isfinite(centre.x) && std::isfinite(centre.z) && std::fabs(centre.x) < 1.0e9f &&
           std::fabs(centre.z) < 1.0e9f;
}

/// The path of the kind on the section, chosen by the generator; false when it has none.
bool ChoosePath(const RoadSection& section, ERoadPathKind kind, RandomGenerator& random, RoadPathPick& pick)
{
    // Set before the section is known to have a path, so after a false answer the pick is partly
    // written and must not be used.
    pick.m_section = &section;
    if (kind == ERoadPathKind_Lane)
    {
        const uint32_t forward = section.m_laneCount[0];
        const uint32_t backward = section.m_laneCount[1];
        if (forward + backward == 0)
            return false;
        // The direction is drawn only when both have lanes, which also keeps the modulo below from
        // dividing by zero. A one-way section therefore takes one number from the generator and a
        // two-way section two.
        if (forward == 0)
            pick.m_direction = 1;
        else if (backward == 0)
            pick.m_direction = 0;
        else
            pick.m_direction = (random.Next() & 0x80000000u) == 0 ? 1 : 0;
        // Dividing by 32 drops the five lowest bits of the draw before the modulo picks the lane.
        const uint32_t lane = (random.Next() / 32) % section.m_laneCount[pick.m_direction];
        pick.m_path = &section.GetLane(pick.m_direction, lane).m_shape;
        return true;
    }
    const uint32_t count =
        kind == ERoadPathKind_PedestrianPath ? section.m_pedestrianPathCount : section.m_extraShapeCount;
    if (count == 0)
        return false;
    const uint32_t n = random.Next() % count;
    pick.m_path =
        kind == ERoadPathKind_PedestrianPath ? &section.GetPedestrianPath(n).m_shape : &section.GetExtraShape(n);
    // For paths other than lanes the direction is a reversal flag, drawn from the top bit after
    // the path itself. Swapping the two draws would change the results for a given generator
    // state.
    pick.m_direction = (random.Next() & 0x80000000u) == 0 ? 1 : 0;
    return true;
}

// Must count the same paths ChoosePath draws from: PickWeightedPath uses this as the weight, so a
// positive count has to mean that ChoosePath can succeed.
uint32_t PathCount(const RoadSection& section, ERoadPathKind kind)
{
    if (kind == ERoadPathKind_Lane)
        return uint32_t(section.m_laneCount[0]) + section.m_laneCount[1];
    return kind == ERoadPathKind_PedestrianPath ? section.m_pedestrianPathCount : section.m_extraShapeCount;
}
} // namespace

// Walks the centre line as a chain of straight steps, intersects each with the circle and converts
// the distance travelled into a section parameter. Once capacity is reached, further crossings are
// dropped.
uint32_t SectionCircleCrossings(const RoadSection& section, const Vector4& centre, float radiusSquared,
                                float* parameters, uint32_t capacity, bool& startInside)
{
    const Vector4 start = section.GetPositionAt(0.0f);
    const float dx = start.x - centre.x;
    const float dz = start.z - centre.z;
    // A start exactly on the circle counts as outside.
    startInside = dx * dx + dz * dz < radiusSquared;
    uint32_t count = 0;
    float before = 0.0f;
    const float inverse = section.GetInverseLength();
    for (uint32_t s = 0; s < section.GetSegmentCount(); ++s)
    {
        const RoadSegment& segment = section.GetSegment(s);
        Vector4 vertex = segment.GetOrigin();
        float along = 0.0f;
        for (uint32_t k = 0; k < segment.m_stepCount; ++k)
        {
            const PathStep& step = segment.GetSteps()[k];
            const Vector4 vector = step.GetForward().Scale3(step.m_length);
            float roots[2];
            const uint32_t found = IntersectSegmentCircle2D(vertex.Subtract(centre), vector, radiusSquared, roots);
            // The root is a fraction of the step. With 40 before the segment, 10 along it, a step
            // of 20 and a root of 0.5, the distance is 60; on a section 200 long that is parameter
            // 0.3.
            for (uint32_t i = 0; i < found && count < capacity; ++i)
                parameters[count++] = (before + along + step.m_length * roots[i]) * inverse;
            vertex = vertex.Add3(vector);
            vertex.w = 1.0f;
            along += step.m_length;
        }
        // Advances by the segment's own length rather than the sum of its steps, so a rounding
        // difference inside one segment does not shift the following ones.
        before += segment.m_length;
    }
    return count;
}

uint32_t GatherCircleCrossings(const RoadNetwork& network, const Vector4& centre, float radiusSquared,
                               float inverseRadius, SectionCrossing* out, uint32_t capacity)
{
    if (network.IsEmpty() || !FiniteCentre(centre))
        return 0;
    int32_t cx = 0;
    int32_t cz = 0;
    RoadCellOf(centre, cx, cz);
    const RoadGridCell* own = CellAt(network, cx, cz);
    if (own == nullptr)
        return 0;
    uint32_t count = 0;
    // Compares squares, so no root is needed. A radius of exactly one cell still takes the
    // single-cell path.
    if (radiusSquared <= kRoadCellSize * kRoadCellSize)
    {
        for (uint32_t i = 0; i < own->m_count; ++i)
            count = AppendCrossings(network.GetSection(network.GetCellSection(own->m_first + i)), centre, radiusSquared,
                                    inverseRadius, out, capacity, count);
        return count;
    }
    SectionSet seen;
    for (int32_t z = cz - 1; z <= cz + 1; ++z)
        for (int32_t x = cx - 1; x <= cx + 1; ++x)
        {
            const RoadGridCell* cell = CellAt(network, x, z);
            if (cell == nullptr)
                continue;
            for (uint32_t i = 0; i < cell->m_count; ++i)
            {
                const RoadSection& section = network.GetSection(network.GetCellSection(cell->m_first + i));
                // A section can be listed in several of the nine cells; the set keeps its
                // crossings from being reported once per cell.
                if (seen.Add(&section))
                    count = AppendCrossings(section, centre, radiusSquared, inverseRadius, out, capacity, count);
            }
        }
    return count;
}

uint32_t GatherAllCircleCrossings(const RoadNetwork& network, const Vector4& centre, float radiusSquared,
                                  float inverseRadius, SectionCrossing* out, uint32_t capacity)
{
    if (network.IsEmpty() || !FiniteCentre(centre))
        return 0;
    const uint32_t first = network.GetGraphFirstSection(0);
    // Limits the graph's range to the sections the network really has. Each index is visited once,
    // so no set of seen sections is needed here.
    const uint32_t last = std::min(first + network.GetGraph(0).m_sectionCount, network.GetSectionCount());
    uint32_t count = 0;
    for (uint32_t index = first; index < last && count < capacity; ++index)
        count = AppendCrossings(network.GetSection(index), centre, radiusSquared, inverseRadius, out, capacity, count);
    return count;
}

// Merges both crossing lists in one walk along the section. Every finite crossing flips the inside
// flag of its circle, and a piece is open while the walk is inside A and outside B. Example:
// starting inside A only, with A crossed at 0.7 and B at 0.2 and 0.4, the pieces are 0 to 0.2 and
// 0.4 to 0.7.
uint32_t SectionPiecesInsideAOutsideB(const float* onA, uint32_t countA, bool insideA, const float* onB,
                                      uint32_t countB, bool insideB, SectionPiece* pieces, uint32_t capacity)
{
    uint32_t count = 0;
    // Start of the open piece. It begins at 0 for a section that starts inside A and outside B,
    // where no crossing opens the piece.
    float from = 0.0f;
    // Only what lies on the section, and never a piece that is empty or runs backwards.
    const auto emit = [&](float to) {
        const float start = std::clamp(from, 0.0f, 1.0f);
        const float end = std::clamp(to, 0.0f, 1.0f);
        if (end > start && count < capacity)
            pieces[count++] = {start, end};
    };
    uint32_t ia = 0;
    uint32_t ib = 0;
    for (;;)
    {
        // Both lists are cleared of non-finite values before the comparison, since NaN compares
        // false with everything and would upset the merge order. A skipped value flips no flag.
        while (ia < countA && !std::isfinite(onA[ia]))
            ++ia;
        while (ib < countB && !std::isfinite(onB[ib]))
            ++ib;
        if (ia == countA && ib == countB)
            break;
        // The nearer crossing next; once one list is done, the other's.
        if (ib == countB || (ia < countA && onA[ia] <= onB[ib]))
        {
            // On a tie A goes first. If both circles are entered at the same parameter, a piece
            // opens and closes there, and emit drops it as empty.
            const float p = onA[ia++];
            // The flags still describe the stretch before the crossing here, so the open piece
            // must be emitted before the flip and a new one started after it.
            if (insideA && !insideB)
                emit(p);
            insideA = !insideA;
            if (insideA && !insideB)
                from = p;
        }
        else
        {
            const float p = onB[ib++];
            if (!insideB && insideA)
                emit(p);
            insideB = !insideB;
            if (!insideB && insideA)
                from = p;
        }
    }
    // A piece still open after the last crossing runs to the end of the section.
    if (insideA && !insideB)
        emit(1.0f);
    return count;
}

void GatherSpawnIntervals(const RoadNetwork& network, RoadSectionFilter filter, const Vector4& centreA, float a,
                          const Vector4& centreB, float b, SectionInterval* intervals, uint32_t intervalCapacity,
                          uint32_t& intervalCount, float& totalLength, SectionCrossing* crossings,
                          uint32_t crossingCapacity, uint32_t& crossingCount)
{
    // The outputs are reset before any early return, so a rejected call reads as empty results.
    // The negated comparisons below also reject a NaN radius.
    intervalCount = 0;
    totalLength = 0.0f;
    crossingCount = 0;
    if (network.IsEmpty() || !FiniteCentre(centreA) || !FiniteCentre(centreB) || !(a >= 0.0f) || !(a < 1.0e6f))
        return;
    // A zero radius gives directions of zero instead of a division by zero.
    const float inverseA = a > 0.0f ? 1.0f / a : 0.0f;
    int32_t x0 = 0, z0 = 0, x1 = 0, z1 = 0;
    // The two corners of the square round circle A give the range of cells it can touch.
    RoadCellOf({centreA.x - a, 0.0f, centreA.z - a, 1.0f}, x0, z0);
    RoadCellOf({centreA.x + a, 0.0f, centreA.z + a, 1.0f}, x1, z1);
    const RoadGraph& grid = network.GetGraph(0);
    // Only the cells of the grid can hold sections.
    z0 = std::max(z0, grid.m_minCellZ);
    x0 = std::max(x0, grid.m_minCellX);
    // Clamping also bounds the loop: a radius near the 1e6 limit would otherwise step through a
    // huge range of empty cells. A circle wholly off the grid leaves an empty range.
    z1 = std::min(z1, grid.m_minCellZ + grid.m_height - 1);
    x1 = std::min(x1, grid.m_minCellX + grid.m_width - 1);
    SectionSet seen;
    for (int32_t z = z0; z <= z1; ++z)
        for (int32_t x = x0; x <= x1; ++x)
        {
            const RoadGridCell* cell = CellAt(network, x, z);
            if (cell == nullptr)
                continue;
            for (uint32_t i = 0; i < cell->m_count; ++i)
            {
                const RoadSection& section = network.GetSection(network.GetCellSection(cell->m_first + i));
                // The filter runs first, so rejected sections do not use up the 64 places of the
                // set.
                if (!filter(section) || !seen.Add(&section))
                    continue;
                float onA[kMaxCrossingsPerSection];
                float onB[kMaxCrossingsPerSection];
                bool insideA = false;
                bool insideB = false;
                const uint32_t countA =
                    SectionCircleCrossings(section, centreA, a * a, onA, kMaxCrossingsPerSection, insideA);
                const uint32_t countB =
                    SectionCircleCrossings(section, centreB, b * b, onB, kMaxCrossingsPerSection, insideB);
                // Every finite crossing with circle A is reported, even one that lies inside
                // circle B.
                crossingCount = AppendCrossingsAt(section, onA, countA, centreA, inverseA, crossings, crossingCapacity,
                                                  crossingCount);
                // Two lists of 16 crossings cut a section into at most 33 stretches, so this array
                // cannot run out.
                SectionPiece pieces[2 * kMaxCrossingsPerSection + 1];
                const uint32_t pieceCount = SectionPiecesInsideAOutsideB(onA, countA, insideA, onB, countB, insideB,
                                                                         pieces, uint32_t(std::size(pieces)));
                for (uint32_t n = 0; n < pieceCount && intervalCount < intervalCapacity; ++n)
                {
                    const float length = pieces[n].m_to - pieces[n].m_from;
                    intervals[intervalCount++] = {&section, pieces[n].m_from, length};
                    // The interval keeps its length as a fraction of the section, while the total
                    // is in metres: 0.25 of an 80 metre section adds 20. Intervals that did not
                    // fit are not counted.
                    totalLength += length * section.m_length;
                }
            }
        }
}

bool PickRandomPath(const SectionInterval* candidates, uint32_t count, ERoadPathKind kind, RandomGenerator& random,
                    RoadPathPick& pick)
{
    if (count == 0)
        return false;
    // Each interval is equally likely whatever its length. A section without a path of the kind
    // fails the call; no other candidate is tried.
    const SectionInterval& candidate = candidates[random.Next() % count];
    if (candidate.m_section == nullptr || !ChoosePath(*candidate.m_section, kind, random, pick))
        return false;
    // A start of 0.2, a length of 0.5 and a draw of 0.4 give parameter 0.4.
    pick.m_parameter = candidate.m_start + random.NextUnitFloat() * candidate.m_length;
    return true;
}

bool PickWeightedPath(const SectionCrossing* candidates, uint32_t count, float viewThreshold, float viewX, float viewZ,
                      ERoadPathKind kind, RandomGenerator& random, RoadPathPick& pick)
{
    count = std::min(count, kMaxCandidates);
    float weights[kMaxCandidates];
    float sum = 0.0f;
    for (uint32_t i = 0; i < count; ++i)
    {
        float weight = candidates[i].m_section != nullptr ? float(PathCount(*candidates[i].m_section, kind)) : 0.0f;
        if (viewThreshold > 1.0f)
        {
            const float d = viewX * candidates[i].m_directionX + viewZ * candidates[i].m_directionZ;
            // The fourth power strongly favours crossings straight along the view: at a facing of
            // 0.5 the weight falls to a sixteenth. Crossings beside or behind get zero.
            weight = d > 0.00001f ? weight * d * d * d * d : 0.0f;
        }
        weights[i] = weight;
        sum += weight;
    }
    // Also catches an empty list, for which count - 1 below would wrap around, and a NaN sum.
    if (!(sum > 0.0f))
        return false;
    // Walks the weights until the draw is used up. With weights 2, 1 and 3 and a unit draw of
    // 0.75, the draw of 4.5 falls to 2.5, 1.5 and -1.5, which picks the third.
    float draw = random.NextUnitFloat() * sum;
    uint32_t chosen = count - 1;
    for (uint32_t i = 0; i < count; ++i)
    {
        draw -= weights[i];
        if (draw <= 0.0f)
        {
            chosen = i;
            break;
        }
    }
    if (!ChoosePath(*candidates[chosen].m_section, kind, random, pick))
        return false;
    pick.m_parameter = candidates[chosen].m_parameter;
    return true;
}

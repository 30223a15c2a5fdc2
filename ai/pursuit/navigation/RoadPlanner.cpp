/*
 * Finds ways over the road network, either as the graph behind a PathSearch, through Expand and
 * Estimate, or one random step at a time through ChooseNext. Both draw their neighbours from
 * Candidates and share the acceptance rules, turn costs and avoid penalties, so a change to one of
 * these shifts planned routes and random wandering alike. ChooseNext also advances the random
 * generator, which makes its choices depend on the seed and on the order of calls.
 */
#include "ai/pursuit/navigation/RoadPlanner.h"

namespace
{
constexpr float kRightAngleTolerance = 1.0e-4f;

/// The rest of the span's element from t1 to its end, in the same direction.
RoadSpan RestOfElement(const RoadSpan& span)
{
    // Travel ends at 1 going forward and at 0 reversed: a forward span that stops at 0.4 leaves
    // 0.4 to 1. The direction is then copied outright rather than left to follow from the two
    // values.
    RoadSpan rest = RoadSpan::Between(span.m_section, span.m_lane, span.m_t1, span.m_reversed != 0 ? 0.0f : 1.0f);
    rest.m_reversed = span.m_reversed;
    return rest;
}
} // namespace

RoadPlanner::RoadPlanner(const RoadNetwork* network, uint32_t seed) : m_network(network), m_random(seed)
{
}

RoadQueryResult RoadPlanner::FindSection(const Vector4& position, bool firstKind, bool secondKind) const
{
    if (m_network == nullptr)
        return RoadQueryResult{};
    return m_network->FindNearestSection(position, firstKind, secondKind);
}

// Size comes from the lanes of both directions together, the against bit from the direction of
// travel alone. With 3 lanes one way and 0 the other, the section is narrow forward, and narrow
// and against when reversed. Sections without lanes never get the against bit.
uint8_t RoadPlanner::ClassBits(const RoadSection& section, bool reversed)
{
    const uint32_t total = uint32_t(section.m_laneCount[0]) + section.m_laneCount[1];
    if (total == 0)
        return section.m_pedestrianPathCount > 0 ? ERoadClassBit_Paths : ERoadClassBit_Bare;
    const uint8_t size = total >= 4 ? ERoadClassBit_Wide : ERoadClassBit_Narrow;
    return section.m_laneCount[reversed ? 1 : 0] > 0 ? size : uint8_t(size | ERoadClassBit_Against);
}

// The mask lists refused classes: one shared bit is enough to turn a section down. In first-kind
// mode neither the mask nor the second kind is looked at.
bool RoadPlanner::AcceptsSection(const RoadSection& section, bool reversed) const
{
    if (m_firstKindOnly != 0)
        return section.HasFlag(ERoadSectionFlag_FirstKind);
    return section.HasFlag(ERoadSectionFlag_SecondKind) && (ClassBits(section, reversed) & m_classMask) == 0;
}

float RoadPlanner::TurnCost(const RoadSpan& from, const RoadSpan& to) const
{
    const float d = from.EndDirection().Dot3(to.StartDirection());
    // A right angle is no sharp turn, though the directions' rounding may leave d a hair below 0.
    if (m_noSharpTurns != 0 && d < -kRightAngleTolerance)
        return kNoWay;
    // For unit directions, straight on costs 30, a right angle 60 and turning back 90. It is never
    // zero, so it can also serve as a weight in ChooseNext.
    return (2.0f - d) * 30.0f;
}

float RoadPlanner::AvoidPenalty(const RoadSpan& span) const
{
    float sum = 0.0f;
    if (span.m_section == nullptr)
        return sum;
    for (uint32_t i = 0; i < m_avoidCount; ++i)
    {
        const RoadAvoidTarget& target = m_avoid[i];
        if (!(target.m_rangeSquared > 0.0f))
            continue;
        const float q = span.m_section->FindNearestPoint(target.m_position).m_distanceSquared;
        // Full strength at the target, falling with the squared distance to nothing at the range.
        // With range 20, strength 50 and distance 10 it is (1 - 100 / 400) × 50 = 37.5. Beyond the
        // range it would go negative and make the road cheaper, hence the cut at 0.
        const float penalty = (1.0f - q / target.m_rangeSquared) * target.m_strength;
        sum += penalty > 0.0f ? penalty : 0.0f;
    }
    return sum;
}

float RoadPlanner::TransitionCost(const RoadSpan& from, const RoadSpan& to) const
{
    // Length and avoidance are charged for the element being entered, so the one being left is not
    // paid for again.
    return TurnCost(from, to) + LengthCost(to) + AvoidPenalty(to);
}

// Prices a step by the same rules as Expand: an unfinished element leads to its own rest alone, a
// finished one to its accepted neighbours other than itself. The two have to change together.
float RoadPlanner::DirectCost(const RoadSpan& from, const RoadSpan& to) const
{
    if (!from.ReachesEnd())
        return RestOfElement(from) == to ? TransitionCost(from, to) : 999999.875f;
    RoadSpan candidates[kMaxCandidates];
    const uint32_t count = Candidates(from, candidates, true, false);
    for (uint32_t i = 0; i < count; ++i)
        if (candidates[i] == to && !(candidates[i] == from))
            return TransitionCost(from, to);
    return 999999.875f;
}

float RoadPlanner::Estimate(const RoadSpan& span, const RoadSpan& goal) const
{
    if (span.m_section == nullptr || goal.m_section == nullptr)
        return kNoWay;
    const Vector4 a = span.m_section->GetEndPosition(span.ExitEnd());
    const Vector4 b = goal.m_section->GetEndPosition(goal.ExitEnd());
    const Vector4 gap = a.Subtract(b);
    // This is the squared distance, not the distance: a gap of 100 gives 10000 against turn costs
    // of 30 to 90. It pulls the search hard toward the goal, and the path found need not be the
    // cheapest. A start more than about 707 away exceeds kSearchFarEstimate, which turns on the
    // search's duplicate check.
    return gap.Dot3(gap);
}

// A span on a lane continues by lane connections and then linked lanes, one without a lane by the
// sections next to its exit end. Refused candidates take no room; once the array is full, later
// ones are dropped, so the order decides which are lost. secondKindOnly has no effect without
// acceptedOnly.
uint32_t RoadPlanner::Candidates(const RoadSpan& span, RoadSpan out[kMaxCandidates], bool acceptedOnly,
                                 bool secondKindOnly) const
{
    uint32_t count = 0;
    if (span.m_section == nullptr || m_network == nullptr)
        return 0;
    const auto offer = [&](const RoadSpan& candidate) {
        if (count >= kMaxCandidates || candidate.m_section == nullptr)
            return;
        if (acceptedOnly)
        {
            const bool reversed = candidate.m_reversed != 0;
            const bool accepted = secondKindOnly ? candidate.m_section->HasFlag(ERoadSectionFlag_SecondKind)
                                                 : AcceptsSection(*candidate.m_section, reversed);
            if (!accepted)
                return;
        }
        out[count++] = candidate;
    };
    if (span.m_lane != nullptr)
    {
        const RoadLane& lane = *span.m_lane;
        for (uint32_t n = 0; n < lane.GetConnectionCount(); ++n)
        {
            const LaneConnection& connection = lane.GetConnection(n);
            const RoadLane& target = connection.GetTargetLane();
            RoadSpan next = RoadSpan::Whole(&target.GetSection(), &target, connection.GetTargetEnd() != 0);
            next.m_connection = &connection;
            offer(next);
        }
        for (uint32_t n = 0; n < lane.GetLinkedCount(); ++n)
        {
            // A packed reference holds the index in its low part and, in one bit, the end, which
            // here sets whether the lane is run in reverse.
            const uint16_t reference = lane.GetLinkedRef(n);
            const RoadLane& target = m_network->GetLane(reference & kPackedIndexMask);
            RoadSpan next = RoadSpan::Whole(&target.GetSection(), &target, (reference & kPackedEndBit) != 0);
            next.m_laneRef = reference;
            offer(next);
        }
        return count;
    }
    const RoadSection& section = *span.m_section;
    const uint32_t end = span.ExitEnd();
    for (uint32_t n = 0; n < section.m_adjacencyBCount[end]; ++n)
    {
        const uint16_t reference = section.GetAdjacencyB(end, n);
        offer(RoadSpan::Whole(&m_network->GetSection(reference & kPackedIndexMask), nullptr,
                              (reference & kPackedEndBit) != 0));
    }
    for (uint32_t n = 0; n < section.m_adjacencyACount[end]; ++n)
    {
        const uint16_t reference = section.GetAdjacencyA(end, n);
        offer(RoadSpan::Whole(&m_network->GetSection(reference & kPackedIndexMask), nullptr,
                              (reference & kPackedEndBit) != 0));
    }
    return count;
}

bool RoadPlanner::Expand(Search& search, const RoadSpan& span, float g)
{
    // No successors, yet true: false would tell the search that its pool ran dry and end it.
    if (span.m_section == nullptr)
        return true;
    if (!span.ReachesEnd())
    {
        const RoadSpan rest = RestOfElement(span);
        return search.AddSuccessor(rest, g + TransitionCost(span, rest));
    }
    RoadSpan candidates[kMaxCandidates];
    const uint32_t count = Candidates(span, candidates, true, false);
    for (uint32_t i = 0; i < count; ++i)
    {
        // A section can be its own neighbour; following it would only lengthen the path without
        // getting anywhere.
        if (candidates[i] == span)
            continue;
        if (!search.AddSuccessor(candidates[i], g + TransitionCost(span, candidates[i])))
            return false;
    }
    return true;
}

bool RoadPlanner::ChooseNext(const RoadSpan& span, RoadSpan& out, bool avoid, bool turnWeighting)
{
    if (span.m_section == nullptr)
        return false;
    if (!span.ReachesEnd())
    {
        out = RestOfElement(span);
        return true;
    }
    RoadSpan candidates[kMaxCandidates];
    // Taken unfiltered, so that a true dead end can be told from neighbours that are merely
    // refused.
    uint32_t count = Candidates(span, candidates, false, false);
    if (count == 0)
    {
        // A dead end of the graph: the element again, the same way.
        candidates[0] = RoadSpan::Whole(span.m_section, span.m_lane, span.m_reversed != 0);
        count = 1;
    }
    RoadSpan accepted[kMaxCandidates];
    uint32_t acceptedCount = 0;
    // The second pass runs only when the usual rules accept nothing, and then takes any section of
    // the second kind, whatever its class. No candidate can therefore be listed twice.
    for (const bool secondKindOnly : {false, true})
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            const RoadSection& section = *candidates[i].m_section;
            const bool ok = secondKindOnly ? section.HasFlag(ERoadSectionFlag_SecondKind)
                                           : AcceptsSection(section, candidates[i].m_reversed != 0);
            if (ok)
                accepted[acceptedCount++] = candidates[i];
        }
        if (acceptedCount > 0)
            break;
    }
    float weights[kMaxCandidates];
    float lowest = 1.0f;
    for (uint32_t i = 0; i < acceptedCount; ++i)
        weights[i] = 1.0f;
    if (avoid)
    {
        lowest = kNoWay;
        for (uint32_t i = 0; i < acceptedCount; ++i)
        {
            weights[i] = AvoidPenalty(accepted[i]);
            lowest = weights[i] < lowest ? weights[i] : lowest;
        }
    }
    if (m_noSharpTurns != 0)
        for (uint32_t i = 0; i < acceptedCount; ++i)
            if (TurnCost(span, accepted[i]) >= kNoWay)
                weights[i] = kNoWay;
    // Up to here a weight is a penalty, low being good; now it becomes a share in the draw.
    // Penalties of 10, 10.5 and 20 give a limit of 11, so the first two stay and the third drops
    // to 0. With a lowest of 0, any penalty at all rules a candidate out. Under turn weighting a
    // right angle (60) is drawn twice as often as straight on (30).
    if (avoid || turnWeighting || m_noSharpTurns != 0)
        for (uint32_t i = 0; i < acceptedCount; ++i)
            weights[i] = weights[i] > 1.1f * lowest ? 0.0f : (turnWeighting ? TurnCost(span, accepted[i]) : 1.0f);
    float sum = 0.0f;
    for (uint32_t i = 0; i < acceptedCount; ++i)
        sum += weights[i];
    // Weights 30 and 60 with a draw of 0.5 give u = 45; taking off 30 leaves 15, so the second is
    // chosen. The generator advances even when there is a single choice.
    float u = m_random.NextUnitFloat() * sum;
    int32_t chosen = -1;
    for (uint32_t i = 0; i < acceptedCount; ++i)
    {
        if (!(weights[i] > 0.0f))
            continue;
        chosen = int32_t(i); // the last weighted one, should rounding leave u above 0
        u -= weights[i];
        if (u <= 0.0f)
            break;
    }
    // Nothing was accepted or every weight fell to 0; out is left untouched.
    if (chosen < 0)
        return false;
    out = accepted[chosen];
    return true;
}

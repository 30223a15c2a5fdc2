#pragma once

#include "ai/population/roads/RoadNetwork.h"
#include "ai/pursuit/navigation/PathSearch.h"
#include "ai/pursuit/navigation/RoadSpan.h"
#include "core/maths/RandomGenerator.h"

#include <cstdint>

/// Road classes of a section as seen from a travel direction (bits of the class mask).
enum ERoadClassBit : uint8_t
{
    ERoadClassBit_Wide = 1,    ///< lanes, 4 or more in all, at least one in the travel direction
    ERoadClassBit_Narrow = 2,  ///< lanes, fewer than 4 in all, at least one in the travel direction
    ERoadClassBit_Against = 4, ///< lanes, none in the travel direction (with Wide or Narrow)
    ERoadClassBit_Paths = 8,   ///< no lanes, pedestrian paths
    ERoadClassBit_Bare = 16,   ///< no lanes, no pedestrian paths
    ERoadClassBit_All = 31,
};

/// Something the current vehicle AI keeps away from when it chooses roads.
struct RoadAvoidTarget
{
    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    float m_strength = 0.0f;
    float m_rangeSquared = 0.0f;
};

/// The rules of the road graph for the vehicle AI: which spans may follow which, what a step costs
/// and what to avoid. One lives in the vehicle AI manager; each vehicle AI writes its settings into
/// it before planning.
class RoadPlanner
{
public:
    using Search = PathSearch<RoadSpan, RoadPlanner>;
    static constexpr uint32_t kMaxCandidates = 10;
    static constexpr float kNoWay = 999999.0f;

    RoadPlanner(const RoadNetwork* network, uint32_t seed);

    void SetNetwork(const RoadNetwork* network) { m_network = network; }
    const RoadNetwork* GetNetwork() const { return m_network; }
    void SetAvoidList(const RoadAvoidTarget* targets, uint32_t count)
    {
        m_avoid = targets;
        m_avoidCount = targets != nullptr ? count : 0;
    }

    /// The nearest section of the kinds wanted, its parameter, squared distance and point.
    RoadQueryResult FindSection(const Vector4& position, bool firstKind, bool secondKind) const;
    /// The class bits of the section travelled in the direction.
    static uint8_t ClassBits(const RoadSection& section, bool reversed);
    bool AcceptsSection(const RoadSection& section, bool reversed) const;

    float TurnCost(const RoadSpan& from, const RoadSpan& to) const;
    float LengthCost(const RoadSpan& span) const { return span.Length(); }
    float AvoidPenalty(const RoadSpan& span) const;
    float TransitionCost(const RoadSpan& from, const RoadSpan& to) const;
    /// TransitionCost when `to` follows `from` directly, else 999999.875.
    float DirectCost(const RoadSpan& from, const RoadSpan& to) const;

    bool Equal(const RoadSpan& a, const RoadSpan& b) const { return a == b; }
    /// The squared distance between the exit ends of the two spans' sections.
    float Estimate(const RoadSpan& span, const RoadSpan& goal) const;
    /// The successors of a span for the search.
    bool Expand(Search& search, const RoadSpan& span, float g);
    /// A random successor, weighted by avoidance and turns; false when none is chosen.
    bool ChooseNext(const RoadSpan& span, RoadSpan& out, bool avoid, bool turnWeighting);

    /// The spans that may follow a span reaching an element end (at most 10); with `secondKindOnly`
    /// the class mask is not asked.
    uint32_t Candidates(const RoadSpan& span, RoadSpan out[kMaxCandidates], bool acceptedOnly,
                        bool secondKindOnly) const;

    uint8_t m_classMask = 0;
    uint8_t m_noSharpTurns = 0;
    uint8_t m_firstKindOnly = 0;

private:
    const RoadNetwork* m_network = nullptr;
    RandomGenerator m_random;
    const RoadAvoidTarget* m_avoid = nullptr;
    uint32_t m_avoidCount = 0;
};

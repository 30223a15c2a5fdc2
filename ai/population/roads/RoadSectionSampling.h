#pragma once

#include "core/maths/GroundPlaneGeometry.h"
#include "ai/population/roads/RoadNetwork.h"

#include <cstdint>

class RandomGenerator;

/// A piece of a section: from its start parameter on for its parameter length.
struct SectionInterval
{
    const RoadSection* m_section = nullptr;
    float m_start = 0.0f;
    float m_length = 0.0f;
};

/// Where a section crosses a circle: the offset from the centre, that offset over the radius (the
/// outward direction) and the section parameter.
struct SectionCrossing
{
    const RoadSection* m_section = nullptr;
    float m_offsetX = 0.0f;
    float m_offsetZ = 0.0f;
    float m_directionX = 0.0f;
    float m_directionZ = 0.0f;
    float m_parameter = 0.0f;
};

/// The kinds of path a pick chooses.
enum ERoadPathKind : uint32_t
{
    ERoadPathKind_Lane = 0,
    ERoadPathKind_PedestrianPath = 1,
    ERoadPathKind_ExtraShape = 2,
};

/// What a pick chose: the section, its path (lane direction, or the reversal flag of the others)
/// and the parameter.
struct RoadPathPick
{
    const RoadSection* m_section = nullptr;
    const LaneShape* m_path = nullptr;
    uint32_t m_direction = 0;
    float m_parameter = 0.0f;
};

/// The crossings of a section's centre line with a horizontal circle (at most `capacity`, in order
/// along it): their section parameters; `startInside` tells whether its start lies inside.
uint32_t SectionCircleCrossings(const RoadSection& section, const Vector4& centre, float radiusSquared,
                                float* parameters, uint32_t capacity, bool& startInside);

/// The crossings of the sections near the centre with the circle: those of the centre's cell when
/// the squared radius is at most one cell's, else of the 3 × 3 cells around it.
uint32_t GatherCircleCrossings(const RoadNetwork& network, const Vector4& centre, float radiusSquared,
                               float inverseRadius, SectionCrossing* out, uint32_t capacity);

/// The crossings of every first-graph section with the circle, wherever the circle reaches (for
/// circles wider than the grid cell round the centre).
uint32_t GatherAllCircleCrossings(const RoadNetwork& network, const Vector4& centre, float radiusSquared,
                                  float inverseRadius, SectionCrossing* out, uint32_t capacity);

/// A piece of a section between two of its parameters.
struct SectionPiece
{
    float m_from = 0.0f;
    float m_to = 0.0f;
};

/// The pieces of one section inside circle A and outside circle B (at most `capacity`; answers
/// their count), from the parameters where its centre line crosses each circle, in order along it,
/// and whether its start lies inside each. A crossing that is not a finite number is left out, each
/// list is read within its count whatever order it holds, and every piece lies within [0, 1] and is
/// not empty.
uint32_t SectionPiecesInsideAOutsideB(const float* onA, uint32_t countA, bool insideA, const float* onB,
                                      uint32_t countB, bool insideB, SectionPiece* pieces, uint32_t capacity);

/// The pieces of the accepted sections near centre A inside circle (A, a) and outside circle (B, b),
/// with their total length in metres, and the crossings with circle A.
void GatherSpawnIntervals(const RoadNetwork& network, RoadSectionFilter filter, const Vector4& centreA, float a,
                          const Vector4& centreB, float b, SectionInterval* intervals, uint32_t intervalCapacity,
                          uint32_t& intervalCount, float& totalLength, SectionCrossing* crossings,
                          uint32_t crossingCapacity, uint32_t& crossingCount);

/// A random path of the kind on a random candidate, at a random parameter of its range.
bool PickRandomPath(const SectionInterval* candidates, uint32_t count, ERoadPathKind kind, RandomGenerator& random,
                    RoadPathPick& pick);
/// A path of the kind on a candidate chosen by its number of such paths (times the fourth power of
/// its facing against the view direction when the threshold is above 1), at its own parameter.
bool PickWeightedPath(const SectionCrossing* candidates, uint32_t count, float viewThreshold, float viewX, float viewZ,
                      ERoadPathKind kind, RandomGenerator& random, RoadPathPick& pick);

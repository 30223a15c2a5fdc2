#pragma once

#include <cstdint>

/// A distance milestone: the band of miles driven in which the reward is earned, and the text (of
/// string-table slot 0) announcing it.
struct DistanceMilestone
{
    float m_fromMiles;
    float m_toMiles;   ///< exclusive
    int32_t m_reward;
    int32_t m_textId;
};

inline constexpr float kMilesPerMetre = 0.0006213712f;

/// The first milestone whose band holds the miles, or null.
const DistanceMilestone* FindDistanceMilestone(float miles);

/// The level index after an era switch: level 0 (the era "Now") and level 1 (the era "Then") trade
/// places; a damaged index of any other value goes to level 0 rather than below it.
int SwitchedEraLevelIndex(int index);

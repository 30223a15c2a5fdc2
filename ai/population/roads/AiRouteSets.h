#pragma once

#include "ai/population/roads/RoadRoute.h"

#include <cstdint>

class RoadNetwork;

/// The three predefined routes of the vehicle AI: fixed city points snapped to their nearest road
/// sections (null where none answered), rebuilt whenever a network becomes current.
class AiRouteSets
{
public:
    static constexpr uint32_t kSetCount = 3;
    static constexpr uint32_t kSetSizes[kSetCount] = {36, 45, 40};

    /// The points of a set (y 0, w 1).
    static const Vector4* GetPoints(uint32_t set);
    /// The sections of a set, one per point.
    static const RoadSection* const* GetSections(uint32_t set);
    static uint32_t GetSize(uint32_t set) { return kSetSizes[set < kSetCount ? set : 0]; }
};

/// Stores for each of `count` points the nearest section of either kind (null for none).
void SnapPointsToSections(const Vector4* points, uint32_t count, const RoadNetwork& network,
                          const RoadSection** sections);
/// Fills the three sets' section tables from the network.
void BuildAiRouteSets(const RoadNetwork& network);
/// Rebuilds the two track routes through graph 1's sections of two or more direction-0 lanes.
void BuildTrackRoutes(const RoadNetwork& network);
/// Track route 0 or 1.
const RoadRoute& GetTrackRoute(uint32_t index);
/// Empties the section tables and the track routes (their network is going).
void ClearAiRouteSets();

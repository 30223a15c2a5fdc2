#pragma once

#include <cstdint>

struct LitterPatch;
struct Vector4;

/// Appends to `out` (room for `capacity`) the litter strips along the road sections of the
/// current network's first-graph grid cell holding `point` that carry litter (flags 35.4, 35.5
/// and 35.7), swept segment by segment, those starting within 100 m of the point; answers how many.
uint32_t GatherRoadLitterPatches(const Vector4& point, LitterPatch* out, uint32_t capacity);

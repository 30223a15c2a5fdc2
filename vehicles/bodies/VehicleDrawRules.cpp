/*
 * Pure calculations for vehicle drawing: model ids are packed from bit fields, and detail, blur,
 * fade and flash levels come from handling values or the arguments. No state is kept, so results
 * depend on the inputs alone.
 */
#include "vehicles/bodies/VehicleDrawRules.h"

#include "vehicles/HandlingBlock.h"
#include "vehicles/PackedColour.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace VehicleDrawRules
{
namespace
{
constexpr uint32_t kContainerBase = 0x2001;
constexpr uint32_t kContainerStride = 124;
constexpr uint32_t kModelIndexMask = 0xFFF;
constexpr uint32_t kNodeModelMask = 0x3FF;
constexpr float kFacingLimit = 0.25882f;
} // namespace

uint32_t VehicleModelContainerId(uint32_t modelId)
{
    const uint32_t model = modelId & 0xFFFFu;
    // The low 12 bits are the model index and the top 4 the variant: 0x1002 gives 0x2001 + 124 × 2
    // + 1 = 0x20FA. A variant is at most 15, below the stride of 124, and the sum wraps at 16
    // bits.
    return (kContainerBase + kContainerStride * (model & kModelIndexMask) + (model >> 12)) & 0xFFFFu;
}

uint32_t PackVehicleModelId(uint32_t index, uint32_t modelId)
{
    return VehicleModelContainerId(modelId) << 16 | (index & kNodeModelMask);
}

Vector4 ColourOfWord(uint32_t colour)
{
    return DecodePackedColour(colour);
}

float LevelScreenSize(float threshold)
{
    if (!(threshold > 0.0f))
        return std::numeric_limits<float>::infinity();
    return 3.0f / (threshold * kQuarterTurn);
}

int32_t DetailLevel(const HandlingBlock& handling, float screenSize)
{
    int32_t level = 0;
    // Thresholds 1, 2 and 4 give sizes of about 1.91, 0.95 and 0.48, so a screen size of 0.6 is
    // level 2. A threshold of 0 is infinite and is passed at any finite size.
    while (level < 3 && LevelScreenSize(handling.GetFloat(kFirstThresholdValue + level)) > screenSize)
        ++level;
    return level;
}

float LampSpriteFade(float screenSize, float a, float b)
{
    // Equal bounds would divide by zero below.
    if (b == a)
        return 1.0f;
    const float k = 1.0f - (screenSize - a) / (b - a);
    return std::clamp(k, 0.0f, 1.0f);
}

float BeaconFlashLevel(int32_t nodeId, float phase)
{
    // The two pairs always add up to 1: at phase 0.25 lamps 80 and 81 are at 0.25, lamps 82 and 83
    // at 0.75.
    if (nodeId == 80 || nodeId == 81)
        return phase <= 1.0f ? phase : 2.0f - phase;
    if (nodeId == 82 || nodeId == 83)
        return phase > 1.0f ? phase - 1.0f : 1.0f - phase;
    return 1.0f;
}

bool IsLampFacingAway(const Vector4& viewDirection, int32_t nodeId)
{
    switch (nodeId)
    {
    // The two ranges overlap, so for z from -0.25882 to 0.25882 both groups count as facing away.
    case 9: case 50: case 51: case 70: case 71:
        return viewDirection.z <= kFacingLimit;
    case 10: case 11: case 12: case 13: case 46: case 47: case 48: case 49: case 78: case 79:
        return viewDirection.z >= -kFacingLimit;
    default:
        return false;
    }
}

int32_t WheelBlurLevel(const HandlingBlock& handling, float spin, float scale)
{
    // The sign is dropped, so both spin directions blur alike.
    const float x = std::fabs(spin) * scale * kBlurSpinFactor;
    int32_t level = 0;
    // Counting stops at the first threshold not reached, so the values need to rise from 161 to
    // 163.
    while (level < 3 && x >= handling.GetFloat(kFirstBlurValue + level))
        ++level;
    return level;
}

bool IsSirenLamp(int32_t nodeId)
{
    return nodeId >= 80 && nodeId <= 83;
}
} // namespace VehicleDrawRules

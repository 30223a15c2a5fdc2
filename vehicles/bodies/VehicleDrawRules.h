#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

struct HandlingBlock;

/// The rules of vehicle drawing that depend on numbers alone: packed model ids, colour words,
/// level-of-detail modes, blur and beacon levels.
namespace VehicleDrawRules
{
/// The draw modes of the four detail levels: full, reduced, far, farthest.
inline constexpr int32_t kModeFull = 2;
inline constexpr int32_t kModeReduced = 4;
inline constexpr int32_t kModeFar = 8;
inline constexpr int32_t kModeFarthest = 1;
inline constexpr int32_t kModeOfLevel[4] = {kModeFull, kModeReduced, kModeFar, kModeFarthest};
/// Handling values of the three level thresholds.
inline constexpr int32_t kFirstThresholdValue = 235;
inline constexpr float kQuarterTurn = 1.5707964f;
/// Handling values of the three wheel-blur thresholds and the wheel spin scale drawing uses.
inline constexpr int32_t kFirstBlurValue = 161;
inline constexpr float kBlurSpinScale = 0.018f;
inline constexpr float kBlurSpinFactor = 10.185916f;

/// The 32-bit model handle of node model `index` of the vehicle model `modelId`: the container id
/// (0x2001 + 124 × model index + variant, 16 bits) over the node's model index (10 bits).
uint32_t PackVehicleModelId(uint32_t index, uint32_t modelId);
/// The container id alone.
uint32_t VehicleModelContainerId(uint32_t modelId);

/// (red, green, blue, alpha) of a handling colour word (DecodePackedColour).
Vector4 ColourOfWord(uint32_t colour);

/// The screen size at which a threshold value t is reached: 3 / (t × π/2); a threshold of 0 or
/// below is never reached (infinite).
float LevelScreenSize(float threshold);
/// How many of the thresholds of handling values 235, 236 and 237 the screen size stays below
/// before it first reaches one (0-3).
int32_t DetailLevel(const HandlingBlock& handling, float screenSize);
/// The fade of the far lamp sprite: 1 − (s − a) / (b − a) clamped to [0, 1]; 1 when b = a.
float LampSpriteFade(float screenSize, float a, float b);

/// The flash level of a lamp of the flash phase [0, 2): ids 80 and 81 rise to 1 at phase 1 and
/// fall back, ids 82 and 83 the other way round; other lamps 1.
float BeaconFlashLevel(int32_t nodeId, float phase);
/// Whether the lamp looks away from a viewer along `viewDirection` (in the vehicle's frame):
/// front lamps when its z is at most 0.25882, rear lamps when at least −0.25882.
bool IsLampFacingAway(const Vector4& viewDirection, int32_t nodeId);
/// How many of handling values 161, 162 and 163 the spin reaches in turn (0-3).
int32_t WheelBlurLevel(const HandlingBlock& handling, float spin, float scale);

bool IsSirenLamp(int32_t nodeId);
} // namespace VehicleDrawRules

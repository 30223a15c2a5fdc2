#pragma once

#include "vehicles/HandlingBlock.h"

#include <cstdint>

/// One value of a preset that differs from the defaults.
struct HandlingOverride
{
    int32_t m_index;
    float m_value;
};

/// The handling presets a definition starts from: the defaults, changed per class group.
enum EHandlingPreset : int32_t
{
    EHandlingPreset_Default = 0,
    EHandlingPreset_Heavy, ///< classes 5, 11 and 13
    EHandlingPreset_Class6,
    EHandlingPreset_Large,     ///< classes 2 and 7
    EHandlingPreset_Motorbike, ///< classes 3, 9 and 10
    EHandlingPreset_Class4,
    EHandlingPreset_ReferenceA, ///< selected by the car dynamics' handling mode
    EHandlingPreset_ReferenceB,
    EHandlingPreset_Count,
};

/// The 293 default handling values.
const HandlingBlock& VehicleDefaultHandling();
/// A preset: the defaults with its overrides.
const HandlingBlock& HandlingPresetBlock(EHandlingPreset preset);
/// The values in which a preset differs from the defaults, and their count.
const HandlingOverride* HandlingPresetOverrides(EHandlingPreset preset, int32_t& count);

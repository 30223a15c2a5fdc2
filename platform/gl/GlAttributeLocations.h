#pragma once

#include "platform/graphics/GraphicsDrawTypes.h"

#include <cstdint>

/// The fixed attribute location of every vertex element the game declares, by declaration
/// usage and usage index. Shaders and the vertex declarations agree on these numbers, so a
/// declaration never needs the program it is drawn with.
enum EGlAttributeLocation : int32_t
{
    EGlAttributeLocation_None = -1,
    EGlAttributeLocation_Position0 = 0,
    EGlAttributeLocation_BlendWeight = 1,
    EGlAttributeLocation_BlendIndices = 2,
    EGlAttributeLocation_Normal0 = 3,
    EGlAttributeLocation_Colour0 = 4,
    EGlAttributeLocation_Colour1 = 5,
    EGlAttributeLocation_Tangent = 6,
    EGlAttributeLocation_Binormal = 7,
    EGlAttributeLocation_TexCoord0 = 8,   ///< TEXCOORD0-3 are 8-11
    EGlAttributeLocation_Position1 = 12,
    EGlAttributeLocation_Position2 = 13,
    EGlAttributeLocation_Normal1 = 14,
    EGlAttributeLocation_Count = 15,
};

/// The location of the element of a usage and usage index; EGlAttributeLocation_None for one
/// no shader reads.
EGlAttributeLocation GlAttributeLocationOf(EDeclUsage usage, uint32_t usageIndex);

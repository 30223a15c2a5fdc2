/*
 * Turns a vertex element's usage and index into its fixed attribute location with a plain switch
 * that keeps no state; pairs without a location give EGlAttributeLocation_None.
 */
#include "platform/gl/GlAttributeLocations.h"

namespace
{
constexpr uint32_t kTexCoordSets = 4;
}

EGlAttributeLocation GlAttributeLocationOf(EDeclUsage usage, uint32_t usageIndex)
{
    switch (usage)
    {
    case EDeclUsage_Position:
        // The three positions have locations 0, 12 and 13, which do not follow one another, so
        // each index is matched by itself instead of being added to a base.
        if (usageIndex == 0)
            return EGlAttributeLocation_Position0;
        if (usageIndex == 1)
            return EGlAttributeLocation_Position1;
        if (usageIndex == 2)
            return EGlAttributeLocation_Position2;
        return EGlAttributeLocation_None;
    case EDeclUsage_Normal:
        if (usageIndex == 0)
            return EGlAttributeLocation_Normal0;
        if (usageIndex == 1)
            return EGlAttributeLocation_Normal1;
        return EGlAttributeLocation_None;
    case EDeclUsage_Colour:
        if (usageIndex == 0)
            return EGlAttributeLocation_Colour0;
        if (usageIndex == 1)
            return EGlAttributeLocation_Colour1;
        return EGlAttributeLocation_None;
    case EDeclUsage_TexCoord:
        // Index 2 gives 8 + 2 = 10. Index 4 would give 12, the location of Position1, so the bound
        // keeps texture coordinates off other elements.
        return usageIndex < kTexCoordSets
                   ? static_cast<EGlAttributeLocation>(EGlAttributeLocation_TexCoord0 + usageIndex)
                   : EGlAttributeLocation_None;
    case EDeclUsage_BlendWeight:
        return usageIndex == 0 ? EGlAttributeLocation_BlendWeight : EGlAttributeLocation_None;
    case EDeclUsage_BlendIndices:
        return usageIndex == 0 ? EGlAttributeLocation_BlendIndices : EGlAttributeLocation_None;
    case EDeclUsage_Tangent:
        return usageIndex == 0 ? EGlAttributeLocation_Tangent : EGlAttributeLocation_None;
    case EDeclUsage_Binormal:
        return usageIndex == 0 ? EGlAttributeLocation_Binormal : EGlAttributeLocation_None;
    default:
        return EGlAttributeLocation_None;
    }
}

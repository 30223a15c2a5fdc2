/*
 * Turns the raw type word and mask bytes of a model material into what drawing needs: a render
 * bin, a blend mode and a byte of render flags. The bin comes from a table indexed by material
 * type, with exceptions for certain types that depend on alpha and cutout bits; the blend mode and
 * flags come from the upper bits of the type word. Building a runtime material copies the record,
 * classifies it, then adjusts the result for alpha and decal materials, so the adjustments rely on
 * the classification being done first. The functions keep no state and leave the record untouched.
 */
#include "render/resources/ModelMaterial.h"

#include "render/resources/ModelFormat.h"
#include "render/device/RenderFlags.h"
#include "render/device/RenderStateBlocks.h"

namespace
{
// Render bin of material types 0-63.
constexpr uint8_t kBinOfType[MaterialBins::kTableTypes] = {
    0,  1,  23, 19, 10, 28, 15, 43, 42, 78, 76, 80, 57, 58, 59, 60,   // 0-15
    61, 62, 63, 64, 20, 14, 26, 16, 10, 22, 3,  2,  65, 66, 38, 67,   // 16-31
    68, 43, 31, 21, 82, 39, 91, 13, 73, 77, 79, 81, 69, 70, 71, 56,   // 32-47
    12, 83, 84, 85, 86, 87, 88, 89, 90, 24, 25, 41, 74, 75, 11, 27,   // 48-63
};

// Type-word flag bits, named after the render flag or blend mode they give.
constexpr uint32_t kCutoutFlag = 0x4000;
// Counts as a cutout bit for types 6 and 24 only; type 4 looks at 0x4000 alone.
constexpr uint32_t kCutoutFlagAlternate = 0x2000;
constexpr uint32_t kClampUFlag = 0x100;
constexpr uint32_t kClampVFlag = 0x200;
constexpr uint32_t kTwoSidedFlag = 0x400;
constexpr uint32_t kZWriteOff02Flag = 0x8000;
constexpr uint32_t kAdditiveFlag = 0x10000;
constexpr uint32_t kReverseSubtractFlag = 0x20000;
constexpr uint32_t kZWriteOff01Flag = 0x40000;

// Its low two bits are 01, but it is stored together with a second mask of 0, so a material
// rewritten with it no longer passes MaterialHasAlpha.
constexpr uint8_t kAlphaCutoutMask0 = 0x81;
constexpr uint8_t kDecalByte2 = 4;
constexpr uint8_t kOpaqueByte2 = 2;

// Both scanned ranges include their end points: 57-71 and 76-82.
constexpr uint8_t kFirstScannedBin = 57;
constexpr uint8_t kLastScannedBin = 71;
constexpr uint8_t kFirstScannedBin2 = 76;
constexpr uint8_t kLastScannedBin2 = 82;
}

// Both masks must have a bit set among their low two; 0x81 with 0 gives false, 0x81 with 2 gives
// true.
bool MaterialHasAlpha(uint8_t mask0, uint8_t mask1)
{
    return (mask0 & 0x3u) != 0 && (mask1 & 0x3u) != 0;
}

// The range check comes before the table read, as the table covers types 0-63 only. Alpha matters
// for types 4, 5, 6 and 24: type word 0x4004 gives kOpaqueCutoutBin without alpha, but the table's
// bin 10 with it.
uint8_t RenderBinForMaterial(uint32_t typeWord, bool alpha)
{
    const uint32_t type = typeWord & MaterialBins::kTypeMask;
    if (type >= MaterialBins::kTableTypes)
        return MaterialBins::kHighTypeBin;
    if (type == 5)
        return alpha ? MaterialBins::kHighTypeBin : MaterialBins::kType5OpaqueBin;
    if (!alpha)
    {
        if (type == 4 && (typeWord & kCutoutFlag) != 0)
            return MaterialBins::kOpaqueCutoutBin;
        if ((type == 6 || type == 24) && (typeWord & (kCutoutFlag | kCutoutFlagAlternate)) != 0)
            return MaterialBins::kOpaqueCutoutBin;
    }
    return kBinOfType[type];
}

// With clampMapping false the clamp bits are ignored entirely, so they cannot turn the blend mode
// into a flagged one either.
MaterialClassification ClassifyMaterial(uint8_t mask0, uint8_t mask1, uint32_t typeWord, bool clampMapping)
{
    MaterialClassification result;
    result.m_renderBin = RenderBinForMaterial(typeWord, MaterialHasAlpha(mask0, mask1));
    uint8_t flags = 0;
    if (clampMapping)
    {
        if ((typeWord & kClampUFlag) != 0)
            flags |= RenderFlag::kClampU;
        if ((typeWord & kClampVFlag) != 0)
            flags |= RenderFlag::kClampVW;
    }
    if ((typeWord & kZWriteOff02Flag) != 0)
        flags |= RenderFlag::kZWriteOff02;
    if ((typeWord & kAdditiveFlag) != 0)
        flags |= RenderFlag::kAdditive;
    if ((typeWord & kReverseSubtractFlag) != 0)
        flags |= RenderFlag::kReverseSubtract;
    if ((typeWord & kZWriteOff01Flag) != 0)
        flags |= RenderFlag::kZWriteOff01;
    uint8_t mode = (typeWord & kTwoSidedFlag) != 0 ? EBlendMode_TwoSided : EBlendMode_Plain;
    // Any flag, even a clamp alone, selects the flagged variant: 0x10400 (two-sided and additive)
    // ends as EBlendMode_TwoSidedFlagged.
    if (flags != 0)
        mode = mode == EBlendMode_Plain ? EBlendMode_Flagged : EBlendMode_TwoSidedFlagged;
    // Has to follow the mode choice, because it replaces bin, mode and flags together; clamp flags
    // are dropped too.
    if (result.m_renderBin == MaterialBins::kBinRule21 && (flags & RenderFlag::kReverseSubtract) != 0 &&
        (flags & RenderFlag::kZWriteOff02) != 0)
    {
        result.m_renderBin = MaterialBins::kBinRule21Target;
        mode = EBlendMode_Plain;
        flags = 0;
    }
    result.m_blendMode = mode;
    result.m_renderFlags = flags;
    return result;
}

ModelMaterial MakeModelMaterial(const ModelMaterialRecord& record)
{
    ModelMaterial material;
    material.m_mask0 = record.m_mask0;
    material.m_mask1 = record.m_mask1;
    material.m_byte2 = record.m_byte2;
    material.m_flagByte = record.m_flagByte;
    material.m_typeWord = record.m_typeWord;
    material.m_sortValue = record.m_sortValue;
    material.m_flagWordHigh = record.m_flagWordHigh;
    const MaterialClassification classified =
        ClassifyMaterial(record.m_mask0, record.m_mask1, record.m_typeWord, true);
    material.m_renderBin = classified.m_renderBin;
    material.m_blendMode = classified.m_blendMode;
    material.m_renderFlags = classified.m_renderFlags;

    // Keeps the record's byte 2 before the steps below overwrite it.
    material.m_byte7 = material.m_byte2;
    // Bit 0 of the flag byte takes precedence over the masks: such a material skips the alpha
    // adjustments even when MaterialHasAlpha would hold.
    if ((material.m_flagByte & 0x1u) != 0)
    {
        material.m_byte2 = kOpaqueByte2;
    }
    else if (MaterialHasAlpha(material.m_mask0, material.m_mask1))
    {
        // The masks are rewritten here, so alpha must not be tested again afterwards: the new pair
        // reads as having none.
        if (material.m_renderBin == MaterialBins::kBinAlphaCutout)
        {
            material.m_renderBin = MaterialBins::kBinAlphaCutoutTarget;
            material.m_mask0 = kAlphaCutoutMask0;
            material.m_mask1 = 0;
            material.m_byte2 = 0;
            material.m_flagByte = 1;
        }
        else if (material.m_blendMode == EBlendMode_Plain)
        {
            material.m_blendMode = EBlendMode_Opaque;
        }
        else if (material.m_blendMode == EBlendMode_TwoSided)
        {
            material.m_blendMode = EBlendMode_OpaqueTwoSided;
            material.m_renderFlags |= RenderFlag::kTwoSided;
        }
        else if (material.m_blendMode == EBlendMode_Flagged)
        {
            // The flags found by classification stay as they are, and kTwoSided is not added.
            // EBlendMode_TwoSidedFlagged matches no branch and passes through unchanged.
            material.m_blendMode = EBlendMode_OpaqueTwoSided;
        }
    }
    // Runs last so that it can take back the opaque mode set above, and its byte 2 value replaces
    // whatever an earlier branch stored.
    if (material.m_renderBin == MaterialBins::kBinDecal)
    {
        if (material.m_blendMode == EBlendMode_Opaque)
            material.m_blendMode =
                material.m_renderFlags == RenderFlag::kTwoSided ? EBlendMode_TwoSided : EBlendMode_Plain;
        material.m_renderFlags &= uint8_t(~RenderFlag::kBlendOff);
        material.m_byte2 = kDecalByte2;
    }
    return material;
}

bool IsScannedMaterialBin(uint8_t bin)
{
    return (bin >= kFirstScannedBin && bin <= kLastScannedBin) || (bin >= kFirstScannedBin2 && bin <= kLastScannedBin2);
}

#include "render/resources/ModelMaterial.h"

#include "render/resources/ModelFormat.h"

namespace
{
// Render bin of material types 0-63.
constexpr uint8_t kBinOfType[MaterialBins::kTableTypes] = {
    0,  1,  23, 19, 10, 28, 15, 43, 42, 78, 76, 80, 57, 58, 59, 60,   // 0-15
    61, 62, 63, 64, 20, 14, 26, 16, 10, 22, 3,  2,  65, 66, 38, 67,   // 16-31
    68, 43, 31, 21, 82, 39, 91, 13, 73, 77, 79, 81, 69, 70, 71, 56,   // 32-47
    12, 83, 84, 85, 86, 87, 88, 89, 90, 24, 25, 41, 74, 75, 11, 27,   // 48-63
};

// Type-word flag bits.
constexpr uint32_t kCutoutFlag = 0x4000;
constexpr uint32_t kCutoutFlagAlternate = 0x2000;
constexpr uint32_t kClampUFlag = 0x100;
constexpr uint32_t kClampVFlag = 0x200;
constexpr uint32_t kBlendFlag = 0x400;
constexpr uint32_t kNoCullFlag = 0x8000;
constexpr uint32_t kNoDepthWriteFlag = 0x10000;
constexpr uint32_t kAdditiveFlag = 0x20000;
constexpr uint32_t kDepthBiasFlag = 0x40000;

constexpr uint8_t kAlphaCutoutMask0 = 0x81;
constexpr uint8_t kDecalByte2 = 4;
constexpr uint8_t kOpaqueByte2 = 2;

constexpr uint8_t kFirstScannedBin = 57;
constexpr uint8_t kLastScannedBin = 71;
constexpr uint8_t kFirstScannedBin2 = 76;
constexpr uint8_t kLastScannedBin2 = 82;
}

bool MaterialHasAlpha(uint8_t mask0, uint8_t mask1)
{
    return (mask0 & 0x3u) != 0 && (mask1 & 0x3u) != 0;
}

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

MaterialClassification ClassifyMaterial(uint8_t mask0, uint8_t mask1, uint32_t typeWord, bool clampMapping)
{
    MaterialClassification result;
    result.m_renderBin = RenderBinForMaterial(typeWord, MaterialHasAlpha(mask0, mask1));
    uint8_t flags = 0;
    if (clampMapping)
    {
        if ((typeWord & kClampUFlag) != 0)
            flags |= MaterialBins::kFlagClampU;
        if ((typeWord & kClampVFlag) != 0)
            flags |= MaterialBins::kFlagClampV;
    }
    if ((typeWord & kNoCullFlag) != 0)
        flags |= MaterialBins::kFlagNoCull;
    if ((typeWord & kNoDepthWriteFlag) != 0)
        flags |= MaterialBins::kFlagNoDepthWrite;
    if ((typeWord & kAdditiveFlag) != 0)
        flags |= MaterialBins::kFlagAdditive;
    if ((typeWord & kDepthBiasFlag) != 0)
        flags |= MaterialBins::kFlagDepthBias;
    uint8_t mode = (typeWord & kBlendFlag) != 0 ? 1 : 0;
    if (flags != 0)
        mode = mode == 0 ? 3 : 4;
    if (result.m_renderBin == MaterialBins::kBinRule21 && (flags & MaterialBins::kFlagAdditive) != 0 &&
        (flags & MaterialBins::kFlagNoCull) != 0)
    {
        result.m_renderBin = MaterialBins::kBinRule21Target;
        mode = 0;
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
    material.m_byte3 = record.m_byte3;
    material.m_typeWord = record.m_typeWord;
    material.m_sortValue = record.m_sortValue;
    material.m_flagWordHigh = record.m_flagWordHigh;
    const MaterialClassification classified =
        ClassifyMaterial(record.m_mask0, record.m_mask1, record.m_typeWord, true);
    material.m_renderBin = classified.m_renderBin;
    material.m_blendMode = classified.m_blendMode;
    material.m_renderFlags = classified.m_renderFlags;

    material.m_byte7 = material.m_byte2;
    if ((material.m_byte3 & 0x1u) != 0)
    {
        material.m_byte2 = kOpaqueByte2;
    }
    else if (MaterialHasAlpha(material.m_mask0, material.m_mask1))
    {
        if (material.m_renderBin == MaterialBins::kBinAlphaCutout)
        {
            material.m_renderBin = MaterialBins::kBinAlphaCutoutTarget;
            material.m_mask0 = kAlphaCutoutMask0;
            material.m_mask1 = 0;
            material.m_byte2 = 0;
            material.m_byte3 = 1;
        }
        else if (material.m_blendMode == 0)
        {
            material.m_blendMode = 2;
        }
        else if (material.m_blendMode == 1)
        {
            material.m_blendMode = 5;
            material.m_renderFlags |= MaterialBins::kFlagAlphaBlendAdded;
        }
        else if (material.m_blendMode == 3)
        {
            material.m_blendMode = 5;
        }
    }
    if (material.m_renderBin == MaterialBins::kBinDecal)
    {
        if (material.m_blendMode == 2)
            material.m_blendMode = material.m_renderFlags == MaterialBins::kFlagAlphaBlendAdded ? 1 : 0;
        material.m_renderFlags &= uint8_t(~MaterialBins::kFlagNoFog);
        material.m_byte2 = kDecalByte2;
    }
    return material;
}

bool IsScannedMaterialBin(uint8_t bin)
{
    return (bin >= kFirstScannedBin && bin <= kLastScannedBin) || (bin >= kFirstScannedBin2 && bin <= kLastScannedBin2);
}

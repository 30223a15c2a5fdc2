#pragma once

#include <cstdint>

struct ModelMaterialRecord;

/// What classification gives a material: its render bin, blend mode and render flags byte.
struct MaterialClassification
{
    uint8_t m_renderBin = 0;
    uint8_t m_blendMode = 0;
    uint8_t m_renderFlags = 0;
};

/// A material of a loaded model as the renderer uses it: the stored mask and flag bytes, and what
/// classification and the adjustment after it made of the stored type word.
struct ModelMaterial
{
    uint8_t m_mask0 = 0;           ///< record bytes 0-2: see ModelMaterialRecord (byte 2's meaning is not known)
    uint8_t m_mask1 = 0;
    uint8_t m_byte2 = 0;
    uint8_t m_flagByte = 0;
    uint32_t m_typeWord = 0;       ///< as stored: the type in the low byte, flag bits above
    uint8_t m_renderBin = 0;
    uint8_t m_blendMode = 0;
    uint8_t m_renderFlags = 0;
    uint8_t m_byte7 = 0;           ///< byte 2 as stored, before the adjustment (meaning not known)
    uint16_t m_sortValue = 0;      ///< effect order of sprite materials
    uint16_t m_flagWordHigh = 0;   ///< bits 8-23 of the render flag word
};

namespace MaterialBins
{
inline constexpr uint32_t kTypeMask = 0xFFu;
inline constexpr uint32_t kTableTypes = 64;            ///< types above take kHighTypeBin
inline constexpr uint8_t kHighTypeBin = 10;
inline constexpr uint8_t kOpaqueCutoutBin = 27;        ///< types 4, 6 and 24 without alpha but with the cut-out flags
inline constexpr uint8_t kType5OpaqueBin = 28;
inline constexpr uint8_t kBinRule21 = 21;
inline constexpr uint8_t kBinRule21Target = 7;
inline constexpr uint8_t kBinAlphaCutout = 13;
inline constexpr uint8_t kBinAlphaCutoutTarget = 18;
inline constexpr uint8_t kBinDecal = 20;
}

/// The render bin of a material type given its flag word and alpha flag.
uint8_t RenderBinForMaterial(uint32_t typeWord, bool alpha);
/// Whether the mask bytes make a material alpha-tested: (byte 0 has bit 0 or 1) and (byte 1 has bit 0 or 1).
bool MaterialHasAlpha(uint8_t mask0, uint8_t mask1);
/// Bin, blend mode and render flags of a material; clamp mapping is on for model materials.
MaterialClassification ClassifyMaterial(uint8_t mask0, uint8_t mask1, uint32_t typeWord, bool clampMapping);
/// A model material from its stored record: classified (with clamp mapping), then adjusted.
ModelMaterial MakeModelMaterial(const ModelMaterialRecord& record);
/// Whether a render bin makes the material scan mark its submodel (bins 57-71 and 76-82).
bool IsScannedMaterialBin(uint8_t bin);

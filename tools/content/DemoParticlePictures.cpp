#include "tools/content/DemoParticlePictures.h"

#include "core/files/ChunkArchiveWriter.h"
#include "core/files/ChunkKinds.h"
#include "render/device/DdsDataWriter.h"
#include "render/resources/ModelFormat.h"
#include "tools/content/ModelBlockWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace DemoParticlePictures
{
namespace
{
/// Picture numbers the effects name (the particle file's emitters and the built-in emitters):
/// 0 smoke, 2 sparks, 3 glass, 4 fire, 6 dust and grit, 7 a character's dust, 9 water, 22 glitter.
/// The numbers between draw the smoke puff.
constexpr uint32_t kLastPicture = 22;
/// Material type of the blended effects: drawn after the opaque world, depth tested, without depth
/// writes, blended by the picture's alpha.
constexpr uint32_t kBlendedMaterialType = 22;
/// The type word's flag that adds the picture to what lies behind.
constexpr uint32_t kAdditiveTypeFlag = 0x10000;

/// Texels with colour and alpha as one ARGB word.
uint32_t Argb(float alpha, uint32_t rgb)
{
    return uint32_t(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255.0f)) << 24 | rgb;
}

ModelTextureSpec MakePicture(EPicture picture)
{
    DdsImageShape shape;
    shape.m_width = kPictureSide;
    shape.m_height = kPictureSide;
    ModelTextureSpec texture;
    texture.m_image = DdsDataWriter::Write(shape, [picture](uint32_t, uint32_t, uint8_t* bytes, uint64_t count) {
        for (uint64_t texel = 0; texel * 4 + 4 <= count; ++texel)
        {
            const uint32_t argb = PictureTexel(picture, uint32_t(texel % kPictureSide), uint32_t(texel / kPictureSide));
            std::memcpy(bytes + texel * 4, &argb, sizeof(argb));
        }
    });
    texture.m_width = kPictureSide;
    texture.m_height = kPictureSide;
    return texture;
}

/// A block of one group's pictures: three textures and materials, a list for every number.
bool WriteGroup(uint32_t group, std::vector<uint8_t>& out, std::string& error)
{
    ModelBlockSpec spec;
    spec.m_containerId = group;
    spec.m_textureSet = true;
    for (const EPicture picture : {EPicture_SmokePuff, EPicture_Spark, EPicture_DustPuff})
    {
        spec.m_textures.push_back(MakePicture(picture));
        ModelMaterialSpec material;
        material.m_typeWord = kBlendedMaterialType | (picture == EPicture_Spark ? kAdditiveTypeFlag : 0u);
        material.m_textures.push_back(uint32_t(picture));
        spec.m_materials.push_back(material);
    }
    for (uint32_t number = 0; number <= kLastPicture; ++number)
        spec.m_lists.push_back({uint32_t(PictureOf(number)), 1, ModelFormat::kListFlagNotCube, 0.0f});
    return ModelBlockWriter::Write(spec, out, error);
}
} // namespace

EPicture PictureOf(uint32_t number)
{
    switch (number)
    {
    case 2:
    case 3:
    case 22:
        return EPicture_Spark;
    case 6:
    case 7:
        return EPicture_DustPuff;
    default:
        return EPicture_SmokePuff;
    }
}

uint32_t PictureTexel(EPicture picture, uint32_t x, uint32_t y)
{
    // Distance from the picture's centre, 0 there and 1 at the middle of an edge.
    const float half = 0.5f * float(kPictureSide);
    const float dx = (float(x) + 0.5f - half) / half;
    const float dy = (float(y) + 0.5f - half) / half;
    const float r = std::min(std::sqrt(dx * dx + dy * dy), 1.0f);
    const float inside = 1.0f - r;
    switch (picture)
    {
    case EPicture_Spark:
        return Argb(inside * inside * inside * 4.0f, 0xFFFFFF);
    case EPicture_DustPuff:
        return Argb(0.7f * inside * (2.0f - inside), 0xE8DCC4);
    case EPicture_SmokePuff:
        break;
    }
    return Argb(inside * (2.0f - inside), 0xE0E0E0);
}

bool AddPictureEntry(ChunkArchiveWriter& inner, uint32_t group, std::string& error)
{
    std::vector<uint8_t> block;
    if (!WriteGroup(group, block, error))
        return false;
    if (!inner.AddEntry(ChunkKind::kModelDataN, uint8_t(ModelFormat::kModelDataNVersion), block.data(),
                        uint32_t(block.size()), group == kBuiltInGroup ? "BuiltInEffectPictures" : "EffectFilePictures"))
    {
        error = "cannot add the effects' pictures";
        return false;
    }
    return true;
}
}

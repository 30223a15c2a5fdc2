#include "tools/content/DemoParticlePictures.h"

#include "core/files/ChunkArchiveWriter.h"
#include "core/files/ChunkKinds.h"
#include "render/resources/ModelFormat.h"
#include "tools/content/ModelBlockWriter.h"

#include <algorithm>
#include <cmath>

namespace DemoParticlePictures
{
namespace
{
/// Picture numbers the effects name (the particle file's emitters and the built-in emitters):
/// 0 smoke, 2 sparks, 3 glass, 4 fire, 5 fireballs, 6 dust and grit, 7 a character's dust, 9 water,
/// 13 skid marks, 14 aiming brackets, 22 glitter, 23 tracers; the overlays: 1 far lamp glows,
/// 8 signal lamps, 11 bullet holes, 16 light glows, 17 lamp pools, 18 headlight quads, 19 vehicle
/// shadows, 20 character shadows, 21 tree shadows. The numbers between draw the smoke puff.
constexpr uint32_t kLastPicture = 23;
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
    return ModelBlockWriter::MakeArgbTexture(kPictureSide, kPictureSide,
                                             [picture](uint32_t x, uint32_t y) { return PictureTexel(picture, x, y); });
}

/// A block of one group's pictures: a texture and a material a picture, a list for every number.
bool WriteGroup(uint32_t group, std::vector<uint8_t>& out, std::string& error)
{
    ModelBlockSpec spec;
    spec.m_containerId = group;
    spec.m_textureSet = true;
    for (uint32_t index = 0; index < EPicture_Count; ++index)
    {
        const EPicture picture = EPicture(index);
        spec.m_textures.push_back(MakePicture(picture));
        ModelMaterialSpec material;
        const bool added = picture == EPicture_Spark || picture == EPicture_Tracer || picture == EPicture_Fireball ||
                           picture == EPicture_Glow || picture == EPicture_LightPool || picture == EPicture_Lamp;
        material.m_typeWord = kBlendedMaterialType | (added ? kAdditiveTypeFlag : 0u);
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
    case 5:
        return EPicture_Fireball;
    case 13:
        return EPicture_TyreTread;
    case 14:
        return EPicture_Bracket;
    case 23:
        return EPicture_Tracer;
    case 1:
    case 16:
        return EPicture_Glow;
    case 8:
        return EPicture_Lamp;
    case 17:
    case 18:
        return EPicture_LightPool;
    case 11:
        return EPicture_BulletHole;
    case 19:
    case 20:
    case 21:
        return EPicture_Shadow;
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
    const float u = (float(x) + 0.5f) / float(kPictureSide);
    const float v = (float(y) + 0.5f) / float(kPictureSide);
    switch (picture)
    {
    case EPicture_Spark:
        return Argb(inside * inside * inside * 4.0f, 0xFFFFFF);
    case EPicture_DustPuff:
        return Argb(0.7f * inside * (2.0f - inside), 0xE8DCC4);
    case EPicture_TyreTread:
    {
        // Blocks of tread across the mark, four to a picture along u, softer at both edges.
        const float edge = std::min(v, 1.0f - v) * 8.0f;
        const bool groove = (x % 8) < 2 && y % 8 >= 2;
        return Argb((groove ? 0.6f : 1.0f) * std::min(edge, 1.0f), 0x000000);
    }
    case EPicture_Bracket:
    {
        const bool bar = y < 8;
        const bool tick = (x < 6 || x >= kPictureSide - 6) && y < 20;
        return Argb(bar || tick ? 1.0f : 0.0f, 0xFFFFFF);
    }
    case EPicture_Tracer:
    {
        // The narrow kind reads the top band: a white core, brighter towards the head (u = 1).
        if (v < 0.1f)
            return u < 0.33f ? Argb(0.0f, 0xFFFFFF) : Argb(0.6f + 0.4f * u, 0xFFFFFF);
        const float glow = std::max(0.0f, 1.0f - std::fabs(v - 0.55f) / 0.45f);
        return Argb(glow * glow, 0xFFF0C8);
    }
    case EPicture_Fireball:
        return Argb(std::min(1.0f, inside * 2.0f), 0xFFFFFF);
    case EPicture_Shadow:
        return Argb(std::min(1.0f, inside * 2.5f), 0x000000);
    case EPicture_Glow:
        return Argb(std::min(1.0f, inside * inside * 3.0f), 0xFFFFFF);
    case EPicture_LightPool:
        return Argb(inside * (2.0f - inside), 0xFFF0D0);
    case EPicture_Lamp:
        return Argb(std::min(1.0f, inside * 4.0f), 0xFFFFFF);
    case EPicture_BulletHole:
        return r < 0.4f ? Argb(1.0f, 0x101010) : Argb(std::max(0.0f, 1.0f - r) * 1.5f, 0x505050);
    case EPicture_SmokePuff:
    case EPicture_Count:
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

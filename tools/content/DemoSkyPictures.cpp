#include "tools/content/DemoSkyPictures.h"

#include "core/files/ChunkArchiveWriter.h"
#include "core/files/ChunkKinds.h"
#include "render/resources/ModelFormat.h"
#include "tools/content/ModelBlockWriter.h"

#include <algorithm>
#include <cmath>

namespace DemoSkyPictures
{
namespace
{
/// Material type of the sky's pictures: drawn after the opaque world in the order they come,
/// depth tested, without depth writes or fog. No alpha mask bytes: the bin's own blending holds.
constexpr uint32_t kSkyMaterialType = 2;
/// The sun's disc within its picture, from its centre (1 at the middle of an edge).
constexpr float kSunDisc = 0.4f;

/// Puffs a cloud is made of: centre (across and down its cell, 0 to 1) and radius.
struct Puff
{
    float m_x;
    float m_y;
    float m_radius;
};
constexpr Puff kCloudPuffs[4][4] = {
    {{0.30f, 0.58f, 0.22f}, {0.50f, 0.45f, 0.26f}, {0.70f, 0.58f, 0.22f}, {0.50f, 0.65f, 0.20f}},
    {{0.25f, 0.55f, 0.18f}, {0.42f, 0.42f, 0.22f}, {0.62f, 0.50f, 0.24f}, {0.78f, 0.60f, 0.16f}},
    {{0.35f, 0.50f, 0.25f}, {0.60f, 0.45f, 0.28f}, {0.50f, 0.62f, 0.20f}, {0.50f, 0.50f, 0.10f}},
    {{0.22f, 0.60f, 0.17f}, {0.40f, 0.48f, 0.22f}, {0.60f, 0.42f, 0.24f}, {0.78f, 0.55f, 0.18f}},
};

uint32_t Argb(float alpha, float red, float green, float blue)
{
    auto byte = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return byte(alpha) << 24 | byte(red) << 16 | byte(green) << 8 | byte(blue);
}

/// Where a texel centre lies in a cell: 0 to 1 across and down it; false outside it.
bool InCell(const Cell& cell, float u, float v, float& x, float& y)
{
    if (u < cell.m_left || u >= cell.m_right || v < cell.m_top || v >= cell.m_bottom)
        return false;
    x = (u - cell.m_left) / (cell.m_right - cell.m_left);
    y = (v - cell.m_top) / (cell.m_bottom - cell.m_top);
    return true;
}

/// Distance from a cell's centre, 1 at the middle of an edge.
float FromCentre(float x, float y)
{
    const float dx = 2.0f * x - 1.0f;
    const float dy = 2.0f * y - 1.0f;
    return std::sqrt(dx * dx + dy * dy);
}

/// A soft glow of the given strength, gone at the cell's edge.
float Glow(float r, float strength)
{
    const float inside = std::max(0.0f, 1.0f - r);
    return strength * inside * inside;
}

} // namespace

uint32_t CloudTexel(uint32_t x, uint32_t y)
{
    const float u = (float(x) + 0.5f) / float(kCloudWidth);
    const float v = (float(y) + 0.5f) / float(kCloudHeight);
    for (size_t c = 0; c < std::size(kCloudCells); ++c)
    {
        float cx = 0.0f;
        float cy = 0.0f;
        if (!InCell(kCloudCells[c], u, v, cx, cy))
            continue;
        // Overlapping puffs, thickest where they meet; the underside a little grey.
        float density = 0.0f;
        for (const Puff& puff : kCloudPuffs[c])
        {
            const float dx = (cx - puff.m_x) / puff.m_radius;
            const float dy = (cy - puff.m_y) / puff.m_radius;
            density += std::max(0.0f, 1.0f - (dx * dx + dy * dy));
        }
        const float edge = std::min({cx, 1.0f - cx, cy, 1.0f - cy}) * 10.0f;
        const float alpha = std::min(1.0f, density * 1.2f) * std::min(1.0f, edge) * 0.9f;
        const float shade = 1.0f - 0.2f * cy;
        return Argb(alpha, shade, shade, shade);
    }
    return Argb(0.0f, 1.0f, 1.0f, 1.0f);
}

uint32_t BodyTexel(uint32_t x, uint32_t y)
{
    const float u = (float(x) + 0.5f) / float(kBodySide);
    const float v = (float(y) + 0.5f) / float(kBodySide);
    float cx = 0.0f;
    float cy = 0.0f;
    if (InCell(kBodyCells[0], u, v, cx, cy))
    {
        // The sun: a white-hot disc in a warm glow.
        const float r = FromCentre(cx, cy);
        if (r < kSunDisc)
            return Argb(1.0f, 1.0f, 1.0f, 0.94f);
        return Argb(Glow((r - kSunDisc) / (1.0f - kSunDisc), 0.7f), 1.0f, 0.92f, 0.7f);
    }
    if (InCell(kBodyCells[1], u, v, cx, cy))
    {
        // The sun's glow: a faint warm ring round a soft centre.
        const float r = FromCentre(cx, cy);
        const float ring = std::max(0.0f, 1.0f - std::fabs(r - 0.7f) * 12.0f) * 0.3f;
        return Argb(Glow(r, 0.5f) + ring, 1.0f, 0.9f, 0.75f);
    }
    if (InCell(kBodyCells[2], u, v, cx, cy))
    {
        // The moon: a pale disc with darker seas, its rim softened.
        const float r = FromCentre(cx, cy);
        if (r >= 0.85f)
            return Argb(0.0f, 0.9f, 0.92f, 1.0f);
        const float sea1 = FromCentre((cx - 0.38f) * 2.2f + 0.5f, (cy - 0.4f) * 2.2f + 0.5f);
        const float sea2 = FromCentre((cx - 0.62f) * 3.0f + 0.5f, (cy - 0.62f) * 3.0f + 0.5f);
        const float light = (sea1 < 1.0f || sea2 < 1.0f) ? 0.72f : 0.95f;
        const float rim = std::min(1.0f, (0.85f - r) * 20.0f);
        return Argb(rim, light, light, light * 1.04f);
    }
    if (InCell(kBodyCells[3], u, v, cx, cy))
        return Argb(Glow(FromCentre(cx, cy), 0.4f), 0.8f, 0.85f, 1.0f);
    return Argb(0.0f, 1.0f, 1.0f, 1.0f);
}

bool AddPictureEntry(ChunkArchiveWriter& inner, std::string& error)
{
    ModelBlockSpec spec;
    spec.m_containerId = kGroup;
    spec.m_textureSet = true;
    spec.m_textures.push_back(ModelBlockWriter::MakeArgbTexture(kCloudWidth, kCloudHeight, &CloudTexel));
    spec.m_textures.push_back(ModelBlockWriter::MakeArgbTexture(kBodySide, kBodySide, &BodyTexel));
    for (uint32_t list : {kCloudList, kBodyList})
    {
        ModelMaterialSpec material;
        material.m_typeWord = kSkyMaterialType;
        material.m_textures.push_back(list);
        spec.m_materials.push_back(material);
        spec.m_lists.push_back({list, 1, ModelFormat::kListFlagNotCube, 0.0f});
    }
    std::vector<uint8_t> block;
    if (!ModelBlockWriter::Write(spec, block, error))
        return false;
    if (!inner.AddEntry(ChunkKind::kModelDataN, uint8_t(ModelFormat::kModelDataNVersion), block.data(),
                        uint32_t(block.size()), "SkyPictures"))
    {
        error = "cannot add the sky's pictures";
        return false;
    }
    return true;
}
} // namespace DemoSkyPictures

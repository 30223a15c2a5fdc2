#include "tools/content/DemoSkyData.h"

#include "core/files/ChunkArchiveWriter.h"
#include "effects/world/DomeSkyRenderer.h"
#include "effects/world/SkyDomeData.h"
#include "tools/content/DemoLevelData.h"
#include "tools/content/DemoSkyPictures.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace DemoSkyData
{
namespace
{
/// How far below the camera the skirt under the cap's edge reaches, metres.
constexpr float kSkirtDepth = 600.0f;

struct DomePoint
{
    float m_position[3];
    float m_elevation; ///< 0 at the horizon and below, 1 at the top
};

void Put(std::vector<uint8_t>& out, const void* bytes, size_t size)
{
    // Grown and then copied into: inserting a range into the empty vector made GCC 12 warn about
    // its own reallocation.
    const size_t at = out.size();
    out.resize(at + size);
    std::memcpy(out.data() + at, bytes, size);
}

void PutFloat(std::vector<uint8_t>& out, float value)
{
    Put(out, &value, sizeof(value));
}

void PutInt(std::vector<uint8_t>& out, int32_t value)
{
    Put(out, &value, sizeof(value));
}

/// The dome's triangles as a list: a fan from the top point to ring 0, then bands between rings;
/// rings 0-6 lie on the cap the sky's clouds move on, ring 7 is a skirt below its edge.
std::vector<DomePoint> DomeTriangles()
{
    const float half = DomeSkyRenderer::kBaseWidth * 0.5f;
    const float height = DomeSkyRenderer::kHeight;
    const float radius = (half * half / height + height) * 0.5f;
    const float cap = std::acos((radius - height) / radius);
    DomePoint rings[kRings][kSegments];
    for (int32_t r = 0; r < kRings; ++r)
        for (int32_t s = 0; s < kSegments; ++s)
        {
            const int32_t onCap = std::min(r, kRings - 2);
            const float polar = cap * float(onCap + 1) / float(kRings - 1);
            const float around = 2.0f * std::numbers::pi_v<float> * float(s) / float(kSegments);
            DomePoint& p = rings[r][s];
            p.m_position[0] = radius * std::sin(polar) * std::cos(around);
            p.m_position[1] = radius * std::cos(polar) - (radius - height);
            p.m_position[2] = radius * std::sin(polar) * std::sin(around);
            if (r == kRings - 1)
                p.m_position[1] -= kSkirtDepth;
            p.m_elevation = std::max(0.0f, p.m_position[1] / height);
        }
    const DomePoint top{{0.0f, height, 0.0f}, 1.0f};
    std::vector<DomePoint> triangles;
    for (int32_t s = 0; s < kSegments; ++s)
    {
        const int32_t next = (s + 1) % kSegments;
        triangles.insert(triangles.end(), {top, rings[0][next], rings[0][s]});
        for (int32_t r = 0; r + 1 < kRings; ++r)
        {
            triangles.insert(triangles.end(), {rings[r][s], rings[r][next], rings[r + 1][s]});
            triangles.insert(triangles.end(), {rings[r + 1][s], rings[r][next], rings[r + 1][next]});
        }
    }
    return triangles;
}

void PutRectangle(std::vector<uint8_t>& out, const DemoSkyPictures::Cell& cell, int32_t texture)
{
    for (float v : {cell.m_left, cell.m_top - 1.0f, cell.m_right, cell.m_bottom - 1.0f})
        PutFloat(out, v);
    PutInt(out, texture);
}
} // namespace

std::vector<uint8_t> BuildEntry()
{
    const std::vector<DomePoint> dome = DomeTriangles();
    std::vector<uint8_t> out;
    PutInt(out, int32_t(dome.size()));
    PutInt(out, kColourSets);
    PutInt(out, kCloudRectangles);
    for (const DomePoint& p : dome)
        for (float v : p.m_position)
            PutFloat(out, v);
    // Version 2: texture coordinates, the dome's ground plan mapped onto 0-1.
    for (const DomePoint& p : dome)
    {
        PutFloat(out, 0.5f + p.m_position[0] / DomeSkyRenderer::kBaseWidth);
        PutFloat(out, 0.5f + p.m_position[2] / DomeSkyRenderer::kBaseWidth);
    }
    for (int32_t set = 0; set < kColourSets; ++set)
        for (const DomePoint& p : dome)
            for (int c = 0; c < 3; ++c)
                PutFloat(out,
                         kHorizonColours[set][c] + (kZenithColours[set][c] - kHorizonColours[set][c]) * p.m_elevation);
    // The four clouds of the cloud picture, then the sun, its glow, the moon and its glow in the
    // quarters of the sky picture; the data gives tops and bottoms 1 lower than the pictures hold
    // them, and the game raises them by 1.
    for (const DemoSkyPictures::Cell& cell : DemoSkyPictures::kCloudCells)
        PutRectangle(out, cell, DemoSkyPictures::TextureId(DemoSkyPictures::kCloudList));
    for (const DemoSkyPictures::Cell& cell : DemoSkyPictures::kBodyCells)
        PutRectangle(out, cell, DemoSkyPictures::TextureId(DemoSkyPictures::kBodyList));
    return out;
}

bool BuildSkyArchive(std::vector<uint8_t>& out, std::string& error)
{
    const std::vector<uint8_t> entry = BuildEntry();
    ChunkArchiveWriter inner(EChunkLayout_Image);
    if (!inner.AddEntry(SkyDomeData::kTag, kVersion, entry.data(), uint32_t(entry.size()), "SkyDome"))
    {
        error = "cannot add the sky's dome";
        return false;
    }
    if (!DemoSkyPictures::AddPictureEntry(inner, error))
        return false;
    std::vector<uint8_t> image;
    return inner.Write(image, error) && DemoLevelData::WholeFileArchive(image, 1, "Sky", out, error);
}
} // namespace DemoSkyData

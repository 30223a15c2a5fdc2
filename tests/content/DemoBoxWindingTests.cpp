// The builder's boxes (the city's buildings, the crate, the people's limbs): each face is a strip
// whose first triangle turns about the face's outward normal, so that a renderer that drops the
// faces turned away from the camera keeps the faces that look at it, on every side of the box; and
// the whole box, one strip through the six faces, draws each of their triangles turned the same way
// and nothing else.
#include "tools/content/DemoModelData.h"
#include "tools/content/ModelBlockWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

namespace
{
const char* const kFaceNames[DemoModelData::kFacesOfBox] = {"+x", "-x", "+y", "-y", "+z", "-z"};

ModelStaticVertex VertexAt(const ModelBlockSpec& spec, uint16_t index)
{
    ModelStaticVertex vertex{};
    std::memcpy(&vertex, spec.m_vertexBuffers[0].m_vertices.data() + size_t(index) * sizeof(vertex), sizeof(vertex));
    return vertex;
}

/// How far the triangle a, b, c turns about the first corner's normal (positive: anticlockwise
/// seen from where the normal points).
float TurnAboutNormal(const ModelStaticVertex& a, const ModelStaticVertex& b, const ModelStaticVertex& c)
{
    float ab[3];
    float ac[3];
    for (int i = 0; i < 3; ++i)
    {
        ab[i] = b.m_position[i] - a.m_position[i];
        ac[i] = c.m_position[i] - a.m_position[i];
    }
    const float turn[3] = {ab[1] * ac[2] - ab[2] * ac[1], ab[2] * ac[0] - ab[0] * ac[2], ab[0] * ac[1] - ab[1] * ac[0]};
    float along = 0.0f;
    for (int i = 0; i < 3; ++i)
        along += turn[i] * a.m_normal[i];
    return along;
}
} // namespace

TEST(DemoBoxWinding, EveryFaceOfABuildingTurnsAboutItsOutwardNormal)
{
    DemoModelData::ColouredBox tower;
    tower.m_centre[1] = 24.0f;
    tower.m_half[0] = 12.0f;
    tower.m_half[1] = 24.0f;
    tower.m_half[2] = 12.0f;
    tower.m_argb = 0xFFB4A58Cu;
    const ModelBlockSpec spec = DemoModelData::ColouredBoxesSpec(1, {tower});
    ASSERT_EQ(spec.m_groups.size(), size_t(DemoModelData::kGroupsOfBox));

    for (size_t face = 0; face < DemoModelData::kFacesOfBox; ++face)
    {
        const ModelGroupSpec& group = spec.m_groups[face];
        ASSERT_EQ(group.m_indexCount, DemoModelData::kCornersOfFace);
        const ModelStaticVertex a = VertexAt(spec, spec.m_indices[group.m_indexStart]);
        const ModelStaticVertex b = VertexAt(spec, spec.m_indices[group.m_indexStart + 1]);
        const ModelStaticVertex c = VertexAt(spec, spec.m_indices[group.m_indexStart + 2]);
        float outwards = 0.0f;
        for (int i = 0; i < 3; ++i)
            outwards += (a.m_position[i] - tower.m_centre[i]) * a.m_normal[i];
        EXPECT_GT(outwards, 0.0f) << "the normal of face " << kFaceNames[face] << " points out of the box";
        EXPECT_GT(TurnAboutNormal(a, b, c), 0.0f) << "face " << kFaceNames[face] << " turns about its outward normal";
    }

    // The whole box's strip: a strip's odd triangles turn the other way, so they are read with
    // their first two corners swapped. Triangles with a repeated corner have no area and draw nothing.
    const ModelGroupSpec& whole = spec.m_groups[DemoModelData::kWholeBoxGroup];
    ASSERT_EQ(whole.m_materialHandle, spec.m_groups[0].m_materialHandle);
    int drawn = 0;
    for (uint32_t t = 0; t + 2 < whole.m_indexCount; ++t)
    {
        uint16_t i0 = spec.m_indices[whole.m_indexStart + t];
        uint16_t i1 = spec.m_indices[whole.m_indexStart + t + 1];
        const uint16_t i2 = spec.m_indices[whole.m_indexStart + t + 2];
        if (i0 == i1 || i1 == i2 || i0 == i2)
            continue;
        if (t % 2 == 1)
            std::swap(i0, i1);
        const ModelStaticVertex a = VertexAt(spec, i0);
        const ModelStaticVertex b = VertexAt(spec, i1);
        const ModelStaticVertex c = VertexAt(spec, i2);
        // All three corners on one face.
        EXPECT_EQ(i0 / DemoModelData::kCornersOfFace, i2 / DemoModelData::kCornersOfFace) << "triangle " << t;
        EXPECT_EQ(i1 / DemoModelData::kCornersOfFace, i2 / DemoModelData::kCornersOfFace) << "triangle " << t;
        EXPECT_GT(TurnAboutNormal(a, b, c), 0.0f) << "triangle " << t << " of the whole box turns outwards";
        ++drawn;
    }
    EXPECT_EQ(drawn, int(DemoModelData::kFacesOfBox) * 2) << "two triangles a face";
}

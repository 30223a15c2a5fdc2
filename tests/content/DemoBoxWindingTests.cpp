// The builder's boxes (the city's buildings, the crate, the people's limbs): each face is a strip
// whose first triangle turns about the face's outward normal, so that a renderer that drops the
// faces turned away from the camera keeps the faces that look at it, on every side of the box.
#include "tools/content/DemoModelData.h"
#include "tools/content/ModelBlockWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
const char* const kFaceNames[DemoModelData::kFacesOfBox] = {"+x", "-x", "+y", "-y", "+z", "-z"};

ModelStaticVertex VertexAt(const ModelBlockSpec& spec, uint16_t index)
{
    ModelStaticVertex vertex{};
    std::memcpy(&vertex, spec.m_vertexBuffers[0].m_vertices.data() + size_t(index) * sizeof(vertex), sizeof(vertex));
    return vertex;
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
    ASSERT_EQ(spec.m_groups.size(), size_t(DemoModelData::kFacesOfBox));

    for (size_t face = 0; face < spec.m_groups.size(); ++face)
    {
        const ModelGroupSpec& group = spec.m_groups[face];
        ASSERT_EQ(group.m_indexCount, DemoModelData::kCornersOfFace);
        const ModelStaticVertex a = VertexAt(spec, spec.m_indices[group.m_indexStart]);
        const ModelStaticVertex b = VertexAt(spec, spec.m_indices[group.m_indexStart + 1]);
        const ModelStaticVertex c = VertexAt(spec, spec.m_indices[group.m_indexStart + 2]);
        float ab[3];
        float ac[3];
        for (int i = 0; i < 3; ++i)
        {
            ab[i] = b.m_position[i] - a.m_position[i];
            ac[i] = c.m_position[i] - a.m_position[i];
        }
        const float turn[3] = {ab[1] * ac[2] - ab[2] * ac[1], ab[2] * ac[0] - ab[0] * ac[2], ab[0] * ac[1] - ab[1] * ac[0]};
        // The face's outward normal, and the way from the box's middle to the face.
        float alongNormal = 0.0f;
        float outwards = 0.0f;
        for (int i = 0; i < 3; ++i)
        {
            alongNormal += turn[i] * a.m_normal[i];
            outwards += (a.m_position[i] - tower.m_centre[i]) * a.m_normal[i];
        }
        EXPECT_GT(outwards, 0.0f) << "the normal of face " << kFaceNames[face] << " points out of the box";
        EXPECT_GT(alongNormal, 0.0f) << "face " << kFaceNames[face] << " turns about its outward normal";
    }
}

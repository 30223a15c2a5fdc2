/*
 * Compares what SurfaceMaterialCallback writes for a surface id, namely friction, restitution and
 * tangential factor, with a table of expected values. The table groups the ids that share a
 * material, and the first test also proves that its rows cover ids 0 to 71 without gaps or
 * repeats. The second test asks for ids on both sides of that range and expects one default
 * material.
 */
#include "physics/world/PhysicsWorldHooks.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <set>

namespace
{
/// One group of surface ids that share their material values.
struct SurfaceRow
{
    std::initializer_list<int32_t> m_ids;
    float m_friction;
    float m_restitution;
    float m_tangentialFactor;
};

const SurfaceRow kRows[] = {
    {{0, 1, 5, 8, 12, 16, 21, 25, 30, 34, 35, 36, 37, 41, 44, 48, 52, 57, 61, 65, 66, 70, 71}, 0.84f, 0.55f, 1.0f},
    {{2, 28, 38, 64}, 0.9f, 0.01f, 1.0f},
    {{3, 27, 39, 63}, 0.84f, 0.55f, 1.1f},
    {{4, 7, 29, 40, 43}, 0.9f, 0.2f, 1.0f},
    {{6, 42}, 0.7f, 0.25f, 1.0f},
    {{9, 45}, 0.35f, 0.75f, 1.0f},
    {{10, 46}, 0.9f, 0.8f, 1.0f},
    {{11, 47}, 0.8f, 0.2f, 1.0f},
    {{13, 49}, 0.9f, 0.2f, 1.1f},
    {{14, 50}, 0.9f, 0.6f, 1.0f},
    {{15, 51}, 0.84f, 0.55f, 0.8f},
    {{17, 53}, 0.0f, 0.0f, 0.0f},
    {{18, 54}, 0.3f, 0.4f, 1.0f},
    {{19, 55}, 0.3f, 0.95f, 0.1f},
    {{20, 56}, 0.7f, 0.2f, 1.0f},
    {{22, 23, 58, 59}, 0.84f, 0.65f, 1.0f},
    {{24, 60}, 0.9f, 0.1f, 1.0f},
    {{26, 62}, 0.35f, 0.01f, 1.0f},
    {{31, 67}, 0.84f, 0.01f, 1.0f},
    {{32, 68}, 0.75f, 0.01f, 1.0f},
    {{33, 69}, 2.0f, 0.2f, 1.0f},
};

TEST(SurfaceMaterialCallback, EverySurfaceOfTheTableHasItsValues)
{
    std::set<int32_t> seen;
    for (const SurfaceRow& row : kRows)
    {
        for (const int32_t id : row.m_ids)
        {
            // The insertion fails for an id listed in two rows, which would otherwise be tested
            // against both.
            EXPECT_TRUE(seen.insert(id).second) << id;
            // No row holds -1, so a value the callback leaves unwritten is caught.
            float values[kSurfaceMaterialValueCount] = {-1.0f, -1.0f, -1.0f};
            SurfaceMaterialCallback(id, values);
            EXPECT_EQ(values[0], row.m_friction) << "surface " << id;
            EXPECT_EQ(values[1], row.m_restitution) << "surface " << id;
            EXPECT_EQ(values[2], row.m_tangentialFactor) << "surface " << id;
        }
    }
    // 72 distinct ids with 0 as the lowest and 71 as the highest leave no room for a gap.
    EXPECT_EQ(seen.size(), 72u);
    EXPECT_EQ(*seen.begin(), 0);
    EXPECT_EQ(*seen.rbegin(), 71);
}

TEST(SurfaceMaterialCallback, IdsOutsideTheTableGetTheDefaultMaterial)
{
    // -1 and 72 are the direct neighbours of the table; the others lie further out.
    for (const int32_t id : {-1, 72, -1000, 255, 1 << 30})
    {
        float values[kSurfaceMaterialValueCount] = {};
        SurfaceMaterialCallback(id, values);
        EXPECT_EQ(values[0], 0.77f) << id;
        EXPECT_EQ(values[1], 0.5f) << id;
        EXPECT_EQ(values[2], 1.0f) << id;
    }
}
} // namespace

/*
 * Checks how sprite and line particle records become vertices, and how one writer shares out a
 * vertex buffer between ranges. The first accepted registration fixes the writer's kind, so a test
 * registers before it writes, then compares the vertices with hand-worked values. A sprite gives
 * four vertices and a line two, and Write returns how many it wrote. The later tests register
 * several ranges, follow the running totals and show which registrations are refused without
 * disturbing the ranges already held.
 */
#include "render/passes/ParticleVertexWriter.h"

#include "render/resources/RenderContainerBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
SpriteParticleRecord MakeSprite()
{
    SpriteParticleRecord sprite{};
    // The 99 in each w is a marker: the vertex keeps only three floats of these vectors, so a 99
    // turning up in a neighbouring field would betray a copy that ran too far.
    sprite.m_centre = {1.0f, 2.0f, 3.0f, 99.0f};
    sprite.m_motion1 = {4.0f, 5.0f, 6.0f, 99.0f};
    sprite.m_motion2 = {7.0f, 8.0f, 9.0f, 99.0f};
    sprite.m_width = 2.0f;
    sprite.m_height = 4.0f;
    sprite.m_endWidth = 6.0f;
    sprite.m_endHeight = 12.0f;
    sprite.m_startColour = {1.0f, 0.0f, 0.0f, 1.0f};
    sprite.m_endColour = {0.0f, 0.0f, 1.0f, 0.0f};
    // Both times lie above 32767 so that their reduction shows: 40000 - 32767 = 7233 and 40002 -
    // 32767 = 7235. The lifetime of two seconds survives it.
    sprite.m_startTime = 40000.0f;
    sprite.m_endTime = 40002.0f;
    return sprite;
}

ParticleVertexWriter SpriteWriter()
{
    ParticleVertexWriter writer;
    // The fields are tag, element count and kind. EXPECT is used because the ASSERT macros return
    // without a value and so cannot stand in a function that returns a writer.
    EXPECT_TRUE(writer.Register({7, 1, EParticleKind_Sprite}, 0));
    return writer;
}

// Taking a reference to exactly three floats makes the compiler reject a field of another length;
// `what` names the vector when a comparison fails.
void ExpectVector(const float (&actual)[3], float x, float y, float z, const char* what)
{
    EXPECT_FLOAT_EQ(actual[0], x) << what;
    EXPECT_FLOAT_EQ(actual[1], y) << what;
    EXPECT_FLOAT_EQ(actual[2], z) << what;
}

TEST(ParticleColourTest, ChannelsAreScaledTruncatedAndClampedNotWrapped)
{
    struct Case
    {
        float m_value;
        uint32_t m_byte;
    };
    const Case cases[] = {
        {1.5f, 255},                                    // 382 stays at full strength
        {272.0f / 255.0f, 255},                         // wrapped, this was 16
        {1.0f, 255},
        {0.5f, 127},                                    // 127.5 truncated
        {0.0f, 0},
        {-1.0f / 255.0f, 0},                            // below zero is nothing, not 255
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 255},
        {-std::numeric_limits<float>::infinity(), 0},
    };
    for (const Case& c : cases)
    {
        // The value goes through red and then alpha with the other channels at zero. Comparing the
        // whole word therefore also catches a channel that spills into its neighbour, such as 382
        // carrying into the next byte.
        EXPECT_EQ(PackParticleColour({c.m_value, 0.0f, 0.0f, 0.0f}), c.m_byte << 16) << c.m_value;
        EXPECT_EQ(PackParticleColour({0.0f, 0.0f, 0.0f, c.m_value}), c.m_byte << 24) << c.m_value;
    }
    // Alpha high, then red, green, blue.
    EXPECT_EQ(PackParticleColour({0.2f, 0.4f, 0.6f, 0.8f}), 0xCC336699u);
}

TEST(ParticleVertexWriterTest, ASpriteBecomesFourCornersSharingItsRecord)
{
    const ParticleVertexWriter writer = SpriteWriter();
    // Two equal sprites, so vertices 4 to 7 must repeat 0 to 3. The writer was registered for one
    // sprite only: the number written comes from the list, not from the registration.
    const SpriteParticleRecord sprites[2] = {MakeSprite(), MakeSprite()};
    std::vector<ParticleVertex> out(9);
    out[8].m_centre[0] = -5.0f;   // a guard past the last vertex
    ASSERT_EQ(writer.Write(ParticleRecordList<SpriteParticleRecord>{2, sprites}, out.data()), 8u);
    EXPECT_EQ(out[8].m_centre[0], -5.0f);

    // Half-size grows by (6 - 2) / 2 / 2 = 1 and (12 - 4) / 2 / 2 = 2 a second.
    struct Corner
    {
        float m_x, m_y, m_growX, m_growY, m_u, m_v;
    };
    // The start size 2 x 4 gives half-sizes 1 and 2. Growth has the sign of its corner, so the
    // quad widens about its centre, and the texture's v runs against y.
    const Corner corners[4] = {
        {-1.0f, -2.0f, -1.0f, -2.0f, 0.0f, 1.0f},
        {-1.0f, 2.0f, -1.0f, 2.0f, 0.0f, 0.0f},
        {1.0f, -2.0f, 1.0f, -2.0f, 1.0f, 1.0f},
        {1.0f, 2.0f, 1.0f, 2.0f, 1.0f, 0.0f},
    };
    for (uint32_t v = 0; v < 8; ++v)
    {
        const ParticleVertex& vertex = out[v];
        const Corner& c = corners[v % 4];
        SCOPED_TRACE(v);
        ExpectVector(vertex.m_corner, c.m_x, c.m_y, 0.0f, "corner");
        EXPECT_FLOAT_EQ(vertex.m_growth[0], c.m_growX);
        EXPECT_FLOAT_EQ(vertex.m_growth[1], c.m_growY);
        EXPECT_EQ(vertex.m_texCoord[0], c.m_u);
        EXPECT_EQ(vertex.m_texCoord[1], c.m_v);
        ExpectVector(vertex.m_vector1, 4.0f, 5.0f, 6.0f, "vector 1");
        ExpectVector(vertex.m_vector2, 7.0f, 8.0f, 9.0f, "vector 2");
        ExpectVector(vertex.m_centre, 1.0f, 2.0f, 3.0f, "centre");
        // Alpha is the top byte: opaque red at the start, blue with zero alpha at the end.
        EXPECT_EQ(vertex.m_colour, 0xFFFF0000u);
        EXPECT_EQ(vertex.m_endColour, 0x000000FFu);
        // Times are reduced modulo 32767.
        EXPECT_FLOAT_EQ(vertex.m_times[0], 7233.0f);
        EXPECT_FLOAT_EQ(vertex.m_times[1], 7235.0f);
    }
}

TEST(ParticleVertexWriterTest, ASpriteWithoutLifetimeKeepsItsSize)
{
    const ParticleVertexWriter writer = SpriteWriter();
    SpriteParticleRecord sprite = MakeSprite();
    // Growth is a size change divided by the lifetime, which is zero here. The result must be a
    // growth of exactly 0 rather than infinity, although the end size still differs from the start
    // size.
    sprite.m_endTime = sprite.m_startTime;
    ParticleVertex out[4];
    ASSERT_EQ(writer.Write(1, &sprite, out), 4u);
    for (const ParticleVertex& vertex : out)
    {
        EXPECT_EQ(vertex.m_growth[0], 0.0f);
        EXPECT_EQ(vertex.m_growth[1], 0.0f);
        EXPECT_FLOAT_EQ(std::fabs(vertex.m_corner[0]), 1.0f);
        EXPECT_FLOAT_EQ(std::fabs(vertex.m_corner[1]), 2.0f);
    }
}

// Both ends share position, motion vectors and times. They differ only in colour, growth and
// texture coordinates, which is how the second end can trail behind the first.
TEST(ParticleVertexWriterTest, ALineParticleBecomesTwoEnds)
{
    ParticleVertexWriter writer;
    ASSERT_TRUE(writer.Register({1, 4, EParticleKind_Line}, 0));
    LineParticleRecord line{};
    line.m_position = {1.0f, 2.0f, 3.0f, 0.0f};
    line.m_motion1 = {4.0f, 5.0f, 6.0f, 0.0f};
    line.m_motion2 = {7.0f, 8.0f, 9.0f, 0.0f};
    line.m_colour1 = {1.0f, 1.0f, 1.0f, 1.0f};
    line.m_colour2 = {0.0f, 1.0f, 0.0f, 0.5f};
    line.m_time1 = 40000.0f;     // line times are not reduced
    line.m_time2 = 40001.0f;
    line.m_width = 25.0f;
    ParticleVertex out[2];
    ASSERT_EQ(writer.Write(ParticleRecordList<LineParticleRecord>{1, &line}, out), 2u);

    for (const ParticleVertex& vertex : out)
    {
        ExpectVector(vertex.m_corner, 0.0f, 0.0f, 0.0f, "corner");
        ExpectVector(vertex.m_vector1, 4.0f, 5.0f, 6.0f, "vector 1");
        ExpectVector(vertex.m_vector2, 7.0f, 8.0f, 9.0f, "vector 2");
        ExpectVector(vertex.m_centre, 1.0f, 2.0f, 3.0f, "point");
        EXPECT_EQ(vertex.m_endColour, 0u);
        EXPECT_EQ(vertex.m_times[0], 40000.0f);
        EXPECT_EQ(vertex.m_times[1], 40001.0f);
    }
    EXPECT_EQ(out[0].m_colour, 0xFFFFFFFFu);
    // Alpha 0.5 is 127.5, truncated to 0x7F, above full green.
    EXPECT_EQ(out[1].m_colour, 0x7F00FF00u);
    EXPECT_EQ(out[0].m_growth[0], 0.0f);
    EXPECT_FLOAT_EQ(out[1].m_growth[0], 0.25f) << "the width is the trail's length in centimetres";
    EXPECT_EQ(out[1].m_growth[1], 0.0f);
    EXPECT_EQ(out[0].m_texCoord[0], 0.0f);
    EXPECT_EQ(out[0].m_texCoord[1], 0.0f);
    EXPECT_EQ(out[1].m_texCoord[0], 1.0f);
    EXPECT_EQ(out[1].m_texCoord[1], 1.0f);
}

TEST(ParticleVertexWriterTest, SpriteRangesFollowEachOtherInVerticesAndQuadIndices)
{
    ParticleVertexWriter writer;
    EXPECT_EQ(writer.GetKind(), uint32_t(EParticleKind_None));
    EXPECT_EQ(writer.GetTopology(), ParticleVertexWriter::kNoTopology);

    // The high 16 bits name the resource; the range is the low 16 bits.
    ASSERT_TRUE(writer.Register({0xA, 3, EParticleKind_Sprite}, 0x00050002u));
    ASSERT_TRUE(writer.Register({0xB, 5, EParticleKind_Sprite}, 0x00050007u));
    EXPECT_EQ(writer.GetTopology(), uint32_t(EBufferTopology_QuadList));
    EXPECT_EQ(writer.GetVerticesPerElement(), 4u);
    EXPECT_EQ(writer.GetIndicesPerElement(), 6u);
    // (3 + 5) sprites of four vertices each make 32; the second range starts at 3 x 4 = 12.
    EXPECT_EQ(writer.GetVertexTotal(), 32u);

    // The getters accept a bare range index as well as a full handle, because they too look at the
    // low 16 bits only.
    EXPECT_EQ(writer.GetFirstVertex(2), 0u);
    EXPECT_EQ(writer.GetVertexCount(2), 12u);
    EXPECT_EQ(writer.GetTag(2), 0xAu);
    EXPECT_EQ(writer.GetFirstVertex(0x00050007u), 12u);
    EXPECT_EQ(writer.GetVertexCount(7), 20u);
    EXPECT_EQ(writer.GetFirstIndex(7), 18u);   // three sprites of six indices before it
    EXPECT_EQ(writer.GetTag(7), 0xBu);

    // A line particle description after sprites leaves its range empty.
    EXPECT_FALSE(writer.Register({0xC, 4, EParticleKind_Line}, 9));
    EXPECT_EQ(writer.GetVertexCount(9), 0u);
    EXPECT_EQ(writer.GetTag(9), 0u);
    EXPECT_EQ(writer.GetVertexTotal(), 32u);
    EXPECT_EQ(writer.GetKind(), uint32_t(EParticleKind_Sprite));

    // A sprite writer writes no line records.
    LineParticleRecord line{};
    ParticleVertex out[2];
    EXPECT_EQ(writer.Write(ParticleRecordList<LineParticleRecord>{1, &line}, out), 0u);
}

TEST(ParticleVertexWriterTest, LineRangesStartAtNoIndex)
{
    ParticleVertexWriter writer;
    ASSERT_TRUE(writer.Register({1, 10, EParticleKind_Line}, 0));
    ASSERT_TRUE(writer.Register({2, 3, EParticleKind_Line}, 1));
    EXPECT_EQ(writer.GetTopology(), uint32_t(EBufferTopology_LineList));
    // Ten lines of two vertices come before this range, yet its first index stays 0, unlike that
    // of a sprite range.
    EXPECT_EQ(writer.GetFirstVertex(1), 20u);
    EXPECT_EQ(writer.GetVertexCount(1), 6u);
    EXPECT_EQ(writer.GetFirstIndex(1), 0u);
    EXPECT_FALSE(writer.Register({3, 1, EParticleKind_Sprite}, 2));
}

TEST(ParticleVertexWriterTest, RegistrationsThatCannotBeHeldAreRefused)
{
    ParticleVertexWriter writer;
    // An unknown kind leaves the writer without one and writes nothing.
    EXPECT_FALSE(writer.Register({1, 1, 7}, 0));
    // A refused first registration must not fix the kind, otherwise the sprite registrations
    // further down would fail.
    EXPECT_EQ(writer.GetKind(), uint32_t(EParticleKind_None));
    SpriteParticleRecord sprite = MakeSprite();
    ParticleVertex out[4];
    EXPECT_EQ(writer.Write(1, &sprite, out), 0u);

    // Range indices stop at 1024.
    EXPECT_FALSE(writer.Register({1, 1, EParticleKind_Sprite}, ParticleVertexWriter::kRangeCount));
    EXPECT_EQ(writer.GetVertexCount(ParticleVertexWriter::kRangeCount), 0u);

    // The 16-bit fields and indices address 65536 vertices: 16384 sprites fill them.
    ASSERT_TRUE(writer.Register({1, 16383, EParticleKind_Sprite}, 0));
    // 16383 sprites take 65532 vertices, so two more would end at 65540 and are refused. The
    // refusal leaves range 1 free, and the single sprite registered next fits exactly.
    EXPECT_FALSE(writer.Register({2, 2, EParticleKind_Sprite}, 1));
    ASSERT_TRUE(writer.Register({3, 1, EParticleKind_Sprite}, 1));
    EXPECT_EQ(writer.GetFirstVertex(1), 65532u);
    EXPECT_EQ(writer.GetVertexTotal(), 65536u);
    EXPECT_FALSE(writer.Register({4, 1, EParticleKind_Sprite}, 2));
}
}

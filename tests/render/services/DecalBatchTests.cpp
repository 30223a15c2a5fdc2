// Decal batches: segments taking turns, the life and fade of a segment, the quad of a decal and
// the walk of its lift. No renderer exists here: the buffer records its commits, and its draws
// reach a view whose dynamic draws are recorded.
#include "render/services/DecalBatch.h"

#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "render/queue/DrawSubmission.h"
#include "render/services/DynamicBufferTable.h"
#include "render/services/DynamicVertexBuffer.h"
#include "render/core/RenderView.h"
#include "tests/render/RecordingGeometrySource.h"

#include <gtest/gtest.h>

#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kTexture = 0xFFFF0000u;
// At 10.0, the largest coordinate checked here, neighbouring floats lie about 9.5e-7 apart, so
// this allows a single step of rounding there.
constexpr float kTolerance = 1e-6f;
const Vector4 kUp{0.0f, 1.0f, 0.0f, 0.0f};

/// The buffer table as service 6 (no renderer) and a recorded view.
class DecalBatchTest : public testing::Test
{
protected:
    // The initialiser list reads both services before the body replaces them. The destructor can
    // therefore put back whatever was registered before the test.
    DecalBatchTest()
        : m_previousRenderer(GetService<RendererService>(EService_RendererService)),
          m_previousTable(GetService<DynamicBufferTable>(EService_DynamicBufferTable))
    {
        SetService<RendererService>(EService_RendererService, nullptr);
        SetService<DynamicBufferTable>(EService_DynamicBufferTable, nullptr);
        m_table = StoreCreatedService<DynamicBufferTable>(EService_DynamicBufferTable);
        m_geometry.RecordFor(m_view);
    }
    ~DecalBatchTest() override
    {
        // m_batch is a member, so its own destructor runs after this body, when the table below is
        // already gone. Releasing here returns the buffer while its table still exists.
        m_batch.Release();
        // The test's table has to go while it is still the registered one. After the next line the
        // service entry names the previous table again.
        DestroyService<DynamicBufferTable>(EService_DynamicBufferTable);
        SetService<DynamicBufferTable>(EService_DynamicBufferTable, m_previousTable);
        SetService<RendererService>(EService_RendererService, m_previousRenderer);
    }

    void AddAt(float x, const Vector4& normal = kUp, float size = 1.0f)
    {
        m_batch.Add({x, 0.0f, 0.0f, 1.0f}, normal, size);
    }
    void Update(uint32_t steps)
    {
        for (uint32_t step = 0; step < steps; ++step)
            m_batch.Update();
    }
    /// The sub-buffer handles the batch's draw hands the view.
    std::vector<uint32_t> Drawn()
    {
        // The recorder appends to this list, so without clearing it the result would also hold the
        // handles of earlier draws.
        m_geometry.m_handles.clear();
        m_batch.Draw(m_view);
        return m_geometry.m_handles;
    }
    // Needs a successful Initialise, because GetBuffer answers null before that and after Release.
    uint32_t Handle(uint32_t segment) const { return m_batch.GetBuffer()->GetDrawHandle(segment); }
    // Holds the vertices of the segment that was rebuilt last, starting at index 0 whichever
    // segment that was. Read it straight after the change under test.
    const DynamicVertex* Staging() const { return m_batch.GetBuffer()->GetStagingArea(); }

    RendererService* m_previousRenderer;
    DynamicBufferTable* m_previousTable;
    DynamicBufferTable* m_table = nullptr;
    RecordingGeometry m_geometry;
    RenderView m_view{RenderView::kTypeMain};
    DecalBatch m_batch;
};
} // namespace

TEST_F(DecalBatchTest, FiftyDecalsMakeFiveSegmentsOfTenAndTheEleventhStartsTheNext)
{
    // 50 decals over 5 segments give 10 each, and 4 vertices per decal make 40 per sub-buffer.
    ASSERT_TRUE(m_batch.Initialise(50, 2.0f, kTexture));
    DynamicVertexBuffer* const buffer = m_batch.GetBuffer();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->GetId(), DynamicBufferTable::kFirstId);
    EXPECT_EQ(buffer->GetSubBufferCount(), 5);
    EXPECT_EQ(buffer->GetVerticesPerSubBuffer(), 40);
    for (uint32_t s = 0; s < DecalBatch::kSegmentCount; ++s)
        EXPECT_EQ(m_batch.GetSegment(s).m_capacity, 10u);
    EXPECT_TRUE(Drawn().empty()) << "no segment is drawn before its first decal";

    for (uint32_t k = 0; k < 10; ++k)
        AddAt(float(k));
    // The tenth decal fills segment 0, but the batch does not move on yet. It is the next Add that
    // finds the segment full and steps to segment 1.
    EXPECT_EQ(m_batch.GetCurrent(), 0u);
    EXPECT_EQ(m_batch.GetSegment(0).m_count, 10u);
    EXPECT_EQ(buffer->GetVertexCount(0), 40u);

    AddAt(10.0f);
    EXPECT_EQ(m_batch.GetCurrent(), 1u);
    EXPECT_EQ(m_batch.GetSegment(0).m_count, 10u) << "segment 0 keeps its decals";
    EXPECT_EQ(m_batch.GetSegment(1).m_count, 1u);
    EXPECT_EQ(buffer->GetVertexCount(1), 4u);
    EXPECT_EQ(buffer->GetVertexCount(0), 40u) << "only the changed segment is committed";
    // Corners 0 and 3 lie diagonally opposite, so the half-size vectors cancel in their average
    // and the decal's own x remains. The lift runs along y here and does not disturb it.
    EXPECT_NEAR((Staging()[0].m_position.x + Staging()[3].m_position.x) * 0.5f, 10.0f, kTolerance)
        << "segment 1 was rebuilt from its own first decal";
    EXPECT_EQ(Drawn(), (std::vector<uint32_t>{Handle(0), Handle(1)}));

    // Forty more fill segments 1-4; the next wraps to segment 0 and drops its old decals.
    for (uint32_t k = 11; k < 50; ++k)
        AddAt(float(k));
    // The eleventh decal and the 39 from this loop make 40, so segments 1 to 4 hold ten each and
    // all 50 places are taken.
    EXPECT_EQ(m_batch.GetCurrent(), 4u);
    AddAt(50.0f);
    EXPECT_EQ(m_batch.GetCurrent(), 0u);
    // Wrapping empties the whole segment rather than replacing its oldest decal: ten decals go and
    // one comes in.
    EXPECT_EQ(m_batch.GetSegment(0).m_count, 1u);
    EXPECT_EQ(buffer->GetVertexCount(0), 4u);
}

TEST_F(DecalBatchTest, ASegmentShowsForAThousandStepsFadesInTenAndThenEmpties)
{
    ASSERT_TRUE(m_batch.Initialise(50, 1.0f, kTexture));
    AddAt(0.0f);
    AddAt(1.0f);
    Update(999);
    // Opacity is kept in tenths: 10 is fully shown, and 9 gives the alpha 0.9 checked below. One
    // step before the fade, nothing has changed yet.
    EXPECT_EQ(m_batch.GetSegment(0).m_opacity, 10u);
    EXPECT_EQ(m_batch.GetSegment(0).m_life, 1u);

    struct Stage
    {
        uint32_t m_steps;      ///< steps since the last decal
        float m_alpha;
    };
    // The first fade comes at step 1000 and one more tenth goes every 100 steps. At 1500 that is 1
    // + 5 = 6 tenths lost, so alpha is 0.4, and at 1900 all ten are gone.
    const Stage stages[] = {{1000, 0.9f}, {1100, 0.8f}, {1500, 0.4f}, {1900, 0.0f}};
    uint32_t done = 999;
    for (const Stage& stage : stages)
    {
        SCOPED_TRACE(testing::Message() << stage.m_steps << " steps");
        // The table holds totals while Update takes a difference, so `done` carries the steps
        // already made.
        Update(stage.m_steps - done);
        done = stage.m_steps;
        // Each stage stops on the very step that lowers the opacity, so the countdown to the next
        // tenth has just been refilled.
        EXPECT_EQ(m_batch.GetSegment(0).m_life, DecalBatch::kFadeStepSteps);
        EXPECT_EQ(m_batch.GetSegment(0).m_count, 2u);
        // The fade rebuilt the segment: every vertex of both decals has the new alpha.
        for (uint32_t v = 0; v < 8; ++v)
            EXPECT_NEAR(Staging()[v].m_colour.w, stage.m_alpha, kTolerance) << "vertex " << v;
        // This holds for the last stage too: at alpha 0 the segment still has its decals and is
        // still drawn for another 100 steps.
        EXPECT_EQ(Drawn(), std::vector<uint32_t>{Handle(0)});
    }

    // Step 2000 ends the 100 steps spent at opacity 0. With no tenth left to take, the segment
    // drops its decals.
    Update(2000 - done);
    EXPECT_EQ(m_batch.GetSegment(0).m_count, 0u);
    EXPECT_EQ(m_batch.GetSegment(0).m_life, 0u);
    EXPECT_TRUE(Drawn().empty()) << "an emptied segment is no longer drawn";
    // The countdown already stands at 0, so further steps must neither count below it nor start
    // another fade.
    Update(500);
    EXPECT_EQ(m_batch.GetSegment(0).m_life, 0u) << "an empty segment stays as it is";
}

TEST_F(DecalBatchTest, AFadingSegmentTakesNoMoreDecals)
{
    ASSERT_TRUE(m_batch.Initialise(50, 1.0f, kTexture));
    AddAt(0.0f);
    Update(1000);
    ASSERT_EQ(m_batch.GetSegment(0).m_opacity, 9u);
    // Segment 0 has nine free places, so it is the fade and not a lack of room that sends this
    // decal to segment 1. Joining the old segment would show a new decal already faded.
    AddAt(1.0f);
    EXPECT_EQ(m_batch.GetCurrent(), 1u);
    EXPECT_EQ(m_batch.GetSegment(0).m_count, 1u);
    EXPECT_EQ(m_batch.GetSegment(1).m_count, 1u);
    EXPECT_EQ(m_batch.GetSegment(1).m_opacity, 10u);
    EXPECT_EQ(m_batch.GetSegment(1).m_life, DecalBatch::kLifeSteps);
}

TEST_F(DecalBatchTest, DecalsAreStoredAsBytesOfTheirNormalAndSize)
{
    // Five decals over five segments leave one place in each. The 2.0 is the size that the stored
    // byte 255 stands for.
    ASSERT_TRUE(m_batch.Initialise(5, 2.0f, kTexture));
    AddAt(3.0f, {0.6f, 0.8f, 0.0f, 0.0f}, 1.0f);
    const DecalRecord& decal = m_batch.GetSegment(0).m_decals[0];
    EXPECT_EQ(decal.m_normal[0], 76);    // 0.6 × 127 = 76.2
    // The conversion drops the fraction instead of rounding, which would give 102 here and 128 for
    // the size below.
    EXPECT_EQ(decal.m_normal[1], 101);   // 0.8 × 127 = 101.6
    EXPECT_EQ(decal.m_normal[2], 0);
    EXPECT_EQ(decal.m_size, 127u);       // 1 / 2 × 255 = 127.5
    // The quad is built from the stored bytes: B = N × x, scaled by half the stored size.
    const float normalY = 101.0f / 127.0f;
    // Byte 127 reads back as 127 × 2 / 255 = 0.996, so the half size is 0.498 and not the 0.5 that
    // was asked for.
    const float half = 0.5f * 127.0f * 2.0f / 255.0f;
    EXPECT_NEAR(Staging()[0].m_normal.x, 76.0f / 127.0f, kTolerance);
    EXPECT_NEAR(Staging()[0].m_normal.y, normalY, kTolerance);
    // Corners 0 and 2 differ by 2B alone. N × x has z = -N.y and is not brought back to length 1,
    // so the difference is -2 × 0.795 × 0.498 = -0.792.
    EXPECT_NEAR(Staging()[0].m_position.z - Staging()[2].m_position.z, -2.0f * normalY * half, kTolerance);
}

/// A normal and the directions its quad's edges take.
struct FrameCase
{
    const char* m_name;
    Vector4 m_normal;
    Vector4 m_a;   ///< from the quad's centre towards u = 1
    Vector4 m_b;   ///< from the quad's centre towards v = 0
};

// GoogleTest prints a failing parameter through this operator; without it the case would appear as
// raw bytes.
std::ostream& operator<<(std::ostream& out, const FrameCase& c)
{
    return out << c.m_name;
}

class DecalTangentFrameTest : public testing::TestWithParam<FrameCase>
{
};

TEST_P(DecalTangentFrameTest, TheQuadSpansTheSurfaceSeededByTheAxisTheNormalLeansLeastOn)
{
    const FrameCase& c = GetParam();
    // The batch is never initialised: BuildQuad writes into the caller's array and needs no
    // buffer. Being new in each case, it also starts at the first lift, on which the expected
    // centre relies.
    DecalBatch batch;
    DynamicVertex quad[4];
    const Vector4 position{1.0f, 2.0f, 3.0f, 1.0f};
    const Vector4 colour{1.0f, 1.0f, 1.0f, 0.5f};
    const float size = 2.0f;   // half-size vectors of length 1
    batch.BuildQuad(quad, position, c.m_normal, size, colour);
    const Vector4 centre = position.Add3(c.m_normal.Scale3(DecalBatch::kFirstLift));
    // Signs along A and B, then u and v. The corners run in rows, not round the outline: 0 and 1
    // lie on the +B edge, 2 and 3 on the -B edge.
    const struct
    {
        float m_a;
        float m_b;
        float m_u;
        float m_v;
    } corners[4] = {{1, 1, 1, 0}, {-1, 1, 0, 0}, {1, -1, 1, 1}, {-1, -1, 0, 1}};
    for (uint32_t k = 0; k < 4; ++k)
    {
        SCOPED_TRACE(testing::Message() << "corner " << k);
        const Vector4 expected = centre.Add3(c.m_a.Scale3(corners[k].m_a)).Add3(c.m_b.Scale3(corners[k].m_b));
        EXPECT_NEAR(quad[k].m_position.x, expected.x, kTolerance);
        EXPECT_NEAR(quad[k].m_position.y, expected.y, kTolerance);
        EXPECT_NEAR(quad[k].m_position.z, expected.z, kTolerance);
        // Texture coordinates, normal and colour reach the vertex without arithmetic, so they are
        // compared exactly.
        EXPECT_EQ(quad[k].m_u, corners[k].m_u);
        EXPECT_EQ(quad[k].m_v, corners[k].m_v);
        EXPECT_EQ(quad[k].m_normal.x, c.m_normal.x);
        EXPECT_EQ(quad[k].m_normal.y, c.m_normal.y);
        EXPECT_EQ(quad[k].m_normal.z, c.m_normal.z);
        EXPECT_EQ(quad[k].m_colour.w, 0.5f);
    }
}

// Two seeds are needed because a cross product with a parallel axis is zero. For the normal along
// x, A = y × N = (0, 0, -1) and B = N × A = (0, 1, 0).
INSTANTIATE_TEST_SUITE_P(
    Normals, DecalTangentFrameTest,
    testing::Values(
        // Mostly along y: seeded by x, so A lies along x and B = N × x.
        FrameCase{"up", {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, -1, 0}},
        FrameCase{"down", {0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}},
        // Not mostly along y: seeded by y, so A = y × N and B = N × A.
        FrameCase{"along x", {1, 0, 0, 0}, {0, 0, -1, 0}, {0, 1, 0, 0}},
        FrameCase{"along z", {0, 0, 1, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}}),
    [](const testing::TestParamInfo<FrameCase>& entry) {
        // GoogleTest does not accept spaces in a test name, so "along x" becomes along_x.
        std::string name = entry.param.m_name;
        for (char& ch : name)
            if (ch == ' ')
                ch = '_';
        return name;
    });

TEST(DecalLift, SuccessiveQuadsWalkFromEightToNineMillimetresAndBack)
{
    DecalBatch batch;
    // The value read is the lift that the next quad will get, so before any quad it is the first
    // one.
    EXPECT_EQ(batch.GetDepthOffset(), 0.008f);
    // Eleven different lifts, 0.0080 to 0.0090 in steps of 0.0001; the twelfth quad is back at
    // 0.0080.
    const float expected[] = {0.0080f, 0.0081f, 0.0082f, 0.0083f, 0.0084f, 0.0085f, 0.0086f,
                              0.0087f, 0.0088f, 0.0089f, 0.0090f, 0.0080f, 0.0081f};
    const Vector4 colour{1.0f, 1.0f, 1.0f, 1.0f};
    for (uint32_t q = 0; q < std::size(expected); ++q)
    {
        DynamicVertex quad[4];
        // Each call also moves the batch's lift on by one step, so the quads have to come from the
        // same batch, one after another.
        batch.BuildQuad(quad, {0.0f, 0.0f, 0.0f, 1.0f}, kUp, 1.0f, colour);
        // Lying flat, every corner sits at the lift.
        EXPECT_NEAR(quad[0].m_position.y, expected[q], 2e-7f) << "quad " << q;
        EXPECT_EQ(quad[3].m_position.y, quad[0].m_position.y);
    }
}

TEST_F(DecalBatchTest, ReleaseGivesTheBufferBackAndABatchWithoutATableStaysEmpty)
{
    ASSERT_TRUE(m_batch.Initialise(50, 1.0f, kTexture));
    ASSERT_EQ(m_table->GetSlot(0), m_batch.GetBuffer());
    m_batch.Release();
    EXPECT_EQ(m_batch.GetBuffer(), nullptr);
    EXPECT_EQ(m_table->GetSlot(0), nullptr);
    // A second Release finds no buffer and has to do nothing.
    m_batch.Release();

    // The fixture's destructor destroys this service once more, so that call has to cope with an
    // entry that is already empty.
    DestroyService<DynamicBufferTable>(EService_DynamicBufferTable);
    m_table = nullptr;
    EXPECT_FALSE(m_batch.Initialise(50, 1.0f, kTexture));
    // Add and Draw may still be called after a failed Initialise: the decal is dropped and nothing
    // reaches the view.
    AddAt(0.0f);
    EXPECT_EQ(m_batch.GetSegment(0).m_count, 0u);
    m_geometry.m_handles.clear();
    m_batch.Draw(m_view);
    EXPECT_TRUE(m_geometry.m_handles.empty());
}

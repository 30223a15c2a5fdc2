// The quad ring: where quads land, what an upload hands the resource and what its draws hand the
// view.
#include "tests/render/device/HandlePoolsTestDevice.h"

#include "render/services/DrawRequest.h"
#include "render/queue/DrawSubmission.h"
#include "render/services/QuadBatch.h"
#include "render/resources/RenderContainerBuffer.h"
#include "render/core/RenderView.h"
#include "render/core/RendererState.h"
#include "render/effects/ResourceRegistry.h"
#include "render/resources/SpoolableRenderResource.h"
#include "tests/render/RecordingGeometrySource.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Checks a ring buffer of quads from filling to drawing. Numbered quads go in, so a vertex read
// back tells which quad and corner it came from. The first tests need no device: they read the
// ring's own memory after it wraps and after it is initialised or released. The fixture tests
// attach a dynamic vertex resource, watch its write positions after uploads, and record the
// handles that draws pass to a view.
constexpr uint32_t kContainerId = 0x0950;
// The container id sits in the high half and the buffer index in the low half, giving 0x09500001.
// Uploads under this handle therefore show up in GetWritePosition(1).
constexpr uint32_t kDrawHandle = (kContainerId << 16) | 1u;
constexpr uint32_t kQuadTexture = 0xFFFF0000u;

/// Corner `corner` of quad `quad`: x is the quad, y the corner.
DynamicVertex CornerOf(uint32_t quad, uint32_t corner)
{
    // The texture coordinates come from the corner's two bits: corners 0 to 3 give (0,0), (1,0),
    // (0,1) and (1,1).
    return DynamicVertex{{float(quad), float(corner), 0.0f}, {0.0f, 1.0f, 0.0f}, float(corner & 1u),
                         float(corner >> 1), {0.5f, 0.5f, 0.5f, 1.0f}};
}

// Only fills the ring; nothing reaches a resource until an upload follows.
void AddNumbered(QuadBatch& batch, uint32_t quad)
{
    batch.AddQuad(CornerOf(quad, 0), CornerOf(quad, 1), CornerOf(quad, 2), CornerOf(quad, 3));
}

} // namespace

TEST(QuadBatch, ARingOfTenAfterTwentyFiveQuadsHoldsTheLastTen)
{
    QuadBatch batch;
    ASSERT_TRUE(batch.Initialise(10, kDrawHandle, kQuadTexture, nullptr, nullptr));
    for (uint32_t quad = 0; quad < 25; ++quad)
        AddNumbered(batch, quad);
    // The used count stops at the capacity, while the next slot keeps wrapping: 25 quads in ten
    // slots leave it at 25 mod 10 = 5.
    EXPECT_EQ(batch.GetUsed(), 10u);
    EXPECT_EQ(batch.GetNext(), 5u);
    const DynamicVertex* const vertices = batch.GetVertices();
    for (uint32_t slot = 0; slot < 10; ++slot)
    {
        // Slots 0-4 were overwritten by quads 20-24, slots 5-9 by quads 15-19.
        const uint32_t expected = slot < 5 ? 20 + slot : 10 + slot;
        // For example, slot 3 must hold quad 23 and slot 7 quad 17, each with its four corners
        // still in order.
        for (uint32_t corner = 0; corner < QuadBatch::kVerticesPerQuad; ++corner)
        {
            const DynamicVertex& vertex = vertices[slot * QuadBatch::kVerticesPerQuad + corner];
            EXPECT_EQ(vertex.m_position.x, float(expected)) << "slot " << slot;
            EXPECT_EQ(vertex.m_position.y, float(corner)) << "slot " << slot;
            EXPECT_EQ(vertex.m_colour.x, 0.5f);
        }
    }
}

TEST(QuadBatch, InitialiseEmptiesTheRingAndWhitensTheCallersOrItsOwnMemory)
{
    // The memory starts with zero colours and stray nines, so white can only come from Initialise.
    std::vector<DynamicVertex> memory(3 * QuadBatch::kVerticesPerQuad,
                                      DynamicVertex{{9, 9, 9}, {9, 9, 9}, 9, 9, {0, 0, 0, 0}});
    QuadBatch lent;
    ASSERT_TRUE(lent.Initialise(3, kDrawHandle, kQuadTexture, nullptr, memory.data()));
    EXPECT_EQ(lent.GetVertices(), memory.data());
    QuadBatch owned;
    ASSERT_TRUE(owned.Initialise(3, kDrawHandle, kQuadTexture, nullptr, nullptr));
    for (const QuadBatch* batch : {&lent, &owned})
    {
        EXPECT_EQ(batch->GetUsed(), 0u);
        EXPECT_EQ(batch->GetNext(), 0u);
        for (uint32_t v = 0; v < 3 * QuadBatch::kVerticesPerQuad; ++v)
        {
            const Vector4& colour = batch->GetVertices()[v].m_colour;
            // White is four components of 1, which add up to exactly 4 in floating point.
            EXPECT_EQ(colour.x + colour.y + colour.z + colour.w, 4.0f) << "vertex " << v;
        }
    }
    // The ring is empty, so quad 7 lands in slot 0 and its first corner is memory[0].
    AddNumbered(lent, 7);
    lent.Release();
    // The lent memory is still the caller's (the sanitiser would see a free) and holds the quad.
    EXPECT_EQ(memory[0].m_position.x, 7.0f);
    owned.Release();
    EXPECT_EQ(owned.GetVertices(), nullptr);
}

// Sets up a resource that the batches can upload to and a view whose draws are recorded. m_state
// is declared before m_resource, whose constructor takes a reference to it, and m_geometry before
// m_view, so the recorder outlives the view.
class QuadBatchDeviceTest : public GpuDeviceTest
{
protected:
    QuadBatchDeviceTest()
    {
        const DynamicBufferParameters parameters{kContainerId, 2, 40, kQuadTexture, EBufferTopology_QuadList};
        m_parameters = parameters;
        // The parameters travel as an address packed into an integer, so they are filled in first
        // and kept as a member rather than a local.
        m_resource.Initialise(SpoolableRenderResource::kTypeDynamicVertices,
                              reinterpret_cast<uintptr_t>(&m_parameters));
        m_geometry.RecordFor(m_view);
    }
    ~QuadBatchDeviceTest() override { m_resource.Release(); }

    BufferContainer* Container() const { return dynamic_cast<BufferContainer*>(m_resource.GetContainer()); }

    RendererState m_state;
    DynamicBufferParameters m_parameters;
    SpoolableRenderResource m_resource{m_state, ResourceRegistry::Get()};
    RecordingGeometry m_geometry;
    RenderView m_view{RenderView::kTypeMain};
};

TEST_F(QuadBatchDeviceTest, AnUploadHandsTheResourceEveryQuadHeldUnderTheDrawHandle)
{
    ASSERT_NE(Container(), nullptr);
    QuadBatch batch;
    ASSERT_TRUE(batch.Initialise(4, kDrawHandle, kQuadTexture, &m_resource, nullptr));
    batch.Upload();
    EXPECT_EQ(Container()->GetWritePosition(1), 0u) << "nothing held, nothing uploaded";
    AddNumbered(batch, 0);
    batch.AddQuadAndUpload(CornerOf(1, 0), CornerOf(1, 1), CornerOf(1, 2), CornerOf(1, 3));
    // Quad 0 was added without an upload, so this one carries both quads: 2 x 4 = 8 vertices.
    EXPECT_EQ(Container()->GetWritePosition(1), 8u);
    EXPECT_EQ(Container()->GetWritePosition(0), 0u);
    for (uint32_t quad = 2; quad < 7; ++quad)
        batch.AddQuadAndUpload(CornerOf(quad, 0), CornerOf(quad, 1), CornerOf(quad, 2), CornerOf(quad, 3));
    // Seven quads have gone in but the ring holds four, hence 16 vertices. Had uploads been
    // appended, the third quad alone would have taken the position to 8 + 12 = 20.
    EXPECT_EQ(Container()->GetWritePosition(1), 16u) << "each upload replaces the last: a full ring of four";

    QuadBatch other;
    // A low half of 0 selects the container's other buffer, so this batch's uploads can be told
    // apart from the first batch's.
    ASSERT_TRUE(other.Initialise(4, kContainerId << 16, kQuadTexture, nullptr, nullptr));
    AddNumbered(other, 0);
    other.Upload();
    EXPECT_EQ(Container()->GetWritePosition(0), 0u) << "a batch without a resource uploads nowhere";
    other.UploadTo(&m_resource);
    EXPECT_EQ(Container()->GetWritePosition(0), 4u);
}

TEST_F(QuadBatchDeviceTest, DrawsReachTheViewUnderTheDrawHandleOnlyOnceAQuadIsHeld)
{
    QuadBatch batch;
    ASSERT_TRUE(batch.Initialise(4, kDrawHandle, kQuadTexture, &m_resource, nullptr));
    DrawLightInstance light;
    light.m_ambientColour = {1.0f, 1.0f, 1.0f, 1.0f};
    light.m_direction = {0.0f, -1.0f, 0.0f, 0.0f};
    light.m_colour = {1.0f, 1.0f, 1.0f, 1.0f};
    const Matrix44 world = Matrix44::Identity();

    struct DrawCase
    {
        const char* m_name;
        bool m_withQuad;
        const DrawLightInstance* m_light;
        bool m_useLight;
    };
    // The empty cases must come first: the batch is shared by all rows, and once a quad is in, it
    // stays.
    const DrawCase cases[] = {
        {"empty, unlit", false, nullptr, false},
        {"empty, lit", false, &light, true},
        {"unlit", true, nullptr, false},
        {"light given but not used", true, &light, false},
        {"light asked for but none given", true, nullptr, true},
        {"lit", true, &light, true},
    };
    for (const DrawCase& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        if (c.m_withQuad && batch.GetUsed() == 0)
            batch.AddQuadAndUpload(CornerOf(0, 0), CornerOf(0, 1), CornerOf(0, 2), CornerOf(0, 3));
        // Cleared for each case, so the list holds only the handles from the draw below.
        m_geometry.m_handles.clear();
        batch.Draw(m_view, world, c.m_light, c.m_useLight, 0);
        const std::vector<uint32_t> expected =
            c.m_withQuad ? std::vector<uint32_t>{kDrawHandle} : std::vector<uint32_t>{};
        EXPECT_EQ(m_geometry.m_handles, expected);
    }
}

// Text on a render view: the text renderer's quad batches become sprites of the views' shared
// dynamic vertex container, world points find their place through the view's projection, and each
// font slot's texture pages go to that slot's own page resource under the slot's load argument.
#include "core/files/ChunkKinds.h"
#include "core/text/FontBank.h"
#include "core/time/JobQueue.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "core/text/TextRenderer.h"
#include "render/queue/DrawSubmission.h"
#include "render/device/FrameArena.h"
#include "render/core/RenderView.h"
#include "render/core/RendererState.h"
#include "render/effects/ResourceRegistry.h"
#include "render/services/ViewScreenRectangle.h"
#include "render/services/ViewTextTarget.h"
#include "tests/support/FileSystemTestScope.h"
#include "tests/support/FontBankTestBank.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr float kTargetWidth = 640.0f;    // pixels
constexpr float kTargetHeight = 480.0f;

/// Keeps the screen vertices handed to the shared containers, and takes none of them (so nothing
/// is queued).
class VertexRecorder final : public DrawGeometrySource
{
public:
    bool GetParticleGeometry(uint32_t, GeometryRecord&, uint32_t&, bool&) override { return false; }
    bool GetDynamicGeometry(uint32_t, GeometryRecord&, uint32_t&) override { return false; }
    bool TakeScreenVertices(uint32_t handle, const ScreenVertex* vertices, uint32_t count, GeometryRecord&) override
    {
        m_handles.push_back(handle);
        m_vertices.insert(m_vertices.end(), vertices, vertices + count);
        return false;
    }
    std::vector<uint32_t> m_handles;
    std::vector<ScreenVertex> m_vertices;
};

/// A view of a 640 × 480 target looking down -z, submitting into the recorder.
class ViewTextTargetTest : public testing::Test
{
protected:
    ViewTextTargetTest()
    {
        FrameArena::Instance().Reset();
        m_view.Initialise(m_state);
        DrawSubmissionServices services;
        services.m_registry = &m_registry;
        services.m_geometry = &m_recorder;
        m_view.GetSubmission().SetServices(services);
        m_view.SetSize(uint32_t(kTargetWidth), uint32_t(kTargetHeight));
        m_view.SetViewportSize(1.0f, 1.0f);
        m_view.SetAspect(kTargetWidth / kTargetHeight);
        m_view.SetCamera(Matrix44::Identity());
    }
    ~ViewTextTargetTest() override
    {
        m_view.Release();
        FrameArena::Instance().Reset();
    }

    RendererState m_state;
    ResourceRegistry m_registry;
    VertexRecorder m_recorder;
    RenderView m_view{RenderView::kTypeScreen};
    ViewTextTarget m_target{m_view};
};

TextQuad MakeQuad(float x, float y, float width, float height)
{
    TextQuad quad;
    quad.m_red = 1.0f;
    quad.m_green = 0.5f;
    quad.m_blue = 0.0f;
    quad.m_alpha = 0.25f;
    quad.m_x = x;
    quad.m_y = y;
    quad.m_width = width;
    quad.m_height = height;
    quad.m_u0 = 0.125f;
    quad.m_v0 = 0.25f;
    quad.m_u1 = 0.5f;
    quad.m_v1 = 0.75f;
    return quad;
}
} // namespace

TEST_F(ViewTextTargetTest, EachQuadBecomesFourCornersOfTheSharedDynamicContainer)
{
    auto batch = std::make_unique<TextQuadBatch>();
    batch->m_vertices[0] = MakeQuad(0.25f, 0.5f, 0.125f, 0.0625f);
    batch->m_vertices[1] = MakeQuad(0.5f, 0.0f, 0.25f, 0.5f);
    batch->m_quads = batch->m_vertices;
    batch->m_count = 2;
    batch->m_textureId = 41 * FontBank::kPageIdStride + 1;
    m_target.DrawTextQuads(*batch);

    ASSERT_EQ(m_recorder.m_handles, std::vector<uint32_t>{RenderView::kDynamicVertexHandle});
    ASSERT_EQ(m_recorder.m_vertices.size(), 8u);
    // Top left, top right, bottom left, bottom right; screen y runs down, clip y up, and the half
    // pixel shift puts texel centres on pixel centres.
    const float halfX = 1.0f / kTargetWidth;
    const float halfY = 1.0f / kTargetHeight;
    struct Expected
    {
        float m_x, m_y, m_u, m_v;
    };
    const Expected expected[8] = {
        {-0.5f, 0.0f, 0.125f, 0.25f},   {-0.25f, 0.0f, 0.5f, 0.25f},     {-0.5f, -0.125f, 0.125f, 0.75f},
        {-0.25f, -0.125f, 0.5f, 0.75f}, {0.0f, 1.0f, 0.125f, 0.25f},     {0.5f, 1.0f, 0.5f, 0.25f},
        {0.0f, 0.0f, 0.125f, 0.75f},    {0.5f, 0.0f, 0.5f, 0.75f},
    };
    for (uint32_t i = 0; i < 8; ++i)
    {
        const ScreenVertex& vertex = m_recorder.m_vertices[i];
        EXPECT_NEAR(vertex.m_position[0], expected[i].m_x - halfX, 1e-6f) << i;
        EXPECT_NEAR(vertex.m_position[1], expected[i].m_y + halfY, 1e-6f) << i;
        EXPECT_FLOAT_EQ(vertex.m_u, expected[i].m_u) << i;
        EXPECT_FLOAT_EQ(vertex.m_v, expected[i].m_v) << i;
        // Alpha 0.25, red 1, green 0.5, blue 0 as 8-bit ARGB.
        EXPECT_EQ(vertex.m_colour, 0x3FFF7F00u) << i;
    }

    // An empty batch draws nothing.
    batch->m_count = 0;
    m_target.DrawTextQuads(*batch);
    EXPECT_EQ(m_recorder.m_handles.size(), 1u);
}

TEST_F(ViewTextTargetTest, AScreenRectangleIsOneUntexturedSpriteInItsColourOverItsExtent)
{
    ScreenRectangle rectangle;
    rectangle.m_width = 1.0f;
    rectangle.m_height = 1.0f;
    rectangle.m_colour[0] = 1.0f;
    rectangle.m_colour[3] = 0.5f;
    ViewScreenRectangle::Draw(m_view, rectangle);

    ASSERT_EQ(m_recorder.m_handles, std::vector<uint32_t>{RenderView::kDynamicVertexHandle});
    ASSERT_EQ(m_recorder.m_vertices.size(), 4u);
    const float halfX = 1.0f / kTargetWidth;
    const float halfY = 1.0f / kTargetHeight;
    // Top left, top right, bottom left, bottom right: the whole view.
    const float expected[4][2] = {{-1.0f, 1.0f}, {1.0f, 1.0f}, {-1.0f, -1.0f}, {1.0f, -1.0f}};
    for (uint32_t i = 0; i < 4; ++i)
    {
        const ScreenVertex& vertex = m_recorder.m_vertices[i];
        EXPECT_NEAR(vertex.m_position[0], expected[i][0] - halfX, 1e-6f) << i;
        EXPECT_NEAR(vertex.m_position[1], expected[i][1] + halfY, 1e-6f) << i;
        EXPECT_EQ(vertex.m_colour, 0x7FFF0000u) << i;   // alpha 0.5, red 1 as 8-bit ARGB
    }
}

TEST_F(ViewTextTargetTest, WorldPointsInFrontHaveAPlaceOnTheScreenAndPointsBehindNone)
{
    float x = -1.0f;
    float y = -1.0f;
    ASSERT_TRUE(m_target.ProjectToScreen(0.0f, 0.0f, -5.0f, x, y));
    EXPECT_NEAR(x, 0.5f, 1e-5f);
    EXPECT_NEAR(y, 0.5f, 1e-5f);
    // Up and to the right of the view's axis lands above and right of the centre.
    ASSERT_TRUE(m_target.ProjectToScreen(1.0f, 1.0f, -5.0f, x, y));
    EXPECT_GT(x, 0.5f);
    EXPECT_LT(y, 0.5f);
    EXPECT_FALSE(m_target.ProjectToScreen(0.0f, 0.0f, 5.0f, x, y));
}

namespace
{
/// The stand-in for the renderer's page resource: keeps the arguments its "MDXN" entries came with.
class PageRecorder final : public ChunkResource
{
public:
    PageRecorder() : ChunkResource(ChunkKind::kModelDataN) {}
    void AttachChunkWithArgument(uint32_t argument, const ChunkArchive& archive, uint32_t entryIndex) override
    {
        m_arguments.push_back(argument);
        AttachChunk(archive, entryIndex);
    }
    void AttachChunk(const ChunkArchive& archive, uint32_t entryIndex) override
    {
        m_tags.push_back(archive.EntryTag(entryIndex));
        ++m_attached;
    }
    void DetachChunk() override { --m_attached; }
    void OnLoaderDestroyed(ChunkInterface*&) override { ++m_loadersGone; }

    std::vector<uint32_t> m_arguments;
    std::vector<uint32_t> m_tags;
    int m_attached = 0;
    int m_loadersGone = 0;
};

/// Where text placed at a world point lands: a fixed screen place for every point in front, none
/// for points behind (z > 0).
class FixedPlaceTarget final : public TextViewTarget
{
public:
    static constexpr float kPlaceX = 0.4f;
    static constexpr float kPlaceY = 0.3f;

    void DrawTextQuads(const TextQuadBatch& batch) override
    {
        m_quads.insert(m_quads.end(), batch.m_quads, batch.m_quads + batch.m_count);
    }
    bool ProjectToScreen(float x, float y, float z, float& screenX, float& screenY) const override
    {
        m_point = {x, y, z};
        screenX = kPlaceX;
        screenY = kPlaceY;
        return z <= 0.0f;
    }
    std::vector<TextQuad> m_quads;
    mutable std::vector<float> m_point;
};

/// The text renderer over a memory file system holding two font bank files.
class TextRendererPagesTest : public testing::Test
{
protected:
    static constexpr const char* kFirstPath = "LANG:FONTS\\AFONT.BNK";
    static constexpr const char* kSecondPath = "LANG:FONTS\\BFONT.BNK";

    void SetUp() override
    {
        ASSERT_TRUE(m_files.IsReady());
        m_previousQueue = GetService<JobQueue>(EService_JobQueue);
        SetService<JobQueue>(EService_JobQueue, &m_queue);
        const std::vector<uint8_t> file = FontTest::FontFile(FontTest::AsciiBank().Bytes());
        for (const char* name : {"AFONT.BNK", "BFONT.BNK"})
            m_files.Put(std::string("TERRITORY/EUROPE/LOCALE/FRENCH/FONTS/") + name, file);
        m_text = std::make_unique<TextRenderer>();
    }
    void TearDown() override
    {
        m_text.reset();
        SetService<JobQueue>(EService_JobQueue, m_previousQueue);
    }
    void Wait()
    {
        for (int poll = 0; poll < 1000 && !m_text->PollFontLoad(); ++poll)
        {
        }
        ASSERT_TRUE(m_text->PollFontLoad());
    }

    FileSystemTestScope m_files{EPlatformBackend_Null};
    JobQueue m_queue;
    JobQueue* m_previousQueue = nullptr;
    std::unique_ptr<TextRenderer> m_text;
};
} // namespace

TEST_F(TextRendererPagesTest, EachSlotsPagesGoToItsOwnResourceUnderTheSlotsArgument)
{
    PageRecorder first;
    PageRecorder second;
    m_text->SetPageResource(0, &first);
    m_text->SetPageResource(1, &second);
    ASSERT_EQ(m_text->AcquireFontBank(kFirstPath), 0);
    ASSERT_EQ(m_text->AcquireFontBank(kSecondPath), 1);
    Wait();
    EXPECT_EQ(first.m_arguments, std::vector<uint32_t>{TextRenderer::kArgumentBase});
    EXPECT_EQ(second.m_arguments, std::vector<uint32_t>{TextRenderer::kArgumentBase + 1});
    EXPECT_EQ(first.m_tags, std::vector<uint32_t>{ChunkKind::kModelDataN});
    // The bank's page ids name the pages its resource took.
    EXPECT_EQ(m_text->Bank(1)->Argument(), TextRenderer::kArgumentBase + 1);
    EXPECT_EQ(first.m_attached, 1);
    EXPECT_EQ(second.m_attached, 1);

    // Unloading a bank gives its pages back; slot 1's loader goes with its bank.
    m_text->ReleaseFontBank(1);
    Wait();
    EXPECT_EQ(second.m_attached, 0);
    EXPECT_EQ(second.m_loadersGone, 1);
    m_text->ReleaseFontBank(0);
    Wait();
    EXPECT_EQ(first.m_attached, 0);

    // Once taken away, slot 0's lasting loader no longer speaks to the resource, even at its end.
    m_text->SetPageResource(0, nullptr);
    EXPECT_EQ(m_text->PageResource(0), nullptr);
    m_text.reset();
    EXPECT_EQ(first.m_loadersGone, 0);
}

TEST_F(TextRendererPagesTest, TextAtAWorldPointStandsAtItsProjectedPlace)
{
    ASSERT_EQ(m_text->AcquireFontBank(kFirstPath), 0);
    Wait();
    struct Case
    {
        int m_justify;
        float m_shareOfWidthLeftOfThePoint;
    };
    const Case cases[] = {
        {TextStyle::EJustify_Left, 0.0f},
        {TextStyle::EJustify_Right, 1.0f},
        {TextStyle::EJustify_Centre, 0.5f},
    };
    for (const Case& c : cases)
    {
        FixedPlaceTarget target;
        TextStyle style;
        style.m_x = 1.0f;
        style.m_y = 2.0f;
        style.m_wrapWidth = -3.0f;   // the point's z
        style.m_justify = c.m_justify;
        const TextExtent extent = m_text->DrawTextAt(&target, style, "Pelorand");
        ASSERT_EQ(target.m_quads.size(), 8u) << c.m_justify;
        EXPECT_EQ(target.m_point, (std::vector<float>{1.0f, 2.0f, -3.0f}));
        EXPECT_NEAR(target.m_quads[0].m_x, FixedPlaceTarget::kPlaceX - c.m_shareOfWidthLeftOfThePoint * extent.m_width,
                    1e-5f)
            << c.m_justify;
        EXPECT_NEAR(target.m_quads[0].m_y, FixedPlaceTarget::kPlaceY + 2.0f / 480.0f, 1e-5f) << c.m_justify;
    }

    // A point behind the camera has no place: nothing is drawn.
    FixedPlaceTarget target;
    TextStyle behind;
    behind.m_wrapWidth = 1.0f;
    const TextExtent none = m_text->DrawWideTextAt(&target, behind, u"Pelorand");
    EXPECT_TRUE(target.m_quads.empty());
    EXPECT_EQ(none.m_width, 0.0f);
}

// The view's geometry, sprite and instance-set draws on the recording backend: what the view
// accepts reaches the render queue with the bin and packet kind submission gives it; what it culls
// or refuses queues nothing.
#include "tests/render/device/HandlePoolsTestDevice.h"
#include "tests/render/TwoListModelBlock.h"

#include "render/services/DrawRequest.h"
#include "render/queue/DrawSubmission.h"
#include "render/device/FrameArena.h"
#include "render/effects/MaterialParameterSet.h"
#include "render/effects/ParameterSet.h"
#include "render/resources/ModelContainer.h"
#include "render/effects/RenderPacket.h"
#include "render/core/RenderParameters.h"
#include "render/queue/RenderQueue.h"
#include "render/queue/RenderSortKey.h"
#include "render/core/RenderTweakables.h"
#include "render/core/RenderView.h"
#include "render/core/RendererState.h"
#include "render/effects/ResourceRegistry.h"
#include "render/services/VisibilityCuller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kModelContainerId = 0x130;
// The container id fills the upper 16 bits of a handle: 0x130 gives 0x01300000. The model has one
// submodel, so the next handle up names nothing, which the unknown handle case relies on.
constexpr uint32_t kModelHandle = kModelContainerId << 16;
constexpr uint32_t kModelBin = 5;
constexpr uint32_t kSpriteContainer = 0x06000000u;
constexpr uint32_t kDynamicBuffer = 0x07000003u;
/// A bin-only handle naming material type 2, whose render bin is 23.
constexpr uint32_t kType2BinOnly = 0xFFFF0002u;
constexpr uint32_t kType2Bin = 23;
/// The dynamic buffer draws with the bin-only material of bin 30.
constexpr uint32_t kDynamicMaterialKey = 0xFFFF001Eu;
constexpr uint32_t kDynamicBin = 30;

/// Screen and dynamic geometry of the shared view containers, one sprite container and one dynamic
/// buffer; remembers which container took screen vertices.
class SharedContainerGeometry final : public DrawGeometrySource
{
public:
    bool GetParticleGeometry(uint32_t, GeometryRecord&, uint32_t&, bool&) override { return false; }
    // Answers for one handle with a fixed two primitives, whatever vertex count the request
    // carries. The bin-only key it returns decides the bin of the queued draw.
    bool GetDynamicGeometry(uint32_t handle, GeometryRecord& out, uint32_t& materialKey) override
    {
        if (handle != kDynamicBuffer)
            return false;
        out = {};
        out.m_primitiveCount = 2;
        materialKey = kDynamicMaterialKey;
        return true;
    }
    // A refused handle leaves no trace in m_takenBy, so the table test can tell a refusal from a
    // take. Primitives are counted as triangles: 6 vertices become 2.
    bool TakeScreenVertices(uint32_t handle, const ScreenVertex*, uint32_t count, GeometryRecord& out) override
    {
        if (handle != RenderView::kDynamicVertexHandle && handle != RenderView::kDynamicIndexHandle &&
            handle != kSpriteContainer)
            return false;
        m_takenBy.push_back(handle);
        out = {};
        out.m_primitiveCount = count / 3;
        return true;
    }
    std::vector<uint32_t> m_takenBy;
};

/// A main view over a loaded one-submodel model, looking down -z with its frustum on, whose
/// submission queues into a queue of the test's own.
class RenderViewDrawTest : public GpuDeviceTest
{
public:
    // Builds the whole path a draw takes: a loaded model, its material in the registry, an empty
    // queue, and a view whose submission points at them. The checks are EXPECT because gtest's
    // ASSERT macros return from the function and cannot be used in a constructor.
    RenderViewDrawTest()
    {
        FrameArena::Instance().Reset();
        ResetRenderPacketIds();
        EXPECT_TRUE(m_state.Initialise());
        m_container = std::make_unique<ModelContainer>(m_state, nullptr);
        m_container->CreateTextureSet(1);
        const std::vector<uint8_t> block = TwoListModel(kModelContainerId);
        bool loaded = false;
        // Load may need several calls before it reports true. The limit of 50 turns a load that
        // does not finish into a failed check instead of an endless loop.
        for (uint32_t call = 0; call < 50 && !loaded; ++call)
            loaded = m_container->Load(block.data(), uint32_t(block.size()), true, 0, -1, -1);
        EXPECT_TRUE(loaded);
        const PrimitiveGroup* group = m_container->GetGroup(0);
        EXPECT_NE(group, nullptr);
        // Every pass gets the same bin, so the bin expected of a model draw does not depend on
        // which pass is queued.
        for (MaterialPassBlock& pass : m_passes)
            pass.m_renderBin = kModelBin;
        // Carrying the handle of the model's first group ties this material to that group in the
        // registry. A missing group gives handle 0 instead of a null access, as the failed check
        // above does not stop the constructor.
        m_material = std::make_unique<MaterialParameterSet>(group != nullptr ? group->m_materialHandle : 0u, 0);
        m_material->m_variantCount = 1;
        m_material->m_passBlocks = m_passes;
        EXPECT_TRUE(m_registry.Insert(EResourceCategory_ParameterSet, m_material.get()));

        EXPECT_EQ(m_queue->Create(), 0);
        m_queue->ResetBuffers();
        // Submission is given this table, and before the fill every record holds 50 instead of its
        // default.
        m_tweakables.FillDefaults();
        DrawSubmissionServices services;
        services.m_queue = m_queue.get();
        services.m_registry = &m_registry;
        services.m_tweakables = &m_tweakables;
        services.m_parameters = &m_parameters;
        services.m_state = &m_state;
        services.m_geometry = &m_geometry;
        m_view.Initialise(m_state);
        m_view.GetSubmission().SetServices(services);
        m_view.SetCamera(Matrix44::Identity());
        // Attaching a culler resets it with its frustum off, and in that state it culls even what
        // lies ahead. The frustum therefore has to be enabled after this call, not before.
        m_view.SetOccluderSet(&m_culler);
        m_culler.EnableFrustum(true);
        // Drops the calls made during set-up, so that the table test can demand an empty log.
        Log().Clear();
    }
    // Takes things down from the user to the used: the view lets go of the culler and is released
    // before the queue it filled is destroyed. The model is unloaded last, in bounded steps like
    // its loading, while m_state still exists.
    ~RenderViewDrawTest() override
    {
        m_view.SetOccluderSet(nullptr);
        m_view.Release();
        m_queue->Destroy();
        FrameArena::Instance().Reset();
        for (uint32_t call = 0; call < 50 && !m_container->Unload(true); ++call)
        {
        }
    }

    // The camera sits at the origin looking down -z, so a negative z lies ahead and a positive one
    // behind: a model at -10 is drawn, one at 300 is culled.
    static DrawRequest ModelAt(float z, uint32_t flags = DrawRequestFlags::kLowDetail)
    {
        DrawRequest request{};
        request.m_world = Matrix44::Identity();
        request.m_world.m_rows[3] = {0.0f, 0.0f, z, 1.0f};
        request.m_handle = kModelHandle;
        request.m_flags = flags;
        request.m_alpha = 1.0f;
        return request;
    }
    void DrawBlock(float z, uint32_t flags = DrawRequestFlags::kLowDetail, uint32_t handle = kModelHandle)
    {
        DrawRequest request = ModelAt(z, flags);
        request.m_handle = handle;
        m_view.DrawModelWithBlock(request);
    }
    /// Two records of one matrix at the depths given.
    void DrawSetAt(float first, float second, bool coloured)
    {
        // The shared matrix stays 10 ahead whatever depths are passed. Culling goes by each
        // record's own request: with depths of -10 and 300 one record is queued, though both name
        // this matrix.
        const Matrix44 matrices[1] = {ModelAt(-10.0f).m_world};
        const DrawLightInstance colours[1] = {};
        RenderInstanceRecord records[2];
        records[0].m_request = ModelAt(first);
        records[1].m_request = ModelAt(second);
        records[0].m_matrixIndex = records[1].m_matrixIndex = 0;
        RenderInstanceSet set;
        set.m_records = records;
        set.m_recordCount = 2;
        set.m_matrices = matrices;
        set.m_matrixCount = 1;
        set.m_colourBlocks = colours;
        set.m_colourBlockCount = 1;
        if (coloured)
            m_view.DrawInstanceSetColoured(set);
        else
            m_view.DrawInstanceSet(set);
    }
    // The corners are all zero, which does not keep a polygon from being queued. The count
    // decides: 4 is accepted and 2 refused. The array holds 4 corners, so a larger count must not
    // be passed.
    void DrawPolygon(uint32_t points)
    {
        const PolygonPoint corners[4] = {};
        PolygonDrawRequest request;
        request.m_textureHandle = kType2BinOnly;
        request.m_points = corners;
        request.m_pointCount = points;
        m_view.DrawPolygon(request);
    }
    // With shared set, the sprite goes to the view's own vertex container and the container
    // argument is ignored; otherwise that handle is asked to take the corners.
    void DrawSprites(bool shared, uint32_t container)
    {
        const SpriteCorner corners[SpriteDrawRequest::kCornersPerSprite] = {};
        SpriteDrawRequest request;
        request.m_materialKey = kType2BinOnly;
        request.m_corners = corners;
        request.m_spriteCount = 1;
        if (shared)
            m_view.DrawDynamicPrimitive(request);
        else
            m_view.DrawSprites(request, container);
    }
    void DrawDynamic(uint32_t vertices, bool lit)
    {
        // For dynamic draws the flags word carries the vertex count, which is why the count is
        // passed where ModelAt takes flags. A count of 0 queues nothing.
        DrawRequest request = ModelAt(-5.0f, vertices);
        request.m_handle = kDynamicBuffer;
        if (lit)
            m_view.DrawDynamic(request);
        else
            m_view.DrawDynamicUnlit(request);
    }

    // Members are destroyed in reverse order, so the state goes last and the view first, ahead of
    // the culler, queue and services it was given.
    RendererState m_state;
    std::unique_ptr<ModelContainer> m_container;
    // m_material refers to this array, so the array is declared first and outlives it.
    MaterialPassBlock m_passes[MaterialParameterSet::kPassCount];
    std::unique_ptr<MaterialParameterSet> m_material;
    ResourceRegistry m_registry;
    std::unique_ptr<RenderQueue> m_queue = std::make_unique<RenderQueue>();
    RendererTweakableTable m_tweakables;
    RenderParameterBlock m_parameters;
    SharedContainerGeometry m_geometry;
    VisibilityCuller m_culler;
    RenderView m_view{RenderView::kTypeMain};
};

struct DrawCase
{
    const char* m_name;
    // A lambda without captures converts to this pointer. It is handed the running test and calls
    // its helpers from outside the class, so those have to be public.
    void (*m_draw)(RenderViewDrawTest&);
    uint32_t m_expectedEntries;
    uint32_t m_expectedBin;
    ERenderPacketKind m_expectedKind;
    uint32_t m_expectedVertexTarget;   ///< the container that took screen vertices; 0 none
};

void PrintTo(const DrawCase& c, std::ostream* os)
{
    *os << c.m_name;
}

class RenderViewDrawTableTest : public RenderViewDrawTest, public testing::WithParamInterface<DrawCase>
{
};

// Runs one case within a single frame, then sorts the queue and reads its list. Each entry's sort
// key must carry the expected bin and this view's id, and the submitter's drew flag must be set
// exactly when something was queued.
TEST_P(RenderViewDrawTableTest, AcceptedDrawsReachTheQueueAndRefusedOnesDoNot)
{
    const DrawCase& c = GetParam();
    m_view.BeginFrame();
    c.m_draw(*this);
    m_view.EndFrame();

    m_queue->Sort();
    DrawList& list = *m_queue->GetDrawList();
    ASSERT_EQ(list.GetCount(), c.m_expectedEntries);
    for (const DrawListEntry& entry : list)
    {
        EXPECT_EQ(GetSortKeyBin(entry.m_key), c.m_expectedBin);
        EXPECT_EQ(GetSortKeyViewGroup(entry.m_key), m_view.GetId());
        EXPECT_EQ(entry.GetPacket()->m_kind, uint32_t(c.m_expectedKind));
    }
    EXPECT_EQ(m_view.GetSubmitter().GetDrew(), c.m_expectedEntries != 0);
    // Comparing the whole vector also demands that vertices were taken exactly once.
    if (c.m_expectedVertexTarget != 0)
        EXPECT_EQ(m_geometry.m_takenBy, std::vector<uint32_t>{c.m_expectedVertexTarget});
    else
        EXPECT_TRUE(m_geometry.m_takenBy.empty());
    EXPECT_TRUE(Log().GetCalls().empty()) << "the view only queues; the device draws later";
}

constexpr ERenderPacketKind kModel = ERenderPacketKind_Model;
constexpr ERenderPacketKind kSprite = ERenderPacketKind_Sprite;

INSTANTIATE_TEST_SUITE_P(
    EntryPoints, RenderViewDrawTableTest,
    testing::Values(
        DrawCase{"block draw ahead", [](RenderViewDrawTest& test) { test.DrawBlock(-10.0f); }, 1, kModelBin, kModel, 0},
        DrawCase{"block draw behind", [](RenderViewDrawTest& test) { test.DrawBlock(300.0f); }, 0, 0, kModel, 0},
        DrawCase{"block draw flags 0", [](RenderViewDrawTest& test) { test.DrawBlock(-10.0f, 0); }, 0, 0, kModel, 0},
        DrawCase{"block draw unknown handle",
                 [](RenderViewDrawTest& test) { test.DrawBlock(-10.0f, DrawRequestFlags::kLowDetail, kModelHandle + 1); },
                 0, 0, kModel, 0},
        DrawCase{"instance set ahead", [](RenderViewDrawTest& test) { test.DrawSetAt(-10.0f, -12.0f, false); },
                 2, kModelBin, kModel, 0},
        DrawCase{"instance set half behind", [](RenderViewDrawTest& test) { test.DrawSetAt(-10.0f, 300.0f, false); },
                 1, kModelBin, kModel, 0},
        DrawCase{"coloured set ahead", [](RenderViewDrawTest& test) { test.DrawSetAt(-10.0f, -12.0f, true); },
                 2, kModelBin, kModel, 0},
        DrawCase{"coloured set behind", [](RenderViewDrawTest& test) { test.DrawSetAt(300.0f, 310.0f, true); },
                 0, 0, kModel, 0},
        DrawCase{"polygon", [](RenderViewDrawTest& test) { test.DrawPolygon(4); },
                 1, kType2Bin, kSprite, RenderView::kDynamicIndexHandle},
        DrawCase{"polygon of two points", [](RenderViewDrawTest& test) { test.DrawPolygon(2); }, 0, 0, kSprite, 0},
        DrawCase{"dynamic primitive", [](RenderViewDrawTest& test) { test.DrawSprites(true, 0); },
                 1, kType2Bin, kModel, RenderView::kDynamicVertexHandle},
        DrawCase{"sprites", [](RenderViewDrawTest& test) { test.DrawSprites(false, kSpriteContainer); },
                 1, kType2Bin, kModel, kSpriteContainer},
        DrawCase{"sprites of no container", [](RenderViewDrawTest& test) { test.DrawSprites(false, 0x06010000u); },
                 0, 0, kModel, 0},
        DrawCase{"dynamic", [](RenderViewDrawTest& test) { test.DrawDynamic(6, true); }, 1, kDynamicBin, kModel, 0},
        DrawCase{"dynamic unlit", [](RenderViewDrawTest& test) { test.DrawDynamic(6, false); }, 1, kDynamicBin, kModel, 0},
        DrawCase{"dynamic of no vertices", [](RenderViewDrawTest& test) { test.DrawDynamic(0, true); }, 0, 0, kModel, 0},
        DrawCase{"dynamic unlit of no vertices", [](RenderViewDrawTest& test) { test.DrawDynamic(0, false); },
                 0, 0, kModel, 0}),
    [](const testing::TestParamInfo<DrawCase>& entry) {
        // gtest allows letters, digits and underscores in a parameter name, so "block draw ahead"
        // becomes "block_draw_ahead". The results must also stay unique within the suite.
        std::string name = entry.param.m_name;
        for (char& ch : name)
            if (ch == ' ')
                ch = '_';
        return name;
    });
TEST_F(RenderViewDrawTest, RecordsOfOneMatrixShareTheTransformBuiltFromTheSetsMatrix)
{
    // The requests lie 10 ahead; the set's matrix places the first two 50 ahead, the third has none.
    const Matrix44 matrices[1] = {ModelAt(-50.0f).m_world};
    RenderInstanceRecord records[3];
    for (RenderInstanceRecord& record : records)
        record.m_request = ModelAt(-10.0f);
    records[0].m_matrixIndex = records[1].m_matrixIndex = 0;
    RenderInstanceSet set;
    set.m_records = records;
    set.m_recordCount = 3;
    set.m_matrices = matrices;
    set.m_matrixCount = 1;
    m_view.BeginFrame();
    m_view.DrawInstanceSet(set);
    m_view.EndFrame();

    m_queue->Sort();
    std::vector<const RenderPacket*> packets;
    for (const DrawListEntry& entry : *m_queue->GetDrawList())
        packets.push_back(entry.GetPacket());
    ASSERT_EQ(packets.size(), 3u);
    // The list comes in sort key order. Sorting by packet id, which restarts for each test,
    // restores the order of the records, so that packets[2] is the one without a matrix.
    std::sort(packets.begin(), packets.end(),
              [](const RenderPacket* a, const RenderPacket* b) { return a->m_id < b->m_id; });
    // Fetches what a packet's parameter block holds in slot 5. The first two packets must give the
    // same set, the third a different one.
    auto perObject = [](const RenderPacket* packet) {
        return packet->Get<EPacketComponent_ParameterBlock>()->GetSet(5);
    };
    EXPECT_EQ(perObject(packets[0]), perObject(packets[1]));
    EXPECT_NE(perObject(packets[1]), perObject(packets[2]));
    // The loaded model's box is empty, so its depth is the plain distance.
    EXPECT_FLOAT_EQ(packets[0]->m_depth, 50.0f);
    EXPECT_FLOAT_EQ(packets[1]->m_depth, 50.0f);
    EXPECT_FLOAT_EQ(packets[2]->m_depth, 10.0f);
}
} // namespace

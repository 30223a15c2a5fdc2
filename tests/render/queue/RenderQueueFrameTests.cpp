/*
 * Runs whole renderer frames against the process-wide RenderQueue and checks what the queue hands
 * out view by view. A draw hook submits packets while the renderer draws a view, the queue sorts
 * them, and an executor installed by the test receives each range and records it instead of
 * drawing. The first test compares a text log of view, pass and bins. The second samples the
 * view's lighting during each range, to show that the sun is taken away for the reduced-light
 * redraw and put back afterwards. The fixture connects queue, executor and renderer, and
 * disconnects them in its destructor.
 */
#include "render/queue/RenderQueue.h"

#include "render/effects/GeometryRecord.h"
#include "render/core/RenderHandleTables.h"
#include "render/effects/RenderPacket.h"
#include "render/device/RenderSettings.h"
#include "render/effects/NameId.h"
#include "render/effects/ParameterSet.h"
#include "render/core/ViewLighting.h"
#include "tests/render/core/RendererTestFixture.h"

#include <deque>
#include <string>
#include <vector>

namespace
{
/// Logs every executed range as "<view>/<pass>:<bin>,<bin>...".
class ViewRangeLog final : public DrawRangeExecutor
{
public:
    void ExecuteRange(DrawListEntry* first, DrawListEntry* last) override
    {
        // View and pass are read from the queue during the call because the range itself carries
        // neither; they change between ranges, so the line has to be built now and not after the
        // frame.
        const RenderQueue& queue = RenderQueue::Instance();
        std::string line = std::to_string(queue.GetCurrentViewIndex()) + "/" + std::to_string(queue.GetCurrentPass()) + ":";
        for (DrawListEntry* entry = first; entry != last; ++entry)
            line += (entry == first ? "" : ",") + std::to_string(GetSortKeyBin(entry->m_key));
        // An empty range is logged too, as a line that ends with the colon, for example "2/2:".
        m_log.push_back(line);
    }
    std::vector<std::string> m_log;
};

/// Each view submits one sprite per bin of its list.
class SubmittingDrawHook final : public RenderViewDrawHook
{
public:
    void Draw(RenderView& view, const RenderViewport&, bool) override
    {
        // The list is chosen by view id, so one hook can serve several views and the log still
        // shows whose entries ran.
        for (uint32_t bin : view.GetId() == 0 ? m_binsOfView0 : m_binsOfOthers)
        {
            // The packet points to the block and the block to the material, and the queue uses
            // them after this method has returned. A deque keeps the addresses of its elements
            // when it grows at the end; a vector would move them and leave those pointers
            // dangling.
            RenderMaterial& material = m_materials.emplace_back();
            material.m_renderBin = static_cast<uint8_t>(bin);
            SubstanceBlock& block = m_blocks.emplace_back();
            block.m_material = &material;
            RenderPacket& packet = m_packets.emplace_back();
            packet.m_kind = ERenderPacketKind_Model;
            packet.m_viewIndex = view.GetId();
            packet.m_componentMask = PacketComponentBit(EPacketComponent_Substance);
            packet.m_blocks[EPacketComponent_Substance] = &block;
            // No material parameter set is passed, so the bin comes from the Substance block's
            // material.
            RenderQueue::Instance().Submit(&packet, &m_geometry, nullptr);
        }
    }
    // Both lists are in descending order while the expected log is ascending, so the test fails if
    // the queue runs entries in the order of submission.
    std::vector<uint32_t> m_binsOfView0 = {60, 0};
    std::vector<uint32_t> m_binsOfOthers = {40, 10};

private:
    GeometryRecord m_geometry{};
    std::deque<RenderMaterial> m_materials;
    std::deque<SubstanceBlock> m_blocks;
    std::deque<RenderPacket> m_packets;
};

/// The process's queue as the renderer's frame queue.
class RenderQueueFrameTest : public RendererTest
{
protected:
    RenderQueueFrameTest()
    {
        EXPECT_EQ(RenderQueue::Instance().Create(), 0);
        RenderQueue::Instance().SetRangeExecutor(&m_ranges);
        m_renderer.SetFrameQueue(&RenderQueue::Instance());
    }
    ~RenderQueueFrameTest() override
    {
        // The renderer lets go of the queue before the queue is destroyed, and the queue lets go
        // of m_ranges while that member still exists.
        m_renderer.SetFrameQueue(nullptr);
        RenderQueue::Instance().SetRangeExecutor(nullptr);
        RenderQueue::Instance().Destroy();
    }

    ViewRangeLog m_ranges;
    SubmittingDrawHook m_hook;
};

TEST_F(RenderQueueFrameTest, TheFrameRunsEachViewsOwnEntriesHighestViewFirstAndStartsEmptyEachFrame)
{
    ASSERT_TRUE(m_renderer.CreateDevice());
    RenderView* views[3] = {};
    for (RenderView*& view : views)
        m_renderer.CreateBackBufferView(view, &m_hook);
    // Removing the middle view leaves a gap in the view indices; the frame must go from view 2
    // straight to view 0.
    m_renderer.DestroyView(views[1]);

    for (int frame = 0; frame < 2; ++frame)
    {
        m_ranges.m_log.clear();
        m_renderer.RenderFrame();
        // Two views with two bins each give 4 entries. A list that kept the first frame's entries
        // would hold 8 in the second. The entries are still there after RenderFrame, so the count
        // can be read here.
        EXPECT_EQ(RenderQueue::Instance().GetDrawList()->GetCount(), 4u) << "frame " << frame;
        // View 2 submitted 40 and 10: its opaque range is 10, its translucent range 40, and its
        // last range is executed although it is empty. View 0 submitted 60 and 0, which are opaque
        // and last-range work; its empty translucent range leaves no line.
        const std::vector<std::string> expected = {"2/2:10", "2/2:40", "2/2:", "0/2:0", "0/2:60"};
        EXPECT_EQ(m_ranges.m_log, expected) << "frame " << frame;
    }
    // View group 0 has work in the last bins: the views end at pass 15.
    EXPECT_EQ(RenderQueue::Instance().GetCurrentPass(), uint32_t{ERenderPassId_ViewsEnded});
    m_renderer.DestroyView(views[0]);
    m_renderer.DestroyView(views[2]);
}
}

namespace
{
/// What the draws of one executed range would bind of the sun: the view's lit set and its record.
struct SunSeen
{
    uint32_t m_pass = 0;
    Vector4 m_setDirectional;
    Vector4 m_setSpecular;
    Vector4 m_setEnvironmentSpecular;
    Vector4 m_recordDirectional;
    Vector4 m_recordSpecular;
};

Vector4 SetVector(const ParameterSet* set, const char* name)
{
    // A set or parameter that is not there yields -1 in every component. The tests expect no
    // negative component, so an absent value fails a check instead of passing as black.
    const ParameterValue* const value = set != nullptr ? set->Find(NameId(name)) : nullptr;
    if (value == nullptr)
        return {-1.0f, -1.0f, -1.0f, -1.0f};
    return {value->m_data.m_floats[0], value->m_data.m_floats[1], value->m_data.m_floats[2],
            value->m_data.m_floats[3]};
}

/// Records, for every non-empty range, what its draws would bind of the view's sun.
class SunRecordingRanges final : public DrawRangeExecutor
{
public:
    void ExecuteRange(DrawListEntry* first, DrawListEntry* last) override
    {
        // The last range may be empty and would add a sample without draws, which would upset the
        // pass list the test compares.
        if (first == last || m_view == nullptr)
            return;
        const ParameterSet* const lit = m_view->GetSubmission().GetSharedSet(DrawSubmission::ESharedSet_Lit);
        const LightingBlock& lighting = m_view->GetParameters().GetLighting();
        // The vectors are copied, because the same set and record hold other values by the time of
        // the redraw and are restored after it.
        m_seen.push_back({RenderQueue::Instance().GetCurrentPass(), SetVector(lit, "s_LightDirectionalColour"),
                          SetVector(lit, "g_SpecColourAndPower"), SetVector(lit, "g_envSpecColourAndLerpFactor"),
                          lighting.m_directionalColour, lighting.m_specularColourAndPower});
    }
    RenderView* m_view = nullptr;
    std::vector<SunSeen> m_seen;
};

/// Lights the view with a sun and a road shine and submits one draw in the opaque range and one in
/// the shadow bin.
class SunlitHook final : public RenderViewDrawHook
{
public:
    static inline const Vector4 kSun{0.5f, 0.4f, 0.3f, 1.0f};
    static inline const Vector4 kShine{0.25f, 0.5f, 0.75f, 16.0f};

    void Draw(RenderView& view, const RenderViewport& viewport, bool first) override
    {
        view.SetLightingLock(0);
        view.SetDirectionalLight(ViewLight{{0.0f, -1.0f, 0.0f, 0.0f}, kSun}, nullptr);
        view.GetParameters().GetLighting().m_specularColourAndPower = kShine;
        // These bins are used only for view id 0; with another id the inner hook would submit 40
        // and 10 and no shadow pass would run.
        m_bins.m_binsOfView0 = {10, 34};
        m_bins.Draw(view, viewport, first);
    }

private:
    SubmittingDrawHook m_bins;
};

bool SameVector(const Vector4& a, const Vector4& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
} // namespace

TEST_F(RenderQueueFrameTest, TheReducedLightRedrawTakesTheSunAndTheSpecularColourDownAndPutsThemBack)
{
    // The setting is global to the process. It is put back right after the frame, ahead of the
    // first ASSERT that could leave the test early.
    const bool shadows = RenderSettings::GetShadowsEnabled();
    RenderSettings::SetShadowsEnabled(true);
    SunRecordingRanges ranges;
    RenderQueue::Instance().SetRangeExecutor(&ranges);
    ASSERT_TRUE(m_renderer.CreateDevice());
    SunlitHook hook;
    RenderView* view = nullptr;
    m_renderer.CreateBackBufferView(view, &hook);
    ranges.m_view = view;

    m_renderer.RenderFrame();
    RenderSettings::SetShadowsEnabled(shadows);

    std::vector<uint32_t> passes;
    for (const SunSeen& seen : ranges.m_seen)
        passes.push_back(seen.m_pass);
    // The samples below are picked by index, so this must be an ASSERT: index 0 is the opaque pass
    // 2 and index 3 the redraw in pass 8.
    ASSERT_EQ(passes, (std::vector<uint32_t>{2, 4, 5, 8})) << "opaque, the shadow bin twice, the opaque again";

    const SunSeen& lit = ranges.m_seen[0];
    // The set's colour is only required to be positive, not equal to kSun; the sampled value
    // becomes the reference for the restore check further down.
    EXPECT_GT(lit.m_setDirectional.x, 0.0f);
    EXPECT_TRUE(SameVector(lit.m_setSpecular, SunlitHook::kShine));
    EXPECT_TRUE(SameVector(lit.m_recordDirectional, SunlitHook::kSun));

    const SunSeen& redraw = ranges.m_seen[3];
    // Black differs in w: the set's directional colour ends in 0, while the record's directional
    // colour and the specular colours end in 1.
    EXPECT_TRUE(SameVector(redraw.m_setDirectional, {0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(SameVector(redraw.m_setSpecular, {0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_TRUE(SameVector(redraw.m_setEnvironmentSpecular, {0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_TRUE(SameVector(redraw.m_recordDirectional, {0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_TRUE(SameVector(redraw.m_recordSpecular, {0.0f, 0.0f, 0.0f, 1.0f}));

    // After the re-draw the sun is back, in the sets and in the record.
    const ParameterSet* const set = view->GetSubmission().GetSharedSet(DrawSubmission::ESharedSet_Lit);
    EXPECT_TRUE(SameVector(SetVector(set, "s_LightDirectionalColour"), lit.m_setDirectional));
    EXPECT_TRUE(SameVector(SetVector(set, "g_SpecColourAndPower"), SunlitHook::kShine));
    EXPECT_TRUE(SameVector(view->GetParameters().GetLighting().m_directionalColour, SunlitHook::kSun));
    // The specular colour comes back with w 1.
    Vector4 restored = SunlitHook::kShine;
    // Only the record loses the power: kShine (0.25, 0.5, 0.75, 16) returns there as (0.25, 0.5,
    // 0.75, 1), while the shared set has its 16 again.
    restored.w = 1.0f;
    EXPECT_TRUE(SameVector(view->GetParameters().GetLighting().m_specularColourAndPower, restored));

    // The recording executor and the hook are locals, so the queue and the view must stop using
    // them before the test returns.
    RenderQueue::Instance().SetRangeExecutor(&m_ranges);
    m_renderer.DestroyView(view);
}

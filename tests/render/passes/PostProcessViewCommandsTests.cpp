/*
 * Checks which render commands a view's post-process plan produces, and in which sort bins. The
 * first fixture feeds hand-made plans to AppendViewPostProcess with a command list of its own and
 * reads the bins back from the keys. The second registers eight views with the renderer state and
 * goes through RenderQueue::BuildViewCommands, so it works on the queue singleton's list and the
 * global tweakable table and has to put both back. Both fixtures reset the frame arena before and
 * after a test.
 */
#include "core/app/application/DevReport.h"
#include "render/device/FrameArena.h"
#include "render/passes/PostProcessViewCommands.h"
#include "render/queue/RenderCommandList.h"
#include "render/core/RenderParameters.h"
#include "render/queue/RenderQueue.h"
#include "render/core/RenderTweakables.h"
#include "render/core/RenderView.h"
#include "render/core/RendererState.h"
#include "render/core/ViewParameters.h"
#include "render/core/ViewRenderParameters.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
/// A group as it reaches the list: the bin of each run of consecutive keys.
std::vector<uint32_t> RunBins(const RenderCommandList& list, uint32_t first = 0)
{
    std::vector<uint32_t> bins;
    for (uint32_t i = first; i < list.GetCount(); ++i)
    {
        const RenderSortKey key = list.GetCommand(i)->m_key;
        // Commands of one run have keys exactly one apart, so a gap starts a new entry even inside
        // the same bin; that is how 33 can appear twice in a row. The first command looked at
        // opens a run without reading the one before it, which keeps commands ahead of the start
        // index out of the result.
        if (i == first || key != list.GetCommand(i - 1)->m_key + 1)
            bins.push_back(GetSortKeyBin(key));
    }
    return bins;
}

bool HasDistortion(const RenderCommandList& list)
{
    for (uint32_t i = 0; i < list.GetCount(); ++i)
        if (GetSortKeyBin(list.GetCommand(i)->m_key) == 47)
            return true;
    return false;
}

// The report hook is a plain function pointer and can carry no state, so the count is a global. A
// test that reads it must set it to zero first.
uint32_t g_reports = 0;
void CountReport(const char*, const char*, const char*, int)
{
    ++g_reports;
}

class PostProcessViewCommandsTests : public testing::Test
{
protected:
    PostProcessViewCommandsTests() { FrameArena::Instance().Reset(); }
    ~PostProcessViewCommandsTests() override
    {
        // The list is emptied before the arena is reset, so that it keeps no command from arena
        // memory that is about to be used again.
        m_list.Clear();
        FrameArena::Instance().Reset();
    }

    // Switches every group on with values strong enough to draw, so a test only has to turn off
    // what it wants left out.
    static ViewPostProcessPlan FullPlan(uint32_t viewIndex)
    {
        ViewPostProcessPlan plan;
        plan.m_any = true;
        plan.m_viewIndex = viewIndex;
        plan.m_clipPlaneHeight = 0.9f;
        plan.m_softShadows = true;
        plan.m_trail = true;
        plan.m_trailStrength = 0.3f;
        plan.m_glow = true;
        plan.m_glowSettings.m_filterPassCount = 1;
        plan.m_glowSettings.m_finalBlend = 20;
        plan.m_glare.m_fixedIntensity = 1.0f;
        plan.m_distortion = true;
        plan.m_distortionAmount = 0.2f;
        return plan;
    }

    RenderCommandList m_list;
};
} // namespace

TEST_F(PostProcessViewCommandsTests, GroupsFollowThePlansOrderForTheView)
{
    EXPECT_GT(AppendViewPostProcess(FullPlan(6), {}, 1.0f, m_list), 0u);
    EXPECT_EQ(RunBins(m_list), (std::vector<uint32_t>{25, 26, 36, 31, 36, 48, 51, 50, 49, 47, 46, 33, 33}));
    for (uint32_t i = 0; i < m_list.GetCount(); ++i)
        EXPECT_EQ(GetSortKeyViewGroup(m_list.GetCommand(i)->m_key), 6u) << i;
}

TEST_F(PostProcessViewCommandsTests, LeftOutGroupsAndAPlainShadowResolve)
{
    ViewPostProcessPlan plan = FullPlan(2);
    plan.m_softShadows = false;
    plan.m_trail = false;
    plan.m_glow = false;
    plan.m_glare.m_fixedIntensity = 0.1f;   // too faint to draw
    plan.m_distortion = false;
    // The eight are two clip plane commands (bins 25 and 26), four for the plain shadow resolve
    // (bins 31 and 36) and two in bin 33.
    EXPECT_EQ(AppendViewPostProcess(plan, {}, 0.0f, m_list), 8u);
    EXPECT_EQ(RunBins(m_list), (std::vector<uint32_t>{25, 26, 31, 36, 33, 33}));

    m_list.Clear();
    // With this flag off nothing is appended, whatever the other fields of the plan say.
    plan.m_any = false;
    EXPECT_EQ(AppendViewPostProcess(plan, {}, 0.0f, m_list), 0u);
    EXPECT_EQ(m_list.GetCount(), 0u);
}

TEST_F(PostProcessViewCommandsTests, AGroupTheListHasNoRoomForIsLeftOutWhole)
{
    ClipPlaneCommand filler{};
    constexpr uint32_t kRoom = 5;
    // The same filler is added again and again until five slots are free; its contents do not
    // matter, and RunBins later starts behind it.
    while (m_list.GetCount() < RenderCommandList::kCapacity - kRoom)
        ASSERT_TRUE(m_list.Add(&filler));
    const uint32_t before = m_list.GetCount();

    ViewPostProcessPlan plan = FullPlan(1);
    plan.m_softShadows = false;   // four commands, after the two of the clip planes only three are left
    plan.m_trail = false;
    plan.m_glow = false;
    plan.m_glare.m_fixedIntensity = 0.0f;
    plan.m_distortion = false;
    g_reports = 0;
    const DevReportHook previous = SetDevReportHook(&CountReport);
    // Of the five free slots the clip planes take two. The shadow group needs four and finds
    // three, so none of it is added, while the two commands of bin 33 that come later still fit: 2
    // + 2 = 4, with one slot left over.
    EXPECT_EQ(AppendViewPostProcess(plan, {}, 0.0f, m_list), 4u);
    // The hook is global, so the previous one goes back before later tests run.
    SetDevReportHook(previous);
    EXPECT_LE(g_reports, 1u);
    EXPECT_EQ(RunBins(m_list, before), (std::vector<uint32_t>{25, 26, 33, 33}));
}

/// Views registered with the renderer state so that one of them holds view index 6.
class PostProcessBuildViewCommandsTests : public testing::Test
{
protected:
    static constexpr uint32_t kDistortionView = 6;
    static constexpr uint32_t kViews = 8;

    PostProcessBuildViewCommandsTests()
    {
        FrameArena::Instance().Reset();
        RenderQueue::Instance().GetCommandList().Clear();
        // The table is shared by the whole process, so the old value is read before it is
        // overwritten and restored by the destructor. The 20 set here is the 0.2 from which the
        // distortion alphas are worked out below.
        m_savedTrip = RendererTweakableTable::Instance().GetValue(ERendererTweakable_TripAmount);
        RendererTweakableTable::Instance().SetValue(ERendererTweakable_TripAmount, 20);
        for (uint32_t i = 0; i < kViews; ++i)
        {
            m_submitters[i] = std::make_unique<DrawSubmitter>();
            m_records[i] = std::make_unique<ViewParameters>();
            m_records[i]->SetPostProcessing(true);
            m_records[i]->SetViewportSize(1.0f, 1.0f);
            GetRendererState().RegisterView(*m_submitters[i], *m_records[i], RenderView::kTypeMain);
        }
    }
    ~PostProcessBuildViewCommandsTests() override
    {
        // Registration was given references to the submitters and records, so the views are
        // unregistered here, while the members those references point at are still alive.
        for (uint32_t i = 0; i < kViews; ++i)
            GetRendererState().UnregisterView(*m_submitters[i]);
        RendererTweakableTable::Instance().SetValue(ERendererTweakable_TripAmount, m_savedTrip);
        RenderQueue::Instance().GetCommandList().Clear();
        FrameArena::Instance().Reset();
    }

    /// The registered submitter with the view index, or null.
    DrawSubmitter* Submitter(uint32_t viewIndex)
    {
        // Searches by view id, because the index a view receives need not be its place in this
        // array.
        for (auto& submitter : m_submitters)
            if (submitter->GetViewId() == viewIndex)
                return submitter.get();
        return nullptr;
    }

    std::unique_ptr<DrawSubmitter> m_submitters[kViews];
    std::unique_ptr<ViewParameters> m_records[kViews];
    int32_t m_savedTrip = 0;
};

TEST_F(PostProcessBuildViewCommandsTests, OnlyViewSixGetsTheDistortion)
{
    RenderCommandList& list = RenderQueue::Instance().GetCommandList();
    DrawSubmitter* const six = Submitter(kDistortionView);
    DrawSubmitter* const other = Submitter(kDistortionView - 1);
    ASSERT_NE(six, nullptr);
    ASSERT_NE(other, nullptr);

    RenderQueue::Instance().BuildViewCommands(*other);
    EXPECT_GT(list.GetCount(), 0u);
    EXPECT_FALSE(HasDistortion(list));

    list.Clear();
    RenderQueue::Instance().BuildViewCommands(*six);
    EXPECT_TRUE(HasDistortion(list));
    // Three distortion passes at 0.2: alpha min(maximum alpha, 0.6).
    std::vector<float> alphas;
    // The type is tested before the cast, since a command in bin 47 is a PassCommand only if its
    // type says so.
    for (uint32_t i = 0; i < list.GetCount(); ++i)
        if (list.GetCommand(i)->m_type == ERenderCommandType_Pass &&
            GetSortKeyBin(list.GetCommand(i)->m_key) == 47)
            alphas.push_back(static_cast<const PassCommand*>(list.GetCommand(i))->m_colourMultiplier.w);
    // The wanted alpha is 3 x 0.2 = 0.6. The first pass may reach it, while the other two stop at
    // their own maxima of 0.5 and 0.25.
    EXPECT_EQ(alphas, (std::vector<float>{0.6f, 0.5f, 0.25f}));
}

TEST_F(PostProcessBuildViewCommandsTests, AViewWithoutPostProcessingOrRecordGetsNothing)
{
    RenderCommandList& list = RenderQueue::Instance().GetCommandList();
    m_records[0]->SetPostProcessing(false);
    RenderQueue::Instance().BuildViewCommands(*m_submitters[0]);
    EXPECT_EQ(list.GetCount(), 0u);

    // This submitter was never registered, so there is no view record to be found for it.
    DrawSubmitter unregistered;
    RenderQueue::Instance().BuildViewCommands(unregistered);
    EXPECT_EQ(list.GetCount(), 0u);
}

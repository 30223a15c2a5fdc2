/*
 * Collects draw packets and render commands as keyed entries of one draw list, then draws the
 * sorted list view by view. Within a frame, view commands are built first, ExecuteCommands turns
 * them into entries beside the submitted packets, Sort orders the lot, and ExecuteView cuts a
 * view's entries into bin ranges and runs them pass by pass. Ranges are cut from key order, so
 * nothing may be added between Sort and the last ExecuteView. The current pass and view index are
 * shared state that is set before the executor runs.
 */
#include "render/queue/RenderQueue.h"

#include "render/effects/EffectExecutor.h"
#include "render/effects/UberExecutor.h"
#include "render/effects/EffectInstance.h"
#include "render/passes/PostProcessViewCommands.h"
#include "render/effects/RenderPacket.h"
#include "render/queue/RenderQueueKey.h"
#include "render/device/RenderSettings.h"
#include "render/device/RenderStateCache.h"
#include "render/core/RenderView.h"
#include "render/core/RendererState.h"
#include "render/effects/ResourceRegistry.h"
#include "render/core/ViewRenderParameters.h"

#include "core/app/application/DevReport.h"

namespace
{
/// Bits of the reported-view set.
constexpr uint32_t kViewIndexLimit = 256;
}

RenderQueue& RenderQueue::Instance()
{
    static RenderQueue queue;
    return queue;
}

RenderQueue::RenderQueue() = default;

RenderQueue::~RenderQueue()
{
    DeleteEffectSlots();
}

// Nulls each slot through the reference after deleting it, so running this from Destroy and again
// from the destructor frees nothing twice.
void RenderQueue::DeleteEffectSlots()
{
    for (EffectInstance*& slot : m_effectSlots)
    {
        delete slot;
        slot = nullptr;
    }
}

// Takes ownership of the instance. The slot's previous occupant is deleted first, so the instance
// must not be the one already stored there, and effectType must be a valid slot index.
void RenderQueue::SetEffectSlot(uint32_t effectType, EffectInstance* instance)
{
    delete m_effectSlots[effectType];
    m_effectSlots[effectType] = instance;
}

int32_t RenderQueue::Create()
{
    m_executor = std::make_unique<EffectExecutor>();
    m_drawList = std::make_unique<DrawList>();
    m_drawList->Initialise();
    for (uint64_t& word : m_reportedFoldedViews)
        word = 0;
    // A negative result ends creation here, before the command list is initialised; the executor
    // and draw list made above stay until Destroy.
    int32_t result = LoadEffects(true);
    if (result < 0)
        return result;
    result = m_commandList.Initialise();
    return result < 0 ? result : 0;
}

int32_t RenderQueue::Destroy()
{
    // Goes first because the command list releases its quad buffer and targets through GPU handle
    // pools that must still exist.
    m_commandList.Shutdown();
    ResourceRegistry::Get().UnloadEffects();
    DeleteEffectSlots();
    m_drawList.reset();
    m_executor.reset();
    return 0;
}

void RenderQueue::ResetPacketIds()
{
    ResetRenderPacketIds();
}

void RenderQueue::Clear()
{
    if (m_drawList != nullptr)
        m_drawList->Clear();
}

void RenderQueue::ExecuteCommands()
{
    // Has to run before Sort, since translation adds entries to the draw list. Clearing afterwards
    // only resets the count, so the command objects must stay alive until their entries have been
    // executed.
    m_commandList.Translate(*this);
    m_commandList.Clear();
}

void RenderQueue::ResetBuffers()
{
    if (m_drawList != nullptr)
        m_drawList->ResetBuffers();
}

void RenderQueue::Sort()
{
    if (m_drawList != nullptr)
        m_drawList->Sort();
}

// Keeps the queue's pass and the state cache's pass mode in step; setting either alone would let
// executors and render states disagree.
void RenderQueue::SetCurrentPass(uint32_t pass)
{
    m_currentPass = pass;
    RenderStateCache::Instance().SetPassMode(pass);
}

void RenderQueue::Execute(DrawListRange range)
{
    DrawRangeExecutor* executor = m_rangeExecutorOverride != nullptr ? m_rangeExecutorOverride : m_executor.get();
    if (executor != nullptr)
        executor->ExecuteRange(range.m_first, range.m_last);
}

void RenderQueue::ExecuteStage(ERenderPassStage stage, DrawListRange range)
{
    if (m_passObserver == nullptr)
    {
        Execute(range);
        return;
    }
    m_passObserver->BeginPass(m_currentViewIndex, stage, range.m_first, range.m_last);
    Execute(range);
    m_passObserver->EndPass(m_currentViewIndex, stage);
}

void RenderQueue::ExecuteView(uint32_t viewIndex, ViewParameters& parameters)
{
    if (m_drawList == nullptr || m_drawList->GetCount() == 0)
        return;
    parameters.ApplyViewportAndFog();
    m_currentViewIndex = viewIndex;

    const DrawList& list = *m_drawList;
    // The view's group is cut out first and the bins are searched inside it. Trees are cut from
    // the opaque range because bin 12 lies within 0-32, so those entries are drawn in both stages.
    const DrawListRange group = list.GroupRange(viewIndex, m_drawList->GetAll());
    const DrawListRange opaque = list.BinRange(viewIndex, kRenderBinOpaqueFirst, kRenderBinOpaqueLast, group);
    const DrawListRange afterOpaque = list.BinRange(viewIndex, kRenderBinAfterOpaque, kRenderBinAfterOpaque, group);
    const DrawListRange shadow = list.BinRange(viewIndex, kRenderBinShadow, kRenderBinShadow, group);
    const DrawListRange translucent =
        list.BinRange(viewIndex, kRenderBinTranslucentFirst, kRenderBinTranslucentLast, group);
    const DrawListRange afterShadow = list.BinRange(viewIndex, kRenderBinAfterShadow, kRenderBinAfterShadow, group);
    const DrawListRange last = list.BinRange(viewIndex, kRenderBinLastFirst, kRenderBinLastLast, group);
    const DrawListRange trees = list.BinRange(viewIndex, kRenderBinTrees, kRenderBinTrees, opaque);

    EffectInstance::ClearCurrent();
    SetCurrentPass(ERenderPassId_Main);

    bool drewOpaque = false;
    if (!opaque.IsEmpty())
    {
        ExecuteStage(ERenderPassStage_Opaque, opaque);
        drewOpaque = true;
    }
    if (!afterOpaque.IsEmpty())
        ExecuteStage(ERenderPassStage_AfterOpaque, afterOpaque);

    // Shadows need opaque surfaces drawn in this view to fall on. Bin 36 is drawn only inside this
    // block, so its entries are skipped whenever the shadow bin is empty or shadows are off.
    if (drewOpaque && !shadow.IsEmpty() && m_shadowPassesEnabled && RenderSettings::GetShadowsEnabled())
    {
        SetCurrentPass(ERenderPassId_ShadowFirst);
        ExecuteStage(ERenderPassStage_ShadowFirst, shadow);
        // The same shadow entries run twice; only the pass differs, and with it the states the
        // cache selects.
        SetCurrentPass(ERenderPassId_ShadowSecond);
        ExecuteStage(ERenderPassStage_ShadowSecond, shadow);
        SetCurrentPass(ERenderPassId_AfterShadow);
        ExecuteStage(ERenderPassStage_AfterShadow, afterShadow);
        // The opaque range again where the shadows fall, without the sun: the view's directional
        // light and specular colour (the road shine) are taken down around it. The draws bind
        // the changed sets afresh.
        parameters.LowerSun();
        UberExecutor::ForgetBoundEffect();
        parameters.ApplyViewportAndFog();
        SetCurrentPass(ERenderPassId_ReducedLight);
        ExecuteStage(ERenderPassStage_ReducedLight, opaque);
        // Restores the full lighting before trees, translucent and last stages draw, and forgets
        // the bound effect again so they don't keep the lowered sets.
        parameters.RaiseSun();
        UberExecutor::ForgetBoundEffect();
        parameters.ApplyViewportAndFog();
    }
    if (!trees.IsEmpty())
    {
        SetCurrentPass(ERenderPassId_TreesSecond);
        ExecuteStage(ERenderPassStage_TreesSecond, trees);
    }
    if (!translucent.IsEmpty())
    {
        SetCurrentPass(ERenderPassId_Main);
        ExecuteStage(ERenderPassStage_Translucent, translucent);
    }
    // Sets no pass of its own: it runs under Main after translucent draws, but under TreesSecond
    // if trees came last, or ReducedLight if neither followed the shadows. It runs even when
    // empty, so an observer is still told of it.
    ExecuteStage(ERenderPassStage_Last, last);
}

// Draws nothing; it only switches the pass, and only when view group 0 has entries in bins 56-93.
void RenderQueue::EndViews()
{
    if (m_drawList == nullptr || m_drawList->GetCount() == 0)
        return;
    const DrawListRange group = m_drawList->GroupRange(0, m_drawList->GetAll());
    if (!m_drawList->BinRange(0, kRenderBinLastFirst, kRenderBinLastLast, group).IsEmpty())
        SetCurrentPass(ERenderPassId_ViewsEnded);
}

void RenderQueue::BuildViewCommands(DrawSubmitter& submitter)
{
    const RendererState& state = GetRendererState();
    const ViewParameters* const record = state.GetViewRecord(submitter.GetViewId());
    if (record == nullptr)
        return;
    AppendViewPostProcess(ChooseViewPostProcess(submitter, *record), ViewportFractionsOf(*record),
                          state.GetShaderTime(), m_commandList);
}

// Reports each folded view once, using one bit per view: view 70 is bit 6 of word 1. Views from
// 255 up share the last bit, so only the first of them is reported. Create clears the bits.
void RenderQueue::CheckFoldedView(uint32_t viewIndex)
{
    if (viewIndex < kFirstFoldedViewIndex)
        return;
    const uint32_t bit = viewIndex < kViewIndexLimit ? viewIndex : kViewIndexLimit - 1;
    uint64_t& word = m_reportedFoldedViews[bit / 64];
    const uint64_t flag = uint64_t{1} << (bit % 64);
    if ((word & flag) != 0)
        return;
    word |= flag;
    TAMSOL_DEV_REPORT("view %u submits draws, but the sort key holds only view groups 0-%u: its entries "
                      "are drawn with view %u",
                      viewIndex, kSortKeyViewGroups - 1, viewIndex % kSortKeyViewGroups);
}

void RenderQueue::Submit(RenderPacket* packet, GeometryRecord* geometry, const MaterialParameterSet* material)
{
    // Leaves before the view check, so a packet that isn't queued never triggers a report.
    if (packet->m_kind == ERenderPacketKind_NotQueued)
        return;
    CheckFoldedView(packet->m_viewIndex);
    AddEntry(packet, geometry, KeyForPacket(*packet, geometry, material), material);
}

void RenderQueue::AddEntry(RenderPacket* packet, GeometryRecord* geometry, RenderSortKey key,
                           const MaterialParameterSet* material)
{
    if (m_drawList != nullptr)
        m_drawList->Add(DrawListEntry::MakeDraw(packet, geometry, key, material));
}

// Commands share the key order with draws, which is what places a command between two particular
// draws.
void RenderQueue::AddCommandEntry(RenderCommand* command, RenderSortKey key)
{
    if (m_drawList != nullptr)
        m_drawList->Add(DrawListEntry::MakeCommand(command, key));
}

#pragma once

#include "render/queue/DrawList.h"
#include "render/core/RendererFrame.h"
#include "render/queue/RenderPass.h"
#include "render/queue/RenderPassObserver.h"
#include "render/queue/RenderCommandList.h"
#include "render/queue/RenderSortKey.h"

#include <cstdint>
#include <memory>

class DrawSubmitter;
class EffectInstance;
class ViewParameters;
struct GeometryRecord;
struct MaterialParameterSet;
struct RenderPacket;

/// Runs a sorted sub-range of the draw list: the effect executors, or a recorder in tests.
class DrawRangeExecutor
{
public:
    virtual ~DrawRangeExecutor() = default;
    virtual void ExecuteRange(DrawListEntry* first, DrawListEntry* last) = 0;
};

/// Where everything drawn in a frame meets: draws and render commands append entries to one draw
/// list during the frame; the list is sorted once by its 64-bit keys and then executed view by view
/// in a fixed sequence of passes over ranges of bins. Also owns the effect slots of the simple
/// effect types (filled from the effect archive) and the render command list. One per process,
/// made on first use; main thread only.
class RenderQueue final : public RenderFrameQueue
{
public:
    static constexpr uint32_t kEffectSlotCount = 64;
    /// View indices from here on share a view group with a lower view (only 4 bits enter the key).
    static constexpr uint32_t kFirstFoldedViewIndex = kSortKeyViewGroups;

    static RenderQueue& Instance();

    RenderQueue();
    ~RenderQueue() override;
    RenderQueue(const RenderQueue&) = delete;
    RenderQueue& operator=(const RenderQueue&) = delete;

    /// Makes the executors and the draw list, loads the effects into the slots and starts the render
    /// command list. 0, or the first negative result.
    int32_t Create();
    /// Stops the command list, unloads the effects, deletes the slot instances, frees the draw list
    /// and the executors. 0, or the first negative result.
    int32_t Destroy();
    /// Loads the effect archive and attaches the slot instances of types 1 to 7 to their effects;
    /// `create` makes new instances, otherwise the existing ones are re-attached. A type whose effect
    /// is missing keeps its slot as it was. Answers 0.
    int32_t LoadEffects(bool create);

    // ---- The frame, in the renderer's order.
    void ResetPacketIds() override;
    void Clear() override;
    /// Lets the render command list add its entries, then empties it.
    void ExecuteCommands() override;
    void ResetBuffers() override;
    void Sort() override;
    /// Runs the passes of one view over its entries.
    void ExecuteView(uint32_t viewIndex, ViewParameters& parameters) override;
    /// After every view: pass 15 when view group 0 holds work in the last bins.
    void EndViews() override;

    /// Appends the view's post-process command groups to the render command list.
    void BuildViewCommands(DrawSubmitter& submitter);

    // ---- Filling the list.
    /// Queues a draw under the key its packet, geometry and material give (packets of kind 4 are
    /// dropped).
    void Submit(RenderPacket* packet, GeometryRecord* geometry, const MaterialParameterSet* material);
    /// Appends a draw; dropped without a report when the list is full.
    void AddEntry(RenderPacket* packet, GeometryRecord* geometry, RenderSortKey key,
                  const MaterialParameterSet* material);
    /// Appends a render-command entry; dropped without a report when the list is full.
    void AddCommandEntry(RenderCommand* command, RenderSortKey key);

    // ---- What the executors and binders read.
    /// The slot of an effect type (callers pass 1 to 8); null while empty.
    EffectInstance* GetEffectSlot(uint32_t effectType) const { return m_effectSlots[effectType]; }
    uint32_t GetCurrentPass() const { return m_currentPass; }
    /// Sets the pass on the queue and hands it to the render state cache as its pass mode.
    void SetCurrentPass(uint32_t pass);
    uint32_t GetCurrentViewIndex() const { return m_currentViewIndex; }
    bool GetShadowPassesEnabled() const { return m_shadowPassesEnabled; }
    /// Rewritten before execution by every view that drew: off at night.
    void SetShadowPassesEnabled(bool enabled) { m_shadowPassesEnabled = enabled; }

    /// Null until Create.
    DrawList* GetDrawList() { return m_drawList.get(); }
    RenderCommandList& GetCommandList() { return m_commandList; }
    /// Puts another range executor in place of the effect executors (null restores them).
    void SetRangeExecutor(DrawRangeExecutor* executor) { m_rangeExecutorOverride = executor; }
    /// Has an observer told around every pass of every view from now on (null: none, as in the game).
    void SetPassObserver(RenderPassObserver* observer) { m_passObserver = observer; }
    /// Test hook: puts an instance (owned by the queue from now on) into the slot of an effect type,
    /// deleting the one it held.
    void SetEffectSlot(uint32_t effectType, EffectInstance* instance);

private:
    void Execute(DrawListRange range);
    /// Execute, told to the pass observer when there is one.
    void ExecuteStage(ERenderPassStage stage, DrawListRange range);
    /// Attaches the slot of an effect type to the loaded effect of that type, making the slot's
    /// instance first when asked (or when there is none yet).
    template <class Instance>
    void AttachSlot(uint32_t effectType, bool create);
    void DeleteEffectSlots();
    /// Raises a development report the first time a view past the key's view groups submits.
    void CheckFoldedView(uint32_t viewIndex);

    EffectInstance* m_effectSlots[kEffectSlotCount] = {};
    std::unique_ptr<DrawList> m_drawList;
    std::unique_ptr<DrawRangeExecutor> m_executor;
    DrawRangeExecutor* m_rangeExecutorOverride = nullptr;
    RenderPassObserver* m_passObserver = nullptr;
    RenderCommandList m_commandList;
    uint32_t m_currentPass = ERenderPassId_Unchanged;
    bool m_shadowPassesEnabled = true;
    uint32_t m_currentViewIndex = 0;
    /// Views past the key's view groups already reported (one bit per view index).
    uint64_t m_reportedFoldedViews[4] = {};
};

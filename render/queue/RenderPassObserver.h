#pragma once

#include <cstdint>

struct DrawListEntry;

/// The passes of a view as the render queue runs them, named for whoever watches the frame.
enum ERenderPassStage : uint32_t
{
    ERenderPassStage_Opaque,
    ERenderPassStage_AfterOpaque,
    ERenderPassStage_ShadowFirst,
    ERenderPassStage_ShadowSecond,
    ERenderPassStage_AfterShadow,
    ERenderPassStage_ReducedLight,
    ERenderPassStage_TreesSecond,
    ERenderPassStage_Translucent,
    ERenderPassStage_Last,
    ERenderPassStage_Count,
};

/// The stage's name in tables.
constexpr const char* RenderPassStageName(ERenderPassStage stage)
{
    constexpr const char* kNames[ERenderPassStage_Count] = {
        "opaque", "after opaque", "shadow 1", "shadow 2", "after shadow", "reduced light", "trees 2", "translucent",
        "last (post, HUD)"};
    return stage < ERenderPassStage_Count ? kNames[stage] : "?";
}

/// Told around each pass the render queue runs for a view, with the sorted draw-list entries the
/// pass runs over (first to one past the last). The game sets none; measuring tools set one to
/// time and count the passes.
class RenderPassObserver
{
public:
    virtual ~RenderPassObserver() = default;
    virtual void BeginPass(uint32_t viewIndex, ERenderPassStage stage, const DrawListEntry* first,
                           const DrawListEntry* last) = 0;
    virtual void EndPass(uint32_t viewIndex, ERenderPassStage stage) = 0;
};

/*
 * Turns a view's post-process plan into render commands, one effect at a time. Each producer fills
 * the same local group, and AppendGroup then empties that group for the next producer and hands
 * its commands to the frame's list only when all of them fit. A group that fails or finds no room
 * adds nothing to the list or to the returned total, and the later ones are still tried.
 */
#include "render/passes/PostProcessViewCommands.h"

#include "render/passes/PostProcessProducers.h"
#include "render/queue/RenderCommandList.h"
#include "render/core/ViewParameters.h"
#include "render/core/ViewRenderParameters.h"

#include "core/app/application/DevReport.h"

namespace
{
/// A full list is reported once per run, not every frame.
bool g_reportedFullList = false;

/// Hands one producer's group to the list when all of it fits; how many commands went in.
uint32_t AppendGroup(bool made, PostProcessCommands& group, RenderCommandList& list)
{
    const uint32_t count = group.GetCount();
    group.Clear();
    if (!made || count == 0)
        return 0;
    const uint32_t room = RenderCommandList::kCapacity - list.GetCount();
    // With 10 places left a group of 12 is dropped whole, while a later group of 8 still goes in.
    if (count > room)
    {
        if (g_reportedFullList)
            return 0;
        g_reportedFullList = true;
        TAMSOL_DEV_REPORT("the render command list has room for %u commands, a post-process group needs %u: the "
                          "group is left out",
                          room, count);
        return 0;
    }
    return list.AppendAll(group.GetCommands(), count);
}
} // namespace

ViewportFractions ViewportFractionsOf(const ViewParameters& record)
{
    return {record.GetViewportX(), record.GetViewportY(), record.GetViewportWidth(), record.GetViewportHeight()};
}

uint32_t AppendViewPostProcess(const ViewPostProcessPlan& plan, const ViewportFractions& viewport, float shaderTime,
                               RenderCommandList& list)
{
    if (!plan.m_any)
        return 0;
    PostProcessCommands group(plan.m_viewIndex, viewport);
    uint32_t appended = 0;
    appended += AppendGroup(BuildClipPlanes(group, plan.m_clipPlaneHeight), group, list);
    // The plan only chooses the kind of shadow resolve; like the clip planes, the glare and the
    // occlusion query, it is tried for any plan with m_any set.
    const bool shadows = plan.m_softShadows ? BuildSoftShadowResolve(group) : BuildShadowResolve(group);
    appended += AppendGroup(shadows, group, list);
    if (plan.m_trail)
        appended += AppendGroup(BuildTrail(group, plan.m_trailStrength), group, list);
    if (plan.m_glow)
        appended += AppendGroup(BuildGlowChain(group, plan.m_glowSettings), group, list);
    appended += AppendGroup(BuildLightGlare(group, plan.m_glare), group, list);
    if (plan.m_distortion)
        appended += AppendGroup(BuildDistortion(group, plan.m_distortionAmount, shaderTime), group, list);
    appended += AppendGroup(BuildOcclusionQuery(group), group, list);
    return appended;
}

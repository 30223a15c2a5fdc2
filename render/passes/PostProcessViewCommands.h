#pragma once

#include "render/passes/PostProcessCommands.h"

class RenderCommandList;
class ViewParameters;
struct ViewPostProcessPlan;

/// The part of its target a view record covers.
ViewportFractions ViewportFractionsOf(const ViewParameters& record);

/// Appends the command groups of a view's post-process plan to the list, in the plan's order:
/// clip planes, the shadow resolve (soft or plain), trail, glow, glare (when it makes anything),
/// distortion, occlusion query. Each group is made in its own local list and appended whole or,
/// when the render command list has no room left for all of it, not at all. `shaderTime` in
/// seconds drives the distortion. Answers how many commands were appended.
uint32_t AppendViewPostProcess(const ViewPostProcessPlan& plan, const ViewportFractions& viewport, float shaderTime,
                               RenderCommandList& list);

#pragma once

#include "render/passes/PostProcessSettings.h"

#include <cstdint>

class PostProcessCommands;

// The producers of the screen effects. Each appends one group of commands for the view of the
// list it is given, at fixed bins of that view's draw order, and answers whether its group stands
// (false when the frame arena or the list ran out, which leaves the list as it was before).

/// Blooms the bright parts of the picture (bin 50).
bool BuildGlowChain(PostProcessCommands& commands, const GlowSettings& settings);
/// A glare towards a bright light (bin 49); false, with nothing made, when the light is too faint.
bool BuildLightGlare(PostProcessCommands& commands, const GlareDescription& glare);
/// Blends the previous frame over this one (bin 48) and keeps this one for the next (bin 51).
bool BuildTrail(PostProcessCommands& commands, float strength);
/// Three wobbling copies of the picture over it (bin 47) from a copy taken at bin 46; `shaderTime`
/// in seconds drives the wobble.
bool BuildDistortion(PostProcessCommands& commands, float amount, float shaderTime);
/// Stencil shadows: the stencil cleared before the shadow volumes (bin 31), the shadowed pixels
/// darkened after them (bin 36).
bool BuildShadowResolve(PostProcessCommands& commands);
/// The same with the shadow mask blurred before it darkens the picture.
bool BuildSoftShadowResolve(PostProcessCommands& commands);
/// Clips the draws of bin 25 at the clip-space depth `height`; from bin 26 on nothing is clipped
/// in front of the camera.
bool BuildClipPlanes(PostProcessCommands& commands, float height);
/// Counts the pixels drawn in bin 33.
bool BuildOcclusionQuery(PostProcessCommands& commands);

/// The intensity the glare is drawn with: the fixed intensity when not 0, otherwise the light's
/// alignment with the camera above the threshold, scaled and limited to 1.
float GlareIntensity(const GlareDescription& glare);

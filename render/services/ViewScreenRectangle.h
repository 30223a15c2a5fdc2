#pragma once

#include "core/app/views/ScreenRectangleRenderer.h"

#include <cstdint>

class RenderView;

/// Puts a plain coloured rectangle on a screen view: one untextured sprite of the views' shared
/// dynamic vertex container. Use it while the view is being drawn (inside its draw hook).
namespace ViewScreenRectangle
{
/// The material key of untextured screen sprites: the bin-only handle of the screen sprites'
/// material type (8, render bin 42), whose states blend by alpha over the picture, drawn with the
/// white default material so that the pixels take the rectangle's colour and opacity.
inline constexpr uint32_t kUntexturedKey = 0xFFFF0008u;

void Draw(RenderView& view, const ScreenRectangle& rectangle);
} // namespace ViewScreenRectangle

#pragma once

#include "core/app/ScreenRectangleRenderer.h"

#include <cstdint>

class RenderView;

/// Puts a plain coloured rectangle on a screen view: one untextured sprite of the views' shared
/// dynamic vertex container. Use it while the view is being drawn (inside its draw hook).
namespace ViewScreenRectangle
{
/// The material key of untextured screen sprites: the bin-only handle of their material type.
inline constexpr uint32_t kUntexturedKey = 0xFFFF002Fu;

void Draw(RenderView& view, const ScreenRectangle& rectangle);
} // namespace ViewScreenRectangle

#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

class RenderView;

/// The demo's bloom: the demo view's post-processing switched on, and a lamp hanging over the far
/// edge of the square, a small white square on the dark sky, bright enough (above the glow threshold of 230 of
/// 255) for the glow to bloom round it. Temporary, like the rest of the demo. Main thread only.
class DemoGlow
{
public:
    /// Where the lamp hangs (metres) and its half height as a share of the picture's height.
    static constexpr Vector4 kLampPosition{20.0f, 9.0f, 0.0f, 1.0f};
    static constexpr float kLampHalfHeight = 0.04f;
    /// The bin of the view's draw order the lamp is drawn in: with the opaque draws, before the glow.
    static constexpr uint32_t kLampBin = 20;

    /// Switches the view's post-processing on, over the whole of its target (the target switches
    /// of the post-processing set the view's rectangle as the viewport, and its copies read it).
    static void Start(RenderView& view);
    /// Draws the lamp where the view's camera shows it; call from the view's draw hook once its
    /// camera is set. Nothing when the lamp is behind the camera or the frame's memory is spent.
    static void Draw(RenderView& view);
};

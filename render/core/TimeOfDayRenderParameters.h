#pragma once

class RenderView;

/// The time of day as the renderer's views meet it: once per view and frame it sends the blended
/// mood to the view. Implemented by the world's time of day; the renderer only calls it.
///
/// The mood's values go out as typed render parameters in this order: 2 (night-time lighting),
/// 3 (night time), 4, 5, 6, 7, 8, 9, 10, 11, 12, 17, 13, 18, and 14 only when the directional fade
/// colour is not (1, 0, 1, 1); then the view gets lighting lock 0, the mood's ambient colour, its
/// directional light and shadow vector and its fog, and is handed to the sky and to the lamp and
/// tree sprites.
class TimeOfDayRenderParameters
{
public:
    virtual ~TimeOfDayRenderParameters() = default;

    virtual void PushRenderParameters(RenderView& view) = 0;
};

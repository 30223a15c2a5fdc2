/*
 * Passes the mood's ambient, sun and shadow values to a view.
 */
#include "render/services/VisualEffectSeams.h"

#include "render/core/RenderView.h"
#include "render/core/ViewLighting.h"

void TimeOfDay::PushRenderParameters(RenderView& view)
{
    // Held in a local because SetDirectionalLight takes its address.
    const Vector4 shadow = GetShadowVector();
    view.SetLightingLock(0);
    view.SetAmbientColour(GetAmbientColour());
    view.SetDirectionalLight(ViewLight{GetSunDirection(), GetDirectionalColour()}, &shadow);
}

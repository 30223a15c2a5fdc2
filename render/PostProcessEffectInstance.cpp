/*
 * Unbinds the leading texture stages so that nothing bound there earlier carries into the effect;
 * without a device only the base Begin runs.
 */
#include "render/PostProcessEffectInstance.h"

#include "render/RenderDevice.h"

#include "platform/GraphicsDevice.h"
#include "platform/GraphicsDrawContext.h"

uint32_t PostProcessEffectInstance::Begin()
{
    if (GraphicsDevice* const device = GetRenderDevice().GetDevice(); device != nullptr)
    {
        for (uint32_t stage = 0; stage < kClearedStages; ++stage)
            device->GetDrawContext().SetTexture(stage, nullptr);
    }
    return EffectInstance::Begin();
}

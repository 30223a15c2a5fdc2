#include "core/ViewportUpdaterRenderer.h"

#include "core/RendererService.h"
#include "core/ServiceIds.h"
#include "core/ServiceTable.h"

ScreenViewRenderer* ScreenViewRenderer::Get()
{
    // The renderer's slot holds its RendererService interface; the screen views are a second
    // interface of the same object.
    return dynamic_cast<ScreenViewRenderer*>(GetService<RendererService>(EService_RendererService));
}

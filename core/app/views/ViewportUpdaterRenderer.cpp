#include "core/app/views/ViewportUpdaterRenderer.h"

#include "core/app/views/RendererService.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"

ScreenViewRenderer* ScreenViewRenderer::Get()
{
    // The renderer's slot holds its RendererService interface; the screen views are a second
    // interface of the same object.
    return dynamic_cast<ScreenViewRenderer*>(GetService<RendererService>(EService_RendererService));
}

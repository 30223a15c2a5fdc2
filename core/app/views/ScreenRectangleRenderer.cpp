#include "core/app/views/ScreenRectangleRenderer.h"

#include "core/app/views/RendererService.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"

ScreenRectangleRenderer* ScreenRectangleRenderer::Get()
{
    // The renderer's slot holds its RendererService interface; rectangles are a further interface
    // of the same object.
    return dynamic_cast<ScreenRectangleRenderer*>(GetService<RendererService>(EService_RendererService));
}

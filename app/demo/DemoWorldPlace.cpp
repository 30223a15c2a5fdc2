/*
 * Routes the world's camera and city drawing to DemoSceneView while UseDemoWorldPlace is on. The
 * view is shared through a file-wide pointer that is not owned here; while it is null, nothing is
 * drawn.
 */
#include "app/demo/DemoWorldPlace.h"

#include "app/demo/DemoSceneView.h"
#include "core/registry/ServiceRegistry.h"
#include "world/WorldServiceIds.h"

namespace
{
DemoSceneView* s_sceneView = nullptr;
} // namespace

void DemoPortalVisibility::Draw(const Matrix44&, RenderView& view)
{
    if (s_sceneView != nullptr)
        s_sceneView->DrawScene(view);
}

void DemoPortalVisibility::SetSceneView(DemoSceneView* sceneView)
{
    s_sceneView = sceneView;
}

Matrix44 DemoCamera::GetMatrix() const
{
    return DemoSceneView::CameraFrame();
}

float DemoCamera::GetFieldOfView() const
{
    return DemoSceneView::kFieldOfView;
}

void UseDemoWorldPlace(bool use)
{
    // The unary plus makes the lambda a plain function pointer, which the conditional can pair
    // with nullptr.
    SetCameraFactory(use ? +[]() -> Camera* { return new DemoCamera(); } : nullptr);
    if (use)
        RegisterService(&CreateOnHeap<DemoPortalVisibility, PortalVisibility>, EWorldService_PortalVisibility);
    else
        RegisterService(&CreateOnHeap<PortalVisibility>, EWorldService_PortalVisibility);
}

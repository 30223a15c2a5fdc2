/*
 * Joins the demo scene to a play session: Prepare puts the crates into the physics world and
 * registers the demo's camera and portal visibility, Attach loads the scene view onto the main
 * view, and End undoes both. Drawing then reaches the scene through the pointer that
 * DemoPortalVisibility holds, not through this class.
 */
#include "app/demo/DemoSessionScene.h"

#include "app/demo/DemoWorldPlace.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "physics/world/PhysicsWorldService.h"
#include "render/services/RendererServiceFacade.h"
#include "world/InGameView.h"
#include "world/WorldServiceIds.h"

DemoSessionScene& DemoSessionScene::Get()
{
    static DemoSessionScene scene;
    return scene;
}

void DemoSessionScene::Prepare()
{
    auto* const physics = GetService<PhysicsWorldService>(kPhysicsWorldServiceNumber);
    PhysicsWorld* const world = physics != nullptr ? physics->GetWorld() : nullptr;
    if (world != nullptr)
        (void)m_scene.Initialise(*world);
    UseDemoWorldPlace(true);
}

void DemoSessionScene::Attach()
{
    // The scene draws into the game's main view, which the in-game view made.
    const InGameView* const view = GetService<InGameView>(EWorldService_InGameView);
    RendererServiceFacade* const renderer = GetRendererServiceFacade();
    if (renderer != nullptr && view != nullptr && view->GetView() != nullptr &&
        m_sceneView.Attach(*renderer, m_scene, *view->GetView()))
        DemoPortalVisibility::SetSceneView(&m_sceneView);
}

void DemoSessionScene::End()
{
    UseDemoWorldPlace(false);
    // The pointer is cleared before the view stops, so no draw can reach a scene view whose models
    // are already unloaded.
    DemoPortalVisibility::SetSceneView(nullptr);
    m_sceneView.Stop();
    m_scene.Shutdown();
}

static const StaticRegistration s_registration{[] { InstallSessionScene(&DemoSessionScene::Get()); }};

#include "app/demo/DemoSessionController.h"

#include "app/demo/DemoWorldPlace.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "game/ingame/LevelServices.h"
#include "game/standins/InGameServices.h"
#include "physics/world/PhysicsWorldService.h"
#include "render/services/RendererServiceFacade.h"
#include "world/GameWorld.h"
#include "world/InGameView.h"
#include "world/WorldServiceIds.h"

void DemoSessionController::Enter()
{
    if (LoadingScreenState* loading = GetService<LoadingScreenState>(EService_LoadingScreenState))
        loading->Hide();
    // The demo's bodies go into the level's physics world, which the level loader made; without a
    // level the controller makes that world itself and takes it away again on leaving.
    auto* physics = GetService<PhysicsWorldService>(kPhysicsWorldServiceNumber);
    if (physics == nullptr)
    {
        physics = StoreCreatedService<PhysicsWorldService>(kPhysicsWorldServiceNumber);
        m_madePhysics = physics != nullptr;
    }
    if (physics != nullptr && physics->GetWorld() == nullptr)
        physics->Initialise(kTickSeconds);
    PhysicsWorld* const world = physics != nullptr ? physics->GetWorld() : nullptr;
    m_sceneReady = world != nullptr && m_scene.Initialise(*world);
    UseDemoWorldPlace(true);
    if (GameWorld* gameWorld = StoreCreatedService<GameWorld>(EWorldService_GameWorld))
        gameWorld->Start();
    // The scene draws into the game's main view, which the in-game view made.
    const InGameView* const view = GetService<InGameView>(EWorldService_InGameView);
    RendererServiceFacade* const renderer = GetRendererServiceFacade();
    if (renderer != nullptr && view != nullptr && view->GetView() != nullptr &&
        m_sceneView.Attach(*renderer, m_scene, *view->GetView()))
        DemoPortalVisibility::SetSceneView(&m_sceneView);
}

void DemoSessionController::Update()
{
    // One world step: the spooler's time slice, then the game world while the data are there.
    GameWorld* const gameWorld = GameWorld::Get();
    if (gameWorld == nullptr || SpoolSlice() == ESpoolStatus_RequiredDataNotPresent)
        return;
    gameWorld->Update();
    ++m_worldSteps;
}

void DemoSessionController::Exit()
{
    if (GameWorld* gameWorld = GameWorld::Get())
        gameWorld->EndSession();
    DestroyService<GameWorld>(EWorldService_GameWorld);
    UseDemoWorldPlace(false);
    DemoPortalVisibility::SetSceneView(nullptr);
    m_sceneView.Stop();
    m_scene.Shutdown();
    if (m_madePhysics)
        DestroyService<PhysicsWorldService>(kPhysicsWorldServiceNumber);
    m_madePhysics = false;
    m_sceneReady = false;
}

void DemoSessionController::AdvanceSessionTicker(int64_t step)
{
    m_advancedTicks += step;
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<DemoSessionController, GameState>, EService_SessionController);
}};

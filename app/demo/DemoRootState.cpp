/*
 * Runs the demo world inside the root game state. Enter makes the services and the physics world
 * before the scene and its view, Update steps the scene after the base state, and Exit takes the
 * view down before the scene. If the scene fails to initialise, the state still runs but steps
 * nothing. Exit does not release the physics world, so a later Enter finds it and skips making it.
 */
#include "app/demo/DemoRootState.h"

#include "core/app/ViewportUpdater.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "render/services/DynamicBufferTable.h"
#include "render/services/RendererServiceFacade.h"

#include <typeinfo>

void DemoRootState::Enter()
{
    RootGameState::Enter();
    // The screen view the 2-D layers draw on lives while the root is entered.
    if (ServiceTable[EService_ViewportUpdater] == nullptr)
        m_ownsViewportUpdater = StoreCreatedService<ViewportUpdater>(EService_ViewportUpdater) != nullptr;
    if (m_physics.GetWorld() == nullptr)
        m_physics.Initialise(kTickSeconds);
    PhysicsWorld* const world = m_physics.GetWorld();
    m_sceneReady = world != nullptr && m_scene.Initialise(*world);
    // The world's dynamic buffer table (service 6) lives as long as the demo world.
    if (ServiceTable[EService_DynamicBufferTable] == nullptr)
        StoreCreatedService<DynamicBufferTable>(EService_DynamicBufferTable);
    if (RendererServiceFacade* const renderer = GetRendererServiceFacade())
        m_sceneView.Start(*renderer, m_scene);
}

void DemoRootState::Update()
{
    RootGameState::Update();
    if (m_sceneReady)
        m_scene.Step(kTickSeconds);
}

void DemoRootState::Exit()
{
    m_sceneView.Stop();
    m_scene.Shutdown();
    DestroyService<DynamicBufferTable>(EService_DynamicBufferTable);
    m_sceneReady = false;
    // Only an updater that Enter made itself is destroyed; one that was already registered stays
    // with its owner.
    if (m_ownsViewportUpdater)
        DestroyService<ViewportUpdater>(EService_ViewportUpdater);
    m_ownsViewportUpdater = false;
    RootGameState::Exit();
}

void InstallDemoRootState()
{
    // A throwaway root is created just to learn its exact type. Comparing typeid, unlike a
    // dynamic_cast, does not match a class derived from RootGameState, so such a replacement stays
    // registered.
    GameState* const current = CreateService<GameState>(kRootGameStateService);
    const bool plain = current != nullptr && typeid(*current) == typeid(RootGameState);
    DeleteObject(current);
    if (plain)
        RegisterService(&CreateOnHeap<DemoRootState, GameState>, kRootGameStateService);
}

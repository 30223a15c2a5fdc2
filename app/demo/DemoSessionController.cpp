#include "app/demo/DemoSessionController.h"

#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "game/standins/InGameServices.h"
#include "render/services/DynamicBufferTable.h"
#include "render/services/RendererServiceFacade.h"

void DemoSessionController::Enter()
{
    if (LoadingScreenState* loading = GetService<LoadingScreenState>(EService_LoadingScreenState))
        loading->Hide();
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

void DemoSessionController::Update()
{
    if (m_sceneReady)
        m_scene.Step(kTickSeconds);
}

void DemoSessionController::Exit()
{
    m_sceneView.Stop();
    m_scene.Shutdown();
    DestroyService<DynamicBufferTable>(EService_DynamicBufferTable);
    m_sceneReady = false;
}

void DemoSessionController::AdvanceSessionTicker(int64_t step)
{
    m_advancedTicks += step;
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<DemoSessionController, GameState>, EService_SessionController);
}};

/*
 * Builds the framework services one after another and keeps direct pointers to the few used later.
 * The asset kind service comes with the constructor, the rest with StartUp, which derived classes
 * may extend. A service that could not be made is skipped over, and only a missing renderer turns
 * the result false. The destructor clears each kept pointer before destroying what it points to,
 * and it also copes with a start-up that never ran or stopped short of a renderer.
 */
#include "core/app/application/ApplicationBase.h"

#include "core/files/AssetTextStreamKindQuery.h"
#include "core/time/EventDispatcher.h"
#include "core/app/flow/EventNameTable.h"
#include "core/files/FileSystem.h"
#include "core/app/application/ForwardingSlot.h"
#include "core/time/JobQueue.h"
#include "core/registry/ObjectPool.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/platform/PlatformService.h"
#include "core/app/pointer/PointerState.h"
#include "core/app/views/RenderManager.h"
#include "core/app/views/RendererService.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/time/Ticker.h"
#include "core/app/pointer/UiPointerRouter.h"

ApplicationBase::ApplicationBase()
{
    // Made here rather than in CreateServices, so it exists before a derived StartUp does any
    // work.
    m_assetKindService = StoreCreatedService<AssetKindQuery>(EService_AssetKindService);
}

ApplicationBase::~ApplicationBase()
{
    // The pointer state registered itself with the router, so it has to go before the router does.
    DestroyService<PointerState>(EService_PointerState);
    DestroyService<ForwardingSlot>(EService_ForwardingSlot);
    DestroyService<EventNameTable>(EService_EventNameTable);
    DestroyService<UiPointerRouter>(EService_UiPointerRouter);
    m_assetKindService = nullptr;
    DestroyService<AssetKindQuery>(EService_AssetKindService);
    if (m_renderer != nullptr && m_renderManager != nullptr)
    {
        // The renderer belongs to the manager's list and must be taken off while the manager still
        // exists.
        m_renderManager->RemoveRenderer(m_renderer);
        m_renderer = nullptr;
    }
    // Created first but destroyed ahead of the render manager, ticker, job queue and file system,
    // so the teardown of those must not count on the dispatcher.
    DestroyService<EventDispatcher>(EService_EventDispatcher);
    m_renderManager = nullptr;
    DestroyService<RenderManager>(EService_RenderManager);
    m_ticker = nullptr;
    DestroyService<Ticker>(EService_Ticker);
    DestroyService<JobQueue>(EService_JobQueue);
    // Gives back the file device reservation made right after the file system was set up, before
    // that file system shuts down.
    ObjectPool::Release(EObjectPool_FileDevices);
    if (FileSystem* files = GetService<FileSystem>(EService_FileSystem))
    {
        files->Shutdown();
    }
    DestroyService<FileSystem>(EService_FileSystem);
}

bool ApplicationBase::StartUp()
{
    return CreateServices();
}

bool ApplicationBase::CreateServices()
{
    if (EventDispatcher* events = StoreCreatedService<EventDispatcher>(EService_EventDispatcher))
    {
        events->Init();
    }
    if (FileSystem* files = StoreCreatedService<FileSystem>(EService_FileSystem))
    {
        const PlatformService* platform = GetService<PlatformService>(EService_PlatformService);
        // The platform service is looked up, not created here, so it must exist beforehand for the
        // file system to receive its root folder.
        files->Init(platform != nullptr ? platform->RootFolder() : "");
    }
    ObjectPool::Reserve(EObjectPool_FileDevices, kFileDeviceCount);
    StoreCreatedService<JobQueue>(EService_JobQueue);
    if (PlatformService* platform = GetService<PlatformService>(EService_PlatformService))
    {
        platform->LoadGameConfig();
    }
    m_ticker = StoreCreatedService<Ticker>(EService_Ticker);
    m_renderManager = StoreCreatedService<RenderManager>(EService_RenderManager);
    if (m_renderManager != nullptr)
    {
        m_renderManager->Start();
        m_renderer = m_renderManager->AddRenderer();
    }
    // Stays false when the manager is missing or gave no renderer; the remaining services are
    // still created before the caller learns of it.
    const bool hasRenderer = m_renderer != nullptr;
    m_pauseInBackground = true;
    // Has to precede the pointer state, whose constructor needs a router to register with.
    if (UiPointerRouter* router = StoreCreatedService<UiPointerRouter>(EService_UiPointerRouter))
    {
        router->Init();
    }
    if (EventNameTable* names = StoreCreatedService<EventNameTable>(EService_EventNameTable))
    {
        names->Init();
    }
    if (ForwardingSlot* slot = StoreCreatedService<ForwardingSlot>(EService_ForwardingSlot))
    {
        slot->Init();
    }
    // The pointer state registers itself with the router from its constructor.
    StoreCreatedService<PointerState>(EService_PointerState);
    return hasRenderer;
}

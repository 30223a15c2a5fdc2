/*
 * Reads one archive entry in the background and hands its chunks to the renderer's receiver. The
 * constructor opens the archive, starts the read and queues the object as a job; the job queue
 * then calls Poll until the read is over. The destructor leaves the queue, finishes a read still
 * running through the same Poll, then takes the chunks back before the loader and the archive go.
 */
#include "world/resident/ResidentArchiveLoader.h"

#include "core/app/application/DevReport.h"
#include "core/app/views/RendererService.h"
#include "core/files/ChunkArchive.h"
#include "core/files/ChunkLoader.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "core/time/JobQueue.h"

#include <chrono>
#include <thread>

namespace
{
/// Polls the unload gets before it is given up on, a millisecond apart.
constexpr uint32_t kUnloadPolls = 5000;
}

ResidentArchiveLoader::ResidentArchiveLoader(const char* path, uint32_t argument)
{
    auto archive = std::make_unique<ChunkArchive>();
    if (!archive->OpenStreamed(path))
        return;
    ChunkLoader* const loader = CreateObjectOfType<ChunkLoader>(EObjectType_ChunkLoader);
    ChunkResource* const receivers[] = {&m_renderer};
    JobQueue* const jobs = GetService<JobQueue>(EService_JobQueue);
    if (loader == nullptr || !loader->Init(std::begin(receivers), std::end(receivers), 0, nullptr) ||
        !(argument != 0 ? loader->LoadEntryWithArgument(argument, archive.get(), 0)
                        : loader->LoadEntry(archive.get(), 0)) ||
        jobs == nullptr || !jobs->AddJob(this))
    {
        // Nothing is read: the archive goes, the loader with it (waiting out a read it started).
        DeleteObject(loader);
        return;
    }
    // Set only once the job is queued, so a non-null m_loader comes with an archive; Poll and the
    // destructor test m_loader alone.
    m_archive = std::move(archive);
    m_loader = loader;
}

bool ResidentArchiveLoader::Poll()
{
    if (m_loader == nullptr || m_loaded)
        return true;
    // A failed load also counts as over, but only once the loader is idle; m_loaded then means
    // finished, not successful, and NotifyEntry is skipped.
    if (!m_loader->Poll() && !(m_loader->HasLoadFailed() && m_loader->IsIdle()))
        return false;
    if (!m_loader->HasLoadFailed())
        m_loader->NotifyEntry();
    m_archive->Close();
    m_loaded = true;
    return true;
}

ResidentArchiveLoader::~ResidentArchiveLoader()
{
    // Withdrawn first, so the queue does not poll the object while it is torn down.
    if (JobQueue* jobs = GetService<JobQueue>(EService_JobQueue))
        jobs->Withdraw(this);
    if (m_loader == nullptr)
        return;
    RendererService* const renderer = GetService<RendererService>(EService_RendererService);
    if (renderer != nullptr)
        renderer->SetRenderMode(ERenderMode_ImmediateUnload);
    // A read still in flight finishes first, so that the chunks can be taken back.
    uint32_t polls = 0;
    while (!m_loaded && !Poll() && polls++ < kUnloadPolls)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    m_loader->NotifyBeforeDetach();
    m_loader->DetachAll();
    // The count starts again from 0, so this wait has its own 5000 polls, at least five seconds
    // with the sleeps; reaching the limit is reported and the loader is deleted all the same.
    for (polls = 0; !m_loader->Poll() && polls < kUnloadPolls; ++polls)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (polls == kUnloadPolls)
        TAMSOL_DEV_REPORT("a resident archive's chunks did not unload in time\n");
    DeleteObject(m_loader);
    m_archive.reset();
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<WhiteTextureLoader, ResidentArchiveLoader>, EService_WhiteTextureLoader);
    RegisterService(&CreateOnHeap<RendererSfxLoader, ResidentArchiveLoader>, EService_RendererSfxLoader);
}};

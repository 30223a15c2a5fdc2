#include "world/levels/LevelLoader.h"

#include "core/app/application/DevReport.h"
#include "core/app/views/RendererService.h"
#include "core/files/ChunkArchive.h"
#include "core/files/ChunkLoader.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "physics/world/PhysicsWorldService.h"
#include "world/LevelContactNotification.h"
#include "world/chunks/KindCodeMapper.h"
#include "world/levels/LevelData.h"
#include "ui/MenuManager.h"
#include "world/levels/LevelServiceSeams.h"
#include "world/seams/HudSeams.h"
#include "world/static/Litter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace
{
/// Polls a request that must finish (an unload, the loader's end) gets before it is given up on:
/// one millisecond apart, so five seconds.
constexpr uint32_t kFinishPolls = 5000;
/// The HUD picture archive of a HUD name.
constexpr const char* kHudPictureFormat = "%s.GFX";
/// The menu the level unloads: its pause menu.
constexpr int kPauseMenu = 0;

} // namespace

template <typename T>
T* LevelLoader::EnsureService(int number)
{
    if (ServiceTable[number] != nullptr)
        return GetServiceInSlot<T>(number);
    T* const made = StoreCreatedServiceInSlot<T>(number);
    if (made != nullptr)
        m_made.push_back(number);
    return made;
}

template <typename T>
void LevelLoader::DestroyMadeService(int number)
{
    const auto made = std::find(m_made.begin(), m_made.end(), number);
    if (made == m_made.end())
        return;
    m_made.erase(made);
    DestroyServiceInSlot<T>(number);
}

LevelLoader::LevelLoader() = default;

LevelLoader::~LevelLoader()
{
    // Only what this loader made is destroyed: a service another owner put in a slot stays.
    if (SoundManager* sounds = GetService<SoundManager>(EService_SoundManager))
        sounds->Shutdown();
    DestroyMadeService<SoundManager>(EService_SoundManager);

    // Resources still attached are taken back and let go before their loaders go: the renderer
    // unloads at once meanwhile, since no frame may come to let it unload in its own time.
    RendererService* const renderer = GetService<RendererService>(EService_RendererService);
    const uint32_t previousMode = renderer != nullptr ? renderer->GetRenderMode() : 0;
    if (renderer != nullptr)
        renderer->SetRenderMode(ERenderMode_ImmediateUnload);
    for (uint32_t i = 0; i < m_count; ++i)
    {
        Request& request = m_requests[i];
        if (request.m_state == ERequestState_Loading)
            FinishRequest(request);
        if (request.m_state == ERequestState_Loaded)
            ReleaseRequest(request);
        if (request.m_state == ERequestState_Releasing)
            FinishRequest(request);
        DeleteObject(request.m_loader);
        request.m_loader = nullptr;
        request.m_archive.reset();
    }
    if (renderer != nullptr)
        renderer->SetRenderMode(previousMode);
    m_count = 0;
    m_cursor = 0;

    EndLevelOverlays(m_madeOverlays);
    m_madeOverlays = false;
    DestroyMadeService<KindCodeMapper>(EService_KindCodeMapper);
    DestroyMadeService<PhysicsWorldService>(kPhysicsWorldServiceNumber);
    DestroyMadeService<Litter>(EWorldService_Litter);
    DestroyMadeService<SkyRenderer>(EService_SkyRenderer);
    DestroyMadeService<ParticleEffectLibrary>(EWorldService_ParticleEffectLibrary);
}

void LevelLoader::LoadGameData()
{
    if (SoundManager* sounds = EnsureService<SoundManager>(EService_SoundManager))
        sounds->Initialise(kGameDataPath);
    m_cursor = m_count;
}

void LevelLoader::StartLevel()
{
    if (m_levelStarted)
    {
        // Its services are alive and its requests hold the level before: a new level comes with a
        // new session.
        TAMSOL_DEV_REPORT("the level loader has started its level already; a second start is refused\n");
        return;
    }
    m_levelStarted = true;
    const LevelRecord& level = LevelData::Get().Current();

    if (PhysicsWorldService* physics = EnsureService<PhysicsWorldService>(kPhysicsWorldServiceNumber))
    {
        if (physics->GetWorld() == nullptr)
            physics->Initialise(kPhysicsStep);
        InstallLevelContactNotification();
    }
    EnsureService<KindCodeMapper>(EService_KindCodeMapper);
    SkyRenderer* const sky = EnsureService<SkyRenderer>(EService_SkyRenderer);
    if (sky != nullptr)
        sky->Reset();
    Litter* const litter = EnsureService<Litter>(EWorldService_Litter);
    ParticleEffectLibrary* const particles = EnsureService<ParticleEffectLibrary>(EWorldService_ParticleEffectLibrary);
    if (particles != nullptr)
        particles->CreateParticlePool();

    ChunkResource* const renderer[] = {&m_renderer};
    ChunkResource* const withSky[] = {&m_renderer, sky != nullptr ? sky->GetChunkReceiver() : nullptr};
    ChunkResource* const withLitter[] = {&m_renderer, litter != nullptr ? litter->GetChunkReceiver() : nullptr};
    ChunkResource* const withParticles[] = {&m_renderer,
                                            particles != nullptr ? particles->GetChunkReceiver() : nullptr};
    ResourceLoadRequest(std::begin(renderer), std::end(renderer), true, kTrappedSkyPath, false, false);
    ResourceLoadRequest(std::begin(withSky), std::end(withSky), true, level.m_sky, true, false);
    // The litter names its era's file; without the litter there is no file to load.
    ResourceLoadRequest(std::begin(withLitter), std::end(withLitter), true,
                        litter != nullptr ? litter->FilePath(level.m_era) : "", true, false);
    ResourceLoadRequest(std::begin(withParticles), std::end(withParticles), true, kParticleEffectsPath, true, false);
    ResourceLoadRequest(std::begin(renderer), std::end(renderer), true, kSfxPath, false, false);
    ResourceLoadRequest(std::begin(renderer), std::end(renderer), true, level.m_map, false, false);

    m_madeOverlays = LoadLevelOverlays() || m_madeOverlays;

    // No HUD name, no HUD pictures; a name whose path would not fit is refused.
    char hud[kPathBytes] = {};
    if (level.m_hud[0] != '\0' && std::snprintf(hud, sizeof(hud), kHudPictureFormat, level.m_hud) >= int(sizeof(hud)))
    {
        TAMSOL_DEV_REPORT("the HUD name \"%s\" makes a path longer than %u characters; no HUD pictures\n", level.m_hud,
                          kPathBytes - 1);
    }
    else
        ResourceLoadRequest(std::begin(renderer), std::end(renderer), true, hud, false, false);

    m_cursor = 0;
    if (m_count != 0)
        StartRequest(m_requests[0]);

    if (MenuManager* menus = GetService<MenuManager>(EService_MenuManager))
        menus->LoadPauseMenu(level.m_pauseMenu);
}

bool LevelLoader::ResourceLoadRequest(ChunkResource* const* first, ChunkResource* const* last, bool includeFirst,
                                      const char* path, bool perEntry, bool reverse)
{
    if (!includeFirst && first != last)
        ++first;
    if (path == nullptr)
        path = "";
    if (std::strlen(path) >= kPathBytes)
    {
        TAMSOL_DEV_REPORT("\"%s\" is longer than a level file path holds; not loaded\n", path);
        return false;
    }
    uint32_t entries = 1;
    if (perEntry && path[0] != '\0')
    {
        // Counting the entries opens the archive once; one that cannot be opened still gets its
        // request, which then fails.
        ChunkArchive counting;
        if (counting.OpenStreamed(path))
            entries = counting.EntryCount();
    }
    for (uint32_t i = 0; i < entries; ++i)
    {
        if (!AddRequest(first, last, path, reverse ? entries - 1 - i : i))
            return false;
    }
    return true;
}

bool LevelLoader::AddRequest(ChunkResource* const* first, ChunkResource* const* last, const char* path,
                             uint32_t entryIndex)
{
    if (m_count >= kMaxRequests)
    {
        TAMSOL_DEV_REPORT("the level's load queue holds %u requests; entry %u of \"%s\" is refused\n", kMaxRequests,
                          entryIndex, path);
        return false;
    }
    ChunkLoader* const loader = CreateObjectOfType<ChunkLoader>(EObjectType_ChunkLoader);
    if (loader == nullptr || !loader->Init(first, last, 0, nullptr))
    {
        DeleteObject(loader);
        TAMSOL_DEV_REPORT("no chunk loader for entry %u of \"%s\"\n", entryIndex, path);
        return false;
    }
    Request& request = m_requests[m_count++];
    request = Request{};
    request.m_loader = loader;
    std::snprintf(request.m_path, sizeof(request.m_path), "%s", path);
    request.m_entryIndex = entryIndex;
    return true;
}

void LevelLoader::StartRequest(Request& request)
{
    request.m_state = ERequestState_Failed;
    // A level without the file (no name) has nothing to load.
    if (request.m_path[0] == '\0')
        return;
    auto archive = std::make_unique<ChunkArchive>();
    if (!archive->OpenStreamed(request.m_path) || !request.m_loader->LoadEntry(archive.get(), request.m_entryIndex))
        return;
    request.m_archive = std::move(archive);
    request.m_state = ERequestState_Loading;
}

bool LevelLoader::PollRequest(Request& request)
{
    if (request.m_state != ERequestState_Loading && request.m_state != ERequestState_Releasing)
        return true;
    const bool done = request.m_loader->Poll();
    if (request.m_state == ERequestState_Releasing)
    {
        if (done)
            request.m_state = ERequestState_Idle;
        return done;
    }
    // A read that failed, or an entry the loader cannot dispatch, delivered nothing.
    const bool failed = request.m_loader->HasLoadFailed() && request.m_loader->IsIdle();
    if (!done && !failed)
        return false;
    if (request.m_archive != nullptr)
        request.m_archive->Close();
    request.m_archive.reset();
    if (failed)
    {
        request.m_state = ERequestState_Failed;
        return true;
    }
    request.m_loader->NotifyEntry();
    request.m_state = ERequestState_Loaded;
    return true;
}

bool LevelLoader::FinishRequest(Request& request)
{
    for (uint32_t poll = 0; poll < kFinishPolls; ++poll)
    {
        if (PollRequest(request))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    TAMSOL_DEV_REPORT("the level file \"%s\" did not finish in time\n", request.m_path);
    return false;
}

void LevelLoader::ReleaseRequest(Request& request)
{
    request.m_loader->NotifyBeforeDetach();
    request.m_loader->DetachAll();
    request.m_state = ERequestState_Releasing;
}

bool LevelLoader::IsLevelLoaded()
{
    bool finished = true;
    if (m_cursor < m_count)
    {
        finished = false;
        if (PollRequest(m_requests[m_cursor]))
        {
            ++m_cursor;
            if (m_cursor < m_count)
                StartRequest(m_requests[m_cursor]);
            else
                finished = true;
        }
    }
    else
    {
        for (uint32_t i = 0; i < m_count; ++i)
            finished = PollRequest(m_requests[i]) && finished;
    }
    MenuManager* const menus = GetService<MenuManager>(EService_MenuManager);
    return finished && (menus == nullptr || menus->AreMenusReady());
}

void LevelLoader::UnloadLevel()
{
    for (uint32_t i = 0; i < m_count; ++i)
    {
        Request& request = m_requests[i];
        // A request still loading finishes first: its resources attach, then go with the rest.
        if (request.m_state == ERequestState_Loading)
            FinishRequest(request);
        if (request.m_state == ERequestState_Loaded)
            ReleaseRequest(request);
        else if (request.m_state != ERequestState_Releasing)
            request.m_state = ERequestState_Idle;
    }
    // Nothing queued is started after the level has gone.
    m_cursor = m_count;
    if (MenuManager* menus = GetService<MenuManager>(EService_MenuManager))
        menus->UnloadLevelMenu(kPauseMenu);
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<LevelLoader>, EService_LevelLoader);
    // The sound manager takes the banks of the level's era and reads its vehicle sound file.
    SoundManager::SetLevelSoundSource([] {
        const LevelData& level = LevelData::Get();
        return SoundManager::LevelSoundInfo{level.GetLevelEra(), level.GetLevelSoundName()};
    });
}};

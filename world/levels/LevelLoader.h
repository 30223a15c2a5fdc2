#pragma once

#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTypes.h"
#include "world/chunks/RendererChunkReceiver.h"

#include <cstdint>
#include <memory>
#include <vector>

class ChunkArchive;
class ChunkLoader;
class ChunkResource;

/// Service 50: loads the whole files of a level, one request at a time in queue order, and makes
/// the services that live as long as the level. The game session makes it and calls LoadGameData
/// once; the level-load state calls StartLevel; the load states poll IsLevelLoaded; the level leave
/// calls UnloadLevel. Main thread only.
class LevelLoader
{
public:
    static constexpr uint32_t kMaxRequests = 32;
    /// Bytes of a request's path, its terminator included.
    static constexpr uint32_t kPathBytes = 65;
    static constexpr const char* kGameDataPath = "SOUNDS\\GAMEDATA.DAT";
    static constexpr const char* kTrappedSkyPath = "skies\\sky_trapped.qws";
    static constexpr const char* kParticleEffectsPath = "sfx\\particleeffects.ppx";
    static constexpr const char* kSfxPath = "sfx\\sfx.pmu";
    /// The physics world's step, seconds.
    static constexpr float kPhysicsStep = 1.0f / 120.0f;

    /// States of a request.
    enum ERequestState : uint32_t
    {
        ERequestState_Idle = 0,
        ERequestState_Loading = 1,
        ERequestState_Releasing = 2,
        ERequestState_Loaded = 3,
        ERequestState_Failed = 4,   ///< the archive could not be opened or its entry read
    };

    /// One queued whole-file load.
    struct Request
    {
        uint32_t m_state = ERequestState_Idle;
        ChunkLoader* m_loader = nullptr;   ///< owned
        char m_path[kPathBytes] = {};
        uint32_t m_entryIndex = 0;
        std::unique_ptr<ChunkArchive> m_archive;   ///< open while the request loads
    };

    LevelLoader();
    /// Shuts the sound manager down, unloads what the requests delivered and waits for it, deletes
    /// the loaders, and destroys the level's services.
    virtual ~LevelLoader();
    LevelLoader(const LevelLoader&) = delete;
    LevelLoader& operator=(const LevelLoader&) = delete;

    /// Makes the sound manager (service 95) with the game's sound data; nothing is pending.
    virtual void LoadGameData();
    /// Makes the level's services and queues the level's whole files. A loader starts one level:
    /// a second call is refused with a report (each level gets a fresh session).
    virtual void StartLevel();
    /// Releases what every loaded request delivered (a request still loading is finished first),
    /// then has the menus unload the level's menu.
    virtual void UnloadLevel();
    /// Advances the queue by polling; true once every request has finished and the menus are ready.
    virtual bool IsLevelLoaded();

    /// Appends requests for the archive at `path` with the receivers [first, last) (the first left
    /// out unless includeFirst): one for entry 0, or with perEntry one per entry of the archive, in
    /// reverse order with reverse. False, with a report, when the path is too long, the queue would
    /// overflow (the requests that fit are made) or a loader cannot be made.
    bool ResourceLoadRequest(ChunkResource* const* first, ChunkResource* const* last, bool includeFirst,
                             const char* path, bool perEntry, bool reverse);

    uint32_t GetRequestCount() const { return m_count; }
    const Request& GetRequest(uint32_t index) const { return m_requests[index]; }
    /// The request being loaded; GetRequestCount when nothing is pending.
    uint32_t GetCursor() const { return m_cursor; }
    RendererChunkReceiver& GetRendererReceiver() { return m_renderer; }

private:
    bool AddRequest(ChunkResource* const* first, ChunkResource* const* last, const char* path, uint32_t entryIndex);
    void StartRequest(Request& request);
    /// Advances a request; true when it needs no more waiting.
    bool PollRequest(Request& request);
    /// Polls the request until it needs no more waiting, within a bound; false when it did not finish.
    bool FinishRequest(Request& request);
    void ReleaseRequest(Request& request);
    /// The service at `number`, made (and remembered as this loader's) when the slot is empty.
    template <typename T>
    T* EnsureService(int number);
    /// Destroys the service at `number` when this loader made it.
    template <typename T>
    void DestroyMadeService(int number);

    Request m_requests[kMaxRequests];
    uint32_t m_count = 0;
    uint32_t m_cursor = 0;
    bool m_levelStarted = false;
    std::vector<int> m_made;   ///< numbers of the services this loader made
    bool m_madeOverlays = false;   ///< the overlay manager, which the HUD makes for this loader
    RendererChunkReceiver m_renderer;
};

TAMSOL_SERVICE_TYPE(EService_LevelLoader, LevelLoader);

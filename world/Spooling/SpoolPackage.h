#pragma once

#include "core/files/ChunkArchive.h"
#include "core/files/ChunkResource.h"
#include "core/maths/FixedVector.h"
#include "world/Spooling/SpoolIdMap.h"
#include "world/Spooling/SpoolIndex.h"
#include "world/Spooling/SpoolTypes.h"

#include <cstdint>
#include <vector>

class ChunkLoader;
class CityServiceCache;
class SpoolKindOwner;

/// Package states, in the order a package passes through them.
enum EPackageState : int
{
    EPackageState_Closed = 0,
    EPackageState_ReadingIndex = 1,
    EPackageState_IndexRead = 2,
    EPackageState_Ready = 3,
    EPackageState_Closing = 4,
    EPackageState_DestroyingLoaders = 5,
    EPackageState_ReleasingIndex = 6,
    EPackageState_ClosingFile = 7,
};

/// Every streamable asset of one resource kind: a chunk archive whose "SSIC" entry carries the
/// index ("SSLP", received by the package itself), and one entry per asset. The package owns the
/// kind's chunk loaders, in two groups of one buffer size each, lends them to request records, and
/// keeps the bookkeeping of which id is loading, resident, held by which loader, and taking over
/// the loader of which other id. Main thread only.
class SpoolPackage : public ChunkResource
{
public:
    static constexpr uint32_t kMaxLoaders = SpoolIndex::kMaxLoaders;
    /// Ids the maps hold: every loader may carry two ids while one takes over the other.
    static constexpr uint32_t kMaxIds = 2 * kMaxLoaders;
    static constexpr uint32_t kMaxFileName = 255;
    static constexpr int32_t kNoId = -1;

    SpoolPackage();
    /// Closes the archive when still open; loaders still held are given back to the cache.
    ~SpoolPackage() override;
    SpoolPackage(const SpoolPackage&) = delete;
    SpoolPackage& operator=(const SpoolPackage&) = delete;

    /// Opens the file and starts reading its index through a loader made by `cache`. A file that
    /// cannot be opened leaves the package Closed, reported.
    void Open(const char* fileName, int kind, CityServiceCache* cache);
    void SetOwner(SpoolKindOwner* owner) { m_owner = owner; }
    virtual SpoolKindOwner* GetOwner() const { return m_owner; }

    bool IsListed(uint16_t id) const { return FindRecord(id) != nullptr; }
    uint16_t GetEntryIndex(uint16_t id) const;
    uint8_t GetGroup(uint16_t id) const;
    /// The package serves loads (named apart from the chunk interface's readiness of its index).
    bool IsPackageReady() const { return m_state == EPackageState_Ready; }
    bool IsOpen() const { return m_state != EPackageState_Closed; }
    bool IsClosedOrReady() const;
    void BeginClose();
    uint32_t GetLoaderCount(uint32_t group) const;
    uint32_t GetFreeLoaderCount(uint32_t group) const;
    /// Seconds to load `count` assets of the group: count × buffer / 2,100,000 + 0.5 × count.
    float LoadCost(uint32_t count, uint32_t group) const;

    bool IsLoading(uint16_t id) const { return m_loading.Contains(id); }
    virtual bool IsResident(uint16_t id) const { return m_resident.Contains(id); }
    virtual bool IsShared(uint16_t id) const { return m_takeOverUsers.Contains(id); }
    bool IsRegistering(uint16_t id) const { return m_registering.Contains(id); }
    bool IsDisplaced(uint16_t id) const;

    virtual ChunkLoader* TakeFreeLoader(uint16_t id, uint32_t group);
    virtual void ReturnLoader(ChunkLoader* loader, uint16_t id);
    virtual ChunkLoader* ShareTakeover(uint16_t id);
    virtual ChunkLoader* AcquireDisplacedLoader(uint16_t id, int32_t displaced, uint32_t group);
    virtual int32_t GetDisplaced(uint16_t id) const;
    virtual bool BeginRegistration(uint16_t id);
    virtual void EndRegistration(uint16_t id) { m_registering.Remove(id); }
    /// Starts reading the id's entry into the loader; false (nothing started) when the id cannot be
    /// recorded as loading or the read cannot start.
    virtual bool StartLoad(uint16_t id, ChunkLoader* loader);
    virtual void TakeOverDisplaced(ChunkLoader* loader, uint16_t id);
    /// The load is done: the id becomes resident with the loader; false when it cannot be recorded.
    virtual bool MarkResident(ChunkLoader* loader, uint16_t id);
    virtual bool ReleaseTakeover(ChunkLoader* loader, uint16_t id, int32_t displaced);
    virtual void QueueUnload(ChunkLoader* loader, int32_t displaced);
    /// -1 when no loader holds the id, 0 when unloaded at once, 1 when the unload waits.
    int UnloadResident(uint16_t id);
    void UnloadAll();
    void Update();
    /// Detaches and destroys every loader and closes the file at once: the package is Closed. The
    /// spooler calls it before the services the loaders' receivers belong to go.
    void ReleaseLoaders();

    EPackageState State() const { return m_state; }
    int Kind() const { return m_kind; }
    const char* FileName() const { return m_fileName; }
    uint32_t ListedCount() const { return uint32_t(m_records.size()); }
    const SpoolIndex::Record& ListedRecord(uint32_t i) const { return m_records[i]; }
    ChunkLoader* LoaderOf(uint16_t id) const;
    uint32_t PendingUnloadCount() const { return m_pendingUnload.Count(); }

    // The package receives its own index.
    void AttachChunk(const ChunkArchive& archive, uint32_t entryIndex) override;
    void DetachChunk() override;

private:
    const SpoolIndex::Record* FindRecord(uint16_t id) const;
    bool ProcessPendingUnloads();
    void CreateLoaders();
    /// Lets the index loader go and closes the file: the package ends Closed.
    void Abandon(const char* reason);
    void DestroyLoaderNow(ChunkLoader*& loader);

    bool m_archiveOpen = false;
    EPackageState m_state = EPackageState_Closed;
    ChunkArchive m_archive;
    CityServiceCache* m_cache = nullptr;
    ChunkLoader* m_indexLoader = nullptr;
    FixedVector<ChunkLoader*, kMaxLoaders> m_loaders;
    FixedVector<ChunkLoader*, kMaxLoaders> m_free[SpoolIndex::kGroups];
    SpoolIdMap<ChunkLoader*, kMaxIds> m_loaderById;
    SpoolIdMap<ChunkLoader*, kMaxIds> m_pendingUnload;
    SpoolIdSet<kMaxIds> m_loading;
    SpoolIdSet<kMaxIds> m_resident;
    SpoolIdMap<uint16_t, kMaxIds> m_takesOver;
    SpoolIdMap<uint16_t, kMaxIds> m_takeOverUsers;
    SpoolIdSet<kMaxIds> m_registering;
    uint32_t m_indexEntrySize = 0;
    bool m_hasIndex = false;
    bool m_indexRefused = false;
    SpoolIndex::Header m_header;
    std::vector<SpoolIndex::Record> m_records;   ///< the listed assets, made when the index attaches
    SpoolKindOwner* m_owner = nullptr;
    int m_kind = EResourceKind_None;
    char m_fileName[kMaxFileName + 1] = {};
};

#pragma once

#include "core/files/ChunkArchive.h"
#include "core/registry/ServiceTypes.h"
#include "world/Spooling/CityLayoutIndex.h"
#include "world/WorldServiceIds.h"

#include <cstdint>
#include <memory>
#include <vector>

class ChunkLoader;
class CityLayoutReader;
class CityServiceCache;

/// A fixed memory area of the city streamer with its own chunk loader, into which one city entity's
/// block is loaded at a time.
class CityZoneStore
{
public:
    /// The load value that means none.
    static constexpr uint32_t kNoLoadValue = 0xABCDEF0;

    enum EState
    {
        EState_Idle = 0,
        EState_Loading = 1,
        EState_Unloading = 2,
    };

    CityZoneStore(CityLayoutReader& reader, ChunkLoader* loader, int kind, uint32_t size);

    /// Starts loading the entity's block; false (the store still counts as loading until Finish)
    /// when the entity has no block or the read cannot start.
    bool LoadEntity(int32_t entityIndex);
    /// Starts detaching what the loader holds.
    void Unload();
    /// True at once when idle; otherwise polls the loader and answers whether it is done (the store
    /// is then idle, and with `remove` it leaves the reader's in-flight list).
    bool Finish(bool remove);
    /// Sets the lent flag; answers whether it was already set.
    bool Lend();
    /// Clears the lent flag; answers whether it was already clear.
    bool Unlend();
    /// The loader's buffer while lent, else null.
    uint8_t* GetBuffer() const;
    void Activate();
    void Deactivate();

    ChunkLoader* Loader() const { return m_loader; }
    int Kind() const { return m_kind; }
    uint32_t Size() const { return m_size; }
    EState State() const { return m_state; }
    bool IsLent() const { return m_lent; }
    /// Whether the last LoadEntity found no block or could not start its read.
    bool HasLoadFailed() const { return m_loadFailed; }
    void SetLoadValue(uint32_t value) { m_loadValue = value; }

private:
    ChunkLoader* m_loader = nullptr;
    int m_kind = 0;
    uint32_t m_size = 0;
    CityLayoutReader* m_reader = nullptr;
    uint32_t m_loadValue = kNoLoadValue;
    EState m_state = EState_Idle;
    bool m_lent = false;
    bool m_loadFailed = false;
};

/// Service 78: reads the level's city layout file (its "GEGL" index, read whole with a blocking
/// read) and makes the zone stores the city streamer loads the city's blocks into.
class CityLayoutReader
{
public:
    static constexpr uint32_t kMaxStores = 32;
    /// The version byte the "GEGL" entry must carry.
    static constexpr uint8_t kIndexVersion = 1;

    CityLayoutReader();
    virtual ~CityLayoutReader();
    CityLayoutReader(const CityLayoutReader&) = delete;
    CityLayoutReader& operator=(const CityLayoutReader&) = delete;

    /// Opens the layout file and reads its index: the index, or null (with a development report
    /// naming the file) when there is no layout to be had.
    const CityLayoutIndex* Load(const char* fileName);
    /// Closes the file and forgets the index.
    void Release();
    const CityLayoutIndex* GetIndex() const { return m_index.IsLoaded() ? &m_index : nullptr; }

    // The largest entry buffer of each tag in the layout file (entry 0 included; 0 without a file).
    uint32_t GetRegionZoneSize();
    uint32_t GetSuperRegionZoneSize();
    uint32_t GetPermanentZoneSize();
    uint32_t GetInteriorZoneSize();

    /// A store of the kind with a loader whose buffer holds `size` bytes; null past kMaxStores or
    /// when no loader can be made.
    CityZoneStore* CreateZoneStore(int kind, uint32_t size);
    void DestroyZoneStore(CityZoneStore* store);
    /// Drops the stores whose load or unload has finished from the in-flight list; true when none
    /// is left.
    bool AllStoresIdle();
    uint32_t StoreCount() const { return uint32_t(m_stores.size()); }

    /// The archive entry of the entity's block for a store of the kind, or -1: none, or one past
    /// the archive.
    int32_t FindEntry(int storeKind, int32_t entityIndex) const;
    ChunkArchive& Archive() { return m_archive; }

private:
    friend class CityZoneStore;
    void ComputeSizes();
    void MarkInFlight(CityZoneStore* store);
    void LeaveInFlight(CityZoneStore* store);

    struct AlignedFree
    {
        void operator()(uint8_t* data) const;
    };

    ChunkArchive m_archive;
    std::unique_ptr<uint8_t[], AlignedFree> m_indexBuffer;
    CityLayoutIndex m_index;
    uint32_t m_regionSize = 0;
    uint32_t m_superRegionSize = 0;
    uint32_t m_permanentSize = 0;
    uint32_t m_interiorSize = 0;
    bool m_sizesKnown = false;
    CityServiceCache* m_cache = nullptr;
    std::vector<std::unique_ptr<CityZoneStore>> m_stores;
    std::vector<CityZoneStore*> m_inFlight;
};

TAMSOL_SERVICE_TYPE(EWorldService_CityLayoutReader, CityLayoutReader);

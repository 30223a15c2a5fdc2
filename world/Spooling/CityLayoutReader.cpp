/*
 * Opens the level's city layout, checks its index in memory and hands out zone stores, each
 * pairing a chunk loader with a fixed buffer size. Load must succeed before a store can find
 * anything, because a store asks the reader to turn an entity index into an archive entry, which
 * its loader then reads from the reader's archive. Starting a load or an unload puts the store on
 * the in-flight list, and polling brings it back to idle. The reader owns the stores, while
 * loaders come from the service cache and go back there.
 */
#include "world/Spooling/CityLayoutReader.h"

#include "core/app/application/DevReport.h"
#include "core/files/ChunkLoader.h"
#include "core/files/FourCC.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "core/time/BoundedWait.h"
#include "world/chunks/CityServiceCache.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace
{
constexpr std::align_val_t kIndexAlignment{16};
/// How long level entry waits for the layout's index before it goes on without a layout.
constexpr float kIndexWaitSeconds = 10.0f;
} // namespace

CityZoneStore::CityZoneStore(CityLayoutReader& reader, ChunkLoader* loader, int kind, uint32_t size)
    : m_loader(loader), m_kind(kind), m_size(size), m_reader(&reader)
{
}

// The store is marked loading and in flight before the lookup, so that a failed start goes through
// the same polling as a good one and Finish brings the store back to idle. The failure flag starts
// true and is cleared only once the loader accepts the read, which covers the early return.
bool CityZoneStore::LoadEntity(int32_t entityIndex)
{
    m_state = EState_Loading;
    m_reader->MarkInFlight(this);
    m_loadFailed = true;
    const int32_t entry = m_reader->FindEntry(m_kind, entityIndex);
    if (entry < 0 || m_loader == nullptr)
        return false;
    ChunkArchive* const archive = &m_reader->Archive();
    const bool started = m_loadValue != kNoLoadValue
                             ? m_loader->LoadEntryWithArgument(m_loadValue, archive, uint32_t(entry))
                             : m_loader->LoadEntry(archive, uint32_t(entry));
    m_loadFailed = !started;
    return started;
}

void CityZoneStore::Unload()
{
    m_state = EState_Unloading;
    m_reader->MarkInFlight(this);
    if (m_loader == nullptr)
        return;
    m_loader->NotifyBeforeDetach();
    m_loader->DetachAll();
}

// A store without a loader has nothing to wait for and becomes idle on the first call. A read that
// breaks off after a good start sets the failure flag here, before the state that tells loading
// from unloading is overwritten.
bool CityZoneStore::Finish(bool remove)
{
    if (m_state == EState_Idle)
        return true;
    if (m_loader != nullptr && !m_loader->Poll())
        return false;
    if (m_loader != nullptr && m_state == EState_Loading && m_loader->HasLoadFailed())
        m_loadFailed = true;
    m_state = EState_Idle;
    if (remove)
        m_reader->LeaveInFlight(this);
    return true;
}

bool CityZoneStore::Lend()
{
    const bool was = m_lent;
    m_lent = true;
    return was;
}

bool CityZoneStore::Unlend()
{
    const bool was = !m_lent;
    m_lent = false;
    return was;
}

uint8_t* CityZoneStore::GetBuffer() const
{
    return m_lent && m_loader != nullptr ? m_loader->Buffer() : nullptr;
}

void CityZoneStore::Activate()
{
    if (m_loader != nullptr)
        m_loader->Activate();
}

void CityZoneStore::Deactivate()
{
    if (m_loader != nullptr)
        m_loader->Deactivate();
}

void CityLayoutReader::AlignedFree::operator()(uint8_t* data) const
{
    ::operator delete[](data, kIndexAlignment);
}

CityLayoutReader::CityLayoutReader() = default;

CityLayoutReader::~CityLayoutReader()
{
    while (!m_stores.empty())
        DestroyZoneStore(m_stores.back().get());
    Release();
}

// Each failure returns null with the index unloaded, because Release empties it at the start and
// Read fills it last. The sizes are marked unknown so that they are taken anew from the file
// opened here.
const CityLayoutIndex* CityLayoutReader::Load(const char* fileName)
{
    Release();
    m_sizesKnown = false;
    m_cache = GetService<CityServiceCache>(EService_CityServiceCache);
    const char* const name = fileName != nullptr ? fileName : "";
    if (name[0] == '\0' || !m_archive.OpenStreamed(name))
    {
        TAMSOL_DEV_REPORT("The city layout \"%s\" cannot be opened; the city streams nothing of its own.", name);
        return nullptr;
    }
    uint32_t entry = 0;
    while (entry < m_archive.EntryCount() && m_archive.EntryTag(entry) != fourCC("GEGL"))
        ++entry;
    if (entry == m_archive.EntryCount() || m_archive.EntryVersion(entry) != kIndexVersion)
    {
        TAMSOL_DEV_REPORT("The city layout \"%s\" has no \"GEGL\" index of version 1.", name);
        return nullptr;
    }
    const uint32_t capacity = m_archive.EntryBufferSize(entry);
    if (capacity == 0)
        return nullptr;
    m_indexBuffer.reset(static_cast<uint8_t*>(::operator new[](capacity, kIndexAlignment, std::nothrow)));
    if (m_indexBuffer == nullptr || m_archive.LoadEntry(entry, m_indexBuffer.get(), capacity, false) == nullptr)
    {
        TAMSOL_DEV_REPORT("The city layout \"%s\" index cannot be read.", name);
        m_indexBuffer.reset();
        return nullptr;
    }
    // The index is needed before anything else can stream: wait for it, but not for ever. A read
    // given up on may still write into the buffer, which is kept until the archive is closed.
    EChunkRead read = EChunkRead_Busy;
    char what[96];
    std::snprintf(what, sizeof(what), "the index of the city layout \"%s\"", name);
    if (!WaitBounded([&] { return (read = m_archive.PollRead(m_indexBuffer.get())) != EChunkRead_Busy; }, what,
                     kIndexWaitSeconds))
        return nullptr;
    if (read == EChunkRead_Failed)
    {
        TAMSOL_DEV_REPORT("The city layout \"%s\" index cannot be read.", name);
        m_indexBuffer.reset();
        return nullptr;
    }
    // The bounds use the entry's size and not the buffer's capacity, so that bytes after the
    // entry's data are never taken for index tables.
    const CityLayoutIndex::EFault fault =
        m_index.Read(DataBounds(m_indexBuffer.get(), m_archive.EntrySize(entry)));
    if (fault != CityLayoutIndex::EFault_None)
    {
        TAMSOL_DEV_REPORT("The city layout \"%s\" is refused: %s.", name, CityLayoutIndex::FaultText(fault));
        m_indexBuffer.reset();
        return nullptr;
    }
    return &m_index;
}

// The archive is closed before the buffer is freed, since a read that Load stopped waiting for
// could still be writing there. The index holds bounds into that buffer, so it is cleared before
// the memory goes.
void CityLayoutReader::Release()
{
    m_archive.Close();
    m_index.Clear();
    m_indexBuffer.reset();
}

void CityLayoutReader::ComputeSizes()
{
    if (m_sizesKnown)
        return;
    m_regionSize = CityLayoutIndex::LargestEntryBuffer(m_archive, fourCC("GEIR"));
    m_superRegionSize = CityLayoutIndex::LargestEntryBuffer(m_archive, fourCC("GESR"));
    m_permanentSize = CityLayoutIndex::LargestEntryBuffer(m_archive, fourCC("GEGR"));
    m_interiorSize = CityLayoutIndex::LargestEntryBuffer(m_archive, fourCC("IRCT"));
    // Sizes asked for while no file is open are not kept, so a later call with an open file
    // computes them again.
    m_sizesKnown = m_archive.IsOpen();
}

uint32_t CityLayoutReader::GetRegionZoneSize()
{
    ComputeSizes();
    return m_regionSize;
}

uint32_t CityLayoutReader::GetSuperRegionZoneSize()
{
    ComputeSizes();
    return m_superRegionSize;
}

uint32_t CityLayoutReader::GetPermanentZoneSize()
{
    ComputeSizes();
    return m_permanentSize;
}

uint32_t CityLayoutReader::GetInteriorZoneSize()
{
    ComputeSizes();
    return m_interiorSize;
}

CityZoneStore* CityLayoutReader::CreateZoneStore(int kind, uint32_t size)
{
    if (m_stores.size() >= kMaxStores)
        return nullptr;
    ChunkLoader* loader = nullptr;
    if (m_cache != nullptr)
        m_cache->CreateCityChunkLoader(loader, kind, size);
    if (loader == nullptr)
        return nullptr;
    // A loader without receivers still keeps its memory, which the zone lends.
    if (loader->Buffer() == nullptr && size != 0 && loader->MappedCount() == 0)
        (void)loader->Init(nullptr, nullptr, size, nullptr);
    // Each store is its own heap object, so the pointer handed out stays valid when the vector
    // grows or other stores are erased.
    m_stores.push_back(std::make_unique<CityZoneStore>(*this, loader, kind, size));
    return m_stores.back().get();
}

// A pointer that is not one of this reader's stores is ignored. The store leaves the in-flight
// list before it is freed, or AllStoresIdle would later poll a dangling pointer; the loader is
// given up while the store that names it still exists.
void CityLayoutReader::DestroyZoneStore(CityZoneStore* store)
{
    const auto found = std::find_if(m_stores.begin(), m_stores.end(),
                                    [store](const std::unique_ptr<CityZoneStore>& held) { return held.get() == store; });
    if (found == m_stores.end())
        return;
    LeaveInFlight(store);
    if (ChunkLoader* loader = store->Loader())
    {
        if (m_cache != nullptr)
            m_cache->DestroyLoader(loader);
        else
            DeleteObject(loader);
    }
    m_stores.erase(found);
}

// Finish is called with false because this loop erases the entry itself; a removal inside Finish
// would shift the list and the erase would then hit another store. After an erase the index stays
// put, as the next store has moved into that place.
bool CityLayoutReader::AllStoresIdle()
{
    for (size_t i = 0; i < m_inFlight.size();)
    {
        if (m_inFlight[i]->Finish(false))
            m_inFlight.erase(m_inFlight.begin() + ptrdiff_t(i));
        else
            ++i;
    }
    return m_inFlight.empty();
}

// The index can name entries that the archive does not have: with 10 entries, 9 passes and 10
// gives kNoEntry, so a non-negative result can go straight to a loader.
int32_t CityLayoutReader::FindEntry(int storeKind, int32_t entityIndex) const
{
    const int32_t entry = m_index.FindEntry(storeKind, entityIndex);
    return entry >= 0 && uint32_t(entry) < m_archive.EntryCount() ? entry : CityLayoutIndex::kNoEntry;
}

void CityLayoutReader::MarkInFlight(CityZoneStore* store)
{
    if (std::find(m_inFlight.begin(), m_inFlight.end(), store) == m_inFlight.end() && m_inFlight.size() < kMaxStores)
        m_inFlight.push_back(store);
}

void CityLayoutReader::LeaveInFlight(CityZoneStore* store)
{
    m_inFlight.erase(std::remove(m_inFlight.begin(), m_inFlight.end(), store), m_inFlight.end());
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<CityLayoutReader>, EWorldService_CityLayoutReader);
}};

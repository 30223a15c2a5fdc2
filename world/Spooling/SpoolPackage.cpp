/*
 * Runs one streamed package through its life: Open starts reading the index entry, AttachChunk
 * turns it into checked records, and Update moves the state on, creating the loaders and later
 * taking everything down again. While the package is ready, a loader comes either from its group's
 * free list or from a resident asset that is being displaced. Maps keyed by asset id track what is
 * loading, resident, taken over or waiting to unload, and the release paths keep them in step with
 * the free lists. Loaders belong to m_loaders; the free lists and maps only borrow the pointers.
 */
#include "world/Spooling/SpoolPackage.h"

#include "core/app/application/DevReport.h"
#include "core/files/ChunkLoader.h"
#include "core/files/FourCC.h"
#include "world/Spooling/SpoolKindOwner.h"
#include "world/chunks/CityServiceCache.h"

#include <cstring>

namespace
{
constexpr double kBytesPerSecond = 2100000.0;
constexpr float kSecondsPerAsset = 0.5f;
/// Polls a detaching loader gets before it is destroyed anyway (its resources detach at once).
constexpr int kDetachPolls = 8;
} // namespace

SpoolPackage::SpoolPackage() : ChunkResource(fourCC("SSLP")) {}

SpoolPackage::~SpoolPackage()
{
    ReleaseLoaders();
}

void SpoolPackage::Open(const char* fileName, int kind, CityServiceCache* cache)
{
    if (m_state != EPackageState_Closed)
        return;
    m_kind = kind;
    m_cache = cache;
    // strncpy writes no terminator when the name fills the whole length, so the next line sets
    // one; a longer name is cut.
    std::strncpy(m_fileName, fileName != nullptr ? fileName : "", kMaxFileName);
    m_fileName[kMaxFileName] = '\0';
    if (m_fileName[0] == '\0')
    {
        TAMSOL_DEV_REPORT("The %s package has no file; it stays closed.", ResourceKindName(kind));
        return;
    }
    if (!m_archive.OpenStreamed(m_fileName))
    {
        TAMSOL_DEV_REPORT("The spool package %s could not be opened; it stays closed.", m_fileName);
        return;
    }
    m_archiveOpen = true;
    if (cache == nullptr || cache->CreateChunkLoader(m_indexLoader, kind, this, 0) == nullptr)
    {
        Abandon("no loader for its index");
        return;
    }
    // A file without an index entry is read from entry 0.
    uint32_t indexEntry = 0;
    for (uint32_t i = 0; i < m_archive.EntryCount(); ++i)
    {
        // The first entry with the tag wins; later ones are not looked at.
        if (m_archive.EntryTag(i) == fourCC("SSIC"))
        {
            indexEntry = i;
            break;
        }
    }
    m_indexEntrySize = m_archive.EntrySize(indexEntry);
    if (!m_indexLoader->LoadEntry(&m_archive, indexEntry))
    {
        Abandon("its index entry cannot be read");
        return;
    }
    m_state = EPackageState_ReadingIndex;
}

// Ends in the Closed state through ReleaseLoaders, so the archive is shut and Open can be called
// again.
void SpoolPackage::Abandon(const char* reason)
{
    TAMSOL_DEV_REPORT("The spool package %s is refused: %s; it stays closed.", m_fileName, reason);
    ReleaseLoaders();
}

// Detaches a busy loader within a bounded number of polls instead of waiting for it, so it can be
// called from the destructor. The caller's pointer is cleared, which makes a second call on it do
// nothing.
void SpoolPackage::DestroyLoaderNow(ChunkLoader*& loader)
{
    if (loader == nullptr)
        return;
    if (loader->IsBusy())
    {
        loader->NotifyBeforeDetach();
        loader->DetachAll();
        for (int poll = 0; poll < kDetachPolls && !loader->Poll(); ++poll)
        {
        }
    }
    if (m_cache != nullptr)
        m_cache->DestroyLoader(loader);
    loader = nullptr;
}

// Returns the package to its closed, empty state; with nothing open it changes nothing that
// matters, so the destructor, Abandon and the last closing step can all use it. Loaders go before
// the archive is closed because their loads were started on m_archive. The free lists are simply
// emptied, since their pointers are the ones m_loaders has just destroyed.
void SpoolPackage::ReleaseLoaders()
{
    for (ChunkLoader*& loader : m_loaders)
        DestroyLoaderNow(loader);
    m_loaders = {};
    for (auto& list : m_free)
        list = {};
    DestroyLoaderNow(m_indexLoader);
    if (m_archiveOpen)
        m_archive.Close();
    m_archiveOpen = false;
    m_loaderById.Clear();
    m_pendingUnload.Clear();
    m_loading.Clear();
    m_resident.Clear();
    m_takesOver.Clear();
    m_takeOverUsers.Clear();
    m_registering.Clear();
    m_hasIndex = false;
    m_indexRefused = false;
    m_records.clear();
    m_state = EPackageState_Closed;
}

// Called when the index entry has been read. A faulty header sets m_indexRefused, which lets
// Update name the reason, and leaves m_hasIndex false. A faulty record is only left out, and since
// the duplicate check looks at kept records alone, a refused record does not block a later one
// with the same id.
void SpoolPackage::AttachChunk(const ChunkArchive& archive, uint32_t entryIndex)
{
    const DataBounds data = archive.EntryBounds(entryIndex);
    SpoolIndex::Header header;
    const SpoolIndex::EFault fault = SpoolIndex::ReadHeader(data, header);
    m_records.clear();
    if (fault != SpoolIndex::EFault_None)
    {
        TAMSOL_DEV_REPORT("The spool package %s has a damaged index: %s.", m_fileName, SpoolIndex::FaultText(fault));
        m_indexRefused = true;
        return;
    }
    m_header = header;
    m_records.reserve(header.m_count);
    for (uint32_t i = 0; i < header.m_count; ++i)
    {
        const SpoolIndex::Record record = SpoolIndex::ReadRecord(data, i);
        const SpoolIndex::EAssetFault assetFault = SpoolIndex::CheckRecord(header, record, m_archive, m_records);
        if (assetFault != SpoolIndex::EAssetFault_None)
        {
            TAMSOL_DEV_REPORT("The spool package %s leaves out id 0x%04x: %s.", m_fileName, record.m_id,
                              SpoolIndex::AssetFaultText(assetFault));
            continue;
        }
        m_records.push_back(record);
    }
    m_hasIndex = true;
}

// From here on FindRecord finds nothing and GetGroup answers 0 for every id. ReturnLoader sorts
// loaders by that group, so the index has to outlive the unloading of assets.
void SpoolPackage::DetachChunk()
{
    m_hasIndex = false;
    m_records.clear();
}

const SpoolIndex::Record* SpoolPackage::FindRecord(uint16_t id) const
{
    if (!m_hasIndex)
        return nullptr;
    for (const SpoolIndex::Record& record : m_records)
        if (record.m_id == id)
            return &record;
    return nullptr;
}

// An id that is not listed also answers 0, which is a valid entry index; only FindRecord tells the
// two apart.
uint16_t SpoolPackage::GetEntryIndex(uint16_t id) const
{
    const SpoolIndex::Record* const record = FindRecord(id);
    return record != nullptr ? record->m_entryIndex : 0;
}

uint8_t SpoolPackage::GetGroup(uint16_t id) const
{
    const SpoolIndex::Record* const record = FindRecord(id);
    return record != nullptr ? record->m_group : 0;
}

// A refused package counts as settled too, because Abandon leaves it Closed.
bool SpoolPackage::IsClosedOrReady() const
{
    return m_state == EPackageState_Closed || (m_state == EPackageState_Ready && m_hasIndex);
}

void SpoolPackage::BeginClose()
{
    if (m_state == EPackageState_Ready)
        m_state = EPackageState_Closing;
}

uint32_t SpoolPackage::GetLoaderCount(uint32_t group) const
{
    return m_hasIndex && group < SpoolIndex::kGroups ? m_header.m_loaderCount[group] : 0;
}

uint32_t SpoolPackage::GetFreeLoaderCount(uint32_t group) const
{
    return group < SpoolIndex::kGroups ? m_free[group].Count() : 0;
}

// Estimates the seconds for `count` loads by assuming each fills its group's whole buffer. Two
// assets with a 2,100,000-byte buffer cost 4,200,000 / 2,100,000 + 0.5 * 2 = 3 seconds.
float SpoolPackage::LoadCost(uint32_t count, uint32_t group) const
{
    if (!m_hasIndex || group >= SpoolIndex::kGroups)
        return 0.0f;
    // The product is taken in 64 bits: a large buffer times a count would wrap in 32.
    const uint64_t bytes = uint64_t(count) * m_header.m_bufferSize[group];
    return float(double(bytes) / kBytesPerSecond) + kSecondsPerAsset * float(count);
}

// m_takesOver is keyed by the new id, so finding a displaced one means scanning the values.
bool SpoolPackage::IsDisplaced(uint16_t id) const
{
    for (uint32_t i = 0; i < m_takesOver.Count(); ++i)
        if (m_takesOver.Slot(i).m_value == id)
            return true;
    return false;
}

ChunkLoader* SpoolPackage::LoaderOf(uint16_t id) const
{
    ChunkLoader* const* const loader = m_loaderById.Find(id);
    return loader != nullptr ? *loader : nullptr;
}

ChunkLoader* SpoolPackage::TakeFreeLoader(uint16_t, uint32_t group)
{
    if (group >= SpoolIndex::kGroups || m_free[group].IsEmpty())
        return nullptr;
    // The loader returned last is taken first, and removing it from the end moves no other
    // element.
    ChunkLoader* const loader = m_free[group][m_free[group].Count() - 1];
    m_free[group].Erase(m_free[group].end() - 1);
    return loader;
}

// Puts the loader in the free list of the id's group. The search keeps a loader from being listed
// twice, which would let two loads take it at once.
void SpoolPackage::ReturnLoader(ChunkLoader* loader, uint16_t id)
{
    auto& list = m_free[GetGroup(id)];
    if (loader != nullptr && list.Find(loader) == list.end())
        list.PushBack(loader);
}

// Joins a takeover already recorded for the id by raising its user count; ReleaseTakeover lowers
// it again. Null when there is none to join.
ChunkLoader* SpoolPackage::ShareTakeover(uint16_t id)
{
    uint16_t* const users = m_takeOverUsers.Find(id);
    const uint16_t* const displaced = m_takesOver.Find(id);
    if (users == nullptr || displaced == nullptr)
        return nullptr;
    ++*users;
    return LoaderOf(*displaced);
}

// Lets `id` reuse the loader of a resident asset. The asset must belong to the requested group,
// whose buffer size its loader has, and must not already be promised to another id. Nothing is
// unloaded yet: the displaced asset stays resident until TakeOverDisplaced or ReleaseTakeover
// settles the matter.
ChunkLoader* SpoolPackage::AcquireDisplacedLoader(uint16_t id, int32_t displaced, uint32_t group)
{
    if (displaced < 0 || displaced > 0xFFFF)
        return nullptr;
    const uint16_t other = uint16_t(displaced);
    if (GetGroup(other) != group || !IsResident(other) || IsDisplaced(other) || m_takeOverUsers.Contains(id))
        return nullptr;
    ChunkLoader* const loader = LoaderOf(other);
    // Room is asked of both maps first, so that neither Set fails and leaves a takeover without
    // its user count.
    if (loader == nullptr || !m_takesOver.HasRoom() || !m_takeOverUsers.HasRoom())
        return nullptr;
    m_takesOver.Set(id, other);
    m_takeOverUsers.Set(id, 1);
    return loader;
}

int32_t SpoolPackage::GetDisplaced(uint16_t id) const
{
    const uint16_t* const displaced = m_takesOver.Find(id);
    return m_takeOverUsers.Contains(id) && displaced != nullptr ? int32_t(*displaced) : kNoId;
}

bool SpoolPackage::BeginRegistration(uint16_t id)
{
    if (m_registering.Contains(id))
        return false;
    return m_registering.Set(id, {});
}

bool SpoolPackage::StartLoad(uint16_t id, ChunkLoader* loader)
{
    // The id must find room in every map its load ends in, or its loader could never be given back.
    const bool roomLoading = m_loading.Contains(id) || m_loading.HasRoom();
    const bool roomResident = m_resident.Contains(id) || m_resident.HasRoom();
    const bool roomLoader = m_loaderById.Contains(id) || m_loaderById.HasRoom();
    if (loader == nullptr || !roomLoading || !roomResident || !roomLoader)
        return false;
    m_loading.Set(id, {});
    if (!loader->LoadEntry(&m_archive, GetEntryIndex(id)))
    {
        m_loading.Remove(id);
        TAMSOL_DEV_REPORT("The spool package %s could not start reading id 0x%04x.", m_fileName, id);
        return false;
    }
    return true;
}

void SpoolPackage::TakeOverDisplaced(ChunkLoader* loader, uint16_t id)
{
    const uint16_t* const displaced = m_takesOver.Find(id);
    if (displaced == nullptr)
        return;
    // Copied before the removals, because `displaced` points into m_takesOver and Remove shifts
    // the pairs behind it.
    const uint16_t other = *displaced;
    m_resident.Remove(other);
    m_loaderById.Remove(other);
    m_takesOver.Remove(id);
    m_takeOverUsers.Remove(id);
    m_loaderById.Set(id, loader);
}

bool SpoolPackage::MarkResident(ChunkLoader* loader, uint16_t id)
{
    m_loading.Remove(id);
    const bool recorded = m_resident.Set(id, {}) && m_loaderById.Set(id, loader);
    if (!recorded)
        TAMSOL_DEV_REPORT("The spool package %s cannot record id 0x%04x as resident.", m_fileName, id);
    return recorded;
}

// Takes one user off the takeover and ends it with the last. With two users the first call lowers
// the count to 1 and answers false; the second clears both maps and answers true.
bool SpoolPackage::ReleaseTakeover(ChunkLoader* loader, uint16_t id, int32_t displaced)
{
    uint16_t* const users = m_takeOverUsers.Find(id);
    if (users == nullptr)
        return false;
    if (*users > 1)
    {
        --*users;
        return false;
    }
    m_takesOver.Remove(id);
    m_takeOverUsers.Remove(id);
    // A loader that still carries the displaced asset keeps it: the asset stays resident.
    if (loader != nullptr && !loader->IsBusy())
    {
        ReturnLoader(loader, id);
        if (displaced >= 0 && displaced <= 0xFFFF)
        {
            m_resident.Remove(uint16_t(displaced));
            m_loaderById.Remove(uint16_t(displaced));
        }
    }
    return true;
}

// Starts no detach itself, and ProcessPendingUnloads only polls the loader, so the detach must
// have been started by the caller.
void SpoolPackage::QueueUnload(ChunkLoader* loader, int32_t displaced)
{
    if (displaced >= 0 && displaced <= 0xFFFF && loader != nullptr)
        m_pendingUnload.Set(uint16_t(displaced), loader);
}

// Answers -1 when no loader holds the id, 0 when the asset is gone at once, and 1 when the detach
// is still running. In the last case the id stays in m_loaderById and m_resident until
// ProcessPendingUnloads sees the loader finish.
int SpoolPackage::UnloadResident(uint16_t id)
{
    ChunkLoader* const loader = LoaderOf(id);
    if (loader == nullptr)
        return -1;
    loader->NotifyBeforeDetach();
    loader->DetachAll();
    if (loader->Poll())
    {
        ReturnLoader(loader, id);
        m_loaderById.Remove(id);
        m_resident.Remove(id);
        return 0;
    }
    m_pendingUnload.Set(id, loader);
    return 1;
}

void SpoolPackage::UnloadAll()
{
    uint16_t ids[kMaxIds];
    const uint32_t count = m_loaderById.Count();
    // The ids are gathered first because UnloadResident can remove pairs from m_loaderById, which
    // would make a direct walk skip some.
    for (uint32_t i = 0; i < count; ++i)
        ids[i] = m_loaderById.Slot(i).m_id;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (m_owner != nullptr)
            m_owner->ReleaseSlot(ids[i]);
        UnloadResident(ids[i]);
    }
}

bool SpoolPackage::ProcessPendingUnloads()
{
    uint32_t i = 0;
    while (i < m_pendingUnload.Count())
    {
        const uint16_t id = m_pendingUnload.Slot(i).m_id;
        ChunkLoader* const loader = m_pendingUnload.Slot(i).m_value;
        if (!loader->Poll())
        {
            ++i;
            continue;
        }
        // `i` stays where it is here: removing the pair moves the next one into its place.
        ReturnLoader(loader, id);
        m_resident.Remove(id);
        m_loaderById.Remove(id);
        m_pendingUnload.Remove(id);
    }
    return m_pendingUnload.IsEmpty();
}

// Creates the loaders the index asks for; ReadHeader has already held the two groups to 16
// together. A loader that cannot be made is skipped, so fewer may be free than GetLoaderCount
// reports.
void SpoolPackage::CreateLoaders()
{
    for (uint32_t group = 0; group < SpoolIndex::kGroups; ++group)
    {
        for (uint32_t n = 0; n < m_header.m_loaderCount[group]; ++n)
        {
            ChunkLoader* loader = nullptr;
            if (m_cache == nullptr ||
                m_cache->CreateChunkLoader(loader, m_kind, nullptr, m_header.m_bufferSize[group]) == nullptr)
                continue;
            m_loaders.PushBack(loader);
            // A loader without its buffer could read no asset: it is kept only to be destroyed.
            if (m_header.m_bufferSize[group] != 0 && loader->Buffer() == nullptr)
            {
                TAMSOL_DEV_REPORT("The spool package %s could not have a %u-byte loader buffer.", m_fileName,
                                  m_header.m_bufferSize[group]);
                continue;
            }
            m_free[group].PushBack(loader);
        }
    }
}

// Handles one state per call, so each change of state takes effect in the next call. Stages that
// depend on a loader stay put until its Poll answers true.
void SpoolPackage::Update()
{
    switch (m_state)
    {
    case EPackageState_ReadingIndex:
        if (m_indexLoader->Poll())
        {
            // The load ending does not mean an index arrived: only AttachChunk sets m_hasIndex, so
            // the flags tell a damaged index from a failed read and from an entry of another type.
            if (m_hasIndex)
                m_state = EPackageState_IndexRead;
            else
                Abandon(m_indexRefused ? "its index is damaged"
                        : m_indexLoader->HasLoadFailed() ? "its index entry could not be read"
                                                          : "its index entry holds no \"SSLP\" index");
        }
        break;
    case EPackageState_IndexRead:
        if (m_hasIndex)
        {
            CreateLoaders();
            m_state = EPackageState_Ready;
        }
        break;
    case EPackageState_Ready:
        if (!m_pendingUnload.IsEmpty())
            ProcessPendingUnloads();
        break;
    case EPackageState_Closing:
        // Assets still held are let go before their loaders go.
        for (uint32_t i = 0; i < m_loaderById.Count();)
        {
            // A result of 0 has removed the pair, so the same index now holds the next id: of ids
            // 5 and 9, once 5 is gone 9 sits at index 0. An id still detaching stays in the map
            // and is stepped over.
            const uint16_t id = m_loaderById.Slot(i).m_id;
            if (!m_pendingUnload.Contains(id) && UnloadResident(id) == 0)
                continue;
            ++i;
        }
        // The index starts detaching only when no unload is pending, as returning a loader still
        // needs the id's group.
        if (ProcessPendingUnloads())
        {
            m_state = EPackageState_DestroyingLoaders;
            m_indexLoader->NotifyBeforeDetach();
            m_indexLoader->DetachAll();
        }
        break;
    case EPackageState_DestroyingLoaders:
        // Emptied first so that no list holds a pointer to a destroyed loader.
        for (auto& list : m_free)
            list = {};
        for (ChunkLoader*& loader : m_loaders)
            DestroyLoaderNow(loader);
        m_loaders = {};
        m_state = EPackageState_ReleasingIndex;
        break;
    case EPackageState_ReleasingIndex:
        // Waits as many updates as the detach takes, without the poll limit of DestroyLoaderNow.
        if (m_indexLoader->Poll())
        {
            DestroyLoaderNow(m_indexLoader);
            m_state = EPackageState_ClosingFile;
        }
        break;
    case EPackageState_ClosingFile:
        // The loaders are already gone, so this closes the archive, clears the maps and sets the
        // state to Closed.
        ReleaseLoaders();
        break;
    case EPackageState_Closed:
        break;
    }
}

/*
 * Takes requests for and releases of streamed assets, tracks them in a fixed pool of records with
 * a per-id count of pinned requests, and hands those records to the city streamer. Initialise must
 * run first, since it finds or creates the cache and the streamer and opens packages. Update then
 * drives everything in a set order: packages, opening and closing states, streamer, ambient sets,
 * and last the releases that had to wait. A release that meets an asset in the middle of a load or
 * a change of loader is queued and retried. Ambient vehicles and characters are drawn by weight
 * and requested as replaceable assets.
 */
#include "world/Spooling/SpoolableResourceManager.h"

#include "core/app/application/DevReport.h"
#include "core/files/ChunkArchive.h"
#include "core/files/FourCC.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "world/GameWorld.h"
#include "world/Spooling/CityStreamer.h"
#include "world/Spooling/SpoolKindOwner.h"
#include "world/WorldServiceIds.h"
#include "world/chunks/CityServiceCache.h"
#include "world/levels/LevelList.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace
{
constexpr const char* kSourceUnit = "Spooling\\SpoolableResourceManager";
constexpr const char* kRequestFunction = "SpoolableResourceManager::RequestEntityInternal";
constexpr const char* kReleaseFunction = "SpoolableResourceManager::ReleaseEntityInternal";
constexpr uint32_t kReportCharacters = 255;
// Only the first two of these bytes are read, as the number of records that follow.
constexpr uint32_t kEstimateHeaderBytes = 4;
// One byte each for the number of vehicles, characters, animations and audio assets a mission
// needs.
constexpr uint32_t kEstimateRecordBytes = 4;
constexpr float kSecondsPerEstimate = 63.0f;
constexpr float kEstimateBase = 210.0f;
// Compared with the step counter after it has advanced, so it has to stay below kStepsPerCycle or
// a complete ambient set would not be topped up again.
constexpr uint32_t kFillStep = 7;
// Ambient entries of this weight or less are left out of the draw while loaders are scarce.
constexpr uint8_t kScarceWeight = 2;
constexpr uint32_t kScarceLoaders = 4;
constexpr uint32_t kNameCharacters = 256;

// Positions are compared exactly, so a release has to pass the very coordinates of its request. A
// null position matches only a record made without one.
bool SamePosition(const StreamEntityRecord& record, const SpoolPosition* position)
{
    if (position == nullptr)
        return !record.m_hasPosition;
    return record.m_hasPosition && record.m_x == position->m_x && record.m_z == position->m_z;
}

// These kinds stay in memory as replaceable assets when their last pin goes; the other kinds are
// unloaded.
bool IsSlotKind(int kind)
{
    return kind == EResourceKind_Vehicle || kind == EResourceKind_Character;
}
} // namespace

// The pointer table is filled once and later handed to the streamer, so both work on the same
// package objects.
SpoolableResourceManager::SpoolableResourceManager() : ChunkResource(fourCC("MRRD"))
{
    for (int kind = 0; kind < EResourceKind_Count; ++kind)
        m_packagePointers[kind] = &m_packages[kind];
}

SpoolableResourceManager::~SpoolableResourceManager()
{
    // The packages' loaders call their receivers as they go, so they go before the receivers do.
    for (SpoolPackage& package : m_packages)
        package.ReleaseLoaders();
    // Only services created by Initialise are destroyed here; ones found in the registry stay. The
    // streamer goes before the cache.
    if (m_ownsStreamer)
        DestroyServiceInSlot<CityStreamer>(EWorldService_CityStreamer);
    if (m_ownsCache)
    {
        m_cache->Release();
        DestroyServiceInSlot<CityServiceCache>(EService_CityServiceCache);
    }
}

// Formats into a local buffer, cutting the text at 255 characters. The result is passed on through
// "%s" so that a percent sign in a file name is not read as a format again. The line number is
// whatever the caller passes.
void SpoolableResourceManager::Report(int line, const char* function, const char* format, ...) const
{
    char text[kReportCharacters + 1];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    DevReport(kSourceUnit, function, line, "%s", text);
}

void SpoolableResourceManager::Initialise()
{
    // Later calls do nothing, so packages are not opened twice and the ownership flags keep their
    // first values.
    if (m_state != ESpoolManagerState_Constructed)
        return;
    m_cache = GetService<CityServiceCache>(EService_CityServiceCache);
    if (m_cache == nullptr)
    {
        m_cache = StoreCreatedService<CityServiceCache>(EService_CityServiceCache);
        m_ownsCache = m_cache != nullptr;
    }
    // The cache's lists include the spooler itself, for the mission package's "MRRD".
    if (m_cache != nullptr)
        m_cache->Fetch();

    const LevelList* const levels = GetService<LevelList>(EService_LevelList);
    // One buffer serves each Copy call in turn, so a name in it lasts only until the next call.
    char name[kNameCharacters] = {};
    auto open = [&](int kind, const char* fileName) { m_packages[kind].Open(fileName, kind, m_cache); };
    // No mission package is opened here; SetPackageFile can open one by kind later.
    open(EResourceKind_Character, levels != nullptr ? levels->CopyCharacterModels(name) : "");
    open(EResourceKind_Animation, levels != nullptr ? levels->CopyAnimations(name) : "");
    open(EResourceKind_Vehicle, levels != nullptr ? levels->CopySpooledVehicles(name) : "");
    open(EResourceKind_Audio, kAudioPackage);
    open(EResourceKind_Localisation, levels != nullptr ? levels->GetMissionTextPackage() : "");
    m_state = ESpoolManagerState_OpeningPackages;

    m_streamer = GetService<CityStreamer>(EWorldService_CityStreamer);
    if (m_streamer == nullptr)
    {
        m_streamer = StoreCreatedService<CityStreamer>(EWorldService_CityStreamer);
        m_ownsStreamer = m_streamer != nullptr;
    }
    // Setup comes after the Open calls and receives this manager along with the package table,
    // which gives the streamer a way back to the manager.
    if (m_streamer != nullptr)
        m_streamer->Setup(levels != nullptr ? levels->CopyLayoutFileName(name) : "", this, m_packagePointers);
}

// Passes on m_cache, which is null until Initialise has run, so it belongs after that call.
void SpoolableResourceManager::SetPackageFile(int kind, const char* fileName)
{
    if (IsResourceKind(kind))
        m_packages[kind].Open(fileName, kind, m_cache);
}

void SpoolableResourceManager::SetKindOwner(int kind, SpoolKindOwner* owner)
{
    if (IsResourceKind(kind))
        m_packages[kind].SetOwner(owner);
}

// A null result means either an invalid kind or a package without an owner, so callers have to
// test it.
SpoolKindOwner* SpoolableResourceManager::GetKindOwner(int kind) const
{
    return IsResourceKind(kind) ? m_packages[kind].GetOwner() : nullptr;
}

bool SpoolableResourceManager::IsInPackage(int kind, uint16_t id) const
{
    return IsResourceKind(kind) && m_packages[kind].IsListed(id);
}

bool SpoolableResourceManager::IsPackageReady(int kind) const
{
    return IsResourceKind(kind) && m_packages[kind].IsPackageReady();
}

bool SpoolableResourceManager::IsLoading(int kind, uint16_t id) const
{
    return IsResourceKind(kind) && m_packages[kind].IsLoading(id);
}

bool SpoolableResourceManager::IsEvicted(int kind, uint16_t id) const
{
    return m_streamer != nullptr && m_streamer->IsEvicted(kind, id);
}

// Being resident is not enough: an asset whose loader is being taken over, or which the streamer
// has evicted, still sits in the package but can no longer be relied on.
bool SpoolableResourceManager::IsLoaded(int kind, uint16_t id) const
{
    if (!IsResourceKind(kind))
        return false;
    const SpoolPackage& package = m_packages[kind];
    return package.IsResident(id) && !package.IsDisplaced(id) && !IsEvicted(kind, id);
}

// The kind is used as an index unchecked, so it must already be valid. ReleaseEntityInternal tests
// it first, and queued releases have passed that test.
bool SpoolableResourceManager::IsHosting(int kind, uint16_t id) const
{
    return m_packages[kind].IsShared(id);
}

// Looks from the other side than IsHosting: it searches the request records for one that names
// this id as the asset whose loader it will take.
bool SpoolableResourceManager::IsDisplacing(int kind, uint16_t id) const
{
    for (const StreamEntityRecord& record : m_records)
        if (record.m_active && record.m_kind == kind && record.m_displaced == int32_t(id))
            return true;
    return false;
}

const StreamEntityRecord* SpoolableResourceManager::FindActive(int kind, uint16_t id) const
{
    for (const StreamEntityRecord& record : m_records)
        if (record.m_active && record.m_kind == kind && record.m_id == int32_t(id))
            return &record;
    return nullptr;
}

bool SpoolableResourceManager::HasActiveRequest(int kind, uint16_t id) const
{
    return FindActive(kind, id) != nullptr;
}

// Takes the first active record of the id that has a position, whatever its mode. On false, x and
// z are left untouched.
bool SpoolableResourceManager::GetRequestPosition(int kind, uint16_t id, float& x, float& z) const
{
    for (const StreamEntityRecord& record : m_records)
    {
        if (record.m_active && record.m_kind == kind && record.m_id == int32_t(id) && record.m_hasPosition)
        {
            x = record.m_x;
            z = record.m_z;
            return true;
        }
    }
    return false;
}

// Counts pinned requests only, because replaceable ones do not enter m_counts.
uint32_t SpoolableResourceManager::GetRequestCount(int kind, uint16_t id) const
{
    if (!IsResourceKind(kind))
        return 0;
    const uint16_t* const count = m_counts[kind].Find(id);
    return count != nullptr ? *count : 0;
}

uint32_t SpoolableResourceManager::ActiveRecordCount() const
{
    uint32_t count = 0;
    for (const StreamEntityRecord& record : m_records)
        count += record.m_active ? 1 : 0;
    return count;
}

bool SpoolableResourceManager::HasReplaceableRecord(int kind) const
{
    for (const StreamEntityRecord& record : m_records)
        if (record.m_active && record.m_kind == kind && record.m_mode == ERequestMode_Replaceable)
            return true;
    return false;
}

// Narrower than HasReplaceableRecord: the record must also carry the replace flag, which
// RequestAmbient passes for a swap and not for a plain fill.
bool SpoolableResourceManager::HasReplaceRecord(int kind) const
{
    for (const StreamEntityRecord& record : m_records)
        if (record.m_active && record.m_kind == kind && record.m_mode == ERequestMode_Replaceable && record.m_replace)
            return true;
    return false;
}

// A want of 1 adds a pin without a position and any other value gives one back, so calls have to
// come in matching pairs.
void SpoolableResourceManager::SetEntityPriority(int kind, uint16_t id, int want)
{
    if (want == 1)
        RequestEntity(kind, id, nullptr, ERequestMode_Pinned);
    else
        ReleaseEntity(kind, id, nullptr, ERequestMode_Pinned);
}

void SpoolableResourceManager::RequestEntity(int kind, uint16_t id, const SpoolPosition* position, int mode)
{
    RequestEntityInternal(kind, id, position, mode, false);
}

void SpoolableResourceManager::ReleaseEntity(int kind, uint16_t id, const SpoolPosition* position, int mode)
{
    ReleaseEntityInternal(kind, id, position, mode, false);
}

// Rejects unlisted ids, settles any conflict with a takeover or load already under way, and then
// fills a free record for the streamer. Several cases end early because an existing record or a
// loaded asset already serves the request.
void SpoolableResourceManager::RequestEntityInternal(int kind, uint16_t id, const SpoolPosition* position, int mode,
                                                     bool replace)
{
    if (!IsResourceKind(kind))
        return;
    SpoolPackage& package = m_packages[kind];
    if (!package.IsListed(id))
    {
        if (position != nullptr)
            Report(762, kRequestFunction,
                   "Warning: %s 0x%04x is not present in the package %s, x: %04.2f, z: %04.2f, please check where "
                   "calling code obtained the ID from.",
                   ResourceKindName(kind), id, package.FileName(), double(position->m_x), double(position->m_z));
        else
            Report(767, kRequestFunction,
                   "Warning: %s 0x%04x is not present in the package %s, please check where calling code obtained "
                   "the ID from.",
                   ResourceKindName(kind), id, package.FileName());
        return;
    }
    // One positioned request is enough for these kinds. A repeat returns before the count is
    // raised, so it adds no pin that would need a release of its own.
    if ((kind == EResourceKind_Mission && mode == ERequestMode_Pinned) || kind == EResourceKind_Localisation)
    {
        float x = 0.0f;
        float z = 0.0f;
        if (m_counts[kind].Contains(id) && GetRequestPosition(kind, id, x, z))
            return;
    }
    const bool loaded = IsLoaded(kind, id);
    const bool evicted = IsEvicted(kind, id);
    const bool resident = package.IsResident(id);
    const bool loading = package.IsLoading(id);
    // busy means another request has gone too far in taking this asset's loader. reserved means
    // the new record can start in the Res state instead of the usual first one.
    bool busy = false;
    bool reserved = false;
    SpoolKindOwner* const owner = package.GetOwner();

    // A pinned request may arrive for an asset whose loader another record plans to take. Say the
    // record for id 5 has m_displaced 9 and id 9 is now pinned: in Buf the takeover goes on and
    // busy is set, while in a state not listed below the record gives the loader up and 9 stays.
    if (mode == ERequestMode_Pinned && resident && !evicted)
    {
        for (StreamEntityRecord& record : m_records)
        {
            if (!record.m_active || record.m_kind != kind || record.m_displaced != int32_t(id))
                continue;
            const EStreamEntityState state = record.m_state;
            if (state == EStreamEntityState_Unreg || state == EStreamEntityState_Buf ||
                state == EStreamEntityState_Load || state == EStreamEntityState_FinReg)
            {
                busy = true;
                continue;
            }
            // The takeover of this asset's memory is called off: the asset stays.
            record.ReleaseLoader(false, *this);
            if (owner != nullptr)
                owner->SetEntityMode(id, ERequestMode_Pinned);
            reserved = true;
        }
    }
    if (mode == ERequestMode_Pinned)
    {
        // The first pin creates the entry with 1 and later ones raise it. If the map cannot take
        // the id, the request ends before a record exists, so no record is left without a count.
        uint16_t* const count = m_counts[kind].Find(id);
        if (count != nullptr)
            ++*count;
        else if (!m_counts[kind].Set(id, 1))
            return;
        if (loading)
        {
            for (StreamEntityRecord& record : m_records)
            {
                if (!record.m_active || record.m_state != EStreamEntityState_Load)
                    continue;
                // The asset is already being read for a replaceable request, so that record is
                // turned into the pinned one. The read goes on and no second record is needed.
                if (record.m_mode == ERequestMode_Replaceable && record.m_kind == kind && record.m_id == int32_t(id))
                {
                    // The record leaves the streamer before its mode and position change and is
                    // added again afterwards, so the streamer does not hold it while those fields
                    // are half updated.
                    if (m_streamer != nullptr)
                        m_streamer->RemoveRequest(&record);
                    record.m_mode = ERequestMode_Pinned;
                    record.m_hasPosition = position != nullptr;
                    record.m_x = position != nullptr ? position->m_x : 0.0f;
                    record.m_z = position != nullptr ? position->m_z : 0.0f;
                    if (m_streamer != nullptr)
                        m_streamer->AddRequest(&record);
                    // A pinned asset no longer counts as an ambient swap, so the flag goes and the
                    // owner is told to reset its ambient state.
                    if (record.m_replace)
                    {
                        record.m_replace = false;
                        if (owner != nullptr)
                            owner->ResetAmbient();
                    }
                    return;
                }
                if (record.m_mode == ERequestMode_Pinned)
                    reserved = true;
                break;
            }
        }
        else if (loaded && !busy)
        {
            // The asset is in memory already, so pinning it only needs a change of mode at the
            // owner; the new record starts out reserved.
            if (owner != nullptr)
                owner->SetEntityMode(id, ERequestMode_Pinned);
            reserved = true;
        }
    }
    // An ambient asset that is in memory or on its way needs no second record.
    if (mode == ERequestMode_Replaceable && !busy && (loaded || loading))
        return;

    // The pool does not grow: with no inactive record the request goes no further.
    StreamEntityRecord* free = nullptr;
    for (StreamEntityRecord& record : m_records)
    {
        if (!record.m_active)
        {
            free = &record;
            break;
        }
    }
    if (free == nullptr)
        return;
    StreamEntityRecord& record = *free;
    // Clears what the slot's last request left behind; it has to come before the fields below are
    // set.
    record.Reinitialise();
    record.m_active = true;
    // Only pinned vehicles and characters get a lead time; other requests use zero.
    record.m_leadTime = mode == ERequestMode_Pinned && IsSlotKind(kind) ? kSlotLeadTime : 0.0f;
    record.m_mode = mode;
    record.SetId(id);
    record.m_package = &package;
    record.m_kind = kind;
    // A mission's id doubles as its row in the estimate table, so its cost covers the assets that
    // row lists. Other kinds cost one asset of their own group.
    record.m_loadTime =
        kind == EResourceKind_Mission ? EstimateLoadCost(id) : package.LoadCost(1, package.GetGroup(id));
    record.m_replace = replace;
    record.m_group = package.GetGroup(id);
    record.m_displaced = StreamEntityRecord::kNone;
    record.m_slotAcquired = false;
    record.m_loader = nullptr;
    record.m_hasPosition = position != nullptr;
    if (position != nullptr)
    {
        record.m_x = position->m_x;
        record.m_z = position->m_z;
    }
    if (reserved)
        record.m_state = EStreamEntityState_Res;
    // Added last, because the streamer is given the record itself and must find its fields filled.
    if (m_streamer != nullptr)
        m_streamer->AddRequest(&record);
}

// Ends at most one record, the first that agrees in kind, id, mode and position, so two equal
// requests need two releases. A match that is loading or finishing its registration is left as it
// is.
void SpoolableResourceManager::CancelMatchingRecord(int kind, uint16_t id, int mode, const SpoolPosition* position)
{
    for (StreamEntityRecord& record : m_records)
    {
        if (!record.m_active || record.m_kind != kind || record.m_id != int32_t(id) || record.m_mode != mode ||
            !SamePosition(record, position))
            continue;
        if (record.m_state != EStreamEntityState_Load && record.m_state != EStreamEntityState_FinReg)
        {
            // The streamer has to let go of the record before Reset clears it for reuse.
            if (m_streamer != nullptr)
                m_streamer->RemoveRequest(&record);
            record.Reset(false, *this);
        }
        return;
    }
}

// Gives back one request. It either queues the release, lowers the pin count, or lets the asset go
// when the last pin ends. fromQueue is true when ProcessReleaseQueue retries an entry, which keeps
// that entry from being queued a second time.
void SpoolableResourceManager::ReleaseEntityInternal(int kind, uint16_t id, const SpoolPosition* position, int mode,
                                                     bool fromQueue)
{
    if (!IsResourceKind(kind))
        return;
    if (mode == ERequestMode_Pinned)
    {
        // A pinned release counts only if an active pinned record has the same id and position;
        // otherwise it is ignored before the count is touched.
        bool found = false;
        for (const StreamEntityRecord& record : m_records)
        {
            if (record.m_active && record.m_kind == kind && record.m_id == int32_t(id) &&
                record.m_mode == ERequestMode_Pinned && SamePosition(record, position))
            {
                found = true;
                break;
            }
        }
        if (!found)
            return;
    }
    SpoolPackage& package = m_packages[kind];
    if (!package.IsListed(id))
    {
        if (position != nullptr)
            Report(1816, kReleaseFunction,
                   "Warning: %s 0x%04x is not present in the package %s, x: %04.2f, z: %04.2f, please check where "
                   "calling code obtained the ID from.",
                   ResourceKindName(kind), id, package.FileName(), double(position->m_x), double(position->m_z));
        else
            Report(1821, kReleaseFunction,
                   "Warning: %s 0x%04x is not present in the package %s, please check where calling code obtained "
                   "the ID from.",
                   ResourceKindName(kind), id, package.FileName());
        return;
    }
    const bool resident = package.IsResident(id);
    const bool loading = package.IsLoading(id);
    const bool evicted = IsEvicted(kind, id);
    const bool hosting = IsHosting(kind, id);
    const bool displacing = IsDisplacing(kind, id);
    const bool registering = package.IsRegistering(id);
    // In each of these cases the asset's loader is still in use or changing hands, so the release
    // waits. A replaceable release of an asset that is merely loading is not queued; it falls
    // through and leaves the load running.
    if ((!resident && loading && mode == ERequestMode_Pinned) || evicted || hosting || displacing || registering)
    {
        if (!fromQueue && m_releaseQueueCount < kMaxQueuedReleases)
        {
            QueuedRelease& entry = m_releaseQueue[m_releaseQueueCount++];
            entry.m_x = position != nullptr ? position->m_x : 0.0f;
            entry.m_z = position != nullptr ? position->m_z : 0.0f;
            entry.m_kind = kind;
            entry.m_mode = mode;
            entry.m_id = id;
            entry.m_hasPosition = position != nullptr;
        }
        return;
    }
    // With a count of 3, one release makes it 2 and the asset stays. With a count of 1, the value
    // is left alone here, releaseNow stays true, and the entry is removed at the end of the
    // method.
    bool releaseNow = true;
    if (mode == ERequestMode_Pinned)
    {
        uint16_t* const count = m_counts[kind].Find(id);
        if (count == nullptr)
        {
            if (position != nullptr)
                Report(1898, kReleaseFunction,
                       "%s Error: 0x%04x, position: x: %04.2f, z: %04.2f, is not loaded, (Perhaps code is not calling "
                       "RequestEntity / ReleaseEntity or SetEntityPriority in equal quantities?)",
                       ResourceKindName(kind), id, double(position->m_x), double(position->m_z));
            else
                Report(1905, kReleaseFunction,
                       "%s Error: 0x%04x is not loaded, there are %d occurances, please check why the calling calling "
                       "code thinks this %s is loaded.\n\t(Perhaps code is not calling RequestEntity / ReleaseEntity "
                       "or SetEntityPriority in equal quantities?)",
                       ResourceKindName(kind), id, 0, ResourceKindName(kind));
        }
        else if (*count > 1)
        {
            --*count;
            releaseNow = false;
        }
    }
    // Nothing is in memory to unload, so at most a waiting record is cancelled. Only a replaceable
    // release can get here with a load running, since a pinned one was queued above.
    if (!resident)
    {
        if (!loading)
            CancelMatchingRecord(kind, id, mode, position);
    }
    else
    {
        // The matching record goes even when other pins remain; only letting go of the asset waits
        // for the last one.
        if (mode == ERequestMode_Pinned)
            CancelMatchingRecord(kind, id, mode, position);
        if (releaseNow)
        {
            SpoolKindOwner* const owner = package.GetOwner();
            if (IsSlotKind(kind))
            {
                // The asset stays resident but may now be displaced, so a later request for it can
                // find it in memory.
                if (owner != nullptr)
                    owner->SetEntityMode(id, ERequestMode_Replaceable);
            }
            else
            {
                // The owner gives up its slot before the package unloads the asset, so it is told
                // while the asset is still there.
                if (owner != nullptr)
                    owner->ReleaseSlot(id);
                package.UnloadResident(id);
            }
        }
    }
    if (mode == ERequestMode_Pinned && releaseNow)
        m_counts[kind].Remove(id);
}

// Retries each waiting release once, keeping the order of those that still cannot run. With
// entries A, B and C where only B is still loading, A and C are released and B is kept; a release
// D queued meanwhile gives the queue B, D.
void SpoolableResourceManager::ProcessReleaseQueue()
{
    uint32_t kept = 0;
    const uint32_t count = m_releaseQueueCount;
    QueuedRelease entries[kMaxQueuedReleases];
    std::memcpy(static_cast<void*>(entries), m_releaseQueue, sizeof(QueuedRelease) * count);
    // Emptied before the walk so that releases queued during it collect apart from the entries
    // being walked.
    m_releaseQueueCount = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const QueuedRelease& entry = entries[i];
        const SpoolPackage& package = m_packages[entry.m_kind];
        bool drop = false;
        if (!package.IsLoading(entry.m_id) && !IsHosting(entry.m_kind, entry.m_id) &&
            !IsDisplacing(entry.m_kind, entry.m_id) && !IsEvicted(entry.m_kind, entry.m_id))
        {
            // While the id is registering, the entry is dropped only if the asset is neither
            // resident nor wanted by an active record; otherwise it waits for another pass.
            if (!package.IsRegistering(entry.m_id))
            {
                const SpoolPosition position{entry.m_x, entry.m_z};
                ReleaseEntityInternal(entry.m_kind, entry.m_id, entry.m_hasPosition ? &position : nullptr, entry.m_mode,
                                      true);
                drop = true;
            }
            else
            {
                drop = !package.IsResident(entry.m_id) && FindActive(entry.m_kind, entry.m_id) == nullptr;
            }
        }
        // Kept entries are packed to the front of the same array. kept is at most i here, so no
        // entry is overwritten before it has been read.
        if (!drop)
            entries[kept++] = entry;
    }
    // Releases queued while the walk ran come after the ones kept.
    const uint32_t added = m_releaseQueueCount;
    QueuedRelease fresh[kMaxQueuedReleases];
    std::memcpy(static_cast<void*>(fresh), m_releaseQueue, sizeof(QueuedRelease) * added);
    m_releaseQueueCount = 0;
    for (uint32_t i = 0; i < kept; ++i)
        m_releaseQueue[m_releaseQueueCount++] = entries[i];
    // Kept entries have already taken their places, so new ones fill only the room that is left.
    for (uint32_t i = 0; i < added && m_releaseQueueCount < kMaxQueuedReleases; ++i)
        m_releaseQueue[m_releaseQueueCount++] = fresh[i];
}

// To be called regularly: each call moves the open or close sequence on by at most one state and
// gives the streamer one turn. A false stepFlag makes the streamer schedule on that call instead
// of waiting for its step in the cycle.
void SpoolableResourceManager::Update(bool stepFlag)
{
    for (SpoolPackage& package : m_packages)
        package.Update();

    // With closedOnly set, the test pointer is not used, which is why the closing state can pass
    // null.
    auto allPackages = [&](bool (SpoolPackage::*test)() const, bool closedOnly) {
        for (const SpoolPackage& package : m_packages)
            if (closedOnly ? package.State() != EPackageState_Closed : !(package.*test)())
                return false;
        return true;
    };
    switch (m_state)
    {
    case ESpoolManagerState_OpeningPackages:
        // A package whose file could not be opened is Closed and so does not hold up the start.
        if (allPackages(&SpoolPackage::IsClosedOrReady, false))
            m_state = ESpoolManagerState_Running;
        break;
    case ESpoolManagerState_ShutdownRequested:
        // Closing is asked for in a single update; the next state then only waits until each
        // package reports Closed.
        for (SpoolPackage& package : m_packages)
            package.BeginClose();
        m_state = ESpoolManagerState_ClosingPackages;
        break;
    case ESpoolManagerState_ClosingPackages:
        if (allPackages(nullptr, true))
            m_state = ESpoolManagerState_Closed;
        break;
    default:
        break;
    }

    bool scheduled = false;
    if (m_streamer != nullptr)
    {
        // While required data is missing the streamer schedules on each call with the starved
        // budget. Otherwise it schedules once per cycle, at step 0, with the large one.
        if (m_lastStatus == ESpoolStatus_RequiredDataNotPresent || !stepFlag)
        {
            m_lastStatus = m_streamer->Update(kStarvedBudget, true);
            scheduled = true;
        }
        else if (m_stepCounter == 0)
        {
            m_lastStatus = m_streamer->Update(kLargeBudget, true);
            scheduled = true;
        }
        else
        {
            // This call has no budget and schedules nothing, and its result is ignored so that
            // m_lastStatus keeps the last scheduled answer.
            m_streamer->Update(0.0f, false);
        }
    }
    // Advances after the streamer's turn, so a call that began at step 6 is the one that sees
    // kFillStep below.
    m_stepCounter = (m_stepCounter + 1) % kStepsPerCycle;

    // Due swaps are cancelled only right after a scheduling turn, which also proves that
    // m_streamer is not null. Both flags go, so a new swap has to be requested afresh.
    if (scheduled)
    {
        if (m_characterSwapDue)
        {
            m_streamer->CancelSwapRequests(EResourceKind_Character);
            m_characterSwapDue = false;
            m_characterSwapRequested = false;
        }
        if (m_vehicleSwapDue)
        {
            m_streamer->CancelSwapRequests(EResourceKind_Vehicle);
            m_vehicleSwapDue = false;
            m_vehicleSwapRequested = false;
        }
    }
    // While a load runs or required data is missing, a blocking set is not charged for waiting:
    // its attempts go back to 0, so it does not give up early.
    const bool streamerBusy = m_streamer != nullptr && m_streamer->IsLoadInProgress();
    for (AmbientSet* set : {&m_characterSet, &m_vehicleSet})
        if (!set->m_complete && set->m_blocking &&
            (streamerBusy || m_lastStatus == ESpoolStatus_RequiredDataNotPresent))
            set->m_attempts = 0;

    // Ambient fills and queued releases run only in this state; during opening and shutdown the
    // queue is left standing.
    if (m_state == ESpoolManagerState_Running)
    {
        const bool seventhStep = m_stepCounter == kFillStep;
        FillAmbientSet(m_characterSet, EResourceKind_Character, 1, seventhStep);
        FillAmbientSet(m_vehicleSet, EResourceKind_Vehicle, 0, seventhStep);
        if (m_releaseQueueCount != 0)
            ProcessReleaseQueue();
    }
}

// Works in two phases. Until the set is complete it tries on each call to fill the group's free
// loaders, one request at a time; after that it acts only on the fill step, to top up or to start
// a swap.
void SpoolableResourceManager::FillAmbientSet(AmbientSet& set, int kind, uint32_t group, bool seventhStep)
{
    SpoolPackage& package = m_packages[kind];
    bool& swapRequested = kind == EResourceKind_Character ? m_characterSwapRequested : m_vehicleSwapRequested;
    if (!set.m_complete)
    {
        if (set.m_count == 0)
            return;
        // After too many attempts the set stops holding back GetSpoolStatus, but filling goes on.
        if (set.m_attempts > kAmbientAttempts)
            set.m_blocking = false;
        // No free loader is left in the group, so the set is as full as it can get.
        if (package.GetFreeLoaderCount(group) == 0)
        {
            set.m_complete = true;
            return;
        }
        // Only one replaceable request per kind is kept open, and waiting for it counts as an
        // attempt just like a draw that finds nothing.
        if (HasReplaceableRecord(kind))
            ++set.m_attempts;
        else if (RequestAmbient(set, kind, group, true))
            set.m_attempts = 0;
        else
            ++set.m_attempts;
        return;
    }
    if (!seventhStep)
        return;
    if (package.GetFreeLoaderCount(group) != 0 && !HasReplaceableRecord(kind))
        RequestAmbient(set, kind, group, true);
    // If the top-up above has just made a record, the swap waits for a later fill step. The
    // request is cleared even when no candidate is found, so it is tried once.
    if (set.m_count != 0 && swapRequested && !HasReplaceableRecord(kind))
    {
        RequestAmbient(set, kind, group, false);
        swapRequested = false;
    }
}

// Picks one asset of the set at random by weight and requests it as replaceable. A false first
// marks the request as a swap. False is returned when no entry qualifies.
bool SpoolableResourceManager::RequestAmbient(AmbientSet& set, int kind, uint32_t group, bool first)
{
    (void)group;
    if (set.m_count == 0)
        return false;
    const SpoolPackage& package = m_packages[kind];
    uint32_t loaders = package.GetLoaderCount(0);
    if (kind == EResourceKind_Character)
        loaders += package.GetLoaderCount(1);
    const uint32_t ambient = m_streamer != nullptr ? m_streamer->CountAmbientRequests(kind) : 0;
    // Scarce means fewer than four loaders beyond the ambient requests: with 10 loaders, 7
    // requests are scarce (10 < 11) and 6 are not (10 < 10 fails).
    bool scarce = loaders < ambient + kScarceLoaders;
    auto taken = [&](uint16_t id) {
        return package.IsResident(id) || package.IsLoading(id) || HasActiveRequest(kind, id);
    };
    // One low-weight vehicle already loaded or requested is enough to bar the others, so rare
    // vehicles do not fill up the loaders.
    if (kind == EResourceKind_Vehicle)
        for (uint32_t i = 0; i < set.m_count; ++i)
            if (set.m_weights[i] <= kScarceWeight && package.IsListed(set.m_ids[i]) && taken(set.m_ids[i]))
                scarce = true;
    // Vehicles the game world withholds from traffic are never asked for as ambient ones.
    const GameWorld* const world = kind == EResourceKind_Vehicle ? GameWorld::Get() : nullptr;
    const auto withheld = [world](uint16_t id) {
        if (world == nullptr)
            return false;
        const uint32_t* const begin = world->GetWithheldModels();
        const uint32_t* const end = begin + world->GetWithheldModelCount();
        return std::find(begin, end, uint32_t(id)) != end;
    };
    bool candidate[kMaxAmbient] = {};
    uint32_t sum = 0;
    for (uint32_t i = 0; i < set.m_count; ++i)
    {
        const uint16_t id = set.m_ids[i];
        candidate[i] =
            package.IsListed(id) && !taken(id) && !withheld(id) && (!scarce || set.m_weights[i] > kScarceWeight);
        if (candidate[i])
            sum += set.m_weights[i];
    }
    // Also guards the remainder below, which must not divide by zero.
    if (sum == 0)
        return false;
    // With candidate weights 5, 3 and 2 the sum is 10. A draw of 6 is not below 5, but it is below
    // 5 + 3, so the second is chosen. An entry of weight 0 cannot be drawn.
    const uint32_t draw = m_random.Next() % sum;
    uint32_t accumulated = 0;
    for (uint32_t i = 0; i < set.m_count; ++i)
    {
        if (!candidate[i])
            continue;
        if (draw < accumulated + set.m_weights[i])
        {
            RequestEntityInternal(kind, set.m_ids[i], nullptr, ERequestMode_Replaceable, !first);
            return true;
        }
        accumulated += set.m_weights[i];
    }
    return false;
}

// The manager's own opening and closing states come before the streamer's last answer.
ESpoolStatus SpoolableResourceManager::GetSpoolStatus() const
{
    if (m_state == ESpoolManagerState_OpeningPackages)
        return ESpoolStatus_RequiredDataNotPresent;
    if (m_state == ESpoolManagerState_ShutdownRequested || m_state == ESpoolManagerState_ClosingPackages)
        return ESpoolStatus_ShuttingDown;
    // An idle streamer does not mean the data is there: a non-empty ambient set that is incomplete
    // and still blocking turns Idle into RequiredDataNotPresent.
    if (m_lastStatus == ESpoolStatus_Idle)
        for (const AmbientSet* set : {&m_characterSet, &m_vehicleSet})
            if (!set->m_complete && set->m_count != 0 && set->m_blocking)
                return ESpoolStatus_RequiredDataNotPresent;
    return m_lastStatus;
}

// Starts the streamer's flush at once, while the packages are asked to close in the next Update,
// which therefore has to keep being called.
void SpoolableResourceManager::BeginShutdown()
{
    m_state = ESpoolManagerState_ShutdownRequested;
    if (m_streamer != nullptr)
        m_streamer->BeginFlush();
}

void SpoolableResourceManager::FlushKind(int kind)
{
    if (!IsResourceKind(kind) || !m_packages[kind].IsOpen())
        return;
    SpoolKindOwner* const owner = m_packages[kind].GetOwner();
    if (kind == EResourceKind_Character)
        m_characterSwapRequested = false;
    if (kind == EResourceKind_Vehicle)
        m_vehicleSwapRequested = false;
    // The owner drops its ambient state before UnloadAll takes the assets away.
    if (IsSlotKind(kind) && owner != nullptr)
        owner->ResetAmbient();
    m_packages[kind].UnloadAll();
}

// Replaces ids, weights and count, and leaves the set's progress fields alone. Any kind other than
// vehicle goes to the character set, and a null array makes the set empty.
void SpoolableResourceManager::SetAmbientSet(int kind, const uint16_t* ids, const uint8_t* weights, uint32_t count)
{
    AmbientSet& set = kind == EResourceKind_Vehicle ? m_vehicleSet : m_characterSet;
    // Mission data gives the count: more than a set holds is cut to the set.
    if (count > kMaxAmbient)
        count = kMaxAmbient;
    if (ids == nullptr || weights == nullptr)
        count = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        set.m_ids[i] = ids[i];
        set.m_weights[i] = weights[i];
    }
    // The count is stored in one byte, so kMaxAmbient must not go above 255.
    set.m_count = uint8_t(count);
}

// The pointer leads into the set itself, so a later SetAmbientSet changes what it shows.
const uint16_t* SpoolableResourceManager::GetAmbientIds(bool character, uint32_t& count) const
{
    const AmbientSet& set = Ambient(character);
    count = set.m_count;
    return set.m_ids;
}

const uint8_t* SpoolableResourceManager::GetAmbientFlags(bool character) const
{
    return Ambient(character).m_weights;
}

int32_t SpoolableResourceManager::GetAmbientIds(int kind, const uint16_t*& ids, const uint8_t*& flags) const
{
    const AmbientSet& set = Ambient(kind != EResourceKind_Vehicle);
    ids = set.m_ids;
    flags = set.m_weights;
    return set.m_count;
}

// Meant to be asked again until it succeeds: true means a swap record is already active. Otherwise
// the wish is noted, false is returned, and FillAmbientSet acts on it at a fill step.
bool SpoolableResourceManager::RequestAmbientSwap(int kind)
{
    if (!IsSlotKind(kind))
        return false;
    if (HasReplaceRecord(kind))
        return true;
    (kind == EResourceKind_Character ? m_characterSwapRequested : m_vehicleSwapRequested) = true;
    return false;
}

bool SpoolableResourceManager::IsSwapDue(int kind) const
{
    return kind == EResourceKind_Character ? m_characterSwapDue : kind == EResourceKind_Vehicle && m_vehicleSwapDue;
}

bool SpoolableResourceManager::IsSwapRequested(int kind) const
{
    return kind == EResourceKind_Character ? m_characterSwapRequested
                                           : kind == EResourceKind_Vehicle && m_vehicleSwapRequested;
}

// Adds the cost of one mission and one localisation asset to that of the assets counted in the
// mission's row. Without a table, or with an index beyond it, the result is 0.
float SpoolableResourceManager::EstimateLoadCost(uint32_t entryIndex) const
{
    if (m_estimates.IsEmpty() || m_estimates.Size() < kEstimateHeaderBytes)
        return 0.0f;
    uint16_t count = 0;
    std::memcpy(&count, m_estimates.Data(), sizeof count);
    // The table's count is checked against its data as well as the index against the count.
    const uint64_t records = (m_estimates.Size() - kEstimateHeaderBytes) / kEstimateRecordBytes;
    // A table of 14 bytes has room for (14 - 4) / 4 = 2 records, so index 2 is refused even if the
    // stored count is higher.
    if (entryIndex >= count || entryIndex >= records)
        return 0.0f;
    // Row 3 starts at byte 4 + 3 * 4 = 16. Characters are costed with group 1, the group their
    // ambient set uses, and the rest with group 0.
    const uint8_t* const entry = m_estimates.Data() + kEstimateHeaderBytes + entryIndex * kEstimateRecordBytes;
    return m_packages[EResourceKind_Mission].LoadCost(1, 0) + m_packages[EResourceKind_Vehicle].LoadCost(entry[0], 0) +
           m_packages[EResourceKind_Character].LoadCost(entry[1], 1) +
           m_packages[EResourceKind_Animation].LoadCost(entry[2], 0) +
           m_packages[EResourceKind_Audio].LoadCost(entry[3], 0) +
           m_packages[EResourceKind_Localisation].LoadCost(1, 0);
}

// A cost of 2 gives 2 * 63 + 210 = 336. An entry without an estimate still gives the base of 210.
float SpoolableResourceManager::EstimateLoadTime(uint32_t entryIndex) const
{
    return EstimateLoadCost(entryIndex) * kSecondsPerEstimate + kEstimateBase;
}

// The table is taken without a check; EstimateLoadCost tests its size on each use.
void SpoolableResourceManager::AttachChunk(const ChunkArchive& archive, uint32_t entryIndex)
{
    m_estimates = archive.EntryBounds(entryIndex);
}

// Only sets a flag; the swap requests are cancelled in the next Update in which the streamer
// schedules.
void SpoolableResourceManager::MarkSwapDue(int kind)
{
    if (kind == EResourceKind_Character)
        m_characterSwapDue = true;
    else if (kind == EResourceKind_Vehicle)
        m_vehicleSwapDue = true;
}

// Without a streamer there is no victim, and the caller gets kNone.
int32_t SpoolableResourceManager::EvictFor(int kind, uint16_t id, float priority)
{
    return m_streamer != nullptr ? m_streamer->PickEvictionVictim(kind, id, priority) : StreamEntityRecord::kNone;
}

void SpoolableResourceManager::ForgetEvicted(int kind, int32_t id)
{
    if (m_streamer != nullptr)
        m_streamer->ForgetEvicted(kind, id);
}

void SpoolableResourceManager::ReleaseEvicted(int kind, int32_t id)
{
    if (m_streamer != nullptr)
        m_streamer->ReleaseEvicted(kind, id);
}

// Registers a function that creates the manager, not an instance.
static const StaticRegistration s_registration{
    [] { RegisterService(&CreateOnHeap<SpoolableResourceManager>, EService_SpoolableResourceManager); }};

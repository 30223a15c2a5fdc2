/*
 * Carries one asset request from not needed to resident as a state machine driven from outside.
 * Step takes the current zone and obtains a loader: a free one, one shared with a takeover under
 * way, or one taken from an asset to be displaced, which is then detached over one or more steps.
 * The record next waits in Buf until BeginLoad starts the load; Step polls that to FinReg, and
 * FinishRegistration makes the asset resident. What the record holds must go back to the package,
 * owner or host before DropLoader forgets it.
 */
#include "world/Spooling/StreamEntityRecord.h"

#include "core/files/ChunkLoader.h"
#include "world/Spooling/SpoolKindOwner.h"
#include "world/Spooling/SpoolPackage.h"

#include <algorithm>

namespace
{
constexpr double kBytesPerSecond = 2100000.0;
constexpr float kSecondsPerLoad = 0.5f;

bool TakesSlotsFromOwner(int kind)
{
    return kind == EResourceKind_Vehicle || kind == EResourceKind_Character;
}
} // namespace

const char* StreamEntityStateName(int state)
{
    // Indexed by the state value, so the order here and the upper bound below have to change
    // together with the enum.
    static const char* const s_names[] = {"Uninit", "NotNd", "EntZone", "InZone", "RlsNow",
                                          "Unreg",  "Buf",   "Load",    "FinReg", "Res"};
    return state >= 0 && state <= EStreamEntityState_Res ? s_names[state] : "unknown state";
}

const char* ZoneStateName(int zone)
{
    static const char* const s_names[] = {"Uninit", "NotNd", "CourtZn", "LdNow"};
    return zone >= 0 && zone <= EZoneState_LdNow ? s_names[zone] : "unsupported zone";
}

void StreamEntityRecord::Construct()
{
    *this = StreamEntityRecord();
}

// Leaves m_loader, m_displaced and m_slotAcquired alone, so a held loader has to be released
// before this clears the package and id needed to return it.
void StreamEntityRecord::Reinitialise()
{
    m_package = nullptr;
    m_id = kNone;
    m_priority = kNotNeeded;
    m_active = false;
    m_mode = ERequestMode_Pinned;
    m_kind = EResourceKind_None;
    m_hasPosition = false;
    m_loadTime = 0.0f;
    m_leadTime = 0.0f;
    m_evicted = false;
    m_zone = EZoneState_Uninit;
    m_state = EStreamEntityState_NotNd;
}

void StreamEntityRecord::ResetPriority()
{
    m_priority = kNotNeeded;
    m_inArea = false;
}

// Keeps the smallest time offered since ResetPriority: offers of 5, 2 and 8 leave 2, provided the
// value started above that.
void StreamEntityRecord::LowerPriority(float time)
{
    m_priority = std::min(m_priority, time);
}

void StreamEntityRecord::SetId(uint16_t id)
{
    m_id = id;
    m_state = EStreamEntityState_NotNd;
}

void StreamEntityRecord::SetBlockSize(uint32_t bytes)
{
    // Rounds up to whole sectors, so 0 bytes give 0 and a single byte gives 1. The sum is done in
    // 64 bits because a size near the 32-bit limit would otherwise wrap to a tiny count.
    const int32_t sectors = int32_t((uint64_t(bytes) + kSectorBytes - 1) / kSectorBytes);
    m_zoneSize = sectors;
    m_blockSize = sectors;
}

float StreamEntityRecord::GetLoadTime() const
{
    if (m_package != nullptr)
        return m_loadTime;
    // Without a package the time is estimated from the size: about 4.2 million bytes give 2
    // seconds of transfer plus the fixed half second, 2.5 in all. A negative size counts as zero.
    const double bytes = double(std::max(m_blockSize, 0)) * kSectorBytes;
    return float(bytes / kBytesPerSecond) + kSecondsPerLoad;
}

// Only forgets the loader; returning it to the package is up to the caller, and must come first
// because those calls need m_displaced.
void StreamEntityRecord::DropLoader()
{
    m_loader = nullptr;
    m_displaced = kNone;
    m_slotAcquired = false;
}

// Undoes a claim on a displaced asset with whoever granted it: the host if it came from an
// eviction, otherwise the kind's owner.
void StreamEntityRecord::GiveBackDisplaced(StreamRecordHost& host)
{
    if (m_evicted)
        host.ForgetEvicted(m_kind, m_displaced);
    else if (SpoolKindOwner* owner = m_package->GetOwner())
        owner->OnLoaded(Id(), m_mode, m_displaced);
}

void StreamEntityRecord::Step(EZoneState zone, StreamRecordHost& host)
{
    if (!m_active || m_package == nullptr || m_package->GetOwner() == nullptr || m_id == kNone)
        return;
    // Stored because StepEntZone and StepInZone read the zone from the member.
    m_zone = zone;
    switch (m_state)
    {
    case EStreamEntityState_NotNd:
        if (zone == EZoneState_NotNd || m_package->IsResident(Id()) || m_package->IsShared(Id()))
            return;
        m_state = EStreamEntityState_EntZone;
        StepEntZone(host);
        return;
    case EStreamEntityState_EntZone:
        StepEntZone(host);
        return;
    case EStreamEntityState_InZone:
        StepInZone(host);
        return;
    case EStreamEntityState_RlsNow:
        // The displaced asset gives up its slot before its data is detached. Falling through polls
        // the loader in the same step, so a detach that finishes at once costs no extra step.
        m_package->GetOwner()->ReleaseSlotOf(Id(), m_mode, m_displaced);
        if (m_evicted)
            host.ReleaseEvicted(m_kind, m_displaced);
        m_loader->NotifyBeforeDetach();
        m_loader->DetachAll();
        m_state = EStreamEntityState_Unreg;
        [[fallthrough]];
    case EStreamEntityState_Unreg:
        if (m_loader->Poll())
        {
            // Closes the registration that StepInZone began; ReleaseLoader does the same when the
            // request is cancelled in this state.
            m_package->EndRegistration(Id());
            m_state = EStreamEntityState_Buf;
        }
        return;
    case EStreamEntityState_Buf:
        if (m_loader != nullptr && (zone == EZoneState_NotNd || zone == EZoneState_Uninit))
        {
            if (m_slotAcquired)
                m_package->ReleaseTakeover(m_loader, Id(), m_displaced);
            else
                m_package->ReturnLoader(m_loader, Id());
            DropLoader();
            m_state = EStreamEntityState_NotNd;
        }
        return;
    case EStreamEntityState_Load:
        // The zone is not consulted here, so a load that has begun is not cancelled by Step when
        // the asset stops being needed.
        if (m_loader != nullptr && m_loader->Poll())
            m_state = EStreamEntityState_FinReg;
        return;
    default:
        return;
    }
}

void StreamEntityRecord::StepEntZone(StreamRecordHost& host)
{
    SpoolKindOwner* const owner = m_package->GetOwner();
    // A replacing request skips shared and free loaders and goes straight to displacing another
    // asset.
    if (!m_replace)
    {
        if (ChunkLoader* shared = m_package->ShareTakeover(Id()))
        {
            m_loader = shared;
            m_displaced = m_package->GetDisplaced(Id());
            m_slotAcquired = true;
            m_state = EStreamEntityState_InZone;
            return;
        }
        if (ChunkLoader* free = m_package->TakeFreeLoader(Id(), m_group))
        {
            // A free loader has nothing to detach, so the record goes directly to Buf without a
            // slot.
            m_loader = free;
            m_state = EStreamEntityState_Buf;
            return;
        }
    }
    const bool urgent = m_zone == EZoneState_LdNow || m_replace;
    if (m_mode == ERequestMode_Pinned && TakesSlotsFromOwner(m_kind))
    {
        owner->ResetAmbient();
        host.MarkSwapDue(m_kind);
    }
    m_displaced = owner->AcquireSlot(Id(), m_mode, urgent);
    if (m_displaced != kNone)
    {
        // The range is tested before the cast, since 65536 would otherwise become id 0 and be
        // checked against the wrong asset. An asset that still has requests is not displaced
        // either: the slot goes back and the state stays EntZone, so a later step tries again.
        if (m_displaced < 0 || m_displaced > 0xFFFF || host.GetRequestCount(m_kind, uint16_t(m_displaced)) != 0)
        {
            owner->OnLoaded(Id(), m_mode, m_displaced);
            m_displaced = kNone;
            return;
        }
        m_slotAcquired = true;
    }
    else if (m_mode == ERequestMode_Pinned && m_zone == EZoneState_LdNow)
    {
        // Eviction is the last resort, used when the owner offers no slot and a pinned request
        // must load now.
        const int32_t evicted = host.EvictFor(m_kind, Id(), m_priority);
        if (evicted != kNone)
        {
            m_displaced = evicted;
            m_evicted = true;
            m_slotAcquired = true;
        }
    }
    if (!m_slotAcquired)
        return;
    ChunkLoader* const loader = m_package->AcquireDisplacedLoader(Id(), m_displaced, m_group);
    if (loader == nullptr)
    {
        // GiveBackDisplaced reads m_evicted and m_displaced, so they are cleared only after it.
        GiveBackDisplaced(host);
        m_evicted = false;
        m_slotAcquired = false;
        m_displaced = kNone;
        return;
    }
    m_loader = loader;
    if (loader->IsBusy())
        m_state = EStreamEntityState_InZone;
}

void StreamEntityRecord::StepInZone(StreamRecordHost& host)
{
    // In CourtZn the record keeps its loader and waits; the displaced asset is not detached until
    // the zone reaches LdNow.
    if (m_loader == nullptr || m_zone == EZoneState_CourtZn)
        return;
    if (m_zone == EZoneState_NotNd)
    {
        GiveUp(host);
        return;
    }
    if (m_zone != EZoneState_LdNow || !m_slotAcquired)
        return;
    if (!m_loader->IsBusy())
    {
        m_state = EStreamEntityState_Buf;
        return;
    }
    if (m_package->BeginRegistration(Id()))
    {
        // Read again from the package, whose answer replaces the id noted when the loader was
        // acquired. With no displaced asset the record stays in InZone.
        m_displaced = m_package->GetDisplaced(Id());
        if (m_displaced != kNone)
            m_state = EStreamEntityState_RlsNow;
    }
}

void StreamEntityRecord::GiveUp(StreamRecordHost& host)
{
    m_state = EStreamEntityState_NotNd;
    if (m_slotAcquired)
    {
        // The owner gets the slot back only if the package reports the takeover as released, while
        // an eviction is forgotten either way.
        const bool released = m_package->ReleaseTakeover(m_loader, Id(), m_displaced);
        if (m_evicted)
            host.ForgetEvicted(m_kind, m_displaced);
        else if (released)
            m_package->GetOwner()->OnLoaded(Id(), m_mode, m_displaced);
        m_displaced = kNone;
        m_slotAcquired = false;
    }
    else
    {
        m_package->ReturnLoader(m_loader, Id());
    }
    m_loader = nullptr;
}

void StreamEntityRecord::BeginLoad()
{
    if (m_package == nullptr || m_loader == nullptr)
        return;
    m_package->StartLoad(Id(), m_loader);
    m_state = EStreamEntityState_Load;
}

void StreamEntityRecord::FinishRegistration()
{
    if (m_package == nullptr || m_loader == nullptr)
        return;
    // The displaced asset's place is taken over before the new one is marked resident. DropLoader
    // comes last because it clears the loader and the slot flag used here.
    if (m_slotAcquired)
        m_package->TakeOverDisplaced(m_loader, Id());
    m_package->MarkResident(m_loader, Id());
    m_loader->Poll();
    DropLoader();
    m_replace = false;
}

void StreamEntityRecord::ReleaseLoader(bool fromQueue, StreamRecordHost& host)
{
    (void)fromQueue;
    if (m_package == nullptr || m_package->GetOwner() == nullptr)
        return;
    if (m_loader == nullptr)
    {
        m_state = EStreamEntityState_NotNd;
        return;
    }
    switch (m_state)
    {
    case EStreamEntityState_InZone:
    case EStreamEntityState_RlsNow:
        if (m_slotAcquired)
        {
            if (m_state == EStreamEntityState_RlsNow)
                m_package->EndRegistration(Id());
            // Asked before ReleaseTakeover, which may change the answer.
            const bool wasShared = m_package->IsShared(Id());
            m_package->ReleaseTakeover(m_loader, Id(), m_displaced);
            if (wasShared)
                GiveBackDisplaced(host);
        }
        else
        {
            m_package->ReturnLoader(m_loader, Id());
        }
        break;
    case EStreamEntityState_Unreg:
        // The displaced asset is detaching from the loader: whoever cancels, the unload is queued
        // so that the loader comes back once it is done, and the takeover is let go.
        m_package->EndRegistration(Id());
        if (m_slotAcquired)
            m_package->ReleaseTakeover(m_loader, Id(), m_displaced);
        m_package->QueueUnload(m_loader, m_displaced);
        break;
    case EStreamEntityState_Buf:
        if (m_slotAcquired)
            m_package->ReleaseTakeover(m_loader, Id(), m_displaced);
        else
            m_package->ReturnLoader(m_loader, Id());
        break;
    default:
        break;
    }
    DropLoader();
    m_state = EStreamEntityState_NotNd;
}

void StreamEntityRecord::MarkDuplicateResident(StreamRecordHost& host)
{
    // Releasing comes first because ReleaseLoader ends by setting NotNd, which would overwrite
    // Res.
    if (m_loader != nullptr)
        ReleaseLoader(false, host);
    m_state = EStreamEntityState_Res;
}

void StreamEntityRecord::Reset(bool fromQueue, StreamRecordHost& host)
{
    // Must precede Reinitialise, which clears the package, id, mode and state that ReleaseLoader
    // works from.
    if (m_loader != nullptr)
        ReleaseLoader(fromQueue, host);
    Reinitialise();
}

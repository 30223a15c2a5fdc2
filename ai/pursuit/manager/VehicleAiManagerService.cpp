/*
 * Owns the pursuit AIs, targets and groups of the vehicle channels and steps them. A vehicle is
 * registered first; SetPursuit then lists the target, makes its group, assigns the AI and joins
 * the two, and Update runs the groups and AIs step by step. Both get their grids, node pools and
 * trails through m_shared, which points at objects this service owns. Limits hold both across the
 * channels and within one, so the per-channel counts must change together with the entries they
 * count. A group or AI is unlinked from the other side before it is deleted.
 */
#include "ai/pursuit/manager/VehicleAiManagerService.h"

#include "ai/common/AiControlRecord.h"
#include "ai/common/AiTargetRef.h"
#include "ai/population/roads/AiRouteSets.h"
#include "ai/population/traffic/TrafficRouteFollower.h"
#include "ai/pursuit/manager/VehicleAiGroup.h"
#include "ai/pursuit/navigation/NavigationSeed.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "world/seams/MissionProgressTree.h"
#include "ui/hud/HudElementRecord.h"
#include "ui/hud/HudScreen.h"
#include "ui/hud/OverlayManager.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/bodies/VehicleControlRecord.h"
#include "world/RoadNetworkAccess.h"
#include "world/WorldServiceIds.h"
#include "world/chunks/GebrChunkManager.h"

#include <algorithm>

namespace
{
constexpr float kNoTargetRadiusSq = 100.0f;
// Stands for having no target: SetPursuit treats a point target less than 10 units from here as a
// call to leave the pursuit.
const Vector4 kNoTargetPoint{0.0f, 300.0f, 0.0f, 0.0f};
constexpr float kFarSq = 999999.0f;

uint32_t DefaultSeed()
{
    return NextNavigationSeed();
}

// Shared by all instances, as it sits outside the class; it seeds new groups and traffic agents,
// but not the planner and grids, which take kSeed.
VehicleAiManagerService::SeedSource s_seedSource = &DefaultSeed;

GebrChunkManager::Slot* NavigationMaps()
{
    // A missing service, or one of another type, gives null, and the grids are then built with
    // null slots.
    auto* const maps = dynamic_cast<GebrChunkManager*>(GetService<ChunkManager>(EService_GebrChunkManager));
    return maps != nullptr ? maps->GetSlots() : nullptr;
}

/// The vehicle stands: no throttle, steering or brake, the handbrake on.
void HoldStill(VehicleBody& vehicle)
{
    VehicleControlRecord controls;
    controls.m_handbrake = 1;
    vehicle.ApplyControls(controls);
}

/// The route set of the mission being played: 36, 45 or 40 points, or none.
int32_t RouteSetOfMission(int32_t mission)
{
    switch (mission)
    {
    case 86:
    case 92:
        return 0;
    case 209:
    case 345:
        return 1;
    case 210:
    case 246:
        return 2;
    default:
        return -1;
    }
}
} // namespace

VehicleAiManagerService::VehicleAiManagerService()
    : m_roadPlanner(std::make_unique<RoadPlanner>(RoadNetworkAccess::Installed().Get(), kSeed)),
      m_avoidGrid(std::make_unique<NavGrid>(NavigationMaps(), 0, 0, true, kSeed)),
      m_followGrid(std::make_unique<NavGrid>(NavigationMaps(), 0, 1, true, kSeed)),
      m_roadNodes(std::make_unique<SearchNodePool<RoadSpan, 1000>>()),
      m_cellNodes(std::make_unique<SearchNodePool<NavCell, 1000>>()), m_trails(std::make_unique<TrailSet>())
{
    // These are plain pointers to what the unique_ptr members own, so replacing one of those
    // objects means setting its pointer here again, as Reset does for the node pools.
    m_shared.m_roadPlanner = m_roadPlanner.get();
    m_shared.m_avoidGrid = m_avoidGrid.get();
    m_shared.m_followGrid = m_followGrid.get();
    m_shared.m_roadNodes = m_roadNodes.get();
    m_shared.m_cellNodes = m_cellNodes.get();
    m_shared.m_trails = m_trails.get();
}

VehicleAiManagerService::~VehicleAiManagerService()
{
    // Runs while the members still exist, so groups and AIs go before the grids, pools and trails
    // they were given.
    ReleaseAll();
}

void VehicleAiManagerService::SetSeedSource(SeedSource source)
{
    s_seedSource = source != nullptr ? source : &DefaultSeed;
}

void VehicleAiManagerService::Reset()
{
    // Fresh pools drop whatever nodes were in use. Both pointers in m_shared must be renewed with
    // them, or they would point at deleted pools; groups are bound to the address of m_shared and
    // so see the new ones.
    m_roadNodes = std::make_unique<SearchNodePool<RoadSpan, 1000>>();
    m_cellNodes = std::make_unique<SearchNodePool<NavCell, 1000>>();
    m_shared.m_roadNodes = m_roadNodes.get();
    m_shared.m_cellNodes = m_cellNodes.get();
    m_avoidGrid->SetTrails(m_trails.get());
    m_followGrid->SetTrails(m_trails.get());
    RefreshNavGrids();
}

void VehicleAiManagerService::RefreshNavGrids()
{
    m_avoidGrid->RefreshRegions();
    m_followGrid->RefreshRegions();
}

VehicleAiChannel* VehicleAiManagerService::Channel(int32_t channel)
{
    return channel >= 0 && channel < kChannelCount ? &m_channels[channel] : nullptr;
}

const VehicleAiChannel* VehicleAiManagerService::GetChannel(int32_t channel) const
{
    return channel >= 0 && channel < kChannelCount ? &m_channels[channel] : nullptr;
}

uint32_t VehicleAiManagerService::TotalAiCount() const
{
    uint32_t total = 0;
    for (const VehicleAiChannel& channel : m_channels)
        total += channel.m_aiCount;
    return total;
}

uint32_t VehicleAiManagerService::GetTotalTargetCount() const
{
    uint32_t total = 0;
    for (const VehicleAiChannel& channel : m_channels)
        total += channel.m_targetCount;
    return total;
}

uint32_t VehicleAiManagerService::GetTotalGroupCount() const
{
    uint32_t total = 0;
    for (const VehicleAiChannel& channel : m_channels)
        total += channel.m_groupCount;
    return total;
}

uint32_t VehicleAiManagerService::GetVehicleCount(int32_t channel) const
{
    const VehicleAiChannel* const held = GetChannel(channel);
    return held != nullptr ? held->m_vehicleCount : 0;
}

uint32_t VehicleAiManagerService::GetTotalVehicleCount() const
{
    uint32_t total = 0;
    for (const VehicleAiChannel& channel : m_channels)
        total += channel.m_vehicleCount;
    return total;
}

AiControlRecord* VehicleAiManagerService::GetVehicle(uint32_t index, int32_t channel) const
{
    const VehicleAiChannel* const held = GetChannel(channel);
    return held != nullptr && index < held->m_vehicleCount ? held->m_vehicles[index].m_record : nullptr;
}

// Null can mean an unknown channel, an unregistered vehicle or one that has no AI yet; callers
// that must tell these apart look up the entry instead.
VehicleAi* VehicleAiManagerService::FindAiOfVehicle(const AiControlRecord* record, int32_t channel) const
{
    const VehicleAiChannel* const held = GetChannel(channel);
    if (held == nullptr)
        return nullptr;
    for (uint32_t i = 0; i < held->m_vehicleCount; ++i)
        if (held->m_vehicles[i].m_record == record)
            return held->m_vehicles[i].m_ai;
    return nullptr;
}

bool VehicleAiManagerService::GetDrivenVehicle(uint32_t n, Vector4& position, Vector4& velocity) const
{
    for (const VehicleAiChannel& channel : m_channels)
    {
        for (uint32_t i = 0; i < channel.m_vehicleCount; ++i)
        {
            const VehicleAiChannel::VehicleEntry& entry = channel.m_vehicles[i];
            const AiControlRecord* const record = entry.m_record;
            // A character the AI drives, bound for good (its countdown run out).
            if (record == nullptr || entry.m_ai == nullptr || record->m_kind != EAiControlKind_Character ||
                record->m_countdown != 0)
                continue;
            // n counts down over the matches, with the channels taken in order, so 0 answers the
            // first match and 2 the third.
            if (n-- > 0)
                continue;
            position = record->GetPosition();
            // Zeroed first, so a record with neither vehicle nor character reports standing still.
            velocity = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
            if (const VehicleBody* vehicle = record->GetCharacterVehicle())
                vehicle->GetVelocity(velocity);
            else if (record->m_character != nullptr)
                record->m_character->GetVelocity(velocity);
            return true;
        }
    }
    return false;
}

// --- Targets and groups --------------------------------------------------------------------

bool VehicleAiManagerService::AddTarget(AiPursuitTargetRef* target, int32_t channel)
{
    VehicleAiChannel* const held = Channel(channel);
    if (held == nullptr || target == nullptr)
        return false;
    // An already listed target succeeds before the limits are tested, so adding it again works
    // even when the lists are full.
    if (held->FindTarget(target) != nullptr)
        return true;
    if (GetTotalTargetCount() >= m_maxTargets || held->m_targetCount >= VehicleAiChannel::kTargetCapacity)
        return false;
    held->InsertTarget(target);
    return true;
}

void VehicleAiManagerService::RemoveTarget(AiPursuitTargetRef* target, int32_t channel)
{
    if (VehicleAiChannel* const held = Channel(channel))
        if (VehicleAiChannel::TargetEntry* const entry = held->FindTarget(target))
        {
            // The group goes first, since the entry about to be erased holds the pointer needed to
            // delete it.
            if (entry->m_group != nullptr)
                DestroyGroup(*entry, *held);
            held->EraseTarget(target);
        }
}

bool VehicleAiManagerService::CreateGroup(AiPursuitTargetRef* target, int32_t channel)
{
    VehicleAiChannel* const held = Channel(channel);
    if (held == nullptr || target == nullptr)
        return false;
    VehicleAiChannel::TargetEntry* const entry = held->FindTarget(target);
    if (GetTotalGroupCount() >= m_maxGroups || entry == nullptr)
        return false;
    if (entry->m_group != nullptr)
        return true;
    auto* const group = CreateObjectOfType<VehicleAiGroup>(EObjectType_VehicleAiGroup);
    if (group == nullptr)
        return false;
    group->Bind(target, s_seedSource(), &m_shared);
    entry->m_group = group;
    ++held->m_groupCount;
    return true;
}

void VehicleAiManagerService::DestroyGroup(VehicleAiChannel::TargetEntry& entry, VehicleAiChannel& channel)
{
    // Release clears the members' group pointers, which would otherwise point at a deleted group.
    // The entry stays in the list with no group, and the caller must pass one that has a group.
    entry.m_group->Release();
    DeleteObject(entry.m_group);
    entry.m_group = nullptr;
    --channel.m_groupCount;
}

// The target stays listed without a group, and the next UpdateGroups erases it unless a group is
// created before then.
void VehicleAiManagerService::RemoveGroup(AiPursuitTargetRef* target, int32_t channel)
{
    if (VehicleAiChannel* const held = Channel(channel))
        if (VehicleAiChannel::TargetEntry* const entry = held->FindTarget(target);
            entry != nullptr && entry->m_group != nullptr)
            DestroyGroup(*entry, *held);
}

VehicleAiGroup* VehicleAiManagerService::FindGroup(const AiPursuitTargetRef* target, int32_t channel)
{
    VehicleAiChannel* const held = Channel(channel);
    VehicleAiChannel::TargetEntry* const entry = held != nullptr ? held->FindTarget(target) : nullptr;
    return entry != nullptr ? entry->m_group : nullptr;
}

VehicleAiGroup* VehicleAiManagerService::GetPursuitGroup(const AiControlRecord* record, int32_t channel)
{
    const VehicleAi* const ai = FindAiOfVehicle(record, channel);
    return ai != nullptr && ai->GetTarget() != nullptr ? FindGroup(ai->GetTarget(), channel) : nullptr;
}

// --- Avoid targets -------------------------------------------------------------------------

bool VehicleAiManagerService::AddAvoidTarget(AiTargetRef* target, int32_t channel)
{
    VehicleAiChannel* const held = Channel(channel);
    if (held == nullptr || target == nullptr)
        return false;
    const auto end = held->m_avoidTargets.begin() + held->m_avoidCount;
    if (std::find(held->m_avoidTargets.begin(), end, target) != end)
        return true;
    if (m_avoidTargetCount >= m_maxAvoidTargets || held->m_avoidCount >= VehicleAiChannel::kAvoidCapacity)
        return false;
    held->m_avoidTargets[held->m_avoidCount++] = target;
    ++m_avoidTargetCount;
    return true;
}

void VehicleAiManagerService::RemoveAvoidTarget(AiTargetRef* target, int32_t channel)
{
    VehicleAiChannel* const held = Channel(channel);
    if (held == nullptr)
        return;
    const auto end = held->m_avoidTargets.begin() + held->m_avoidCount;
    // std::remove closes the gap and keeps the order of the rest. For a target that is not listed
    // the number removed is 0, so both counts stay as they are.
    const auto kept = std::remove(held->m_avoidTargets.begin(), end, target);
    const uint32_t removed = static_cast<uint32_t>(end - kept);
    held->m_avoidCount -= removed;
    m_avoidTargetCount = static_cast<uint8_t>(m_avoidTargetCount - removed);
}

bool VehicleAiManagerService::SetAvoidTarget(AiControlRecord* record, AiTargetRef* avoidTarget, int32_t channel)
{
    VehicleAi* const ai = FindAiOfVehicle(record, channel);
    return ai != nullptr && ai->AddAvoidTarget(avoidTarget);
}

void VehicleAiManagerService::ClearAvoidTarget(AiControlRecord* record, AiTargetRef* avoidTarget, int32_t channel)
{
    if (VehicleAi* const ai = FindAiOfVehicle(record, channel))
        ai->RemoveAvoidTarget(avoidTarget);
}

// --- Vehicles ------------------------------------------------------------------------------

bool VehicleAiManagerService::RegisterVehicle(AiControlRecord* record, int32_t channel)
{
    VehicleAiChannel* const held = Channel(channel);
    if (held == nullptr || record == nullptr)
        return false;
    if (held->FindVehicle(record) != nullptr)
        return true;
    if (GetTotalVehicleCount() >= m_maxVehicles || held->m_vehicleCount >= VehicleAiChannel::kVehicleCapacity)
        return false;
    held->InsertVehicle(record);
    return true;
}

void VehicleAiManagerService::UnregisterVehicle(AiControlRecord* record, int32_t channel)
{
    VehicleAiChannel* const held = Channel(channel);
    VehicleAiChannel::VehicleEntry* const entry = held != nullptr ? held->FindVehicle(record) : nullptr;
    if (entry == nullptr)
        return;
    // The AI is released while the entry still exists, because ReleaseVehicle finds it through
    // that entry and would answer false once it is erased.
    if (entry->m_ai != nullptr)
        ReleaseVehicle(record, channel);
    held->EraseVehicle(record);
}

void VehicleAiManagerService::AdoptIntoTraffic(AiControlRecord& record, VehicleBody& vehicle)
{
    vehicle.SetDynamicsOption(1);
    // Room is made one removed agent at a time, one retry each, while agents can be removed.
    TrafficRouteFollower* const agent = m_traffic->AdoptMakingRoom(&vehicle, [] { return s_seedSource(); });
    // An AI-driven vehicle keeps to the lane it was given: traffic changes no lanes for it.
    if (agent != nullptr)
        agent->m_laneChangesAllowed = 0;
    record.m_trafficAgent = agent;
    // Without an agent the flag is dropped, so ReleaseAi and the two control handlers treat the
    // vehicle as one that does not follow traffic.
    if (agent == nullptr)
        record.m_trafficFollow = 0;
}

bool VehicleAiManagerService::AssignAi(AiControlRecord* record, int32_t channel)
{
    VehicleAiChannel* const held = Channel(channel);
    VehicleAiChannel::VehicleEntry* const entry = held != nullptr ? held->FindVehicle(record) : nullptr;
    if (entry == nullptr)
        return false;
    if (entry->m_ai != nullptr)
        return true;
    if (TotalAiCount() >= m_maxAi)
        return false;
    auto* const ai = CreateObjectOfType<VehicleAi>(EObjectType_VehicleAi);
    if (ai == nullptr)
        return false;
    if (VehicleBody* const vehicle = record->GetCharacterVehicle())
    {
        // On every channel but 2 the vehicle leaves any traffic agent it had, before
        // AdoptIntoTraffic may give it a new one.
        if (channel != 2)
            m_traffic->DetachVehicle(vehicle);
        vehicle->SetHandlingOverride(record->m_handlingMode);
        vehicle->SetAiMode(kBehaviourMode);
        if (record->m_trafficFollow != 0)
            AdoptIntoTraffic(*record, *vehicle);
    }
    // Comes after the traffic step, so the record already holds its final agent and follow flag.
    ai->Initialise(record, m_shared);
    entry->m_ai = ai;
    ++held->m_aiCount;
    m_anyAi = true;
    return true;
}

// The entry must hold an AI. Leaving the group first keeps the group from holding a pointer to a
// deleted AI, and m_anyAi is worked out after the count has dropped, so the last AI to go turns it
// off.
void VehicleAiManagerService::DestroyAi(VehicleAiChannel::VehicleEntry& entry, VehicleAiChannel& channel)
{
    VehicleAiGroup::LeaveGroup(*entry.m_ai, false);
    DeleteObject(entry.m_ai);
    entry.m_ai = nullptr;
    --channel.m_aiCount;
    m_anyAi = TotalAiCount() > 0;
}

// Leaves the vehicle standing, with its drive and grip scales at 1 and its dynamics option at 0.
// The registration is kept, so the vehicle can be given an AI again.
void VehicleAiManagerService::ReleaseAi(AiControlRecord* record, int32_t channel)
{
    VehicleAiChannel* const held = Channel(channel);
    VehicleAiChannel::VehicleEntry* const entry = held != nullptr ? held->FindVehicle(record) : nullptr;
    if (entry == nullptr || entry->m_ai == nullptr)
        return;
    if (VehicleBody* const vehicle = record->GetCharacterVehicle())
    {
        HoldStill(*vehicle);
        vehicle->SetDriveScale(1.0f);
        vehicle->SetGripScale(1.0f);
        vehicle->SetDynamicsOption(0);
        if (record->m_trafficFollow != 0)
            m_traffic->DetachVehicle(vehicle);
    }
    record->m_trafficAgent = nullptr;
    DestroyAi(*entry, *held);
}

void VehicleAiManagerService::ResumeVehicle(AiControlRecord* record, int32_t channel)
{
    if (VehicleAi* const ai = FindAiOfVehicle(record, channel))
        ai->Resume();
}

void VehicleAiManagerService::HaltVehicle(AiControlRecord* record, int32_t channel)
{
    VehicleAi* const ai = FindAiOfVehicle(record, channel);
    if (ai == nullptr)
        return;
    // The AI stays assigned, unlike in ReleaseAi, so ResumeVehicle can start it again.
    ai->Halt();
    if (VehicleBody* const vehicle = record->GetCharacterVehicle())
        HoldStill(*vehicle);
}

// Looks at vehicles with an AI and measures in three dimensions. When none is nearer than kFarSq,
// just under 1000 units squared, the answer is null and distanceSq receives 999999.
AiControlRecord* VehicleAiManagerService::FindNearestVehicle(const Vector4& position, int32_t channel,
                                                             float* distanceSq) const
{
    const VehicleAiChannel* const held = GetChannel(channel);
    AiControlRecord* nearest = nullptr;
    float best = kFarSq;
    for (uint32_t i = 0; held != nullptr && i < held->m_vehicleCount; ++i)
    {
        const VehicleAiChannel::VehicleEntry& entry = held->m_vehicles[i];
        if (entry.m_ai == nullptr)
            continue;
        const Vector4 at = entry.m_ai->GetPosition();
        const float dx = at.x - position.x;
        const float dy = at.y - position.y;
        const float dz = at.z - position.z;
        const float d2 = dx * dx + dy * dy + dz * dz;
        if (d2 < best)
        {
            best = d2;
            nearest = entry.m_record;
        }
    }
    if (distanceSq != nullptr)
        *distanceSq = best;
    return nearest;
}

int32_t VehicleAiManagerService::GetVehicleStatus(const AiControlRecord* record, int32_t channel)
{
    const VehicleAi* const ai = FindAiOfVehicle(record, channel);
    if (ai == nullptr)
        return 0;
    return ai->GetTarget() != nullptr ? 2 : 1;
}

// --- Pursuit -------------------------------------------------------------------------------

VehicleAiGroup* VehicleAiManagerService::SetPursuit(AiControlRecord* record, AiPursuitTargetRef* target,
                                                    int32_t channel)
{
    if (record == nullptr || target == nullptr)
        return nullptr;
    if (record->m_kind == EAiControlKind_Character && record->GetCharacterVehicle() == nullptr)
        return nullptr;
    if (target->m_kind == EAiTargetKind_Point)
    {
        const Vector4& p = target->m_point;
        const float dx = p.x - kNoTargetPoint.x;
        const float dy = p.y - kNoTargetPoint.y;
        const float dz = p.z - kNoTargetPoint.z;
        const float dw = p.w - kNoTargetPoint.w;
        // The sum includes w: (3, 304, 0, 1) gives 9 + 16 + 0 + 1 = 26, below 100, and so counts
        // as no target.
        if (dx * dx + dy * dy + dz * dz + dw * dw < kNoTargetRadiusSq)
        {
            LeavePursuit(record, channel);
            return nullptr;
        }
    }
    VehicleAiChannel* const held = Channel(channel);
    VehicleAiChannel::VehicleEntry* const entry = held != nullptr ? held->FindVehicle(record) : nullptr;
    if (entry == nullptr)
        return nullptr;
    // A vehicle that had no AI starts a new pursuit; one that drove after another target only joins.
    const bool newPursuit = entry->m_ai == nullptr;
    if (VehicleAi* const ai = entry->m_ai)
    {
        // Asking again for the same target just sets the timer back to 360; the group and its
        // membership are left alone.
        if (ai->GetTarget() == target && ai->GetGroup() != nullptr)
        {
            ai->GetGroup()->SetPursuitTimer(VehicleAiGroup::kPursuitTimer);
            return ai->GetGroup();
        }
        // The old group is left with a reset, so no plans, road path or target from it carry over
        // to the new pursuit.
        if (ai->GetGroup() != nullptr)
            VehicleAiGroup::LeaveGroup(*ai, true);
    }
    // The order matters: CreateGroup refuses a target that is not listed, and Join needs both the
    // group and an AI.
    if (!AddTarget(target, channel) || !CreateGroup(target, channel))
        return nullptr;
    if (!AssignAi(record, channel))
        return nullptr;
    // CreateGroup has succeeded, so a group is found. AssignAi filled this same entry, so m_ai is
    // set when Join reads it. If Join refuses, the caller gets null but the AI stays assigned.
    VehicleAiGroup* const group = FindGroup(target, channel);
    if (!group->Join(entry->m_ai))
        return nullptr;
    if (newPursuit)
        group->SetPursuitTimer(VehicleAiGroup::kPursuitTimer);
    return group;
}

bool VehicleAiManagerService::LeavePursuit(AiControlRecord* record, int32_t channel)
{
    if (record == nullptr || (record->m_kind == EAiControlKind_Character && record->GetCharacterVehicle() == nullptr))
        return false;
    VehicleAiChannel* const held = Channel(channel);
    VehicleAiChannel::VehicleEntry* const entry = held != nullptr ? held->FindVehicle(record) : nullptr;
    if (entry == nullptr)
        return false;
    // A vehicle with no AI has no pursuit to leave and is given an AI instead; the answer is true
    // whether or not one could be assigned.
    if (entry->m_ai == nullptr)
    {
        AssignAi(record, channel);
        return true;
    }
    // Without a reset the AI keeps its plans, road path and target, so GetVehicleStatus can still
    // answer 2.
    if (entry->m_ai->GetGroup() != nullptr)
        VehicleAiGroup::LeaveGroup(*entry->m_ai, false);
    return true;
}

bool VehicleAiManagerService::ReleaseVehicle(AiControlRecord* record, int32_t channel)
{
    VehicleAiChannel* const held = Channel(channel);
    VehicleAiChannel::VehicleEntry* const entry = held != nullptr ? held->FindVehicle(record) : nullptr;
    if (entry == nullptr)
        return false;
    // Leaves with a reset before ReleaseAi; the second LeaveGroup, in DestroyAi, then finds no
    // group. The answer is true for a registered vehicle even if it had no AI.
    if (entry->m_ai != nullptr)
        VehicleAiGroup::LeaveGroup(*entry->m_ai, true);
    ReleaseAi(record, channel);
    return true;
}

void VehicleAiManagerService::ReleaseAll()
{
    for (VehicleAiChannel& channel : m_channels)
    {
        // Groups go before AIs: Release clears the members' group pointers, so DestroyAi below has
        // no group to leave.
        for (uint32_t i = 0; i < channel.m_targetCount; ++i)
            if (channel.m_targets[i].m_group != nullptr)
                DestroyGroup(channel.m_targets[i], channel);
        for (uint32_t i = 0; i < channel.m_vehicleCount; ++i)
        {
            VehicleAiChannel::VehicleEntry& entry = channel.m_vehicles[i];
            if (entry.m_ai == nullptr)
                continue;
            if (VehicleBody* const vehicle = entry.m_record->GetCharacterVehicle())
                m_traffic->DetachVehicle(vehicle);
            DestroyAi(entry, channel);
        }
        // Empties the vehicle, target and avoid lists with their counts, which is why the running
        // avoid total is set to 0 after the loop.
        channel = VehicleAiChannel{};
    }
    m_anyAi = false;
    m_avoidTargetCount = 0;
}

uint32_t VehicleAiManagerService::SubmitHudMarkers()
{
    auto* const overlays = GetService<OverlayManager>(EService_OverlayManager);
    const PoliceResponse* const police = GetService<PoliceResponse>(EWorldService_PoliceResponse);
    return SubmitHudMarkers(overlays != nullptr ? overlays->GetHudScreen() : nullptr,
                            police != nullptr && police->IsPoliceAlerted());
}

uint32_t VehicleAiManagerService::SubmitHudMarkers(HudScreen* screen, bool alerted) const
{
    uint32_t submitted = 0;
    for (int32_t channel = 0; channel < kChannelCount; ++channel)
    {
        const VehicleAiChannel& held = m_channels[static_cast<size_t>(channel)];
        // Registered vehicles get a marker whether or not they have an AI. Those of channel 0
        // blink during an alert, those of the other channels all the time, and the count rises
        // even when there is no screen.
        for (uint32_t i = 0; i < held.m_vehicleCount; ++i)
        {
            const AiControlRecord& record = *held.m_vehicles[i].m_record;
            HudElementRecord marker = HudElementRecord::Make(channel == 0 ? kPoliceMarkerKind : kOtherMarkerKind,
                                                             record.GetPosition(), record.GetHeading());
            marker.m_area.m_flags = channel != 0 || alerted ? HudAreaMarkerPart::kBlinking : 0u;
            if (screen != nullptr)
                screen->SubmitElement(marker);
            ++submitted;
        }
    }
    return submitted;
}

// --- Streaming of the controlled character --------------------------------------------------

void VehicleAiManagerService::OnControlLeftCharacter(AiControlRecord* record, int32_t channel)
{
    VehicleAi* const ai = FindAiOfVehicle(record, channel);
    if (ai == nullptr)
        return;
    // m_trafficFollow stays set while the agent is dropped; OnControlReturnedToCharacter reads it
    // to put the vehicle back into traffic. A vehicle outside traffic just has its plans cleared.
    if (record->m_trafficFollow != 0)
    {
        if (VehicleBody* const vehicle = record->GetCharacterVehicle())
        {
            vehicle->SetDynamicsOption(0);
            m_traffic->DetachVehicle(vehicle);
        }
        record->m_trafficAgent = nullptr;
        return;
    }
    ai->ClearPlans();
}

void VehicleAiManagerService::OnControlReturnedToCharacter(AiControlRecord* record, int32_t channel)
{
    VehicleAi* const ai = FindAiOfVehicle(record, channel);
    if (ai == nullptr)
        return;
    VehicleBody* const vehicle = record->m_character != nullptr ? record->m_character->GetCurrentVehicle() : nullptr;
    if (vehicle != nullptr)
    {
        vehicle->SetHandlingOverride(record->m_handlingMode);
        vehicle->SetAiMode(kBehaviourMode);
    }
    if (record->m_trafficFollow == 0)
    {
        ai->ClearRoute();
        return;
    }
    // Plans from before the switch are dropped and the vehicle's state is read anew before it
    // joins traffic again; with no vehicle at hand the record keeps its follow flag but gets no
    // agent.
    ai->ClearPlans();
    ai->ReadVehicleState();
    if (vehicle != nullptr)
        AdoptIntoTraffic(*record, *vehicle);
}

// --- The step ------------------------------------------------------------------------------

void VehicleAiManagerService::UpdateRouteSet()
{
    // Taken afresh each step, so a set of an earlier level is never kept.
    const MissionProgressTree* const missions = MissionProgressTree::Get();
    // No mission tree counts as mission -1, which has no set. The sign is tested before the casts,
    // since -1 would turn into a huge index.
    const int32_t set = RouteSetOfMission(missions != nullptr ? missions->GetCurrentMissionValue() : -1);
    m_shared.m_routeSet = set >= 0 ? AiRouteSets::GetPoints(static_cast<uint32_t>(set)) : nullptr;
    m_shared.m_routeSetCount = set >= 0 ? AiRouteSets::GetSize(static_cast<uint32_t>(set)) : 0;
}

void VehicleAiManagerService::UpdateGroups(VehicleAiChannel& channel)
{
    // i moves on only past an entry that stays; after an erase the same index holds the next
    // entry. A target that has no group, or whose group has an alive count of 0, is dropped here,
    // with any group deleted first.
    for (uint32_t i = 0; i < channel.m_targetCount;)
    {
        VehicleAiChannel::TargetEntry& entry = channel.m_targets[i];
        if (entry.m_group != nullptr && entry.m_group->GetAlive() > 0)
        {
            entry.m_group->Update();
            ++i;
            continue;
        }
        if (entry.m_group != nullptr)
            DestroyGroup(entry, channel);
        channel.EraseTarget(entry.m_target);
    }
}

void VehicleAiManagerService::Update()
{
    // Runs even when no AI exists, so the grids are current when the first one arrives.
    RefreshNavGrids();
    if (!m_anyAi)
        return;
    UpdateRouteSet();
    // Counts AIs across the channels in list order, so an AI's place in the schedule shifts when
    // an earlier one is released. Places 0 to 4 are scheduled; later ones are updated with all
    // four flags false.
    uint32_t index = 0;
    for (VehicleAiChannel& channel : m_channels)
    {
        // Groups step before the AIs of their channel, so what a group sets on its members is
        // there when they update.
        UpdateGroups(channel);
        for (uint32_t v = 0; v < channel.m_vehicleCount; ++v)
        {
            VehicleAi* const ai = channel.m_vehicles[v].m_ai;
            if (ai == nullptr)
                continue;
            // Starting from m_rotation 0, AI 2 gets its pulse at step 0, plans at step 10 and
            // follows at step 20. The last flag runs separately: AI 2 gets it when the counter is
            // 2 and again at 7.
            const bool cycleStart = m_stepCounter == 0;
            ai->SetRouteSet(m_shared.m_routeSet, m_shared.m_routeSetCount);
            // Planning on the AI after the rotation's, following on the rotation's own and the proxy
            // pulse on the one after that: each AI's pulse comes ten steps before its planning and
            // its following ten steps after it.
            ai->Update(cycleStart && index == (m_rotation + 1u) % 5u, cycleStart && index == m_rotation,
                       cycleStart && index == (m_rotation + 2u) % 5u, index == m_stepCounter % 5u);
            ++index;
        }
    }
    // Ten steps make a cycle and five cycles a full rotation, so a scheduled AI's turn at planning
    // comes round every 50 steps. Steps without an AI return earlier and do not count.
    if (++m_stepCounter >= 10)
    {
        m_stepCounter = 0;
        m_rotation = static_cast<uint8_t>((m_rotation + 1) % 5);
    }
}

VehicleAiManagerService* GetVehicleAiManager()
{
    return dynamic_cast<VehicleAiManagerService*>(GetService<VehicleAiManager>(EWorldService_VehicleAiManager));
}

static const StaticRegistration s_registration{[] {
    // The pool is declared first because the creator registered next makes the service in it.
    DeclarePooledType<VehicleAiManagerService>(EWorldPool_VehicleAiManager);
    RegisterService(&CreateInPool<VehicleAiManagerService, EWorldPool_VehicleAiManager, VehicleAiManager>,
                    EWorldService_VehicleAiManager);
}};

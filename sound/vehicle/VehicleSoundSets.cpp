/*
 * Shares eight full sound sets among nearby vehicles and eight engine slots among virtual traffic
 * agents, and spreads their work over several updates. Update drives it: its own countdown decides
 * when sets, and half a cycle later slots, are matched against the lists the installed neighbours
 * object gives, then the counter argument picks either sending the voices or computing one pair.
 * Matching runs first, so a newly assigned set can be computed in the same call. Cues and releases
 * from outside find their set by vehicle pointer, and null is turned away because a free set also
 * holds null.
 */
#include "sound/vehicle/VehicleSoundSets.h"

#include "core/registry/ServiceTable.h"
#include "sound/vehicle/SurfaceSoundTables.h"
#include "sound/vehicle/VehicleSoundNeighbours.h"
#include "sound/vehicle/VehicleSoundParams.h"

#include <algorithm>

namespace
{
const VehicleSoundNeighbours* s_neighbours = nullptr;

// Later entries shift down, so the list keeps its order: taking B from A, B, C leaves A, C and a
// count of 2. An absent item leaves the list unchanged and gives false.
template <typename T>
bool TakeFromList(T** list, int& count, const T* item)
{
    T** const end = list + count;
    T** const at = std::find(list, end, item);
    if (at == end)
        return false;
    std::copy(at + 1, end, at);
    --count;
    return true;
}
} // namespace

void VehicleSoundNeighbours::Install(const VehicleSoundNeighbours* neighbours)
{
    s_neighbours = neighbours;
}

// A default object answers until one is installed, so callers need no null check. The installed
// one is kept by pointer and must stay alive until it is replaced.
const VehicleSoundNeighbours& VehicleSoundNeighbours::Get()
{
    static const VehicleSoundNeighbours s_none;
    return s_neighbours != nullptr ? *s_neighbours : s_none;
}

void VehicleSoundSets::Update(const Vector4& listener, int counter)
{
    // Starting from 2, the sets are first matched on the second update, then every 16 updates; the
    // slots follow 8 updates after the sets, so the two searches never share an update.
    if (--m_countdown <= 0)
    {
        MatchSets(listener);
        m_countdown = kMatchSteps;
    }
    else if (m_countdown == kSlotMatchStep)
        MatchSlots(listener);

    if (counter == 0)
    {
        for (VehicleSoundSet& set : m_sets)
            set.Apply();
        for (EngineSoundSlot& slot : m_slots)
            slot.Apply();
        return;
    }
    const auto* params = GetService<VehicleSoundParams>(EService_VehicleSoundParams);
    const auto* tables = GetService<SurfaceSoundTables>(EService_SurfaceSoundTables);
    static const SurfaceSoundTables s_noTables;
    const VehicleSoundNeighbours& neighbours = VehicleSoundNeighbours::Get();
    // Counter 1 computes indices 0 and 1, counter 4 computes 6 and 7, and a higher counter
    // computes nothing.
    for (int index = 2 * (counter - 1); index < 2 * counter && index < kSetCount; ++index)
    {
        if (params != nullptr)
            m_sets[index].Compute(*params, tables != nullptr ? *tables : s_noTables);
        else
            m_sets[index].Release();
        if (m_slots[index].IsActive())
            m_slots[index].Compute(neighbours);
    }
}

void VehicleSoundSets::MatchSets(const Vector4& listener)
{
    const VehicleSoundNeighbours& neighbours = VehicleSoundNeighbours::Get();
    VehicleBody* list[kSetCount] = {};
    int count = std::clamp(neighbours.FindVehiclesNear(listener, list, kSetCount, kRadius), 0, kSetCount);
    for (VehicleSoundSet& set : m_sets)
    {
        if (set.IsFree())
            continue;
        // A vehicle missing from the list keeps its set until the sixteenth match in a row without
        // it; one sighting restores the full count.
        if (TakeFromList(list, count, set.GetVehicle()))
            set.SetKeepAlive(VehicleSoundSet::kKeepAlive);
        else if (set.CountDown() <= 0)
            set.Release();
    }
    // Removing an assigned vehicle moves the following one into its place, so the index advances
    // only past a vehicle that Assign refused.
    int next = 0;
    for (VehicleSoundSet& set : m_sets)
        while (set.IsFree() && next < count)
            if (set.Assign(*list[next]))
                TakeFromList(list, count, list[next]);
            else
                ++next;
    // If the player's vehicle is still listed, it has no set yet and takes over the one with the
    // lowest keep-alive, the earliest on a tie.
    VehicleBody* const player = neighbours.GetPlayerVehicle();
    if (player == nullptr || std::find(list, list + count, player) == list + count)
        return;
    VehicleSoundSet* weakest = nullptr;
    for (VehicleSoundSet& set : m_sets)
        if (!set.IsFree() && (weakest == nullptr || set.GetKeepAlive() < weakest->GetKeepAlive()))
            weakest = &set;
    if (weakest != nullptr)
    {
        weakest->Release();
        weakest->Assign(*player);
    }
}

void VehicleSoundSets::MatchSlots(const Vector4& listener)
{
    const VehicleSoundNeighbours& neighbours = VehicleSoundNeighbours::Get();
    TrafficAgent* list[kSlotCount] = {};
    int count = int(std::min<uint32_t>(neighbours.CollectVirtualAgents(listener, list, kSlotCount, kRadius), kSlotCount));
    for (EngineSoundSlot& slot : m_slots)
    {
        // Agents that already have a slot leave the list here, so the loop below cannot bind one
        // twice.
        if (!slot.IsActive())
            slot.Forget();
        else if (slot.GetAgent() == nullptr || !TakeFromList(list, count, slot.GetAgent()))
            slot.FadeOut();
    }
    const auto* params = GetService<VehicleSoundParams>(EService_VehicleSoundParams);
    if (params == nullptr)
        return;
    // The index is shared by all the slots, so an agent without motion or parameters is passed
    // over once, not again for each slot.
    int next = 0;
    for (EngineSoundSlot& slot : m_slots)
    {
        if (slot.IsActive())
            continue;
        for (; next < count; ++next)
        {
            EngineAgentMotion motion;
            if (!neighbours.GetAgentMotion(list[next], motion))
                continue;
            const VehicleSoundParamBlock block = params->Find(motion.m_modelId);
            if (!block.IsSet())
                continue;
            // The index must advance here because the break skips the loop's own increment.
            slot.Bind(list[next++], motion, block);
            break;
        }
    }
}

void VehicleSoundSets::ReleaseVehicle(const VehicleBody* vehicle)
{
    for (VehicleSoundSet& set : m_sets)
        if (vehicle != nullptr && set.GetVehicle() == vehicle)
            set.Release();
}

void VehicleSoundSets::ReleaseEngineSlot(const TrafficAgent* agent)
{
    for (EngineSoundSlot& slot : m_slots)
        if (agent != nullptr && slot.IsActive() && slot.GetAgent() == agent)
            slot.FadeOut();
}

// Slots are stopped outright here, not faded as in ReleaseEngineSlot, and the restarted countdown
// puts the next match on the second update.
void VehicleSoundSets::ReleaseAll()
{
    for (VehicleSoundSet& set : m_sets)
        set.Release();
    for (EngineSoundSlot& slot : m_slots)
        slot.Stop();
    m_countdown = kFirstMatch;
}

const VehicleSoundSet* VehicleSoundSets::FindSet(const VehicleBody* vehicle) const
{
    for (const VehicleSoundSet& set : m_sets)
        if (vehicle != nullptr && set.GetVehicle() == vehicle)
            return &set;
    return nullptr;
}

void VehicleSoundSets::PlayCouplingCue(const VehicleBody& vehicle, bool coupling)
{
    if (auto* sets = GetService<VehicleSoundSets>(EService_VehicleSoundSets))
        sets->PlayCue(&vehicle, coupling ? 0 : 1);
}

void VehicleSoundSets::PlayCue(const VehicleBody* vehicle, int cue)
{
    for (VehicleSoundSet& set : m_sets)
        if (vehicle != nullptr && set.GetVehicle() == vehicle)
        {
            // Cues 0 and 1 are the paired ones and 2 and 3 the occupant ones; within each pair the
            // set's index runs the other way, so cue 0 plays paired cue 1.
            if (cue < 2)
                set.PlayPairedCue(cue == 0 ? 1 : 0);
            else
                set.PlayOccupantCue(cue == 2 ? 1 : 0);
        }
}

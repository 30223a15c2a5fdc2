// Fuzz target: bytes as a mission's "EM__" entry data, attached as the mission instance does:
// every table walked, every binder on every property entry, raw blocks twice, the mission
// activated by the mission system (which makes its entity instances from their damaged blocks), each
// instance activated and deactivated, the mission run and deactivated. A damaged mission reads as an
// empty one; nothing is read outside the data.
#include "fuzz/FuzzCheck.h"
#include "fuzz/MissionFuzzBinders.h"
#include "missions/files/MissionInstance.h"
#include "missions/system/MissionSystemService.h"
#include "world/EntityInstance.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    // Loaded data lie at a block alignment, as a spooled entry does.
    const std::vector<uint8_t> image(data, data + size);
    // The system holds the instance pools and makes the instances as a mission activates.
    static MissionSystemService s_system;
    MissionInstance mission;
    const EMissionFileFault fault = mission.Attach(image.data(), image.size());
    Check(fault == CheckMissionImage(image.data(), image.size()));
    if (fault != EMissionFileFault_None)
        Check(mission.Strings().Count() == 0 && mission.Nodes().Count() == 0 && mission.Actors().Count() == 0 &&
              !mission.NodeProperties().HasBlock());
    uint64_t sum = 0;
    MissionStringTable& strings = mission.Strings();
    for (uint32_t i = 0; i < strings.Count(); ++i)
        sum += uint8_t(strings.GetString(int32_t(i))[0]);
    sum += uint32_t(strings.FindString("pWireCollection") + 1);
    for (uint32_t i = 0; i < mission.Counters().Count(); ++i)
        mission.Counters().GetCounter(int32_t(i)).Add(3);
    for (uint32_t i = 0; i < mission.NodeEntries().Count(); ++i)
        sum += mission.NodeEntries().GetNodeIndex(i);
    WireCollection wires;
    for (int32_t i = 0; mission.WireCollections().GetCollection(i, wires); ++i)
        for (uint32_t w = 0; w < wires.m_count; ++w)
            sum += wires.WireKind(w) + wires.WireTarget(w);
    ActorSetView set;
    for (int32_t i = 0; mission.ActorSets().GetSet(i, set); ++i)
        for (uint32_t m = 0; m < set.m_count; ++m)
            sum += uint32_t(set.MemberIndex(m));
    Check(mission.Nodes().Count() <= MissionFileLayout::kMaxRecords);
    Check(mission.Actors().Count() <= MissionFileLayout::kMaxRecords);
    for (uint32_t i = 0; i < mission.Nodes().Count(); ++i)
        sum += mission.Nodes().GetType(i) + mission.Nodes().GetWordA(i) + mission.Nodes().GetWordB(i);
    for (uint32_t i = 0; i < mission.Actors().Count(); ++i)
        sum += mission.Actors().GetType(i) + mission.Actors().GetActorWord(i) + mission.Actors().GetWordA(i);
    BindEveryEntry(mission.NodeProperties(), strings);
    BindEveryEntry(mission.ActorProperties(), strings);
    mission.Activate();
    for (uint32_t i = 0; i < mission.Actors().InstanceCount(); ++i)
    {
        if (EntityInstance* const instance = mission.Actors().GetInstance(int32_t(i)))
        {
            instance->Activate();
            instance->Deactivate();
            sum += instance->GetTypeId();
        }
    }
    mission.Update();
    mission.Deactivate(false);
    mission.DetachChunk();
    Check(!mission.IsLoaded() && sum + 1 > 0);
    return 0;
}

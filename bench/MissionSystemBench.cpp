// The mission system's running costs, as fractions of the 8.33 ms world step (thread processor
// time, so that a loaded machine does not inflate them): the due updates of 1024 registered nodes
// that all ask for the next step, the entity update list with its 128 entries, and the activation
// of a generated 1024-node mission (its node list made, every node initialised and the first
// started) followed by its deactivation.
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "missions/files/MissionInstance.h"
#include "missions/files/MissionNodeTypes.h"
#include "missions/graph/ActiveNodeSet.h"
#include "missions/graph/MissionNode.h"
#include "missions/graph/MissionNodeList.h"
#include "missions/system/EntityUpdateLists.h"
#include "missions/system/MissionSystemService.h"
#include "tools/content/MissionFileWriter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kNodes = 1024;
constexpr double kStepSeconds = 1.0 / 120.0;
/// The node type byte the benchmark's node class stands in for.
constexpr uint8_t kBenchNodeType = 1;

double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

/// A node that, once started, waits for ever and asks to be updated every step.
class EveryStepNode final : public MissionNode
{
public:
    void ReadProperties(PropertyReader& /*reader*/, MissionInstance* /*mission*/) override {}
    void OnStart(uint8_t& /*proceed*/, int32_t& outcome) override { outcome = EMissionNodeOutcome_Pending; }
    void OnStop() override {}
    int32_t Poll() override { return 1; }
    int32_t OnUpdate(uint8_t& /*proceed*/, int32_t& outcome) override
    {
        outcome = EMissionNodeOutcome_Pending;
        ++m_updates;
        return 1;
    }
    static inline uint64_t m_updates = 0;
};

/// The benchmark's node class registered for its type byte while it lives.
class NodeClassScope
{
public:
    NodeClassScope()
        : m_type(MissionNodeTypeToClass(kBenchNodeType)), m_previous(ObjectTypeRegistry::Instance().CreatorOf(m_type))
    {
        RegisterObjectType(&CreateOnHeap<EveryStepNode, MissionNode>, m_type);
    }
    ~NodeClassScope() { ObjectTypeRegistry::Instance().Restore(m_previous, m_type); }

private:
    int32_t m_type;
    ObjectCreator m_previous;
};

std::vector<uint8_t> LargeMission()
{
    MissionSpec spec;
    spec.m_id = 11;
    for (uint32_t node = 0; node < kNodes; ++node)
        spec.m_nodes.push_back(MissionRecordSpec{kBenchNodeType, 0, node, 0, {}});
    std::vector<uint8_t> data;
    std::string error;
    if (!MissionFileWriter::Write(spec, data, error))
        std::fprintf(stderr, "the benchmark's mission cannot be written: %s\n", error.c_str());
    return data;
}

/// The system with the generated mission delivered into a slot and activated.
struct ActiveLargeMission
{
    ActiveLargeMission() : m_data(LargeMission())
    {
        m_mission = static_cast<MissionInstance*>(m_system.CreateChunkResource());
        if (m_mission != nullptr)
            m_mission->Attach(m_data.data(), m_data.size());
        m_system.ActivateAll();
    }
    ~ActiveLargeMission() { m_system.DeactivateAll(); }

    NodeClassScope m_class;
    MissionSystemService m_system;
    std::vector<uint8_t> m_data;
    MissionInstance* m_mission = nullptr;
};

void BM_UpdateDueWith1024NodesEveryStep(benchmark::State& state)
{
    ActiveLargeMission large;
    ActiveNodeSet* const active = large.m_mission != nullptr ? large.m_mission->GetActiveNodes() : nullptr;
    const MissionNodeList* const nodes = large.m_mission != nullptr ? large.m_mission->Nodes().GetNodeList() : nullptr;
    if (active == nullptr || nodes == nullptr)
    {
        state.SkipWithError("the mission did not activate");
        return;
    }
    // Started a queue's worth at a time: the set takes at most its queue's operations at once.
    for (int32_t i = 0; i < nodes->Count(); ++i)
    {
        if (MissionNode* node = nodes->Get(i); node != nullptr && !node->IsRegistered())
            node->Start();
        if (active->PendingCount() == ActiveNodeSet::kQueueCapacity)
            active->ApplyPending();
    }
    active->ApplyPending();
    if (active->List() == nullptr || active->List()->Count() != int32_t(kNodes))
    {
        state.SkipWithError("not every node registered");
        return;
    }
    double seconds = 0.0;
    const uint64_t before = EveryStepNode::m_updates;
    for (auto _ : state)
    {
        const double start = ThreadSeconds();
        active->RunDue();
        seconds += ThreadSeconds() - start;
    }
    if (EveryStepNode::m_updates - before != uint64_t(state.iterations()) * kNodes)
        state.SkipWithError("not every node was updated on every step");
    state.counters["step_fraction"] = seconds / double(state.iterations()) / kStepSeconds;
}
BENCHMARK(BM_UpdateDueWith1024NodesEveryStep)->Unit(benchmark::kMicrosecond);

/// An entity's update: a little work the optimiser cannot drop.
class CountingEntry final : public UpdateInterface
{
public:
    void Update() override { benchmark::DoNotOptimize(++m_updates); }
    uint64_t m_updates = 0;
};

void BM_EntityUpdateAllWith128Entries(benchmark::State& state)
{
    EntityUpdateLists lists;
    std::vector<CountingEntry> entries(EntityUpdateLists::kCapacity);
    for (CountingEntry& entry : entries)
        lists.AddUpdate(&entry);
    if (lists.UpdateCount() != EntityUpdateLists::kCapacity)
    {
        state.SkipWithError("the list did not take 128 entries");
        return;
    }
    double seconds = 0.0;
    for (auto _ : state)
    {
        const double start = ThreadSeconds();
        lists.UpdateAll();
        seconds += ThreadSeconds() - start;
    }
    for (const CountingEntry& entry : entries)
        if (entry.m_updates != uint64_t(state.iterations()))
            state.SkipWithError("an entry missed an update");
    state.counters["step_fraction"] = seconds / double(state.iterations()) / kStepSeconds;
}
BENCHMARK(BM_EntityUpdateAllWith128Entries)->Unit(benchmark::kMicrosecond);

void BM_ActivateAndDeactivateA1024NodeMission(benchmark::State& state)
{
    NodeClassScope nodeClass;
    MissionSystemService system;
    const std::vector<uint8_t> data = LargeMission();
    auto* const mission = static_cast<MissionInstance*>(system.CreateChunkResource());
    if (mission == nullptr || mission->Attach(data.data(), data.size()) != EMissionFileFault_None)
    {
        state.SkipWithError("the mission did not load");
        return;
    }
    double seconds = 0.0;
    bool everyNode = true;
    for (auto _ : state)
    {
        const double start = ThreadSeconds();
        system.ActivateAll();
        const MissionNodeList* const nodes = mission->Nodes().GetNodeList();
        everyNode = everyNode && nodes != nullptr && nodes->Count() == int32_t(kNodes) && nodes->Get(0) != nullptr &&
                    nodes->Get(int32_t(kNodes) - 1) != nullptr;
        system.DeactivateAll();
        seconds += ThreadSeconds() - start;
    }
    if (!everyNode)
        state.SkipWithError("the activation did not make every node");
    state.counters["step_fraction"] = seconds / double(state.iterations()) / kStepSeconds;
}
BENCHMARK(BM_ActivateAndDeactivateA1024NodeMission)->Unit(benchmark::kMillisecond);
} // namespace

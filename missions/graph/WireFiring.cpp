/*
 * Looks up what each wire does for an event and starts or stops its target by a direct call, so
 * chains run as recursion on the stack. A file-wide counter limits the nesting, and the first
 * dropped call is reported through a replaceable hook.
 */
#include "missions/graph/WireFiring.h"

#include "missions/files/MissionInstance.h"
#include "missions/graph/ActiveNodeSet.h"
#include "missions/graph/MissionNode.h"
#include "missions/graph/MissionNodeList.h"

#include <cstdio>

namespace
{
// Counts the Apply calls now on the stack, whichever mission they belong to.
int32_t s_depth = 0;
// Stands in for the set's flag when the target has no active node set; it is never cleared, so
// that case is reported once.
bool s_reportedWithoutMission = false;

void WriteToStandardError(const char* line)
{
    std::fprintf(stderr, "%s\n", line);
}

WireReportHook s_report = &WriteToStandardError;

/// Once per mission activation: a wire chain nested too deep.
void ReportTooDeep(MissionNode& target)
{
    MissionInstance* const mission = target.GetMission();
    ActiveNodeSet* const set = mission != nullptr ? mission->GetActiveNodes() : nullptr;
    bool& reported = set != nullptr ? set->DepthReported() : s_reportedWithoutMission;
    if (reported)
        return;
    reported = true;
    char line[160];
    std::snprintf(line, sizeof line, "Mission %d: wires nest deeper than %d; the deeper starts and stops are dropped",
                  target.GetMissionId(), kMaxWireDepth);
    s_report(line);
}

void Apply(const WireCollection& wires, uint32_t index, EWireEvent event)
{
    const EWireAction action = WireActionFor(wires.WireKind(index), event);
    if (action == EWireAction_None || wires.m_nodes == nullptr || wires.m_nodes->IsReleasing())
        return;
    // Get answers null for an index outside the list as well as for an empty entry; such a wire
    // does nothing.
    MissionNode* const target = wires.m_nodes->Get(int32_t(wires.WireTarget(index)));
    if (target == nullptr)
        return;
    // A stop nests as a start does (a stopped broadcast fires its failure wires), so both count.
    if (s_depth >= kMaxWireDepth)
    {
        ReportTooDeep(*target);
        return;
    }
    // The outermost call sees depth 0 and the 64th nested one sees 63, so both run; the 65th sees
    // 64 and is dropped.
    ++s_depth;
    if (action == EWireAction_Stop)
        target->Stop();
    else
        target->Start();
    --s_depth;
}
} // namespace

EWireAction WireActionFor(uint8_t kind, EWireEvent event)
{
    const bool success = event == EWireEvent_Success;
    const bool failure = event == EWireEvent_Failure;
    const bool isTrue = event == EWireEvent_ConditionTrue;
    const bool isFalse = event == EWireEvent_ConditionFalse;
    // Kinds 5 and 6 react to either outcome. Kind 13 joins 1 and 4: success starts, failure stops;
    // 14 joins 2 and 3 and does the reverse. Kinds 11 and 12 answer only the condition events, so
    // FireOutputs never triggers them.
    switch (kind)
    {
    case 1:
        return success ? EWireAction_Start : EWireAction_None;
    case 2:
        return success ? EWireAction_Stop : EWireAction_None;
    case 3:
        return failure ? EWireAction_Start : EWireAction_None;
    case 4:
        return failure ? EWireAction_Stop : EWireAction_None;
    case 5:
        return success || failure ? EWireAction_Start : EWireAction_None;
    case 6:
        return success || failure ? EWireAction_Stop : EWireAction_None;
    case 11:
        return isTrue ? EWireAction_Start : (isFalse ? EWireAction_Stop : EWireAction_None);
    case 12:
        return isTrue ? EWireAction_Stop : (isFalse ? EWireAction_Start : EWireAction_None);
    case 13:
        return success ? EWireAction_Start : (failure ? EWireAction_Stop : EWireAction_None);
    case 14:
        return success ? EWireAction_Stop : (failure ? EWireAction_Start : EWireAction_None);
    default:
        return EWireAction_None;
    }
}

void FireWires(const WireCollection& wires, EWireEvent event)
{
    if (wires.IsEmpty())
        return;
    for (uint32_t i = 0; i < wires.m_count; ++i)
        Apply(wires, i, event);
}

void FireOneOnSuccess(const WireCollection& wires, uint32_t index)
{
    // An index past the end is ignored.
    if (!wires.IsEmpty() && index < wires.m_count)
        Apply(wires, index, EWireEvent_Success);
}

WireReportHook SetWireReportHook(WireReportHook hook)
{
    const WireReportHook previous = s_report;
    // Null restores the default, so s_report can be called without a check; the answer lets a
    // caller put the earlier hook back.
    s_report = hook != nullptr ? hook : &WriteToStandardError;
    return previous;
}

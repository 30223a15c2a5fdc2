#pragma once

// Firing a node's wire collection: each wire starts or stops its target node at once, so a
// started node that finishes at once fires its own wires before the next wire is handled.
#include "missions/files/MissionTables.h"

#include <cstdint>

enum EWireEvent
{
    EWireEvent_Success,
    EWireEvent_Failure,
    EWireEvent_ConditionTrue,
    EWireEvent_ConditionFalse,
};

enum EWireAction
{
    EWireAction_None,
    EWireAction_Start,
    EWireAction_Stop,
};

/// What a wire of the kind does on the event (kinds outside 1-6 and 11-14 do nothing).
EWireAction WireActionFor(uint8_t kind, EWireEvent event);

/// How deep wire firing may nest; a start or stop deeper than this is dropped and reported.
inline constexpr int32_t kMaxWireDepth = 64;

/// Fires every wire of the collection for the event, in order; an empty collection fires nothing.
void FireWires(const WireCollection& wires, EWireEvent event);
/// Applies the success column to the index-th wire only.
void FireOneOnSuccess(const WireCollection& wires, uint32_t index);

/// Receives the line reporting a dropped start or stop (default: the standard error stream).
using WireReportHook = void (*)(const char* line);
WireReportHook SetWireReportHook(WireReportHook hook);

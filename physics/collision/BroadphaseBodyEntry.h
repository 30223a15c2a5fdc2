#pragma once

#include "physics/collision/EndpointList.h"

#include <cstdint>

struct PhysicsBody;
struct ScratchStack;

/// A registered body's place in the broadphase: its four interval ends on the sweep lists, its link in
/// the list of active entries and its cache of nearby static items.
struct BodyEntry
{
    /// Indices of m_endpoints, also their ESweepEndpointKind.
    static constexpr int32_t kEndpointCount = 4;

    /// Null while the entry is free.
    PhysicsBody* m_body;
    /// x min, x max, z min, z max.
    SweepEndpoint m_endpoints[kEndpointCount];
    BodyEntry* m_nextActive;
    BodyEntry* m_previousActive;
    /// The static items around the body, refilled by the broadphase refresh.
    ScratchStack* m_cache;
    /// Position in the entry array: the body's row in the pair matrix.
    int32_t m_index;
};

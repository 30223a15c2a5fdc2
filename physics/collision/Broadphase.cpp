/*
 * Builds the candidate finder in arena memory and keeps its body table up to date. An entry sits
 * on either the free chain or the active chain, both linked through m_nextActive; AddBody takes
 * the free head and RemoveBody puts the entry back there. New endpoints wait as pending until
 * RefreshEndpoints merges them into the x and z lists, which share one pair matrix. Refresh drops
 * the last sub-step's items and forced pairs, gathers static candidates for moving bodies, then
 * brings the endpoints up to the current boxes.
 */
#include "physics/collision/Broadphase.h"

#include "physics/world/PhysicsArena.h"
#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsResult.h"
#include "physics/world/PhysicsWorld.h"
#include "physics/collision/ScratchStack.h"
#include "physics/collision/ScratchStackBlockPool.h"
#include "physics/collision/StaticItemBodyCache.h"
#include "physics/collision/StaticRegion.h"

namespace
{
// Negative counts become 0, so the cast to an unsigned size cannot turn -1 into a huge number.
size_t ToCount(int32_t value)
{
    return value > 0 ? static_cast<size_t>(value) : 0;
}

bool IsMovingState(int32_t state)
{
    return state == EMotionState_Awake || state == EMotionState_Kinematic;
}

void InitialiseEndpoint(SweepEndpoint& endpoint, int32_t entryIndex, int32_t kind, float value)
{
    endpoint.m_value = value;
    endpoint.m_body = static_cast<uint8_t>(entryIndex);
    endpoint.m_kind = kind;
    endpoint.m_next = nullptr;
    endpoint.m_previous = nullptr;
    endpoint.m_pending = false;
}
} // namespace

// Must add up the same pieces that Create carves, each rounded separately; a table added to one
// belongs in the other too. The pair matrix's words are included although Create leaves them to
// m_pairs.Initialise.
size_t Broadphase::GetMemorySize(int32_t bodyCapacity, int32_t regionCount)
{
    using R = PhysicsArena;
    const size_t bodies = ToCount(bodyCapacity);
    return R::RoundUp(sizeof(Broadphase)) + R::RoundUp(sizeof(StaticRegion) * ToCount(regionCount))
        + R::RoundUp(sizeof(BodyEntry) * bodies) + R::RoundUp(sizeof(ScratchStack) * bodies)
        + R::RoundUp(sizeof(uint16_t) * PairMatrix::GetWordCount(bodyCapacity))
        + R::RoundUp(sizeof(StaticItemBodyCache)) + R::RoundUp(sizeof(ScratchBlockPool))
        + R::RoundUp(sizeof(PairItem) * kItemBufferCapacity);
}

Broadphase* Broadphase::Create(PhysicsArena& arena, PhysicsWorld& world, int32_t bodyCapacity, int32_t regionCount)
{
    if (bodyCapacity < 0 || bodyCapacity > kMaxBodyCapacity || regionCount < 0)
        return nullptr;
    const size_t bodies = ToCount(bodyCapacity);
    Broadphase* const broadphase = arena.AllocateArray<Broadphase>(1);
    // Each allocation is tried only if the one before it succeeded, so testing the last pointer
    // covers all four.
    StaticRegion* const regions =
        broadphase == nullptr ? nullptr : arena.AllocateArray<StaticRegion>(ToCount(regionCount));
    BodyEntry* const entries = regions == nullptr ? nullptr : arena.AllocateArray<BodyEntry>(bodies);
    ScratchStack* const caches = entries == nullptr ? nullptr : arena.AllocateArray<ScratchStack>(bodies);
    if (caches == nullptr)
        return nullptr;

    Broadphase& self = *broadphase;
    self.m_allocator = &arena;
    self.m_world = &world;
    self.m_regions = regions;
    self.m_regionCount = regionCount;
    self.m_normalGrid = {kInitialGridOrigin, kInitialGridOrigin, kInitialGridCellSize};
    self.m_singleCellGrid = self.m_normalGrid;
    self.m_itemCount = 0;
    self.m_forcedPairs.Clear();
    self.m_blobSlots.Clear();
    self.m_iteration = {};
    self.m_bodyPairItem = {};
    for (int32_t index = 0; index < regionCount; ++index)
        regions[index].InitialiseFree();

    BroadphaseBodies& table = self.m_bodies;
    table.m_owner = broadphase;
    table.m_allocator = &arena;
    table.m_entries = entries;
    table.m_caches = caches;
    table.m_capacity = bodyCapacity;
    table.m_queryResultCount = 0;
    table.m_queryReadIndex = 0;
    if (!table.m_pairs.Initialise(arena, entries, &world, bodyCapacity))
        return nullptr;

    self.m_staticItemBodies = arena.AllocateArray<StaticItemBodyCache>(1);
    self.m_blockPool = self.m_staticItemBodies == nullptr ? nullptr : arena.AllocateArray<ScratchBlockPool>(1);
    self.m_itemBuffer = self.m_blockPool == nullptr ? nullptr : arena.AllocateArray<PairItem>(kItemBufferCapacity);
    if (self.m_itemBuffer == nullptr)
        return nullptr;
    self.m_staticItemBodies->Initialise();
    self.m_blockPool->Initialise();
    ScratchBlockPool::SetCurrent(self.m_blockPool);
    for (int32_t index = 0; index < bodyCapacity; ++index)
    {
        caches[index].Construct();
        // ResetAllocationOrder resets the caches through this pointer, so it must be set first.
        entries[index].m_cache = &caches[index];
    }
    self.ResetAllocationOrder();
    return broadphase;
}

void Broadphase::Release()
{
    // Clears the current pool only if it is this broadphase's own, so a pool that another one has
    // made current since stays in use.
    if (m_blockPool != nullptr && ScratchBlockPool::GetCurrent() == m_blockPool)
        ScratchBlockPool::SetCurrent(nullptr);
    for (int32_t index = 0; index < m_regionCount; ++index)
        m_regions[index].Release();
    m_bodies.m_activeHead = nullptr;
    // With no free entry and a capacity of 0, AddBody answers failure from here on, even after
    // ResetAllocationOrder.
    m_bodies.m_freeHead = nullptr;
    m_bodies.m_registeredCount = 0;
    m_bodies.m_capacity = 0;
    m_itemCount = 0;
    m_forcedPairs.Clear();
    m_iteration = {};
}

void Broadphase::ResetAllocationOrder()
{
    BroadphaseBodies& table = m_bodies;
    table.m_activeHead = nullptr;
    table.m_freeHead = nullptr;
    table.m_resort = false;
    table.m_registeredCount = 0;
    // Both lists report to the same matrix, each under its own overlap flag, because a pair needs
    // an overlap on x and on z.
    table.m_x.Initialise(&table.m_pairs, PairMatrix::kOverlapX);
    table.m_z.Initialise(&table.m_pairs, PairMatrix::kOverlapZ);
    table.m_pairs.Reset();
    // Walking down from the last index and pushing each entry at the head leaves the lowest index
    // first: a capacity of 3 gives the chain 0, 1, 2, so the first body added gets row 0.
    for (int32_t index = table.m_capacity - 1; index >= 0; --index)
    {
        BodyEntry& entry = table.m_entries[index];
        entry.m_body = nullptr;
        entry.m_index = index;
        for (int32_t kind = 0; kind < BodyEntry::kEndpointCount; ++kind)
            InitialiseEndpoint(entry.m_endpoints[kind], index, kind, 0.0f);
        entry.m_previousActive = nullptr;
        entry.m_nextActive = table.m_freeHead;
        table.m_freeHead = &entry;
        entry.m_cache->Reset();
    }
    m_iteration = {};
}

BodyEntry* Broadphase::FindEntry(const PhysicsBody* body) const
{
    // The body's pointer can outlive its registration, since ResetAllocationOrder frees entries
    // without touching their bodies. The entry must therefore point back at the same body before
    // it is accepted.
    BodyEntry* const entry = body == nullptr ? nullptr : body->m_broadphaseEntry;
    return entry != nullptr && entry->m_body == body ? entry : nullptr;
}

int32_t Broadphase::AddBody(PhysicsBody* body)
{
    BroadphaseBodies& table = m_bodies;
    BodyEntry* const entry = table.m_freeHead;
    if (entry == nullptr || body == nullptr)
        return EPhysicsResult_Failure;
    // The free chain reuses m_nextActive, so the new head has to be read before that link is
    // rewritten for the active chain.
    table.m_freeHead = entry->m_nextActive;
    entry->m_body = body;
    body->m_broadphaseEntry = entry;
    entry->m_cache->Reset();
    entry->m_previousActive = nullptr;
    entry->m_nextActive = table.m_activeHead;
    if (table.m_activeHead != nullptr)
        table.m_activeHead->m_previousActive = entry;
    table.m_activeHead = entry;
    table.m_resort = true;

    // The values stand in endpoint-kind order, so kinds 0 and 1 go to the x list and 2 and 3 to
    // the z list. The y extent plays no part in the sweep.
    const float values[BodyEntry::kEndpointCount] = {body->m_aabbMin.x, body->m_aabbMax.x, body->m_aabbMin.z,
                                                     body->m_aabbMax.z};
    for (int32_t kind = 0; kind < BodyEntry::kEndpointCount; ++kind)
    {
        SweepEndpoint& endpoint = entry->m_endpoints[kind];
        // Initialising clears the links and the pending flag, so it has to come before AddPending.
        InitialiseEndpoint(endpoint, entry->m_index, kind, values[kind]);
        (kind < ESweepEndpointKind_MinZ ? table.m_x : table.m_z).AddPending(&endpoint);
    }
    ++table.m_registeredCount;
    return EPhysicsResult_Success;
}

void Broadphase::RemoveBody(PhysicsBody* body)
{
    BodyEntry* const entry = FindEntry(body);
    if (entry == nullptr)
        return;
    BroadphaseBodies& table = m_bodies;
    table.m_pairs.ClearBody(entry->m_index);
    for (int32_t kind = 0; kind < BodyEntry::kEndpointCount; ++kind)
        (kind < ESweepEndpointKind_MinZ ? table.m_x : table.m_z).Unlink(&entry->m_endpoints[kind]);

    // A collision pass walking the entries' caches carries on with the next entry.
    if (m_iteration.m_entry == entry)
    {
        // Has to happen while m_nextActive still names the next active entry; further down it
        // becomes a free-chain link, and the pass would walk into free entries.
        m_iteration.m_entry = entry->m_nextActive;
        m_iteration.m_index = 0;
    }
    if (entry->m_previousActive != nullptr)
        entry->m_previousActive->m_nextActive = entry->m_nextActive;
    else
        table.m_activeHead = entry->m_nextActive;
    if (entry->m_nextActive != nullptr)
        entry->m_nextActive->m_previousActive = entry->m_previousActive;
    entry->m_body = nullptr;
    entry->m_previousActive = nullptr;
    entry->m_nextActive = table.m_freeHead;
    table.m_freeHead = entry;
    entry->m_cache->Reset();
    body->m_broadphaseEntry = nullptr;
    --table.m_registeredCount;
}

void Broadphase::MoveEntryEndpoints(BodyEntry& entry)
{
    const PhysicsBody& body = *entry.m_body;
    SweepEndpoint* const endpoints = entry.m_endpoints;
    m_bodies.m_x.MoveInterval(&endpoints[ESweepEndpointKind_MinX], &endpoints[ESweepEndpointKind_MaxX],
                              body.m_aabbMin.x, body.m_aabbMax.x);
    m_bodies.m_z.MoveInterval(&endpoints[ESweepEndpointKind_MinZ], &endpoints[ESweepEndpointKind_MaxZ],
                              body.m_aabbMin.z, body.m_aabbMax.z);
}

void Broadphase::RefreshEntry(PhysicsBody* body)
{
    if (BodyEntry* const entry = FindEntry(body))
        MoveEntryEndpoints(*entry);
}

void Broadphase::ActivateEntry(PhysicsBody* body)
{
    if (BodyEntry* const entry = FindEntry(body))
        m_bodies.m_pairs.RefreshBody(entry->m_index);
}

void Broadphase::DeactivateEntry(PhysicsBody* body)
{
    if (BodyEntry* const entry = FindEntry(body))
        m_bodies.m_pairs.DropInactivePairs(entry->m_index);
}

void Broadphase::ResetCandidateCaches(PhysicsBody* body)
{
    if (BodyEntry* const entry = FindEntry(body))
        entry->m_cache->Reset();
}

void Broadphase::RefreshEndpoints()
{
    BroadphaseBodies& table = m_bodies;
    if (table.m_resort)
    {
        table.m_x.InsertPending();
        table.m_z.InsertPending();
        table.m_resort = false;
    }
    // Runs after the merge so that newly added entries are moved along with the rest, to boxes
    // that may have changed since AddBody.
    for (BodyEntry* entry = table.m_activeHead; entry != nullptr; entry = entry->m_nextActive)
        MoveEntryEndpoints(*entry);
}

void Broadphase::Refresh()
{
    // QueryRegionsDirect appends to the item buffer, so the count must be back at 0 before the
    // loop.
    m_itemCount = 0;
    m_forcedPairs.Clear();
    const StaticRegionSet regions = GetRegionSet();
    for (BodyEntry* entry = m_bodies.m_activeHead; entry != nullptr; entry = entry->m_nextActive)
    {
        PhysicsBody* const body = entry->m_body;
        if (IsMovingState(body->m_motion.m_state) && body->m_shapeSet != nullptr)
        {
            entry->m_cache->Fill(regions, body, body->m_aabbMin, body->m_aabbMax, EBroadphaseQueryFlag_All, false);
            // Appends to the shared item buffer what this body's box meets in single-cell regions;
            // the last argument leaves out the other regions.
            QueryRegionsDirect(body, EBroadphaseQueryFlag_All, body->m_aabbMin, body->m_aabbMax, true);
        }
        else if (entry->m_cache->m_top >= 0)
        {
            // A body that stopped moving or lost its shape set must not keep old candidates; a
            // cache whose m_top is already negative is left alone.
            entry->m_cache->Reset();
        }
    }
    RefreshEndpoints();
}

void Broadphase::ResetStaticItemValidity()
{
    m_staticItemBodies->ResetValidity();
}

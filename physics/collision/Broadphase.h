#pragma once

#include "physics/collision/BlobSlots.h"
#include "physics/collision/BodyPairMatrix.h"
#include "physics/collision/BroadphaseBodyEntry.h"
#include "physics/collision/EndpointList.h"
#include "physics/collision/ForcedPairList.h"
#include "physics/collision/PairItem.h"
#include "physics/collision/StaticRegionSet.h"

#include "core/maths/Vector4.h"

#include <cstddef>
#include <cstdint>

struct Broadphase;
struct PhysicsArena;
struct PhysicsBody;
struct PhysicsWorld;
struct ScratchBlockPool;
struct ScratchStack;
struct ShapeSet;
struct StaticItemBodyCache;
struct StaticRegion;

/// Bits of the flags of a broadphase query.
enum EBroadphaseQueryFlag : uint32_t
{
    /// Static items of ranged instances.
    EBroadphaseQueryFlag_RangedItems = 0x1,
    /// Static items of unranged instances.
    EBroadphaseQueryFlag_UnrangedItems = 0x2,
    EBroadphaseQueryFlag_StaticItems = 0x3,
    /// Registered bodies.
    EBroadphaseQueryFlag_Bodies = 0x4,
    EBroadphaseQueryFlag_All = 0x7,
};

/// The registered bodies: their entries, the two sorted endpoint lists and the pair matrix.
struct BroadphaseBodies
{
    static constexpr int32_t kQueryResultCapacity = 50;

    Broadphase* m_owner;
    PhysicsArena* m_allocator;
    /// One entry per body of the world's capacity; the matrix's rows.
    BodyEntry* m_entries;
    /// The entries' candidate caches (entry i owns cache i).
    ScratchStack* m_caches;
    int32_t m_capacity;
    /// Registered entries, newest first.
    BodyEntry* m_activeHead;
    BodyEntry* m_freeHead;
    /// Set while registered entries wait with pending endpoints.
    bool m_resort;
    SweepList m_x;
    SweepList m_z;
    PairMatrix m_pairs;
    int32_t m_registeredCount;
    /// Registered bodies found by the last query with EBroadphaseQueryFlag_Bodies.
    PairItem m_queryResults[kQueryResultCapacity];
    int32_t m_queryResultCount;
    int32_t m_queryReadIndex;
};

/// Where an iteration over the broadphase's candidates stands.
struct BroadphaseIteration
{
    /// EPairIterationState or EQueryIterationState.
    int32_t m_state;
    int32_t m_index;
    BodyEntry* m_entry;
};

/// Finds the pairs worth a collision test and the candidates of a query. Bodies are kept in an
/// incremental sort-and-sweep along x and z whose overlaps on both axes become pairs; static geometry
/// comes from the static regions through every body's candidate cache; static items become temporary
/// static bodies on request. One per world, carved from the world's block with every table it uses.
struct Broadphase
{
    static constexpr int32_t kItemBufferCapacity = 2000;
    static constexpr int32_t kForcedPairCapacity = ForcedPairList::kCapacity;
    static constexpr int32_t kBlobSlotCount = BlobSlots::kSlotCount;
    static constexpr int32_t kBodyQueryResultCapacity = BroadphaseBodies::kQueryResultCapacity;
    /// More bodies than the pair matrix can name cannot be registered.
    static constexpr int32_t kMaxBodyCapacity = PairMatrix::kMaxBodies;
    /// Grid of the normal regions before any region arrives.
    static constexpr float kInitialGridOrigin = -1.0f;
    static constexpr float kInitialGridCellSize = 2.0f;

    PhysicsArena* m_allocator;
    PhysicsWorld* m_world;
    /// m_regionCount slots, free while they hold no description.
    StaticRegion* m_regions;
    int32_t m_regionCount;
    BroadphaseBodies m_bodies;
    StaticRegionGrid m_normalGrid;
    StaticRegionGrid m_singleCellGrid;
    StaticItemBodyCache* m_staticItemBodies;
    /// Items of static regions queried without a cache, for one sub-step or one query.
    PairItem* m_itemBuffer;
    int32_t m_itemCount;
    ForcedPairList m_forcedPairs;
    BlobSlots m_blobSlots;
    BroadphaseIteration m_iteration;
    /// The item handed out for a pair of the pair matrix.
    PairItem m_bodyPairItem;
    /// Item storage of every candidate cache of the world.
    ScratchBlockPool* m_blockPool;

    // Creation.

    /// Bytes the broadphase takes from the arena for these capacities (every piece rounded to 16).
    static size_t GetMemorySize(int32_t bodyCapacity, int32_t regionCount);

    /// Carves and initialises the broadphase and makes its block pool the pool of every candidate
    /// cache; null when the arena is full or the capacity is beyond kMaxBodyCapacity.
    static Broadphase* Create(PhysicsArena& arena, PhysicsWorld& world, int32_t bodyCapacity, int32_t regionCount);

    /// World shutdown: forgets every entry and region and stops serving the candidate caches.
    void Release();

    // Bodies.

    /// Registers a body in the first free entry with pending endpoints; 2, or 1 when no entry is free.
    int32_t AddBody(PhysicsBody* body);
    /// Unregisters a body: its pairs, endpoints and cache go (nothing for a body without an entry).
    void RemoveBody(PhysicsBody* body);
    /// Re-reads the body's box into its four endpoints.
    void RefreshEntry(PhysicsBody* body);
    /// The body moves again: its overlapping pairs may get nodes.
    void ActivateEntry(PhysicsBody* body);
    /// The body came to rest: pairs that can no longer produce motion lose their nodes.
    void DeactivateEntry(PhysicsBody* body);
    /// Empties the body's candidate cache (its group changed).
    void ResetCandidateCaches(PhysicsBody* body);
    /// Re-chains every entry as free in array order with its cache reset (no body may be registered).
    void ResetAllocationOrder();
    int32_t GetRegisteredCount() const { return m_bodies.m_registeredCount; }

    // The sub-step.

    /// First work of every sub-step: empties the item buffer and the forced pairs, refills the
    /// candidate caches of moving bodies, merges pending endpoints and moves every entry's endpoints.
    void Refresh();
    /// Merges pending endpoints and moves every registered entry's endpoints to its body's box.
    void RefreshEndpoints();
    /// Start of a world step: static-item bodies must be rebuilt or claimed again.
    void ResetStaticItemValidity();

    // The collision-pass iterator: the item buffer, every active entry's cached items, the pairs of the
    // pair matrix, then the forced pairs. Items with a skip counter are counted down and passed over.
    PairItem* FirstPair();
    PairItem* NextPair();

    // The query iterator.

    /// Prepares a query of the box: static items of the regions through the caches (EBroadphaseQueryFlag
    /// bits 0-1), without caches directly from every region, and the registered bodies overlapping the
    /// box in x and z (bit 2).
    void BeginQuery(PhysicsBody* probe, uint32_t flags, const Vector4& boxMin, const Vector4& boxMax,
                    ScratchStack* cache1, ScratchStack* cache2, bool useCacheOnly);
    /// The query's candidates: the item buffer, cache 1's items, cache 2's items, the bodies found.
    PairItem* FirstCandidate(ScratchStack* cache1, ScratchStack* cache2);
    PairItem* NextCandidate(ScratchStack* cache1, ScratchStack* cache2);
    /// Ends an iteration early.
    void EndIteration();

    // Items, regions, blobs.

    /// The second body of an item: a body pair's second body, or the static-item body of a static item
    /// (null when the item is inactive or its shape set is missing).
    PhysicsBody* GetItemBody(const PairItem& item);
    /// A static item's 16-byte instance entry; null for a body pair.
    const void* GetItemEntry(const PairItem& item) const;
    /// The shape set a static item's id names; null when its blob slot is free or has no such entry.
    ShapeSet* GetShapeSet(uint16_t shapeSetId) const { return m_blobSlots.GetShapeSet(shapeSetId); }
    /// Drops every forced pair that involves the body.
    void RemoveForcedPairs(PhysicsBody* body) { m_forcedPairs.RemoveBody(body); }
    /// The regions and grids as candidate caches fill from them.
    StaticRegionSet GetRegionSet() const;
    /// Appends the items of every present region (or only the single-cell ones) overlapping the box to
    /// the item buffer; with a body, only for a body whose group meets group 0 or 3.
    void QueryRegionsDirect(PhysicsBody* body, uint32_t flags, const Vector4& boxMin, const Vector4& boxMax,
                            bool singleCellOnly);
    /// Whether region queries are made for the body at all.
    bool MayQueryRegions(const PhysicsBody* body) const;

private:
    BodyEntry* FindEntry(const PhysicsBody* body) const;
    void MoveEntryEndpoints(BodyEntry& entry);
    void CollectBodies(PhysicsBody* probe, const Vector4& boxMin, const Vector4& boxMax);
};

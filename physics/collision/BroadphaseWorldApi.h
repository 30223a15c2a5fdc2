#pragma once

#include <cstdint>

class DataBounds;
struct PhysicsBody;
struct PhysicsDataBlob;
struct PhysicsWorld;
struct StaticInstanceTable;

// What the game asks of the world's broadphase: forced pairs, static regions, physics data blobs and
// the collision-geometry generation. Status answers: 2 success, 1 failure.

/// Makes the pair {a, b} a candidate of the current collision pass (or of the next one, when added
/// outside a pass); 1 when 10 pairs are already stored.
int32_t AddForcedPair(PhysicsWorld& world, PhysicsBody* a, PhysicsBody* b);

/// Takes a static region in the first free slot: `data` starts with its description (which is also
/// the key for RemoveStaticRegion) and holds its quadtree; `instances` are the instances its items
/// name. 2 added; 1 when no slot is free or the data is refused (the slot stays free).
int32_t AddStaticRegion(PhysicsWorld& world, const DataBounds& data, const StaticInstanceTable& instances);

/// Frees the first region whose description is `key`: 2, or 1 when none is.
int32_t RemoveStaticRegion(PhysicsWorld& world, const void* key);

/// Stores a resolved blob in a slot (0-31), whose entries static items then name; 1 for a slot out of
/// range (nothing written).
int32_t RegisterDataBlob(PhysicsWorld& world, PhysicsDataBlob* blob, uint32_t slot);

/// Frees a slot; 1 for a slot out of range.
int32_t UnregisterDataBlob(PhysicsWorld& world, uint32_t slot);

/// Static collision changed: every candidate cache is rebuilt before it is used again.
void BumpGeometryGeneration();

/// Merges pending endpoints and moves every registered body's endpoints to its box, outside the
/// step (after the vehicles place their bodies).
void RefreshBroadphaseEndpoints(PhysicsWorld& world);

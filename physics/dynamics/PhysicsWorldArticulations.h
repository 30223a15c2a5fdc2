#pragma once

#include <cstddef>
#include <cstdint>

// What the world and its bodies ask of the articulation tables and the multibody solver. These are
// defined with the articulation code (Articulation*.cpp, Multibody*.cpp).

struct ArticulationLink;
struct ArticulationSystem;
struct PhysicsArena;
struct PhysicsWorld;

/// Bytes the articulation system takes from the world's arena for these capacities (every piece
/// rounded up to 16, as PhysicsArena::Allocate rounds).
size_t GetArticulationSystemMemorySize(int32_t articulations, int32_t linksPerArticulation, int32_t childrenPerLink);

/// Carves and initialises the articulation system (tables, free stacks); null when the arena is full.
ArticulationSystem* CreateArticulationSystem(PhysicsArena& arena, PhysicsWorld& world, int32_t articulations,
                                             int32_t linksPerArticulation, int32_t childrenPerLink);

/// World shutdown: destroys the active articulations, then forgets the tables. Null does nothing.
void ReleaseArticulationSystem(ArticulationSystem* system);

/// Sorts the free articulation records by address, so that a restarted level hands them out in the
/// same order. Null does nothing.
void SortFreeArticulationsByAddress(ArticulationSystem* system);

/// True for a link with a joint (hinge or slide, a root jointed to the world included).
bool IsJointedArticulationLink(const ArticulationLink* link);

/// Wakes every link of the link's articulation (state 101).
void WakeLinkArticulation(ArticulationLink* link);

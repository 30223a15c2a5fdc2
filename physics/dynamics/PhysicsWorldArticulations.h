#pragma once

#include <cstddef>
#include <cstdint>

// What the world and its bodies ask of the articulation tables and the multibody solver. These are
// defined with the articulation code (Articulation*.cpp, Multibody*.cpp).

struct ArticulationLink;
struct ArticulationSystem;
struct PhysicsArena;
struct PhysicsBody;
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

/// Takes a body that is being removed from the world out of its articulation, so that the
/// articulation never steps a body that went back to the pool. A leaf simply leaves (an
/// articulation left without links is freed). A body with children cannot leave alone: the whole
/// articulation is taken apart, every other member staying in the world as a plain body. Answers
/// the number of other links that lost their articulation that way (0 for a leaf or a plain body).
int32_t TakeRemovedBodyOutOfArticulation(PhysicsBody& body);

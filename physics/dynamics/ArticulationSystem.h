#pragma once

#include "physics/dynamics/Articulation.h"
#include "physics/dynamics/ArticulationLink.h"

#include <cstddef>
#include <cstdint>

struct PhysicsArena;
struct PhysicsWorld;

/// The world's articulation tables: fixed arrays of articulation and link records carved from the
/// world's block, each with a stack of free records, and the list of active articulations in the
/// order they were created (the order in which the step runs them).
struct ArticulationSystem
{
    /// The game's capacities.
    static constexpr int32_t kGameArticulations = 20;
    static constexpr int32_t kGameLinksPerArticulation = 10;
    static constexpr int32_t kGameChildrenPerLink = 8;

    PhysicsArena* m_arena;
    PhysicsWorld* m_world;
    Articulation* m_articulations;
    /// Free articulation records; the next one handed out is the last element.
    Articulation** m_freeArticulations;
    int32_t m_freeArticulationCount;
    /// Active articulations in creation order.
    Articulation** m_activeArticulations;
    int32_t m_activeCount;
    ArticulationLink* m_links;
    /// Free link records; the next one handed out is the last element.
    ArticulationLink** m_freeLinks;
    int32_t m_freeLinkCount;
    int32_t m_linkCapacity;
    int32_t m_articulationCapacity;
    int32_t m_linksPerArticulation;
    int32_t m_childrenPerLink;

    static size_t GetMemorySize(int32_t articulations, int32_t linksPerArticulation, int32_t childrenPerLink);

    /// Carves the system and all its tables; null when the arena is full or a capacity is negative.
    static ArticulationSystem* Create(PhysicsArena& arena, PhysicsWorld& world, int32_t articulations,
                                      int32_t linksPerArticulation, int32_t childrenPerLink);

    /// True when another articulation with its root link can be made.
    bool CanCreate() const;

    /// A free articulation record appended to the active list with no links, or null when none is left.
    Articulation* TakeArticulation();
    /// Takes an active record out of the active list (keeping the order of the rest) and frees it.
    void ReturnArticulation(Articulation* articulation);

    /// A free link record with the default joint parameters and no parent, children or articulation;
    /// null when none is left.
    ArticulationLink* TakeLink();
    void ReturnLink(ArticulationLink* link);

    int32_t GetLinksInUse() const { return m_linkCapacity - m_freeLinkCount; }
    int32_t GetActiveCount() const { return m_activeCount; }
    Articulation* GetActive(int32_t index) const { return m_activeArticulations[index]; }
};

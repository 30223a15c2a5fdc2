#pragma once

#include <cstdint>

struct ArticulationSystem;
struct PhysicsBody;

/// A tree of bodies joined by hinges and slides under a free or world-jointed root. The arrays hold
/// one entry per possible link; link 0 is the root and every link comes after its parent.
struct Articulation
{
    int32_t m_linkCount;
    /// 1 while the record is in the active list, 0 while it is free.
    int32_t m_active;
    /// Alternates each sub-step: the accelerations are solved on every second one.
    int32_t m_solveParity;
    ArticulationSystem* m_system;
    float* m_jointAngles;
    float* m_jointRates;
    PhysicsBody** m_links;

    PhysicsBody* GetLink(int32_t index) const { return m_links[index]; }
    PhysicsBody* GetRoot() const { return m_links[0]; }
};

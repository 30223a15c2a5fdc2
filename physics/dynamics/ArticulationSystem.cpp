/*
 * Lays out a world's articulation tables in an arena block and hands their records out and back
 * without further allocation. Create carves the arrays in one pass and fills two stacks of free
 * pointers. The Take methods pop a record from the end of a stack and the Return methods push it
 * back, while active articulations are also kept in a list whose order is preserved. The plain
 * functions at the end wrap this for the world and cope with a null system or link. GetMemorySize
 * has to follow the same layout as Create, so a table added to one must be added to the other.
 */
#include "physics/dynamics/ArticulationSystem.h"

#include "physics/dynamics/ArticulationApi.h"
#include "physics/dynamics/JointFrame.h"
#include "physics/dynamics/MultibodySolver.h"
#include "physics/world/PhysicsArena.h"
#include "physics/world/PhysicsBody.h"
#include "physics/dynamics/PhysicsWorldArticulations.h"

#include <algorithm>
#include <functional>

namespace
{
// Defaults of a link record when it is taken.
constexpr float kDefaultStiffness = 10.0f;
constexpr float kDefaultDamping = 1.0f;
constexpr float kDefaultLowerLimit = -30.0f;
constexpr float kDefaultUpperLimit = 30.0f;

// Rounding applies to one array at a time, so a total must call this once per carved array;
// rounding the summed bytes once could come out too small.
template <typename T>
size_t PieceSize(int32_t count)
{
    return PhysicsArena::RoundUp(sizeof(T) * static_cast<size_t>(count));
}

/// Carves `count` records; false when the arena has no room.
template <typename T>
bool Carve(PhysicsArena& arena, int32_t count, T*& out)
{
    out = arena.AllocateArray<T>(static_cast<size_t>(count));
    return out != nullptr;
}

// Leaves m_system and the five child arrays alone: Create sets those once and they stay with the
// record through every reuse. Setting m_childCount to zero is what retires old child entries,
// whose contents are not cleared.
void ResetLink(ArticulationLink& link)
{
    const Vector4 zero(0.0f, 0.0f, 0.0f, 0.0f);
    link.m_parentOrigin = zero;
    link.m_parentAxis = zero;
    link.m_parentReference = zero;
    link.m_leverTerm = zero;
    link.m_invertedChildFrame = Matrix44::Identity();
    link.m_parentFrame = Matrix44::Identity();
    link.m_jointAxis = zero;
    link.m_parentToLink.m_frame = Matrix44::Identity();
    link.m_jointFrame.m_frame = Matrix44::Identity();
    link.m_jointLever = zero;
    link.m_centripetalVector = zero;
    link.m_articulatedInertia = SpatialMatrix::Zero();
    const SpatialVector none = SpatialVector::Zero();
    link.m_biasForce = none;
    link.m_velocityProduct = none;
    link.m_spatialAxis = none;
    link.m_acceleration = none;
    link.m_inertiaTimesAxis = none;
    link.m_inertiaTimesVelocityProduct = none;
    link.m_impulseInertiaTimesAxis = none;
    link.m_impulseAxisOverD = none;
    link.m_velocityChange = none;
    link.m_articulation = nullptr;
    link.m_index = 0;
    link.m_parent = nullptr;
    link.m_jointType = EJointType_Free;
    // Slot 0 is a valid child index, so -1 stands for a link that fills no slot of a parent.
    link.m_childIndex = -1;
    link.m_childCount = 0;
    link.m_jointStiffness = kDefaultStiffness;
    link.m_jointDamping = kDefaultDamping;
    link.m_jointLowerLimit = kDefaultLowerLimit;
    link.m_jointUpperLimit = kDefaultUpperLimit;
    link.m_jointRestAngle = 0.0f;
    link.m_jointLimitRestitution = 0.0f;
    link.m_jointHighSpeedFactor = 0.0f;
    link.m_blocksImpulses = 0;
    link.m_inverseD = 0.0f;
    link.m_jointBias = 0.0f;
    link.m_jointTorque = 0.0f;
    link.m_jointAcceleration = 0.0f;
    link.m_rateChange = 0.0f;
    link.m_motorMode = EJointMotorMode_Spring;
    link.m_motorTarget = 0.0f;
    link.m_motorGain = 0.0f;
    link.m_motorDamping = 0.0f;
    link.m_motorRamp = 0.0f;
    link.m_motorError = 0.0f;
    link.m_motorStarted = 0.0f;
}
} // namespace

// False for EJointType_Free, the type a link has straight after ResetLink, so a new link counts as
// unjointed until its type is set.
bool ArticulationLink::IsJointed() const
{
    return m_jointType == EJointType_Hinge || m_jointType == EJointType_Slide;
}

// Goes through the parent body to that body's own link. The result is null for a link without a
// parent, and also when the parent body carries no link.
ArticulationLink* ArticulationLink::GetParentLink() const
{
    return m_parent != nullptr ? m_parent->m_link : nullptr;
}

// Adds up the pieces Create carves. With 20 articulations of 10 links and 8 children there are 200
// link records, 3 arrays for each articulation (60 pieces) and 5 for each link (1000 pieces). A
// negative capacity gives 0, matching the null that Create returns for it.
size_t ArticulationSystem::GetMemorySize(int32_t articulations, int32_t linksPerArticulation, int32_t childrenPerLink)
{
    if (articulations < 0 || linksPerArticulation < 0 || childrenPerLink < 0)
        return 0;
    const int32_t links = articulations * linksPerArticulation;
    size_t size = PieceSize<ArticulationSystem>(1);
    size += PieceSize<Articulation>(articulations);
    // Two pointer lists of equal length, the free stack and the active list, because either may
    // have to hold every articulation.
    size += 2 * PieceSize<Articulation*>(articulations);
    size += static_cast<size_t>(articulations)
        * (2 * PieceSize<float>(linksPerArticulation) + PieceSize<PhysicsBody*>(linksPerArticulation));
    size += PieceSize<ArticulationLink>(links);
    size += PieceSize<ArticulationLink*>(links);
    // One array of child pointers and four of vectors: origins, axes, references and levers.
    size += static_cast<size_t>(links) * (PieceSize<PhysicsBody*>(childrenPerLink) + 4 * PieceSize<Vector4>(childrenPerLink));
    return size;
}

ArticulationSystem* ArticulationSystem::Create(PhysicsArena& arena, PhysicsWorld& world, int32_t articulations,
                                               int32_t linksPerArticulation, int32_t childrenPerLink)
{
    if (articulations < 0 || linksPerArticulation < 0 || childrenPerLink < 0)
        return nullptr;
    ArticulationSystem* system = nullptr;
    if (!Carve(arena, 1, system))
        return nullptr;
    system->m_arena = &arena;
    system->m_world = &world;
    system->m_articulationCapacity = articulations;
    system->m_linksPerArticulation = linksPerArticulation;
    system->m_childrenPerLink = childrenPerLink;
    system->m_linkCapacity = articulations * linksPerArticulation;
    system->m_activeCount = 0;

    if (!Carve(arena, articulations, system->m_articulations) || !Carve(arena, articulations, system->m_freeArticulations)
        || !Carve(arena, articulations, system->m_activeArticulations))
        return nullptr;
    for (int32_t i = 0; i < articulations; ++i)
    {
        Articulation& articulation = system->m_articulations[i];
        articulation.m_linkCount = 0;
        articulation.m_active = 0;
        articulation.m_solveParity = 0;
        articulation.m_system = system;
        if (!Carve(arena, linksPerArticulation, articulation.m_jointAngles)
            || !Carve(arena, linksPerArticulation, articulation.m_jointRates)
            || !Carve(arena, linksPerArticulation, articulation.m_links))
            return nullptr;
        // Record 0 is handed out first.
        system->m_freeArticulations[articulations - 1 - i] = &articulation;
    }
    // The stack is full at this point, so its count equals the capacity and the active list is
    // empty.
    system->m_freeArticulationCount = articulations;

    const int32_t links = system->m_linkCapacity;
    if (!Carve(arena, links, system->m_links) || !Carve(arena, links, system->m_freeLinks))
        return nullptr;
    for (int32_t i = 0; i < links; ++i)
    {
        ArticulationLink& link = system->m_links[i];
        link.m_system = system;
        if (!Carve(arena, childrenPerLink, link.m_children) || !Carve(arena, childrenPerLink, link.m_childOrigins)
            || !Carve(arena, childrenPerLink, link.m_childAxes) || !Carve(arena, childrenPerLink, link.m_childReferences)
            || !Carve(arena, childrenPerLink, link.m_childLevers))
            return nullptr;
        // Runs after the child arrays are carved, which is fine because the reset does not touch
        // them or m_system.
        ResetLink(link);
        // Filled from the back as above: with 200 links, record 0 lands at index 199, the element
        // TakeLink pops first.
        system->m_freeLinks[links - 1 - i] = &link;
    }
    system->m_freeLinkCount = links;
    return system;
}

// Asks for one articulation record and one link record, since an articulation starts with its root
// link. After ReleaseArticulationSystem has zeroed the counts and capacities this answers false.
bool ArticulationSystem::CanCreate() const
{
    return m_activeCount < m_articulationCapacity && m_freeArticulationCount > 0 && GetLinksInUse() < m_linkCapacity
        && m_freeLinkCount > 0;
}

// Appending at the end is what makes the active list run in creation order.
Articulation* ArticulationSystem::TakeArticulation()
{
    if (m_freeArticulationCount == 0 || m_activeCount >= m_articulationCapacity)
        return nullptr;
    Articulation* articulation = m_freeArticulations[--m_freeArticulationCount];
    articulation->m_linkCount = 0;
    articulation->m_active = 1;
    articulation->m_solveParity = 0;
    m_activeArticulations[m_activeCount++] = articulation;
    return articulation;
}

// A record that is already free has m_active at 0 and is ignored, so a repeated return cannot push
// it onto the stack twice.
void ArticulationSystem::ReturnArticulation(Articulation* articulation)
{
    if (articulation == nullptr || articulation->m_active == 0)
        return;
    Articulation** const end = m_activeArticulations + m_activeCount;
    Articulation** const found = std::find(m_activeArticulations, end, articulation);
    if (found == end)
        return;
    // Closes the gap by shifting instead of moving the last element into it: returning A from A,
    // B, C leaves B, C. A swap would change the order in which the step runs the remaining
    // articulations.
    std::copy(found + 1, end, found);
    --m_activeCount;
    articulation->m_active = 0;
    articulation->m_linkCount = 0;
    m_freeArticulations[m_freeArticulationCount++] = articulation;
}

// The reset happens on taking, so whatever the last user left in the record is gone before the
// next one sees it.
ArticulationLink* ArticulationSystem::TakeLink()
{
    if (m_freeLinkCount == 0)
        return nullptr;
    ArticulationLink* link = m_freeLinks[--m_freeLinkCount];
    ResetLink(*link);
    return link;
}

// Clears just the ties to other records and leaves the rest to the reset in TakeLink. The caller
// must hand a link back once per take; the capacity test merely keeps the stack within its array.
void ArticulationSystem::ReturnLink(ArticulationLink* link)
{
    if (link == nullptr || m_freeLinkCount >= m_linkCapacity)
        return;
    link->m_articulation = nullptr;
    link->m_parent = nullptr;
    link->m_childCount = 0;
    m_freeLinks[m_freeLinkCount++] = link;
}

// The world's view of the tables.

size_t GetArticulationSystemMemorySize(int32_t articulations, int32_t linksPerArticulation, int32_t childrenPerLink)
{
    return ArticulationSystem::GetMemorySize(articulations, linksPerArticulation, childrenPerLink);
}

ArticulationSystem* CreateArticulationSystem(PhysicsArena& arena, PhysicsWorld& world, int32_t articulations,
                                             int32_t linksPerArticulation, int32_t childrenPerLink)
{
    return ArticulationSystem::Create(arena, world, articulations, linksPerArticulation, childrenPerLink);
}

// The loop ends because destroying an articulation takes it off the active list, so m_activeCount
// has to fall on each pass. The records themselves remain in the arena.
void ReleaseArticulationSystem(ArticulationSystem* system)
{
    if (system == nullptr)
        return;
    // The last active one first, so that the others keep their places while they wait.
    while (system->m_activeCount > 0)
        DestroyArticulation(*system->m_world, system->m_activeArticulations[system->m_activeCount - 1]);
    // With no free records and no capacity left, CanCreate is false and both Take methods return
    // null from here on.
    system->m_freeArticulationCount = 0;
    system->m_freeLinkCount = 0;
    system->m_articulationCapacity = 0;
    system->m_linkCapacity = 0;
}

// Returned records pile up in the order they came back. Sorting makes the next hand-outs depend on
// which records are free and not on the order of earlier returns. The link stack is not sorted.
void SortFreeArticulationsByAddress(ArticulationSystem* system)
{
    if (system == nullptr)
        return;
    // Handed out from the end: the lowest address goes last.
    std::sort(system->m_freeArticulations, system->m_freeArticulations + system->m_freeArticulationCount,
              std::greater<Articulation*>());
}

bool IsJointedArticulationLink(const ArticulationLink* link)
{
    return link != nullptr && link->IsJointed();
}

// A link that belongs to no articulation, such as one just reset or returned, is passed over.
void WakeLinkArticulation(ArticulationLink* link)
{
    if (link != nullptr && link->m_articulation != nullptr)
        WakeArticulation(*link->m_articulation);
}

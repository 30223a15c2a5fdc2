/*
 * Owns the memory and the lifetime of the game's physics world and offers it as a registered
 * service. Initialise allocates a block, creates the world in it and then applies the game's group
 * pairs, surface materials and pass-through surface. Step advances that world, and does nothing
 * while there is none.
 */
#include "physics/world/PhysicsWorldService.h"

#include "physics/world/PhysicsArena.h"
#include "physics/world/PhysicsResult.h"
#include "physics/world/PhysicsWorld.h"

#include "core/registry/ObjectCreators.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"

#include <new>

namespace
{
/// One row of the game's group-pair settings.
struct GroupPairSetting
{
    // The order of the two groups does not matter, because SetGroupPair writes both halves: {5, 4}
    // also sets [4][5].
    int32_t m_groupA;
    int32_t m_groupB;
    int32_t m_value;
};

constexpr int32_t kNever = PhysicsWorld::kGroupPairNever;
constexpr int32_t kRespond = PhysicsWorld::kGroupPairRespond;

/// The game's settings in the order they are made: later settings overwrite earlier ones.
constexpr GroupPairSetting kGameGroupPairs[] = {
    {0, 0, kNever},   {0, 1, kRespond}, {0, 2, kRespond}, {0, 3, kRespond}, {0, 4, kNever},   {0, 5, kRespond},
    {0, 6, kRespond}, {0, 7, kRespond}, {1, 1, kRespond}, {1, 2, kRespond}, {1, 3, kRespond}, {1, 4, kRespond},
    {1, 5, kRespond}, {1, 6, kRespond}, {1, 7, kRespond}, {2, 2, kNever},   {2, 3, kNever},   {2, 4, kNever},
    {2, 5, kNever},   {2, 6, kNever},   {2, 7, kRespond}, {3, 3, kNever},   {3, 4, kNever},   {3, 5, kNever},
    {3, 6, kNever},   {3, 7, kRespond}, {5, 4, kRespond}, {5, 5, kRespond}, {5, 6, kNever},   {5, 7, kRespond},
    {4, 4, kNever},   {4, 6, kNever},   {4, 7, kRespond}, {6, 6, kRespond}, {6, 7, kRespond}, {7, 7, kRespond},
};
} // namespace

// The world lives inside the block, so it is shut down before the memory is freed. Shutdown
// accepts the null world left by a failed or absent Initialise.
PhysicsWorldService::~PhysicsWorldService()
{
    PhysicsWorld::Shutdown(m_world);
    m_world = nullptr;
    delete[] m_memory;
    m_memory = nullptr;
}

PhysicsWorld* PhysicsWorldService::GetWorld()
{
    return m_world;
}

void PhysicsWorldService::Initialise(float fixedStep)
{
    if (m_memory != nullptr)
    {
        // One world per service: a second call would lose the first block.
        return;
    }
    m_fixedStep = fixedStep;
    const size_t size = PhysicsWorld::GetMemorySize(kBodyCapacity, kStaticRegionCapacity, kArticulationCapacity,
                                                    kLinksPerArticulation, kChildrenPerLink);
    // The extra bytes make room for moving the start up to an aligned address while still leaving
    // `size` bytes behind it.
    m_memory = new (std::nothrow) uint8_t[size + PhysicsArena::kAlignment];
    if (m_memory == nullptr)
    {
        return;
    }
    // The next multiple of 16 above the raw address: always 1 to 16 bytes in.
    const uintptr_t raw = reinterpret_cast<uintptr_t>(m_memory);
    // A raw address with remainder 8 moves up by 16 - 8 = 8 bytes; one already aligned moves by
    // the full 16. m_memory keeps the raw address, which delete[] needs.
    uint8_t* const block = m_memory + (PhysicsArena::kAlignment - raw % PhysicsArena::kAlignment);
    const Vector4 gravity{0.0f, kGravityY, 0.0f, 0.0f};
    // On failure Create leaves m_world null, and the block stays owned until the destructor runs.
    if (PhysicsWorld::Create(block, size, kBodyCapacity, kStaticRegionCapacity, gravity, m_fixedStep, m_world,
                             kArticulationCapacity, kLinksPerArticulation, kChildrenPerLink)
        != EPhysicsResult_Success)
    {
        return;
    }
    SetGameGroupPairs(*m_world);
    m_world->SetSurfaceMaterialCallback(&SurfaceMaterialCallback);
    m_world->SetPassThroughSurface(kPassThroughSurface);
}

// The caller's elapsed time is ignored: each call advances the world by m_fixedStep, so simulated
// time follows the number of calls.
void PhysicsWorldService::Step(float)
{
    if (m_world != nullptr)
    {
        m_world->Step(m_fixedStep);
    }
}

// The table covers groups 0-7; pairs with a group from 8 to 15 keep the respond value a new world
// starts with.
void PhysicsWorldService::SetGameGroupPairs(PhysicsWorld& world)
{
    for (const GroupPairSetting& setting : kGameGroupPairs)
    {
        world.SetGroupPair(setting.m_groupA, setting.m_groupB, setting.m_value);
    }
}

// Registers a creator function under the service number, not a finished service object.
static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<PhysicsWorldService>, kPhysicsWorldServiceNumber);
}};

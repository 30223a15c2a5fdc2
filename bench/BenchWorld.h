#pragma once

#include "core/maths/Vector4.h"
#include "physics/PhysicsWorld.h"
#include "physics/PhysicsWorldService.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

/// The physics benchmarks' world: the game's capacities, gravity and fixed step, made in a
/// 16-aligned block of its own; ends the program when it cannot be made.
class BenchWorld
{
public:
    static constexpr int32_t kBodies = PhysicsWorldService::kBodyCapacity;
    static constexpr int32_t kStaticRegions = PhysicsWorldService::kStaticRegionCapacity;
    static constexpr int32_t kArticulations = PhysicsWorldService::kArticulationCapacity;
    static constexpr int32_t kLinksPerArticulation = PhysicsWorldService::kLinksPerArticulation;
    static constexpr int32_t kChildrenPerLink = PhysicsWorldService::kChildrenPerLink;
    static constexpr float kFixedStep = 1.0f / 120.0f;   ///< seconds

    BenchWorld()
        : m_size(PhysicsWorld::GetMemorySize(kBodies, kStaticRegions, kArticulations, kLinksPerArticulation,
                                             kChildrenPerLink)),
          m_block(new (std::align_val_t{16}) uint8_t[m_size])
    {
        PhysicsWorld::Create(m_block, m_size, kBodies, kStaticRegions, Vector4(0.0f, -10.0f, 0.0f, 0.0f), kFixedStep,
                             m_world, kArticulations, kLinksPerArticulation, kChildrenPerLink);
        if (m_world == nullptr)
            std::abort();
    }
    ~BenchWorld()
    {
        PhysicsWorld::Shutdown(m_world);
        ::operator delete[](m_block, std::align_val_t{16});
    }
    BenchWorld(const BenchWorld&) = delete;
    BenchWorld& operator=(const BenchWorld&) = delete;

    PhysicsWorld* Get() const { return m_world; }

private:
    size_t m_size;
    uint8_t* m_block;
    PhysicsWorld* m_world = nullptr;
};

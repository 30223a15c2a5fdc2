#pragma once

#include "core/maths/Vector4.h"
#include "physics/collision/BroadphaseWorldApi.h"
#include "physics/collision/PhysicsDataBlob.h"
#include "physics/world/PhysicsWorld.h"
#include "physics/world/PhysicsWorldService.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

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

    /// Registers a written physics blob in slot 0 (its words are kept here); ends the program when
    /// it does not resolve or register.
    PhysicsDataBlob* RegisterBlob(const std::vector<uint8_t>& bytes)
    {
        m_blobWords.assign((bytes.size() + 3) / 4, 0u);
        std::memcpy(m_blobWords.data(), bytes.data(), bytes.size());
        PhysicsDataBlob* blob = nullptr;
        if (!PhysicsDataBlob::Resolve(m_blobWords.data(), bytes.size(), blob) ||
            RegisterDataBlob(*m_world, blob, 0) != kRegistered)
            std::abort();
        return blob;
    }

private:
    /// What RegisterDataBlob answers when the blob is stored.
    static constexpr int32_t kRegistered = 2;

    std::vector<uint32_t> m_blobWords;
    size_t m_size;
    uint8_t* m_block;
    PhysicsWorld* m_world = nullptr;
};

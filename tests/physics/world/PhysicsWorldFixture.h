/*
 * Gives a test a live PhysicsWorld in heap memory that the test owns. The capacities are turned
 * into a byte count, a 16-aligned block of that count is allocated, and the world is created
 * inside it. The world therefore lives no longer than the block: at the end of the scope it is
 * shut down first and its memory is freed after.
 */
#pragma once

#include "physics/world/PhysicsWorld.h"
#include "physics/world/PhysicsResult.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

/// A world block from the heap, 16-aligned, released with the fixture.
class PhysicsWorldBlock
{
public:
    explicit PhysicsWorldBlock(size_t size) : m_size(size), m_memory(new (std::align_val_t{16}) uint8_t[size]) {}
    // Memory from the aligned new[] must go back through the aligned delete[] with the same
    // alignment; a plain delete[] would be undefined behaviour.
    ~PhysicsWorldBlock() { ::operator delete[](m_memory, std::align_val_t{16}); }
    PhysicsWorldBlock(const PhysicsWorldBlock&) = delete;
    PhysicsWorldBlock& operator=(const PhysicsWorldBlock&) = delete;

    uint8_t* Data() const { return m_memory; }
    size_t Size() const { return m_size; }

private:
    size_t m_size;
    uint8_t* m_memory;
};

/// Capacities of a small test world.
struct PhysicsWorldCapacities
{
    int32_t m_bodies = 8;
    int32_t m_staticRegions = 2;
    int32_t m_articulations = 2;
    int32_t m_linksPerArticulation = 4;
    int32_t m_childrenPerLink = 2;

    size_t GetMemorySize() const
    {
        return PhysicsWorld::GetMemorySize(m_bodies, m_staticRegions, m_articulations, m_linksPerArticulation,
                                           m_childrenPerLink);
    }
};

/// A world made with PhysicsWorld::Create in a block of exactly the size it asks for; shut down at the end.
class ScopedPhysicsWorld
{
public:
    static constexpr float kFixedStep = 1.0f / 120.0f;

    explicit ScopedPhysicsWorld(const PhysicsWorldCapacities& capacities = {},
                                const Vector4& gravity = {0.0f, -10.0f, 0.0f, 0.0f})
        : m_block(capacities.GetMemorySize())
    {
        // A failed creation is only stored, not reported, so a test checks Get() or
        // GetCreateResult() before it uses operator->.
        m_result = PhysicsWorld::Create(m_block.Data(), m_block.Size(), capacities.m_bodies, capacities.m_staticRegions,
                                        gravity, kFixedStep, m_world, capacities.m_articulations,
                                        capacities.m_linksPerArticulation, capacities.m_childrenPerLink);
    }
    // Members are destroyed after this body has run, so m_block still holds the world's memory
    // here.
    ~ScopedPhysicsWorld() { PhysicsWorld::Shutdown(m_world); }
    ScopedPhysicsWorld(const ScopedPhysicsWorld&) = delete;
    ScopedPhysicsWorld& operator=(const ScopedPhysicsWorld&) = delete;

    PhysicsWorld* Get() const { return m_world; }
    PhysicsWorld* operator->() const { return m_world; }
    int32_t GetCreateResult() const { return m_result; }

private:
    PhysicsWorldBlock m_block;
    PhysicsWorld* m_world = nullptr;
    int32_t m_result = 0;
};

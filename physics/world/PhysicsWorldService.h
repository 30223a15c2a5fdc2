#pragma once

#include "core/registry/ServiceTypes.h"

#include <cstdint>

struct PhysicsWorld;

/// Service number of the physics world service.
inline constexpr int kPhysicsWorldServiceNumber = 35;

/// Owns the physics world: takes its memory block, creates it with the game's capacities and rules,
/// and steps it by one fixed sub-step per world step. Service 35; main thread only.
class PhysicsWorldService
{
public:
    /// Capacities the game creates its world with.
    static constexpr int32_t kBodyCapacity = 80;
    static constexpr int32_t kStaticRegionCapacity = 9;
    static constexpr int32_t kArticulationCapacity = 20;
    static constexpr int32_t kLinksPerArticulation = 10;
    static constexpr int32_t kChildrenPerLink = 8;
    /// Gravity of the game's world, m/s^2 along y.
    static constexpr float kGravityY = -10.0f;
    /// Surface id that rays and contacts see through in the game.
    static constexpr int32_t kPassThroughSurface = 17;

    PhysicsWorldService() = default;
    /// Shuts the world down and frees its block.
    virtual ~PhysicsWorldService();
    PhysicsWorldService(const PhysicsWorldService&) = delete;
    PhysicsWorldService& operator=(const PhysicsWorldService&) = delete;

    /// The world made by Initialise; null before it (or when its memory could not be had).
    virtual PhysicsWorld* GetWorld();

    /// Creates the world with the game's capacities, gravity, group-pair table, surface material hook
    /// and pass-through surface; `fixedStep` is the length of every step. Called once per service.
    virtual void Initialise(float fixedStep);

    /// Advances the world by exactly one fixed step; the argument is not used (the game speed changes
    /// how often steps run, never their length).
    virtual void Step(float unused);

    float GetFixedStep() const { return m_fixedStep; }

private:
    /// Fills the game's group-pair table (groups 0-7; 8-15 keep 2 with everything).
    static void SetGameGroupPairs(PhysicsWorld& world);

    PhysicsWorld* m_world = nullptr;
    /// The raw block from the heap; the world starts at the next multiple of 16 inside it.
    uint8_t* m_memory = nullptr;
    float m_fixedStep = 0.0f;
};

TAMSOL_SERVICE_TYPE(kPhysicsWorldServiceNumber, PhysicsWorldService);

#pragma once

#include "core/maths/Vector4.h"
#include "core/registry/ServiceTypes.h"
#include "world/WorldServiceIds.h"

#include <cstdint>

class ChunkManager;
class GroundGrid;
struct GroundSample;

/// The ground under one point as the last query found it.
struct GroundQueryResult
{
    /// w 0.
    Vector4 m_normal{0.0f, 1.0f, 0.0f, 0.0f};
    float m_queryHeight = 0.0f;
    /// -500: none.
    float m_groundHeight = -500.0f;
    /// The highest surface of type 17 found; -500: none.
    float m_type17Height = -500.0f;
    uint32_t m_surfaceType = 0;
    uint32_t m_reserved = 0;
};

/// Service 92: which ground lies under a point (height, normal and surface type) over the ground
/// data of the loaded level sections, in the ground data manager's list order. It keeps no state
/// beyond the one shared result record. The in-game state makes it on enter and installs its query
/// as the physics world's ground callback.
class GroundBsp
{
public:
    static constexpr float kNoGround = -500.0f;
    /// Points farther than this from the city's centre on x or z have no ground.
    static constexpr float kWorldLimit = 5760.0f;
    static constexpr uint32_t kType17 = 17;
    /// The loaded ground chunks looked at, at most.
    static constexpr uint32_t kMaxChunks = 9;

    GroundBsp() = default;
    /// Holds nothing to release: the in-game state gives its memory back without running it.
    virtual ~GroundBsp() = default;
    GroundBsp(const GroundBsp&) = delete;
    GroundBsp& operator=(const GroundBsp&) = delete;

    /// Finds the ground data manager (service 55).
    virtual void Enter();

    /// The ground height under the position; -500 when none.
    float GetHeightBelow(const Vector4& position);
    /// Height, normal and surface type under the position, in the shared result record.
    const GroundQueryResult& QueryGround(const Vector4& position);
    const GroundQueryResult& GetResult() const { return m_result; }

    /// Reads from this manager's handlers instead of the registered one's (null: none).
    void SetChunkSource(const ChunkManager* manager) { m_manager = manager; }
    /// Reads from these grids in this order instead of a manager's handlers.
    void SetGrids(const GroundGrid* const* grids, uint32_t count);

    /// The ground callback the physics world calls: the made service's QueryGround.
    static void PhysicsGround(const Vector4& point, GroundSample& out);
    /// The service as made, or null.
    static GroundBsp* GetMade();

private:
    template <typename Accept>
    void Visit(float x, float z, Accept&& accept) const;

    GroundQueryResult m_result;
    const ChunkManager* m_manager = nullptr;
    const GroundGrid* const* m_grids = nullptr;
    uint32_t m_gridCount = 0;
};

TAMSOL_SERVICE_TYPE(EWorldService_GroundBsp, GroundBsp);

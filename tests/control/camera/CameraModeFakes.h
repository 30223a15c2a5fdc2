#pragma once

#include "tests/support/characters/IdleCharacter.h"
#include "control/camera/modes/CameraProbe.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/app/seams/DrawModeHolder.h"
#include "core/maths/Matrix44.h"
#include "core/registry/ObjectPool.h"
#include "tests/support/vehicles/LeastVehicleBody.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/VehicleHitchMessages.h"
#include "world/seams/SimulationSeams.h"

#include <cmath>
#include <vector>

/// A vehicle standing where the test puts it, with a definition whose chase anchor (17) the test
/// sets, and a draw mode the bonnet camera may change.
class CameraFakeVehicle : public LeastVehicleBody, public DrawModeHolder
{
public:
    CameraFakeVehicle()
    {
        m_definition = &m_ownDefinition;
        SetChaseAnchor(Vector4{0.0f, 2.0f, -6.0f, 0.0f});
        m_matrix = Matrix44::Identity();
    }

    /// Anchor 17 (through the handling values that move it).
    void SetChaseAnchor(const Vector4& point)
    {
        HandlingBlock& handling = m_ownDefinition.GetHandlingForInitialisation();
        handling.SetFloat(248, point.x);
        handling.SetFloat(249, point.y);
        handling.SetFloat(250, point.z);
    }
    /// Heading about the vertical axis (forward row (sin h, 0, cos h)) and position.
    void Place(const Vector4& position, float heading)
    {
        const float c = std::cos(heading);
        const float s = std::sin(heading);
        m_matrix.m_rows[0] = Vector4{c, 0.0f, -s, 0.0f};
        m_matrix.m_rows[1] = Vector4{0.0f, 1.0f, 0.0f, 0.0f};
        m_matrix.m_rows[2] = Vector4{s, 0.0f, c, 0.0f};
        m_matrix.m_rows[3] = Vector4{position.x, position.y, position.z, 1.0f};
    }

    void GetPosition(Vector4& out) const override { out = m_matrix.m_rows[3]; }
    void GetMatrix(Matrix44& out) const override { out = m_matrix; }
    void GetVelocity(Vector4& out) const override { out = m_velocity; }
    int32_t GetDrawMode() const override { return m_drawMode; }
    /// Query 47 answers the trailer the test couples (null: none).
    void HandleMessage(VehicleMessage& message) override
    {
        if (message.m_kind == EVehicleHitchMessage_Coupled)
            SetMessageVehicle(message, m_trailer);
    }
    void SetDrawMode(int32_t mode) override { m_drawMode = mode; }

    Matrix44 m_matrix;
    Vector4 m_velocity{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t m_drawMode = 0;
    VehicleBody* m_trailer = nullptr;
    VehicleDefinition m_ownDefinition;
};

/// The player's character as the camera asks about it.
class CameraFakeCharacter : public IdleCharacter
{
public:
    bool IsDead() const override { return m_dead; }
    bool IsTakenDown() const override { return m_dead; }
    int32_t GetState() const override { return m_state; }
    VehicleBody* GetCurrentVehicle() const override { return m_vehicle; }
    void GetEyePointAt(Vector4& out, float) const override { out = m_eye; }

    bool m_dead = false;
    int32_t m_state = ECharacterState_Seated;
    VehicleBody* m_vehicle = nullptr;
    Vector4 m_eye{0.0f, 1.5f, 0.0f, 1.0f};
};

class CameraFakePlayer : public PlayerObject
{
public:
    CharacterInterface* GetCharacter() override { return m_character; }
    PlayerLookState GetLookState() const override { return m_look; }
    CharacterInterface* m_character = nullptr;
    PlayerLookState m_look;
};

/// A world of walls (planes that stop rays crossing them from the front) and a flat ground, that
/// counts the rays cast.
class CameraFakeWorld : public CameraProbeWorld
{
public:
    struct Wall
    {
        Vector4 m_point;
        Vector4 m_normal;   ///< unit, facing where rays come from
        bool m_static = true;
        const void* m_owner = nullptr;
    };

    bool CastRay(const Vector4& origin, const Vector4& direction, float length, const void* ignoreOwner,
                 uint32_t /*groupMask*/, CameraRayHit& out) override
    {
        ++m_rays;
        if (direction.y > 0.999f)
            ++m_upRays;
        m_lastOrigin = origin;
        bool found = false;
        for (const Wall& wall : m_walls)
        {
            if (!wall.m_static && wall.m_owner != nullptr && wall.m_owner == ignoreOwner && m_ownerIgnoredByCast)
                continue;
            const float facing = direction.Dot3(wall.m_normal);
            if (facing >= 0.0f)
                continue;
            const float distance = wall.m_point.Subtract(origin).Dot3(wall.m_normal) / facing;
            if (distance < 0.0f || distance > length || (found && distance >= out.m_distance))
                continue;
            out.m_distance = distance;
            out.m_normal = wall.m_normal;
            out.m_static = wall.m_static;
            out.m_owner = wall.m_owner;
            found = true;
        }
        return found;
    }
    CameraGroundSample QueryGround(const Vector4& /*point*/) override
    {
        CameraGroundSample sample;
        sample.m_found = m_hasGround;
        sample.m_height = m_groundHeight;
        sample.m_normal = m_groundNormal;
        sample.m_surface17Height = m_surface17Height;
        return sample;
    }
    const void* FindOwnerAt(const Vector4& point) override
    {
        m_ownerAskedAt.push_back(point);
        return m_ownerAbove;
    }
    void VisitTrees(const Vector4& centre, float radius, CameraTreeVisitor& visitor) override
    {
        for (const Vector4& tree : m_trees)
        {
            const float dx = tree.x - centre.x;
            const float dz = tree.z - centre.z;
            if (dx * dx + dz * dz <= radius * radius)
                visitor.VisitTree(tree.x, tree.z);
        }
    }

    std::vector<Wall> m_walls;
    int m_rays = 0;
    int m_upRays = 0;
    Vector4 m_lastOrigin{0.0f, 0.0f, 0.0f, 1.0f};
    /// Whether the cast itself leaves out the ignored owner's bodies (the game's world does).
    bool m_ownerIgnoredByCast = false;
    bool m_hasGround = false;
    float m_groundHeight = 0.0f;
    Vector4 m_groundNormal{0.0f, 1.0f, 0.0f, 0.0f};
    float m_surface17Height = -500.0f;
    std::vector<Vector4> m_trees;
    /// The points the owner look-up was asked at, and what it answers.
    std::vector<Vector4> m_ownerAskedAt;
    const void* m_ownerAbove = nullptr;
};

/// Puts the fake world in place and the camera-mode pool up for the test.
class CameraFakeWorldScope
{
public:
    CameraFakeWorldScope()
    {
        CameraProbeWorld::Set(&m_world);
        m_reservedPool = ObjectPool::Table().Descriptor(25).m_block == nullptr;
        if (m_reservedPool)
            ObjectPool::Reserve(25, 16);
    }
    ~CameraFakeWorldScope()
    {
        CameraProbeWorld::Set(nullptr);
        if (m_reservedPool)
            ObjectPool::Release(25);
    }
    CameraFakeWorldScope(const CameraFakeWorldScope&) = delete;
    CameraFakeWorldScope& operator=(const CameraFakeWorldScope&) = delete;

    CameraFakeWorld m_world;

private:
    bool m_reservedPool = false;
};

/// Whether every value of the matrix is finite.
inline bool CameraMatrixIsFinite(const Matrix44& matrix)
{
    for (const Vector4& row : matrix.m_rows)
        for (int i = 0; i < 4; ++i)
            if (!std::isfinite(row[i]))
                return false;
    return true;
}

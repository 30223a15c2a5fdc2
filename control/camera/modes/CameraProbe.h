#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

/// What a camera ray found.
struct CameraRayHit
{
    float m_distance = 0.0f;
    /// World normal at the hit, w 0.
    Vector4 m_normal{0.0f, 1.0f, 0.0f, 0.0f};
    /// A static item of the level (else a body).
    bool m_static = false;
    /// The owner the hit body reports (null for static items).
    const void* m_owner = nullptr;
};

/// The ground under a point, as the cameras ask for it.
struct CameraGroundSample
{
    bool m_found = false;
    float m_height = 0.0f;
    Vector4 m_normal{0.0f, 1.0f, 0.0f, 0.0f};
    /// The highest pass-over surface (a bridge deck, surface 17) above the ground; -500: none.
    float m_surface17Height = -500.0f;
};

/// Hears of each tree near a point, by its ground position.
class CameraTreeVisitor
{
public:
    virtual ~CameraTreeVisitor() = default;
    virtual void VisitTree(float x, float z) = 0;
};

/// The questions the cameras ask of the world: ray casts and the ground. The game's answers come
/// from the physics world and the level's ground; tests put their own world in place.
class CameraProbeWorld
{
public:
    /// Collision group masks of the camera probes.
    static constexpr uint32_t kCameraGroupMask = 2;
    static constexpr uint32_t kWideGroupMask = 207;

    virtual ~CameraProbeWorld() = default;
    /// The nearest hit of a ray of `length` along the unit `direction` that is not a body of
    /// `ignoreOwner`; false when nothing is hit.
    virtual bool CastRay(const Vector4& origin, const Vector4& direction, float length, const void* ignoreOwner,
                         uint32_t groupMask, CameraRayHit& out) = 0;
    /// The ground below a point.
    virtual CameraGroundSample QueryGround(const Vector4& point) = 0;
    /// How far a ray gets (its length when nothing is hit); with `surface17` a pass-over surface
    /// met first ends it. By default CastRay's answer.
    virtual float CastDistance(const Vector4& origin, const Vector4& direction, float length, const void* ignoreOwner,
                               uint32_t groupMask, bool surface17);
    /// The owner of the body the point lies in (a unit ray upwards), or null.
    virtual const void* FindOwnerAt(const Vector4& /*point*/) { return nullptr; }
    /// Every tree of the city within `radius` of the point on the ground.
    virtual void VisitTrees(const Vector4& /*centre*/, float /*radius*/, CameraTreeVisitor& /*visitor*/) {}

    /// The world in use (never null): the game's unless a test set another.
    static CameraProbeWorld& Get();
    /// Null: the game's world again.
    static void Set(CameraProbeWorld* world);
};

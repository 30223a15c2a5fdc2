#pragma once

// A camera probe world for the camera benches: a wall across the camera's line a few metres behind
// what the camera follows (so the rig's probe meets it every step), or, closed, a wall at the start
// of every ray; and ground of a set normal.
#include "control/camera/modes/CameraProbe.h"

class WallBehindProbeWorld final : public CameraProbeWorld
{
public:
    bool CastRay(const Vector4& origin, const Vector4& direction, float length, const void*, uint32_t,
                 CameraRayHit& out) override
    {
        if (m_closed)
        {
            out.m_distance = 0.0f;
            out.m_normal = direction.Negate3();
            out.m_static = true;
            return true;
        }
        return HitWall(origin, direction, length, out);
    }
    CameraGroundSample QueryGround(const Vector4&) override
    {
        CameraGroundSample sample;
        sample.m_found = true;
        sample.m_normal = m_groundNormal;
        return sample;
    }

    /// The followed object's z; the wall stands 3 m behind it.
    float m_followedZ = 0.0f;
    bool m_closed = false;
    Vector4 m_groundNormal{0.0f, 1.0f, 0.0f, 0.0f};

private:
    bool HitWall(const Vector4& origin, const Vector4& direction, float length, CameraRayHit& out) const
    {
        const float wallZ = m_followedZ - 3.0f;
        if (direction.z >= 0.0f)
            return false;
        const float distance = (wallZ - origin.z) / direction.z;
        if (distance < 0.0f || distance > length)
            return false;
        out.m_distance = distance;
        out.m_normal = Vector4{0.0f, 0.0f, 1.0f, 0.0f};
        out.m_static = true;
        out.m_owner = nullptr;
        return true;
    }
};

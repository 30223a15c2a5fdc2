/*
 * Turns a camera into three culling planes through the eye, a detail scale and the lighting
 * switches, then tests bounding spheres against them. Setup must run before the tests, which only
 * read what it stored. A sphere passes through the shadow stretch, the camera-inside test, the
 * planes and the range, and comes out with its draw flags and distance.
 */
#include "world/static/ViewCuller.h"

#include "core/registry/ServiceTable.h"
#include "render/core/RenderView.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"

#include <algorithm>
#include <cmath>

namespace
{
/// The plane's normal made unit length over x, y and z, with w 0.
Vector4 NormalisedPlane(const Vector4& plane)
{
    // A zero-length normal stays zero; its dot product is then 0, so a side plane made from it
    // rejects no sphere.
    const float length = plane.Length3();
    return length > 0.0f ? plane.Divide3(length) : Vector4{0.0f, 0.0f, 0.0f, 0.0f};
}
} // namespace

void ViewCuller::SetupFromCamera(const Matrix44& camera, const RenderView& view)
{
    static const TimeOfDay s_defaultMood;
    const auto* time = GetService<TimeOfDay>(EWorldService_TimeOfDay);
    if (time == nullptr)
        time = &s_defaultMood;
    Setup(camera, view.GetFieldOfView(), view.GetAspect(), time->IsNightTime(), time->GetShadowVector());
    // Set after Setup, which clears the view pointer.
    m_view = &view;
}

void ViewCuller::Setup(const Matrix44& camera, float fieldOfView, float aspect, bool night, const Vector4& shadow)
{
    m_camera = camera;
    m_view = nullptr;
    const Vector4& right = camera.m_rows[0];
    const Vector4& up = camera.m_rows[1];
    const Vector4& back = camera.m_rows[2];
    const Vector4 ground{back.x, 0.0f, back.z, 0.0f};
    const float length = ground.Length3();

    const float tangent = std::tan(fieldOfView * 0.5f);
    m_aspect = aspect;
    // The tangent across the width, widened to the view's diagonal.
    const float widen = std::sqrt(1.0f / (aspect * aspect) + 1.0f);
    // The length is the cosine of the pitch; the limit of 0.05 keeps the division below from
    // widening the tangent more than 20 times.
    if (length > kSteepLength)
    {
        // Pitch shortens the ground direction; the tangent widens so that the vertical side planes
        // still hold everything the tilted view can show.
        m_tangent = tangent * widen / length;
        m_frontPlane = ground.Divide3(length);
        const Vector4 side{-m_frontPlane.z, 0.0f, m_frontPlane.x, 0.0f};
        m_leftPlane = side.Negate3().Subtract(m_frontPlane.Scale3(m_tangent));
        m_rightPlane = side.Subtract(m_frontPlane.Scale3(m_tangent));
    }
    else
    {
        m_tangent = tangent;
        m_frontPlane = ground;
        m_leftPlane = right.Negate3().Subtract(up.Scale3(tangent));
        m_rightPlane = right.Subtract(up.Scale3(tangent));
    }
    // Unit normals make the dot products in TestSphere distances in metres, comparable with the
    // radius.
    m_leftPlane = NormalisedPlane(m_leftPlane);
    m_rightPlane = NormalisedPlane(m_rightPlane);
    // In the pitched branch the widening cancels out. A level camera with half the reference
    // tangent gets 0.5, which doubles every reach; wider views stop at 1.
    m_lodScale = std::min(1.0f, m_tangent / (widen * kReferenceTangent));

    m_nightFlag = night;
    m_shadow = shadow;
    // Stretch per metre of radius: a shadow y of -0.5 gives 4, so a radius of 3 stretches by 12,
    // while a radius of 10 is cut from 40 to 30.
    m_shadowStretch = 2.0f / std::max(std::fabs(shadow.y), kMinShadowSlope);
    m_shadowsOn = !night;
    m_shadowFlag = !night;
}

uint32_t ViewCuller::GetLightingFlags() const
{
    return (m_nightFlag ? kFlagNight : 0u) | (m_shadowFlag ? kFlagShadow : 0u);
}

bool ViewCuller::TestTransformedSphere(const Vector4& centre, float radius, float range, uint32_t& flags,
                                       float& distance) const
{
    if (range < 0.0f)
        range = PickLodRange(radius);
    // Only the eye is subtracted, with no rotation, because the planes are kept in world axes.
    const Vector4 relative{centre.x - GetEye().x, centre.y - GetEye().y, centre.z - GetEye().z, 0.0f};
    return TestSphere(relative, radius, range, flags, distance);
}

bool ViewCuller::TestSphere(const Vector4& centre, float radius, float range, uint32_t& flags, float& distance) const
{
    float x = centre.x;
    const float y = centre.y;
    float z = centre.z;
    float r = radius;
    if (m_shadowsOn)
    {
        // The sphere reaches along the ground as far as its shadow may fall.
        const float stretch = std::min(m_shadowStretch * r, kMaxShadowStretch);
        x += m_shadow.x * stretch * 0.5f;
        z += m_shadow.z * stretch * 0.5f;
        r += stretch;
    }
    const float squared = x * x + y * y + z * z;
    // A sphere around the camera skips the planes and the range. Past this point the distance
    // below cannot be negative.
    if (r * r > squared)
    {
        flags = kFlagCameraInside | GetLightingFlags();
        distance = 0.0f;
        return true;
    }
    const Vector4 moved{x, y, z, 0.0f};
    // Behind the camera by its centre alone; outside a side plane only when wholly outside.
    if (moved.Dot3(m_frontPlane) > 0.0f || moved.Dot3(m_leftPlane) < -r || moved.Dot3(m_rightPlane) < -r)
        return false;
    // Written before the range test, so a sphere refused for its range still changes distance but
    // leaves flags alone.
    distance = std::sqrt(squared) - r;
    const float reach = range / m_lodScale;
    if (distance >= reach)
        return false;
    // With a reach of 75, a distance of 20 gives level 4, 30 gives 2 and 60 gives 1.
    flags = PickLodLevel(distance, reach) | GetLightingFlags();
    return true;
}

float ViewCuller::PickLodRange(float value)
{
    // Both thresholds themselves, 13 and 97, fall in the middle range.
    if (value < kLodRangeLowThreshold)
        return kLodRangeShort;
    if (value > kLodRangeHighThreshold)
        return kLodRangeLong;
    return kLodRangeMiddle;
}

uint32_t ViewCuller::PickLodLevel(float distance, float range)
{
    const float fraction = distance / range;
    if (fraction < kLodFineFraction)
        return kLodFine;
    if (fraction < kLodMiddleFraction)
        return kLodMiddle;
    return kLodCoarse;
}

#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"

#include <cstdint>

class RenderView;

/// Decides, once per view and frame, which world objects are drawn and at which detail: set up
/// from the camera and the render view, it tests each object's bounding sphere. By day a sphere is
/// stretched along the sun's shadow, so that objects whose shadows reach into view are kept.
class ViewCuller
{
public:
    /// Draw flags a test answers besides the detail level.
    static constexpr uint32_t kFlagCameraInside = 0x04;   ///< the sphere holds the camera: full detail
    static constexpr uint32_t kFlagShadow = 0x20;         ///< the object casts its shadow (daytime)
    static constexpr uint32_t kFlagNight = 0x400;         ///< drawn with the night lighting
    /// Detail levels PickLodLevel answers, finest first.
    static constexpr uint32_t kLodFine = 4;
    static constexpr uint32_t kLodMiddle = 2;
    static constexpr uint32_t kLodCoarse = 1;
    /// Values below the first threshold take the short range, above the second the long one.
    static constexpr float kLodRangeLowThreshold = 13.0f;
    static constexpr float kLodRangeHighThreshold = 97.0f;
    static constexpr float kLodRangeShort = 75.0f;     ///< metres
    static constexpr float kLodRangeMiddle = 225.0f;   ///< metres
    static constexpr float kLodRangeLong = 300.0f;     ///< metres
    /// Fractions of the range below which the fine and the middle level are drawn.
    static constexpr float kLodFineFraction = 0.29f;
    static constexpr float kLodMiddleFraction = 0.5f;
    /// tan(37.5 degrees): the view half-width at which the LOD scale is 1.
    static constexpr float kReferenceTangent = 0.767327f;
    /// Below this horizontal length of the camera's back axis the camera looks almost straight
    /// up or down and the planes come from its own axes.
    static constexpr float kSteepLength = 0.05f;
    /// The longest a sphere is stretched along the shadow, metres, and the flattest shadow slope used.
    static constexpr float kMaxShadowStretch = 30.0f;
    static constexpr float kMinShadowSlope = 0.01f;

    /// From the camera matrix (rows 0-2 the axes, row 2 pointing backwards, row 3 the eye), the
    /// view's field of view and aspect, and the time of day (service 178; day under the fixed sun
    /// when there is none).
    void SetupFromCamera(const Matrix44& camera, const RenderView& view);
    /// The same with the view and the time of day given as values: field of view in radians
    /// (across the width), aspect width / height.
    void Setup(const Matrix44& camera, float fieldOfView, float aspect, bool night, const Vector4& shadow);

    /// Whether a sphere (its centre relative to the camera, radius r) is drawn at `range` metres
    /// of reach; when it is, its draw flags and the distance from the camera to its surface.
    bool TestSphere(const Vector4& centre, float radius, float range, uint32_t& flags, float& distance) const;

    /// TestSphere of a sphere given in world coordinates; a negative range is picked from the
    /// radius (PickLodRange).
    bool TestTransformedSphere(const Vector4& centre, float radius, float range, uint32_t& flags,
                               float& distance) const;

    /// The reach of an object whose size is `value`: 75 below 13, 300 above 97, else 225.
    static float PickLodRange(float value);
    /// The detail level at `distance` of `range`: 4 nearer than 0.29 of it, 2 nearer than half, else 1.
    static uint32_t PickLodLevel(float distance, float range);

    const Matrix44& GetCamera() const { return m_camera; }
    const Vector4& GetEye() const { return m_camera.m_rows[3]; }
    /// The view direction on the ground (unit length unless the camera looks almost straight up
    /// or down); the opposite of the front plane's normal.
    Vector4 GetForward() const { return m_frontPlane.Negate3(); }
    const Vector4& GetFrontPlane() const { return m_frontPlane; }
    const Vector4& GetLeftPlane() const { return m_leftPlane; }
    const Vector4& GetRightPlane() const { return m_rightPlane; }
    float GetTangent() const { return m_tangent; }
    float GetLodScale() const { return m_lodScale; }
    float GetShadowStretch() const { return m_shadowStretch; }
    bool AreShadowsOn() const { return m_shadowsOn; }
    /// The two switches every detail word carries: the night lighting and the shadow.
    bool IsNight() const { return m_nightFlag; }
    bool CastsShadows() const { return m_shadowFlag; }
    /// kFlagNight and kFlagShadow as the switches give them.
    uint32_t GetLightingFlags() const;
    const RenderView* GetView() const { return m_view; }

private:
    Matrix44 m_camera = Matrix44::Identity();
    Vector4 m_frontPlane{0.0f, 0.0f, 1.0f, 0.0f};
    Vector4 m_leftPlane{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_rightPlane{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_shadow{0.0f, -1.0f, 0.0f, 0.0f};
    const RenderView* m_view = nullptr;
    float m_tangent = 1.0f;
    float m_aspect = 1.0f;
    float m_lodScale = 1.0f;
    float m_shadowStretch = 2.0f;
    bool m_shadowsOn = false;
    bool m_shadowFlag = false;
    bool m_nightFlag = false;
};

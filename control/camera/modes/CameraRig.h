#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"

#include <cstdint>

/// The shared core of the following cameras: the mode names where it would like the camera (a
/// desired camera matrix and the distance to the point it looks at); the rig probes the line from
/// that point to the camera, pulls the camera in front of what it hits and aims it at the point.
/// It probes every fourth step while nothing is in the way, and every step for 120 steps after a hit.
class CameraRig
{
public:
    static constexpr int32_t kProbePeriod = 4;
    static constexpr int32_t kHoldSteps = 120;

    /// Starts at `matrix` and settles with two updates.
    void Init(const Matrix44& matrix, float distance);
    /// One step toward the desired matrix `desired` looking `distance` ahead of its position; true
    /// when the probe hit something this step. `outDistance` (when given) receives the distance
    /// from the camera to the look point, `outNormal` the normal of a hit.
    bool Update(const Matrix44& desired, float distance, const void* owner, float* outDistance = nullptr,
                Vector4* outNormal = nullptr, bool wideGroup = false);
    /// Aims `matrix` (whose position row is the camera) at `target`; a camera within 0.00001
    /// horizontally of its target keeps its orientation.
    static void LookAt(Matrix44& matrix, const Vector4& target);

    void GetMatrix(Matrix44& out) const { out = m_matrix; }
    /// The previous and the last matrix blended by the frame's fraction.
    void GetBlended(Matrix44& out) const;
    /// The interpolation starts from the last matrix moved back by one 120th of the velocity, so that
    /// drawing keeps pace with a fast vehicle.
    void ShiftByVelocity(const Vector4& velocity);

    Matrix44& GetMatrixForUpdate() { return m_matrix; }
    const Vector4& GetCameraPosition() const { return m_cameraPosition; }
    int32_t GetProbeCountdown() const { return m_probeCountdown; }
    int32_t GetHoldCountdown() const { return m_holdCountdown; }

private:
    Matrix44 m_freshMatrix = Matrix44::Identity();
    Matrix44 m_matrix = Matrix44::Identity();
    Vector4 m_cameraPosition{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_probeCountdown = kProbePeriod;
    int32_t m_holdCountdown = 0;
};

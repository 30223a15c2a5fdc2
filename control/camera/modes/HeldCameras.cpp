/*
 * Shows a stored matrix as the view until another is put in its place, here one taken from the
 * current camera.
 */
#include "control/camera/modes/HeldCameras.h"

#include "control/camera/modes/CameraViewParameters.h"
#include "world/seams/PresentationSeams.h"

namespace
{
/// Where the game camera is now (identity without one).
Matrix44 CurrentCameraMatrix()
{
    const Camera* const camera = GetCurrentCamera();
    return camera != nullptr ? camera->GetMatrix() : Matrix44::Identity();
}
} // namespace

void HeldCamera::ApplyToView(CameraViewParameters& view)
{
    view.m_viewMatrix = m_matrix;
}

void MountedGunCamera::Start()
{
    Hold(CurrentCameraMatrix());
}

void MountedGunCamera::SetLook(const Vector4& position, const Vector4& target)
{
    // Only the position row is replaced before LookAt turns the matrix; its w is 1 because it is a
    // point.
    Matrix44 matrix = CurrentCameraMatrix();
    matrix.m_rows[3] = Vector4{position.x, position.y, position.z, 1.0f};
    CameraRig::LookAt(matrix, target);
    Hold(matrix);
}

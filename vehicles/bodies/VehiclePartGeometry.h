#pragma once

#include "core/maths/Matrix44.h"
#include "vehicles/VehicleModelResource.h"

/// A part record's matrix: the part's frame in the vehicle (row 3 its position). A part node's
/// shapes lie about the part's origin and this matrix places them on the vehicle.
Matrix44 PartMatrixOf(const VehicleModelPart& part);
/// The part's rest matrix: the inverse of its part matrix, from the vehicle into the part's frame.
Matrix44 RestMatrixOf(const VehicleModelPart& part);
/// A pose applied about a pivot point: translate by -pivot, the pose's rotation, translate back,
/// then the pose's translation.
Matrix44 PoseAboutPivot(const Matrix44& pose, const Vector4& pivot);

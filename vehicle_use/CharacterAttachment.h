#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"

#include <cstdint>

// The geometry of a character placed on a vehicle: the seated eye point by seat class and seat
// position, and a matrix stood upright on an up vector.

/// The local eye point (x right, y up, z forward) of a character in the seat class and position;
/// classes outside the table give the standing eye point.
Vector4 GetSeatEyeOffset(int32_t seatClass, int32_t seatPosition);
/// An orthonormal matrix from the matrix's forward row and the up vector: right := up x forward
/// ((1, 0, 0) when nearly zero), forward := right x up; no translation.
void BuildMatrixFromAxis(Matrix44& out, const Matrix44& matrix, const Vector4& up);

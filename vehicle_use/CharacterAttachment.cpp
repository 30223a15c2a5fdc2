
/*
 * Supplies the eye offset for a vehicle seat and builds a rotation around a given up axis. The
 * offset comes from a fixed value or a table row chosen by seat class, with a standing eye as the
 * fallback. The two functions are independent and keep no state between calls.
 */
#include "vehicle_use/CharacterAttachment.h"
namespace
{
constexpr Vector4 kStandingEye{-0.1f, 1.7f, 0.0f, 0.0f};
constexpr Vector4 kZeroEye{0.0f, 0.0f, 0.0f, 0.0f};
constexpr float kShortAxisSquared = 0.0001f;

constexpr Vector4 E(float x, float y, float z)
{
    return Vector4{x, y, z, 0.0f};
}

/// Seat positions 1 to 4 of the classes that tell their positions apart.
struct SeatClassEyes
{
    int32_t m_class;
    Vector4 m_positions[4];
    /// What positions past 6 give: zero, or as position 0 (the standing eye).
    bool m_zeroAboveSix;
};
constexpr SeatClassEyes kSeatClassEyes[] = {
    {1, {E(0.417f, 0.563f, -0.147f), E(-0.459f, 0.763f, 0.053f), E(0.381f, 0.766f, 0.514f), E(-0.43f, 0.645f, 0.041f)}, true},
    {4, {E(0.679f, 0.504f, -0.03f), E(-0.586f, 0.575f, 0.261f), E(0.381f, 0.766f, 0.514f), E(-0.43f, 0.645f, 0.041f)}, true},
    {10, {E(0.435f, 0.603f, 0.001f), E(-0.358f, 0.697f, -0.0049f), E(0.381f, 0.766f, 0.514f), E(-0.43f, 0.645f, 0.041f)}, false},
    {11, {E(0.665f, 0.581f, 0.09f), E(-0.467f, 0.68f, 0.019f), E(0.381f, 0.766f, 0.514f), E(-0.43f, 0.645f, 0.041f)}, true},
};
} // namespace

Vector4 GetSeatEyeOffset(int32_t seatClass, int32_t seatPosition)
{
    // Classes 2 and 3 borrow the rows of 10 and 11, so class 3 at position 2 gives the second
    // entry of row 11.
    const int32_t lookedUp = seatClass == 2 ? 10 : seatClass == 3 ? 11 : seatClass;
    switch (lookedUp)
    {
    case 6:
        return E(-0.353f, 0.339f, 0.1f);
    case 12:
        return E(-0.29f, 0.339f, 0.01f);
    case 13:
        return E(-0.318f, 0.384f, -0.051f);
    default:
        break;
    }
    for (const SeatClassEyes& row : kSeatClassEyes)
    {
        if (row.m_class != lookedUp)
            continue;
        if (seatPosition >= 1 && seatPosition <= 4)
            return row.m_positions[seatPosition - 1];
        // Positions 0, 5 and 6 fall through to the standing eye. Position 7 gives zero for class 1
        // but the standing eye for class 10.
        if (seatPosition > 6 && row.m_zeroAboveSix)
            return kZeroEye;
        return kStandingEye;
    }
    return kStandingEye;
}

void BuildMatrixFromAxis(Matrix44& out, const Matrix44& matrix, const Vector4& up)
{
    // The up axis should have unit length, since it is copied into the result unscaled. The
    // position in matrix is not carried over.
    const Vector4 forward = matrix.m_rows[2];
    Vector4 right = up.Cross(forward);
    // When up and forward are nearly parallel their cross product is too short to normalise. For
    // unit vectors the limit is a sine of 0.01, about 0.6 degrees.
    if (right.Dot3(right) < kShortAxisSquared)
        right = Vector4{1.0f, 0.0f, 0.0f, 0.0f};
    else
        right.SetNormalised3();
    const Vector4 along = right.Cross(up);
    out.m_rows[0] = Vector4{right.x, right.y, right.z, 0.0f};
    out.m_rows[1] = Vector4{up.x, up.y, up.z, 0.0f};
    out.m_rows[2] = Vector4{along.x, along.y, along.z, 0.0f};
    out.m_rows[3] = Vector4{0.0f, 0.0f, 0.0f, 1.0f};
}

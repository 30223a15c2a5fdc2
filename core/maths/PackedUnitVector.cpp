/*
 * Flattens a direction onto an octahedron and numbers its grid point in one octant, with the signs
 * kept apart. The unpacker gets the row from the square root of that number. It then mirrors the
 * point by the sign bits and normalises it.
 */
#include "core/maths/PackedUnitVector.h"

#include "core/maths/Quantise.h"
#include "core/maths/ScalarFunctions.h"

#include <cmath>

using namespace PackedUnitVectorLayout;

uint16_t PackNormal16(const Vector4& v)
{
    const float ax = Abs(v.x);
    const float ay = Abs(v.y);
    const float az = Abs(v.z);
    // Project onto the octahedron |x| + |y| + |z| = 1; g is then |x| + |z| there.
    const float s = 1.0f / (ax + ay + az);
    const float g = 1.0f - s * ay;
    const uint32_t row = TruncateToField(static_cast<float>(kRowCount) * g, kRowCount);
    uint32_t position = 0;
    if (!(g < kFlatRowLimit))
        position = TruncateToField(s * az / g * static_cast<float>(2 * row), 2 * row);

    // Row h holds 2h + 1 positions, so rows never overlap: row 2 uses 4 to 8 and row 3 starts at
    // 9.
    uint16_t packed = static_cast<uint16_t>(row * row + position);
    if (v.x >= 0.0f)
        packed |= kPositiveXBit;
    if (v.y >= 0.0f)
        packed |= kPositiveYBit;
    if (v.z >= 0.0f)
        packed |= kPositiveZBit;
    return packed;
}

Vector4 UnpackNormal16(uint16_t packed)
{
    const int index = packed & kIndexMask;
    const int row = static_cast<int>(std::floor(std::sqrt(static_cast<float>(index))));
    // Row 0 has a single position, where the division would be 0 / 0.
    const float along = row == 0 ? 0.0f : static_cast<float>(index - row * row) / static_cast<float>(2 * row);
    const float lean = static_cast<float>(row) / static_cast<float>(kRowCount);
    float x = (1.0f - along) * lean;
    float y = 1.0f - lean;
    float z = along * lean;
    if ((packed & kPositiveXBit) == 0)
        x = -x;
    if ((packed & kPositiveYBit) == 0)
        y = -y;
    if ((packed & kPositiveZBit) == 0)
        z = -z;
    Vector4 result(x, y, z, 0.0f);
    return result.SetNormalised3();
}

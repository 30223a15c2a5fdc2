/*
 * Converts quaternions to and from one 32-bit word that holds three components and the indices of
 * two. Both directions call RemainingComponents, so the two components without a stored index are
 * written and read in the same order. The packer scales, offsets and truncates; the unpacker
 * undoes that, then rebuilds the dropped component from unit length.
 */
#include "core/maths/PackedQuaternion.h"

#include "core/maths/Quantise.h"
#include "core/maths/ScalarFunctions.h"

#include <cmath>

using namespace PackedQuaternionLayout;

namespace
{
/// The index of the largest |component| among those not excluded; the lower index on ties.
int LargestComponent(const Quaternion& q, int excluded)
{
    // Minus one means no candidate yet, so the first index not excluded is taken before q[best] is
    // read.
    int best = -1;
    for (int i = 0; i < 4; ++i)
    {
        if (i == excluded)
            continue;
        if (best < 0 || Abs(q[i]) > Abs(q[best]))
            best = i;
    }
    return best;
}

/// The two indices that are neither L nor S, in increasing order.
void RemainingComponents(int largest, int second, int rest[2])
{
    // The two indices given must differ: equal ones would leave three to store in rest[2].
    int count = 0;
    for (int i = 0; i < 4; ++i)
    {
        if (i != largest && i != second)
            rest[count++] = i;
    }
}
} // namespace

uint32_t PackQuaternion32(const Quaternion& rotation)
{
    Quaternion q = rotation;
    const int largest = LargestComponent(q, -1);
    // No bit records this sign and the unpacker takes the positive root, so the whole quaternion
    // is flipped before the fields are computed.
    if (q[largest] < 0.0f)
        q = Quaternion(q.Negate());
    const int second = LargestComponent(q, largest);
    int rest[2];
    RemainingComponents(largest, second, rest);

    // The offset makes room for negatives: 0 becomes 511 and unpacks to exactly 0, while 0.7071
    // gives about 1022.5, cut to 1022.
    const uint32_t secondField = TruncateToField(q[second] * kSecondScale + kSecondOffset, kSecondFieldMask);
    const uint32_t firstRest = TruncateToField(q[rest[0]] * kRestScale + kRestOffset, kRestFieldMask);
    const uint32_t secondRest = TruncateToField(q[rest[1]] * kRestScale + kRestOffset, kRestFieldMask);
    return (static_cast<uint32_t>(largest) << kLargestShift) | (static_cast<uint32_t>(second) << kSecondShift)
        | (secondField << kSecondFieldShift) | (firstRest << kFirstRestShift) | (secondRest << kSecondRestShift);
}

Quaternion UnpackQuaternion32(uint32_t packed)
{
    const int largest = static_cast<int>((packed >> kLargestShift) & kIndexMask);
    int second = static_cast<int>((packed >> kSecondShift) & kIndexMask);
    if (second == largest)
    {
        // Only damaged data names one component twice; keep every component defined.
        second = (largest + 1) % 4;
    }
    int rest[2];
    RemainingComponents(largest, second, rest);

    Quaternion q(0.0f, 0.0f, 0.0f, 0.0f);
    q[second] = (static_cast<float>((packed >> kSecondFieldShift) & kSecondFieldMask) - kSecondOffset) * kSecondStep;
    q[rest[0]] = (static_cast<float>((packed >> kFirstRestShift) & kRestFieldMask) - kRestOffset) * kRestStep;
    q[rest[1]] = (static_cast<float>((packed >> kSecondRestShift) & kRestFieldMask) - kRestOffset) * kRestStep;
    const float others = q[second] * q[second] + q[rest[0]] * q[rest[0]] + q[rest[1]] * q[rest[1]];
    const float remainder = 1.0f - others;
    q[largest] = remainder > 0.0f ? std::sqrt(remainder) : 0.0f;
    return q;
}

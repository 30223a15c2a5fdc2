#include "core/maths/FastTrig.h"
#include "core/maths/Matrix44.h"
#include "core/maths/Quaternion.h"
#include "core/maths/ScalarFunctions.h"

#include "tests/support/BitHash.h"

#include <gtest/gtest.h>

#include <cstdint>

// Replays and simulation hashes need the same bits from every build (debug, sanitised,
// optimised). A sweep of the fast functions is hashed and compared with the value every
// preset must reproduce; a change here means arithmetic was reordered or contracted.
TEST(MathsDeterminism, FastFunctionsGiveTheSameBitsInEveryBuild)
{
    BitHash hash;
    for (int i = -4000; i <= 4000; ++i)
    {
        const float x = static_cast<float>(i) * 0.0123f;
        hash.Add(FastSin(x));
        hash.Add(FastCos(x));
        hash.Add(FastAtan(x));
        hash.Add(ApproxAtan2(x, 1.0f - 0.5f * x));
        hash.Add(FastAcos(x / 49.2f));
        hash.Add(FastAsin(x / 49.2f));
        hash.Add(FastExp(x * 0.5f));
    }
    const Quaternion start = Quaternion::FromAxisAngle(Vector4(1.0f, 2.0f, 3.0f, 0.0f), 0.4f);
    const Quaternion end = Quaternion::FromAxisAngle(Vector4(-2.0f, 0.5f, 1.0f, 0.0f), 2.1f);
    for (int i = 0; i <= 100; ++i)
    {
        const Quaternion q = start.Slerp(end, static_cast<float>(i) * 0.01f);
        hash.Add(q);
        Matrix44 m = Matrix44::FromQuaternionAndPosition(q, Vector4(static_cast<float>(i), 2.0f, -3.0f, 1.0f));
        m.m_rows[1].ScaleInPlace(1.5f);
        Matrix44 inverse;
        inverse.AssignAffineInverse(m);
        for (const Vector4& row : inverse.m_rows)
            hash.Add(row);
    }
    EXPECT_EQ(hash.Get(), 6813150469776724150ull);
}

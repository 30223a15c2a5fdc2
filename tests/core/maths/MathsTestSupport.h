#pragma once

#include "core/maths/Quaternion.h"
#include "core/maths/RandomGenerator.h"
#include "core/maths/Vector4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

/// Component-wise closeness with a stated absolute tolerance.
inline testing::AssertionResult VectorsNear(const Vector4& actual, const Vector4& expected, float tolerance)
{
    for (int i = 0; i < 4; ++i)
    {
        if (!(std::fabs(actual[i] - expected[i]) <= tolerance))
            return testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ", "
                                               << actual.w << ") is not within " << tolerance << " of ("
                                               << expected.x << ", " << expected.y << ", " << expected.z << ", "
                                               << expected.w << ")";
    }
    return testing::AssertionSuccess();
}

/// A spread of unit quaternions from a fixed seed, plus rotations about each axis that reach
/// every branch of the conversions (including half turns, where w is 0).
inline std::vector<Quaternion> SampleRotations()
{
    std::vector<Quaternion> rotations = {
        Quaternion::Identity(),
        Quaternion(1.0f, 0.0f, 0.0f, 0.0f),
        Quaternion(0.0f, 1.0f, 0.0f, 0.0f),
        Quaternion(0.0f, 0.0f, 1.0f, 0.0f),
        Quaternion(0.0f, 0.0f, 0.0f, -1.0f),
        Quaternion(0.5f, 0.5f, 0.5f, 0.5f),
        Quaternion(-0.5f, 0.5f, -0.5f, 0.5f),
        Quaternion(0.70710677f, 0.0f, 0.0f, 0.70710677f),
        Quaternion(0.0f, -0.70710677f, 0.70710677f, 0.0f),
    };
    RandomGenerator random(RandomGenerator::kDefaultSeed);
    for (int i = 0; i < 64; ++i)
    {
        Quaternion q(random.NextUnitFloat() * 2.0f - 1.0f, random.NextUnitFloat() * 2.0f - 1.0f,
                     random.NextUnitFloat() * 2.0f - 1.0f, random.NextUnitFloat() * 2.0f - 1.0f);
        rotations.push_back(q.SetNormalised());
    }
    return rotations;
}

/// True when two unit quaternions are the same rotation (q and -q alike).
inline bool SameRotation(const Quaternion& a, const Quaternion& b, float tolerance)
{
    return std::fabs(std::fabs(a.Dot4(b)) - 1.0f) <= tolerance;
}

/*
 * Checks a LeastVehicleBody against the vehicle body interface: the memory order of its secondary
 * interfaces, then its answers for auxiliary values and pooled resources. The order check rests on
 * SecondaryOffsets, which measures by address. Each test builds its own body, so no state passes
 * between them.
 */
#include "tests/support/vehicles/LeastVehicleBody.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
/// Where each secondary interface sits inside the object, in the declared order.
std::vector<intptr_t> SecondaryOffsets(VehicleBody& body)
{
    // Both addresses become integers before the subtraction, so the result is a distance in bytes
    // whatever the interface's type.
    const auto at = [&body](const void* part) { return reinterpret_cast<intptr_t>(part) - reinterpret_cast<intptr_t>(&body); };
    return {at(&body.AsPositionedObject()), at(&body.AsPhysicsControl()), at(&body.AsContactHandler()),
            at(&body.AsAppearance()),       at(&body.AsStateSnapshot()),  at(&body.AsAiLink()),
            at(&body.AsDrawStateQuery()),   at(&body.AsMotionSnapshot()), at(&body.AsHandlingSelect()),
            at(&body.AsMotionSetup())};
}
} // namespace

TEST(VehicleBodyInterface, TheTenSecondaryInterfacesFollowInTheirOrder)
{
    LeastVehicleBody body;
    const std::vector<intptr_t> offsets = SecondaryOffsets(body);
    ASSERT_EQ(offsets.size(), 10u);
    // The comparison is strict, so two interfaces at one address fail just as a swapped pair does.
    for (size_t i = 1; i < offsets.size(); ++i)
        EXPECT_LT(offsets[i - 1], offsets[i]) << "secondary interface " << i + 1;
}

TEST(VehicleBodyInterface, AuxiliaryValuesAnswerZeroAndTheAuxiliaryPointFalse)
{
    LeastVehicleBody body;
    EXPECT_EQ(body.GetAuxValueA(), 0.0f);
    EXPECT_EQ(body.GetAuxValueB(), 0.0f);
    // Starts non-zero, so the zeros below prove that the call clears the point even though it
    // answers false.
    Vector4 point{1.0f, 2.0f, 3.0f, 4.0f};
    EXPECT_FALSE(body.GetAuxPoint(point));
    EXPECT_EQ(point.x, 0.0f);
    EXPECT_EQ(point.y, 0.0f);
    EXPECT_EQ(point.z, 0.0f);
    EXPECT_EQ(point.w, 0.0f);
}

TEST(VehicleBodyInterface, PooledResourceOperationsAnswerNothingHeld)
{
    LeastVehicleBody body;
    EXPECT_FALSE(body.AcquirePhysics());
    EXPECT_FALSE(body.ReleasePartSet());
    EXPECT_FALSE(body.ReleaseDeformation());
    EXPECT_FALSE(body.ReleaseDoorSwings());
    EXPECT_FALSE(body.ReleaseOwnCollisionShape());
    EXPECT_EQ(body.HoldsMarkBatch(), 0);
    EXPECT_EQ(body.HoldsMarkStore(), nullptr);
    EXPECT_EQ(body.GetStateSize(), 0);
    EXPECT_EQ(body.GetStateVersion(), 0);
    EXPECT_EQ(body.GetPassenger(0), nullptr);
    EXPECT_FALSE(body.CanHitchTo(&body));
}

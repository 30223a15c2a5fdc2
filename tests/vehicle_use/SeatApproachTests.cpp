// The seat approach's check over a truck and its trailer standing in an empty physics world: a post
// stands in the way from the trailer's seat to its approach point, and the tractor, swung round beside
// its trailer, stands just beyond it, short of the approach point. The body the trailer's articulation
// hangs from stops the run-on ray past the post as the trailer itself would; the same truck as a
// vehicle of its own blocks the way.
#include "physics/dynamics/ArticulationApi.h"
#include "physics/world/PhysicsWorld.h"
#include "tests/support/characters/IdleCharacter.h"
#include "tests/support/physics/CollisionTestBodies.h"
#include "tests/vehicle_use/SeatVehicleFixture.h"
#include "vehicle_use/SeatDoors.h"
#include "vehicle_use/VehicleEntryChoice.h"
#include "vehicle_use/VehicleSeats.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/dynamics/VehicleDynamics.h"

#include <gtest/gtest.h>

namespace
{
class SeatApproachFixture : public SeatVehicleFixture
{
protected:
    /// The trailer at the origin, a post on its seat's side and the truck beyond the post, its near
    /// face 0.7 m short of the approach point; coupled: the trailer hangs from the truck.
    bool CheckBesideItsTruck(bool coupled)
    {
        StandardVehicle& trailer =
            Place(DemoVehicleData::TrailerModel(DemoVehicleData::kTrailer), {0.0f, 1.0f, 0.0f, 1.0f});
        Matrix44 matrix;
        trailer.GetMatrix(matrix);
        const Vector4 seat = matrix.TransformPoint(GetSeatOffset(kSeat, &trailer));
        const Vector4 approach = SeatApproachPointInWorld(kSeat, &trailer, &matrix, 1);
        const VehicleDefinition& truckDefinition =
            m_data.Initialise(DemoVehicleData::TruckModel(DemoVehicleData::kTruck));
        const float halfWidth = 0.5f * truckDefinition.GetBoxSize().x;
        const float side = approach.x > seat.x ? 1.0f : -1.0f;
        const float face = approach.x - side * kShortOfApproach;
        m_post.Add(ECollisionShapeKind_Box, {0.05f, 1.0f, 0.05f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, 0);
        PhysicsBody* post = nullptr;
        EXPECT_EQ(
            m_world->AddBody(&m_post.m_set, {0.5f * (seat.x + face), 1.0f, seat.z, 1.0f}, Quaternion::Identity(), post),
            2);
        StandardVehicle& truck =
            Place(DemoVehicleData::TruckModel(DemoVehicleData::kTruck), {face + side * halfWidth, 1.0f, seat.z, 1.0f});
        PhysicsBody* const truckBody = truck.GetDynamics()->GetPhysicsBody();
        PhysicsBody* const trailerBody = trailer.GetDynamics()->GetPhysicsBody();
        if (coupled)
        {
            Articulation* articulation = nullptr;
            EXPECT_EQ(CreateArticulation(*m_world.Get(), truckBody, articulation), 2);
            const Vector4 up{0.0f, 1.0f, 0.0f, 0.0f};
            const Vector4 across{1.0f, 0.0f, 0.0f, 0.0f};
            EXPECT_EQ(AddArticulationLink(trailerBody, {0.0f, 0.0f, -1.0f, 0.0f}, up, across, truckBody,
                                          {0.0f, 0.0f, 1.0f, 0.0f}, up, across, 1),
                      2);
            EXPECT_EQ(GetArticulationRoot(trailerBody), truckBody);
        }
        return CheckSeatApproachClear(&m_character, &trailer, kSeat, false);
    }

    static constexpr int32_t kSeat = 0;
    /// Farther than the near hit the check lets stand (0.6 m).
    static constexpr float kShortOfApproach = 0.7f;
    IdleCharacter m_character;
    TestShapeSet m_post;
};
} // namespace

TEST_F(SeatApproachFixture, TheTruckATrailerHangsFromStopsTheRunOnRayAsTheTrailerItselfWould)
{
    EXPECT_TRUE(CheckBesideItsTruck(true));
}

TEST_F(SeatApproachFixture, TheSameTruckUncoupledBlocksTheWay)
{
    EXPECT_FALSE(CheckBesideItsTruck(false));
}
